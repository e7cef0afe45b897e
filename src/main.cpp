// dbfext: a dBASE III table in, a data file and its Create table script out.
//
// The run sequence. Only the three open steps catch failures: they print
// ? "<argument>" - <message> and end the run with 99. Any other failure
// escapes to the report on standard error and exit code 1.
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli.h"
#include "console.h"
#include "convert.h"
#include "failure.h"
#include "files.h"
#include "messages.h"
#include "process.h"
#include "trim.h"

namespace {

// Exit codes; 99 for every reported failure is kept because callers' scripts
// test for it.
constexpr int kExitDone = 0;
constexpr int kExitReported = 99;
constexpr int kExitUnhandled = 1;

// The guarded-failure line: ? "<argument>" - <message>.
void PrintRefusal(Console& out, const std::string& arg, const std::string& message) {
  out.Text(msg::kGuardOpen).Bytes(arg).Text(msg::kGuardClose).Text(message).EndLine();
}

// Runs one open step; on any failure prints the guarded-failure line and
// returns nothing.
template <class Step>
auto Guarded(Console& out, const std::string& arg, Step step) -> std::optional<decltype(step())> {
  std::string message;
  try {
    return step();
  } catch (const Exception& e) {
    message = e.Message();
  } catch (const std::bad_alloc&) {
    message = msg::kOutOfMemory;
  }
  PrintRefusal(out, arg, message);
  return std::nullopt;
}

// The check that an output name does not lead to a file the run still needs.
using KeptFiles = std::vector<std::pair<FileId, const char*>>;
void CheckNotKept(const std::string& name, const KeptFiles& keep) {
  FileId id;
  if (!LookupFile(name, &id) || !id.regular) return;  // a device can be written twice over
  for (const auto& [kept, message] : keep)
    if (kept == id) throw Exception(message);
}

// Opens an output for writing. Names that lead to a file the run still needs
// are refused before anything is created.
std::unique_ptr<OutputTarget> CreateOutput(const std::string& name, const char* missing_message,
                                           const KeptFiles& keep) {
  if (Trim(name).empty()) throw InOutError(missing_message, name);
  CheckNotKept(name, keep);
  return OutputTarget::Open(name);
}

bool IsStandardOutput(const std::string& name) {
  FileId id;
  return LookupFile(name, &id) && id == StandardOutputId();
}

// Gives a finished output its name, after one more look that the name has
// not come to lead to a file the run must keep in the meantime.
void CommitOutput(OutputTarget& output, const std::string& name, const KeptFiles& keep) {
  CheckNotKept(name, keep);
  output.Commit();
}

// A test hook: DBFEXT_TEST_READ_DELAY_MS slows every read of the table, so
// that tests can change the table or send a signal while a run is going on.
class SlowInput : public InputFile {
 public:
  SlowInput(InputFile& in, int ms) : in_(in), ms_(ms) {}
  size_t ReadAt(uint64_t pos, void* buf, size_t n) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms_));
    return in_.ReadAt(pos, buf, n);
  }
  uint64_t Size() override { return in_.Size(); }

 private:
  InputFile& in_;
  int ms_;
};

int Run(const CommandLine& cl) {
  Console out(1);
  if (cl.help || cl.version) {
    if (cl.help) PrintHelp(out);
    else PrintVersion(out);
    return kExitDone;
  }
  if (cl.refused) {
    PrintRefusal(out, cl.refused->argument, cl.refused->message);
    return kExitReported;
  }
  std::optional<CodePage> codepage;
  if (cl.codepage != 0) codepage = cl.codepage == 1251 ? CodePage::k1251 : CodePage::k866;
  const Layout layout = !cl.load.empty() ? Layout::kLoad : cl.aligned ? Layout::kAligned : Layout::kPacked;
  TableConversion conversion(layout, codepage, cl.load);

  auto table = Guarded(out, cl.table, [&] { return TableFile::Open(cl.table); });
  if (!table) return kExitReported;
  const FileId table_id = (*table)->Id();
  const TableFile::Stamp stamp = (*table)->CurrentStamp();
  std::optional<SlowInput> slow;
  if (const char* delay = std::getenv("DBFEXT_TEST_READ_DELAY_MS")) slow.emplace(**table, std::atoi(delay));
  InputFile& input = slow ? static_cast<InputFile&>(*slow) : **table;

  switch (conversion.Read(input)) {  // header, descriptors, data area set-up
    case TableConversion::Verdict::kUnsupportedVersion:
      out.Text(msg::kNotSupported).EndLine();
      return kExitReported;
    case TableConversion::Verdict::kNotATable:
      out.Text(msg::kNotDbf).EndLine();
      return kExitReported;
    case TableConversion::Verdict::kTable:
      break;
  }
  // What the server could not declare is refused before any output is made.
  if (const char* why = conversion.Undeclarable()) {
    out.Text(why).EndLine();
    return kExitReported;
  }
  // A load names the data file by its absolute path: the server resolves a
  // relative name against its own folder, not the user's.
  const std::string script_data_name = layout == Layout::kLoad && !Trim(cl.data).empty() ? AbsolutePath(cl.data)
                                                                                         : cl.data;
  if (layout != Layout::kPacked && script_data_name.size() > kMaxExternalFileName) {
    PrintRefusal(out, cl.data, msg::kDataNameTooLong);
    return kExitReported;
  }

  // An output that is standard output gets the data alone: the final line
  // goes to standard error then.
  const bool to_stdout = IsStandardOutput(cl.data) || IsStandardOutput(cl.script);

  const KeptFiles keep_for_data = {{table_id, msg::kSameAsTable}};
  auto data = Guarded(out, cl.data, [&] { return CreateOutput(cl.data, msg::kNoDataName, keep_for_data); });
  if (!data) return kExitReported;
  const FileId data_id = (*data)->Id();

  conversion.WriteData(**data, cl.threads != 0 ? cl.threads : UsableCores());
  // The table must be as it was when the run began: records read from a table
  // that changed under the run may be a mix of two tables.
  if (!((*table)->CurrentStamp() == stamp)) throw Exception(msg::kTableChanged);

  conversion.ReleaseChunkBuffer();
  (*table)->Close();
  CommitOutput(**data, cl.data, keep_for_data);

  const KeptFiles keep_for_script = {{table_id, msg::kSameAsTable}, {data_id, msg::kSameAsData}};
  auto script = Guarded(out, cl.script, [&] { return CreateOutput(cl.script, msg::kNoScriptName, keep_for_script); });
  if (!script) return kExitReported;
  conversion.WriteScript(**script, script_data_name);
  CommitOutput(**script, cl.script, keep_for_script);

  Console done(to_stdout ? 2 : 1);
  done.Text(msg::kDone).EndLine();
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  SetUpProcess();
  const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  try {
    return Run(ParseCommandLine(ArgumentsOf(argc, argv)));
  } catch (const Exception& e) {
    ReportUnhandled(program, e.KindName(), e.Message());
  } catch (const std::bad_alloc&) {
    ReportUnhandled(program, "EOutOfMemory", msg::kOutOfMemory);
  } catch (const std::exception& e) {
    ReportUnhandled(program, "Exception", e.what());
  }
  return kExitUnhandled;
}

// dbfext: a dBASE III table in, a data file and its Create table script out.
//
// The run sequence. Only the three open steps catch failures: they print
// ? "<argument>" - <message> and end the run with 99. Any other failure
// escapes to the report on standard error and exit code 1.
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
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

// Opens an output for writing. Names that lead to a file the run still needs
// are refused before anything is created or cut.
std::unique_ptr<OutputTarget> CreateOutput(const std::string& name, const char* missing_message,
                                           const std::vector<std::pair<FileId, const char*>>& keep) {
  if (Trim(name).empty()) throw InOutError(missing_message, name);
  auto check = [&](const FileId& id) {
    if (!id.regular) return;  // a device can be written twice over
    for (const auto& [kept, message] : keep)
      if (kept == id) throw Exception(message);
  };
  FileId existing;
  if (LookupFile(name, &existing)) check(existing);
  std::unique_ptr<OutputTarget> file = OutputTarget::Open(name);
  check(file->Id());  // the name may have changed hands since the look
  file->Truncate();
  return file;
}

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
  TableConversion conversion(cl.aligned ? Layout::kAligned : Layout::kPacked, codepage);

  auto table = Guarded(out, cl.table, [&] { return TableFile::Open(cl.table); });
  if (!table) return kExitReported;
  const FileId table_id = (*table)->Id();

  switch (conversion.Read(**table)) {  // header, descriptors, data area set-up
    case TableConversion::Verdict::kUnsupportedVersion:
      out.Text(msg::kNotSupported).EndLine();
      return kExitReported;
    case TableConversion::Verdict::kNotATable:
      out.Text(msg::kNotDbf).EndLine();
      return kExitReported;
    case TableConversion::Verdict::kTable:
      break;
  }

  auto data = Guarded(out, cl.data, [&] {
    return CreateOutput(cl.data, msg::kNoDataName, {{table_id, msg::kSameAsTable}});
  });
  if (!data) return kExitReported;
  const FileId data_id = (*data)->Id();

  conversion.WriteData(**data);

  conversion.ReleaseChunkBuffer();
  (*table)->Close();
  (*data)->Close();

  auto script = Guarded(out, cl.script, [&] {
    return CreateOutput(cl.script, msg::kNoScriptName,
                        {{table_id, msg::kSameAsTable}, {data_id, msg::kSameAsData}});
  });
  if (!script) return kExitReported;
  conversion.WriteScript(**script, cl.data);
  (*script)->Close();

  out.Text(msg::kDone).EndLine();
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

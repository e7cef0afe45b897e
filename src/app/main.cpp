// dbfext: a dBASE III table in, a data file and its Create table script out.
//
// The run sequence. A refusal (an option's value, a table that is none, an
// output name) prints one line and ends the run with 99; the three open steps
// turn their failures into refusals: ? "<argument>" - <message>. Any other
// failure escapes to the report on standard error and exit code 1.
#include <memory>
#include <optional>
#include <new>
#include <string>
#include <variant>

#include "app/cli.h"
#include "text/codepage.h"
#include "text/codepage_guess.h"
#include "app/console.h"
#include "convert/convert.h"
#include "firebird/memo_pieces.h"
#include "base/failure.h"
#include "platform/files.h"
#include "base/messages.h"
#include "app/outputs.h"
#include "platform/process.h"
#include "app/report.h"
#include "app/test_hook.h"
#include "base/trim.h"

namespace {

// Exit codes: 0 done, 99 a failure the tool reported in its line, 1 an
// unexpected one (the report on standard error); scripts test them.
constexpr int kExitDone = 0;
constexpr int kExitReported = 99;
constexpr int kExitUnhandled = 1;

// The bytes of text the code page guess reads, from the first records: enough
// to tell, little enough to cost nothing next to the conversion.
constexpr size_t kTextSample = size_t{64} << 10;

// Whether a load's table in character set `charset` can take the text of a
// table in `text`: every single-byte page's text goes into UTF-8 or another
// single-byte set (what a set lacks becomes '?'); multi-byte text only into
// UTF-8 or its own set.
bool CanHold(CodePage charset, CodePage text) {
  const bool single = InfoOf(text).upper != nullptr;
  return charset == CodePage::kUtf8 || charset == text || (single && InfoOf(charset).upper != nullptr);
}

int Refused(Console& out, const Refusal& refusal) {
  if (refusal.argument) out.Text(msg::kGuardOpen).Bytes(*refusal.argument).Text(msg::kGuardClose);
  out.Text(refusal.message).EndLine();
  return kExitReported;
}

// Runs one open step: its result, or its failure as a refusal about `arg`.
template <class Step>
auto Guarded(const std::string& arg, Step step) -> std::variant<decltype(step()), Refusal> {
  try {
    return step();
  } catch (const Failure& e) {
    return Refusal{arg, e.Message()};
  } catch (const std::bad_alloc&) {
    return Refusal{arg, msg::kOutOfMemory};
  }
}

int Run(const CommandLine& cl) {
  // An output that is standard output gets the data alone: every line goes
  // to standard error then.
  const bool to_stdout = IsStandardOutput(cl.data) || IsStandardOutput(cl.script) || IsStandardOutput(cl.report);
  Console out(to_stdout ? 2 : 1);
  if (cl.refused) return Refused(out, *cl.refused);
  if (cl.help || cl.version) {
    if (cl.help) PrintHelp(out);
    else PrintVersion(out);
    return kExitDone;
  }
  ConversionOptions options;
  options.codepage = cl.codepage;
  options.charset = cl.charset;
  options.layout = !cl.load.empty() ? Layout::kLoad : cl.aligned ? Layout::kAligned : Layout::kPacked;
  options.load_table = cl.load;
  options.records_past_count = cl.records_past_count;
  options.log_every_value = !cl.report.empty();
  const Layout layout = options.layout;

  auto opened = Guarded(cl.table, [&] { return TableFile::Open(cl.table); });
  if (auto* refusal = std::get_if<Refusal>(&opened)) return Refused(out, *refusal);
  TableFile& table = *std::get<0>(opened);
  std::vector<FileId> inputs = {table.Id()};
  const TableFile::Stamp stamp = table.CurrentStamp();
  const std::unique_ptr<InputFile> slow = SlowedForTests(table);

  auto read = ReadTable::Open(slow ? *slow : table, options);  // header, descriptors, data area set-up
  if (auto* refusal = std::get_if<Refusal>(&read)) return Refused(out, *refusal);
  const CodePage text = std::get<ReadTable>(read).TextCodePage();
  if (options.charset && !CanHold(*options.charset, text)) {
    return Refused(out, {InfoOf(*options.charset).charset, msg::kCharsetCannotHold});
  }
  // The layouts for the server read every code page: a sample of the text
  // that reads much better in another one is worth a line. The run goes on
  // as it was told.
  if (layout != Layout::kPacked) {
    if (std::optional<CodePage> better = BetterCodePage(std::get<ReadTable>(read).TextSample(kTextSample), text)) {
      Console(2)
          .Text(msg::kGuessStart)
          .Text(InfoOf(*better).title)
          .Text(msg::kGuessMiddle)
          .Text(InfoOf(text).title)
          .Text(msg::kGuessOption)
          .Text(InfoOf(*better).name)
          .EndLine();
    }
  }

  // A load of a table with memo fields reads its memo file: the one named,
  // or the one beside the table; without one, only --no-memo goes on.
  std::unique_ptr<TableFile> memo;
  std::string memo_name = cl.memo;
  const bool reads_memos = std::get<ReadTable>(read).ReadsMemos();
  const bool memos = reads_memos && !cl.no_memo;
  if (memos) {
    const uint8_t version = std::get<ReadTable>(read).Version();
    if (memo_name.empty()) {
      const std::optional<std::string> found = FindMemoFile(cl.table, version);
      if (!found) return Refused(out, {MemoFileNames(cl.table, version).front(), msg::kNoMemoFile});
      memo_name = *found;
    }
    auto memo_opened = Guarded(memo_name, [&] { return TableFile::Open(memo_name); });
    if (auto* refusal = std::get_if<Refusal>(&memo_opened)) return Refused(out, *refusal);
    memo = std::move(std::get<0>(memo_opened));
    inputs.push_back(memo->Id());
  }

  // A load names the data file by its absolute path: the server resolves a
  // relative name against its own folder, not the user's. The script is code
  // page 866 text, and the server reads the name from it so.
  std::string script_data_name;
  const std::string data_name = layout == Layout::kLoad && !Trim(cl.data).empty() ? AbsolutePath(cl.data) : cl.data;
  if (!Cp866FromUtf8Strictly(NameAsUtf8(data_name), &script_data_name)) {
    return Refused(out, {cl.data, msg::kDataNameNotCp866});
  }
  const std::string longest_name = script_data_name + (memos ? kMemoPiecesSuffix : "");
  if (layout != Layout::kPacked && Utf8Size(longest_name) > kMaxExternalFileName) {
    return Refused(out, {cl.data, msg::kDataNameTooLong});
  }

  auto data = Guarded(cl.data, [&] { return CreateOutput(cl.data, msg::kNoDataName, inputs); });
  if (auto* refusal = std::get_if<Refusal>(&data)) return Refused(out, *refusal);
  OutputTarget& data_file = *std::get<0>(data);
  // The memo pieces: a file beside the data file, named after it.
  std::unique_ptr<OutputTarget> pieces;
  if (memos) {
    if (!data_file.Id().regular) return Refused(out, {cl.data, msg::kPiecesNeedAFile});
    const std::string pieces_name = cl.data + kMemoPiecesSuffix;
    auto opened_pieces =
        Guarded(pieces_name, [&] { return CreateOutput(pieces_name, msg::kNoDataName, inputs, {&data_file}); });
    if (auto* refusal = std::get_if<Refusal>(&opened_pieces)) return Refused(out, *refusal);
    pieces = std::move(std::get<0>(opened_pieces));
  }
  // The outputs made so far, which a later one must not be.
  std::vector<const OutputTarget*> outputs_made = {&data_file};
  if (pieces) outputs_made.push_back(pieces.get());
  const TableFile::Stamp memo_stamp = memo ? memo->CurrentStamp() : TableFile::Stamp{};

  std::optional<MemoFiles> memo_files;
  if (memo) memo_files.emplace(MemoFiles{*memo, FormatOf(memo_name, std::get<ReadTable>(read).Version()), *pieces});
  const ConvertedTable converted = std::get<ReadTable>(std::move(read))
                                       .WriteData(data_file, cl.threads != 0 ? cl.threads : UsableCores(),
                                                  memo_files ? &*memo_files : nullptr);
  // The table must be as it was when the run began: records read from a table
  // that changed under the run may be a mix of two tables. So must its memos.
  if (!(table.CurrentStamp() == stamp)) throw Failure(msg::kTableChanged);
  if (memo && !(memo->CurrentStamp() == memo_stamp)) throw Failure(msg::kTableChanged);
  table.Close();
  if (memo) memo->Close();

  // The report file, when asked for, says what the run could not carry; it
  // is written even when --strict refuses the run for it.
  std::unique_ptr<OutputTarget> report;
  auto write_report = [&](const std::vector<const OutputTarget*>& others) -> std::optional<Refusal> {
    if (cl.report.empty()) return std::nullopt;
    auto made = Guarded(cl.report, [&] { return CreateOutput(cl.report, msg::kNoDataName, inputs, others); });
    if (auto* refusal = std::get_if<Refusal>(&made)) return *refusal;
    report = std::move(std::get<0>(made));
    const std::string json = ReportJson(converted, NameAsUtf8(cl.table));
    report->WriteAll(json.data(), json.size());
    return std::nullopt;
  };
  if (cl.strict) {
    if (std::optional<std::string> first = StrictRefusal(converted)) {
      if (std::optional<Refusal> refusal = write_report(outputs_made)) return Refused(out, *refusal);
      if (report) CommitOutputs({report.get()}, inputs);
      return Refused(out, {std::nullopt, *first});
    }
  }

  // Without a script name the data file alone is the run's output.
  if (Trim(cl.script).empty()) {
    if (std::optional<Refusal> refusal = write_report(outputs_made)) return Refused(out, *refusal);
    std::vector<OutputTarget*> outputs = {&data_file};
    if (pieces) outputs.push_back(pieces.get());
    if (report) outputs.push_back(report.get());
    CommitOutputs(outputs, inputs);
    return Refused(out, {cl.script, msg::kNoScriptName});
  }
  auto script = Guarded(cl.script, [&] { return CreateOutput(cl.script, msg::kNoScriptName, inputs, outputs_made); });
  if (auto* refusal = std::get_if<Refusal>(&script)) return Refused(out, *refusal);
  OutputTarget& script_file = *std::get<0>(script);
  converted.WriteScript(script_file, script_data_name);
  outputs_made.push_back(&script_file);
  if (std::optional<Refusal> refusal = write_report(outputs_made)) return Refused(out, *refusal);
  // The data file, its memo pieces and its script (and the report) take their
  // names together, or none does.
  std::vector<OutputTarget*> outputs = {&data_file, &script_file};
  if (pieces) outputs.push_back(pieces.get());
  if (report) outputs.push_back(report.get());
  CommitOutputs(outputs, inputs);

  // The server that loads the data file runs as a user of its own.
  if (layout == Layout::kLoad && !OthersCanRead(cl.data)) Console(2).Text(msg::kDataNotReadable).EndLine();
  if (reads_memos && !memos) Console(2).Text(msg::kMemosLeftOut).EndLine();
  out.Text(msg::kDone).EndLine();
  // After the final line: what the aligned and load layouts could not carry.
  if (layout != Layout::kPacked) {
    const std::vector<std::string> lines = ReportLines(converted);
    if (!lines.empty()) {
      Console err(2);
      for (const std::string& line : lines) err.Text(line).EndLine();
    }
  }
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  SetUpProcess();
  const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  try {
    return Run(ParseCommandLine(ArgumentsOf(argc, argv)));
  } catch (const Failure& e) {
    ReportUnhandled(program, e.KindName(), e.Message());
  } catch (const std::bad_alloc&) {
    ReportUnhandled(program, "EOutOfMemory", msg::kOutOfMemory);
  } catch (const std::exception& e) {
    ReportUnhandled(program, "Exception", e.what());
  }
  return kExitUnhandled;
}

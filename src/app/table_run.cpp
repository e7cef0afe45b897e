#include "app/table_run.h"

#include <new>
#include <variant>

#include "app/outputs.h"
#include "app/report.h"
#include "base/messages.h"
#include "base/trim.h"
#include "dbf/memo_file.h"
#include "firebird/memo_pieces.h"
#include "platform/process.h"
#include "text/codepage_guess.h"

namespace {

// The bytes of text the code page guess reads, from the first records: enough
// to tell, little enough to cost nothing next to the conversion.
constexpr size_t kTextSample = size_t{64} << 10;

// Runs one open step: its result, or its failure as a refusal about `arg`.
template <class Step>
auto Guarded(const std::string& arg, Step step) -> std::variant<decltype(step()), Refusal> {
  try {
    return step();
  } catch (const Failure& e) {
    return Refusal{arg, e.Message()};
  } catch (const std::bad_alloc&) {
    return Refusal{arg, msg::Text(msg::kOutOfMemory)};
  }
}

// Ends a step: a refusal, or nothing when the run goes on.
using Step = std::optional<Refusal>;

// The run's files and what it has made of them so far, step by step.
class Run {
 public:
  Run(const TableJob& job, TableOutcome& outcome) : job_(job), out_(outcome) {}

  Step Go() {
    if (Step refused = OpenTable()) return refused;
    if (Step refused = OpenMemo()) return refused;
    if (Step refused = CheckDataName()) return refused;
    if (Step refused = MakeDataOutputs()) return refused;
    Convert();
    return Finish();
  }

 private:
  const TableJob& job_;
  TableOutcome& out_;
  std::unique_ptr<ReadOnlyFile> table_, memo_;
  std::unique_ptr<InputFile> reader_;
  ReadOnlyFile::Stamp stamp_, memo_stamp_;
  std::vector<FileId> inputs_;
  std::optional<OpenedTable> opened_;
  std::string memo_name_, script_data_name_;
  std::unique_ptr<OutputTarget> data_, pieces_, report_;
  std::vector<const OutputTarget*> made_;  // the outputs made so far, which a later one must not be

  bool Memos() const { return memo_ != nullptr; }
  Step OpenTable();
  Step WarnOfCodePage();
  Step OpenMemo();
  Step CheckDataName();
  Step MakeDataOutputs();
  void Convert();
  Step WriteReport(const std::vector<std::string>& later = {});
  Step Finish();
  void Commit(std::vector<OutputTarget*> outputs);
};

Step Run::OpenTable() {
  auto opened = Guarded(job_.table, [&] { return ReadOnlyFile::Open(job_.table); });
  if (auto* refusal = std::get_if<Refusal>(&opened)) return *refusal;
  table_ = std::move(std::get<0>(opened));
  inputs_ = {table_->Id()};
  stamp_ = table_->CurrentStamp();
  if (job_.table_reader) reader_ = job_.table_reader(*table_);
  // The header, the descriptors, the schema and the data area's set-up.
  auto read = OpenedTable::Open(reader_ ? *reader_ : *table_, job_.options);
  if (auto* refusal = std::get_if<Refusal>(&read)) return *refusal;
  opened_.emplace(std::get<OpenedTable>(std::move(read)));
  const CodePage text = opened_->TextCodePage();
  const std::optional<CodePage>& charset = job_.options.charset;
  if (charset && !CanHold(*charset, text))
    return Refusal{InfoOf(*charset).charset, msg::Text(msg::kCharsetCannotHold)};
  return WarnOfCodePage();
}

// A warning of the code page lets the run go on as it was told, unless
// --strict refuses it; a code page given with --codepage is the user's word,
// which --strict takes.
Step Run::WarnOfCodePage() {
  const bool given = job_.options.codepage.has_value();
  out_.code_page = CheckCodePage(*opened_, job_.options.layout, given);
  if (job_.strict && !given) {
    const std::vector<std::string> lines = out_.code_page.Lines();
    if (!lines.empty()) {
      out_.code_page = {};
      return Refusal{std::nullopt, lines.front()};
    }
  }
  return std::nullopt;
}

// A load of a table with memo fields reads its memo file: the one named, or
// the one beside the table; without one, only --no-memo goes on.
Step Run::OpenMemo() {
  out_.memos_left_out = opened_->ReadsMemos() && job_.no_memo;
  if (!opened_->ReadsMemos() || job_.no_memo) return std::nullopt;
  memo_name_ = job_.memo;
  if (memo_name_.empty()) {
    const std::optional<std::string> found = FindMemoFile(job_.table, opened_->Version());
    if (!found) return Refusal{MemoFileNames(job_.table, opened_->Version()).front(), msg::Text(msg::kNoMemoFile)};
    memo_name_ = *found;
  }
  auto opened = Guarded(memo_name_, [&] { return ReadOnlyFile::Open(memo_name_); });
  if (auto* refusal = std::get_if<Refusal>(&opened)) return *refusal;
  memo_ = std::move(std::get<0>(opened));
  inputs_.push_back(memo_->Id());
  memo_stamp_ = memo_->CurrentStamp();
  return std::nullopt;
}

// A load names the data file by its absolute path: the server resolves a
// relative name against its own folder, not the user's. The script is code
// page 866 text, and the server reads the name from it so.
Step Run::CheckDataName() {
  const Layout layout = job_.options.layout;
  const std::string& data = job_.data;
  const std::string name = layout == Layout::kLoad && !Trim(data).empty() ? AbsolutePath(data) : data;
  if (!Cp866FromUtf8Strictly(NameAsUtf8(name), &script_data_name_))
    return Refusal{data, msg::Text(msg::kDataNameNotCp866)};
  const std::string longest_name = script_data_name_ + (Memos() ? kMemoPiecesSuffix : "");
  if (layout != Layout::kPacked && Utf8Size(longest_name) > kMaxExternalFileName)
    return Refusal{data, msg::Text(msg::kDataNameTooLong)};
  return std::nullopt;
}

// The data file, and beside it a load's memo pieces, named after it.
Step Run::MakeDataOutputs() {
  auto data = Guarded(job_.data, [&] { return CreateOutput(job_.data, msg::Text(msg::kNoDataName), inputs_); });
  if (auto* refusal = std::get_if<Refusal>(&data)) return *refusal;
  data_ = std::move(std::get<0>(data));
  made_ = {data_.get()};
  if (Memos()) {
    if (!data_->Id().regular) return Refusal{job_.data, msg::Text(msg::kPiecesNeedAFile)};
    const std::string name = job_.data + kMemoPiecesSuffix;
    auto pieces =
        Guarded(name, [&] { return CreateOutput(name, msg::Text(msg::kNoDataName), inputs_, {data_.get()}); });
    if (auto* refusal = std::get_if<Refusal>(&pieces)) return *refusal;
    pieces_ = std::move(std::get<0>(pieces));
    made_.push_back(pieces_.get());
  }
  return std::nullopt;
}

void Run::Convert() {
  std::optional<MemoFiles> memo_files;
  if (Memos()) memo_files.emplace(MemoFiles{*memo_, FormatOf(memo_name_, opened_->Version()), *pieces_});
  const unsigned threads = job_.threads != 0 ? job_.threads : UsableCores();
  const MemoFiles* memos = memo_files ? &*memo_files : nullptr;
  out_.converted.emplace(std::move(*opened_).WriteData(*data_, threads, memos, job_.progress));
  // The table must be as it was when the run opened it: records read from a
  // table that changed under the run may be a mix of two tables. So must its
  // memos.
  if (!(table_->CurrentStamp() == stamp_)) throw Failure(msg::Text(msg::kTableChanged));
  if (Memos() && !(memo_->CurrentStamp() == memo_stamp_)) throw Failure(msg::Text(msg::kTableChanged));
  table_->Close();
  if (Memos()) memo_->Close();
}

// The report file, when asked for, says what the run could not carry; it is
// written even when --strict refuses the run for it. `later`: the outputs
// named but not made, which the report must not be either.
Step Run::WriteReport(const std::vector<std::string>& later) {
  if (job_.report.empty()) return std::nullopt;
  auto made =
      Guarded(job_.report,
              [&] { return CreateOutput(job_.report, msg::Text(msg::kNoDataName), inputs_, made_, later); });
  if (auto* refusal = std::get_if<Refusal>(&made)) return *refusal;
  report_ = std::move(std::get<0>(made));
  const std::string json = ReportJson(*out_.converted, NameAsUtf8(job_.table));
  report_->WriteAll(json.data(), json.size());
  return std::nullopt;
}

void Run::Commit(std::vector<OutputTarget*> outputs) {
  if (pieces_) outputs.push_back(pieces_.get());
  if (report_) outputs.push_back(report_.get());
  CommitOutputs(outputs, inputs_);
  for (const OutputTarget* output : outputs) out_.written.push_back(output->Name());
}

Step Run::Finish() {
  if (job_.strict) {
    if (std::optional<std::string> first = StrictRefusal(*out_.converted)) {
      // The script is not made: the report must not take its name.
      const std::vector<std::string> script_name =
          Trim(job_.script).empty() ? std::vector<std::string>{} : std::vector<std::string>{job_.script};
      if (Step refused = WriteReport(script_name)) return refused;
      if (report_) {
        CommitOutputs({report_.get()}, inputs_);
        out_.written.push_back(report_->Name());
      }
      return Refusal{std::nullopt, *first};
    }
  }
  // Without a script name the data file alone is the run's output.
  if (Trim(job_.script).empty()) {
    if (Step refused = WriteReport()) return refused;
    Commit({data_.get()});
    return Refusal{job_.script, msg::Text(msg::kNoScriptName)};
  }
  auto script = Guarded(job_.script,
                        [&] { return CreateOutput(job_.script, msg::Text(msg::kNoScriptName), inputs_, made_); });
  if (auto* refusal = std::get_if<Refusal>(&script)) return *refusal;
  OutputTarget& script_file = *std::get<0>(script);
  out_.converted->WriteScript(script_file, script_data_name_);
  made_.push_back(&script_file);
  if (Step refused = WriteReport()) return refused;
  // The data file, its memo pieces and its script (and the report) take their
  // names together, or none does.
  Commit({data_.get(), &script_file});
  // The server that loads the data file runs as a user of its own.
  out_.data_not_readable = job_.options.layout == Layout::kLoad && !OthersCanRead(job_.data);
  return std::nullopt;
}

}  // namespace

namespace {

// A code page as the lines name it: its own title, or "code page N".
std::string TitleOf(CodePage page) {
  const CodePageInfo& info = InfoOf(page);
  return info.title != nullptr ? info.title : std::string(msg::Text(msg::kCodePageTitle)) + info.name;
}

// The byte as 0x69.
std::string HexByte(uint8_t byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

}  // namespace

CodePageWarnings CheckCodePage(const OpenedTable& table, Layout layout, bool given) {
  CodePageWarnings out;
  if (layout == Layout::kPacked) return out;
  const CodePage text = table.TextCodePage();
  const uint8_t driver = table.LanguageDriver();
  if (!given && driver != 0 && !CodePageOfDriver(driver)) out.unknown_driver = driver;
  const CodePageGuess guess = GuessCodePage(table.TextSample(kTextSample), text);
  if (guess.better || guess.reads_badly) out.doubt = CodePageDoubt{text, guess.better};
  return out;
}

std::vector<std::string> CodePageWarnings::Lines() const {
  std::vector<std::string> lines;
  if (unknown_driver) {
    lines.push_back(msg::Text(msg::kUnknownDriverStart) + HexByte(*unknown_driver) +
                    msg::Text(msg::kUnknownDriverEnd));
  }
  if (doubt && doubt->better) {
    const CodePage better = *doubt->better;
    lines.push_back(msg::Text(msg::kGuessStart) + TitleOf(better) + msg::Text(msg::kGuessMiddle) +
                    TitleOf(doubt->in_use) + msg::Text(msg::kGuessOption) + InfoOf(better).name);
  } else if (doubt) {
    lines.push_back(msg::Text(msg::kBadTextStart) + TitleOf(doubt->in_use) + msg::Text(msg::kBadTextEnd));
  }
  return lines;
}

TableOutcome RunTable(const TableJob& job) {
  TableOutcome outcome;
  try {
    outcome.refusal = Run(job, outcome).Go();
  } catch (const Failure& e) {
    outcome.failure = UnexpectedFailure{e.KindName(), e.Message()};
  } catch (const std::bad_alloc&) {
    outcome.failure = UnexpectedFailure{"EOutOfMemory", msg::Text(msg::kOutOfMemory)};
  } catch (const std::exception& e) {
    outcome.failure = UnexpectedFailure{"Exception", e.what()};
  }
  return outcome;
}

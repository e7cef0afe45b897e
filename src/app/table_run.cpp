#include "app/table_run.h"

#include <new>
#include <variant>

#include "app/outputs.h"
#include "base/messages.h"
#include "base/trim.h"
#include "convert/report.h"
#include "firebird/memo_pieces.h"
#include "platform/process.h"

namespace {

// Ends a step: a refusal, or nothing when the run goes on.
using StepEnd = std::optional<Refusal>;

// The run's files and what it has made of them so far, step by step.
class Run {
 public:
  Run(const TableJob& job, TableOutcome& outcome) : job_(job), out_(outcome) {}

  StepEnd Go() {
    if (StepEnd refused = Open()) return refused;
    if (StepEnd refused = CheckDataName()) return refused;
    if (StepEnd refused = MakeDataOutputs()) return refused;
    Convert();
    return Finish();
  }

 private:
  const TableJob& job_;
  TableOutcome& out_;
  TableSource source_;
  std::vector<FileId> inputs_;
  std::optional<OpenedTable> opened_;
  std::string script_data_name_;
  std::unique_ptr<OutputTarget> data_, pieces_, report_;
  std::vector<const OutputTarget*> made_;  // the outputs made so far, which a later one must not be

  bool Memos() const { return source_.Memo() != nullptr; }
  StepEnd Open();
  StepEnd CheckDataName();
  StepEnd MakeDataOutputs();
  void Convert();
  StepEnd WriteReport(const std::vector<std::string>& later = {});
  StepEnd Finish();
  void Commit(std::vector<OutputTarget*> outputs);
};

// The table and its memo file; a warning of the code page is the outcome's
// whether the run goes on or not.
StepEnd Run::Open() {
  SourceJob source{job_.table, job_.options, job_.memo, job_.no_memo, job_.strict, job_.table_reader};
  auto opened = source_.Open(source);
  out_.code_page = source_.Warnings();
  out_.memos_left_out = source_.MemosLeftOut();
  if (auto* refused = std::get_if<SourceRefusal>(&opened)) return refused->refusal;
  opened_.emplace(std::get<OpenedTable>(std::move(opened)));
  inputs_ = source_.Inputs();
  return std::nullopt;
}

// A load names the data file by its absolute path: the server resolves a
// relative name against its own folder, not the user's. The script is code
// page 866 text, and the server reads the name from it so.
StepEnd Run::CheckDataName() {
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
StepEnd Run::MakeDataOutputs() {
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
  if (Memos()) memo_files.emplace(MemoFiles{*source_.Memo(), source_.MemoFileFormat(), *pieces_});
  const unsigned threads = job_.threads != 0 ? job_.threads : UsableCores();
  const MemoFiles* memos = memo_files ? &*memo_files : nullptr;
  out_.converted.emplace(std::move(*opened_).WriteData(*data_, threads, memos, job_.progress));
  source_.CheckUnchanged();
  source_.Close();
}

// The report file, when asked for, says what the run could not carry; it is
// written even when --strict refuses the run for it. `later`: the outputs
// named but not made, which the report must not be either.
StepEnd Run::WriteReport(const std::vector<std::string>& later) {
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

StepEnd Run::Finish() {
  if (job_.strict) {
    if (std::optional<std::string> first = StrictRefusal(*out_.converted)) {
      // The script is not made: the report must not take its name.
      const std::vector<std::string> script_name =
          Trim(job_.script).empty() ? std::vector<std::string>{} : std::vector<std::string>{job_.script};
      if (StepEnd refused = WriteReport(script_name)) return refused;
      if (report_) {
        CommitOutputs({report_.get()}, inputs_);
        out_.written.push_back(report_->Name());
      }
      return Refusal{std::nullopt, *first};
    }
  }
  // Without a script name the data file alone is the run's output.
  if (Trim(job_.script).empty()) {
    if (StepEnd refused = WriteReport()) return refused;
    Commit({data_.get()});
    return Refusal{job_.script, msg::Text(msg::kNoScriptName)};
  }
  auto script = Guarded(job_.script,
                        [&] { return CreateOutput(job_.script, msg::Text(msg::kNoScriptName), inputs_, made_); });
  if (auto* refusal = std::get_if<Refusal>(&script)) return *refusal;
  OutputTarget& script_file = *std::get<0>(script);
  out_.converted->WriteScript(script_file, script_data_name_);
  made_.push_back(&script_file);
  if (StepEnd refused = WriteReport()) return refused;
  // The data file, its memo pieces and its script (and the report) take their
  // names together, or none does.
  Commit({data_.get(), &script_file});
  // The server that loads the data file runs as a user of its own.
  out_.data_not_readable = job_.options.layout == Layout::kLoad && !OthersCanRead(job_.data);
  return std::nullopt;
}

}  // namespace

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

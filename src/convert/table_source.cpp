#include "convert/table_source.h"

#include "base/messages.h"
#include "text/translator.h"

std::variant<OpenedTable, SourceRefusal> TableSource::Open(const SourceJob& job) {
  auto opened = Guarded(job.table, [&] { return ReadOnlyFile::Open(job.table); });
  if (auto* refusal = std::get_if<Refusal>(&opened)) return SourceRefusal{*refusal, job.table};
  table_ = std::move(std::get<0>(opened));
  stamp_ = table_->CurrentStamp();
  if (job.table_reader) reader_ = job.table_reader(*table_);
  // The header, the descriptors, the schema and the data area's set-up.
  auto read = OpenedTable::Open(reader_ ? *reader_ : *table_, job.options);
  if (auto* refusal = std::get_if<Refusal>(&read)) return SourceRefusal{*refusal, job.table};
  OpenedTable& table = std::get<OpenedTable>(read);
  if (std::optional<SourceRefusal> refused = CheckText(job, table)) return *refused;
  if (std::optional<SourceRefusal> refused = OpenMemo(job, table)) return *refused;
  return std::move(table);
}

// The table's text: one that --charset can hold. A warning of its code page
// lets the run go on as it was told, unless --strict refuses it; a code page
// given with --codepage is the user's word, which --strict takes.
std::optional<SourceRefusal> TableSource::CheckText(const SourceJob& job, const OpenedTable& table) {
  const std::optional<CodePage>& charset = job.options.charset;
  if (charset && !CanHold(*charset, table.TextCodePage()))
    return SourceRefusal{{InfoOf(*charset).charset, msg::Text(msg::kCharsetCannotHold)}, job.table};
  const bool given = job.options.codepage.has_value();
  warnings_ = CheckCodePage(table, job.options.layout, given);
  if (job.strict && !given) {
    const std::vector<std::string> lines = warnings_.Lines();
    if (!lines.empty()) {
      warnings_ = {};
      return SourceRefusal{{std::nullopt, lines.front()}, job.table};
    }
  }
  return std::nullopt;
}

// A load of a table with memo fields reads its memo file: the one named, or
// the one beside the table; without one, only --no-memo goes on.
std::optional<SourceRefusal> TableSource::OpenMemo(const SourceJob& job, const OpenedTable& table) {
  memos_left_out_ = table.ReadsMemos() && job.no_memo;
  if (!table.ReadsMemos() || job.no_memo) return std::nullopt;
  std::string name = job.memo;
  if (name.empty()) {
    const std::optional<std::string> found = FindMemoFile(job.table, table.Version());
    if (!found) {
      const std::string looked_for = MemoFileNames(job.table, table.Version()).front();
      return SourceRefusal{{looked_for, msg::Text(msg::kNoMemoFile)}, looked_for};
    }
    name = *found;
  }
  auto opened = Guarded(name, [&] { return ReadOnlyFile::Open(name); });
  if (auto* refusal = std::get_if<Refusal>(&opened)) return SourceRefusal{*refusal, name};
  memo_ = std::move(std::get<0>(opened));
  memo_stamp_ = memo_->CurrentStamp();
  memo_name_ = name;
  memo_format_ = FormatOf(name, table.Version());
  return std::nullopt;
}

std::vector<FileId> TableSource::Inputs() const {
  std::vector<FileId> inputs;
  if (table_) inputs.push_back(table_->Id());
  if (memo_) inputs.push_back(memo_->Id());
  return inputs;
}

// The table must be as it was when the run opened it: records read from a
// table that changed under the run may be a mix of two tables. So must its
// memos.
void TableSource::CheckUnchanged() const {
  if (!(table_->CurrentStamp() == stamp_)) throw Failure(msg::Text(msg::kTableChanged));
  if (memo_ && !(memo_->CurrentStamp() == memo_stamp_)) throw Failure(msg::Text(msg::kTableChanged));
}

void TableSource::Close() {
  table_->Close();
  if (memo_) memo_->Close();
}

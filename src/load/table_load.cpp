#include "load/table_load.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <variant>

#include "base/messages.h"
#include "convert/report.h"
#include "convert/table_source.h"
#include "firebird/limits.h"
#include "firebird/sql.h"
#include "load/rows.h"
#include "load/staging.h"
#include "load/statements.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "text/utf8.h"

namespace {

// Rows a call through a server: 100 rows gain 9x over one a call on the
// loopback; the embedded engine gains nothing, and takes one a call.
constexpr size_t kBatchRows = 100;

// Staged rows go in at most kMostChunks files of at least IntoJob::chunk_bytes, so that progress moves while the
// engine reads them.
constexpr size_t kMostChunks = 32;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One table's load, step by step; a step's refusal ends it.
class TableLoad {
 public:
  TableLoad(const IntoJob& job, Attachment& attachment, bool server, const std::string& staging_folder,
            const IntoCallbacks& callbacks, IntoTable& out)
      : job_(job),
        attachment_(attachment),
        server_(server),
        staging_folder_(staging_folder),
        callbacks_(callbacks),
        out_(out) {}

  void Go() {
    if (!Open() || !Prepare()) return;
    try {
      Load();
      out_.result = IntoResult::kLoaded;
    } catch (...) {
      // The rows rolled back with their transaction; a table this run made goes too.
      if (created_) DropTable();
      throw;
    }
  }

 private:
  const IntoJob& job_;
  Attachment& attachment_;
  bool server_;
  const std::string& staging_folder_;
  const IntoCallbacks& callbacks_;
  IntoTable& out_;
  TableSource source_;
  std::optional<OpenedTable> opened_;
  ReadOnlyFile* memo_ = nullptr;  // the source's memo file, when the memos load
  std::string memo_name_;
  bool created_ = false;  // this run made the table
  bool pending_ = false;  // the table is pending: made by this run, or resumed

  // A refusal about the table's file, or (`argument` false) about none.
  bool Refuse(const std::string& message, bool argument = true) {
    return RefuseFile(message, argument ? out_.file : std::string());
  }
  // A refusal about `file`: the table's, or its memo file.
  bool RefuseFile(const std::string& message, const std::string& file) {
    out_.message = message;
    out_.about = file;
    return false;
  }
  bool Open();
  bool Prepare();
  bool Skip(const msg::Line& why);
  void Claim(Transaction& transaction);
  void Load();
  void DeleteRows(Transaction& transaction);
  ConvertedTable InsertRows(Transaction& transaction, const Progress& progress);
  ConvertedTable StageRows(Transaction& transaction, Staging& staging, const Progress& progress);
  uint64_t ChunkRows(uint64_t record_bytes) const;
  void DropTable();
};

// The table and its memo file, as the file modes open them; a refusal names
// the file it is about.
bool TableLoad::Open() {
  ConversionOptions options = job_.options;
  options.load_table = out_.table;
  auto opened = source_.Open({out_.file, options, job_.memo, job_.no_memo, job_.strict, job_.table_reader});
  out_.code_page = source_.Warnings();
  out_.memos_left_out = source_.MemosLeftOut();
  if (auto* refused = std::get_if<SourceRefusal>(&opened))
    return RefuseFile(InRunLanguage(refused->refusal.message), refused->file);
  opened_.emplace(std::get<OpenedTable>(std::move(opened)));
  memo_ = source_.Memo();
  memo_name_ = source_.MemoName();
  return true;
}

// The permanent table, by what it is to this load (sql.h's TableState): made
// and committed when it does not exist; resumed, as if just made, when a load
// of the same definition (by either path) left it pending; when it is another
// table, taken only by --replace or --append and only with the file's
// columns; another load's pending table or a staging table is refused. A
// view, a global temporary table, an external or a system table is no table
// whose rows a load may replace or add to: each is refused by what it is.
bool TableLoad::Prepare() {
  const TableSchema& schema = opened_->Schema();
  Transaction transaction(attachment_);
  switch (static_cast<TableState>(transaction.QueryNumber(StateSql(schema, out_.table)))) {
    case TableState::kOtherPending: return Skip(msg::kOtherLoadsPending);
    case TableState::kStaging: return Skip(msg::kStagingTableOfLoad);
    case TableState::kView: return Refuse(msg::Text(msg::kTargetIsView), false);
    case TableState::kTemporary: return Refuse(msg::Text(msg::kTargetIsTemporary), false);
    case TableState::kExternal: return Refuse(msg::Text(msg::kTargetIsExternal), false);
    case TableState::kSystem: return Refuse(msg::Text(msg::kTargetIsSystem), false);
    case TableState::kOwnPending:
      pending_ = true;
      return true;
    case TableState::kNone:
      transaction.Execute(CreateTableSql(schema, out_.table));
      transaction.Execute(MarkPendingSql(schema, out_.table));
      transaction.Commit();
      created_ = pending_ = true;
      return true;
    default: break;
  }
  if (!job_.replace && !job_.append) return Skip(msg::kTableExists);
  const bool same =
      transaction.QueryNumber(ColumnCountSql(out_.table)) == static_cast<int64_t>(ValueColumns(schema)) &&
      transaction.Describe(ExistingColumnsSql(schema, out_.table)) == transaction.Describe(SchemaColumnsSql(schema));
  if (!same) return Refuse(msg::Text(msg::kColumnsDiffer), false);
  transaction.Commit();
  return true;
}

bool TableLoad::Skip(const msg::Line& why) {
  out_.result = IntoResult::kSkipped;
  return Refuse(msg::Text(why), false);
}

// The claim of a pending table, first in the transaction of its rows, as the
// load script claims one: the table must still be pending with this load's
// definition, the claim mark must go on (a second run claiming it at the same
// time meets an update conflict), and it must still be empty. Refused, the
// table is not this run's: it stays as it is.
void TableLoad::Claim(Transaction& transaction) {
  const TableSchema& schema = opened_->Schema();
  try {
    if (static_cast<TableState>(transaction.QueryNumber(StateSql(schema, out_.table))) != TableState::kOwnPending)
      throw Failure(msg::Text(msg::kTakenByAnotherRun));
    transaction.Execute(ClaimSql(out_.table));
  } catch (const ServerError& e) {
    created_ = false;
    throw Failure(std::string(msg::Text(msg::kTakenByAnotherRun)) + msg::Text(msg::kMessageJoin) + e.Message());
  } catch (const Failure&) {
    created_ = false;
    throw;
  }
  if (transaction.QueryNumber(CountRowsSql(out_.table)) > 0) {
    created_ = false;
    throw Failure(msg::Text(msg::kPendingHoldsRows));
  }
}

void TableLoad::Load() {
  const TableSchema& schema = opened_->Schema();
  // A table whose memos go as BLOBs goes a row a call; so does one that
  // cannot be staged beside the database.
  std::unique_ptr<Staging> staging;
  if (!staging_folder_.empty() && !memo_) {
    const uint64_t chunk_rows = ChunkRows(opened_->Plan().RecordBytes());
    const uint64_t chunks = std::max<uint64_t>((opened_->HeaderRecords() + chunk_rows - 1) / chunk_rows, 1);
    try {
      staging = Staging::Make(attachment_, staging_folder_, schema, chunk_rows, static_cast<size_t>(chunks));
    } catch (const Failure&) {
      // No files beside the database (a folder not the user's to write), or
      // no staging tables (a table of the name that is not the tool's): the
      // rows go a row a call, which meets any failure of the database itself.
      staging.reset();
    }
  }
  Transaction transaction(attachment_);
  if (pending_) Claim(transaction);
  if (job_.replace) DeleteRows(transaction);
  const std::string& name = out_.table;
  Progress progress;
  if (callbacks_.progress) progress = [&](uint64_t done, uint64_t total) { callbacks_.progress(name, done, total); };
  ConvertedTable converted =
      staging ? StageRows(transaction, *staging, progress) : InsertRows(transaction, progress);
  opened_.reset();
  source_.CheckUnchanged();
  out_.converted.emplace(std::move(converted));
  if (job_.strict)
    if (std::optional<std::string> first = StrictRefusal(*out_.converted)) throw Failure(*first);
  for (const auto& count : out_.converted->NotRead().Counts()) out_.not_carried += count.second;
  if (pending_) transaction.Execute(UnmarkSql(out_.table));
  transaction.Commit();
}

// --replace's delete of the old rows, in the load's transaction: rows that
// another transaction holds make it fail after kLockWaitSeconds, and the
// line says that the table is in use (the transaction rolls back, the old
// rows stay).
void TableLoad::DeleteRows(Transaction& transaction) {
  try {
    transaction.Execute(DeleteRowsSql(out_.table));
  } catch (const ServerError& e) {
    if (!e.LockConflict()) throw;
    throw Failure(msg::Text(msg::kTableInUse));
  }
}

// Records a chunk: a share of the header's count, at least job_.chunk_bytes.
uint64_t TableLoad::ChunkRows(uint64_t record_bytes) const {
  const uint64_t records = opened_->HeaderRecords();
  const uint64_t by_share = (records + kMostChunks - 1) / kMostChunks;
  return std::max<uint64_t>({by_share, job_.chunk_bytes / std::max<uint64_t>(record_bytes, 1), 1});
}

// A row a call: through a server, a batch of rows a call.
ConvertedTable TableLoad::InsertRows(Transaction& transaction, const Progress& progress) {
  const TableSchema& schema = opened_->Schema();
  const auto charset = static_cast<unsigned>(transaction.QueryNumber(CharsetIdSql(InfoOf(schema.Text().staging).charset)));
  const std::vector<MessageField> params = InsertParams(schema, charset);
  PreparedStatement insert(transaction, InsertSql(schema, out_.table), params);
  // Through a server each call is a round trip: rows go a batch a call there.
  std::unique_ptr<PreparedStatement> batch;
  const size_t batch_rows =
      server_ ? BatchRows(schema, out_.table, insert.Layout().length, kBatchRows) : 0;
  if (batch_rows > 1) {
    std::vector<MessageField> batch_params;
    for (size_t r = 0; r < batch_rows; ++r) batch_params.insert(batch_params.end(), params.begin(), params.end());
    batch = std::make_unique<PreparedStatement>(transaction, BatchInsertSql(schema, out_.table, batch_rows),
                                                batch_params);
  }
  BlobIds blobs;
  RowInserter rows(insert, opened_->Plan(), blobs, batch.get(), batch_rows);
  OpenedTable::MemoSinkMaker make_memos;
  if (memo_) {
    const MemoFormat format = FormatOf(memo_name_, opened_->Version());
    make_memos = [&, format](uint8_t version, const TextTranslator& text) -> std::unique_ptr<MemoSink> {
      return std::make_unique<BlobSink>(transaction, *memo_, format, version, text, blobs);
    };
  }
  ConvertedTable converted = std::move(*opened_).WriteRecords(rows, make_memos, progress);
  rows.Finish();
  out_.rows = rows.Rows();
  return converted;
}

// Through staged files: each chunk's rows in one INSERT ... SELECT, which must
// insert every record the file holds.
ConvertedTable TableLoad::StageRows(Transaction& transaction, Staging& staging, const Progress& progress) {
  const TableSchema schema = opened_->Schema();  // a copy: the conversion takes the table's own
  StagedRows rows(staging.Files(), opened_->Plan(), staging.ChunkRows(),
                  [&](size_t chunk, uint64_t records, const std::vector<bool>& flags_set) {
                    const std::string sql = InsertStagedSql(schema, out_.table, StagingName(chunk), flags_set);
                    if (transaction.ExecuteInserting(sql) != records)
                      throw Failure(msg::Text(msg::kStagedRowsLost));
                  });
  ConvertedTable converted = std::move(*opened_).WriteRecords(rows, nullptr, progress);
  rows.Finish();
  out_.rows = rows.Rows();
  return converted;
}

void TableLoad::DropTable() {
  try {
    Transaction transaction(attachment_);
    transaction.Execute(DropTableSql(out_.table));
    transaction.Commit();
  } catch (const Failure&) {
    // The load's own failure is the one to tell.
  }
}

}  // namespace

// Latin letters in capitals as the server stores an unquoted name (and as the
// load script names it); other letters (Cyrillic) stay as they are, a quoted
// name holds them.
std::string TableNameOf(const std::string& file, const std::string& load) {
  const std::string name = StoredName(load.empty() ? NameAsUtf8(WithoutExtension(LastName(file))) : load);
  if (name.empty() || name.size() > kMaxServerName || name.find('\0') != std::string::npos) return "";
  return name;
}

IntoTable LoadFile(const IntoJob& job, Attachment& attachment, bool server, const std::string& staging,
                   const IntoCallbacks& callbacks, const std::string& file) {
  const auto start = std::chrono::steady_clock::now();
  IntoTable out;
  out.file = file;
  out.table = TableNameOf(file, job.load);
  if (out.table.empty()) {
    out.message = msg::Text(msg::kBadStemName);
    out.about = file;
    return out;
  }
  try {
    TableLoad(job, attachment, server, staging, callbacks, out).Go();
  } catch (const Failure& e) {
    out.result = IntoResult::kFailed;
    out.message = InRunLanguage(e.Message());
  } catch (const std::bad_alloc&) {
    out.result = IntoResult::kFailed;
    out.message = msg::Text(msg::kOutOfMemory);
  }
  out.seconds = SecondsSince(start);
  return out;
}

#include "app/into_run.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <variant>

#include "base/messages.h"
#include "convert/direct_load.h"
#include "convert/report.h"
#include "convert/table_source.h"
#include "dbf/table_files.h"
#include "fbclient/client.h"
#include "fbclient/client_setup.h"
#include "firebird/limits.h"
#include "firebird/statements.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "text/utf8.h"

namespace {

// Rows a call through a server: 100 rows gain 9x over one a call on the
// loopback; the embedded engine gains nothing, and takes one a call.
constexpr size_t kBatchRows = 100;

// A load through the embedded engine stages its rows in files beside the
// database, which the engine reads as external tables: an INSERT ... SELECT
// costs the engine half of what an INSERT a row does. At most kMostChunks
// files of at least IntoJob::chunk_bytes, so that progress moves while the
// engine reads them.
constexpr size_t kMostChunks = 32;

// The folder where the engine may read a load's staged files: the database's
// own, as the engine checks a path (the check takes no ".."); empty when the
// engine cannot take it, and rows go a row a call. The engine stores a file's
// path as text of at most kMaxExternalFileName bytes, ASCII only (other bytes
// come back as '?'), and the folder is given in a line of its configuration, where ';'
// parts a list, '#' starts a comment, a double quote is refused and blanks at
// the end go.
std::string StagingFolder(const std::string& database) {
  const std::string folder = CanonicalFolder(FolderPart(AbsolutePath(database)));
  if (folder.empty() || folder.size() > kMaxStagingFolder || folder.back() == ' ') return "";
  for (char c : folder)
    if (c < 0x20 || c > 0x7E || std::string(";#\"").find(c) != std::string::npos) return "";
  return folder;
}

// A database reached through a server: a protocol's URL, or host:path and
// host/port:path (not a Windows drive, C:\path or C:/path).
bool ThroughServer(const std::string& database) {
  if (database.find("://") != std::string::npos) return true;
  const size_t colon = database.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  const bool drive = colon == 1 && database.size() > 2 && (database[2] == '\\' || database[2] == '/');
  return !drive;
}

// The table's name: --load's, or the file's stem, with its Latin letters in
// capitals as the server stores an unquoted name (and as the load script
// names it); other letters (Cyrillic) stay as they are, a quoted name holds
// them. Empty when no name fits.
std::string TableNameOf(const std::string& file, const std::string& load) {
  const std::string name = StoredName(load.empty() ? NameAsUtf8(WithoutExtension(LastName(file))) : load);
  if (name.empty() || name.size() > kMaxServerName || name.find('\0') != std::string::npos) return "";
  return name;
}

std::string EnvOr(const std::string& given, const char* name) {
  if (!given.empty()) return given;
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A load's staged files and their staging tables, made together, the tables
// committed before the load's transaction reads them. The tables go first,
// then the files: the engine holds a staging table's file open until the
// table is dropped. A staging table a killed run left goes before any is made.
// Made, the first table is read once (its file still empty), so that an
// engine that may not read the files says so before the load begins.
class Staging {
 public:
  static std::unique_ptr<Staging> Make(Attachment& attachment, const std::string& folder, const TableSchema& schema,
                                       uint64_t chunk_rows, size_t chunks) {
    std::unique_ptr<Staging> staging(new Staging(attachment, chunk_rows));
    DropAll(attachment);
    Transaction transaction(attachment);
    for (size_t k = 0; k < chunks; ++k) {
      staging->files_.push_back(ScratchFile::Create(folder));
      transaction.Execute(CreateStagingSql(schema, StagingName(k), staging->files_.back()->Path()));
      transaction.Execute(MarkStagingSql(StagingName(k)));
    }
    transaction.Commit();
    // The engine checks whether it may read a file when it first opens it:
    // a file it may not read fails here, before any row, not in the load.
    Transaction probe(attachment);
    probe.QueryNumber(CountRowsSql(StagingName(0)));
    probe.Commit();
    return staging;
  }
  ~Staging() {
    try {
      DropAll(attachment_);
    } catch (const Failure&) {
      // The load's outcome is told; a staging table left is dropped by the next load.
    }
  }
  std::vector<std::unique_ptr<ScratchFile>>& Files() { return files_; }
  uint64_t ChunkRows() const { return chunk_rows_; }

 private:
  Staging(Attachment& attachment, uint64_t chunk_rows) : attachment_(attachment), chunk_rows_(chunk_rows) {}
  static void DropAll(Attachment& attachment) {
    Transaction transaction(attachment);
    transaction.Execute(DropStagingSql());
    transaction.Commit();
  }
  Attachment& attachment_;
  uint64_t chunk_rows_;
  std::vector<std::unique_ptr<ScratchFile>> files_;
};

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
  if (auto* refused = std::get_if<SourceRefusal>(&opened)) return RefuseFile(refused->refusal.message, refused->file);
  opened_.emplace(std::get<OpenedTable>(std::move(opened)));
  memo_ = source_.Memo();
  memo_name_ = source_.MemoName();
  return true;
}

// The permanent table, by what it is to this load (sql.h's TableState): made
// and committed when it does not exist; resumed, as if just made, when a load
// of the same definition (by either path) left it pending; when it is another
// table, taken only by --replace or --append and only with the file's
// columns; another load's pending table or a staging table is refused.
bool TableLoad::Prepare() {
  const TableSchema& schema = opened_->Schema();
  Transaction transaction(attachment_);
  switch (static_cast<TableState>(transaction.QueryNumber(StateSql(schema, out_.table)))) {
    case TableState::kOtherPending: return Skip(msg::kOtherLoadsPending);
    case TableState::kStaging: return Skip(msg::kStagingTableOfLoad);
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
  if (job_.replace) transaction.Execute(DeleteRowsSql(out_.table));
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

IntoTable LoadTable(const IntoJob& job, Attachment& attachment, const std::string& staging,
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
    TableLoad(job, attachment, ThroughServer(job.database), staging, callbacks, out).Go();
  } catch (const Failure& e) {
    out.result = IntoResult::kFailed;
    out.message = e.Message();
  } catch (const std::bad_alloc&) {
    out.result = IntoResult::kFailed;
    out.message = msg::Text(msg::kOutOfMemory);
  }
  out.seconds = SecondsSince(start);
  return out;
}

// Each argument's tables: a folder's .dbf files, or the file itself.
void LoadArguments(const IntoJob& job, Attachment& attachment, const std::string& staging,
                   const IntoCallbacks& callbacks) {
  for (const std::string& argument : job.tables) {
    if (!IsFolder(argument)) {
      callbacks.done(LoadTable(job, attachment, staging, callbacks, argument));
      continue;
    }
    const std::vector<std::string> files = TablesInFolder(argument);
    if (files.empty()) {
      IntoTable none;
      none.file = argument;
      none.result = IntoResult::kSkipped;
      none.message = msg::Text(msg::kNoDbfInFolder);
      none.about = argument;
      callbacks.done(none);
    }
    for (const std::string& file : files) {
      if (!job.load.empty() && files.size() > 1) {
        IntoTable several;
        several.file = file;
        several.message = msg::Text(msg::kLoadNamesOne);
        callbacks.done(several);
        continue;
      }
      callbacks.done(LoadTable(job, attachment, staging, callbacks, file));
    }
  }
}

std::string DatabaseMessage(const ServerError& e, bool server) {
  if (!server && e.EngineMissing()) return e.Message() + msg::Text(msg::kMessageJoin) + msg::Text(msg::kEngineMissing);
  return e.Message();
}

}  // namespace

IntoOutcome RunInto(const IntoJob& job, const IntoCallbacks& callbacks) {
  IntoOutcome outcome;
  PrepareClientLocale();
  std::unique_ptr<Client> client = Client::Load(&outcome.client_missing_reason);
  if (!client) {
    outcome.client_missing = true;
    return outcome;
  }
  const bool server = ThroughServer(job.database);
  FileId existing;
  AttachOptions options;
  options.user = EnvOr(job.user, "ISC_USER");
  options.password = EnvOr(job.password, "ISC_PASSWORD");
  options.create = server ? job.create : !LookupFile(job.database, &existing);
  // A database the tool makes itself loads with forced writes off and a
  // large cache; both are set back, and the file synced, at the end.
  options.fast_load = options.create && !server;
  std::string staging;
  if (!server) {
    PrepareEmbeddedLock();
    staging = StagingFolder(job.database);
    options.external_files = staging;
  }
  try {
    {
      Attachment attachment(*client, job.database, options);
      LoadArguments(job, attachment, staging, callbacks);
      attachment.Detach();
    }
    if (options.fast_load) {
      AttachOptions restore = options;
      restore.create = restore.fast_load = false;
      restore.restore = true;
      Attachment(*client, job.database, restore).Detach();
      if (!SyncFileToDisk(job.database)) outcome.database_failure = msg::Text(msg::kNotSynced);
    }
  } catch (const ServerError& e) {
    outcome.database_failure = DatabaseMessage(e, server);
  }
  return outcome;
}

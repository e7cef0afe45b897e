#include "load/into_run.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "base/messages.h"
#include "dbf/table_files.h"
#include "fbclient/client.h"
#include "fbclient/client_setup.h"
#include "load/staging.h"
#include "load/statements.h"
#include "load/table_load.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/library.h"
#include "platform/process.h"
#include "platform/temporaries.h"

namespace {

// A database reached through a server: a protocol's URL, or host:path and
// host/port:path (not a Windows drive, C:\path or C:/path).
bool ThroughServer(const std::string& database) {
  if (database.find("://") != std::string::npos) return true;
  const size_t colon = database.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  const bool drive = colon == 1 && database.size() > 2 && (database[2] == '\\' || database[2] == '/');
  return !drive;
}

std::string EnvOr(const std::string& given, const char* name) {
  if (!given.empty()) return given;
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The table names this run gave, each with the file it gave it to: the
// server's stored name, compared byte for byte as the server compares names.
using NamesGiven = std::map<std::string, std::string>;

// One file's load, unless an earlier file of the run took its table's name:
// two files never fill one table, whatever --replace or --append say.
void LoadOnce(const IntoJob& job, Attachment& attachment, const std::string& staging,
              const IntoCallbacks& callbacks, const std::string& file, NamesGiven& given) {
  const std::string name = TableNameOf(file, job.load);
  const auto earlier = name.empty() ? given.end() : given.find(name);
  if (earlier != given.end()) {
    IntoTable taken;
    taken.file = file;
    taken.table = name;
    taken.message = msg::Text(msg::kNameTakenBy) + NameAsUtf8(earlier->second);
    taken.about = file;
    callbacks.done(taken);
    return;
  }
  if (!name.empty()) given.emplace(name, file);
  callbacks.done(LoadFile(job, attachment, ThroughServer(job.database), staging, callbacks, file));
}

// Each argument's tables: a folder's .dbf files, or the file itself.
void LoadArguments(const IntoJob& job, Attachment& attachment, const std::string& staging,
                   const IntoCallbacks& callbacks) {
  NamesGiven given;
  for (const std::string& argument : job.tables) {
    if (!IsFolder(argument)) {
      LoadOnce(job, attachment, staging, callbacks, argument, given);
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
      LoadOnce(job, attachment, staging, callbacks, file, given);
    }
  }
}

// The arguments that name nothing (a mistyped path), each told as a table
// not loaded before the database is opened or made; the others, to load.
std::vector<std::string> ExistingArguments(const IntoJob& job, const IntoCallbacks& callbacks) {
  std::vector<std::string> existing;
  for (const std::string& argument : job.tables) {
    FileId id;
    if (IsFolder(argument) || LookupFile(argument, &id)) {
      existing.push_back(argument);
      continue;
    }
    IntoTable missing;
    missing.file = argument;
    missing.table = TableNameOf(argument, job.load);
    missing.message = msg::Text(msg::kIoFileNotFound);
    missing.about = argument;
    callbacks.done(missing);
  }
  return existing;
}

// The server's text, and after it what to do where the server's codes tell.
std::string DatabaseMessage(const ServerError& e, bool server) {
  const msg::Line* hint = nullptr;
  if (!server && e.EngineMissing()) hint = &msg::kEngineMissing;
  else if (e.Fault() == ConnectFault::kUnreachable) hint = &msg::kServerNotReached;
  else if (e.Fault() == ConnectFault::kNoDatabase) hint = &msg::kNeedCreate;
  else if (e.Fault() == ConnectFault::kLogin) hint = &msg::kCheckLogin;
  if (hint == nullptr) return e.Message();
  return e.Message() + msg::Text(msg::kMessageJoin) + msg::Text(*hint);
}

// The attachment; with --create through a server, the database is made only
// when the server says it is not there, and the one that is there is taken.
std::unique_ptr<Attachment> Open(Client& client, const std::string& database, const AttachOptions& options,
                                 bool server) {
  if (server && options.create) {
    AttachOptions attach = options;
    attach.create = false;
    try {
      return std::make_unique<Attachment>(client, database, attach);
    } catch (const ServerError& e) {
      if (e.Fault() != ConnectFault::kNoDatabase) throw;
    }
  }
  return std::make_unique<Attachment>(client, database, options);
}

// How many tables the arguments stand for.
uint64_t TablesOf(const IntoJob& job) {
  uint64_t tables = 0;
  for (const std::string& argument : job.tables) tables += IsFolder(argument) ? TablesInFolder(argument).size() : 1;
  return tables;
}

// A database the tool makes itself (embedded), made and attached for the
// load in bulk mode: made with the engine's defaults and marked
// (statements.h), then attached again with forced writes off and a page
// cache of 256 pages. When a step of that fails (a full disk, a size limit),
// or a signal ends the run meanwhile, the file this run made goes: a file it
// could not finish making would block every later run.
std::unique_ptr<Attachment> CreateForBulkLoad(Client& client, const std::string& database, AttachOptions options) {
  RegisterTemporary(database);
  const auto discard = [&](bool made) {
    UnregisterTemporary(database);
    if (made) std::remove(database.c_str());
  };
  try {
    {
      Attachment made(client, database, options);
      Transaction transaction(made);
      transaction.Execute(MarkBulkSql());
      transaction.Commit();
      made.Detach();
    }
    options.create = false;
    options.fast_load = true;
    auto attachment = std::make_unique<Attachment>(client, database, options);
    UnregisterTemporary(database);
    return attachment;
  } catch (const ServerError& e) {
    discard(!e.FileNotMade());  // not made: the file is someone else's
    throw;
  } catch (...) {
    discard(true);
    throw;
  }
}

// The load's attachment. `*bulk`: the database is in bulk mode, made by
// this run, or by one that could not set it back (it carries the mark), which
// this run finishes.
std::unique_ptr<Attachment> OpenDatabase(Client& client, const std::string& database, const AttachOptions& options,
                                         bool server, bool* bulk) {
  if (server || !options.create) {
    auto attachment = Open(client, database, options, server);
    if (!server) {
      Transaction transaction(*attachment);
      *bulk = transaction.QueryNumber(BulkMarkedSql()) > 0;
      transaction.Commit();
    }
    return attachment;
  }
  auto attachment = CreateForBulkLoad(client, database, options);
  *bulk = true;
  return attachment;
}

// Bulk mode ends: forced writes on and the default page cache again, then
// the mark cleared (a run stopped between the two leaves the mark, and the
// next run sets them again).
void EndBulkLoad(Client& client, const std::string& database, AttachOptions options) {
  options.create = options.fast_load = false;
  options.restore = true;
  Attachment attachment(client, database, options);
  Transaction transaction(attachment);
  transaction.Execute(UnmarkBulkSql());
  transaction.Commit();
  attachment.Detach();
}

}  // namespace

IntoOutcome RunInto(const IntoJob& given, const IntoCallbacks& callbacks) {
  IntoOutcome outcome;
  // A mistyped table path makes no database: with nothing to load, the run
  // opens none.
  IntoJob job = given;
  job.tables = ExistingArguments(given, callbacks);
  if (job.tables.empty()) return outcome;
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
  std::string staging;
  if (!server) {
    PrepareEmbeddedLock();
    staging = StagingFolder(job.database);
    options.external_files = staging;
  }
  bool bulk = false;
  std::unique_ptr<Attachment> attachment;
  try {
    attachment = OpenDatabase(*client, job.database, options, server, &bulk);
  } catch (const ServerError& e) {
    // Not one table could be tried: each counts as not loaded.
    outcome.database_failure = DatabaseMessage(e, server);
    outcome.tables_not_tried = TablesOf(job);
    return outcome;
  }
  try {
    LoadArguments(job, *attachment, staging, callbacks);
    attachment->Detach();
  } catch (const ServerError& e) {
    outcome.database_failure = DatabaseMessage(e, server);
  }
  attachment.reset();
  // Bulk mode ends however the load went: the tables that did load stay.
  if (bulk) {
    try {
      EndBulkLoad(*client, job.database, options);
      if (!SyncFileToDisk(job.database) && !outcome.database_failure)
        outcome.database_failure = msg::Text(msg::kNotSynced);
    } catch (const ServerError& e) {
      if (!outcome.database_failure) outcome.database_failure = DatabaseMessage(e, server);
    }
  }
  return outcome;
}

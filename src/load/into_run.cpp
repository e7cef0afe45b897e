#include "load/into_run.h"

#include <cstdio>
#include <cstdlib>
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

// Each argument's tables: a folder's .dbf files, or the file itself.
void LoadArguments(const IntoJob& job, Attachment& attachment, const std::string& staging,
                   const IntoCallbacks& callbacks) {
  const bool server = ThroughServer(job.database);
  for (const std::string& argument : job.tables) {
    if (!IsFolder(argument)) {
      callbacks.done(LoadFile(job, attachment, server, staging, callbacks, argument));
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
      callbacks.done(LoadFile(job, attachment, server, staging, callbacks, file));
    }
  }
}

std::string DatabaseMessage(const ServerError& e, bool server) {
  if (!server && e.EngineMissing()) return e.Message() + msg::Text(msg::kMessageJoin) + msg::Text(msg::kEngineMissing);
  return e.Message();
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
    auto attachment = std::make_unique<Attachment>(client, database, options);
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
  std::string staging;
  if (!server) {
    PrepareEmbeddedLock();
    staging = StagingFolder(job.database);
    options.external_files = staging;
  }
  bool bulk = false;
  try {
    std::unique_ptr<Attachment> attachment = OpenDatabase(*client, job.database, options, server, &bulk);
    LoadArguments(job, *attachment, staging, callbacks);
    attachment->Detach();
  } catch (const ServerError& e) {
    outcome.database_failure = DatabaseMessage(e, server);
  }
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

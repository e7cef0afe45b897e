// --into: tables loaded into a database through Firebird's client library,
// one after the other, each all or nothing. It prints nothing: it tells the
// caller of each table's progress and outcome as they come.
//
// Contract:
// - Each TABLE argument is a .dbf file or a folder (its .dbf files in any
//   letter case, by name). A table's name is --load's, or the file's stem
//   with its Latin letters in capitals.
// - A TABLE argument that names nothing (a mistyped path) is told as a table
//   not loaded before the database is opened; with no table left to load, no
//   database is opened or made.
// - A database named by a plain path is opened by the embedded engine and,
//   when the file does not exist, created (UTF8, pages of 16 KB) and loaded
//   with forced writes off and a page cache of 256 pages, both set back and
//   the file synced before the run ends. The database carries a mark while
//   they are off, so that a run stopped before it set them back leaves them
//   to the next run into it, which sets them back at its end. A creation that
//   fails removes the file it made. A server's database (host:path,
//   host/port:path, inet://...) is created only with --create, and only when
//   the server says that it does not exist: --create attaches to one that does.
// - The embedded engine reads a table's rows from files staged beside the
//   database (staging.h), where the database's folder is a path the engine
//   can take (ASCII, no ';') and the table's memos are not loaded; otherwise
//   rows go a row a call, through a server a batch of rows a call, memos as
//   BLOBs (rows.h). Staged files and tables go when the table is done, loaded
//   or not.
// - Each table loads all or nothing (table_load.h). A table that exists is
//   skipped unless --replace (its rows deleted and the new ones inserted in
//   one transaction) or --append; either needs the columns to match the file's.
//   Only a persistent table of the database is one: a view, a global
//   temporary table, an external or a system table of the name is refused
//   with a line that says what it is.
// - A table that a run stopped from outside (killed) left created and empty
//   carries the pending mark of its definition, which the load script makes
//   too: a load of the same definition, by either path, claims it in the
//   transaction of its rows and fills it; another load's pending table and a
//   staging table are refused, each with a line that says so.
// - A table is opened as the file modes open it (TableSource): a refusal of
//   it names the file it is about, the table file or the memo file looked for.
// - One table's failure does not stop the others.
#pragma once

#include <optional>
#include <string>

#include "load/into_job.h"

// The run's outcome: the client library missing (nothing tried; the system's
// reason it could not be loaded), or a failure of the database as a whole (it
// could not be opened or synced), after the tables' outcomes went to `done`.
struct IntoOutcome {
  bool client_missing = false;
  std::string client_missing_reason;
  std::optional<std::string> database_failure;
  // The tables the arguments stand for when the database could not be
  // opened, so that not one was tried.
  uint64_t tables_not_tried = 0;
};

IntoOutcome RunInto(const IntoJob& job, const IntoCallbacks& callbacks);

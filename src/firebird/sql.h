// The SQL words both load paths share: the load script (code page 866, run
// by isql) and --into's statements (UTF-8, run through the client library).
// Each piece is made here once, so that a table one path leaves is one the
// other understands.
//
// Contract:
// - Quoting works on bytes and is the same in code page 866 and UTF-8: the
//   quote characters are ASCII, and neither text has them inside a letter.
// - A name the server stores is the name with its Latin letters in capitals,
//   as the server stores an unquoted name; other letters stay.
// - The marks are comments on a table (RDB$DESCRIPTION): a staging table of
//   a load; a permanent table created and not yet filled (pending), with a
//   signature of its definition; and, inside the transaction that fills it,
//   the claim of a pending table. They are ASCII.
// - The conditions are SQL boolean expressions over RDB$RELATIONS, for a
//   PSQL IF and for a query alike.
#pragma once

#include <string>

// S with each `quote` in it doubled.
std::string Doubled(const std::string& s, char quote);
// A name as the server reads it quoted: in double quotes, its own doubled.
std::string QuotedName(const std::string& name);
// A text literal: in apostrophes, its own doubled.
std::string TextLiteral(const std::string& text);

// The name as the server stores it unquoted: Latin letters in capitals.
std::string StoredName(const std::string& name);

// The mark of a staging table of a load (an external table over a file the
// tool wrote), which a load may drop.
inline constexpr char kStagingMark[] = "dbfext: staging table";
// The start of every pending mark: a load's permanent table that is created
// and not yet filled.
inline constexpr char kPendingMarkStart[] = "dbfext: load pending";
// The mark that claims a pending table: set first in the transaction of the
// rows, so that a second run that tries the same claim meets an update
// conflict; the rows' commit clears it, a failure rolls it back.
inline constexpr char kClaimMark[] = "dbfext: load running";
// The pending mark of a table whose definition is `definition` (code page 866
// text: the permanent table's column definitions as the load script writes
// them) in the character set `charset`: kPendingMarkStart and 16 hex digits of
// FNV-1a over them, short enough for the comment and the messages.
std::string PendingMark(const std::string& definition, const char* charset);

// Whether table `name` (as the server stores it) exists; whether it carries
// a comment that `test` (" = ", " STARTING WITH ") relates to `mark`.
std::string TableExists(const std::string& name);
std::string TableMarked(const std::string& name, const std::string& mark, const char* test = " = ");
// The comment `mark` set on table `name`, and its comment taken away.
std::string MarkTableSql(const std::string& name, const std::string& mark);
std::string UnmarkTableSql(const std::string& name);

// What table `name` is to a load whose pending mark is `pending`: a query of
// one number, a TableState. Only a persistent base table is a load's to
// take: a view (whose DELETE reaches its base tables), a global temporary
// table (whose rows go at the commit or with the connection), an external
// table and a system or virtual table each have a state of their own, which
// a mark on them does not change; a staging table of a load (an external
// table) is known by its mark.
enum class TableState {
  kNone = 0,
  kOther = 1,
  kOwnPending = 2,
  kOtherPending = 3,
  kStaging = 4,
  kView = 5,
  kTemporary = 6,
  kExternal = 7,
  kSystem = 8
};
std::string TableStateSql(const std::string& name, const std::string& pending);

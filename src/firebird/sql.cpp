/*
 * Builds SQL text as plain strings: quoting by doubling, the name as the server stores it, a
 * pending mark hashed from a table definition, and EXISTS conditions over RDB$RELATIONS.
 * TableStateSql chains those conditions into one CASE query, so their order decides which state a
 * table gets.
 */
#include "firebird/sql.h"

#include <cstdint>

// Every quote byte is followed by a second one, so Doubled("O'Neil", '\'') gives "O''Neil"; other
// bytes pass through unchanged.
std::string Doubled(const std::string& s, char quote) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  return out;
}

std::string QuotedName(const std::string& name) { return "\"" + Doubled(name, '"') + "\""; }
std::string TextLiteral(const std::string& text) { return "'" + Doubled(text, '\'') + "'"; }

// Only ASCII a to z change; bytes of Cyrillic or UTF-8 letters lie outside that range and stay as
// they are.
std::string StoredName(const std::string& name) {
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string PendingMark(const std::string& definition, const char* charset) {
  // This is 64-bit FNV-1a. The charset is hashed after a "|", so the same definition in another
  // character set gives a different mark.
  uint64_t hash = 14695981039346656037ull;
  for (char c : definition + "|" + charset) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  static const char digits[] = "0123456789abcdef";
  std::string hex(16, '0');
  // Digits are written from the last position back, lowest nibble first. The result is always 16
  // digits with leading zeros, most significant digit first.
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[static_cast<size_t>(i)] = digits[hash & 15];
  return std::string(kPendingMarkStart) + " " + hex;
}

std::string TableExists(const std::string& name) {
  return "EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + TextLiteral(name) + ")";
}

// The test is placed between RDB$DESCRIPTION and the literal, so " STARTING WITH " matches any
// comment that begins with the mark.
std::string TableMarked(const std::string& name, const std::string& mark, const char* test) {
  return "EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + TextLiteral(name) +
         " AND RDB$DESCRIPTION" + test + TextLiteral(mark) + ")";
}

std::string MarkTableSql(const std::string& name, const std::string& mark) {
  return "COMMENT ON TABLE " + QuotedName(name) + " IS " + TextLiteral(mark);
}

std::string UnmarkTableSql(const std::string& name) { return "COMMENT ON TABLE " + QuotedName(name) + " IS NULL"; }

namespace {

// Whether table `name` exists and its row in RDB$RELATIONS meets `condition`.
// RDB$RELATION_TYPE: 0 persistent, 1 view, 2 external, 3 virtual, 4 and 5
// global temporary (rows kept to the connection's end, rows gone at the
// commit); the view's BLR, the external file and the system flag say the same
// in a database whose relations have no type.
std::string TableWhere(const std::string& name, const std::string& condition) {
  return "EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + TextLiteral(name) + " AND (" + condition +
         "))";
}

}  // namespace

std::string TableStateSql(const std::string& name, const std::string& pending) {
  auto when = [](const std::string& condition, TableState state) {
    return " WHEN " + condition + " THEN " + std::to_string(static_cast<int>(state));
  };
  // The first WHEN that matches decides the state. A view or temporary table is tested before any
  // mark, so a mark on it changes nothing. A staging mark is tested before the external test, so a
  // marked external table reads as kStaging. The own pending mark is tested before the prefix
  // test, which it would also pass. FROM RDB$DATABASE yields exactly one row.
  return "SELECT CASE" + when("NOT " + TableExists(name), TableState::kNone) +
         when(TableWhere(name, "RDB$VIEW_BLR IS NOT NULL OR RDB$RELATION_TYPE = 1"), TableState::kView) +
         when(TableWhere(name, "RDB$RELATION_TYPE IN (4, 5)"), TableState::kTemporary) +
         when(TableMarked(name, kStagingMark), TableState::kStaging) +
         when(TableWhere(name, "RDB$EXTERNAL_FILE IS NOT NULL OR RDB$RELATION_TYPE = 2"), TableState::kExternal) +
         when(TableWhere(name, "RDB$SYSTEM_FLAG <> 0 OR RDB$RELATION_TYPE = 3"), TableState::kSystem) +
         when(TableMarked(name, pending), TableState::kOwnPending) +
         when(TableMarked(name, kPendingMarkStart, " STARTING WITH "), TableState::kOtherPending) + " ELSE " +
         std::to_string(static_cast<int>(TableState::kOther)) + " END FROM RDB$DATABASE";
}

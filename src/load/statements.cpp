/*
 * Builds the SQL text of a direct load, in UTF-8: the permanent table's creation, its single-row
 * INSERT and the EXECUTE BLOCK that repeats it for a batch, the INSERT's parameter types, the
 * marks on tables and on the database, and the staging tables' creation, removal and INSERT ...
 * SELECT. Every walk over the columns goes through ForFieldColumns, which skips the flags column,
 * so the column list, the question marks, the batch's named parameters and InsertParams all hold
 * the same columns in the same order; a change to one of them must keep that order.
 */
#include "load/statements.h"

#include <algorithm>

#include "firebird/limits.h"
#include "firebird/script.h"
#include "firebird/sql.h"
#include "text/codepage.h"

namespace {

// The columns that hold a value (all but the flags): what the permanent
// table and the INSERT take.
template <class Each>
void ForFieldColumns(const TableSchema& schema, Each each) {
  for (const SchemaColumn& column : schema.Columns())
    if (column.type.kind != ColumnKind::kFlags) each(column);
}

std::string ColumnList(const TableSchema& schema) {
  std::string out;
  ForFieldColumns(schema, [&](const SchemaColumn& column) {
    // The separator depends on whether `out` is still empty: columns A and B give the quoted A, a
    // comma and a blank, then the quoted B; a schema with no field columns gives an empty list.
    out += (out.empty() ? "" : ", ") + QuotedName(Utf8FromCp866(column.name));
  });
  return out;
}

std::string TypeOf(const TableSchema& schema, const SchemaColumn& column) {
  return PermanentType(column.type, schema.FieldOf(column), InfoOf(schema.Text().permanent).charset);
}

}  // namespace

std::string CreateTableSql(const TableSchema& schema, const std::string& table) {
  // The record number, a key of the rows, comes first in the table.
  std::string columns, record_number;
  ForFieldColumns(schema, [&](const SchemaColumn& column) {
    const std::string line = QuotedName(Utf8FromCp866(column.name)) + " " + TypeOf(schema, column);
    // The record number's column is held apart and put first by the next step, wherever it stands
    // in the schema: fields NAME, RECNO (the record number) and AGE give RECNO, NAME, AGE. The
    // INSERTs name their columns, so this order does not change what they bind.
    if (column.type.kind == ColumnKind::kRecordNumber) record_number = line;
    else columns += (columns.empty() ? "" : ", ") + line;
  });
  if (!record_number.empty()) columns = record_number + (columns.empty() ? "" : ", ") + columns;
  return "CREATE TABLE " + QuotedName(table) + " (" + columns + ")";
}

std::string InsertSql(const TableSchema& schema, const std::string& table) {
  std::string marks;
  ForFieldColumns(schema, [&](const SchemaColumn&) { marks += marks.empty() ? "?" : ", ?"; });
  return "INSERT INTO " + QuotedName(table) + " (" + ColumnList(schema) + ") VALUES (" + marks + ")";
}

std::string BatchInsertSql(const TableSchema& schema, const std::string& table, size_t rows) {
  std::string params, body;
  const std::string insert = "  INSERT INTO " + QuotedName(table) + " (" + ColumnList(schema) + ") VALUES (";
  for (size_t r = 0; r < rows; ++r) {
    std::string values;
    size_t i = 0;
    ForFieldColumns(schema, [&](const SchemaColumn& column) {
      // Names are P<row>_<column>, which keeps each one unique in the block: row 1's second column
      // is P1_1. Each is declared with the column's permanent type and bound to a `?`, row after
      // row, in InsertParams' order.
      const std::string name = "P" + std::to_string(r) + "_" + std::to_string(i++);
      params += (params.empty() ? "" : ", ") + name + " " + TypeOf(schema, column) + " = ?";
      values += (values.empty() ? ":" : ", :") + name;
    });
    body += insert + values + ");\n";
  }
  return "EXECUTE BLOCK (" + params + ") AS BEGIN\n" + body + "END";
}

size_t BatchRows(const TableSchema& schema, const std::string& table, unsigned row_message_bytes, size_t most) {
  // A statement's text and its message within the server's limits.
  const size_t text = BatchInsertSql(schema, table, 2).size() - BatchInsertSql(schema, table, 1).size();
  const size_t rows = std::min({most, kBatchTextBudget / std::max<size_t>(text, 1),
                                kBatchMessageBudget / std::max<size_t>(row_message_bytes, 1)});
  return rows;
}

std::vector<MessageField> InsertParams(const TableSchema& schema, unsigned staging_charset) {
  // The character set OCTETS is 1 in every database.
  constexpr unsigned kOctets = 1;
  std::vector<MessageField> params;
  ForFieldColumns(schema, [&](const SchemaColumn& column) {
    const KindTraits& traits = TraitsOf(column.type.kind);
    MessageField f;
    f.type = traits.message;
    f.length = EncodedSize(column.type);
    // A scale taken from the field is its decimals negated: a field of 2 decimals gives scale -2.
    f.scale = traits.scale == kScaleOfField ? -static_cast<int>(schema.FieldOf(column).Decimals()) : traits.scale;
    switch (traits.message) {
      case MessageType::kVarying:
        // EncodedSize counts the length word, which a VARYING parameter's length does not.
        f.length -= static_cast<unsigned>(kLengthWord);
        f.charset = column.type.octets ? kOctets : staging_charset;
        break;
      case MessageType::kBlob:
        // A BLOB parameter holds the 8-byte BLOB id: sub type 0 with character set 0 for a binary
        // memo, sub type 1 (text) in the staging character set otherwise.
        f.length = 8;
        f.sub_type = column.type.octets ? 0 : 1;
        f.charset = column.type.octets ? 0 : staging_charset;
        break;
      case MessageType::kBoolean: f.length = 1; break;
      default: break;
    }
    params.push_back(f);
  });
  return params;
}

size_t ValueColumns(const TableSchema& schema) {
  size_t n = 0;
  ForFieldColumns(schema, [&](const SchemaColumn&) { ++n; });
  return n;
}

std::string DropTableSql(const std::string& table) { return "DROP TABLE " + QuotedName(table); }

std::string MarkPendingSql(const TableSchema& schema, const std::string& table) {
  return MarkTableSql(table, PendingMarkOf(schema));
}
std::string ClaimSql(const std::string& table) { return MarkTableSql(table, kClaimMark); }
std::string UnmarkSql(const std::string& table) { return UnmarkTableSql(table); }
std::string StateSql(const TableSchema& schema, const std::string& table) {
  return TableStateSql(table, PendingMarkOf(schema));
}

namespace {
constexpr char kStagingPrefix[] = "DBFEXT$STAGING_";
}  // namespace

// Names count from 1: chunk 0 is staged in DBFEXT$STAGING_1.
std::string StagingName(size_t chunk) { return kStagingPrefix + std::to_string(chunk + 1); }

std::string CreateStagingSql(const TableSchema& schema, const std::string& staging, const std::string& path) {
  return "CREATE TABLE " + QuotedName(staging) + " EXTERNAL FILE " + TextLiteral(path) + " " +
         Utf8FromCp866(ExternalColumns(schema));
}

std::string MarkStagingSql(const std::string& staging) { return MarkTableSql(staging, kStagingMark); }

std::string DropStagingSql() {
  // Each table whose name starts with the prefix and whose description is the staging mark is
  // dropped by an EXECUTE STATEMENT of its own. TRIM takes off the blanks that pad the stored
  // name, and the double quotes keep that name exactly as stored. A table of the prefix without
  // the mark stays.
  return std::string("EXECUTE BLOCK AS DECLARE n VARCHAR(31) CHARACTER SET UNICODE_FSS; BEGIN ") +
         "FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH " +
         TextLiteral(kStagingPrefix) + " AND RDB$DESCRIPTION = " + TextLiteral(kStagingMark) +
         " INTO n DO EXECUTE STATEMENT 'DROP TABLE \"' || n || '\"'; END";
}

std::string InsertStagedSql(const TableSchema& schema, const std::string& table, const std::string& staging,
                            const std::vector<bool>& empty_flags) {
  std::string values;
  // The SELECT's values are paired with ColumnList's names by position, so both must follow the
  // same column order.
  for (const std::string& value : LoadValues(schema, empty_flags))
    values += (values.empty() ? "" : ", ") + Utf8FromCp866(value);
  return "INSERT INTO " + QuotedName(table) + " (" + ColumnList(schema) + ") SELECT " + values + " FROM " +
         QuotedName(staging);
}

namespace {
constexpr char kBulkMark[] = "'dbfext: bulk load, forced writes off until it ends'";
}  // namespace

std::string MarkBulkSql() { return std::string("COMMENT ON DATABASE IS ") + kBulkMark; }
std::string UnmarkBulkSql() { return "COMMENT ON DATABASE IS NULL"; }
std::string BulkMarkedSql() {
  // BulkMarkedSql matches the comment by its exact text, so MarkBulkSql has to set the same
  // literal; RDB$DATABASE has one row, which makes the count either 0 or 1.
  return std::string("SELECT COUNT(*) FROM RDB$DATABASE WHERE RDB$DESCRIPTION = ") + kBulkMark;
}

std::string DeleteRowsSql(const std::string& table) { return "DELETE FROM " + QuotedName(table); }
std::string CountRowsSql(const std::string& table) { return "SELECT COUNT(*) FROM " + QuotedName(table); }

std::string ColumnCountSql(const std::string& table) {
  return "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = " + TextLiteral(table);
}

std::string CharsetIdSql(const char* charset) {
  return "SELECT RDB$CHARACTER_SET_ID FROM RDB$CHARACTER_SETS WHERE RDB$CHARACTER_SET_NAME = " +
         TextLiteral(charset);
}

std::string ExistingColumnsSql(const TableSchema& schema, const std::string& table) {
  // The query is prepared only so that the server describes the named columns: no row can pass
  // WHERE 1 = 0, and a name the table lacks makes the prepare fail.
  return "SELECT " + ColumnList(schema) + " FROM " + QuotedName(table) + " WHERE 1 = 0";
}

std::string SchemaColumnsSql(const TableSchema& schema) {
  std::string values;
  ForFieldColumns(schema, [&](const SchemaColumn& column) {
    // CAST(NULL AS type) gives a column of the very type that CreateTableSql declares, so its
    // description can be compared with the existing table's.
    values += (values.empty() ? "" : ", ") + std::string("CAST(NULL AS ") + TypeOf(schema, column) + ")";
  });
  return "SELECT " + values + " FROM RDB$DATABASE";
}

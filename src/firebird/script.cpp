#include "firebird/script.h"

#include "firebird/memo_pieces.h"
#include "firebird/names.h"

namespace {

const std::string nl = "\r\n";
const std::string kCommit = "COMMIT;" + nl;
// The external table is named et, and each quoted name is padded to 13
// characters so that the types line up; users' scripts query et by that name.
constexpr char kTableName[] = "et";
constexpr uint16_t kPaddedNameLength = 13;
constexpr uint16_t kBufferBytes = 32000;  // the load's memo buffer: under the server's 32,765 for a VARCHAR
constexpr uint32_t kPartBytes = 1 << 20;  // the load's memo parts
// The comments that mark the load's own tables: the staging table, and the
// permanent table while its load is not finished. The script drops only a
// staging table so marked, and fills only a table so marked and empty.
constexpr char kStagingMark[] = "dbfext: staging table";
constexpr char kPendingMark[] = "dbfext: load pending";

std::string Doubled(const std::string& s, char quote) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  return out;
}

std::string Quoted(const std::string& name) { return "\"" + Doubled(name, '"') + "\""; }
std::string Literal(const std::string& s) { return "'" + Doubled(s, '\'') + "'"; }

// One column's line: the quoted name padded to 13 characters, then the type.
std::string ColumnLine(const std::string& name, const std::string& type_text) {
  return "  \"" + PadRight(Doubled(name, '"') + "\"", ' ', kPaddedNameLength) + type_text;
}

// The Create table ... External File statement, without its line end.
std::string ExternalTable(const TableSchema& schema, const std::string& data_name, const std::string& table) {
  std::string text = "Create table " + table + nl;
  text += "External File '" + Doubled(data_name, '\'') + "' (" + nl;
  const char* charset = InfoOf(schema.Text().staging).charset;
  bool first = true;
  for (const SchemaColumn& column : schema.Columns()) {
    if (!first) text += "," + nl;
    first = false;
    text += ColumnLine(column.name, " " + ExternalType(column.type, schema.FieldOf(column), schema.TableLayout(), charset));
  }
  return text + nl + ");";
}

// A PSQL block, run by isql between SET TERM lines.
std::string Block(const std::string& declarations, const std::string& body) {
  return "SET TERM ^ ;" + nl + "EXECUTE BLOCK AS" + nl + declarations + "BEGIN" + nl + body + "END^" + nl +
         "SET TERM ; ^" + nl;
}

const std::string kDeclareN = "  DECLARE n BIGINT;" + nl + "  DECLARE stop DATE;" + nl;

// A PSQL statement that stops the script with `message` (an SQL expression
// of a string) by reading it as a date: isql shows the message whole in its
// error line (conversion error from string "..."), and -b ends the run there.
// It needs no object of its own in the database, as an exception would. The
// server reads at most about 100 characters as a date: the messages are
// shorter, whatever the table's name.
std::string Stop(const std::string& message) { return "stop = CAST(" + message + " AS DATE);"; }

// Whether table `name` (in capitals, as the server stores it) exists, and
// whether it carries the comment `mark`.
std::string Exists(const std::string& name) {
  return "EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + Literal(name) + ")";
}
std::string Marked(const std::string& name, const char* mark) {
  return "EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + Literal(name) +
         " AND RDB$DESCRIPTION = " + Literal(mark) + ")";
}

// The test of one of the load layout's flag bytes.
std::string FlagIs(size_t flag, const char* value) {
  return "SUBSTRING(\"" + std::string(kFlagsColumnName) + "\" FROM " + std::to_string(flag + 1) + " FOR 1) = " + value;
}

// A staging table of a run that failed goes; a table of that name that is no
// staging table stops the script.
std::string DropStaging(const std::string& staging) {
  return "  IF (" + Exists(staging) + ") THEN" + nl + "  BEGIN" + nl + "    IF (NOT " + Marked(staging, kStagingMark) +
         ") THEN" + nl + "      " +
         Stop(Literal("dbfext: table " + staging + " is no staging table of a load, nothing changed")) + nl +
         "    EXECUTE STATEMENT " + Literal("DROP TABLE " + Quoted(staging)) + ";" + nl + "  END" + nl;
}

// 1. Nothing is changed unless the table is new, or is this load's own table
//    left empty by a run that failed; the staging tables of such a run go.
std::string GuardBlock(const LoadTableNames& names, bool memos) {
  const std::string& upper = names.table;
  return Block(kDeclareN, "  IF (" + Exists(upper) + ") THEN" + nl + "  BEGIN" + nl + "    IF (NOT " +
                              Marked(upper, kPendingMark) + ") THEN" + nl + "      " +
                              Stop(Literal("dbfext: table " + upper + " exists already, nothing changed")) + nl +
                              "    EXECUTE STATEMENT " + Literal("SELECT COUNT(*) FROM " + Quoted(upper)) +
                              " INTO n;" + nl + "    IF (n > 0) THEN" + nl + "      " +
                              Stop(Literal("dbfext: table " + upper + " holds rows already, nothing changed")) + nl +
                              "  END" + nl + DropStaging(names.staging) + (memos ? DropStaging(names.pieces) : ""));
}

// 2. The staging table over the data file, and the one over the memo pieces.
std::string StagingTables(const TableSchema& schema, const std::string& data_path, const LoadTableNames& names,
                          const std::string& pieces_path) {
  const std::string staging = Quoted(names.staging);
  std::string text = ExternalTable(schema, data_path, staging) + nl;
  text += "COMMENT ON TABLE " + staging + " IS " + Literal(kStagingMark) + ";" + nl;
  if (!pieces_path.empty()) {
    const std::string pieces = Quoted(names.pieces);
    text += "Create table " + pieces + nl + "External File '" + Doubled(pieces_path, '\'') + "' (" + nl +
            ColumnLine("REC", " BIGINT") + "," + nl + ColumnLine("COL", " SMALLINT") + "," + nl +
            ColumnLine("PIECE", " VARCHAR(" + std::to_string(kMemoPieceBytes) + ") CHARACTER SET OCTETS") + nl +
            ");" + nl;
    text += "COMMENT ON TABLE " + pieces + " IS " + Literal(kStagingMark) + ";" + nl;
  }
  return text;
}

// The texts the permanent table's steps are made of, a column at a time.
struct LoadColumns {
  std::string create;     // the column definitions
  std::string columns;    // the INSERT's column list
  std::string values;     // the values taken from the staging table
  std::string variables;  // row by row: the PSQL variables
  std::string into;       // row by row: the variables the values go into
  std::string memo_reads; // row by row: each memo put together from its pieces
  size_t count = 0;
};

// The value a load takes from the staging table for column `name`, whose
// flag byte is `flag`.
std::string LoadValueOf(const SchemaColumn& column, const DbfField& field, size_t flag, bool memos) {
  const std::string name = Quoted(column.name);
  const std::string null_if_flagged = "CASE WHEN " + FlagIs(flag, "X'01'") + " THEN NULL ";
  std::string value;
  switch (TraitsOf(column.type.kind).load) {
    case LoadValue::kText:
      // Text without its padding; V and Q values have lengths of their own.
      value = KindOf(field) == FieldKind::kVarText || column.type.octets ? name : "TRIM(TRAILING FROM " + name + ")";
      break;
    case LoadValue::kAsIs: value = name; break;
    case LoadValue::kBoolean: value = null_if_flagged + "WHEN " + name + " = 1 THEN TRUE ELSE FALSE END"; break;
    case LoadValue::kMemo: value = memos ? name : "NULL"; break;
    default: value = null_if_flagged + "ELSE " + name + " END";
  }
  // A Visual FoxPro field that says it is NULL is NULL, whatever its kind.
  const bool flagged = value.compare(0, 5, "CASE ") == 0 || value == "NULL";
  if (IsNullable(field) && !flagged) value = null_if_flagged + "ELSE " + value + " END";
  return value;
}

// Row by row: memo `i` (variable v<i>, its length l<i>, whether it is empty
// e<i>) put together from its pieces. Each join of a BLOB copies it whole, so
// joining every piece would make a long memo cost the square of its length:
// the pieces gather in a buffer of up to 32,000 bytes, the buffers in a part
// of about 1 MiB, and only the parts join the memo.
std::string MemoRead(size_t i, const std::string& table) {
  const std::string n = std::to_string(i), v = "v" + n, l = "l" + n, e = "e" + n;
  return "      " + v + " = NULL;" + nl + "      IF (" + e + " = 0) THEN" + nl + "      BEGIN" + nl + "        " + v +
         " = '';" + nl + "        part = '';" + nl + "        buffer = '';" + nl +
         "        WHILE (more = 1 AND pr = r AND pc = " + n + ") DO" + nl + "        BEGIN" + nl +
         "          IF (OCTET_LENGTH(buffer) > " + std::to_string(kBufferBytes - kMemoPieceBytes) + ") THEN" + nl +
         "          BEGIN" + nl + "            part = part || buffer;" + nl + "            buffer = '';" + nl +
         "            IF (OCTET_LENGTH(part) >= " + std::to_string(kPartBytes) + ") THEN" + nl +
         "            BEGIN" + nl + "              " + v + " = " + v + " || part;" + nl + "              part = '';" +
         nl + "            END" + nl + "          END" + nl + "          buffer = buffer || piece;" + nl +
         "          FETCH pieces INTO pr, pc, piece;" + nl + "          more = ROW_COUNT;" + nl + "        END" + nl +
         "        " + v + " = " + v + " || part || buffer;" + nl + "        IF (OCTET_LENGTH(" + v + ") <> " + l +
         ") THEN" + nl + "          " +
         Stop(Literal("dbfext: " + table + ": memo pieces of record ") + " || r || " +
              Literal(" do not match, nothing loaded")) +
         nl + "      END" + nl;
}

LoadColumns LoadColumnsOf(const TableSchema& schema, const std::string& table, bool memos) {
  const TextEncoding& text = schema.Text();
  LoadColumns out;
  size_t& i = out.count;
  for (const SchemaColumn& column : schema.Columns()) {
    if (column.field == kNoField) continue;  // the flags stay in the staging table
    const DbfField& field = schema.FieldOf(column);
    const size_t flag = ++i;
    const std::string v = "v" + std::to_string(i);
    if (i > 1) {
      out.create += "," + nl;
      out.columns += ", ";
      out.values += "," + nl;
      out.into += ", ";
    }
    out.create += ColumnLine(column.name, " " + PermanentType(column.type, field, InfoOf(text.permanent).charset));
    out.columns += Quoted(column.name);
    // A memo is put together in the data file's character set; the server
    // turns it into the table's on the INSERT, as it does the other text.
    const bool memo = column.type.kind == ColumnKind::kMemoLength;
    const CodePage held = memo ? text.staging : text.permanent;
    out.variables += "  DECLARE " + v + " " + PermanentType(column.type, field, InfoOf(held).charset) + ";" + nl;
    if (memo && memos) {
      // The memo: its length and whether it is empty from the staging table,
      // its bytes from its pieces, which follow in record and column order.
      const std::string l = "l" + std::to_string(i), e = "e" + std::to_string(i);
      out.variables += "  DECLARE " + l + " INTEGER;" + nl + "  DECLARE " + e + " SMALLINT;" + nl;
      out.values += "    " + Quoted(column.name) + "," + nl;
      out.values += "    CASE WHEN " + FlagIs(flag, "X'01'") + " THEN 1 ELSE 0 END";
      out.into += l + ", " + e;
      out.memo_reads += MemoRead(i, table);
    } else {
      out.values += "    " + LoadValueOf(column, field, flag, memos);
      out.into += v;
    }
  }
  return out;
}

// 3. The permanent table, marked pending until its rows are in.
std::string CreateBlock(const std::string& table, const LoadColumns& columns) {
  const std::string create = "CREATE TABLE " + Quoted(table) + " (" + nl + columns.create + nl + ")";
  return Block("", "  IF (NOT " + Exists(table) + ") THEN" + nl + "  BEGIN" + nl + "    EXECUTE STATEMENT " +
                       Literal(create) + ";" + nl + "    EXECUTE STATEMENT " +
                       Literal("COMMENT ON TABLE " + Quoted(table) + " IS " + Literal(kPendingMark)) + ";" + nl +
                       "  END" + nl);
}

// The check that ends step 4: the rows the server read against the records
// the tool wrote, and the end of the pending mark.
std::string CheckCount(const std::string& table, uint64_t records) {
  const std::string count = std::to_string(records);
  return "  IF (n <> " + count + ") THEN" + nl + "    " +
         Stop(Literal("dbfext: " + table + ": server read ") + " || n || " +
              Literal(" of " + count + " records, nothing loaded")) +
         nl + "  EXECUTE STATEMENT " + Literal("COMMENT ON TABLE " + Quoted(table) + " IS NULL") + ";" + nl;
}

// 4. The rows, in one statement with the check of their number and the end
//    of the pending mark: a load that would bring fewer or more rows than the
//    tool wrote (a data file the server cannot read whole) brings none.
std::string InsertAll(const LoadTableNames& names, const LoadColumns& c, uint64_t records) {
  return Block(kDeclareN, "  INSERT INTO " + Quoted(names.table) + " (" + c.columns + ")" + nl + "  SELECT" + nl +
                              c.values + nl + "  FROM " + Quoted(names.staging) + nl + "  WHERE " +
                              FlagIs(0, "X'00'") + ";" + nl + "  n = ROW_COUNT;" + nl +
                              CheckCount(names.table, records));
}

// 4, with memos. External tables have no indexes: a row at a time, in file
// order, with a cursor over the pieces, which are in the same order, beside
// it. Each memo is put together from its pieces and checked against its
// length.
std::string InsertRowByRow(const LoadTableNames& names, const LoadColumns& c, uint64_t records) {
  std::string values_list;
  for (size_t k = 1; k <= c.count; ++k) values_list += (k > 1 ? ", :v" : ":v") + std::to_string(k);
  const std::string declarations =
      "  DECLARE n BIGINT = 0;" + nl + "  DECLARE r BIGINT = 0;" + nl + "  DECLARE stop DATE;" + nl +
      "  DECLARE deleted SMALLINT;" + nl + c.variables + "  DECLARE pr BIGINT;" + nl + "  DECLARE pc SMALLINT;" + nl +
      "  DECLARE piece VARCHAR(" + std::to_string(kMemoPieceBytes) + ") CHARACTER SET OCTETS;" + nl +
      "  DECLARE buffer VARCHAR(" + std::to_string(kBufferBytes) + ") CHARACTER SET OCTETS;" + nl +
      "  DECLARE part BLOB SUB_TYPE BINARY;" + nl + "  DECLARE more SMALLINT;" + nl +
      "  DECLARE pieces CURSOR FOR (SELECT \"REC\", \"COL\", \"PIECE\" FROM " + Quoted(names.pieces) + ");" + nl;
  const std::string body =
      "  OPEN pieces;" + nl + "  FETCH pieces INTO pr, pc, piece;" + nl + "  more = ROW_COUNT;" + nl +
      "  FOR SELECT" + nl + "    CASE WHEN " + FlagIs(0, "X'01'") + " THEN 1 ELSE 0 END," + nl + c.values + nl +
      "  FROM " + Quoted(names.staging) + nl + "  INTO deleted, " + c.into + " DO" + nl + "  BEGIN" + nl +
      "    r = r + 1;" + nl + "    IF (deleted = 0) THEN" + nl + "    BEGIN" + nl + c.memo_reads +
      "      INSERT INTO " + Quoted(names.table) + " (" + c.columns + ") VALUES (" + values_list + ");" + nl +
      "      n = n + 1;" + nl + "    END" + nl + "  END" + nl + "  CLOSE pieces;" + nl + "  IF (more = 1) THEN" + nl +
      "    " +
      Stop(Literal("dbfext: " + names.table + ": memo pieces of record ") + " || pr || " +
           Literal(" left over, nothing loaded")) +
      nl + CheckCount(names.table, records);
  return Block(declarations, body);
}

}  // namespace

std::string TableScript(const TableSchema& schema, const std::string& data_name) {
  return ExternalTable(schema, data_name, kTableName) + nl;
}

std::string LoadScript(const TableSchema& schema, const std::string& data_path, const std::string& table,
                       uint64_t records, const std::string& pieces_path) {
  // Quoted, so that names the server reserves (SECOND, USER, ...) are names
  // too; in capitals, so that the table is named as if unquoted.
  const LoadTableNames names = LoadNamesOf(table);
  const bool memos = !pieces_path.empty();
  // DDL is committed by the script's own COMMITs, so that the rows and the
  // end of the pending mark are committed together.
  std::string text = "SET AUTODDL OFF;" + nl;
  text += GuardBlock(names, memos) + kCommit;
  text += StagingTables(schema, data_path, names, pieces_path) + kCommit;
  const LoadColumns columns = LoadColumnsOf(schema, names.table, memos);
  text += CreateBlock(names.table, columns) + kCommit;
  text += (memos ? InsertRowByRow(names, columns, records) : InsertAll(names, columns, records)) + kCommit;
  // 5. The staging tables go.
  text += "DROP TABLE " + Quoted(names.staging) + ";" + nl;
  if (memos) text += "DROP TABLE " + Quoted(names.pieces) + ";" + nl;
  return text + kCommit;
}

std::string PadRight(const std::string& s, char c, uint16_t length) {
  if (s.size() >= length) return s;
  return s + std::string(length - s.size(), c);
}

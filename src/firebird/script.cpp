#include "firebird/script.h"

#include "firebird/memo_pieces.h"
#include "firebird/names.h"
#include "firebird/sql.h"

namespace {

const std::string nl = "\r\n";
const std::string kCommit = "COMMIT;" + nl;
// The external table is named et, and each quoted name is padded to 13
// characters so that the types line up; users' scripts query et by that name.
constexpr char kTableName[] = "et";
constexpr uint16_t kPaddedNameLength = 13;
constexpr uint16_t kBufferBytes = 32000;  // the load's memo buffer: under the server's 32,765 for a VARCHAR
// The levels of BLOBs that join a memo's full buffers (31 pieces, 31,744
// bytes): 2^17 - 1 buffers hold more than the 2 GB a memo column can.
constexpr int kJoinLevels = 17;
// One column's line: the quoted name padded to 13 characters, then the type.
std::string ColumnLine(const std::string& name, const std::string& type_text) {
  return "  \"" + PadRight(Doubled(name, '"') + "\"", ' ', kPaddedNameLength) + type_text;
}

// The Create table ... External File statement, without its line end.
std::string ExternalTable(const TableSchema& schema, const std::string& data_name, const std::string& table) {
  return "Create table " + table + nl + "External File '" + Doubled(data_name, '\'') + "' " + ExternalColumns(schema) + ";";
}

}  // namespace

std::string ExternalColumns(const TableSchema& schema) {
  std::string text = "(" + nl;
  const char* charset = InfoOf(schema.Text().staging).charset;
  bool first = true;
  for (const SchemaColumn& column : schema.Columns()) {
    const std::string type = " " + ExternalType(column.type, schema.FieldOf(column), schema.TableLayout(), charset);
    // The flag bytes a column each, so that a test of one reads a column.
    const size_t lines = column.type.kind == ColumnKind::kFlags ? column.type.size : 1;
    for (size_t k = 0; k < lines; ++k) {
      if (!first) text += "," + nl;
      first = false;
      text += ColumnLine(column.type.kind == ColumnKind::kFlags ? FlagByteName(k) : column.name, type);
    }
  }
  return text + nl + ")";
}

namespace {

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

// Whether one of the load layout's flag bytes is set.
std::string FlagSet(size_t flag) { return QuotedName(FlagByteName(flag)); }

// A staging table of this name, so marked, goes: one of a run that failed,
// whether or not that run had memos.
std::string DropOwnStaging(const std::string& staging) {
  return "  IF (" + TableMarked(staging, kStagingMark) + ") THEN" + nl + "    EXECUTE STATEMENT " +
         TextLiteral("DROP TABLE " + QuotedName(staging)) + ";" + nl;
}

// A staging table that this load creates: one of a run that failed goes; a
// table of that name that is no staging table stops the script.
std::string DropStaging(const std::string& staging) {
  return "  IF (" + TableExists(staging) + " AND NOT " + TableMarked(staging, kStagingMark) + ") THEN" + nl + "    " +
         Stop(TextLiteral("dbfext: table " + staging + " is no staging table of a load, nothing changed")) + nl +
         DropOwnStaging(staging);
}

// The stop of a table that is no pending table of a load with this one's
// definition: another load's pending table, or a table of someone else's.
std::string NotOurs(const std::string& table) {
  return "    BEGIN" + nl + "      IF (" + TableMarked(table, kPendingMarkStart, " STARTING WITH ") + ") THEN" + nl +
         "        " + Stop(TextLiteral("dbfext: table " + table + " is another load's pending table, nothing changed")) +
         nl + "      " + Stop(TextLiteral("dbfext: table " + table + " exists already, nothing changed")) + nl +
         "    END" + nl;
}

// 1. Nothing is changed unless the table is new, or is the table of a load of
//    the same definition left empty by a run that failed; the staging tables
//    of such a run go (both, whether or not this load has memos).
std::string GuardBlock(const LoadTableNames& names, const std::string& mark, bool memos) {
  const std::string& upper = names.table;
  return Block(kDeclareN, "  IF (" + TableExists(upper) + ") THEN" + nl + "  BEGIN" + nl + "    IF (NOT " +
                              TableMarked(upper, mark) + ") THEN" + nl + NotOurs(upper) + "    EXECUTE STATEMENT " +
                              TextLiteral("SELECT COUNT(*) FROM " + QuotedName(upper)) + " INTO n;" + nl +
                              "    IF (n > 0) THEN" + nl + "      " +
                              Stop(TextLiteral("dbfext: table " + upper + " holds rows already, nothing changed")) + nl +
                              "  END" + nl + DropStaging(names.staging) +
                              (memos ? DropStaging(names.pieces) : DropOwnStaging(names.pieces)));
}

// 2. The staging table over the data file, and the one over the memo pieces.
std::string StagingTables(const TableSchema& schema, const std::string& data_path, const LoadTableNames& names,
                          const std::string& pieces_path) {
  const std::string staging = QuotedName(names.staging);
  std::string text = ExternalTable(schema, data_path, staging) + nl;
  text += MarkTableSql(names.staging, kStagingMark) + ";" + nl;
  if (!pieces_path.empty()) {
    const std::string pieces = QuotedName(names.pieces);
    text += "Create table " + pieces + nl + "External File '" + Doubled(pieces_path, '\'') + "' (" + nl +
            ColumnLine("REC", " BIGINT") + "," + nl + ColumnLine("COL", " SMALLINT") + "," + nl +
            ColumnLine("PIECE", " VARCHAR(" + std::to_string(kMemoPieceBytes) + ") CHARACTER SET OCTETS") + nl +
            ");" + nl;
    text += MarkTableSql(names.pieces, kStagingMark) + ";" + nl;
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
  std::string mark;       // the pending mark, with the definition's signature
  size_t count = 0;
};

// The value a load takes from the staging table for column `name`, whose
// flag byte is `flag`; `may_be_empty` says whether that byte is set in some
// row. The data file holds text without its padding already.
std::string LoadValueOf(const SchemaColumn& column, const DbfField& field, size_t flag, bool may_be_empty,
                        bool memos) {
  const std::string name = QuotedName(column.name);
  const std::string null_if_flagged = "CASE WHEN " + FlagSet(flag) + " THEN NULL ELSE ";
  if (TraitsOf(column.type.kind).load == LoadValue::kMemo) return memos ? name : "NULL";
  const bool flag_is_null = NullWhenFlagged(column.type.kind, IsNullable(field));
  return flag_is_null && may_be_empty ? null_if_flagged + name + " END" : name;
}

// Row by row: the variables that join a memo's buffers: joined<k> is NULL or
// 2^k buffers joined, and carry is a BLOB on its way up the levels.
std::string JoinDeclarations() {
  std::string text;
  for (int k = 0; k < kJoinLevels; ++k) text += "  DECLARE joined" + std::to_string(k) + " BLOB SUB_TYPE BINARY;" + nl;
  return text + "  DECLARE carry BLOB SUB_TYPE BINARY;" + nl;
}

// A full buffer joins the levels as a binary counter adds one: a level that
// holds a BLOB joins it in front of the carry and empties, the first empty
// level takes the carry. The top level joins whatever reaches it.
std::string CarryBuffer(const std::string& indent) {
  std::string text = indent + "carry = buffer;" + nl + indent + "buffer = '';" + nl;
  for (int k = 0; k < kJoinLevels; ++k) {
    const std::string j = "joined" + std::to_string(k);
    const bool top = k + 1 == kJoinLevels;
    text += indent + "IF (carry IS NOT NULL) THEN" + nl + indent + "  IF (" + j + " IS NULL) THEN BEGIN " + j +
            " = carry; carry = NULL; END" + nl + indent + "  ELSE BEGIN " +
            (top ? j + " = " + j + " || carry; carry = NULL;" : "carry = " + j + " || carry; " + j + " = NULL;") +
            " END" + nl;
  }
  return text;
}

// The end of a memo: the levels, from the bottom up, join in front of the
// last buffer, and are left empty for the next memo.
std::string JoinLevels(const std::string& v, const std::string& indent) {
  std::string text = indent + "carry = buffer;" + nl;
  for (int k = 0; k < kJoinLevels; ++k) {
    const std::string j = "joined" + std::to_string(k);
    text += indent + "IF (" + j + " IS NOT NULL) THEN BEGIN carry = " + j + " || carry; " + j + " = NULL; END" + nl;
  }
  return text + indent + v + " = " + v + " || carry;" + nl;
}

// Row by row: memo `i` (variable v<i>, its length l<i>, whether it is empty
// e<i>) put together from its pieces. Each join of a BLOB copies it whole, so
// joining every piece to the memo would make it cost the square of its
// length: the pieces gather in a buffer of up to 32,000 bytes, and the
// buffers join in pairs, the pairs in pairs (CarryBuffer), so that each byte
// is copied about log2(buffers) times.
std::string MemoRead(size_t i, const std::string& table) {
  const std::string n = std::to_string(i), v = "v" + n, l = "l" + n, e = "e" + n;
  return "      " + v + " = NULL;" + nl + "      IF (" + e + " = 0) THEN" + nl + "      BEGIN" + nl + "        " + v +
         " = '';" + nl + "        buffer = '';" + nl +
         "        WHILE (more = 1 AND pr = r AND pc = " + n + ") DO" + nl + "        BEGIN" + nl +
         "          IF (OCTET_LENGTH(buffer) > " + std::to_string(kBufferBytes - kMemoPieceBytes) + ") THEN" + nl +
         "          BEGIN" + nl + CarryBuffer("            ") + "          END" + nl +
         "          buffer = buffer || piece;" + nl +
         "          FETCH pieces INTO pr, pc, piece;" + nl + "          more = ROW_COUNT;" + nl + "        END" + nl +
         JoinLevels(v, "        ") + "        IF (OCTET_LENGTH(" + v + ") <> " + l +
         ") THEN" + nl + "          " +
         Stop(TextLiteral("dbfext: " + table + ": memo pieces of record ") + " || r || " +
              TextLiteral(" do not match, nothing loaded")) +
         nl + "      END" + nl;
}

LoadColumns LoadColumnsOf(const TableSchema& schema, const std::string& table, bool memos,
                          const std::vector<bool>& empty_flags) {
  const TextEncoding& text = schema.Text();
  LoadColumns out;
  size_t& i = out.count;
  for (const SchemaColumn& column : schema.Columns()) {
    if (column.field == kNoField) continue;  // the flags stay in the staging table
    const DbfField& field = schema.FieldOf(column);
    const size_t flag = ++i;
    const bool may_be_empty = flag >= empty_flags.size() || empty_flags[flag];
    const std::string v = "v" + std::to_string(i);
    if (i > 1) {
      out.columns += ", ";
      out.values += "," + nl;
      out.into += ", ";
    }
    out.columns += QuotedName(column.name);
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
      out.values += "    " + QuotedName(column.name) + "," + nl;
      out.values += may_be_empty ? "    CASE WHEN " + FlagSet(flag) + " THEN 1 ELSE 0 END" : "    0";
      out.into += l + ", " + e;
      out.memo_reads += MemoRead(i, table);
    } else {
      out.values += "    " + LoadValueOf(column, field, flag, may_be_empty, memos);
      out.into += v;
    }
  }
  out.create = PermanentColumns(schema);
  out.mark = PendingMarkOf(schema);
  return out;
}

// 3. The permanent table, marked pending until its rows are in.
std::string CreateBlock(const std::string& table, const LoadColumns& columns) {
  const std::string create = "CREATE TABLE " + QuotedName(table) + " (" + nl + columns.create + nl + ")";
  return Block("", "  IF (NOT " + TableExists(table) + ") THEN" + nl + "  BEGIN" + nl + "    EXECUTE STATEMENT " +
                       TextLiteral(create) + ";" + nl + "    EXECUTE STATEMENT " +
                       TextLiteral(MarkTableSql(table, columns.mark)) + ";" + nl +
                       "  END" + nl);
}

// The start of step 4: the insert's own transaction claims the table, since
// the guard's transaction is long over and another run of the script may
// have passed its guard too. The table must still carry this load's pending
// mark; changing the mark claims it, and of two runs claiming at once one
// meets an update conflict; the table must still be empty.
std::string ClaimTable(const std::string& table, const std::string& mark) {
  const std::string taken = Stop(TextLiteral("dbfext: table " + table + " was taken by another run, nothing changed"));
  // The conflict comes as a failed metadata update (no_meta_update) whose
  // reasons are the deadlock and the update conflict.
  const std::string conflict =
      "GDSCODE no_meta_update, GDSCODE deadlock, GDSCODE update_conflict, GDSCODE lock_conflict";
  return "  IF (NOT " + TableMarked(table, mark) + ") THEN" + nl + "    " + taken + nl + "  BEGIN" + nl +
         "    EXECUTE STATEMENT " + TextLiteral(MarkTableSql(table, kClaimMark)) + ";" +
         nl + "    WHEN " + conflict + " DO" + nl + "      " + taken + nl + "  END" + nl + "  EXECUTE STATEMENT " +
         TextLiteral("SELECT COUNT(*) FROM " + QuotedName(table)) + " INTO n;" + nl + "  IF (n > 0) THEN" + nl + "    " +
         Stop(TextLiteral("dbfext: table " + table + " holds rows already, nothing changed")) + nl;
}

// The check that ends step 4: the rows the server read against the records
// the tool wrote, and the end of the pending mark.
std::string CheckCount(const std::string& table, uint64_t records) {
  const std::string count = std::to_string(records);
  return "  IF (n <> " + count + ") THEN" + nl + "    " +
         Stop(TextLiteral("dbfext: " + table + ": server read ") + " || n || " +
              TextLiteral(" of " + count + " records, nothing loaded")) +
         nl + "  EXECUTE STATEMENT " + TextLiteral(UnmarkTableSql(table)) + ";" + nl;
}

// 4. The rows, in one statement with the check of their number and the end
//    of the pending mark: a load that would bring fewer or more rows than the
//    tool wrote (a data file the server cannot read whole) brings none.
std::string InsertAll(const LoadTableNames& names, const LoadColumns& c, uint64_t records) {
  return Block(kDeclareN, ClaimTable(names.table, c.mark) + "  INSERT INTO " + QuotedName(names.table) + " (" +
                              c.columns + ")" + nl + "  SELECT" + nl +
                              c.values + nl + "  FROM " + QuotedName(names.staging) + ";" + nl +
                              "  n = ROW_COUNT;" + nl +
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
      c.variables + "  DECLARE pr BIGINT;" + nl + "  DECLARE pc SMALLINT;" + nl +
      "  DECLARE piece VARCHAR(" + std::to_string(kMemoPieceBytes) + ") CHARACTER SET OCTETS;" + nl +
      "  DECLARE buffer VARCHAR(" + std::to_string(kBufferBytes) + ") CHARACTER SET OCTETS;" + nl +
      JoinDeclarations() + "  DECLARE more SMALLINT;" + nl +
      "  DECLARE pieces CURSOR FOR (SELECT \"REC\", \"COL\", \"PIECE\" FROM " + QuotedName(names.pieces) + ");" + nl;
  const std::string body =
      ClaimTable(names.table, c.mark) + "  OPEN pieces;" + nl + "  FETCH pieces INTO pr, pc, piece;" + nl +
      "  more = ROW_COUNT;" + nl +
      "  FOR SELECT" + nl + c.values + nl + "  FROM " + QuotedName(names.staging) + nl + "  INTO " + c.into + " DO" +
      nl + "  BEGIN" + nl + "    r = r + 1;" + nl + c.memo_reads + "      INSERT INTO " + QuotedName(names.table) + " (" +
      c.columns + ") VALUES (" + values_list + ");" + nl + "      n = n + 1;" + nl + "  END" + nl +
      "  CLOSE pieces;" + nl + "  IF (more = 1) THEN" + nl +
      "    " +
      Stop(TextLiteral("dbfext: " + names.table + ": memo pieces of record ") + " || pr || " +
           TextLiteral(" left over, nothing loaded")) +
      nl + CheckCount(names.table, records);
  return Block(declarations, body);
}

}  // namespace

std::string PermanentColumns(const TableSchema& schema) {
  // The record number, a key of the rows, comes first in the table.
  const char* charset = InfoOf(schema.Text().permanent).charset;
  std::string record_number, fields;
  for (const SchemaColumn& column : schema.Columns()) {
    if (column.type.kind == ColumnKind::kFlags) continue;
    const std::string line = ColumnLine(column.name, " " + PermanentType(column.type, schema.FieldOf(column), charset));
    if (column.type.kind == ColumnKind::kRecordNumber) record_number = line;
    else fields += (fields.empty() ? "" : "," + nl) + line;
  }
  if (record_number.empty()) return fields;
  return record_number + (fields.empty() ? "" : "," + nl) + fields;
}

std::string PendingMarkOf(const TableSchema& schema) {
  return PendingMark(PermanentColumns(schema), InfoOf(schema.Text().permanent).charset);
}

std::vector<std::string> LoadValues(const TableSchema& schema, const std::vector<bool>& empty_flags) {
  std::vector<std::string> values;
  size_t flag = 0;
  for (const SchemaColumn& column : schema.Columns()) {
    if (column.type.kind == ColumnKind::kFlags) continue;
    if (column.field == kNoField) {
      values.push_back(QuotedName(column.name));  // the record number, as the data file holds it
      continue;
    }
    ++flag;
    const bool may_be_empty = flag >= empty_flags.size() || empty_flags[flag];
    values.push_back(LoadValueOf(column, schema.FieldOf(column), flag, may_be_empty, false));
  }
  return values;
}

std::string TableScript(const TableSchema& schema, const std::string& data_name) {
  return ExternalTable(schema, data_name, kTableName) + nl;
}

std::string LoadScript(const TableSchema& schema, const std::string& data_path, const std::string& table,
                       uint64_t records, const std::string& pieces_path, const std::vector<bool>& empty_flags) {
  // Quoted, so that names the server reserves (SECOND, USER, ...) are names
  // too; in capitals, so that the table is named as if unquoted.
  const LoadTableNames names = LoadNamesOf(table);
  const bool memos = !pieces_path.empty();
  // DDL is committed by the script's own COMMITs, so that the rows and the
  // end of the pending mark are committed together.
  const LoadColumns columns = LoadColumnsOf(schema, names.table, memos, empty_flags);
  std::string text = "SET AUTODDL OFF;" + nl;
  text += GuardBlock(names, columns.mark, memos) + kCommit;
  text += StagingTables(schema, data_path, names, pieces_path) + kCommit;
  text += CreateBlock(names.table, columns) + kCommit;
  text += (memos ? InsertRowByRow(names, columns, records) : InsertAll(names, columns, records)) + kCommit;
  // 5. Every staging table of the name that carries the mark goes: this
  //    load's, and one that a failed load with memos left.
  return text + Block("", DropOwnStaging(names.staging) + DropOwnStaging(names.pieces)) + kCommit;
}

std::string PadRight(const std::string& s, char c, uint16_t length) {
  if (s.size() >= length) return s;
  return s + std::string(length - s.size(), c);
}

#include "firebird/script.h"

#include <set>

#include "text/codepage.h"
#include "base/trim.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
// The external table is named et, and each quoted name is padded to 13
// characters so that the types line up; users' scripts query et by that name.
constexpr char kTableName[] = "et";
constexpr uint16_t kPaddedNameLength = 13;
// A load's external table: the permanent table's name and this suffix. The
// server's names have at most 31 characters, so the name has at most 27.
constexpr char kExternalSuffix[] = "_EXT";
constexpr char kPiecesSuffix[] = "_MEM";  // the memo pieces' external table: as long as _EXT
constexpr uint16_t kBufferBytes = 32000;  // the load's memo buffer: under the server's 32,765 for a VARCHAR
constexpr uint32_t kPartBytes = 1 << 20;  // the load's memo parts
constexpr size_t kMaxServerName = 31;  // bytes, in UTF-8
constexpr size_t kMaxLoadTableName = kMaxServerName - (sizeof kExternalSuffix - 1);

std::string Doubled(const std::string& s, char quote) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  return out;
}

std::string TypeText(const DbfField& field, const ColumnType& column, Layout layout, CodePage text) {
  const std::string charset = layout == Layout::kPacked ? ""
                              : column.octets           ? " CHARACTER SET OCTETS"
                                                        : std::string(" CHARACTER SET ") + InfoOf(text).charset;
  switch (column.kind) {
    case ColumnKind::kVarChar:
    case ColumnKind::kTimestamp: return " VarChar(" + std::to_string(column.size) + ")" + charset;
    case ColumnKind::kInteger:
    case ColumnKind::kMemoLength: return " INTEGER";
    case ColumnKind::kBigInt: return " BIGINT";
    case ColumnKind::kCurrency: return " NUMERIC(18,4)";
    case ColumnKind::kDouble:
    case ColumnKind::kDoubleText: return " DOUBLE PRECISION";
    case ColumnKind::kDate: return " DATE";
    case ColumnKind::kBoolean: return " SMALLINT";
    case ColumnKind::kTimestampBinary: return " TIMESTAMP";
    case ColumnKind::kFlags: return " CHAR(" + std::to_string(column.size) + ") CHARACTER SET OCTETS";
    default: break;
  }
  return " Numeric(" + std::to_string(field.Width()) + "," + std::to_string(field.Decimals()) + ")";
}

// The type of a column of the load's permanent table, its text in `text`.
std::string PermanentType(const DbfField& field, const ColumnType& column, CodePage text) {
  const std::string charset = InfoOf(text).charset;
  switch (column.kind) {
    case ColumnKind::kVarChar:
      return "VARCHAR(" + std::to_string(column.size) + ") CHARACTER SET " + (column.octets ? "OCTETS" : charset);
    case ColumnKind::kMemoLength:
      return column.octets ? "BLOB SUB_TYPE BINARY" : "BLOB SUB_TYPE TEXT CHARACTER SET " + charset;
    case ColumnKind::kInt16:
    case ColumnKind::kInt32:
    case ColumnKind::kInt64:
      return "NUMERIC(" + std::to_string(field.Width()) + "," + std::to_string(field.Decimals()) + ")";
    case ColumnKind::kBoolean: return "BOOLEAN";
    default: return TypeText(field, column, Layout::kLoad, text).substr(1);
  }
}

// One column's line: the quoted name padded to 13 characters, then the type.
std::string ColumnLine(const std::string& name, const std::string& type_text) {
  return "  \"" + PadRight(Doubled(name, '"') + "\"", ' ', kPaddedNameLength) + type_text;
}

std::string Quoted(const std::string& name) { return "\"" + Doubled(name, '"') + "\""; }

}  // namespace

bool IsLoadTableName(const std::string& name) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (name.empty() || name.size() > kMaxLoadTableName || !letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$') return false;
  return true;
}

std::vector<std::string> ColumnNames(const FieldList& fields, Layout layout, const TextEncoding& text) {
  // The server reads the script in code page 866 and keeps names of at most
  // 31 bytes in UTF-8; a layout for it names a column it could not take by
  // its field's position, FIELD_n.
  const bool server = layout != Layout::kPacked;
  auto fits = [&](const std::string& name) { return !server || (!name.empty() && Utf8Size(name) <= kMaxServerName); };
  std::vector<std::string> names;
  std::vector<size_t> positions;
  for (const Column& column : Columns(fields, layout)) {
    if (column.field == kNoField) continue;  // the load's flags are named apart
    const size_t i = column.field;
    std::string name = Trim(fields[i].Name());
    bool written = true;
    if (text.source == CodePage::k1251) {
      std::string translated;
      written = Cp866FromWin1251(name, &translated);
      name = translated;
    } else if (text.source != CodePage::k866) {
      // Through Unicode: a name code page 866 cannot write is FIELD_n.
      std::string utf8, translated;
      written = Utf8FromCodePage(text.source, name, &utf8) && Cp866FromUtf8Strictly(utf8, &translated);
      name = written ? translated : Cp866FromUtf8(utf8);
    }
    if (!fits(name) || (server && !written)) name = "FIELD_" + std::to_string(i + 1);
    names.push_back(name);
    positions.push_back(i);
  }
  // The server refuses two columns of one name: the second and later get the
  // first suffix _2, _3, ... that no other column has (FIELD_n's, should the
  // name with a suffix be too long).
  std::set<std::string> taken(names.begin(), names.end());
  std::set<std::string> seen;
  for (size_t k = 0; k < names.size(); ++k) {
    std::string& name = names[k];
    if (seen.insert(name).second) continue;
    std::string base = name;
    std::string renamed;
    for (int n = 2;; ++n) {
      renamed = base + "_" + std::to_string(n);
      if (!fits(renamed)) {
        base = "FIELD_" + std::to_string(positions[k] + 1);
        renamed = base;
      }
      if (taken.count(renamed) == 0) break;
    }
    taken.insert(renamed);
    seen.insert(renamed);
    name = renamed;
  }
  return names;
}

namespace {

// The test of one of the load layout's flag bytes.
std::string FlagIs(uint16_t flag, const char* value) {
  return "SUBSTRING(\"" + std::string(kFlagsColumnName) + "\" FROM " + std::to_string(flag + 1) + " FOR 1) = " + value;
}

// The Create table ... External File statement, without its line end.
std::string ExternalTable(const FieldList& fields, const std::string& data_name, Layout layout,
                          const std::string& table, const TextEncoding& encoding) {
  std::string text = "Create table " + table + kLineEnd;
  text += "External File '" + Doubled(data_name, '\'') + "' (" + kLineEnd;
  const std::vector<std::string> names = ColumnNames(fields, layout, encoding);
  const std::vector<Column> columns = Columns(fields, layout);
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& column = columns[i];
    const bool flags = column.field == kNoField;
    if (i != 0) text += std::string(",") + kLineEnd;
    text += ColumnLine(flags ? kFlagsColumnName : names[i],
                       TypeText(flags ? DbfField{} : fields[column.field], column.type, layout, encoding.staging));
  }
  text += kLineEnd;
  text += ");";
  return text;
}

}  // namespace

std::string TableScript(const FieldList& fields, const std::string& data_name, Layout layout,
                        const TextEncoding& text) {
  return ExternalTable(fields, data_name, layout, kTableName, text) + kLineEnd;
}

namespace {

// The comments that mark the load's own tables: the staging table, and the
// permanent table while its load is not finished. The script drops only a
// staging table so marked, and fills only a table so marked and empty.
constexpr char kStagingMark[] = "dbfext: staging table";
constexpr char kPendingMark[] = "dbfext: load pending";

// A PSQL block, run by isql between SET TERM lines.
std::string Block(const std::string& declarations, const std::string& body) {
  return std::string("SET TERM ^ ;") + kLineEnd + "EXECUTE BLOCK AS" + kLineEnd + declarations + "BEGIN" + kLineEnd +
         body + "END^" + kLineEnd + "SET TERM ; ^" + kLineEnd;
}

// A string literal.
std::string Literal(const std::string& s) { return "'" + Doubled(s, '\'') + "'"; }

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

}  // namespace

std::string LoadScript(const FieldList& fields, const std::string& data_path, const std::string& name,
                       uint64_t records, const TextEncoding& encoding, const std::string& pieces_path) {
  // Quoted, so that names the server reserves (SECOND, USER, ...) are names
  // too; in capitals, so that the table is named as if unquoted.
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::string staging_name = upper + kExternalSuffix;
  const std::string pieces_name = upper + kPiecesSuffix;
  const std::string table = Quoted(upper);
  const std::string staging = Quoted(staging_name);
  const std::string pieces = Quoted(pieces_name);
  const bool memos = !pieces_path.empty();
  const std::string nl = kLineEnd;
  const std::string commit = "COMMIT;" + nl;
  const std::string count = std::to_string(records);
  const std::string declare_n = "  DECLARE n BIGINT;" + nl + "  DECLARE stop DATE;" + nl;

  // A staging table of a run that failed goes; a table of that name that is
  // no staging table stops the script.
  auto drop_staging = [&](const std::string& staging_table) {
    return "  IF (" + Exists(staging_table) + ") THEN" + nl + "  BEGIN" + nl +
           "    IF (NOT " + Marked(staging_table, kStagingMark) + ") THEN" + nl +
           "      " + Stop(Literal("dbfext: table " + staging_table + " is no staging table of a load, nothing changed")) + nl +
           "    EXECUTE STATEMENT " + Literal("DROP TABLE " + Quoted(staging_table)) + ";" + nl +
           "  END" + nl;
  };
  // DDL is committed by the script's own COMMITs, so that the rows and the
  // end of the pending mark are committed together.
  std::string text = "SET AUTODDL OFF;" + nl;
  // 1. Nothing is changed unless the table is new, or is this load's own
  //    table left empty by a run that failed; the staging tables of such a
  //    run go.
  text += Block(declare_n,
                "  IF (" + Exists(upper) + ") THEN" + nl + "  BEGIN" + nl +
                "    IF (NOT " + Marked(upper, kPendingMark) + ") THEN" + nl +
                "      " + Stop(Literal("dbfext: table " + upper + " exists already, nothing changed")) + nl +
                "    EXECUTE STATEMENT " + Literal("SELECT COUNT(*) FROM " + table) + " INTO n;" + nl +
                "    IF (n > 0) THEN" + nl +
                "      " + Stop(Literal("dbfext: table " + upper + " holds rows already, nothing changed")) + nl +
                "  END" + nl + drop_staging(staging_name) + (memos ? drop_staging(pieces_name) : ""));
  text += commit;
  // 2. The staging table over the data file, and the one over the memo
  //    pieces.
  text += ExternalTable(fields, data_path, Layout::kLoad, staging, encoding) + nl;
  text += "COMMENT ON TABLE " + staging + " IS " + Literal(kStagingMark) + ";" + nl;
  if (memos) {
    text += "Create table " + pieces + nl + "External File '" + Doubled(pieces_path, '\'') + "' (" + nl +
            ColumnLine("REC", " BIGINT") + "," + nl + ColumnLine("COL", " SMALLINT") + "," + nl +
            ColumnLine("PIECE", " VARCHAR(" + std::to_string(kMemoPieceBytes) + ") CHARACTER SET OCTETS") + nl +
            ");" + nl;
    text += "COMMENT ON TABLE " + pieces + " IS " + Literal(kStagingMark) + ";" + nl;
  }
  text += commit;

  // 3. The permanent table, marked pending until its rows are in.
  const std::vector<std::string> names = ColumnNames(fields, Layout::kLoad, encoding);
  std::string create = "CREATE TABLE " + table + " (" + nl;
  std::string columns, values, variables, into, memo_reads;
  size_t i = 0;
  for (const Column& stored : Columns(fields, Layout::kLoad)) {
    if (stored.field == kNoField) continue;  // the flags stay in the staging table
    const DbfField& field = fields[stored.field];
    const ColumnType column = stored.type;
    const std::string& column_name = names[i];
    const uint16_t flag = static_cast<uint16_t>(++i);
    const std::string v = "v" + std::to_string(i);
    if (i > 1) {
      create += "," + nl;
      columns += ", ";
      values += "," + nl;
      into += ", ";
    }
    create += ColumnLine(column_name, " " + PermanentType(field, column, encoding.permanent));
    columns += Quoted(column_name);
    // A memo is put together in the data file's character set; the server
    // turns it into the table's on the INSERT, as it does the other text.
    const bool memo = column.kind == ColumnKind::kMemoLength;
    variables += "  DECLARE " + v + " " + PermanentType(field, column, memo ? encoding.staging : encoding.permanent) +
                 ";" + nl;
    const FieldKind kind = KindOf(field);
    std::string value;
    switch (column.kind) {
      case ColumnKind::kVarChar:
        // Text without its padding; V and Q values have lengths of their own.
        value = kind == FieldKind::kVarText || column.octets ? Quoted(column_name)
                                                             : "TRIM(TRAILING FROM " + Quoted(column_name) + ")";
        break;
      case ColumnKind::kInteger:
      case ColumnKind::kBigInt:
      case ColumnKind::kCurrency: value = Quoted(column_name); break;
      case ColumnKind::kBoolean:
        value = "CASE WHEN " + FlagIs(flag, "X'01'") + " THEN NULL WHEN " + Quoted(column_name) +
                " = 1 THEN TRUE ELSE FALSE END";
        break;
      case ColumnKind::kMemoLength: value = memos ? Quoted(column_name) : "NULL"; break;
      default: value = "CASE WHEN " + FlagIs(flag, "X'01'") + " THEN NULL ELSE " + Quoted(column_name) + " END";
    }
    // A Visual FoxPro field that says it is NULL is NULL, whatever its kind.
    const bool flagged = value.compare(0, 5, "CASE ") == 0 || value == "NULL";
    if (IsNullable(field) && !flagged)
      value = "CASE WHEN " + FlagIs(flag, "X'01'") + " THEN NULL ELSE " + value + " END";
    if (column.kind == ColumnKind::kMemoLength && memos) {
      // The memo: its length and whether it is empty from the staging table,
      // its bytes from its pieces, which follow in record and column order.
      const std::string l = "l" + std::to_string(i), e = "e" + std::to_string(i);
      variables += "  DECLARE " + l + " INTEGER;" + nl + "  DECLARE " + e + " SMALLINT;" + nl;
      values += "    " + Quoted(column_name) + "," + nl;
      values += "    CASE WHEN " + FlagIs(flag, "X'01'") + " THEN 1 ELSE 0 END";
      into += l + ", " + e;
      memo_reads += "      " + v + " = NULL;" + nl + "      IF (" + e + " = 0) THEN" + nl + "      BEGIN" + nl +
                    "        " + v + " = '';" + nl + "        part = '';" + nl + "        buffer = '';" + nl +
                    "        WHILE (more = 1 AND pr = r AND pc = " + std::to_string(i) + ") DO" + nl +
                    "        BEGIN" + nl +
                    "          IF (OCTET_LENGTH(buffer) > " + std::to_string(kBufferBytes - kMemoPieceBytes) +
                    ") THEN" + nl +
                    "          BEGIN" + nl +
                    "            part = part || buffer;" + nl +
                    "            buffer = '';" + nl +
                    "            IF (OCTET_LENGTH(part) >= " + std::to_string(kPartBytes) + ") THEN" + nl +
                    "            BEGIN" + nl +
                    "              " + v + " = " + v + " || part;" + nl +
                    "              part = '';" + nl +
                    "            END" + nl +
                    "          END" + nl +
                    "          buffer = buffer || piece;" + nl +
                    "          FETCH pieces INTO pr, pc, piece;" + nl +
                    "          more = ROW_COUNT;" + nl +
                    "        END" + nl +
                    "        " + v + " = " + v + " || part || buffer;" + nl +
                    "        IF (OCTET_LENGTH(" + v + ") <> " + l + ") THEN" + nl +
                    "          " + Stop(Literal("dbfext: " + upper + ": memo pieces of record ") + " || r || " +
                                        Literal(" do not match, nothing loaded")) + nl +
                    "      END" + nl;
    } else {
      values += "    " + value;
      into += v;
    }
  }
  create += nl + ")";
  text += Block("", "  IF (NOT " + Exists(upper) + ") THEN" + nl + "  BEGIN" + nl +
                        "    EXECUTE STATEMENT " + Literal(create) + ";" + nl +
                        "    EXECUTE STATEMENT " + Literal("COMMENT ON TABLE " + table + " IS " + Literal(kPendingMark)) +
                        ";" + nl + "  END" + nl);
  text += commit;

  // 4. The rows, in one statement with the check of their number and the end
  //    of the pending mark: a load that would bring fewer or more rows than
  //    the tool wrote (a data file the server cannot read whole) brings none.
  const std::string check_count =
      "  IF (n <> " + count + ") THEN" + nl + "    " +
      Stop(Literal("dbfext: " + upper + ": server read ") + " || n || " +
           Literal(" of " + count + " records, nothing loaded")) +
      nl + "  EXECUTE STATEMENT " + Literal("COMMENT ON TABLE " + table + " IS NULL") + ";" + nl;
  if (!memos) {
    text += Block(declare_n, "  INSERT INTO " + table + " (" + columns + ")" + nl + "  SELECT" + nl + values + nl +
                                 "  FROM " + staging + nl + "  WHERE " + FlagIs(0, "X'00'") + ";" + nl +
                                 "  n = ROW_COUNT;" + nl + check_count);
  } else {
    // External tables have no indexes: a row at a time, in file order, with
    // a cursor over the pieces, which are in the same order, beside it. Each
    // memo is put together from its pieces and checked against its length.
    // Each join of a BLOB copies it whole, so joining every piece would make
    // a long memo cost the square of its length: the pieces gather in a
    // buffer of up to 32,000 bytes, the buffers in a part of about 1 MiB,
    // and only the parts join the memo.
    std::string values_list;
    for (size_t k = 1; k <= i; ++k) values_list += (k > 1 ? ", :v" : ":v") + std::to_string(k);
    text += Block("  DECLARE n BIGINT = 0;" + nl + "  DECLARE r BIGINT = 0;" + nl + "  DECLARE stop DATE;" + nl +
                      "  DECLARE deleted SMALLINT;" + nl + variables + "  DECLARE pr BIGINT;" + nl +
                      "  DECLARE pc SMALLINT;" + nl + "  DECLARE piece VARCHAR(" + std::to_string(kMemoPieceBytes) +
                      ") CHARACTER SET OCTETS;" + nl + "  DECLARE buffer VARCHAR(" + std::to_string(kBufferBytes) +
                      ") CHARACTER SET OCTETS;" + nl + "  DECLARE part BLOB SUB_TYPE BINARY;" + nl +
                      "  DECLARE more SMALLINT;" + nl +
                      "  DECLARE pieces CURSOR FOR (SELECT \"REC\", \"COL\", \"PIECE\" FROM " + pieces + ");" + nl,
                  "  OPEN pieces;" + nl + "  FETCH pieces INTO pr, pc, piece;" + nl + "  more = ROW_COUNT;" + nl +
                      "  FOR SELECT" + nl + "    CASE WHEN " + FlagIs(0, "X'01'") + " THEN 1 ELSE 0 END," + nl +
                      values + nl + "  FROM " + staging + nl + "  INTO deleted, " + into + " DO" + nl + "  BEGIN" + nl +
                      "    r = r + 1;" + nl + "    IF (deleted = 0) THEN" + nl + "    BEGIN" + nl + memo_reads +
                      "      INSERT INTO " + table + " (" + columns + ") VALUES (" + values_list + ");" + nl +
                      "      n = n + 1;" + nl + "    END" + nl + "  END" + nl + "  CLOSE pieces;" + nl +
                      "  IF (more = 1) THEN" + nl + "    " +
                      Stop(Literal("dbfext: " + upper + ": memo pieces of record ") + " || pr || " +
                           Literal(" left over, nothing loaded")) +
                      nl + check_count);
  }
  text += commit;
  // 5. The staging tables go.
  text += "DROP TABLE " + staging + ";" + nl;
  if (memos) text += "DROP TABLE " + pieces + ";" + nl;
  text += commit;
  return text;
}

std::string PadRight(const std::string& s, char c, uint16_t length) {
  if (s.size() >= length) return s;
  return s + std::string(length - s.size(), c);
}

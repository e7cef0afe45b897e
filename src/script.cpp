#include "script.h"

#include <set>

#include "trim.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
// The external table is named et, and each quoted name is padded to 13
// characters so that the types line up; users' scripts query et by that name.
constexpr char kTableName[] = "et";
constexpr uint16_t kPaddedNameLength = 13;
// A load's external table: the permanent table's name and this suffix. The
// server's names have at most 31 characters, so the name has at most 27.
constexpr char kExternalSuffix[] = "_EXT";
constexpr size_t kMaxServerName = 31;
constexpr size_t kMaxLoadTableName = kMaxServerName - (sizeof kExternalSuffix - 1);

std::string Doubled(const std::string& s, char quote) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  return out;
}

std::string TypeText(const DbfField& field, const ColumnType& column, Layout layout) {
  const std::string charset = layout != Layout::kPacked ? " CHARACTER SET WIN1251" : "";
  switch (column.kind) {
    case ColumnKind::kVarChar:
    case ColumnKind::kTimestamp: return " VarChar(" + std::to_string(column.size) + ")" + charset;
    case ColumnKind::kInteger: return " INTEGER";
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

// The type of a column of the load's permanent table.
std::string PermanentType(const DbfField& field, const ColumnType& column) {
  switch (column.kind) {
    case ColumnKind::kVarChar: return "VARCHAR(" + std::to_string(column.size) + ") CHARACTER SET WIN1251";
    case ColumnKind::kInt16:
    case ColumnKind::kInt32:
    case ColumnKind::kInt64:
      return "NUMERIC(" + std::to_string(field.Width()) + "," + std::to_string(field.Decimals()) + ")";
    case ColumnKind::kBoolean: return "BOOLEAN";
    default: return TypeText(field, column, Layout::kLoad).substr(1);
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

std::vector<std::string> ColumnNames(const FieldList& fields, Layout layout) {
  std::vector<std::string> names;
  for (const Column& column : Columns(fields, layout)) {
    if (column.field == kNoField) continue;  // the load's flags are named apart
    const size_t i = column.field;
    std::string name = Trim(fields[i].Name());
    // The server takes no empty name: a layout for it names such a column by
    // its field's position.
    if (name.empty() && layout != Layout::kPacked) name = "FIELD_" + std::to_string(i + 1);
    names.push_back(name);
  }
  // The server refuses two columns of one name: the second and later get the
  // first suffix _2, _3, ... that no other column has.
  std::set<std::string> taken(names.begin(), names.end());
  std::set<std::string> seen;
  for (std::string& name : names) {
    if (seen.insert(name).second) continue;
    std::string renamed;
    for (int n = 2; taken.count(renamed = name + "_" + std::to_string(n)) != 0; ++n) {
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
                          const std::string& table) {
  std::string text = "Create table " + table + kLineEnd;
  text += "External File '" + Doubled(data_name, '\'') + "' (" + kLineEnd;
  const std::vector<std::string> names = ColumnNames(fields, layout);
  const std::vector<Column> columns = Columns(fields, layout);
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& column = columns[i];
    const bool flags = column.field == kNoField;
    if (i != 0) text += std::string(",") + kLineEnd;
    text += ColumnLine(flags ? kFlagsColumnName : names[i],
                       TypeText(flags ? DbfField{} : fields[column.field], column.type, layout));
  }
  text += kLineEnd;
  text += ");";
  return text;
}

}  // namespace

std::string TableScript(const FieldList& fields, const std::string& data_name, Layout layout) {
  return ExternalTable(fields, data_name, layout, kTableName) + kLineEnd;
}

std::string LoadScript(const FieldList& fields, const std::string& data_path, const std::string& name) {
  // Quoted, so that names the server reserves (SECOND, USER, ...) are names
  // too; in capitals, so that the table is named as if unquoted.
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::string table = Quoted(upper);
  const std::string external = Quoted(upper + kExternalSuffix);
  const std::string commit = std::string("COMMIT;") + kLineEnd;
  std::string text = ExternalTable(fields, data_path, Layout::kLoad, external) + kLineEnd + commit;

  const std::vector<std::string> names = ColumnNames(fields, Layout::kLoad);
  std::string columns, values;
  text += "CREATE TABLE " + table + " (" + kLineEnd;
  size_t i = 0;
  for (const Column& stored : Columns(fields, Layout::kLoad)) {
    if (stored.field == kNoField) continue;  // the flags stay in the external table
    const DbfField& field = fields[stored.field];
    const ColumnType column = stored.type;
    const std::string& column_name = names[i];
    const uint16_t flag = static_cast<uint16_t>(++i);
    if (i > 1) {
      text += std::string(",") + kLineEnd;
      columns += ", ";
      values += std::string(",") + kLineEnd;
    }
    text += ColumnLine(column_name, " " + PermanentType(field, column));
    columns += Quoted(column_name);
    switch (column.kind) {
      case ColumnKind::kVarChar: values += "  TRIM(TRAILING FROM " + Quoted(column_name) + ")"; break;
      case ColumnKind::kInteger:
      case ColumnKind::kBigInt:
      case ColumnKind::kCurrency: values += "  " + Quoted(column_name); break;
      case ColumnKind::kBoolean:
        values += "  CASE WHEN " + FlagIs(flag, "X'01'") + " THEN NULL WHEN " + Quoted(column_name) +
                  " = 1 THEN TRUE ELSE FALSE END";
        break;
      default: values += "  CASE WHEN " + FlagIs(flag, "X'01'") + " THEN NULL ELSE " + Quoted(column_name) + " END";
    }
  }
  text += kLineEnd + std::string(");") + kLineEnd + commit;
  text += "INSERT INTO " + table + " (" + columns + ")" + kLineEnd;
  text += "SELECT" + std::string(kLineEnd) + values + kLineEnd;
  text += "FROM " + external + kLineEnd;
  text += "WHERE " + FlagIs(0, "X'00'") + ";" + kLineEnd + commit;
  text += "DROP TABLE " + external + ";" + kLineEnd + commit;
  return text;
}

std::string PadRight(const std::string& s, char c, uint16_t length) {
  if (s.size() >= length) return s;
  return s + std::string(length - s.size(), c);
}

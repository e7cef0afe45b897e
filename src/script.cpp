#include "script.h"

#include <set>

#include "trim.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
// The table is named et, and each quoted name is padded to 13 characters so
// that the types line up: both kept because users' scripts and stored files
// compare these bytes.
constexpr char kTableName[] = "et";
constexpr uint16_t kPaddedNameLength = 13;

std::string Doubled(const std::string& s, char quote) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  return out;
}

std::string TypeText(const DbfField& field, const ColumnType& column, Layout layout) {
  const std::string charset = layout == Layout::kAligned ? " CHARACTER SET WIN1251" : "";
  switch (column.kind) {
    case ColumnKind::kVarChar:
    case ColumnKind::kTimestamp: return " VarChar(" + std::to_string(column.size) + ")" + charset;
    case ColumnKind::kInteger: return " INTEGER";
    case ColumnKind::kBigInt: return " BIGINT";
    case ColumnKind::kCurrency: return " NUMERIC(18,4)";
    case ColumnKind::kDouble: return " DOUBLE PRECISION";
    default: break;
  }
  return " Numeric(" + std::to_string(field.Width()) + "," + std::to_string(field.Decimals()) + ")";
}

}  // namespace

std::vector<std::string> ColumnNames(const FieldList& fields, Layout layout) {
  std::vector<std::string> names;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (ColumnOf(fields[i], layout).kind == ColumnKind::kNone) continue;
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

std::string TableScript(const FieldList& fields, const std::string& data_name, Layout layout) {
  std::string text = std::string("Create table ") + kTableName;
  text += kLineEnd;
  text += "External File '" + Doubled(data_name, '\'') + "' (" + kLineEnd;
  const std::vector<std::string> names = ColumnNames(fields, layout);
  size_t column_index = 0;
  for (const DbfField& field : fields) {
    const ColumnType column = ColumnOf(field, layout);
    if (column.kind == ColumnKind::kNone) continue;
    if (column_index != 0) text += std::string(",") + kLineEnd;
    text += "  \"" + PadRight(Doubled(names[column_index++], '"') + "\"", ' ', kPaddedNameLength);
    text += TypeText(field, column, layout);
  }
  text += kLineEnd;
  text += ");";
  text += kLineEnd;
  return text;
}

void WriteTableScript(OutputFile& script, const FieldList& fields, const std::string& data_name,
                      Layout layout) {
  const std::string text = TableScript(fields, data_name, layout);
  script.WriteAll(text.data(), text.size());
}

std::string PadRight(const std::string& s, char c, uint16_t length) {
  if (s.size() >= length) return s;
  return s + std::string(length - s.size(), c);
}

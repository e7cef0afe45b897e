/*
 * Builds the server's view of a table: each field that the layout stores becomes a column, in
 * field order, and is then given a name. A load also gets a record-number column when one is
 * named, and always gets a flag column. The other methods only read the finished column list.
 */
#include "firebird/schema.h"

#include "firebird/names.h"

TableSchema::TableSchema(FieldList fields, Layout layout, const TextEncoding& text, const std::string& record_number)
    : fields_(std::move(fields)), layout_(layout), text_(text) {
  const uint8_t per_char = InfoOf(text.staging).max_bytes;
  std::vector<size_t> stored;
  for (size_t i = 0; i < fields_.size(); ++i) {
    ColumnType type = ColumnOf(fields_[i], layout);
    // Fields with kind kNone are skipped, so `stored` holds only the positions of kept fields.
    if (type.kind == ColumnKind::kNone) continue;
    if (type.kind == ColumnKind::kVarChar && !type.octets && layout != Layout::kPacked) type.per_char = per_char;
    columns_.push_back({i, type, ""});
    stored.push_back(i);
  }
  const std::vector<std::string> names = ColumnNames(fields_, stored, layout, text.source);
  // Names match columns by position, because `stored` lists the kept fields in the same order as
  // the columns.
  for (size_t k = 0; k < names.size(); ++k) columns_[k].name = names[k];
  field_columns_ = columns_.size();
  if (layout == Layout::kLoad) {
    if (!record_number.empty()) columns_.push_back({kNoField, {ColumnKind::kRecordNumber, 0}, record_number});
    // Byte 0 holds the deletion and each field column gets one more byte, so three field columns
    // make a size of 4.
    const ColumnType flags{ColumnKind::kFlags, static_cast<uint16_t>(field_columns_ + 1)};
    columns_.push_back({kNoField, flags, kFlagsColumnName});
  }
}

const DbfField& TableSchema::FieldOf(const SchemaColumn& column) const {
  static const DbfField kNone{};
  return column.field == kNoField ? kNone : fields_[column.field];
}

std::vector<std::string> TableSchema::FieldNames() const {
  std::vector<std::string> names;
  for (size_t k = 0; k < field_columns_; ++k) names.push_back(columns_[k].name);
  return names;
}

bool TableSchema::HasMemos() const {
  for (const SchemaColumn& column : columns_)
    if (column.type.kind == ColumnKind::kMemoLength) return true;
  return false;
}

size_t TableSchema::DeclaredColumns() const {
  size_t declared = 0;
  // The flag column counts as its size, so three fields, a record number and four flag bytes
  // declare 8 columns.
  for (const SchemaColumn& column : columns_) declared += column.type.kind == ColumnKind::kFlags ? column.type.size : 1;
  return declared;
}

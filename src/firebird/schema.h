// A table as the server sees it: its columns in order, each with the field it
// holds, its kind and its name, and the character sets of its text. Built once
// when the table is opened; the record plan, both scripts and the report read
// it, so they always agree.
//
// Contract: every column a layout stores, in field order (not the fields that
// ColumnOf leaves out), then for a load the record number's column when one
// is named, and the flag column. Names are code page
// 866 text, unique among the columns. Text columns of the aligned and load
// layouts hold room for the staging character set's widest character.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "firebird/column_kind.h"
#include "firebird/layout.h"
#include "text/translator.h"

// The load layout's flag column: byte 0 the deletion, byte 1 + i column i.
// The staging table declares each of its bytes a BOOLEAN column of its own,
// FlagByteName(k), which the server tests at the cost of reading a column.
constexpr char kFlagsColumnName[] = "DBFEXT$EMPTY";
inline std::string FlagByteName(size_t k) { return kFlagsColumnName + std::to_string(k); }
constexpr size_t kNoField = static_cast<size_t>(-1);

struct SchemaColumn {
  size_t field;     // its field's position, or kNoField: the load's flag column
  ColumnType type;
  std::string name;
};

class TableSchema {
 public:
  // `record_number`: a load's column of record numbers (code page 866), if any.
  TableSchema(FieldList fields, Layout layout, const TextEncoding& text = DefaultEncoding(),
              const std::string& record_number = "");

  Layout TableLayout() const { return layout_; }
  const FieldList& Fields() const { return fields_; }
  const TextEncoding& Text() const { return text_; }
  const std::vector<SchemaColumn>& Columns() const { return columns_; }
  // The field a column holds; a descriptor of zero bytes for the flag column.
  const DbfField& FieldOf(const SchemaColumn& column) const;
  // The columns that hold a field (the load's flags not counted), and their names.
  size_t FieldColumns() const { return field_columns_; }
  std::vector<std::string> FieldNames() const;
  // Whether some column is a memo a load brings.
  bool HasMemos() const;
  // The columns the data file's declaration holds: each of the load's flag
  // bytes is one. The server's null-flag area in front of its record image
  // has a bit for each.
  size_t DeclaredColumns() const;

 private:
  FieldList fields_;
  Layout layout_;
  TextEncoding text_;
  std::vector<SchemaColumn> columns_;
  size_t field_columns_ = 0;
};

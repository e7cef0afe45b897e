// The record image: where each column of a table's schema sits in a record of
// the data file, worked out once a table. The encoder writes records by this
// plan and the scripts declare the same schema, so the two always agree.
//
// Contract:
// - Packed layout: the columns follow each other with no gaps.
// - Aligned and load layouts: each column at the offset the server's
//   in-memory record image gives it (behind its null-flag area, at a multiple
//   of the column's alignment, zero bytes in the gaps); a record of the file
//   runs from the first column to the end of the last.
// - Visual FoxPro's _NullFlags: its bits say which V and Q values have their
//   length in their last byte and, for a load, which values are NULL.
// - The spans to translate hold every field of text but V (whose length byte
//   is no text: its reader translates the value alone, the fields with a
//   length bit being V and Q); in the packed layout an M field is text
//   whatever its width.
// - Every number is little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "firebird/column_kind.h"
#include "firebird/schema.h"
#include "text/translator.h"

// The load layout's flag bytes: kFlagSet where the record is deleted, or the
// value is empty or invalid; kFlagClear otherwise.
constexpr uint8_t kFlagSet = 1;
constexpr uint8_t kFlagClear = 0;

// Every column's place in the record and in the output.
struct FieldPlan {
  ColumnKind kind;
  uint8_t decimals;
  uint16_t width;      // bytes of the field in the record
  uint16_t present;    // of those, how many lie inside the record
  uint16_t gap;        // zero bytes written before the field (aligned layout)
  uint16_t text_size;  // kVarChar: bytes after the length word
  uint32_t offset;     // where the field starts in the record (within it)
  bool scaled;         // N field read as a decimal and scaled (aligned layout)
  bool binary;         // kVarChar, kMemoLength: binary bytes, never text
  uint16_t flag;       // load layout: the flag byte of this column (0: none)
  uint32_t out_bytes;  // gap + encoding
  int16_t length_bit;  // V and Q (and no other): the _NullFlags bit that says the length is in the last byte (-1: none)
  int16_t null_bit;    // a nullable field's _NullFlags bit that says NULL (-1: none)
  bool null_if_flagged;  // load layout: the value is NULL where its flag byte is set (NullWhenFlagged)
};

class RecordPlan {
 public:
  RecordPlan(const TableSchema& schema, uint16_t record_length);
  const std::vector<FieldPlan>& Fields() const { return fields_; }
  uint16_t RecordLength() const { return record_length_; }
  // Bytes of one converted record.
  uint64_t RecordBytes() const { return record_bytes_; }
  size_t MaxFieldBytes() const { return max_field_bytes_; }
  // Load layout: the record ends with its flag bytes, which begin at FlagsOffset().
  bool HasFlags() const { return has_flags_; }
  uint64_t FlagsOffset() const { return flags_offset_; }
  // Aligned layout: the size of the server's record image, null flags included.
  uint64_t ImageBytes() const { return image_bytes_; }
  // Visual FoxPro: where the record's _NullFlags bytes are, and how many of
  // them lie inside the record (0: no such column).
  uint32_t NullFlagsOffset() const { return null_flags_offset_; }
  uint16_t NullFlagsBytes() const { return null_flags_bytes_; }
  // Whether `bit` of the record's _NullFlags is set (false past its bytes).
  bool NullFlag(const uint8_t* record, int16_t bit) const {
    return bit >= 0 && static_cast<unsigned>(bit) / 8 < null_flags_bytes_ &&
           ((record[null_flags_offset_ + bit / 8] >> (bit % 8)) & 1) != 0;
  }
  // The byte ranges of a record that hold text, to translate: none when the
  // text is copied, the whole record when it holds no binary or V field.
  struct Span {
    uint32_t begin, end;
  };
  const std::vector<Span>& TranslatedSpans() const { return spans_; }
  const TextTranslator& Translator() const { return translator_; }

 private:
  uint16_t record_length_;
  TextTranslator translator_;
  std::vector<FieldPlan> fields_;
  uint64_t record_bytes_ = 0;
  uint64_t image_bytes_ = 0;
  bool has_flags_ = false;
  uint64_t flags_offset_ = 0;
  size_t max_field_bytes_ = 0;
  uint32_t null_flags_offset_ = 0;
  uint16_t null_flags_bytes_ = 0;
  std::vector<Span> spans_;

  void FindNullFlags(const FieldList& fields, const std::vector<uint64_t>& starts, std::vector<int16_t>* length_bits,
                     std::vector<int16_t>* null_bits);
  void FindTextSpans(const FieldList& fields, const std::vector<uint64_t>& starts, Layout layout);
  // Places a column at the end of the record (aligned for the server's image).
  void Place(FieldPlan plan, const ColumnType& column, Layout layout, uint64_t* image_pos);
};

// The data file: each table record becomes a run of binary fields.
//
// Contract:
// - The data file has no header and no separators: converted records follow
//   each other, all of one length, every number little-endian.
// - Packed layout (the default): C and every type but N and L as a 16-bit
//   width and the width's bytes (text in Windows-1251, binary types copied as
//   they are); N up to width 4 as 16 bits, wider as 32 bits (the text's
//   integer, -1 when it is none); L: nothing.
// - Aligned layout: every field a column at the offset an SQL server's record
//   image gives it (see RecordPlan): N and F as scaled 16/32/64-bit decimals,
//   the binary types as the server's INTEGER, BIGINT, NUMERIC(18,4) and DOUBLE
//   PRECISION (their bytes are the server's own form already), timestamps as
//   text, everything else as text.
// - ColumnOf is the one place that decides how a field is stored; the plan and
//   the script both follow it, so the script always declares the bytes written.
// - Text is translated from code page 866 unless the table's text is
//   Windows-1251 already; binary fields are never translated.
// - Bytes a field would take from past its record's end are read as blanks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbf_table.h"
#include "out_buffer.h"

// kLoad is the aligned layout made for a load into a typed table: every value
// in the server's own type and a column of flag bytes that says which values
// are empty and whether the record is deleted.
enum class Layout { kPacked, kAligned, kLoad };

// The largest record image the server declares, and the longest external
// file name it stores.
constexpr uint64_t kMaxServerRecord = 65535;
constexpr size_t kMaxExternalFileName = 255;

// The code page of a table's text.
enum class CodePage { k866, k1251 };

enum class ColumnKind : uint8_t {
  kNone,        // not stored (L in the packed layout)
  kVarChar,     // length word (the width), then the field's bytes
  kInt16,       // N from its text: Numeric(width,decimals) in 16, 32 or 64 bits
  kInt32,
  kInt64,
  kInteger,     // binary fields copied: INTEGER,
  kBigInt,      //   BIGINT,
  kCurrency,    //   NUMERIC(18,4),
  kDouble,      //   DOUBLE PRECISION
  kTimestamp,   // VarChar(23): YYYY-MM-DD HH:MM:SS.mmm, or the empty string
  // The load layout's own: each value flagged when it is empty or invalid.
  kDoubleText,  // N or F too wide for NUMERIC: DOUBLE PRECISION read from the text
  kDate,        // D: DATE, the day number since 1858-11-17
  kBoolean,     // L: SMALLINT 1 or 0
  kTimestampBinary,  // T, @, =: TIMESTAMP, the day number and ten-thousandths of a second
  kFlags,       // CHAR(1 + columns) CHARACTER SET OCTETS: the record's flags, last
};

// The load layout's flag bytes: byte 0 the deletion, byte 1 + i column i.
constexpr uint8_t kFlagSet = 1;
constexpr uint8_t kFlagClear = 0;

struct ColumnType {
  ColumnKind kind = ColumnKind::kNone;
  uint16_t size = 0;  // kVarChar: the declared length in bytes
};

ColumnType ColumnOf(const DbfField& field, Layout layout);

// Every field's place in the record and in the output, worked out once a table.
struct FieldPlan {
  ColumnKind kind;
  uint8_t decimals;
  uint16_t width;      // bytes of the field in the record
  uint16_t present;    // of those, how many lie inside the record
  uint16_t gap;        // zero bytes written before the field (aligned layout)
  uint16_t text_size;  // kVarChar: bytes after the length word
  uint32_t offset;     // where the field starts in the record (within it)
  bool scaled;         // N field read as a decimal and scaled (aligned layout)
  uint16_t flag;       // load layout: the flag byte of this column (0: none)
  uint32_t out_bytes;  // gap + encoding
};

class RecordPlan {
 public:
  RecordPlan(const FieldList& fields, uint16_t record_length, Layout layout, CodePage text = CodePage::k866);
  const std::vector<FieldPlan>& Fields() const { return fields_; }
  uint16_t RecordLength() const { return record_length_; }
  // Bytes of one converted record.
  uint64_t RecordBytes() const { return record_bytes_; }
  size_t MaxFieldBytes() const { return max_field_bytes_; }
  // Load layout: the record ends with its flag bytes.
  bool HasFlags() const { return has_flags_; }
  // Aligned layout: the size of the server's record image, null flags included.
  uint64_t ImageBytes() const { return image_bytes_; }
  // The columns that hold a field (the load layout's flags not counted).
  size_t Columns() const { return columns_; }
  // The byte ranges of a record to translate from code page 866: none for a
  // Windows-1251 table, the whole record when it holds no binary field.
  struct Span {
    uint32_t begin, end;
  };
  const std::vector<Span>& TranslatedSpans() const { return spans_; }

 private:
  uint16_t record_length_;
  std::vector<FieldPlan> fields_;
  uint64_t record_bytes_ = 0;
  uint64_t image_bytes_ = 0;
  bool has_flags_ = false;
  size_t columns_ = 0;
  size_t max_field_bytes_ = 0;
  std::vector<Span> spans_;

  // Places a column at the end of the record (aligned for the server's image).
  void Place(FieldPlan plan, const ColumnType& column, Layout layout, uint64_t* image_pos);
};

// Encodes `count` records that follow each other (deletion flag first, the
// plan's record length each) into `out`. Their text is translated in place on
// the way: the caller hands its chunk over and reads it no more.
void EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, OutBuffer& out);
// The same into memory that has room for count * RecordBytes() bytes.
void EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, uint8_t* out);

// The packed layout's number: the text with its first '.' removed when the
// field has decimals, trimmed, read as a 32-bit integer (decimal, or hex after
// "$", "x", "X", "0x", "0X"); -1 when it is not one.
int32_t PackedNumber(const uint8_t* text, size_t n, uint8_t decimals);

// The aligned layout's number: the trimmed text as a decimal (sign, digits, at
// most one '.'), scaled by 10^decimals, rounded half away from zero; false when
// it is not a number or falls outside [lo, hi].
bool ScaledNumber(const uint8_t* text, size_t n, uint8_t decimals, int64_t lo, int64_t hi,
                  int64_t* value);

// A D field's YYYYMMDD as the server's DATE: days since 1858-11-17; false for
// blanks and for dates that do not exist or lie outside the years 1 to 9999.
bool DateValue(const uint8_t* text, size_t n, int32_t* day);

// A timestamp field (Julian day number, then milliseconds since midnight, both
// 32-bit) as YYYY-MM-DD HH:MM:SS.mmm; false when it is all zero bytes or
// blanks, or no time of the years 1 to 9999.
constexpr uint16_t kTimestampTextSize = 23;
bool TimestampText(const uint8_t* bytes, char out[kTimestampTextSize]);
// The same as the server's TIMESTAMP: days since 1858-11-17, ten-thousandths
// of a second since midnight.
bool TimestampValue(const uint8_t* bytes, int32_t* day, uint32_t* time);

// A number written as text (sign, digits, at most one '.', an exponent),
// trimmed, as a finite double; false for anything else.
bool DoubleNumber(const uint8_t* text, size_t n, double* value);

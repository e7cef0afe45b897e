// The data file's record layouts: which column each field becomes, where the
// column sits in a record, and the limits of the server that declares it.
// The encoder writes records by this plan and the script writer declares
// them by it, so the two always agree.
//
// Contract:
// - ColumnOf decides how one field is stored; Columns lists a table's columns
//   in order, the load layout's flag column last. Nothing else decides it.
// - Packed layout (the default): C and every type but N and L as a 16-bit
//   width and the width's bytes; N up to width 4 as 16 bits, wider as 32
//   bits; L: nothing. Columns follow each other with no gaps.
// - Aligned and load layouts: every field a column (not Visual FoxPro's
//   system column, _NullFlags, whose bits say which values are NULL and which
//   V and Q values have their length in their last byte), at the offset the
//   server's in-memory record image gives it (behind its null-flag area, at a
//   multiple of the column's alignment, zero bytes in the gaps); a record of
//   the file runs from the first column to the end of the last.
// - Every number is little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "text/codepage.h"
#include "dbf/dbf_table.h"
#include "dbf/values.h"

// kLoad is the aligned layout made for a load into a typed table: every value
// in the server's own type and a column of flag bytes that says which values
// are empty and whether the record is deleted.
enum class Layout { kPacked, kAligned, kLoad };

// The largest record image the server declares, and the longest external
// file name it stores.
constexpr uint64_t kMaxServerRecord = 65535;
constexpr size_t kMaxExternalFileName = 255;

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
  kMemoLength,  // a memo: INTEGER, its length in bytes; the text comes in the memo pieces
  kFlags,       // CHAR(1 + columns) CHARACTER SET OCTETS: the record's flags, last
};

struct ColumnType {
  ColumnKind kind = ColumnKind::kNone;
  uint16_t size = 0;    // kVarChar, kTimestamp: the declared length; kFlags: the bytes
  bool octets = false;  // kVarChar, kMemoLength: binary bytes (CHARACTER SET OCTETS, a binary BLOB)
  uint8_t per_char = 1;  // kVarChar text: the bytes of a character at most in its character set
};

// How a table's text reaches the data file and the server.
// - Code page 866 is translated to Windows-1251 and 1251 copied, both
//   declared WIN1251: the packed layout's readers expect Windows-1251.
// - Any other code page is copied and declared in its own character set; in
//   a single-byte page a byte that is no character of it becomes '?', so
//   that the server never meets one.
// - A load's permanent table may take another character set: a character
//   that it cannot hold becomes '?' on the way (single-byte sets; UTF-8 holds
//   every one).
// - Multi-byte text (UTF-8, 932, 936, 949, 950) that is not well-formed (a
//   character cut by the field's end, most often) has each byte of the broken
//   sequence written as '?', as the server takes none.
struct TextEncoding {
  CodePage source = CodePage::k866;      // the table's text and field names
  CodePage staging = CodePage::k1251;    // the data file's text: the external table's character set
  CodePage permanent = CodePage::k1251;  // a load's permanent table's text
  std::shared_ptr<const std::array<uint8_t, 256>> map;  // applied to the text bytes; null: copied
  bool repair = false;  // RepairText in `staging`
};
// The encoding of text in `source`; `permanent`: the character set a load's
// table is to hold its text in, when not the data file's.
TextEncoding EncodingOf(CodePage source, std::optional<CodePage> permanent = std::nullopt);
// The encoding of 866 text, translated: the tool's default.
const TextEncoding& DefaultEncoding();

// The length word in front of a VarChar's bytes.
constexpr size_t kLengthWord = 2;

// The load layout's flag column: byte 0 the deletion, byte 1 + i column i;
// each byte kFlagSet (deleted, or the value is empty or invalid) or kFlagClear.
constexpr char kFlagsColumnName[] = "DBFEXT$EMPTY";
constexpr uint8_t kFlagSet = 1;
constexpr uint8_t kFlagClear = 0;

// The load's memo pieces file, named the data file's name and
// kMemoPiecesSuffix: the memos of the records not marked deleted, in record
// order and column order, each cut into pieces of up to kMemoPieceBytes, a
// record a piece: the record's number from 1 (BIGINT), the column from 1
// (SMALLINT), the piece (VARCHAR(kMemoPieceBytes) CHARACTER SET OCTETS: its
// length word, its bytes, zero bytes after them). An empty memo has no piece.
// The offsets are the server's record image behind its 4-byte null-flag area.
constexpr char kMemoPiecesSuffix[] = ".memo";
constexpr uint16_t kMemoPieceBytes = 1024;
constexpr size_t kPieceRecordAt = 0;  // 8 bytes
constexpr size_t kPieceColumnAt = 8;  // 2 bytes
constexpr size_t kPieceLengthAt = 10;  // 2 bytes, then the piece's bytes
constexpr size_t kPieceBytesAt = kPieceLengthAt + kLengthWord;
constexpr size_t kPieceRecordBytes = kPieceBytesAt + kMemoPieceBytes;

ColumnType ColumnOf(const DbfField& field, Layout layout);

// One column of a table's record: the field it holds (kNoField for the load
// layout's flag column) and how it is stored.
constexpr size_t kNoField = static_cast<size_t>(-1);
struct Column {
  size_t field;
  ColumnType type;
};
// Every column the layout stores, in order: one a field that ColumnOf does
// not leave out, then for a load the flag column. `per_char`: the bytes of a
// text character at most, which a text column of the aligned and load
// layouts holds room for.
std::vector<Column> Columns(const FieldList& fields, Layout layout, uint8_t per_char = 1);

// Bytes of a column's value, and where the server places it: at a multiple of
// this alignment.
uint32_t EncodedSize(const ColumnType& column);
uint16_t Alignment(const ColumnType& column);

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
  bool binary;         // kVarChar, kMemoLength: binary bytes, never text
  uint16_t flag;       // load layout: the flag byte of this column (0: none)
  uint32_t out_bytes;  // gap + encoding
  int16_t length_bit;  // V and Q: the _NullFlags bit that says the length is in the last byte (-1: none)
  int16_t null_bit;    // a nullable field's _NullFlags bit that says NULL (-1: none)
};

class RecordPlan {
 public:
  RecordPlan(const FieldList& fields, uint16_t record_length, Layout layout,
             const TextEncoding& text = DefaultEncoding());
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
  size_t FieldColumns() const { return field_columns_; }
  // Visual FoxPro: where the record's _NullFlags bytes are, and how many of
  // them lie inside the record (0: no such column).
  uint32_t NullFlagsOffset() const { return null_flags_offset_; }
  uint16_t NullFlagsBytes() const { return null_flags_bytes_; }
  // Whether `bit` of the record's _NullFlags is set (false past its bytes).
  bool NullFlag(const uint8_t* record, int16_t bit) const {
    return bit >= 0 && static_cast<unsigned>(bit) / 8 < null_flags_bytes_ &&
           ((record[null_flags_offset_ + bit / 8] >> (bit % 8)) & 1) != 0;
  }
  // The byte ranges of a record to map through Map(): none when there is no
  // map, the whole record when it holds no binary field.
  struct Span {
    uint32_t begin, end;
  };
  const std::vector<Span>& TranslatedSpans() const { return spans_; }
  const std::array<uint8_t, 256>* Map() const { return map_.get(); }
  // Whether the map writes some byte as a '?' it was not, and which.
  bool Lossy() const { return lossy_any_; }
  bool LossyByte(uint8_t b) const { return lossy_[b]; }
  // Text columns whose broken multi-byte sequences are written as '?', and
  // their code page.
  bool Repair() const { return repair_; }
  CodePage RepairPage() const { return repair_page_; }

 private:
  uint16_t record_length_;
  std::vector<FieldPlan> fields_;
  uint64_t record_bytes_ = 0;
  uint64_t image_bytes_ = 0;
  bool has_flags_ = false;
  size_t field_columns_ = 0;
  size_t max_field_bytes_ = 0;
  uint32_t null_flags_offset_ = 0;
  uint16_t null_flags_bytes_ = 0;
  std::vector<Span> spans_;
  std::shared_ptr<const std::array<uint8_t, 256>> map_;
  std::array<bool, 256> lossy_{};
  bool lossy_any_ = false;
  bool repair_ = false;
  CodePage repair_page_ = CodePage::kUtf8;

  // Places a column at the end of the record (aligned for the server's image).
  void Place(FieldPlan plan, const ColumnType& column, Layout layout, uint64_t* image_pos);
};

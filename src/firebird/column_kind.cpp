/*
 * Holds one row of traits for each column kind and answers every question about a kind from that
 * row: its bytes, its alignment, how a load takes its value and its type text. A row is found by
 * the kind's number, and a compile-time check keeps the rows in step with the enum. ColumnOf picks
 * a field's kind for a layout. ExternalType and PermanentType fill the row's type pattern with the
 * column's size, the field's width and decimals, and a character-set clause.
 */
#include "firebird/column_kind.h"

#include <algorithm>

namespace {

using K = ColumnKind;
using L = LoadValue;
using M = MessageType;
// A text timestamp is staged as a VarChar, so its bytes are the length word followed by the text.
constexpr uint8_t kTimestampTextBytes = kLengthWord + kTimestampTextSize;

// One row a kind, in the order of ColumnKind. A number sits at a multiple of
// its size (a TIMESTAMP, two 32-bit halves, at 8 like the 64-bit numbers),
// text at its length word's 2, the flag bytes anywhere.
constexpr KindTraits kTraits[] = {
    {K::kNone, 0, 1, "", "", nullptr, L::kNotLoaded, M::kNone, 0},
    {K::kVarChar, 0, 2, "VarChar({n}){cs}", "VARCHAR({n}){cs}", nullptr, L::kText, M::kVarying, 0},
    {K::kInt16, 2, 2, "Numeric({w},{d})", "NUMERIC({w},{d})", nullptr, L::kNullIfEmpty, M::kShort, kScaleOfField},
    {K::kInt32, 4, 4, "Numeric({w},{d})", "NUMERIC({w},{d})", nullptr, L::kNullIfEmpty, M::kLong, kScaleOfField},
    {K::kInt64, 8, 8, "Numeric({w},{d})", "NUMERIC({w},{d})", nullptr, L::kNullIfEmpty, M::kInt64, kScaleOfField},
    {K::kInteger, 4, 4, "INTEGER", "INTEGER", nullptr, L::kAsIs, M::kLong, 0},
    {K::kBigInt, 8, 8, "BIGINT", "BIGINT", nullptr, L::kAsIs, M::kInt64, 0},
    {K::kCurrency, 8, 8, "NUMERIC(18,4)", "NUMERIC(18,4)", nullptr, L::kAsIs, M::kInt64, -4},
    {K::kDouble, 8, 8, "DOUBLE PRECISION", "DOUBLE PRECISION", nullptr, L::kNullIfEmpty, M::kDouble, 0},
    {K::kTimestamp, kTimestampTextBytes, 2, "VarChar({n}){cs}", "VarChar({n}){cs}", nullptr, L::kNullIfEmpty,
     M::kVarying, 0},
    {K::kDoubleText, 8, 8, "DOUBLE PRECISION", "DOUBLE PRECISION", nullptr, L::kNullIfEmpty, M::kDouble, 0},
    {K::kDate, 4, 4, "DATE", "DATE", nullptr, L::kNullIfEmpty, M::kDate, 0},
    {K::kBoolean, 1, 1, "BOOLEAN", "BOOLEAN", nullptr, L::kNullIfEmpty, M::kBoolean, 0},
    {K::kTimestampBinary, 8, 8, "TIMESTAMP", "TIMESTAMP", nullptr, L::kNullIfEmpty, M::kTimestamp, 0},
    {K::kMemoLength, 4, 4, "INTEGER", "BLOB SUB_TYPE TEXT{cs}", "BLOB SUB_TYPE BINARY", L::kMemo, M::kBlob, 0},
    {K::kRecordNumber, 4, 4, "INTEGER", "INTEGER", nullptr, L::kAsIs, M::kLong, 0},
    {K::kFlags, 0, 1, "BOOLEAN", "", nullptr, L::kNotLoaded, M::kNone, 0},  // the type of each flag byte
};

// Row i must hold kind i, and kFlags must be the last row, so that TraitsOf can index the table
// directly. A row that is missing or out of order stops the build.
constexpr bool InKindOrder() {
  for (size_t i = 0; i < sizeof kTraits / sizeof kTraits[0]; ++i)
    if (static_cast<size_t>(kTraits[i].kind) != i) return false;
  return static_cast<size_t>(K::kFlags) + 1 == sizeof kTraits / sizeof kTraits[0];
}
static_assert(InKindOrder(), "one row of traits a column kind, in the order of ColumnKind");

// The type text with its placeholders filled in.
std::string Filled(const char* pattern, const ColumnType& column, const DbfField& field, const std::string& clause) {
  std::string out;
  for (const char* p = pattern; *p != 0; ++p) {
    // A placeholder is either {x} with one letter or {cs}. An unknown letter is dropped along with
    // its braces, and any other brace is copied as it is. For example, "Numeric({w},{d})" with
    // width 10 and decimals 2 gives "Numeric(10,2)".
    if (p[0] == '{' && p[1] != 0 && p[2] == '}') {
      switch (p[1]) {
        case 'n': out += std::to_string(column.size); break;
        case 'w': out += std::to_string(field.Width()); break;
        case 'd': out += std::to_string(field.Decimals()); break;
      }
      // This passes over the letter and the closing brace; the loop's own increment passes the
      // opening one.
      p += 2;
    } else if (p[0] == '{' && p[1] == 'c' && p[2] == 's' && p[3] == '}') {
      out += clause;
      p += 3;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

const KindTraits& TraitsOf(ColumnKind kind) { return kTraits[static_cast<size_t>(kind)]; }

// A VarChar needs its length word plus room for the most bytes its characters can take:
// VarChar(10) in a set of up to 4 bytes a character needs 2 + 40 = 42. The flag column's size is
// its count of bytes.
uint32_t EncodedSize(const ColumnType& column) {
  switch (column.kind) {
    case ColumnKind::kVarChar: return kLengthWord + uint32_t{column.size} * column.per_char;
    case ColumnKind::kFlags: return column.size;
    default: return TraitsOf(column.kind).bytes;
  }
}

bool NullWhenFlagged(ColumnKind kind, bool nullable) {
  // Kinds whose flag marks an empty or invalid value are NULL whenever flagged. Text and binary
  // numbers are NULL only for a nullable field, and the flag column never is.
  switch (TraitsOf(kind).load) {
    case LoadValue::kNullIfEmpty:
    case LoadValue::kMemo: return true;
    case LoadValue::kText:
    case LoadValue::kAsIs: return nullable;
    case LoadValue::kNotLoaded: return false;
  }
  // This is reached only with a value outside the enum.
  return false;
}

uint16_t Alignment(const ColumnType& column) { return TraitsOf(column.kind).align; }

std::string ExternalType(const ColumnType& column, const DbfField& field, Layout layout, const char* charset) {
  // The packed layout names no character set, binary columns take OCTETS, and other text takes the
  // given set.
  const std::string clause = layout == Layout::kPacked ? ""
                             : column.octets           ? " CHARACTER SET OCTETS"
                                                       : std::string(" CHARACTER SET ") + charset;
  return Filled(TraitsOf(column.kind).external, column, field, clause);
}

std::string PermanentType(const ColumnType& column, const DbfField& field, const char* charset) {
  const KindTraits& traits = TraitsOf(column.kind);
  // A binary column uses the binary pattern when its row has one: a binary memo becomes BLOB
  // SUB_TYPE BINARY instead of a text BLOB. The clause always names a set, but it appears only
  // where the pattern holds {cs}.
  const char* pattern = column.octets && traits.permanent_binary ? traits.permanent_binary : traits.permanent;
  return Filled(pattern, column, field, std::string(" CHARACTER SET ") + (column.octets ? "OCTETS" : charset));
}

ColumnType ColumnOf(const DbfField& field, Layout layout) {
  const uint8_t width = field.Width();
  const FieldKind kind = KindOf(field);
  if (layout == Layout::kPacked) {
    // In the packed layout a logical field is not stored, and a number takes 16 bits up to width 4
    // and 32 bits beyond that. For example, width 3 gives kInt16 and width 7 gives kInt32.
    switch (kind) {
      case FieldKind::kLogical: return {ColumnKind::kNone, 0};
      case FieldKind::kNumber: return {width <= 4 ? ColumnKind::kInt16 : ColumnKind::kInt32, 0};
      default: return {ColumnKind::kVarChar, width};  // binary types too, copied untranslated
    }
  }
  // The aligned and load layouts declare every field but a system column.
  const bool load = layout == Layout::kLoad;
  switch (kind) {
    case FieldKind::kSystem: return {ColumnKind::kNone, 0};
    case FieldKind::kMemo:
    case FieldKind::kBinaryMemo:
      // A load brings the memo itself; the aligned layout its block number.
      if (load) return {ColumnKind::kMemoLength, 0, kind == FieldKind::kBinaryMemo};
      // In the aligned layout, only a 4-byte memo is read as an INTEGER; a memo of any other width
      // falls through to VarChar.
      if (width == 4) return {ColumnKind::kInteger, 0};
      break;
    case FieldKind::kNumber:
    case FieldKind::kFloat:
      // The server's NUMERIC takes 1 to 18 digits with no more decimals than
      // digits; any other number is text, or a double for a load.
      if (width >= 1 && width <= 18 && field.Decimals() <= width) {
        return {width <= 4 ? ColumnKind::kInt16 : width <= 9 ? ColumnKind::kInt32 : ColumnKind::kInt64, 0};
      }
      if (load) return {ColumnKind::kDoubleText, 0};
      break;
    case FieldKind::kDate:
      // Only an 8-byte date becomes a DATE; other dates, and every date in the aligned layout,
      // stay text.
      if (load && width == 8) return {ColumnKind::kDate, 0};
      break;
    case FieldKind::kLogical:
      if (load) return {ColumnKind::kBoolean, 0};
      break;
    case FieldKind::kInteger: return {ColumnKind::kInteger, 0};
    case FieldKind::kBigInt: return {ColumnKind::kBigInt, 0};
    case FieldKind::kCurrency: return {ColumnKind::kCurrency, 0};
    case FieldKind::kDouble: return {ColumnKind::kDouble, 0};
    case FieldKind::kTimestamp:
      return load ? ColumnType{ColumnKind::kTimestampBinary, 0} : ColumnType{ColumnKind::kTimestamp, kTimestampTextSize};
    default: break;
  }
  // Every field without a column of its own becomes a VarChar of its width, at least 1, and is
  // marked octets when the field is not text.
  return {ColumnKind::kVarChar, std::max<uint16_t>(width, 1), !IsText(field)};  // VarChar(0) can't be declared
}

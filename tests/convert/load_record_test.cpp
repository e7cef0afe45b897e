// The load record both ways: tables built in memory are encoded in the load
// layout, and every value is read back from the records written as the
// direct load reads it: NULL or its bytes. Each column kind's cases run with
// the field alone and among neighbours of other kinds and widths, before and
// after it, so that a value read from a wrong place or a wrong flag byte
// shows.
#include "convert/load_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "convert/convert.h"
#include "memory_files.h"
#include "table_builder.h"

namespace {

constexpr uint8_t kVisualFoxPro = 0x30;

std::string DoubleBytes(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  return U64(bits);
}

// One field and one record's value of it, with the value the load reads back.
struct Value {
  FieldDef field;
  std::string bytes;        // the field's bytes in the record, its width of them
  bool length_bit = false;  // V and Q: _NullFlags says the length is in the last byte
  bool null_bit = false;    // a nullable field: _NullFlags says NULL
  bool null = false;        // read back: NULL...
  std::string want;         // ...or these bytes
};

Value Is(const FieldDef& field, const std::string& bytes, const std::string& want) {
  Value v;
  v.field = field;
  v.bytes = bytes;
  v.want = want;
  return v;
}
Value Null(const FieldDef& field, const std::string& bytes) {
  Value v = Is(field, bytes, "");
  v.null = true;
  return v;
}
// A value with its _NullFlags bits: `length_bit` (V and Q), `null_bit` (a
// nullable field, which then reads back as NULL).
Value WithBits(Value v, bool length_bit, bool null_bit) {
  v.length_bit = length_bit;
  v.null_bit = null_bit;
  v.null = v.null || null_bit;
  return v;
}

// The field's bytes with its length in the last byte, as Visual FoxPro writes
// a V or Q value shorter than its field.
std::string Short(const std::string& value, uint8_t width) {
  std::string bytes = value + std::string(width - value.size(), ' ');
  bytes.back() = static_cast<char>(value.size());
  return bytes;
}

const uint8_t kNullable = kFieldNullable;

// The cases: a column kind's values, each with what the load reads back.
std::vector<std::pair<const char*, Value>> Cases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FieldDef nullable_v = {"NV", 'V', 6, 0, kNullable};
  const std::string q_value("\x01 \0", 3);
  return {
      {"text: trailing blanks left out", Is({"C", 'C', 8}, "ab  cd  ", "ab  cd")},
      {"text: blanks only, empty and not NULL", Is({"C", 'C', 5}, "     ", "")},
      {"text: one byte", Is({"C", 'C', 1}, "x", "x")},
      {"text: full width", Is({"C", 'C', 20}, "abcdefghijklmnopqrst", "abcdefghijklmnopqrst")},
      {"text: inner NUL kept, blanks after it cut", Is({"C", 'C', 6}, std::string("a\0b   ", 6), std::string("a\0b", 3))},
      {"binary text keeps its width", Is({"B", 'C', 4, 0, kFieldBinary}, "ab  ", "ab  ")},
      {"nullable text, its bit clear", Is({"NC", 'C', 4, 0, kNullable}, "hi  ", "hi")},
      {"nullable text, its bit set", WithBits(Is({"NC", 'C', 4, 0, kNullable}, "hi  ", "hi"), false, true)},
      {"V, length in its last byte: blanks kept", WithBits(Is({"V", 'V', 6}, Short("ab  ", 6), "ab  "), true, false)},
      {"V, full width: blanks kept", Is({"V", 'V', 6}, "abc   ", "abc   ")},
      {"Q, length in its last byte", WithBits(Is({"Q", 'Q', 5}, Short(q_value, 5), q_value), true, false)},
      {"nullable V, its NULL bit clear", WithBits(Is(nullable_v, Short("ab ", 6), "ab "), true, false)},
      {"nullable V, its NULL bit set", WithBits(Is(nullable_v, Short("ab", 6), ""), true, true)},
      {"number, 2 bytes", Is({"N", 'N', 3}, " -7", U16(static_cast<uint16_t>(-7)))},
      {"number, 4 bytes, decimals", Is({"N", 'N', 5, 2}, "12.50", U32(1250))},
      {"number, 8 bytes", Is({"N", 'N', 12}, "123456789012", U64(123456789012ull))},
      {"number, blanks: NULL", Null({"N", 'N', 4}, "    ")},
      {"number, no number: NULL", Null({"N", 'N', 4}, "  1x")},
      {"nullable number, its bit set", WithBits(Is({"NN", 'N', 3, 0, kNullable}, "  5", U16(5)), false, true)},
      {"number past 18 digits: a double", Is({"F", 'N', 20, 2}, std::string(17, ' ') + "1.5", DoubleBytes(1.5))},
      {"date", Is({"D", 'D', 8}, "20000101", U32(51544))},
      {"date, blanks: NULL", Null({"D", 'D', 8}, "        ")},
      {"date, no day: NULL", Null({"D", 'D', 8}, "20001399")},
      {"logical, true", Is({"L", 'L', 1}, "T", std::string(1, '\1'))},
      {"logical, false", Is({"L", 'L', 1}, "n", std::string(1, '\0'))},
      {"logical, unknown: NULL", Null({"L", 'L', 1}, "?")},
      {"integer", Is({"I", 'I', 4}, U32(123456), U32(123456))},
      {"integer, nullable, its bit set", WithBits(Is({"NI", 'I', 4, 0, kNullable}, U32(7), U32(7)), false, true)},
      {"integer, nullable, its bit clear", Is({"NI", 'I', 4, 0, kNullable}, U32(9), U32(9))},
      {"double", Is({"B", 'B', 8}, DoubleBytes(2.25), DoubleBytes(2.25))},
      {"double, NaN: NULL", Null({"B", 'B', 8}, DoubleBytes(nan))},
      {"currency", Is({"Y", 'Y', 8}, U64(12345), U64(12345))},
      {"timestamp", Is({"T", 'T', 8}, U32(2451545) + U32(3723000), U32(51544) + U32(37230000))},
      {"timestamp, none: NULL", Null({"T", 'T', 8}, U32(0) + U32(0))},
      {"memo, no memo file: NULL", Null({"M", 'M', 10}, "         1")},
  };
}

// The neighbours a case's field sits among: before it and after it.
struct Arrangement {
  const char* name;
  std::vector<Value> before, after;
};

std::vector<Arrangement> Arrangements() {
  const Value c1 = Is({"A", 'C', 1}, "x", "x");
  const Value n3 = Is({"K", 'N', 3}, "  7", U16(7));
  const Value d8 = Null({"E", 'D', 8}, "        ");
  const Value c5 = Is({"G", 'C', 5}, "hey  ", "hey");
  const Value i4 = Is({"H", 'I', 4}, U32(0xDEADBEEF), U32(0xDEADBEEF));
  const Value l1 = Is({"J", 'L', 1}, "Y", std::string(1, '\1'));
  const Value nv = WithBits(Is({"W", 'V', 4, 0, kNullable}, Short("q", 4), "q"), true, true);
  return {
      {"alone", {}, {}},
      {"after one byte of text", {c1}, {}},
      {"between a number, a date and text", {n3, d8}, {c5}},
      {"before an integer and a logical", {}, {i4, l1}},
      {"after a nullable V, before text", {nv, c1}, {c5, n3}},
  };
}

// The fields' _NullFlags bits in field order: a V or Q field's length bit,
// then a nullable field's NULL bit.
std::string NullFlags(const std::vector<Value>& values, size_t bytes) {
  std::string flags(bytes, '\0');
  size_t bit = 0;
  auto put = [&](bool on) {
    if (on) flags[bit / 8] = static_cast<char>(flags[bit / 8] | (1 << (bit % 8)));
    ++bit;
  };
  for (const Value& v : values) {
    if (v.field.type == 'V' || v.field.type == 'Q') put(v.length_bit);
    if (v.field.flags & kFieldNullable) put(v.null_bit);
  }
  return flags;
}

// A Visual FoxPro table of the values as one record, a deleted copy of it
// between two; encoded in the load layout and read back.
void RoundTrip(const std::vector<Value>& values) {
  TableBuilder table;
  table.Version(kVisualFoxPro).ExtraHeaderBytes(std::string(kVisualFoxProBacklink, '\0'));
  std::string record;
  for (const Value& v : values) {
    ASSERT_EQ(v.bytes.size(), v.field.width) << v.field.name;
    table.Field(v.field.name, v.field.type, v.field.width, v.field.decimals, v.field.flags);
    record += v.bytes;
  }
  table.Field("_NullFlags", '0', 2, 0, kFieldSystem | kFieldBinary);
  record += NullFlags(values, 2);
  table.RawRecord(" " + record).RawRecord("*" + record).RawRecord(" " + record);
  MemoryInput in(table.Build());
  auto read = OpenedTable::Open(in, {Layout::kLoad, std::nullopt, "T"});
  ASSERT_TRUE(std::holds_alternative<OpenedTable>(read));
  OpenedTable& opened = std::get<OpenedTable>(read);
  MemoryOutput out;
  const ConvertedTable converted = std::move(opened).WriteRecords(out, nullptr, nullptr);
  // The plan lives on with the table it was made for.
  const RecordPlan& plan = opened.Plan();
  ASSERT_EQ(converted.Deleted(), 1u);
  ASSERT_EQ(out.bytes.size(), 2 * plan.RecordBytes());
  const LoadRecordReader reader(plan);
  ASSERT_EQ(reader.Columns(), values.size());
  for (size_t row = 0; row < 2; ++row) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(out.bytes.data()) + row * plan.RecordBytes();
    EXPECT_FALSE(reader.Deleted(bytes));
    for (size_t i = 0; i < values.size(); ++i) {
      SCOPED_TRACE(values[i].field.name);
      const LoadValueBytes got = reader.Value(bytes, i);
      EXPECT_EQ(got.null, values[i].null);
      if (!got.null && !values[i].null) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.bytes), got.length), values[i].want);
      }
    }
  }
}

TEST(LoadRecord, EveryKindReadsBackAsWritten) {
  for (const auto& [name, value] : Cases()) {
    for (const Arrangement& a : Arrangements()) {
      SCOPED_TRACE(std::string(name) + ", " + a.name);
      std::vector<Value> values = a.before;
      values.push_back(value);
      values.insert(values.end(), a.after.begin(), a.after.end());
      RoundTrip(values);
    }
  }
}

// All the cases' fields in one record, in their order and reversed.
TEST(LoadRecord, ManyKindsInOneRecord) {
  std::vector<Value> values;
  for (const auto& [name, value] : Cases()) {
    Value v = value;
    v.field.name = "F" + std::to_string(values.size());
    values.push_back(v);
  }
  // _NullFlags of two bytes has room for 16 bits.
  size_t bits = 0;
  std::vector<Value> fitting;
  for (const Value& v : values) {
    const size_t need = (v.field.type == 'V' || v.field.type == 'Q') + ((v.field.flags & kFieldNullable) != 0);
    if (bits + need > 16) continue;
    bits += need;
    fitting.push_back(v);
  }
  {
    SCOPED_TRACE("in order");
    RoundTrip(fitting);
  }
  {
    SCOPED_TRACE("reversed");
    RoundTrip(std::vector<Value>(fitting.rbegin(), fitting.rend()));
  }
}

// A text value whose length word runs past its field is refused when read.
TEST(LoadRecord, LengthPastTheFieldIsAFailure) {
  const FieldList fields = {MakeField("C", 'C', 4)};
  const RecordPlan plan(TableSchema(fields, Layout::kLoad), 5);
  std::vector<uint8_t> record(plan.RecordBytes(), 0);
  PutU16(record.data(), static_cast<uint16_t>(plan.Fields()[0].text_size + 1));
  const LoadRecordReader reader(plan);
  EXPECT_THROW(reader.Value(record.data(), 0), Failure);
  PutU16(record.data(), static_cast<uint16_t>(plan.Fields()[0].text_size));
  EXPECT_EQ(reader.Value(record.data(), 0).length, plan.Fields()[0].text_size);
}

// The load's NULL rule: a flag byte set means NULL for the kinds that flag a
// value empty or invalid, and for text and binary numbers only where the
// field has a _NullFlags bit.
TEST(LoadRecord, NullWhenFlagged) {
  struct Case {
    ColumnKind kind;
    bool plain, nullable;
  };
  const Case cases[] = {
      {ColumnKind::kVarChar, false, true},        {ColumnKind::kInt16, true, true},
      {ColumnKind::kInt32, true, true},           {ColumnKind::kInt64, true, true},
      {ColumnKind::kInteger, false, true},        {ColumnKind::kBigInt, false, true},
      {ColumnKind::kCurrency, false, true},       {ColumnKind::kDouble, true, true},
      {ColumnKind::kTimestamp, true, true},       {ColumnKind::kDoubleText, true, true},
      {ColumnKind::kDate, true, true},            {ColumnKind::kBoolean, true, true},
      {ColumnKind::kTimestampBinary, true, true}, {ColumnKind::kMemoLength, true, true},
      {ColumnKind::kFlags, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(NullWhenFlagged(c.kind, false), c.plain);
    EXPECT_EQ(NullWhenFlagged(c.kind, true), c.nullable);
  }
}

}  // namespace

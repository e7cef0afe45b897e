// Which kind of column each field becomes, and what each kind means to the
// server.
#include "firebird/column_kind.h"

#include <gtest/gtest.h>

#include "table_builder.h"

namespace {

TEST(ColumnOf, AlignedLayout) {
  struct Case {
    char type;
    uint8_t width;
    uint8_t decimals;
    ColumnKind kind;
    uint16_t size;
  };
  const Case cases[] = {
      {'N', 1, 0, ColumnKind::kInt16, 0},   {'N', 4, 2, ColumnKind::kInt16, 0},
      {'N', 5, 0, ColumnKind::kInt32, 0},   {'N', 9, 9, ColumnKind::kInt32, 0},
      {'N', 10, 2, ColumnKind::kInt64, 0},  {'N', 18, 4, ColumnKind::kInt64, 0},
      {'N', 19, 0, ColumnKind::kVarChar, 19}, {'N', 0, 0, ColumnKind::kVarChar, 1},
      {'N', 3, 4, ColumnKind::kVarChar, 3}, {'C', 0, 0, ColumnKind::kVarChar, 1},
      {'C', 254, 0, ColumnKind::kVarChar, 254}, {'L', 1, 0, ColumnKind::kVarChar, 1},
      {'D', 8, 0, ColumnKind::kVarChar, 8}, {'n', 5, 0, ColumnKind::kVarChar, 5},
      {'F', 12, 3, ColumnKind::kInt64, 0},  {'F', 20, 0, ColumnKind::kVarChar, 20},
      {'I', 4, 0, ColumnKind::kInteger, 0}, {'+', 4, 0, ColumnKind::kInteger, 0},
      {'^', 8, 0, ColumnKind::kBigInt, 0},  {'Y', 8, 4, ColumnKind::kCurrency, 0},
      {'B', 8, 0, ColumnKind::kDouble, 0},  {'B', 10, 0, ColumnKind::kVarChar, 10},
      {'T', 8, 0, ColumnKind::kTimestamp, 23}, {'@', 8, 0, ColumnKind::kTimestamp, 23},
      {'=', 8, 0, ColumnKind::kTimestamp, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << int{c.width} << "," << int{c.decimals});
    ColumnType t = ColumnOf(MakeField("F", c.type, c.width, c.decimals), Layout::kAligned);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.size, c.size);
  }
}

// The types each kind is declared with, in the staging table and in a load's
// permanent table, text in its character set and binary bytes as OCTETS.
TEST(KindTraits, TypesInBothTables) {
  struct Case {
    ColumnType column;
    DbfField field;
    const char* external_packed;
    const char* external;
    const char* permanent;
  };
  const Case cases[] = {
      {{ColumnKind::kVarChar, 12}, MakeField("C", 'C', 12), "VarChar(12)", "VarChar(12) CHARACTER SET WIN1251",
       "VARCHAR(12) CHARACTER SET UTF8"},
      {{ColumnKind::kVarChar, 3, true}, MakeField("Q", 'Q', 3), "VarChar(3)", "VarChar(3) CHARACTER SET OCTETS",
       "VARCHAR(3) CHARACTER SET OCTETS"},
      {{ColumnKind::kInt32}, MakeField("N", 'N', 8, 2), "Numeric(8,2)", "Numeric(8,2)", "NUMERIC(8,2)"},
      {{ColumnKind::kCurrency}, MakeField("Y", 'Y', 8, 4), "NUMERIC(18,4)", "NUMERIC(18,4)", "NUMERIC(18,4)"},
      {{ColumnKind::kBoolean}, MakeField("L", 'L', 1), "BOOLEAN", "BOOLEAN", "BOOLEAN"},
      {{ColumnKind::kMemoLength}, MakeField("M", 'M', 10), "INTEGER", "INTEGER", "BLOB SUB_TYPE TEXT CHARACTER SET UTF8"},
      {{ColumnKind::kMemoLength, 0, true}, MakeField("G", 'G', 10), "INTEGER", "INTEGER", "BLOB SUB_TYPE BINARY"},
      {{ColumnKind::kTimestampBinary}, MakeField("T", 'T', 8), "TIMESTAMP", "TIMESTAMP", "TIMESTAMP"},
      {{ColumnKind::kFlags, 7}, DbfField{}, "BOOLEAN", "BOOLEAN", ""},  // each of its bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.external);
    EXPECT_EQ(ExternalType(c.column, c.field, Layout::kPacked, "WIN1251"), c.external_packed);
    EXPECT_EQ(ExternalType(c.column, c.field, Layout::kLoad, "WIN1251"), c.external);
    EXPECT_EQ(PermanentType(c.column, c.field, "UTF8"), c.permanent);
  }
}

// Each kind's bytes and alignment in the record image: numbers at a multiple
// of their size (a timestamp at 8), text at its length word's 2, text bytes
// for the widest character of its set.
TEST(KindTraits, BytesAndAlignment) {
  struct Case {
    ColumnType column;
    uint32_t bytes;
    uint16_t align;
  };
  const Case cases[] = {
      {{ColumnKind::kVarChar, 10}, 12, 2},          {{ColumnKind::kVarChar, 10, false, 4}, 42, 2},
      {{ColumnKind::kInt16}, 2, 2},                 {{ColumnKind::kInt64}, 8, 8},
      {{ColumnKind::kTimestamp, 23}, 25, 2},        {{ColumnKind::kTimestampBinary}, 8, 8},
      {{ColumnKind::kDate}, 4, 4},                  {{ColumnKind::kFlags, 9}, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.column.kind));
    EXPECT_EQ(EncodedSize(c.column), c.bytes);
    EXPECT_EQ(Alignment(c.column), c.align);
  }
}

}  // namespace

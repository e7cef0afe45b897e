#include "dbf/dbf_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "memory_files.h"
#include "table_builder.h"

namespace {

TEST(ReadTableHeader, DecodesTheFieldsItUses) {
  MemoryInput in(TableBuilder().Field("A", 'C', 7).RecordCount(0x01020304).RecordLength(0x0A0B).Build());
  DbfHeader h = ReadTableHeader(in);
  EXPECT_EQ(h.Version(), 3);
  EXPECT_EQ(h.RecordCount(), 0x01020304u);
  EXPECT_EQ(h.RecordLength(), 0x0A0B);
  EXPECT_EQ(h.HeaderLength(), 32 + 32 + 1);
}

TEST(ReadTableHeader, ShortFileLeavesTheRestZero) {
  MemoryInput empty("");
  EXPECT_EQ(ReadTableHeader(empty).Version(), 0);
  MemoryInput five(std::string("\x03\x01\x02\x03\x07", 5));
  DbfHeader h = ReadTableHeader(five);
  EXPECT_EQ(h.Version(), 3);
  EXPECT_EQ(h.RecordCount(), 7u);
  EXPECT_EQ(h.RecordLength(), 0);
}

struct Descriptors {
  bool ok;
  FieldList fields;
  uint64_t offset = 0;
};

Descriptors ReadAll(const std::string& table) {
  MemoryInput in(table);
  const DbfHeader header = ReadTableHeader(in);
  Descriptors d;
  d.ok = ReadFieldDescriptors(in, header, &d.fields, &d.offset);
  return d;
}

TEST(ReadFieldDescriptors, NoFields) {
  Descriptors d = ReadAll(TableBuilder().Build());
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(d.fields.empty());
  EXPECT_EQ(d.offset, 33u);
}

TEST(ReadFieldDescriptors, KeepsEveryDescriptorInOrder) {
  Descriptors d = ReadAll(TableBuilder()
                              .Field("NAMEFILLS11", 'C', 20)
                              .Field("AB", 'N', 8, 2)
                              .Field("F", 'L', 1)
                              .Field("d", 'd', 255, 255)
                              .Build());
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.fields.size(), 4u);
  EXPECT_EQ(d.offset, 32u + 4 * 32 + 1);
  EXPECT_EQ(d.fields[0].Name(), "NAMEFILLS11");
  EXPECT_EQ(d.fields[1].Name(), "AB");
  EXPECT_EQ(d.fields[1].Type(), 'N');
  EXPECT_EQ(d.fields[1].Width(), 8);
  EXPECT_EQ(d.fields[1].Decimals(), 2);
  EXPECT_EQ(d.fields[3].Type(), 'd');
  EXPECT_EQ(d.fields[3].Width(), 255);
  EXPECT_EQ(d.fields[3].Decimals(), 255);
}

TEST(ReadFieldDescriptors, NameStopsAtFirstNulAndKeepsTheRawBytes) {
  std::string table = TableBuilder().Field("AB", 'C', 1).Build();
  table = SetByte(table, 32 + 5, 'Z');  // behind the NUL
  Descriptors d = ReadAll(table);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.fields[0].Name(), "AB");
  EXPECT_EQ(d.fields[0].bytes[5], 'Z');
}

TEST(ReadFieldDescriptors, TerminatorBlockMayBeCutByTheEndOfTheFile) {
  std::string table = TableBuilder().Field("A", 'C', 1).EofMarker(false).Build();
  ASSERT_EQ(table.size(), 65u);  // the terminator is the last byte
  Descriptors d = ReadAll(table);
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.offset, 65u);
}

// A file that ends inside the descriptor array, before any block that starts
// with 0x0D, is not read as a table.
TEST(ReadFieldDescriptors, FileEndingInsideTheDescriptorsIsNoTable) {
  std::string table = TableBuilder().Field("A", 'C', 1).Field("B", 'C', 1).Build();
  for (size_t size : {32u, 33u, 63u, 64u, 80u, 96u}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(ReadAll(Cut(table, size)).ok);
  }
  EXPECT_TRUE(ReadAll(Cut(table, 97)).ok);
}

// Where the records start: the header length when it is plausible, else right
// after the terminator byte.
TEST(ReadFieldDescriptors, DataOffsetFollowsTheHeaderLengthWhenItCan) {
  struct Case {
    const char* name;
    std::string table;
    uint64_t offset;
  };
  const TableBuilder one = TableBuilder().Field("A", 'C', 1).Record({"x"});
  const Case cases[] = {
      {"header length right after the terminator", TableBuilder(one).Build(), 65},
      {"Clipper: a 0x00 after the terminator", TableBuilder(one).ExtraHeaderBytes(std::string(1, '\0')).Build(), 66},
      {"FoxPro: a 263-byte block", TableBuilder(one).ExtraHeaderBytes(std::string(263, '\0')).Build(), 65 + 263},
      {"header length inside the descriptors", TableBuilder(one).HeaderLength(40).Build(), 65},
      {"header length 0", TableBuilder(one).HeaderLength(0).Build(), 65},
      {"header length past the end of the file", TableBuilder(one).HeaderLength(5000).Build(), 65},
      {"header length at the end of the file", TableBuilder(one).EofMarker(false).HeaderLength(67).Build(), 67},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Descriptors d = ReadAll(c.table);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.fields.size(), 1u);
    EXPECT_EQ(d.offset, c.offset);
  }
}

// Older writers end the descriptor array with a line feed.
TEST(ReadFieldDescriptors, LineFeedEndsTheDescriptorsToo) {
  std::string table = TableBuilder().Field("A", 'C', 1).Field("B", 'C', 2).Record({"x", "yz"}).Build();
  table = SetByte(table, kHeaderSize + 2 * kFieldSize, kDescriptorsEndLineFeed);
  Descriptors d = ReadAll(table);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.fields.size(), 2u);
  EXPECT_EQ(d.offset, 97u);
}

// What a field holds, and whether its bytes are text to translate, by its
// letter and width, and in a Visual FoxPro table (0x30) by its flags too.
TEST(KindOf, LetterWidthAndFlags) {
  struct Case {
    char type;
    uint8_t width;
    uint8_t flags;
    uint8_t version;
    FieldKind kind;
    bool text;
  };
  constexpr uint8_t v3 = kVersionDbase3, vfp = 0x30;
  const Case cases[] = {
      {'C', 10, 0, v3, FieldKind::kCharacter, true},   {'N', 5, 0, v3, FieldKind::kNumber, true},
      {'F', 20, 0, v3, FieldKind::kFloat, true},       {'L', 1, 0, v3, FieldKind::kLogical, true},
      {'D', 8, 0, v3, FieldKind::kDate, true},         {'I', 4, 0, v3, FieldKind::kInteger, false},
      {'+', 4, 0, v3, FieldKind::kInteger, false},     {'^', 8, 0, v3, FieldKind::kBigInt, false},
      {'Y', 8, 0, v3, FieldKind::kCurrency, false},    {'B', 8, 0, v3, FieldKind::kDouble, false},
      {'T', 8, 0, v3, FieldKind::kTimestamp, false},   {'@', 8, 0, v3, FieldKind::kTimestamp, false},
      {'=', 8, 0, v3, FieldKind::kTimestamp, false},   {'I', 8, 0, v3, FieldKind::kOther, true},
      {'T', 4, 0, v3, FieldKind::kOther, true},        {'c', 5, 0, v3, FieldKind::kOther, true},
      // Memos: a block number of 10 digits (text) or 4 bytes (binary).
      {'M', 10, 0, v3, FieldKind::kMemo, true},        {'M', 4, 0, vfp, FieldKind::kMemo, false},
      {'M', 8, 0, v3, FieldKind::kOther, true},        {'B', 10, 0, v3, FieldKind::kBinaryMemo, true},
      {'G', 10, 0, v3, FieldKind::kBinaryMemo, true},  {'P', 10, 0, v3, FieldKind::kBinaryMemo, true},
      {'G', 4, 0, vfp, FieldKind::kBinaryMemo, false}, {'W', 4, 0, vfp, FieldKind::kBinaryMemo, false},
      {'W', 10, 0, v3, FieldKind::kOther, true},
      {'M', 4, kFieldBinary, vfp, FieldKind::kBinaryMemo, false},
      // Visual FoxPro's flags count in its tables only.
      {'V', 12, 0, vfp, FieldKind::kVarText, true},    {'V', 12, kFieldBinary, vfp, FieldKind::kVarBinary, false},
      {'Q', 8, 0, vfp, FieldKind::kVarBinary, false},  {'V', 12, 0, v3, FieldKind::kOther, true},
      {'Q', 8, 0, v3, FieldKind::kOther, true},        {'0', 2, kFieldSystem, vfp, FieldKind::kSystem, false},
      {'0', 2, kFieldSystem, v3, FieldKind::kOther, true},
      {'C', 6, kFieldBinary, vfp, FieldKind::kCharacter, false}, {'C', 6, kFieldBinary, v3, FieldKind::kCharacter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << int{c.width} << " flags " << int{c.flags} << " version " << int{c.version});
    const DbfField field = MakeField("F", c.type, c.width, 0, c.flags, c.version);
    EXPECT_EQ(KindOf(field), c.kind);
    EXPECT_EQ(IsText(field), c.text);
    EXPECT_EQ(IsBinary(c.kind), c.kind >= FieldKind::kInteger && c.kind <= FieldKind::kTimestamp);
  }
}

// A table of `n` records of 100 bytes: one C field holding the record's number.
TableBuilder Numbered(int n) {
  TableBuilder b;
  b.Field("ID", 'C', 99);
  for (int i = 0; i < n; ++i) b.Record({std::to_string(i)});
  return b;
}

// Records are read at their own positions: a file that got shorter after the
// set-up ends the area at the last whole record, and never shifts a record.
TEST(DataArea, FileShorterThanAtSetUpEndsAtTheLastWholeRecord) {
  class Shrunk : public MemoryInput {
   public:
    Shrunk(std::string bytes, uint64_t size) : MemoryInput(std::move(bytes)), size_(size) {}
    uint64_t Size() override { return size_; }

   private:
    uint64_t size_;
  };
  const std::string table = Numbered(2500).Build();
  const size_t offset = Numbered(0).DataOffset();
  Shrunk in(Cut(table, offset + 1500 * 100 + 50), table.size());
  const DbfHeader header = ReadTableHeader(in);
  FieldList fields;
  uint64_t data_offset = 0;
  ASSERT_TRUE(ReadFieldDescriptors(in, header, &fields, &data_offset));
  DataArea area(in, header, data_offset);
  EXPECT_EQ(area.Records(), 2500u);
  std::string got;
  uint8_t* records = nullptr;
  size_t count = 0;
  while (area.NextChunk(&records, &count)) got.append(reinterpret_cast<char*>(records), count * 100);
  EXPECT_EQ(got, table.substr(offset, 1500 * 100));
}

// What the area converts, and what the header counts that the file lacks:
// records the count names past the end of the file (a record cut short among
// them) are missing; records past the count are not, and a count of 2^31 or
// more is no count.
TEST(DataArea, RecordsMissingAreTheCountedOnesTheFileLacks) {
  struct Case {
    const char* name;
    std::string table;
    uint64_t records, missing, past_count;
  };
  const size_t offset = Numbered(0).DataOffset();
  const std::string ten = Numbered(10).Build();
  const Case cases[] = {
      {"whole", ten, 10, 0, 0},
      {"cut after 6 records", Cut(ten, offset + 6 * 100), 6, 4, 0},
      {"cut inside the 7th record", Cut(ten, offset + 6 * 100 + 50), 6, 4, 0},
      {"no records left", Cut(ten, offset), 0, 10, 0},
      {"a count above the records", Numbered(10).RecordCount(25).Build(), 10, 15, 0},
      {"a count below the records", Numbered(10).RecordCount(4).Build(), 4, 0, 6},
      {"a count of 2^31", Numbered(10).RecordCount(0x80000000u).Build(), 0, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryInput in(c.table);
    const DbfHeader header = ReadTableHeader(in);
    FieldList fields;
    uint64_t data_offset = 0;
    ASSERT_TRUE(ReadFieldDescriptors(in, header, &fields, &data_offset));
    const DataArea area(in, header, data_offset);
    EXPECT_EQ(area.Records(), c.records);
    EXPECT_EQ(area.RecordsMissing(), c.missing);
    EXPECT_EQ(area.RecordsPastCount(), c.past_count);
  }
}

TEST(IsVersion3Layout, EveryVersionByte) {
  const std::vector<int> same = {0x03, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83, 0x8B, 0xCB, 0xF5, 0xFB};
  for (int v = 0; v < 256; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(IsVersion3Layout(static_cast<uint8_t>(v)), std::find(same.begin(), same.end(), v) != same.end());
  }
}

}  // namespace

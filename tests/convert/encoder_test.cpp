#include "convert/encoder.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <random>

#include "base/trim.h"
#include "memory_files.h"
#include "table_builder.h"
#include "text/codepage.h"

namespace {

// Converts one record (deletion flag included) with the given fields.
// The characters written as '?' go to `log` when one is given.
std::string Convert(const FieldList& fields, const std::string& record, Layout layout = Layout::kPacked,
                    CodePage text = CodePage::k866, CarryLog* log = nullptr) {
  MemoryOutput out;
  {
    OutBuffer buffer(out, 4096);
    RecordPlan plan(TableSchema(fields, layout, EncodingOf(text)), static_cast<uint16_t>(record.size()));
    std::string copy = record;  // encoding translates the bytes in place
    EncodeRecords(reinterpret_cast<uint8_t*>(&copy[0]), 1, plan, buffer, 1, log);
    buffer.Flush();
    EXPECT_EQ(out.bytes.size(), plan.RecordBytes());
  }
  return out.bytes;
}

std::string Hex(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST(EncodeRecords, WorkedExample) {
  FieldList fields = {MakeField("NAME", 'C', 5), MakeField("AGE", 'N', 3), MakeField("SUM", 'N', 8, 2)};
  std::string record = " " + Dos("Иван") + "  42   12.50";
  ASSERT_EQ(record.size(), 17u);
  EXPECT_EQ(Hex(Convert(fields, record)), "05 00 C8 E2 E0 ED 20 2A 00 E2 04 00 00");
}

TEST(EncodeRecords, LengthWordIsTheWidthNotTheText) {
  FieldList fields = {MakeField("T", 'C', 20)};
  EXPECT_EQ(Convert(fields, " ABC" + std::string(17, ' ')), U16(20) + "ABC" + std::string(17, ' '));
}

TEST(EncodeRecords, NulBytesDoNotShortenAField) {
  FieldList fields = {MakeField("T", 'C', 4)};
  EXPECT_EQ(Convert(fields, std::string(" A\0B\0", 5)), U16(4) + std::string("A\0B\0", 4));
}

TEST(EncodeRecords, FieldKindsFollowEachOtherDirectly) {
  FieldList fields = {MakeField("C0", 'C', 0), MakeField("L", 'L', 1), MakeField("N", 'N', 5),
                      MakeField("D", 'D', 8), MakeField("x", 'c', 2), MakeField("N4", 'N', 4)};
  EXPECT_EQ(Convert(fields, " T  -1219991231zz  77"),
            U16(0) + U32(0xFFFFFFF4) + U16(8) + "19991231" + U16(2) + "zz" + U16(77));
}

TEST(PackedNumber, WidthDecidesTwoOrFourBytes) {
  struct Case {
    uint8_t width;
    const char* text;
    std::string bytes;
  };
  const Case cases[] = {
      {3, "   ", "\xFF\xFF"},
      {4, "-123", U16(static_cast<uint16_t>(-123))},
      {4, "9999", U16(9999)},
      {5, "-12", "\xF4\xFF\xFF\xFF"},
      {5, "99999", U32(99999)},
      {3, "999", U16(999)},
      {10, "9999999999", U32(0xFFFFFFFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " width " << int{c.width});
    std::string text(c.text);
    text.resize(c.width, ' ');
    EXPECT_EQ(Hex(Convert({MakeField("N", 'N', c.width)}, " " + text)), Hex(c.bytes));
  }
}

// Every byte, alone and in texts of every length and position (the text loop
// has a fast form for letters), comes out as the table says.
TEST(Cp866ToWin1251, TextConversionFollowsTheTable) {
  auto expect = [](uint8_t b) { return kCp866ToWin1251[b]; };
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (size_t width : {1u, 7u, 16u, 33u, 255u}) {
    for (size_t start = 0; start < 256; start += width) {
      std::string text = all.substr(start, width);
      text.resize(width, 'a');
      std::string want = U16(static_cast<uint16_t>(width));
      for (char c : text) want += static_cast<char>(expect(static_cast<uint8_t>(c)));
      ASSERT_EQ(Hex(Convert({MakeField("T", 'C', static_cast<uint8_t>(width))}, " " + text)), Hex(want))
          << "width " << width << " from " << start;
    }
  }
}

TEST(Cp866ToWin1251, CharacterFieldsAreTranslatedOnceAndOthersPassThrough) {
  std::string in = "\x80\xAF\xE0\xEF\xA1\x41\x20\xB3\xB8\xF0\xFF\xF1\x00";
  std::string want = "\xC0\xEF\xF0\xFF\xE1\x41\x20\xB3\xB8\xA8\xA0\xB8";
  want += '\0';
  in += '\0';
  ASSERT_EQ(in.size(), 13u);
  EXPECT_EQ(Hex(Convert({MakeField("T", 'C', 13)}, " " + in)), Hex(U16(13) + want));
  // The same bytes in a field of another type are translated the same way,
  // a memo field of any width too: a dBASE III table's block number is text.
  EXPECT_EQ(Hex(Convert({MakeField("T", 'M', 13)}, " " + in)), Hex(U16(13) + want));
  EXPECT_EQ(Hex(Convert({MakeField("T", 'M', 4)}, " " + in.substr(0, 4))), Hex(U16(4) + want.substr(0, 4)));
  EXPECT_EQ(Hex(Convert({MakeField("T", 'M', 10)}, " " + in.substr(0, 10))), Hex(U16(10) + want.substr(0, 10)));
}

// ---- the aligned layout ----------------------------------------------------------

TEST(AlignedLayout, ServerOffsets) {
  FieldList fields = {MakeField("A", 'C', 3), MakeField("B", 'N', 12), MakeField("C", 'N', 3),
                      MakeField("D", 'C', 4)};
  std::string record = " abc" + std::string(11, ' ') + "7" + " -5" + "wxyz";
  std::string expected = U16(3) + "abc" + std::string(7, '\0') + U64(7) + U16(static_cast<uint16_t>(-5)) +
                         U16(4) + "wxyz";
  ASSERT_EQ(expected.size(), 28u);
  EXPECT_EQ(Hex(Convert(fields, record, Layout::kAligned)), Hex(expected));
}

TEST(AlignedLayout, WorkedExample) {
  FieldList fields = {MakeField("NAME", 'C', 5), MakeField("AGE", 'N', 3), MakeField("SUM", 'N', 8, 2)};
  std::string record = " " + Dos("Иван") + "  42   12.50";
  std::string expected = U16(5) + "\xC8\xE2\xE0\xED " + std::string(1, '\0') + U16(42) +
                         std::string(2, '\0') + U32(1250);
  ASSERT_EQ(expected.size(), 16u);
  EXPECT_EQ(Hex(Convert(fields, record, Layout::kAligned)), Hex(expected));
}

TEST(AlignedLayout, NullFlagAreaDecidesWhereBigintsFall) {
  // One text column then a BIGINT: the image starts at 4*ceil(columns/32).
  // With 1-32 columns the text sits at 4 and the BIGINT at 8 (a gap of 1);
  // with 33-64 columns the text sits at 8 and the BIGINT at 16 (a gap of 5).
  for (int columns : {2, 32, 33, 64, 65}) {
    SCOPED_TRACE(columns);
    FieldList fields = {MakeField("T", 'C', 1), MakeField("B", 'N', 10)};
    for (int i = 2; i < columns; ++i) fields.push_back(MakeField("X", 'N', 4));
    std::string record = " t" + std::string(9, ' ') + "1" + std::string(4 * (columns - 2), ' ');
    std::string out = Convert(fields, record, Layout::kAligned);
    size_t flags = 4 * ((columns + 31) / 32);
    size_t gap = flags % 8 == 4 ? 1 : 5;
    EXPECT_EQ(out.substr(0, 3 + gap + 8), U16(1) + "t" + std::string(gap, '\0') + U64(1));
  }
}

TEST(AlignedLayout, EmptyTextColumnHoldsTheEmptyString) {
  FieldList fields = {MakeField("E", 'C', 0), MakeField("L", 'L', 1)};
  // The empty text takes 3 bytes (length word and one byte); the next length
  // word is aligned to 2, after one zero byte.
  EXPECT_EQ(Convert(fields, " T", Layout::kAligned), U16(0) + std::string(2, '\0') + U16(1) + "T");
}

TEST(AlignedLayout, NumbersThatDoNotFitAreMinusOne) {
  FieldList fields = {MakeField("S", 'N', 4, 2), MakeField("I", 'N', 9, 0)};
  EXPECT_EQ(Convert(fields, " 99.9abcdefghi", Layout::kAligned),
            U16(9990) + std::string(2, '\0') + U32(0xFFFFFFFF));
  EXPECT_EQ(Convert(fields, " 9999999999999", Layout::kAligned),
            U16(0xFFFF) + std::string(2, '\0') + U32(999999999));
}

// ---- the binary types that Harbour and FoxPro write -------------------------------

// An 8-byte timestamp field: Julian day number, then milliseconds since midnight.
std::string Stamp(uint32_t day, uint32_t ms) { return U32(day) + U32(ms); }

std::string F64(double v) {
  uint64_t bits;
  memcpy(&bits, &v, 8);
  return U64(bits);
}

// One table with every binary type between text fields holding letters: the
// binary bytes (some of them 0x80 and up) are copied, the text around them is
// translated.
TEST(BinaryTypes, BothLayouts) {
  FieldList fields = {MakeField("A", 'C', 2),  MakeField("I", 'I', 4), MakeField("P", '+', 4),
                      MakeField("G", '^', 8),  MakeField("Y", 'Y', 8, 4), MakeField("B", 'B', 8),
                      MakeField("T", 'T', 8),  MakeField("Z", 'C', 1)};
  const std::string i = U32(static_cast<uint32_t>(-200)), plus = U32(128), big = U64(0x8081828384858687ull);
  const std::string money = U64(static_cast<uint64_t>(-123456)), dbl = F64(-2.5);
  const std::string stamp = Stamp(2460657, 45296789);  // 2024-12-12 12:34:56.789
  const std::string record = " \x80\xA0" + i + plus + big + money + dbl + stamp + "\xE0";

  EXPECT_EQ(Hex(Convert(fields, record)),
            Hex(U16(2) + "\xC0\xE0" + U16(4) + i + U16(4) + plus + U16(8) + big + U16(8) + money + U16(8) + dbl +
                U16(8) + stamp + U16(1) + "\xF0"));

  // Aligned: behind the null flags (4 bytes) A, I, + and ^ fall at image
  // offsets 4, 8, 12 and 16 with no gap, Y at 24, B at 32, T (VarChar(23)) at
  // 40, and Z after a gap of one byte at 66.
  EXPECT_EQ(Hex(Convert(fields, record, Layout::kAligned)),
            Hex(U16(2) + "\xC0\xE0" + i + plus + big + money + dbl + U16(23) +
                "2024-12-12 12:34:56.789" + std::string(1, '\0') + U16(1) + "\xF0"));
}

TEST(BinaryTypes, TimestampText) {
  struct Case {
    std::string bytes;
    const char* text;  // nullptr: the empty string
  };
  const Case cases[] = {
      {Stamp(2460657, 45296789), "2024-12-12 12:34:56.789"},
      {Stamp(2451545, 0), "2000-01-01 00:00:00.000"},
      {Stamp(2451604, 86399999), "2000-02-29 23:59:59.999"},
      {Stamp(1721426, 0), "0001-01-01 00:00:00.000"},
      {Stamp(5373484, 1), "9999-12-31 00:00:00.001"},
      {Stamp(2400001, 0), "1858-11-17 00:00:00.000"},
      {std::string(8, '\0'), nullptr},
      {std::string(8, ' '), nullptr},
      {Stamp(1721425, 0), nullptr},         // before the year 1
      {Stamp(5373485, 0), nullptr},         // after 9999
      {Stamp(2451545, 86400000), nullptr},  // no such time of day
      {Stamp(0xFFFFFFFF, 0), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    char out[kTimestampTextSize];
    const bool any = TimestampText(reinterpret_cast<const uint8_t*>(c.bytes.data()), out);
    EXPECT_EQ(any, c.text != nullptr);
    if (any && c.text) {
      EXPECT_EQ(std::string(out, kTimestampTextSize), c.text);
    }
    const std::string expected =
        c.text ? U16(23) + c.text : U16(0) + std::string(kTimestampTextSize, '\0');
    EXPECT_EQ(Hex(Convert({MakeField("T", '@', 8)}, " " + c.bytes, Layout::kAligned)), Hex(expected));
  }
}

// F holds a number as text: the aligned layout reads it like N; the packed
// layout writes it as text.
TEST(BinaryTypes, FloatFieldsAreNumbersInTheAlignedLayout) {
  FieldList fields = {MakeField("F", 'F', 8, 2)};
  EXPECT_EQ(Convert(fields, "    -1.25", Layout::kAligned), U32(static_cast<uint32_t>(-125)));
  EXPECT_EQ(Convert(fields, "    -1.25"), U16(8) + "   -1.25");
}

// A table whose text is Windows-1251 already is copied as it is.
TEST(CodePages, Windows1251TextIsNotTranslated) {
  FieldList fields = {MakeField("A", 'C', 4), MakeField("I", 'I', 4)};
  const std::string record = std::string(" \xC0\xE0\xB9\xFF") + U32(0x80A0E0F0);
  EXPECT_EQ(Convert(fields, record, Layout::kPacked, CodePage::k1251),
            U16(4) + "\xC0\xE0\xB9\xFF" + U16(4) + U32(0x80A0E0F0));
  EXPECT_EQ(Convert(fields, record, Layout::kPacked, CodePage::k866),
            U16(4) + "\xC0\xF0\xB9\xA0" + U16(4) + U32(0x80A0E0F0));  // 0xB9 is box drawing
}

// A Visual FoxPro V value: its length byte (when _NullFlags says the length
// is in the last byte) is read before the text is translated, and only the
// value's bytes are mapped, counted and repaired.
TEST(CodePages, VarTextLengthIsNoText) {
  struct Case {
    const char* name;
    CodePage page;
    uint8_t width;
    std::string value;  // shorter than width - 1: its length goes into the last byte
    std::string want;
    uint64_t replaced;
  };
  const std::string e_acute(128, '\xE9');
  const Case cases[] = {
      {"1252, 129 bytes, one no character", CodePage::k1252, 200, e_acute + "\x81", e_acute + "?", 1},
      {"866, 150 bytes", CodePage::k866, 200, std::string(150, '\x80'), std::string(150, '\xC0'), 0},
      {"866, full width", CodePage::k866, 3, "\x80\xAF\x96", "\xC0\xEF\xD6", 0},
      {"UTF-8, broken tail", CodePage::kUtf8, 12, "\xD0\xB6\xD0\xB6\xD0", "\xD0\xB6\xD0\xB6?", 1},
      {"UTF-8, broken tail, full width", CodePage::kUtf8, 3, "\xD0\xB6\xD0", "\xD0\xB6?", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldList fields = {MakeField("V", 'V', c.width, 0, 0, 0x30),
                              MakeField("_NullFlags", '0', 1, 0, kFieldSystem | kFieldBinary, 0x30)};
    const bool full = c.value.size() == c.width;
    std::string field = c.value + std::string(c.width - c.value.size(), ' ');
    if (!full) field.back() = static_cast<char>(c.value.size());
    CarryLog log;
    const std::string out =
        Convert(fields, " " + field + std::string(1, full ? '\0' : '\1'), Layout::kAligned, c.page, &log);
    std::string want = U16(static_cast<uint16_t>(c.want.size())) + c.want;
    want.resize(out.size(), '\0');
    EXPECT_EQ(Hex(out), Hex(want));
    EXPECT_EQ(log.Replaced(), c.replaced);
  }
}

// The steps compiled for a table write what the fields' own readers write,
// value for value: records of numbers in every shape (plain, signed, with
// too many or too few decimals, out of range, exponents, blanks, stray
// characters) and text, some records deleted, encoded whole (the compiled
// steps) and through a buffer smaller than a record (field by field), in
// every layout, with fields in shuffled order and widths.
TEST(EncodeRecords, CompiledStepsWriteWhatTheFieldReadersWrite) {
  std::mt19937 rng(29);
  const char* pieces[] = {" ", "-", "+", ".", "0", "1", "5", "9", "e", "E", "x", "\0", "12", "99999", "-7.25"};
  for (int table = 0; table < 60; ++table) {
    FieldList fields;
    const int count = 2 + static_cast<int>(rng() % 8);
    for (int i = 0; i < count; ++i) {
      const uint8_t width = static_cast<uint8_t>(1 + rng() % 20);
      const uint8_t decimals = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng() % (width + 2));
      if (rng() % 3 == 0) fields.push_back(MakeField("C" + std::to_string(i), 'C', width));
      else fields.push_back(MakeField("N" + std::to_string(i), 'N', width, decimals));
    }
    size_t length = 1;
    for (const DbfField& f : fields) length += f.Width();
    std::string records;
    const size_t n = 40;
    for (size_t r = 0; r < n; ++r) {
      records += rng() % 9 == 0 ? '*' : ' ';
      for (const DbfField& f : fields) {
        std::string v;
        if (rng() % 4 == 0) {  // a plain number, right-aligned
          const int d = f.Decimals();
          v = std::to_string(static_cast<long long>(rng() % 2000000) - 1000000);
          if (d > 0 && rng() % 2) v += "." + std::string(static_cast<size_t>(rng() % (d + 2)), static_cast<char>('0' + rng() % 10));
        } else {
          while (v.size() < f.Width() && rng() % 6 != 0) v += pieces[rng() % (sizeof pieces / sizeof *pieces)];
        }
        if (v.size() > f.Width()) v.resize(f.Width());
        records += std::string(f.Width() - v.size(), ' ') + v;
      }
    }
    for (Layout layout : {Layout::kPacked, Layout::kAligned, Layout::kLoad}) {
      SCOPED_TRACE(testing::Message() << "table " << table << " layout " << static_cast<int>(layout));
      const RecordPlan plan(TableSchema(fields, layout), static_cast<uint16_t>(length));
      std::string whole_in = records, split_in = records;
      MemoryOutput whole, split;
      CarryLog whole_log, split_log;
      {
        OutBuffer buffer(whole, 1 << 16);
        EncodeRecords(reinterpret_cast<uint8_t*>(&whole_in[0]), n, plan, buffer, 1, &whole_log);
        buffer.Flush();
      }
      {
        OutBuffer buffer(split, plan.MaxFieldBytes());
        ASSERT_LT(buffer.Capacity(), plan.RecordBytes());
        EncodeRecords(reinterpret_cast<uint8_t*>(&split_in[0]), n, plan, buffer, 1, &split_log);
        buffer.Flush();
      }
      EXPECT_EQ(Hex(whole.bytes), Hex(split.bytes));
      EXPECT_EQ(whole_log.Counts(), split_log.Counts());
      EXPECT_EQ(whole_log.EmptyFlags(), split_log.EmptyFlags());
    }
  }
}

// ---- the load layout --------------------------------------------------------------

// One record of every kind the load layout has: each value in the server's
// type at its alignment, text's length without its trailing blanks, and the
// flag bytes last (deletion first, then one a column: 1 for an empty or
// invalid value).
TEST(LoadLayout, RecordWithFlags) {
  FieldList fields = {MakeField("C", 'C', 3),  MakeField("N", 'N', 5, 1), MakeField("W", 'N', 20),
                      MakeField("D", 'D', 8),  MakeField("L", 'L', 1),    MakeField("T", 'T', 8),
                      MakeField("B", 'B', 8)};
  const std::string nan = U64(0x7FF8000000000000ull);
  auto record = [&](const std::string& c, const std::string& n, const std::string& w, const std::string& d, char l,
                    const std::string& t, const std::string& b) {
    return " " + c + n + w + d + std::string(1, l) + t + b;
  };
  // Null flags 4 (16 columns: 7 and 8 flag bytes); C at 4 (5 bytes), N at
  // 12, W at 16, D at 24, L at 28 (one byte), T at 32, B at 40, flags (8
  // bytes) at 48.
  const std::string full = Convert(fields, record("abc", " 12.5", std::string(18, ' ') + "-2", "20000101", 'y',
                                                  U32(2451545) + U32(1000), F64(1.5)),
                                   Layout::kLoad);
  EXPECT_EQ(Hex(full), Hex(U16(3) + "abc" + std::string(3, '\0') + U32(125) + U64(0xC000000000000000ull) +
                           U32(51544) + "\x01" + std::string(3, '\0') + U32(51544) + U32(10000) + F64(1.5) +
                           std::string(8, '\0')));
  const std::string empty = Convert(fields, record("a  ", "  abc", std::string(20, ' '), "20230230", '?',
                                                   std::string(8, '\0'), nan),
                                    Layout::kLoad);
  EXPECT_EQ(Hex(empty), Hex(U16(1) + "a  " + std::string(3, '\0') + U32(0) + U64(0) + U32(0) +
                            std::string(4, '\0') + U64(0) + U64(0) + std::string(2, '\0') + std::string(6, '\x01')));
  // Text of blanks only is the empty string: a length of 0.
  EXPECT_EQ(Hex(Convert({MakeField("C", 'C', 11)}, std::string(12, ' '), Layout::kLoad).substr(0, 2)), Hex(U16(0)));
}

// The load layout's length word of text: the bytes up to the last one that
// is no blank, whatever the width and wherever the text ends (a zero byte or
// a byte above 0x7F is text too).
TEST(LoadLayout, TextLengthLeavesOnlyTrailingBlanksOut) {
  for (const uint8_t width : std::initializer_list<uint8_t>{1, 2, 7, 8, 9, 15, 16, 17, 24, 30, 40, 254}) {
    for (size_t used = 0; used <= width; ++used) {
      for (char last : {'x', '\0', '\xA0'}) {
        SCOPED_TRACE(testing::Message() << "width " << int{width} << ", " << used << " bytes of text");
        std::string text = std::string(used, ' ');
        if (used > 0) text[used - 1] = last;
        if (used > 2) text[0] = 'a';
        const std::string out = Convert({MakeField("C", 'C', width)}, " " + text + std::string(width - used, ' '),
                                        Layout::kLoad);
        EXPECT_EQ(Hex(out.substr(0, 2)), Hex(U16(static_cast<uint16_t>(used))));
      }
    }
  }
}

// The load leaves the records marked deleted out of its data file: the
// records written are counted, the values not read of every record go to the
// log, and the log keeps the flag bytes set in the records written only.
TEST(LoadLayout, LeavesDeletedRecordsOut) {
  const FieldList fields = {MakeField("N", 'N', 3), MakeField("D", 'D', 8), MakeField("C", 'C', 2)};
  const RecordPlan plan(TableSchema(fields, Layout::kLoad), 14);
  struct Case {
    const char* name;
    std::vector<std::string> records;
    size_t written;
    std::vector<bool> empty_flags;  // bytes 0 to 4 (4: the flag column's own)
  };
  auto rec = [](char flag, const char* n, const char* d, const char* c) { return flag + std::string(n) + d + c; };
  const Case cases[] = {
      {"none deleted", {rec(' ', " 12", "20000101", "ab"), rec(' ', "   ", "20000101", "ab")}, 2,
       {false, true, false, false, false}},
      {"the blank one deleted", {rec(' ', " 12", "20000101", "ab"), rec('*', "  x", "20000101", "ab")}, 1,
       {false, false, false, false, false}},
      {"all deleted", {rec('*', " 12", "20000101", "ab"), rec('*', "   ", "19991399", "  ")}, 0,
       {false, false, false, false, false}},
      {"one between", {rec(' ', "   ", "20000101", "ab"), rec('*', "  7", "xxxxxxxx", "ab"),
                       rec(' ', "  5", "        ", "  ")}, 2, {false, true, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string records;
    for (const std::string& r : c.records) records += r;
    MemoryOutput out;
    CarryLog log;
    size_t written = 0;
    {
      OutBuffer buffer(out, 4096);
      written = EncodeRecords(reinterpret_cast<uint8_t*>(&records[0]), c.records.size(), plan, buffer, 1, &log);
      buffer.Flush();
    }
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(out.bytes.size(), c.written * plan.RecordBytes());
    EXPECT_EQ(log.EmptyFlags(), c.empty_flags);
    // Each row written is its record's encoding, in order.
    size_t row = 0;
    for (const std::string& r : c.records) {
      if (r[0] == '*') continue;
      std::string one = r;
      MemoryOutput alone;
      {
        OutBuffer buffer(alone, 4096);
        EncodeRecords(reinterpret_cast<uint8_t*>(&one[0]), 1, plan, buffer);
        buffer.Flush();
      }
      EXPECT_EQ(Hex(out.bytes.substr(row++ * plan.RecordBytes(), plan.RecordBytes())), Hex(alone.bytes));
    }
  }
  // The values of a deleted record that cannot be read still go to the log.
  std::string deleted = rec('*', "  x", "20001399", "ab");
  CarryLog log;
  std::vector<uint8_t> room(plan.RecordBytes());
  EXPECT_EQ(EncodeRecords(reinterpret_cast<uint8_t*>(&deleted[0]), 1, plan, room.data(), 1, &log), 0u);
  EXPECT_EQ(log.Counts().size(), 2u);
}

}  // namespace

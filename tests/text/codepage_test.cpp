#include "text/codepage.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "iconv_text.h"
#include "text/codepage_assigned.h"
#include "text/utf8.h"

namespace {

// The chunk is translated as a whole, numeric fields included; that is safe
// because every byte that changes, and everything it becomes, is 0x80 or
// above, where no number has a character.
TEST(Cp866ToWin1251, ChangesOnlyHighBytesIntoHighBytes) {
  for (int b = 0; b < 256; ++b) {
    if (kCp866ToWin1251[b] == b) continue;
    EXPECT_GE(b, 0x80);
    EXPECT_GE(kCp866ToWin1251[b], 0x80) << b;
  }
}

// Every byte against the system's own converter: what iconv translates, the
// table translates the same; what iconv cannot put into Windows-1251 (box
// drawing, √, ■) stays as it is. 0xF9 is the one exception: iconv reads it as
// the bullet operator, which Windows-1251 lacks, and the table gives it as the
// bullet 0x95, the same dot as users see it.
TEST(Cp866ToWin1251, EveryByteAgreesWithIconv) {
  iconv_t cd = iconv_open("CP1251", "CP866");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int translated = 0;
  for (int b = 0; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    char in = static_cast<char>(b), out = 0;
    char* pin = &in;
    char* pout = &out;
    size_t nin = 1, nout = 1;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool converted = iconv(cd, &pin, &nin, &pout, &nout) != static_cast<size_t>(-1);
    if (b == 0xF9) {
      EXPECT_FALSE(converted);
      EXPECT_EQ(kCp866ToWin1251[b], 0x95);
    } else if (converted) {
      EXPECT_EQ(kCp866ToWin1251[b], static_cast<uint8_t>(out));
      translated += kCp866ToWin1251[b] != b;
    } else {
      EXPECT_EQ(kCp866ToWin1251[b], b);
    }
  }
  EXPECT_EQ(translated, 64 + 2 + 4 + 2 + 1 + 3 + 1);  // letters, Ё ё, Є є Ї ї, Ў ў, °, · № ¤, NBSP
  iconv_close(cd);
}

// The fast form against the table, for every length and starting position
// (the 32-byte blocks and the bytes left over).
TEST(TranslateCp866ToWin1251, FollowsTheTableAtEveryOffset) {
  std::mt19937 rng(1251);
  std::string bytes(300, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  for (size_t start = 0; start < 40; ++start) {
    for (size_t n : {0u, 1u, 31u, 32u, 33u, 64u, 100u, 255u}) {
      std::string text = bytes.substr(start, n);
      std::string want = text;
      for (char& c : want) c = static_cast<char>(kCp866ToWin1251[static_cast<uint8_t>(c)]);
      TranslateCp866ToWin1251(reinterpret_cast<uint8_t*>(&text[0]), text.size());
      ASSERT_EQ(text, want) << "from " << start << ", " << n << " bytes";
    }
  }
}

// Letters only, 64 bytes in a row (two 32-byte blocks): А to п move up by
// 0x40, р to я by 0x10.
TEST(TranslateCp866ToWin1251, LettersOnly) {
  std::string letters, want;
  for (int b = 0x80; b < 0xB0; ++b) letters += static_cast<char>(b), want += static_cast<char>(b + 0x40);
  for (int b = 0xE0; b < 0xF0; ++b) letters += static_cast<char>(b), want += static_cast<char>(b + 0x10);
  TranslateCp866ToWin1251(reinterpret_cast<uint8_t*>(&letters[0]), letters.size());
  EXPECT_EQ(letters, want);
}

TEST(Cp866FromUtf8, ConvertsTheTextsOfTheTool) {
  EXPECT_EQ(Cp866FromUtf8("! Процесс завершен."),
            "! \x8F\xE0\xAE\xE6\xA5\xE1\xE1 \xA7\xA0\xA2\xA5\xE0\xE8\xA5\xAD.");
  EXPECT_EQ(Cp866FromUtf8("АЯапряЁё"), "\x80\x9F\xA0\xAF\xE0\xEF\xF0\xF1");
  EXPECT_EQ(Cp866FromUtf8("a—b"), "a?b");
}

// The tool's texts in a console's code page: every character a single-byte
// page has becomes its byte, one it lacks '?'; UTF-8 stays as it is, and a
// multi-byte page gets ASCII and '?'.
TEST(CodePageFromUtf8, EveryCharacterOfEveryPage) {
  for (const CodePageInfo* i = CodePagesBegin(); i != CodePagesEnd(); ++i) {
    SCOPED_TRACE(i->name);
    if (i->upper == nullptr) continue;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const uint16_t cp = i->upper[b - 0x80];
      if (cp == 0xFFFF) continue;
      std::string utf8;
      Utf8Append(cp, &utf8);
      EXPECT_EQ(CodePageFromUtf8(i->page, "a" + utf8 + "z"), std::string("a") + static_cast<char>(b) + "z") << b;
    }
  }
  EXPECT_EQ(CodePageFromUtf8(CodePage::k437, "! Процесс"), "! ???????");
  EXPECT_EQ(CodePageFromUtf8(CodePage::k1251, "! Процесс"), "! \xCF\xF0\xEE\xF6\xE5\xF1\xF1");
  EXPECT_EQ(CodePageFromUtf8(CodePage::kUtf8, "Ё\xFF"), "Ё\xFF");
  EXPECT_EQ(CodePageFromUtf8(CodePage::k932, "a Ё"), "a ?");
  EXPECT_EQ(CodePageFromUtf8(CodePage::k866, "АЯ—"), "\x80\x9F?");
}

// Code page 866's characters, its UTF-8 sizes and the strict conversions,
// against the system's converter for every byte.
TEST(Cp866Unicode, EveryByteAgreesWithIconv) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const std::optional<std::string> utf8 = Iconv("UTF-8", "CP866", byte);
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(Utf8Size(byte), utf8->size());
    std::string back;
    ASSERT_TRUE(Cp866FromUtf8Strictly(*utf8, &back));
    EXPECT_EQ(back, byte);
    EXPECT_EQ(Cp866FromUtf8(*utf8), byte);
    // Windows-1251 to code page 866: what iconv converts, the same; what it
    // cannot, refused. 0x95 (the bullet) becomes 0xF9, which iconv gives the
    // bullet operator (see above).
    const std::string in1251(1, static_cast<char>(b));
    const std::optional<std::string> expected = Iconv("CP866", "CP1251", in1251);
    std::string got;
    const bool ok = Cp866FromWin1251(in1251, &got);
    if (b == 0x95) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(got, "\xF9");
    } else {
      EXPECT_EQ(ok, expected.has_value());
      if (ok && expected) {
        EXPECT_EQ(got, *expected);
      }
    }
  }
  std::string out = "unset";
  EXPECT_FALSE(Cp866FromUtf8Strictly("\xE6\x95\xB0", &out));  // a character code page 866 lacks
  EXPECT_FALSE(Cp866FromUtf8Strictly("\xD0", &out));           // cut short
  EXPECT_FALSE(Cp866FromUtf8Strictly("\xE9\xF6", &out));       // no UTF-8
  EXPECT_EQ(out, "unset");
  EXPECT_EQ(Cp866FromUtf8("a\xE6\x95\xB0" "b"), "a?b");
}

// Every single-byte page's upper half is what iconv reads each byte as: the
// tables carry the published mappings (not 1255 and 1258, whose converters in
// glibc join points and accents to the letters before them, so a byte alone
// reads as nothing). Names, charsets and driver bytes find their page.
TEST(CodePages, TablesNamesAndDrivers) {
  const std::pair<CodePage, const char*> iconv_names[] = {
      {CodePage::k437, "CP437"},   {CodePage::k737, "CP737"},   {CodePage::k775, "CP775"},
      {CodePage::k850, "CP850"},   {CodePage::k852, "CP852"},   {CodePage::k857, "CP857"},
      {CodePage::k858, "CP858"},   {CodePage::k860, "CP860"},   {CodePage::k861, "CP861"},
      {CodePage::k862, "CP862"},   {CodePage::k863, "CP863"},   {CodePage::k865, "CP865"},
      {CodePage::k866, "CP866"},   {CodePage::k869, "CP869"},   {CodePage::k1250, "CP1250"},
      {CodePage::k1251, "CP1251"}, {CodePage::k1252, "CP1252"}, {CodePage::k1253, "CP1253"},
      {CodePage::k1254, "CP1254"}, {CodePage::k1256, "CP1256"},
      {CodePage::k1257, "CP1257"}, {CodePage::kKoi8r, "KOI8-R"}, {CodePage::kKoi8u, "KOI8-U"},
      {CodePage::kLatin1, "ISO-8859-1"},
  };
  for (const auto& [page, name] : iconv_names) {
    SCOPED_TRACE(name);
    int differ = 0;
    for (int b = 0x80; b < 0x100; ++b) {
      const std::optional<std::string> expected = Iconv("UTF-8", name, std::string(1, static_cast<char>(b)));
      std::string got;
      const bool ok = Utf8FromCodePage(page, std::string(1, static_cast<char>(b)), &got);
      // Where glibc and the published tables differ on a byte (a few
      // undefined bytes of the DOS pages), neither is checked.
      if (ok != expected.has_value() || (ok && got != *expected)) ++differ;
    }
    EXPECT_LE(differ, 2);
  }
  for (const CodePageInfo* i = CodePagesBegin(); i != CodePagesEnd(); ++i) EXPECT_EQ(InfoOf(i->page).page, i->page);
  EXPECT_EQ(CodePagesEnd() - CodePagesBegin(), static_cast<long>(CodePage::kUtf8) + 1);
  EXPECT_EQ(CodePageNamed("KOI8R"), CodePage::kKoi8r);
  EXPECT_EQ(CodePageNamed("Utf8"), CodePage::kUtf8);
  EXPECT_EQ(CodePageNamed("1259"), std::nullopt);
  EXPECT_EQ(CodePageNamed(""), std::nullopt);
  EXPECT_EQ(CodePageOfCharset("win1252"), CodePage::k1252);
  EXPECT_EQ(CodePageOfCharset("DOS866"), CodePage::k866);
  EXPECT_EQ(CodePageOfCharset("1252"), std::nullopt);
  const std::pair<uint8_t, std::optional<CodePage>> drivers[] = {
      {0x00, std::nullopt},   {0x01, CodePage::k437},  {0x02, CodePage::k850},  {0x03, CodePage::k1252},
      {0x26, CodePage::k866}, {0x57, CodePage::k1252}, {0x64, CodePage::k852},  {0x65, CodePage::k866},
      {0xC8, CodePage::k1250}, {0xC9, CodePage::k1251}, {0xCA, CodePage::k1254}, {0xCB, CodePage::k1253},
      {0x7D, CodePage::k1255}, {0x7E, CodePage::k1256}, {0x4D, CodePage::k936},  {0x7A, CodePage::k936},
      {0x7B, CodePage::k932}, {0x4E, CodePage::k949},  {0x79, CodePage::k949},  {0x4F, CodePage::k950},
      {0x78, CodePage::k950}, {0x50, CodePage::k874},  {0x7C, CodePage::k874},  {0x96, std::nullopt},
      {0xFF, std::nullopt},
  };
  for (const auto& [byte, page] : drivers) EXPECT_EQ(CodePageOfDriver(byte), page) << int{byte};
  EXPECT_TRUE(CanWrite(CodePage::k1252, 0x20AC));   // €
  EXPECT_FALSE(CanWrite(CodePage::k1252, 0x0141));  // Ł
  EXPECT_TRUE(CanWrite(CodePage::kUtf8, 0x6771));
  EXPECT_FALSE(CanWrite(CodePage::k936, 0x6771));   // no table for a double-byte page
}

// Broken multi-byte text: each byte of a broken sequence '?', whole ones kept.
TEST(RepairText, BrokenSequencesOnly) {
  struct Case {
    CodePage page;
    std::string in, out;
  };
  const Case cases[] = {
      {CodePage::kUtf8, "\xD0\x9A\xD0\xB8", "\xD0\x9A\xD0\xB8"},
      {CodePage::kUtf8, "ab\xD0", "ab?"},                     // cut at the end
      {CodePage::kUtf8, "\xE6\x9D", "??"},
      {CodePage::kUtf8, "\xC0\x80x", "??x"},                  // overlong
      {CodePage::kUtf8, "\xED\xA0\x80", "???"},               // a surrogate
      {CodePage::kUtf8, "\xF4\x90\x80\x80", "????"},          // past U+10FFFF
      {CodePage::kUtf8, "\x80" "a", "?a"},
      {CodePage::k932, "\x93\x8C\x8B\x9E", "\x93\x8C\x8B\x9E"},
      {CodePage::k932, "\xB1\x93", "\xB1?"},                  // katakana, then a cut lead byte
      {CodePage::k932, "\x81\x20", "? "},                     // no trail byte
      {CodePage::k936, "\xB1\xB1\xBE", "\xB1\xB1?"},
      {CodePage::k949, "\xB1\x30", "?0"},
      {CodePage::k950, "\xA4\xA4\xFF", "\xA4\xA4?"},
      {CodePage::k1251, "\x98\xFF", "\x98\xFF"},              // single-byte: nothing to do
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    std::string text = c.in;
    size_t differ = 0;
    for (size_t i = 0; i < c.in.size(); ++i) differ += c.in[i] != c.out[i];
    EXPECT_EQ(RepairText(c.page, reinterpret_cast<uint8_t*>(&text[0]), text.size()), differ);
    EXPECT_EQ(text, c.out);
  }
}

// Well-formed codes of the double-byte pages that Firebird's character set
// for the page has no character for: both bytes '?', counted 2, whatever the
// trail byte reads as alone ('@' of 0x85 0x40); the codes around them stay.
// Single bytes 0x80-0xFF stay where the set has a character for the byte
// alone (932's half-width katakana, 936's euro sign and 0xFF), '?' elsewhere.
TEST(RepairText, CodesWithoutACharacter) {
  struct Case {
    CodePage page;
    std::string in, out;
  };
  const Case cases[] = {
      // 932 (CP943C): rows 0x85, 0x86 and 0xEB are empty; 0xFC ends at 0xFC4B.
      {CodePage::k932, "\x85\x40", "??"},
      {CodePage::k932, "\xEB\x40", "??"},
      {CodePage::k932, "\xFC\xFC", "??"},
      {CodePage::k932, "\xFC\x4B\xFC\x4C", "\xFC\x4B??"},
      {CodePage::k932, "\x81\x40\x88\x9F\xEA\xA4\xEA\xA5", "\x81\x40\x88\x9F\xEA\xA4??"},  // 亜, 熙, then none
      {CodePage::k932, "\x84\xBE\x84\xBF", "\x84\xBE??"},                   // the end of row 0x84
      {CodePage::k932, "\xED\x40\xF0\x40\xF9\xFC", "\xED\x40\xF0\x40\xF9\xFC"},  // NEC's selection, user area
      {CodePage::k932, "\x85\x93\x8C\x8B", "??\x8C\x8B"},                   // the trail byte is no lead byte
      {CodePage::k932, "ab\x85\x40", "ab??"},
      {CodePage::k932, "\xA1\xDF\x80\xA0\xFD\xFE\xFF", "\xA1\xDF?????"},  // katakana, then none
      // 936 (GBK): every code of the shape has a character; 0x80 and 0xFF alone too.
      {CodePage::k936, "\x81\x40\xA2\xA0\xFE\xFE\xA1\x40", "\x81\x40\xA2\xA0\xFE\xFE\xA1\x40"},
      {CodePage::k936, "\x80\xFF\x80", "\x80\xFF\x80"},
      {CodePage::k936, "\x81\x7F", "?\x7F"},                                    // 0x7F is no trail byte
      // 949 (KSC_5601): rows 0xC9 and 0xFE are empty; row 0xA2 ends at 0xA2E7.
      {CodePage::k949, "\xA2\xE8", "??"},
      {CodePage::k949, "\xFE\xA1", "??"},
      {CodePage::k949, "\xC9\xA1\xB0\xA1", "??\xB0\xA1"},                    // then 가
      {CodePage::k949, "\x81\x41\xC8\xFE\xFD\xFE\xA2\xE5", "\x81\x41\xC8\xFE\xFD\xFE\xA2\xE5"},
      {CodePage::k949, "\x80\xFF", "??"},
      // 950 (BIG_5): leads 0xA1-0xF9 only; 0xF9 ends at 0xF9D5; row 0xC8 is empty.
      {CodePage::k950, "\x81\x40", "??"},
      {CodePage::k950, "\xF9\xFE", "??"},
      {CodePage::k950, "\xF9\xD5\xF9\xD6", "\xF9\xD5??"},
      {CodePage::k950, "\xA4\xA4\xC8\x7E\xA1\x40", "\xA4\xA4??\xA1\x40"},  // 中, none, the ideographic space
      {CodePage::k950, "\xA3\xBF\xA3\xC0", "\xA3\xBF??"},
      {CodePage::k950, "\x80\xFF", "??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    ASSERT_EQ(c.in.size(), c.out.size());
    std::string text = c.in;
    size_t differ = 0;
    for (size_t i = 0; i < c.in.size(); ++i) differ += c.in[i] != c.out[i];
    EXPECT_EQ(RepairText(c.page, reinterpret_cast<uint8_t*>(&text[0]), text.size()), differ);
    EXPECT_EQ(text, c.out);
  }
}

// Every pair of a lead byte and a trail byte: RepairText keeps exactly the
// codes the table has (none of them is cut off by the pages' shapes of lead
// and trail bytes), as many as the server has characters for.
TEST(RepairText, KeepsEveryAssignedCodeAndNoOther) {
  const struct {
    CodePage page;
    unsigned number;
    size_t count;
  } pages[] = {{CodePage::k932, 932, 9604}, {CodePage::k936, 936, 23940}, {CodePage::k949, 949, 17046},
               {CodePage::k950, 950, 13703}};
  for (const auto& [page, number, count] : pages) {
    SCOPED_TRACE(InfoOf(page).name);
    EXPECT_EQ(InfoOf(page).name, std::to_string(number));
    const DoubleByteCodes* codes = DoubleByteCodesOf(number);
    ASSERT_NE(codes, nullptr);
    size_t intact = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      for (int trail = 0x40; trail <= 0xFF; ++trail) {
        uint8_t text[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
        const bool assigned = IsAssignedPair(*codes, text[0], text[1]);
        const size_t repaired = RepairText(page, text, 2);
        // Two characters when the lead byte is one by itself (932's katakana).
        const bool two = IsAssignedSingle(*codes, text[0]) && (trail < 0x80 || IsAssignedSingle(*codes, text[1]));
        ASSERT_EQ(repaired == 0, assigned || two) << lead << " " << trail;
        intact += assigned;
      }
    }
    EXPECT_EQ(intact, codes->codes);
    EXPECT_EQ(intact, count);
  }
  // Any other page: no table, and its text needs no repair (UTF-8 has a repair of its own).
  for (unsigned number : {0u, 866u, 1252u, 65001u}) EXPECT_EQ(DoubleByteCodesOf(number), nullptr) << number;
  EXPECT_FALSE(NeedsRepair(CodePage::k1252));
  EXPECT_TRUE(NeedsRepair(CodePage::k936));
}

}  // namespace

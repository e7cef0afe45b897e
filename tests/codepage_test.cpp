#include "codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>

namespace {

TEST(Cp866ToWin1251, Ranges) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    uint8_t expected = static_cast<uint8_t>(b);
    if (b >= 0x80 && b <= 0xAF) expected = static_cast<uint8_t>(b + 0x40);
    if (b >= 0xE0 && b <= 0xEF) expected = static_cast<uint8_t>(b + 0x10);
    EXPECT_EQ(kCp866ToWin1251[b], b >= 0xF0 && b != 0xFB && b != 0xFE ? kCp866ToWin1251[b] : expected);
  }
  const uint8_t signs[][2] = {{0xF0, 0xA8}, {0xF1, 0xB8}, {0xF2, 0xAA}, {0xF3, 0xBA}, {0xF4, 0xAF}, {0xF5, 0xBF},
                              {0xF6, 0xA1}, {0xF7, 0xA2}, {0xF8, 0xB0}, {0xF9, 0x95}, {0xFA, 0xB7}, {0xFC, 0xB9},
                              {0xFD, 0xA4}, {0xFF, 0xA0}};
  for (const auto& s : signs) EXPECT_EQ(kCp866ToWin1251[s[0]], s[1]) << int{s[0]};
}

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

// Every Cyrillic letter and sign against the system's own converter.
TEST(Cp866ToWin1251, LettersAgreeWithIconv) {
  iconv_t cd = iconv_open("CP1251", "CP866");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 0x80; b <= 0xFF; ++b) {
    // Box drawing, √ and ■ are not in Windows-1251; iconv reads 0xF9 as the
    // bullet operator, which the table gives as the bullet 0x95.
    if ((b >= 0xB0 && b <= 0xDF) || b == 0xF9 || b == 0xFB || b == 0xFE) continue;
    char in = static_cast<char>(b), out = 0;
    char* pin = &in;
    char* pout = &out;
    size_t nin = 1, nout = 1;
    ASSERT_NE(iconv(cd, &pin, &nin, &pout, &nout), static_cast<size_t>(-1)) << b;
    EXPECT_EQ(kCp866ToWin1251[b], static_cast<uint8_t>(out)) << b;
  }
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

TEST(Cp866FromUtf8, ConvertsTheTextsOfTheTool) {
  EXPECT_EQ(Cp866FromUtf8("! Процесс завершен."),
            "! \x8F\xE0\xAE\xE6\xA5\xE1\xE1 \xA7\xA0\xA2\xA5\xE0\xE8\xA5\xAD.");
  EXPECT_EQ(Cp866FromUtf8("АЯапряЁё"), "\x80\x9F\xA0\xAF\xE0\xEF\xF0\xF1");
  EXPECT_EQ(Cp866FromUtf8("a—b"), "a?b");
}

}  // namespace

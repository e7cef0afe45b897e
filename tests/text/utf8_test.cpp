#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const uint8_t* BytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(Utf8SequenceLength, ByTheLeadBytesBits) {
  struct Range {
    int first, last;
    size_t length;
  };
  const Range ranges[] = {
      {0x00, 0x7F, 1},  // ASCII
      {0x80, 0xBF, 0},  // continuation bytes start nothing
      {0xC0, 0xDF, 2},  // C0 and C1 too: only an overlong form starts so
      {0xE0, 0xEF, 3},
      {0xF0, 0xF7, 4},  // F5 to F7 too: only code points past U+10FFFF start so
      {0xF8, 0xFF, 0},  // leads of 5 and 6 bytes, which UTF-8 does not have; FE and FF
  };
  for (const Range& r : ranges)
    for (int b = r.first; b <= r.last; ++b) EXPECT_EQ(Utf8SequenceLength(static_cast<uint8_t>(b)), r.length) << b;
}

// Each case read both ways from the whole of `bytes`: the lenient reading's
// length and code point; the strict one's length (its code point, when it
// reads one, is the same).
struct DecodeCase {
  const char* what;
  std::string bytes;
  size_t length;
  uint32_t cp;
  size_t strict_length;
};

const DecodeCase kDecodeCases[] = {
    {"NUL", std::string(1, '\0'), 1, 0x00, 1},
    {"ASCII", "A", 1, 0x41, 1},
    {"only the first character", "\xC3\xA9" "A", 2, 0xE9, 2},
    {"least of 2 bytes", "\xC2\x80", 2, 0x80, 2},
    {"most of 2 bytes", "\xDF\xBF", 2, 0x7FF, 2},
    {"Cyrillic", "\xD0\x96", 2, 0x0416, 2},
    {"overlong NUL", "\xC0\x80", 2, 0x00, 0},
    {"overlong 2 bytes", "\xC1\xBF", 2, 0x7F, 0},
    {"least of 3 bytes", "\xE0\xA0\x80", 3, 0x800, 3},
    {"overlong 3 bytes", "\xE0\x9F\xBF", 3, 0x7FF, 0},
    {"before the surrogates", "\xED\x9F\xBF", 3, 0xD7FF, 3},
    {"first surrogate", "\xED\xA0\x80", 3, 0xD800, 0},
    {"last surrogate", "\xED\xBF\xBF", 3, 0xDFFF, 0},
    {"after the surrogates", "\xEE\x80\x80", 3, 0xE000, 3},
    {"most of 3 bytes", "\xEF\xBF\xBF", 3, 0xFFFF, 3},
    {"least of 4 bytes", "\xF0\x90\x80\x80", 4, 0x10000, 4},
    {"overlong 4 bytes", "\xF0\x8F\xBF\xBF", 4, 0xFFFF, 0},
    {"last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF, 4},
    {"past U+10FFFF", "\xF4\x90\x80\x80", 4, 0x110000, 0},
    {"most of 4 bytes", "\xF7\xBF\xBF\xBF", 4, 0x1FFFFF, 0},
    {"5-byte lead", "\xF8\x88\x80\x80\x80", 0, 0, 0},
    {"FF", "\xFF", 0, 0, 0},
    {"continuation byte first", "\x80\x80", 0, 0, 0},
    {"2 bytes cut", "\xC3", 0, 0, 0},
    {"3 bytes cut", "\xE2\x82", 0, 0, 0},
    {"4 bytes cut", "\xF0\x9F\x98", 0, 0, 0},
    {"ASCII for a continuation byte", "\xC3" "A", 0, 0, 0},
    {"lead for a continuation byte", "\xE2\x82\xC3\xA9", 0, 0, 0},
    {"last byte no continuation", "\xF0\x9F\x98\x28", 0, 0, 0},
};

TEST(Utf8Decode, ReadsEachCaseBothWays) {
  constexpr uint32_t kUntouched = 0xABCDEF;
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.what);
    uint32_t cp = kUntouched;
    EXPECT_EQ(Utf8Decode(BytesOf(c.bytes), c.bytes.size(), &cp), c.length);
    EXPECT_EQ(cp, c.length != 0 ? c.cp : kUntouched);
    cp = kUntouched;
    EXPECT_EQ(Utf8DecodeStrict(BytesOf(c.bytes), c.bytes.size(), &cp), c.strict_length);
    EXPECT_EQ(cp, c.strict_length != 0 ? c.cp : kUntouched);
  }
}

// A sequence whose bytes run on past `n` is cut: nothing past n is read.
TEST(Utf8Decode, StopsAtTheCount) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  for (size_t n = 0; n < emoji.size(); ++n) {
    uint32_t cp = 0;
    EXPECT_EQ(Utf8Decode(BytesOf(emoji), n, &cp), 0u) << n;
    EXPECT_EQ(Utf8DecodeStrict(BytesOf(emoji), n, &cp), 0u) << n;
  }
  uint32_t cp = 0;
  EXPECT_EQ(Utf8DecodeStrict(BytesOf(emoji), emoji.size(), &cp), 4u);
  EXPECT_EQ(cp, 0x1F600u);
}

TEST(Utf8Append, WritesTheShortestForm) {
  const struct {
    uint32_t cp;
    std::string bytes;
  } cases[] = {
      {0x00, std::string(1, '\0')}, {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
      {0x0416, "\xD0\x96"},         {0x7FF, "\xDF\xBF"},     {0x800, "\xE0\xA0\x80"},
      {0x2116, "\xE2\x84\x96"},     {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"}, {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    Utf8Append(c.cp, &out);
    EXPECT_EQ(out, "x" + c.bytes) << c.cp;
    EXPECT_EQ(Utf8EncodedLength(c.cp), c.bytes.size()) << c.cp;
  }
}

// Every code point written reads back as itself, strictly, in the length
// Utf8EncodedLength gives; a surrogate only leniently.
TEST(Utf8Append, EveryCodePointReadsBack) {
  std::string out;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    out.clear();
    Utf8Append(cp, &out);
    ASSERT_EQ(out.size(), Utf8EncodedLength(cp)) << cp;
    ASSERT_EQ(Utf8SequenceLength(static_cast<uint8_t>(out[0])), out.size()) << cp;
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    uint32_t strict = 0, lenient = 0;
    ASSERT_EQ(Utf8DecodeStrict(BytesOf(out), out.size(), &strict), surrogate ? 0 : out.size()) << cp;
    ASSERT_EQ(Utf8Decode(BytesOf(out), out.size(), &lenient), out.size()) << cp;
    ASSERT_EQ(lenient, cp);
    if (!surrogate) {
      ASSERT_EQ(strict, cp);
    }
  }
}

// The columns a text takes on a terminal: a character a column, whatever its
// bytes; each byte of a broken sequence a column of its own.
TEST(Utf8Characters, ACharacterOrABrokenByteIsOneColumn) {
  const struct {
    std::string text;
    size_t characters;
  } cases[] = {
      {"", 0},
      {"SLOW: 12", 8},
      {"\xD0\x96\xD0\xB8\xD1\x82\xD1\x8C", 4},    // Жить
      {"\xE2\x84\x96 5", 3},                      // № 5
      {"\xF0\x9F\x98\x80!", 2},                   // an emoji and a sign
      {"a\x80" "b", 3},                           // a continuation byte alone
      {"\xD0", 1},                                // a sequence cut by the text's end
      {"\xE2\x84x", 3},                           // cut before a byte that is no continuation
      {"\xFF\xF8", 2},                            // bytes that start nothing
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8Characters(c.text), c.characters) << testing::PrintToString(c.text);
}

}  // namespace

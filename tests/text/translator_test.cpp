// How a table's text reaches the data file: the encoding each code page
// gets, and the translator that carries text there.
#include "text/translator.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// How each code page's text reaches the data file: 866 translated (by the
// fast table), 1251 copied, other pages copied with their undefined bytes as
// '?', a narrower --charset's missing characters as '?', multi-byte text
// copied and repaired.
TEST(EncodingOf, MapsAndCharacterSets) {
  struct Case {
    const char* name;
    CodePage source;
    std::optional<CodePage> permanent;
    CodePage staging;
    enum { kNone, kTranslation, kOwn } map;
    std::vector<std::pair<uint8_t, uint8_t>> bytes;  // with an own map: byte -> byte
    bool repair;
  };
  const Case cases[] = {
      {"866", CodePage::k866, std::nullopt, CodePage::k1251, Case::kTranslation, {}, false},
      {"866 into UTF8", CodePage::k866, CodePage::kUtf8, CodePage::k1251, Case::kTranslation, {}, false},
      {"1251", CodePage::k1251, std::nullopt, CodePage::k1251, Case::kNone, {}, false},
      {"1251 into UTF8: 0x98 is no character", CodePage::k1251, CodePage::kUtf8, CodePage::k1251, Case::kOwn,
       {{0x98, '?'}, {0xC0, 0xC0}, {0x41, 0x41}}, false},
      {"866 into 1252: Cyrillic has no place", CodePage::k866, CodePage::k1252, CodePage::k1251, Case::kOwn,
       {{0x80, '?'}, {0xFF, 0xA0}, {0x41, 0x41}}, false},  // А: none; the no-break space: kept
      {"437: every byte a character", CodePage::k437, std::nullopt, CodePage::k437, Case::kNone, {}, false},
      {"1253: its undefined bytes", CodePage::k1253, std::nullopt, CodePage::k1253, Case::kOwn,
       {{0xAA, '?'}, {0xC1, 0xC1}}, false},
      {"1250 into 1252", CodePage::k1250, CodePage::k1252, CodePage::k1250, Case::kOwn,
       {{0xA3, '?'}, {0x8E, 0x8E}, {0xF3, 0xF3}}, false},  // Ł: none; Ž, ó: kept
      {"UTF-8", CodePage::kUtf8, std::nullopt, CodePage::kUtf8, Case::kNone, {}, true},
      {"936 into UTF8", CodePage::k936, CodePage::kUtf8, CodePage::k936, Case::kNone, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextEncoding e = EncodingOf(c.source, c.permanent);
    EXPECT_EQ(e.staging, c.staging);
    EXPECT_EQ(e.permanent, c.permanent.value_or(c.staging));
    EXPECT_EQ(e.repair, c.repair);
    switch (c.map) {
      case Case::kNone: EXPECT_EQ(e.map, nullptr); break;
      case Case::kTranslation: EXPECT_EQ(e.map.get(), &kCp866ToWin1251); break;
      case Case::kOwn:
        ASSERT_NE(e.map, nullptr);
        EXPECT_NE(e.map.get(), &kCp866ToWin1251);
        for (const auto& [from, to] : c.bytes) EXPECT_EQ((*e.map)[from], to) << int{from};
    }
  }
}

// The translator's whole road for one text: the bytes the map writes as '?'
// counted, mapped, and broken multi-byte sequences repaired and counted.
TEST(TextTranslator, CountsEveryCharacterWrittenAsAQuestionMark) {
  struct Case {
    const char* name;
    TextEncoding encoding;
    std::string in, out;
    uint64_t replaced;
  };
  const Case cases[] = {
      {"866 translated", EncodingOf(CodePage::k866), "\x80\xAF?", "\xC0\xEF?", 0},
      {"1251 into 1252: Cyrillic has no place", EncodingOf(CodePage::k1251, CodePage::k1252), "\xC0" "a\xFF?",
       "?a??", 2},
      {"UTF-8 cut inside a character", EncodingOf(CodePage::kUtf8), "\xD0\xB6\xD0", "\xD0\xB6?", 1},
      {"1251 copied", EncodingOf(CodePage::k1251), "\xC0\x98", "\xC0\x98", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.in;
    const TextTranslator text(c.encoding);
    EXPECT_EQ(text.Translate(reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size()), c.replaced);
    EXPECT_EQ(bytes, c.out);
  }
}

}  // namespace

// The schema's columns and the record plan: which columns a table has and
// which bytes are text.
#include "firebird/record_plan.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "table_builder.h"

namespace {

// Each layout's columns in order: L is none in the packed layout, and the
// load layout ends with its one flag column, one byte a column and one more.
TEST(TableSchema, EachLayoutsColumnsInOrder) {
  const FieldList fields = {MakeField("A", 'C', 3), MakeField("L", 'L', 1), MakeField("N", 'N', 5, 2),
                            MakeField("T", '@', 8)};
  using Kinds = std::vector<std::pair<size_t, ColumnKind>>;
  auto kinds = [&](Layout layout) {
    Kinds out;
    const TableSchema schema(fields, layout);
    for (const SchemaColumn& c : schema.Columns()) out.push_back({c.field, c.type.kind});
    return out;
  };
  EXPECT_EQ(kinds(Layout::kPacked),
            (Kinds{{0, ColumnKind::kVarChar}, {2, ColumnKind::kInt32}, {3, ColumnKind::kVarChar}}));
  EXPECT_EQ(kinds(Layout::kAligned), (Kinds{{0, ColumnKind::kVarChar},
                                            {1, ColumnKind::kVarChar},
                                            {2, ColumnKind::kInt32},
                                            {3, ColumnKind::kTimestamp}}));
  EXPECT_EQ(kinds(Layout::kLoad), (Kinds{{0, ColumnKind::kVarChar},
                                         {1, ColumnKind::kBoolean},
                                         {2, ColumnKind::kInt32},
                                         {3, ColumnKind::kTimestampBinary},
                                         {kNoField, ColumnKind::kFlags}}));
  EXPECT_EQ(TableSchema(fields, Layout::kLoad).Columns().back().type.size, 5);
}

// The spans a plan translates leave out exactly the binary fields, also when
// a record is shorter than its fields.
TEST(RecordPlan, TranslatedSpans) {
  using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
  auto spans = [](const FieldList& fields, uint16_t length, CodePage text = CodePage::k866) {
    Spans out;
    const RecordPlan plan(TableSchema(fields, Layout::kPacked, EncodingOf(text)), length);
    for (const auto& s : plan.TranslatedSpans()) out.push_back({s.begin, s.end});
    return out;
  };
  const FieldList plain = {MakeField("A", 'C', 3), MakeField("N", 'N', 4)};
  EXPECT_EQ(spans(plain, 8), (Spans{{0, 8}}));
  EXPECT_EQ(spans(plain, 8, CodePage::k1251), Spans{});
  const FieldList mixed = {MakeField("I", 'I', 4), MakeField("A", 'C', 3), MakeField("G", '^', 8),
                           MakeField("B", 'B', 8)};
  EXPECT_EQ(spans(mixed, 24), (Spans{{0, 1}, {5, 8}}));
  EXPECT_EQ(spans(mixed, 30), (Spans{{0, 1}, {5, 8}, {24, 30}}));
  EXPECT_EQ(spans(mixed, 6), (Spans{{0, 1}, {5, 6}}));  // cut inside the text field
}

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

}  // namespace

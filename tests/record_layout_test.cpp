// The record layouts' plan: which columns a table has and which bytes are text.
#include "record_layout.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "table_builder.h"

namespace {

// Each layout's columns in order: L is none in the packed layout, and the
// load layout ends with its one flag column, one byte a column and one more.
TEST(Columns, EachLayoutsColumnsInOrder) {
  const FieldList fields = {MakeField("A", 'C', 3), MakeField("L", 'L', 1), MakeField("N", 'N', 5, 2),
                            MakeField("T", '@', 8)};
  using Kinds = std::vector<std::pair<size_t, ColumnKind>>;
  auto kinds = [&](Layout layout) {
    Kinds out;
    for (const Column& c : Columns(fields, layout)) out.push_back({c.field, c.type.kind});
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
  EXPECT_EQ(Columns(fields, Layout::kLoad).back().type.size, 5);
}

// The spans a plan translates leave out exactly the binary fields, also when
// a record is shorter than its fields.
TEST(RecordPlan, TranslatedSpans) {
  using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
  auto spans = [](const FieldList& fields, uint16_t length, CodePage text = CodePage::k866) {
    Spans out;
    const RecordPlan plan(fields, length, Layout::kPacked, EncodingOf(text));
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

}  // namespace

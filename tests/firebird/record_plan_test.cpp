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

// The spans a plan translates leave out exactly the binary fields and V
// (translated by its reader), also when a record is shorter than its fields;
// the packed layout takes a 4-byte M field as text.
TEST(RecordPlan, TranslatedSpans) {
  using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
  auto spans = [](const FieldList& fields, uint16_t length, CodePage text = CodePage::k866,
                  Layout layout = Layout::kPacked) {
    Spans out;
    const RecordPlan plan(TableSchema(fields, layout, EncodingOf(text)), length);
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
  const FieldList vfp = {MakeField("A", 'C', 3, 0, 0, 0x30), MakeField("V", 'V', 10, 0, 0, 0x30),
                         MakeField("B", 'C', 2, 0, 0, 0x30)};
  EXPECT_EQ(spans(vfp, 16, CodePage::k866, Layout::kAligned), (Spans{{0, 4}, {14, 16}}));
  const FieldList memo = {MakeField("M", 'M', 4)};
  EXPECT_EQ(spans(memo, 5), (Spans{{0, 5}}));
  EXPECT_EQ(spans(memo, 5, CodePage::k866, Layout::kAligned), (Spans{{0, 1}}));
}

}  // namespace

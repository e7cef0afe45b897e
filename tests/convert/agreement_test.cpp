// For any well-formed table the script declares exactly the bytes the data
// file holds: the declarations are read back from the script text and the data
// file is walked with them alone.
#include <gtest/gtest.h>

#include <random>
#include <variant>

#include "base/messages.h"
#include "convert/convert.h"
#include "declared_layout.h"
#include "memory_files.h"
#include "table_builder.h"

namespace {

TEST(DataAndScriptAgree, OverRandomTables) {
  std::mt19937 rng(20261211);
  const char types[] = {'C', 'N', 'L', 'D', 'M', 'F', 'c', 'I', '^', 'Y', 'B', 'T'};
  for (int table = 0; table < 200; ++table) {
    TableBuilder b;
    std::vector<std::pair<char, int>> fields;
    int count = static_cast<int>(rng() % 70);
    for (int i = 0; i < count; ++i) {
      char type = types[rng() % sizeof types];
      int width = static_cast<int>(type == 'N' ? rng() % 21 : type == 'L' ? 1 : rng() % 40);
      if (std::string("I^YBT").find(type) != std::string::npos && rng() % 3 != 0) width = type == 'I' ? 4 : 8;
      int decimals = type == 'N' && width > 1 ? static_cast<int>(rng() % (width / 2 + 1)) : 0;
      b.Field("F" + std::to_string(i), type, static_cast<uint8_t>(width), static_cast<uint8_t>(decimals));
      fields.push_back({type, width});
    }
    int records = static_cast<int>(rng() % 30);
    for (int r = 0; r < records; ++r) {
      std::vector<std::string> values;
      for (auto [type, width] : fields)
        values.push_back(type == 'N' ? std::to_string(static_cast<int>(rng() % 2000) - 1000) : "\x80\xA0z");
      b.Record(values);
    }
    for (Layout layout : {Layout::kPacked, Layout::kAligned, Layout::kLoad}) {
      SCOPED_TRACE(testing::Message() << "table " << table << " layout " << static_cast<int>(layout));
      MemoryInput in(b.Build());
      MemoryOutput data, script;
      auto read = OpenedTable::Open(in, {layout, std::nullopt, "T"});
      if (fields.empty() && layout != Layout::kPacked) {
        // The server declares no table without columns: refused before any output.
        ASSERT_TRUE(std::holds_alternative<Refusal>(read));
        EXPECT_EQ(std::get<Refusal>(read).message, msg::kNoColumns.ru);
        continue;
      }
      ASSERT_TRUE(std::holds_alternative<OpenedTable>(read));
      std::get<OpenedTable>(std::move(read)).WriteData(data).WriteScript(script, "t.dat");

      std::vector<DeclaredColumn> columns = Declared(script.bytes, layout);
      Walk walk = Place(columns, layout);
      ASSERT_EQ(data.bytes.size(), walk.record_bytes * records);
      // Every text column starts with its length word: the width of its field,
      // in the load layout the value's bytes without the blanks after them.
      size_t column = 0;
      for (auto [type, width] : fields) {
        if (layout == Layout::kPacked && type == 'L') continue;
        const bool binary = !IsText(MakeField("", type, static_cast<uint8_t>(width)));
        if (columns[column].text && records > 0 && !binary) {
          const auto* p = reinterpret_cast<const uint8_t*>(data.bytes.data()) + walk.offsets[column];
          const size_t value = layout == Layout::kLoad ? std::min<size_t>(width, 3) : width;
          EXPECT_EQ(GetU16(p), value) << "column " << column;
          if (width >= 3 && type != 'N') {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 2), 3), "\xC0\xE0z");
          }
        }
        ++column;
      }
      if (layout == Layout::kLoad) column += column + 1;  // the flag bytes, a column each
      EXPECT_EQ(column, columns.size());
    }
  }
}

}  // namespace

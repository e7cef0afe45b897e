#include "convert.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "memory_files.h"
#include "table_builder.h"

namespace {

TEST(TableConversion, StepsRunInTheDeclaredOrderOnly) {
  const std::string table = TableBuilder().Field("A", 'C', 2).Record({"ab"}).Build();
  MemoryOutput data, script;
  {
    TableConversion c(Layout::kPacked);
    EXPECT_THROW(c.WriteData(data), std::logic_error);  // before Read
    MemoryInput in(table);
    ASSERT_EQ(c.Read(in), TableConversion::Verdict::kTable);
    EXPECT_THROW(c.Read(in), std::logic_error);                // twice
    EXPECT_THROW(c.WriteScript(script, "d"), std::logic_error);  // before the data
    c.WriteData(data);
    EXPECT_THROW(c.WriteData(data), std::logic_error);
    c.ReleaseChunkBuffer();
    c.WriteScript(script, "d");
  }
  EXPECT_EQ(data.bytes, U16(2) + "ab");
  EXPECT_EQ(script.bytes.rfind("Create table et\r\n", 0), 0u);
  {
    // A file that is no table allows no further step.
    TableConversion c(Layout::kPacked);
    MemoryInput in("");
    EXPECT_EQ(c.Read(in), TableConversion::Verdict::kNotATable);
    EXPECT_THROW(c.WriteData(data), std::logic_error);
  }
}

}  // namespace

/*
 * Tests the order of TableConversion's steps and the bytes its WriteData leaves in MemoryOutput. A
 * conversion must Read before WriteData and must write the data before WriteScript; Read and
 * WriteData each throw std::logic_error when called again. Written with 1, 2 or 7 threads, the
 * data file must be byte for byte the same, for every table shape and layout. A write that fails
 * partway must keep only the whole chunks before the one that failed, and must throw InOutError.
 */
#include "convert.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "failure.h"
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
    // WriteScript needs the data written first, so the order Read, WriteData, ReleaseChunkBuffer,
    // WriteScript is the one that succeeds here.
    EXPECT_THROW(c.WriteScript(script, "d"), std::logic_error);  // before the data
    c.WriteData(data);
    EXPECT_THROW(c.WriteData(data), std::logic_error);
    c.ReleaseChunkBuffer();
    c.WriteScript(script, "d");
  }
  EXPECT_EQ(data.bytes, U16(2) + "ab");
  // rfind with position 0 matches only at the start, so this checks the script begins with the
  // create line.
  EXPECT_EQ(script.bytes.rfind("Create table et\r\n", 0), 0u);
  {
    // A file that is no table allows no further step.
    TableConversion c(Layout::kPacked);
    // An empty input is read as no table, and afterwards WriteData still throws.
    MemoryInput in("");
    EXPECT_EQ(c.Read(in), TableConversion::Verdict::kNotATable);
    EXPECT_THROW(c.WriteData(data), std::logic_error);
  }
}

// The data file written by several workers, chunk by chunk at the chunks'
// places, is the one a single thread writes, for every shape of table.
TEST(TableConversion, SameDataFileWithAnyNumberOfThreads) {
  auto numbered = [](int records, uint8_t width) {
    TableBuilder b;
    b.Field("ID", 'C', width).Field("N", 'N', 8, 2).Field("I", 'I', 4);
    for (int i = 0; i < records; ++i)
      b.RawRecord(RecordBytes({{"ID", 'C', width}, {"N", 'N', 8, 2}}, {std::to_string(i), "-" + std::to_string(i % 900) + ".5"}) +
                  U32(static_cast<uint32_t>(i)));
    return b;
  };
  struct Case {
    const char* name;
    std::string table;
  };
  TableBuilder wide;  // records of 65,535 bytes: 16 a chunk of 1 MiB
  wide.Field("A", 'C', 255).Field("B", 'N', 5).RecordLength(65535);
  for (int i = 0; i < 100; ++i) {
    // The leading blank is the record's first byte; "  " plus a three-digit number (100 to 199)
    // fills B's width of 5, and resize pads the record to 65535 bytes with dots.
    std::string record = " " + std::string(255, static_cast<char>('a' + i % 26)) + "  " + std::to_string(100 + i);
    record.resize(65535, '.');
    wide.RawRecord(record);
  }
  const Case cases[] = {
      {"fewer records than a chunk", numbered(999, 40).Build()},
      {"whole chunks", numbered(8000, 40).Build()},
      {"a last partial chunk", numbered(7777, 40).Build()},
      {"a record count above the records", numbered(5500, 40).RecordCount(9000).Build()},
      {"a record count below the records", numbered(5500, 40).RecordCount(4321).Build()},
      {"a table cut inside a record", Cut(numbered(6000, 40).Build(), 200000)},
      {"records longer than a chunk of fixed bytes holds", wide.Build()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Layout layout : {Layout::kPacked, Layout::kAligned, Layout::kLoad}) {
      std::string single;
      for (unsigned threads : {1u, 2u, 7u}) {
        MemoryInput in(c.table);
        MemoryOutput data(true);
        TableConversion conversion(layout, std::nullopt, "T");
        ASSERT_EQ(conversion.Read(in), TableConversion::Verdict::kTable);
        conversion.WriteData(data, threads);
        // The one-thread run comes first in the list, so single is set before the other thread
        // counts are compared with it.
        if (threads == 1) single = data.bytes;
        else EXPECT_TRUE(data.bytes == single) << threads << " threads, layout " << static_cast<int>(layout);
      }
      // Each layout must write something, so the equality above is never between two empty
      // outputs.
      EXPECT_FALSE(single.empty());
    }
  }
}

// A write that fails in a middle chunk: the data file keeps exactly the
// records before that chunk, and the failure is thrown.
TEST(TableConversion, FailedChunkLeavesTheRecordsBeforeIt) {
  TableBuilder b;
  b.Field("ID", 'C', 99);
  for (int i = 0; i < 10000; ++i) b.Record({std::to_string(i)});  // ten chunks of 1000 records
  const std::string table = b.Build();
  // Each record takes 101 bytes of data here, 99 of them the field's.
  const uint64_t record_bytes = 2 + 99;
  for (unsigned threads : {2u, 7u}) {
    for (uint64_t fail_in_record : {4500u, 1000u, 9999u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, failing at record " << fail_in_record);
      MemoryInput in(table);
      MemoryOutput data(true);
      // The write fails at the second byte of the chosen record; for example, record 4500 fails at
      // byte 4500 * 101 + 1 = 454501.
      data.fail_at = fail_in_record * record_bytes + 1;
      TableConversion conversion(Layout::kPacked);
      ASSERT_EQ(conversion.Read(in), TableConversion::Verdict::kTable);
      EXPECT_THROW(conversion.WriteData(data, threads), InOutError);
      // Rounds down to the failing chunk's first record: 4500 keeps 4000, 1000 keeps 1000, and
      // 9999 keeps 9000.
      const uint64_t kept = fail_in_record / 1000 * 1000;
      MemoryInput again(table);
      MemoryOutput whole;
      TableConversion reference(Layout::kPacked);
      ASSERT_EQ(reference.Read(again), TableConversion::Verdict::kTable);
      // A single-threaded write with no failure gives the whole file; the failed run must equal
      // its first kept * 101 bytes.
      reference.WriteData(whole);
      EXPECT_TRUE(data.bytes == whole.bytes.substr(0, static_cast<size_t>(kept * record_bytes)))
          << data.bytes.size() << " bytes kept";
    }
  }
}

}  // namespace

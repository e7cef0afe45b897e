#include "convert/convert.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/failure.h"
#include "base/messages.h"
#include "firebird/memo_pieces.h"
#include "memory_files.h"
#include "table_builder.h"

namespace {

// Opens `table` as the given layout would, which must take it.
OpenedTable Opened(InputFile& in, Layout layout = Layout::kPacked) {
  auto read = OpenedTable::Open(in, {layout, std::nullopt, "T"});
  if (auto* refusal = std::get_if<Refusal>(&read)) throw std::runtime_error("refused: " + refusal->message);
  return std::get<OpenedTable>(std::move(read));
}

// Whether WriteData can be called on a OpenedTable of that value category.
template <class T, class = void>
struct CanWriteData : std::false_type {};
template <class T>
struct CanWriteData<T, std::void_t<decltype(std::declval<T>().WriteData(std::declval<OutputFile&>()))>>
    : std::true_type {};

// The order is the types': the data is written once, from a table that was
// read, and only a table whose data is written gives the script.
TEST(Conversion, TheTypesMakeTheOrder) {
  static_assert(!CanWriteData<OpenedTable&>::value, "WriteData consumes the read table");
  static_assert(CanWriteData<OpenedTable&&>::value, "WriteData takes a read table");
  const std::string table = TableBuilder().Field("A", 'C', 2).Record({"ab"}).Build();
  MemoryInput in(table);
  MemoryOutput data, script;
  const ConvertedTable converted = Opened(in).WriteData(data);
  converted.WriteScript(script, "d");
  EXPECT_EQ(data.bytes, U16(2) + "ab");
  EXPECT_EQ(script.bytes.rfind("Create table et\r\n", 0), 0u);
  EXPECT_EQ(script.writes, 1);  // the whole script in one write
  EXPECT_EQ(script.bytes, converted.Script("d"));
}

// What the tool refuses, with the line it prints, before any output exists.
TEST(Conversion, RefusalsCarryTheirLine) {
  struct Case {
    const char* name;
    std::string table;
    Layout layout;
    const char* message;
  };
  const std::string valid = TableBuilder().Field("A", 'C', 2).Record({"ab"}).Build();
  TableBuilder wide;  // 257 columns of 2 + 255 bytes: an image over 65,535 bytes
  for (int i = 0; i < 257; ++i) wide.Field("F" + std::to_string(i), 'C', 255);
  const Case cases[] = {
      {"an empty file", "", Layout::kPacked, msg::kNotDbf.ru},
      {"version 4", SetByte(valid, kHeaderVersion, 4), Layout::kPacked, msg::kNotSupported.ru},
      // Tables laid out as version 3 is: the aligned layout and the load read
      // them; the packed layout does not.
      {"version 0x83, aligned", SetByte(valid, kHeaderVersion, 0x83), Layout::kAligned, nullptr},
      {"version 0xF5, aligned", SetByte(valid, kHeaderVersion, 0xF5), Layout::kAligned, nullptr},
      {"version 0x8B, packed", SetByte(valid, kHeaderVersion, 0x8B), Layout::kPacked, msg::kNotDbf.ru},
      {"version 0x30, packed", SetByte(valid, kHeaderVersion, 0x30), Layout::kPacked, msg::kNotDbf.ru},
      {"version 0x83, load", SetByte(valid, kHeaderVersion, 0x83), Layout::kLoad, nullptr},
      {"version 0x30 (Visual FoxPro), aligned", SetByte(valid, kHeaderVersion, 0x30), Layout::kAligned, nullptr},
      {"version 0x32 (Visual FoxPro), load", SetByte(valid, kHeaderVersion, 0x32), Layout::kLoad, nullptr},
      // dBASE 7 (0x04, 0x8C with a memo file) is named as such in the layouts
      // for the server; the packed layout keeps its two lines.
      {"version 0x8C (dBASE 7), load", SetByte(valid, kHeaderVersion, 0x8C), Layout::kLoad, msg::kDbase7.ru},
      {"version 4 (dBASE 7), aligned", SetByte(valid, kHeaderVersion, 4), Layout::kAligned, msg::kDbase7.ru},
      {"version 4 (dBASE 7), load", SetByte(valid, kHeaderVersion, 4), Layout::kLoad, msg::kDbase7.ru},
      {"version 0x8C, packed", SetByte(valid, kHeaderVersion, 0x8C), Layout::kPacked, msg::kNotDbf.ru},
      {"version 5, load", SetByte(valid, kHeaderVersion, 5), Layout::kLoad, msg::kNotDbf.ru},
      {"cut inside the descriptors", Cut(valid, 40), Layout::kPacked, msg::kNotDbf.ru},
      {"no fields", TableBuilder().Build(), Layout::kAligned, msg::kNoColumns.ru},
      {"a record image too long", wide.Build(), Layout::kAligned, msg::kRecordTooLong.ru},
      {"a long record, packed", wide.Build(), Layout::kPacked, nullptr},
      {"no fields, packed", TableBuilder().Build(), Layout::kPacked, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryInput in(c.table);
    auto read = OpenedTable::Open(in, {c.layout, std::nullopt, "T"});
    if (c.message == nullptr) {
      EXPECT_TRUE(std::holds_alternative<OpenedTable>(read));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Refusal>(read));
    EXPECT_FALSE(std::get<Refusal>(read).argument.has_value());
    EXPECT_EQ(std::get<Refusal>(read).message, c.message);
  }
}

// The server's record image holds room for the widest character of the text's
// character set: a table whose text fits 65,535 bytes at one byte a character
// but not at UTF-8's four is refused before any output, not by the server.
TEST(Conversion, RecordImageCountsTheWidestCharacter) {
  TableBuilder b;  // 70 text columns of 250 characters
  for (int i = 0; i < 70; ++i) b.Field("F" + std::to_string(i), 'C', 250);
  const std::string table = b.Build();
  struct Case {
    std::optional<CodePage> page;
    const char* message;
  };
  const Case cases[] = {{std::nullopt, nullptr}, {CodePage::k932, nullptr}, {CodePage::kUtf8, msg::kRecordTooLong.ru}};
  for (const Case& c : cases) {
    for (Layout layout : {Layout::kAligned, Layout::kLoad}) {
      SCOPED_TRACE(testing::Message() << (c.page ? InfoOf(*c.page).name : "866") << ", layout " << static_cast<int>(layout));
      MemoryInput in(table);
      auto read = OpenedTable::Open(in, {layout, c.page, "T"});
      if (c.message == nullptr) {
        EXPECT_TRUE(std::holds_alternative<OpenedTable>(read));
      } else {
        ASSERT_TRUE(std::holds_alternative<Refusal>(read));
        EXPECT_EQ(std::get<Refusal>(read).message, c.message);
      }
    }
  }
}

// The data file written by several workers, chunk by chunk at the chunks'
// places, is the one a single thread writes, for every shape of table; the
// load layout, which leaves deleted records out, places each chunk after the
// rows of the chunks before it.
TEST(Conversion, SameDataFileWithAnyNumberOfThreads) {
  auto numbered = [](int records, uint8_t width, int deleted_every = 0, int deleted_from = 0, int deleted_to = 0) {
    TableBuilder b;
    b.Field("ID", 'C', width).Field("N", 'N', 8, 2).Field("I", 'I', 4);
    for (int i = 0; i < records; ++i) {
      const bool deleted = (deleted_every > 0 && i % deleted_every == 3) || (i >= deleted_from && i < deleted_to);
      b.RawRecord(RecordBytes({{"ID", 'C', width}, {"N", 'N', 8, 2}},
                              {std::to_string(i), "-" + std::to_string(i % 900) + ".5"}, deleted ? '*' : ' ') +
                  U32(static_cast<uint32_t>(i)));
    }
    return b;
  };
  struct Case {
    const char* name;
    std::string table;
  };
  TableBuilder wide;  // records of 65,535 bytes: 16 a chunk of 1 MiB
  wide.Field("A", 'C', 255).Field("B", 'N', 5).RecordLength(65535);
  for (int i = 0; i < 100; ++i) {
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
      {"deleted records here and there", numbered(7777, 40, 7).Build()},
      {"a chunk and more deleted whole", numbered(6000, 40, 0, 1500, 3100).Build()},
      {"every record deleted", numbered(5000, 40, 0, 0, 5000).Build()},
      {"records longer than a chunk of fixed bytes holds", wide.Build()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Layout layout : {Layout::kPacked, Layout::kAligned, Layout::kLoad}) {
      std::string single;
      for (unsigned threads : {1u, 2u, 7u}) {
        MemoryInput in(c.table);
        MemoryOutput data(true);
        Opened(in, layout).WriteData(data, threads);
        if (threads == 1) single = data.bytes;
        else EXPECT_TRUE(data.bytes == single) << threads << " threads, layout " << static_cast<int>(layout);
      }
      EXPECT_TRUE(!single.empty() || std::string(c.name) == "every record deleted");
    }
  }
}

// Progress is told once a chunk, on one thread or several: the records done
// rise with each call, never past all there are, and the last call says all
// are done.
TEST(Conversion, ProgressOnceAChunk) {
  TableBuilder b;
  b.Field("ID", 'C', 99);
  for (int i = 0; i < 5500; ++i) b.Record({std::to_string(i)});  // 5 chunks of 1000 records and one of 500
  const std::string table = b.Build();
  for (unsigned threads : {1u, 2u, 7u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    MemoryInput in(table);
    MemoryOutput data(true);
    Opened(in).WriteData(data, threads, nullptr, [&](uint64_t done, uint64_t total) { calls.push_back({done, total}); });
    ASSERT_EQ(calls.size(), 6u);
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].second, 5500u);
      if (i > 0) {
        EXPECT_GT(calls[i].first, calls[i - 1].first);
      }
    }
    EXPECT_EQ(calls.back().first, 5500u);
  }
}

// A write that fails in a middle chunk: the data file keeps exactly the
// records before that chunk, and the failure is thrown.
TEST(Conversion, FailedChunkLeavesTheRecordsBeforeIt) {
  TableBuilder b;
  b.Field("ID", 'C', 99);
  for (int i = 0; i < 10000; ++i) b.Record({std::to_string(i)});  // ten chunks of 1000 records
  const std::string table = b.Build();
  const uint64_t record_bytes = 2 + 99;
  for (unsigned threads : {2u, 7u}) {
    for (uint64_t fail_in_record : {4500u, 1000u, 9999u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, failing at record " << fail_in_record);
      MemoryInput in(table);
      MemoryOutput data(true);
      data.fail_at = fail_in_record * record_bytes + 1;
      OpenedTable read = Opened(in);
      EXPECT_THROW(std::move(read).WriteData(data, threads), InOutError);
      const uint64_t kept = fail_in_record / 1000 * 1000;
      MemoryInput again(table);
      MemoryOutput whole;
      Opened(again).WriteData(whole);
      EXPECT_TRUE(data.bytes == whole.bytes.substr(0, static_cast<size_t>(kept * record_bytes)))
          << data.bytes.size() << " bytes kept";
    }
  }
}

// The same in the load layout, which leaves the deleted records out: the
// data file keeps exactly the rows of the chunks before the one that failed,
// whichever worker wrote them.
TEST(Conversion, FailedChunkOfALoadLeavesTheRowsBeforeIt) {
  TableBuilder b;
  b.Field("ID", 'C', 99);
  for (int i = 0; i < 10000; ++i) b.Record({std::to_string(i)}, i % 10 == 3 ? '*' : ' ');  // 900 rows a chunk
  const std::string table = b.Build();
  MemoryInput all(table);
  MemoryOutput whole;
  Opened(all, Layout::kLoad).WriteData(whole);
  const uint64_t row_bytes = whole.bytes.size() / 9000;
  ASSERT_EQ(whole.bytes.size(), row_bytes * 9000);
  for (unsigned threads : {2u, 7u}) {
    for (uint64_t fail_in_row : {4500u, 900u, 8999u, 0u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, failing at row " << fail_in_row);
      MemoryInput in(table);
      MemoryOutput data(true);
      data.fail_at = fail_in_row * row_bytes + 1;
      EXPECT_THROW(Opened(in, Layout::kLoad).WriteData(data, threads), InOutError);
      const uint64_t kept = fail_in_row / 900 * 900;
      EXPECT_TRUE(data.bytes == whole.bytes.substr(0, static_cast<size_t>(kept * row_bytes)))
          << data.bytes.size() << " bytes kept";
    }
  }
}

// ---- the chunk loop, on one thread ------------------------------------------

struct LoopResult {
  std::string data;
  int reads;
};

// Converts `table` on one thread; counts the reads of its data area.
LoopResult ConvertAll(const std::string& table) {
  MemoryInput in(table);
  auto read = OpenedTable::Open(in, {});
  EXPECT_TRUE(std::holds_alternative<OpenedTable>(read));
  in.reads = 0;
  MemoryOutput out;
  std::get<OpenedTable>(std::move(read)).WriteData(out);
  return {out.bytes, in.reads};
}

// A table of `n` records of 100 bytes: one C field holding the record's number.
TableBuilder Numbered(int n) {
  TableBuilder b;
  b.Field("ID", 'C', 99);
  for (int i = 0; i < n; ++i) b.Record({std::to_string(i)});
  return b;
}

std::string NumberedData(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    std::string v = std::to_string(i);
    out += U16(99) + v + std::string(99 - v.size(), ' ');
  }
  return out;
}

TEST(ChunkLoop, ChunkBoundaries) {
  struct Case {
    int records;
    bool marker;
    int reads;  // block reads of the data area: whole records only, the marker never
  };
  const Case cases[] = {
      {999, true, 1},    // one chunk of 99,900 bytes
      {1000, true, 1},   // 100,000 bytes; the marker is not read
      {1000, false, 1},
      {1001, true, 2},
      {5000, true, 5},   // five full chunks
      {5000, false, 5},
      {0, true, 0},      // no records: nothing is read
      {0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.records << " records, marker " << c.marker);
    LoopResult r = ConvertAll(Numbered(c.records).EofMarker(c.marker).Build());
    EXPECT_EQ(r.data, NumberedData(c.records));
    EXPECT_EQ(r.reads, c.reads);
  }
}

TEST(ChunkLoop, RecordCountDecidesHowManyOfThePresentRecordsGo) {
  struct Case {
    uint32_t count;
    int expected;
  };
  const Case cases[] = {
      {3, 3}, {10, 10}, {11, 10}, {2500, 10}, {0, 0}, {0x80000000u, 0}, {0xFFFFFFFFu, 0}, {0x7FFFFFFFu, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(ConvertAll(Numbered(10).RecordCount(c.count).Build()).data, NumberedData(c.expected));
  }
}

TEST(ChunkLoop, CountSpreadOverSeveralChunks) {
  EXPECT_EQ(ConvertAll(Numbered(2500).RecordCount(1500).Build()).data, NumberedData(1500));
}

TEST(ChunkLoop, DataCutInsideARecordConvertsTheWholeOnesOnly) {
  std::string table = Numbered(10).EofMarker(false).Build();
  EXPECT_EQ(ConvertAll(Cut(table, table.size() - 50)).data, NumberedData(9));
}

TEST(ChunkLoop, RecordLengthZeroReadsNothing) {
  LoopResult r = ConvertAll(Numbered(5).RecordLength(0).Build());
  EXPECT_EQ(r.data, "");
  EXPECT_EQ(r.reads, 0);
}

TEST(ChunkLoop, NoFieldsGivesAnEmptyDataFile) {
  TableBuilder b;
  for (int i = 0; i < 3; ++i) b.RawRecord(" ");
  EXPECT_EQ(ConvertAll(b.Build()).data, "");
}

TEST(ChunkLoop, DeletedRecordsAreWrittenLikeAnyOther) {
  TableBuilder b;
  b.Field("A", 'C', 2).Record({"ab"}, '*').Record({"cd"}, ' ');
  EXPECT_EQ(ConvertAll(b.Build()).data, U16(2) + "ab" + U16(2) + "cd");
}

// A field that reaches past its record's end takes blanks for the missing
// bytes, never the next record's bytes.
TEST(ChunkLoop, FieldPastTheRecordEndReadsBlanks) {
  TableBuilder b;
  b.Field("A", 'C', 3).Field("B", 'C', 4).Field("N", 'N', 3).RecordLength(6);
  b.RawRecord(" abcXY").RawRecord(" defZW");
  EXPECT_EQ(ConvertAll(b.Build()).data,
            U16(3) + "abc" + U16(4) + "XY  " + U16(0xFFFF) +
            U16(3) + "def" + U16(4) + "ZW  " + U16(0xFFFF));
}

TEST(ChunkLoop, LongerRecordThanFieldsSkipsTheRest) {
  TableBuilder b;
  b.Field("A", 'C', 2).RecordLength(6);
  b.RawRecord(" ab...").RawRecord(" cd...");
  EXPECT_EQ(ConvertAll(b.Build()).data, U16(2) + "ab" + U16(2) + "cd");
}

// A memo's bytes in the memo pieces file: the pieces of one memo, joined.
std::string MemoOfPieces(const std::string& pieces) {
  std::string memo;
  for (size_t at = 0; at + kPieceRecordBytes <= pieces.size(); at += kPieceRecordBytes)
    memo += pieces.substr(at + kPieceBytesAt, GetU16(reinterpret_cast<const uint8_t*>(&pieces[at + kPieceLengthAt])));
  return memo;
}

// A text memo field's BLOB is text, whatever its FoxPro block type: a picture
// or object block in it is mapped, repaired and counted like a text block;
// only a binary memo field (G) takes its bytes untouched.
TEST(Conversion, PictureBlocksInTextMemosAreText) {
  struct Case {
    const char* name;
    CodePage page;
    char type;
    uint32_t block_type;
    std::string memo;
    std::string want;
    uint64_t replaced;
  };
  const Case cases[] = {
      {"UTF-8 picture, broken tail", CodePage::kUtf8, 'M', kFptPicture, "\xD0\xB6\xD0", "\xD0\xB6?", 1},
      {"UTF-8 object, broken tail", CodePage::kUtf8, 'M', kFptObject, "\xFF\x41", "?A", 1},
      {"UTF-8 text, broken tail", CodePage::kUtf8, 'M', kFptText, "\xD0\xB6\xD0", "\xD0\xB6?", 1},
      {"1252 picture, a byte of no character", CodePage::k1252, 'M', kFptPicture, "\xE9\x81", "\xE9?", 1},
      {"866 picture, translated", CodePage::k866, 'M', kFptPicture, "\x80\xAF", "\xC0\xEF", 0},
      {"UTF-8 picture in a binary memo field", CodePage::kUtf8, 'G', kFptPicture, "\xD0\xB6\xD0", "\xD0\xB6\xD0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoBuilder fpt(MemoFormat::kFpt, 64);
    const uint64_t block = fpt.Add(c.memo, c.block_type);
    const std::string memo_file = fpt.Build();
    const std::string table = TableBuilder().Version(0xF5).Field("NOTE", c.type, 10).Record({MemoPointer(block)}).Build();
    MemoryInput in(table), memo_in(memo_file);
    ConversionOptions options{Layout::kLoad, c.page, "T"};
    auto read = OpenedTable::Open(in, options);
    ASSERT_TRUE(std::holds_alternative<OpenedTable>(read));
    MemoryOutput data, pieces;
    const MemoFiles memos{memo_in, MemoFormat::kFpt, pieces};
    const ConvertedTable converted = std::get<OpenedTable>(std::move(read)).WriteData(data, 1, &memos);
    EXPECT_EQ(MemoOfPieces(pieces.bytes), c.want);
    EXPECT_EQ(converted.NotRead().Replaced(), c.replaced);
  }
}

}  // namespace

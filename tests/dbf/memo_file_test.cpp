// The memo file reader: each format's memos read whole, and every kind of
// damage answered as damaged without reading past the end.
#include "dbf/memo_file.h"

#include <gtest/gtest.h>

#include "memory_files.h"
#include "table_builder.h"

namespace {

// A memo file with three memos (text, empty, 1,500 bytes over several
// blocks) in each format, read back by block number.
TEST(MemoFile, ReadsEveryFormatWhole) {
  struct Case {
    const char* name;
    MemoFormat format;
    uint32_t block_size;
    bool dbase4;
    uint8_t version;
  };
  const Case cases[] = {
      {"dBASE III", MemoFormat::kDbt, 512, false, 0x83},
      {"dBASE IV, 1024-byte blocks", MemoFormat::kDbt, 1024, true, 0x8B},
      {"dBASE IV, its default blocks", MemoFormat::kDbt, 512, true, 0x8B},
      {"FoxPro, 64-byte blocks", MemoFormat::kFpt, 64, false, 0xF5},
      {"Visual FoxPro, 1-byte blocks", MemoFormat::kFpt, 1, false, 0x30},
  };
  std::string long_memo(1500, '\0');
  for (size_t i = 0; i < long_memo.size(); ++i) long_memo[i] = static_cast<char>('a' + i % 26);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoBuilder b(c.format, c.block_size, c.dbase4);
    const uint64_t first = b.Add(Dos("Примечание\r\nвторая строка"));
    const uint64_t empty = b.Add("");
    const uint64_t last = b.Add(long_memo, kFptPicture);
    MemoryInput in(b.Build());
    const MemoFile memo(in, c.format, c.version);
    std::string out;
    bool picture = true;
    EXPECT_EQ(memo.Read(first, &out, &picture), MemoResult::kRead);
    EXPECT_EQ(out, Dos("Примечание\r\nвторая строка"));
    EXPECT_FALSE(picture);
    EXPECT_EQ(memo.Read(empty, &out), MemoResult::kRead);
    EXPECT_EQ(out, "");
    EXPECT_EQ(memo.Read(last, &out, &picture), MemoResult::kRead);
    EXPECT_EQ(out, long_memo);
    EXPECT_EQ(picture, c.format == MemoFormat::kFpt);  // a .dbt has no types
  }
}

// A file larger than the reader's window: memos that straddle its edges,
// read forwards, backwards and out of order, and one longer than half of it.
TEST(MemoFile, ReadsAcrossItsWindow) {
  for (MemoFormat format : {MemoFormat::kDbt, MemoFormat::kFpt}) {
    MemoBuilder b(format, 64, format == MemoFormat::kDbt);
    std::vector<std::pair<uint64_t, std::string>> memos;
    for (int i = 0; i < 900; ++i) {
      std::string m(static_cast<size_t>(1000 + i * 7 % 3000), static_cast<char>('A' + i % 26));
      m[0] = static_cast<char>(i);
      memos.push_back({b.Add(m), m});
    }
    memos.push_back({b.Add(std::string(700000, 'z')), std::string(700000, 'z')});
    MemoryInput in(b.Build());
    ASSERT_GT(in.Size(), uint64_t{2} << 20);
    const MemoFile memo(in, format, 0x8B);
    std::vector<size_t> order;
    for (size_t i = 0; i < memos.size(); ++i) order.push_back(i);
    for (size_t i = memos.size(); i-- > 0;) order.push_back(i);
    for (size_t i = 0; i < memos.size(); ++i) order.push_back(i * 379 % memos.size());
    std::string out;
    for (size_t i : order) {
      ASSERT_EQ(memo.Read(memos[i].first, &out), MemoResult::kRead) << i;
      ASSERT_EQ(out, memos[i].second) << i;
    }
  }
}

// Damage of every kind: the memo is damaged, nothing else happens.
TEST(MemoFile, DamageIsAnsweredAsDamaged) {
  MemoBuilder dbt3(MemoFormat::kDbt);
  const uint64_t dbt3_block = dbt3.Add("text");
  const std::string dbt3_file = dbt3.Build();
  MemoBuilder dbt4(MemoFormat::kDbt, 512, true);
  const uint64_t dbt4_block = dbt4.Add(std::string(100, 'x'));
  const std::string dbt4_file = dbt4.Build();
  const size_t dbt4_at = dbt4_block * 512;
  MemoBuilder fpt(MemoFormat::kFpt, 64);
  const uint64_t fpt_block = fpt.Add(std::string(100, 'y'));
  const std::string fpt_file = fpt.Build();
  const size_t fpt_at = fpt_block * 64;
  auto with_u32 = [](std::string s, size_t at, uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (big ? 24 - 8 * i : 8 * i));
    return s;
  };
  struct Case {
    const char* name;
    MemoFormat format;
    uint8_t version;
    std::string file;
    uint64_t block;
  };
  const Case cases[] = {
      {"dBASE III: the header block", MemoFormat::kDbt, 0x83, dbt3_file, 0},
      {"dBASE III: a block past the end", MemoFormat::kDbt, 0x83, dbt3_file, 2},
      {"dBASE III: a huge block number", MemoFormat::kDbt, 0x83, dbt3_file, uint64_t{1} << 62},
      {"dBASE III: no end mark before the end", MemoFormat::kDbt, 0x83, Cut(dbt3_file, 512 + 4), dbt3_block},
      {"dBASE IV: a length past the end", MemoFormat::kDbt, 0x8B, with_u32(dbt4_file, dbt4_at + 4, 5000, false),
       dbt4_block},
      {"dBASE IV: a length shorter than the block's header", MemoFormat::kDbt, 0x8B,
       with_u32(dbt4_file, dbt4_at + 4, 7, false), dbt4_block},
      {"dBASE IV: the file cut inside the memo", MemoFormat::kDbt, 0x8B, Cut(dbt4_file, dbt4_at + 50), dbt4_block},
      {"FoxPro: a block inside the header", MemoFormat::kFpt, 0xF5, fpt_file, 2},
      {"FoxPro: no memo's type", MemoFormat::kFpt, 0xF5, with_u32(fpt_file, fpt_at, 7, true), fpt_block},
      {"FoxPro: a length past the end", MemoFormat::kFpt, 0xF5, with_u32(fpt_file, fpt_at + 4, 1000, true), fpt_block},
      {"FoxPro: the block header cut", MemoFormat::kFpt, 0xF5, Cut(fpt_file, fpt_at + 5), fpt_block},
      {"FoxPro: block size 0", MemoFormat::kFpt, 0xF5,
       SetByte(SetByte(fpt_file, kFptBlockSizeAt, 0), kFptBlockSizeAt + 1, 0), fpt_block},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryInput in(c.file);
    const MemoFile memo(in, c.format, c.version);
    std::string out = "before";
    EXPECT_EQ(memo.Read(c.block, &out), MemoResult::kDamaged);
    EXPECT_EQ(out, "");
  }
}

// A memo longer than the reader's longest is damaged, in every format; one
// as long is read.
TEST(MemoFile, LongestMemoIsTheLastRead) {
  struct Case {
    const char* name;
    MemoFormat format;
    bool dbase4;
    uint8_t version;
  };
  const Case cases[] = {{"dBASE III", MemoFormat::kDbt, false, 0x83},
                        {"dBASE IV", MemoFormat::kDbt, true, 0x8B},
                        {"FoxPro", MemoFormat::kFpt, false, 0xF5}};
  const std::string memo(3000, 'm');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoBuilder b(c.format, 512, c.dbase4);
    const uint64_t block = b.Add(memo);
    MemoryInput in(b.Build());
    std::string out;
    EXPECT_EQ(MemoFile(in, c.format, c.version, memo.size()).Read(block, &out), MemoResult::kRead);
    EXPECT_EQ(out, memo);
    EXPECT_EQ(MemoFile(in, c.format, c.version, memo.size() - 1).Read(block, &out), MemoResult::kDamaged);
    EXPECT_EQ(out, "");
  }
}

// Sparse files that claim memos of gigabytes: each is found damaged from its
// block's header, or by a scan for the end mark that stops at the longest
// memo, and no read asks for more than the window.
TEST(MemoFile, HugeMemosAreDecidedBeforeTheyAreRead) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  constexpr uint64_t kLongest = 8 << 20;
  MemoBuilder fpt(MemoFormat::kFpt, 64);
  const uint64_t fpt_block = fpt.Add("x");
  std::string fpt_file = fpt.Build();
  for (int i = 0; i < 4; ++i) fpt_file[fpt_block * 64 + 4 + i] = '\xFF';  // 4 GB
  MemoBuilder dbt4(MemoFormat::kDbt, 512, true);
  const uint64_t dbt4_block = dbt4.Add("x");
  std::string dbt4_file = dbt4.Build();
  PutU32(reinterpret_cast<uint8_t*>(&dbt4_file[dbt4_block * 512 + 4]), 0xFFFFFFF0u);
  const std::string dbt3_file(1024, ' ');  // block 1 holds blanks, then zeros to the end: no end mark
  struct Case {
    const char* name;
    MemoFormat format;
    uint8_t version;
    std::string head;
    uint64_t block;
    uint64_t longest;
  };
  const Case cases[] = {
      {"FoxPro, 4 GB claimed", MemoFormat::kFpt, 0x30, fpt_file, fpt_block, INT32_MAX},
      {"dBASE IV, 4 GB claimed", MemoFormat::kDbt, 0x8B, dbt4_file, dbt4_block, INT32_MAX},
      {"dBASE III, no end mark", MemoFormat::kDbt, 0x83, dbt3_file, 1, kLongest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SparseInput in(c.head, 5 * kGiB);
    const MemoFile memo(in, c.format, c.version, c.longest);
    std::string out = "before";
    EXPECT_EQ(memo.Read(c.block, &out), MemoResult::kDamaged);
    EXPECT_EQ(out, "");
    EXPECT_LE(in.largest, uint64_t{1} << 20);
    EXPECT_LE(in.asked, kLongest + (uint64_t{2} << 20));
  }
}

// A damaged block is found so once: the records that point to it again cost
// no read.
TEST(MemoFile, DamagedBlockIsReadOnce) {
  SparseInput in(std::string(1024, ' '), uint64_t{64} << 20);  // a 64 MB memo with no end mark
  const MemoFile memo(in, MemoFormat::kDbt, 0x83);
  std::string out;
  EXPECT_EQ(memo.Read(1, &out), MemoResult::kDamaged);
  const uint64_t asked = in.asked;
  EXPECT_GE(asked, uint64_t{63} << 20);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(memo.Read(1, &out), MemoResult::kDamaged);
  EXPECT_EQ(in.asked, asked);
}

// dBASE III+ tables whose writer wrote dBASE IV blocks, and the other way
// round: each block is read by its own mark.
TEST(MemoFile, EachDbtBlockByItsOwnMark) {
  MemoBuilder b(MemoFormat::kDbt, 512, true);
  const uint64_t block = b.Add("four");
  MemoryInput in(b.Build());
  std::string out;
  EXPECT_EQ(MemoFile(in, MemoFormat::kDbt, 0x83).Read(block, &out), MemoResult::kRead);
  EXPECT_EQ(out, "four");
  MemoBuilder three(MemoFormat::kDbt);
  const uint64_t text = three.Add("three");
  MemoryInput in3(three.Build());
  EXPECT_EQ(MemoFile(in3, MemoFormat::kDbt, 0x8B).Read(text, &out), MemoResult::kRead);
  EXPECT_EQ(out, "three");
}

TEST(MemoBlockOf, TextAndBinaryPointers) {
  struct Case {
    std::string bytes;
    MemoResult result;
    uint64_t block;
  };
  const Case cases[] = {
      {"        12", MemoResult::kRead, 12},
      {"12        ", MemoResult::kRead, 12},
      {"0000000007", MemoResult::kRead, 7},
      {"          ", MemoResult::kNone, 0},
      {std::string(10, '\0'), MemoResult::kNone, 0},
      {"         0", MemoResult::kNone, 0},
      {"      1 2 ", MemoResult::kDamaged, 0},
      {"     -3   ", MemoResult::kDamaged, 0},
      {"9999999999", MemoResult::kRead, 9999999999},
      {U32(5), MemoResult::kRead, 5},
      {U32(0), MemoResult::kNone, 0},
      {U32(0xFFFFFFFF), MemoResult::kRead, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    uint64_t block = 1;
    EXPECT_EQ(MemoBlockOf(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &block), c.result);
    EXPECT_EQ(block, c.result == MemoResult::kRead ? c.block : 0);
  }
}

TEST(MemoFileNames, BesideTheTableInEveryCase) {
  const std::vector<std::string> dbase = MemoFileNames("dir.x/PEOPLE.DBF", 0x83);
  ASSERT_EQ(dbase.size(), 16u);
  EXPECT_EQ(dbase.front(), "dir.x/PEOPLE.DBT");  // the table's own case first
  EXPECT_EQ(dbase[7], "dir.x/PEOPLE.dbt");
  EXPECT_EQ(dbase[8], "dir.x/PEOPLE.FPT");
  const std::vector<std::string> fox = MemoFileNames("people.dbf", 0x30);
  EXPECT_EQ(fox.front(), "people.fpt");  // FoxPro's memo file first
  EXPECT_NE(std::find(fox.begin(), fox.end(), "people.Dbt"), fox.end());
  EXPECT_EQ(MemoFileNames("dir.x/noext", 0x83).front(), "dir.x/noext.dbt");

  EXPECT_EQ(FormatOf("a/b.FpT", 0x83), MemoFormat::kFpt);
  EXPECT_EQ(FormatOf("a/b.dbt", 0x30), MemoFormat::kDbt);
  EXPECT_EQ(FormatOf("a.fpt/memo", 0x30), MemoFormat::kFpt);  // no extension: by the version
  EXPECT_EQ(FormatOf("memo.txt", 0x83), MemoFormat::kDbt);
}

}  // namespace

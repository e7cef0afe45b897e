// Writes a seeded dBASE III+ table with a memo file for the benchmark: records
// NAME C(30), QTY N(8), NOTE M(10), each with a memo of 2 to 4 KB of Cyrillic
// text in code page 866, in FILE.dbf and FILE.dbt, of MEGABYTES together.
// Usage: make_memo_table FILE MEGABYTES [SEED]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "table_builder.h"

namespace {

// The record length is 1 + 30 + 8 + 10 = 49 bytes, with the leading byte holding the record's
// deletion flag.
const std::vector<FieldDef> kFields = {{"NAME", 'C', 30, 0}, {"QTY", 'N', 8, 0}, {"NOTE", 'M', 10, 0}};

bool Write(FILE* f, const std::string& bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_memo_table FILE MEGABYTES [SEED]\n");
    return 2;
  }
  const std::string base = argv[1];
  // The size is in decimal megabytes, so 10 gives 10,000,000 bytes for the two files together.
  const unsigned long long bytes = std::strtoull(argv[2], nullptr, 10) * 1000000ull;
  std::mt19937_64 rng(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
  int record_length = 1;
  for (const FieldDef& f : kFields) record_length += f.width;
  // A record and its memo take about 3 KB and a half block on average.
  const unsigned long records = static_cast<unsigned long>(bytes / (record_length + 3000 + 256));

  FILE* table = std::fopen((base + ".dbf").c_str(), "wb");
  FILE* memo = std::fopen((base + ".dbt").c_str(), "wb");
  if (!table || !memo) {
    std::perror(argv[1]);
    return 1;
  }
  // The header length counts the fixed header, one descriptor for each field, and the terminator
  // byte that is appended below.
  std::string head =
      Header(0x83, static_cast<uint32_t>(records), static_cast<uint16_t>(kHeaderSize + kFieldSize * kFields.size() + 1),
             static_cast<uint16_t>(record_length));
  for (const FieldDef& f : kFields) head += Descriptor(f);
  head += static_cast<char>(kDescriptorsEnd);
  // The memo file starts with one zeroed block, so the first memo lands in block 1. The first four
  // bytes of that block are overwritten at the end.
  bool ok = Write(table, head) && Write(memo, std::string(kDbtBlockSize, '\0'));
  uint64_t next_block = 1;

  std::vector<std::string> words;
  for (int i = 0; i < 512; ++i) {
    std::string w;
    const int n = 3 + static_cast<int>(rng() % 9);
    // Each letter is a byte in 0x80–0xAF or 0xE0–0xEF, with each range picked half the time.
    for (int k = 0; k < n; ++k) w += static_cast<char>(rng() % 2 ? 0x80 + rng() % 48 : 0xE0 + rng() % 16);
    words.push_back(w);
  }
  std::string records_buf, memo_buf;
  char num[32];
  for (unsigned long r = 0; r < records && ok; ++r) {
    std::string name;
    while (name.size() < 20) name += words[rng() % words.size()] + " ";
    std::snprintf(num, sizeof num, "%lu", r);
    std::string text;
    // Text grows to at least 2000 to 3999 bytes, and about one word in twelve ends with CR LF
    // instead of a blank.
    const size_t length = 2000 + rng() % 2000;
    while (text.size() < length) text += words[rng() % words.size()] + (rng() % 12 ? " " : "\r\n");
    text += std::string(2, static_cast<char>(kMemoEnd));
    // The length is rounded up to a whole number of blocks, so the next memo starts on a block
    // boundary.
    text.resize((text.size() + kDbtBlockSize - 1) / kDbtBlockSize * kDbtBlockSize, '\0');
    // The pointer takes next_block before this memo's blocks are counted, so it names the memo's
    // first block.
    records_buf += RecordBytes(kFields, {name, num, MemoPointer(next_block)});
    next_block += text.size() / kDbtBlockSize;
    memo_buf += text;
    // Each time the memo buffer reaches 1 MiB, both buffers are flushed together, which keeps
    // memory bounded.
    if (memo_buf.size() >= (1u << 20)) {
      ok = Write(table, records_buf) && Write(memo, memo_buf);
      records_buf.clear();
      memo_buf.clear();
    }
  }
  records_buf += static_cast<char>(kEndOfFile);
  ok = ok && Write(table, records_buf) && Write(memo, memo_buf);
  std::string next(4, '\0');
  // Once every block is placed, next_block holds the first free block, and it goes into the memo
  // header at offset 0.
  PutU32(reinterpret_cast<uint8_t*>(&next[0]), static_cast<uint32_t>(next_block));
  ok = ok && std::fseek(memo, 0, SEEK_SET) == 0 && Write(memo, next);
  // Any failed write or close exits with 1.
  if (std::fclose(table) != 0 || std::fclose(memo) != 0 || !ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

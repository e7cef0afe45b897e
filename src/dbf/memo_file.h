// The memo file beside a table: dBASE III and IV .dbt, FoxPro and Visual
// FoxPro .fpt. It reads one memo by the block number a record holds; it
// converts nothing.
//
// Contract:
// - .dbt: blocks of 512 bytes (for a dBASE IV table, the 16-bit little-endian
//   block size at offset 20 when it is not zero); block 0 is the header. A
//   block that starts FF FF 08 00 holds a 32-bit little-endian length (those
//   8 bytes included) and the memo; any other block holds text up to the
//   first 0x1A (dBASE III, and dBASE IV tables whose writer wrote its memos
//   so).
// - .fpt: the block size is the 16-bit big-endian number at offset 6; a memo
//   block starts with its type (0 picture, 1 text, 2 object) and its length,
//   32-bit big-endian each, then the memo. The first 512 bytes are the header.
// - A memo that cannot be read whole (a block in the header or past the end,
//   a length past the end of the file, a block that is no memo, a .dbt text
//   with no 0x1A before the end) is damaged; nothing is read past the end.
// - A memo longer than the reader's `longest` is damaged too, decided before
//   it is read: from its block's header, or for a .dbt text by a scan for its
//   0x1A through the window that stops `longest` bytes on. The memory a read
//   takes is the window and the memo it gives, whatever the file holds.
// - A block found damaged is remembered (up to kRememberedDamage of them), and
//   answered again without a read: many records may point to one.
// - Memos are read through a window of 1 MiB, so that the many short memos
//   that follow each other in the file cost one read call per window, not one
//   each. A MemoFile is used by one thread at a time; the file must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/files.h"

enum class MemoFormat { kDbt, kFpt };
enum class MemoResult { kNone, kRead, kDamaged };

constexpr uint32_t kDbtBlockSize = 512;
constexpr size_t kDbtBlockSizeAt = 20;  // dBASE IV: 2 bytes, little-endian
constexpr uint8_t kDbt4BlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr size_t kDbt4BlockHeader = 8;  // the mark, then the length (4 bytes, little-endian)
constexpr uint8_t kMemoEnd = 0x1A;
constexpr size_t kFptBlockSizeAt = 6;  // 2 bytes, big-endian
constexpr size_t kFptHeaderSize = 512;
constexpr size_t kFptBlockHeader = 8;  // type, then length (4 bytes each, big-endian)
constexpr uint32_t kFptPicture = 0, kFptText = 1, kFptObject = 2;
constexpr size_t kRememberedDamage = 4096;  // damaged block numbers a MemoFile keeps

class MemoFile {
 public:
  // `longest`: the most bytes a memo may hold to be read.
  MemoFile(InputFile& file, MemoFormat format, uint8_t table_version, uint64_t longest = UINT64_MAX);

  // The memo in block `block` (from 1) into *out, which it replaces: kRead,
  // or kDamaged with *out empty. *picture (when given) says whether the block
  // is a FoxPro picture or object, whose bytes are no text.
  MemoResult Read(uint64_t block, std::string* out, bool* picture = nullptr) const;

 private:
  // Where the memo of the block at `at` starts and how long it is; kDamaged
  // when the block says no memo that the file holds.
  MemoResult LocateDbt(uint64_t at, uint64_t* from, uint64_t* length) const;
  MemoResult LocateFpt(uint64_t at, uint64_t* from, uint64_t* length, bool* picture) const;
  // Where the first 0x1A at or after `from` and before `end` is, through the window.
  bool FindEnd(uint64_t from, uint64_t end, uint64_t* mark) const;
  // The window from `pos` on (loaded there when it does not hold the `need`
  // bytes from `pos`): its bytes there, and how many (0 at the end of the file).
  size_t View(uint64_t pos, size_t need, const uint8_t** bytes) const;
  // Up to n bytes from `pos` (fewer only at the end of the file), through the window.
  size_t ReadAt(uint64_t pos, void* buf, size_t n) const;
  InputFile& file_;
  mutable std::vector<uint8_t> window_;
  mutable uint64_t window_at_ = 0;
  mutable std::unordered_set<uint64_t> damaged_;
  MemoFormat format_;
  uint64_t size_;
  uint64_t longest_;
  uint32_t block_size_ = kDbtBlockSize;  // 0: the header gives none, no memo can be read
};

// The block number a memo field holds: 10 characters of text (digits, with
// blanks around them, trimmed as Trim does) or, 4 bytes wide, a 32-bit
// little-endian integer. kNone for blanks, zero bytes or zero; kDamaged for
// anything else that is no number. *block is 0 unless the result is kRead.
MemoResult MemoBlockOf(const uint8_t* bytes, size_t width, uint64_t* block);

// The format of a memo file: by its name's extension (.fpt, .dbt, in any
// case), otherwise by the table's version (FoxPro's are .fpt).
MemoFormat FormatOf(const std::string& memo_path, uint8_t table_version);

// The names the memo file of `table_path` may have beside it: the table's
// name with .dbt or .fpt in every letter case (the one its version suggests
// first), the name's own case kept.
std::vector<std::string> MemoFileNames(const std::string& table_path, uint8_t table_version);
// The memo file beside `table_path`: the first of MemoFileNames that exists,
// or nothing when none does.
std::optional<std::string> FindMemoFile(const std::string& table_path, uint8_t table_version);

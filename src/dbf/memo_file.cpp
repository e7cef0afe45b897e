/*
 * Reads single memos from a dBASE .dbt or FoxPro .fpt file by the block number a record holds. The
 * constructor takes the block size from the file's header. Read turns the block into a byte offset
 * and asks LocateDbt or LocateFpt for the memo's start and length. It then copies the memo through
 * a shared 1 MiB window that View reloads whenever a request falls outside it. Failed block
 * numbers go into damaged_, so later reads of them return at once; the free functions pick the
 * memo file's name and format.
 */
#include "dbf/memo_file.h"

#include <algorithm>
#include <cstring>

#include "base/coding.h"
#include "base/trim.h"
#include "dbf/dbf_table.h"
#include "platform/paths.h"

namespace {

constexpr size_t kWindowBytes = size_t{1} << 20;

bool IsFoxPro(uint8_t version) { return version == 0xF5 || IsVisualFoxPro(version); }

}  // namespace

MemoFile::MemoFile(InputFile& file, MemoFormat format, uint8_t table_version, uint64_t longest)
    : file_(file), format_(format), size_(file.Size()), longest_(longest) {
  // Zero-filled, so a file shorter than the header reads as zeros; an .fpt whose size field is
  // then 0 leaves block_size_ at 0, and every Read is kDamaged.
  uint8_t header[kFptHeaderSize] = {};
  file_.ReadAt(0, header, sizeof header);
  if (format_ == MemoFormat::kFpt) {
    block_size_ = GetBigU16(header + kFptBlockSizeAt);
  } else if (IsDbase4Memo(table_version) && GetU16(header + kDbtBlockSizeAt) != 0) {
    block_size_ = GetU16(header + kDbtBlockSizeAt);
  }
}

size_t MemoFile::View(uint64_t pos, size_t need, const uint8_t** bytes) const {
  // Reloads only when the `need` bytes from `pos` are not all in the window. Example: a window at
  // 0 holding 1048576 bytes, with pos 1048570 and need 8, reaches past its end, so the window
  // restarts at pos.
  if (pos < window_at_ || pos + need > window_at_ + window_.size()) {
    window_.resize(kWindowBytes);
    window_at_ = pos;
    window_.resize(file_.ReadAt(pos, window_.data(), kWindowBytes));
  }
  const uint64_t end = window_at_ + window_.size();
  *bytes = window_.data() + (pos - window_at_);
  // A short final read leaves fewer bytes, down to 0 when pos is at or past the end of the file.
  return pos < end ? static_cast<size_t>(end - pos) : 0;
}

size_t MemoFile::ReadAt(uint64_t pos, void* buf, size_t n) const {
  // Above half a window, the bytes go straight to the caller's buffer; the window keeps the short
  // memos around it and the memo is not copied twice.
  if (n > kWindowBytes / 2) return file_.ReadAt(pos, buf, n);  // a long memo: read as it is
  const uint8_t* bytes = nullptr;
  const size_t got = std::min(n, View(pos, n, &bytes));
  if (got > 0) std::memcpy(buf, bytes, got);
  return got;
}

bool MemoFile::FindEnd(uint64_t from, uint64_t end, uint64_t* mark) const {
  for (uint64_t pos = from; pos < end;) {
    const uint8_t* bytes = nullptr;
    // need 1 makes View reload once pos passes the loaded bytes, so the scan walks the file window
    // by window.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(View(pos, 1, &bytes), end - pos));
    if (n == 0) return false;
    const void* found = std::memchr(bytes, kMemoEnd, n);
    if (found != nullptr) {
      *mark = pos + static_cast<uint64_t>(static_cast<const uint8_t*>(found) - bytes);
      return true;
    }
    pos += n;
  }
  return false;
}

MemoResult MemoFile::Read(uint64_t block, std::string* out, bool* picture) const {
  out->clear();
  if (picture != nullptr) *picture = false;
  if (block_size_ == 0) return MemoResult::kDamaged;
  // Example: block 3 with 64-byte .fpt blocks gives 192, which lies below the 512-byte header and
  // is rejected.
  const uint64_t at = block * block_size_;
  // Block 0 of a .dbt, and the .fpt's first 512 bytes, are the header.
  const uint64_t first = format_ == MemoFormat::kFpt ? kFptHeaderSize : block_size_;
  // Testing block > size_ first also rejects block numbers whose product might wrap to an offset
  // inside the file.
  if (block > size_ || at < first || at >= size_ || (!damaged_.empty() && damaged_.count(block) != 0))
    return MemoResult::kDamaged;
  uint64_t from = 0, length = 0;
  MemoResult result = format_ == MemoFormat::kFpt ? LocateFpt(at, &from, &length, picture)
                                                  : LocateDbt(at, &from, &length);
  // Compared only after locating, which reads at most the block header or a bounded scan.
  if (result == MemoResult::kRead && length > longest_) result = MemoResult::kDamaged;
  if (result == MemoResult::kRead) {
    out->resize(static_cast<size_t>(length));
    if (length > 0 && ReadAt(from, &(*out)[0], out->size()) != out->size()) result = MemoResult::kDamaged;
  }
  if (result != MemoResult::kRead) {
    out->clear();
    if (picture != nullptr) *picture = false;
    // The cap keeps the set's memory bounded; blocks beyond it are simply checked again.
    if (damaged_.size() < kRememberedDamage) damaged_.insert(block);
  }
  return result;
}

MemoResult MemoFile::LocateDbt(uint64_t at, uint64_t* from, uint64_t* length) const {
  uint8_t head[kDbt4BlockHeader] = {};
  const size_t got = ReadAt(at, head, sizeof head);
  if (got == sizeof head && std::memcmp(head, kDbt4BlockMark, sizeof kDbt4BlockMark) == 0) {
    const uint32_t stored = GetU32(head + 4);
    if (stored < kDbt4BlockHeader || at + stored > size_) return MemoResult::kDamaged;
    *from = at + kDbt4BlockHeader;
    *length = stored - kDbt4BlockHeader;
    return MemoResult::kRead;
  }
  // Text up to its end mark: looked for no further than one byte past the
  // longest memo, so that a memo too long is found so without reading it all.
  const uint64_t end = longest_ < size_ - at ? at + longest_ + 1 : size_;
  uint64_t mark = 0;
  if (!FindEnd(at, end, &mark)) return MemoResult::kDamaged;
  *from = at;
  *length = mark - at;
  return MemoResult::kRead;
}

MemoResult MemoFile::LocateFpt(uint64_t at, uint64_t* from, uint64_t* length, bool* picture) const {
  uint8_t head[kFptBlockHeader] = {};
  if (ReadAt(at, head, sizeof head) != sizeof head) return MemoResult::kDamaged;
  const uint32_t type = GetBigU32(head);
  const uint32_t stored = GetBigU32(head + 4);
  if (type != kFptPicture && type != kFptText && type != kFptObject) return MemoResult::kDamaged;
  if (at + kFptBlockHeader + stored > size_) return MemoResult::kDamaged;
  // Both picture and object blocks count as non-text.
  if (picture != nullptr) *picture = type != kFptText;
  *from = at + kFptBlockHeader;
  *length = stored;
  return MemoResult::kRead;
}

MemoResult MemoBlockOf(const uint8_t* bytes, size_t width, uint64_t* block) {
  *block = 0;
  if (width == 4) {
    *block = GetU32(bytes);
    // A 4-byte field is binary; zero means no memo.
    return *block == 0 ? MemoResult::kNone : MemoResult::kRead;
  }
  const uint8_t* begin = bytes;
  const uint8_t* end = bytes + width;
  // Example: "       123" trims to "123" and gives block 123; all blanks give kNone.
  TrimBounds(begin, end);
  if (begin == end) return MemoResult::kNone;
  for (const uint8_t* p = begin; p < end; ++p) {
    if (*p < '0' || *p > '9') {
      *block = 0;
      return MemoResult::kDamaged;
    }
    *block = *block * 10 + (*p - '0');
  }
  return *block == 0 ? MemoResult::kNone : MemoResult::kRead;
}

MemoFormat FormatOf(const std::string& memo_path, uint8_t table_version) {
  // The min keeps substr's start within the string.
  const std::string extension = memo_path.substr(std::min(ExtensionAt(memo_path) + 1, memo_path.size()));
  if (SameLetters(extension, "fpt")) return MemoFormat::kFpt;
  if (SameLetters(extension, "dbt")) return MemoFormat::kDbt;
  return IsFoxPro(table_version) ? MemoFormat::kFpt : MemoFormat::kDbt;
}

std::vector<std::string> MemoFileNames(const std::string& table_path, uint8_t table_version) {
  const std::string stem = WithoutExtension(table_path);
  std::vector<std::string> names;
  const char* extensions[2] = {"dbt", "fpt"};
  if (IsFoxPro(table_version)) std::swap(extensions[0], extensions[1]);
  for (const char* extension : extensions) {
    // Every letter case: the table's own extension's case first (DOS names
    // are upper case), then the others.
    const std::string own = table_path.substr(std::min(ExtensionAt(table_path) + 1, table_path.size()));
    const bool upper = !own.empty() && own[0] >= 'A' && own[0] <= 'Z';
    for (unsigned bits = 0; bits < 8; ++bits) {
      std::string name = "." + std::string(extension);
      for (unsigned i = 0; i < 3; ++i)
        if (((bits >> i) & 1) != upper) name[1 + i] = static_cast<char>(name[1 + i] - 'a' + 'A');
      names.push_back(stem + name);
    }
  }
  return names;
}

std::optional<std::string> FindMemoFile(const std::string& table_path, uint8_t table_version) {
  FileId id;
  for (const std::string& name : MemoFileNames(table_path, table_version))
    if (LookupFile(name, &id)) return name;
  return std::nullopt;
}

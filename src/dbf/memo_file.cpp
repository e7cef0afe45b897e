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

// Where a path's extension starts: its last '.', when that dot is in the
// path's last name; the path's end when there is none.
size_t ExtensionAt(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  return dot == std::string::npos || dot < LastNameAt(path) ? path.size() : dot;
}

}  // namespace

MemoFile::MemoFile(InputFile& file, MemoFormat format, uint8_t table_version)
    : file_(file), format_(format), size_(file.Size()) {
  uint8_t header[kFptHeaderSize] = {};
  file_.ReadAt(0, header, sizeof header);
  if (format_ == MemoFormat::kFpt) {
    block_size_ = GetBigU16(header + kFptBlockSizeAt);
  } else if (IsDbase4Memo(table_version) && GetU16(header + kDbtBlockSizeAt) != 0) {
    block_size_ = GetU16(header + kDbtBlockSizeAt);
  }
}

size_t MemoFile::ReadAt(uint64_t pos, void* buf, size_t n) const {
  if (n > kWindowBytes / 2) return file_.ReadAt(pos, buf, n);  // a long memo: read as it is
  if (pos < window_at_ || pos + n > window_at_ + window_.size()) {
    window_.resize(kWindowBytes);
    window_at_ = pos;
    window_.resize(file_.ReadAt(pos, window_.data(), kWindowBytes));
  }
  const uint64_t end = window_at_ + window_.size();
  const size_t got = pos < end ? static_cast<size_t>(std::min<uint64_t>(n, end - pos)) : 0;
  if (got > 0) std::memcpy(buf, window_.data() + (pos - window_at_), got);
  return got;
}

MemoResult MemoFile::Read(uint64_t block, std::string* out, bool* picture) const {
  out->clear();
  if (picture != nullptr) *picture = false;
  if (block_size_ == 0) return MemoResult::kDamaged;
  const uint64_t at = block * block_size_;
  // Block 0 of a .dbt, and the .fpt's first 512 bytes, are the header.
  const uint64_t first = format_ == MemoFormat::kFpt ? kFptHeaderSize : block_size_;
  if (block > size_ || at < first || at >= size_) return MemoResult::kDamaged;
  return format_ == MemoFormat::kFpt ? ReadFpt(at, out, picture) : ReadDbt(at, out);
}

MemoResult MemoFile::ReadDbt(uint64_t at, std::string* out) const {
  uint8_t head[kDbt4BlockHeader] = {};
  const size_t got = ReadAt(at, head, sizeof head);
  if (got == sizeof head && std::memcmp(head, kDbt4BlockMark, sizeof kDbt4BlockMark) == 0) {
    const uint32_t length = GetU32(head + 4);
    if (length < kDbt4BlockHeader || at + length > size_) return MemoResult::kDamaged;
    out->resize(length - kDbt4BlockHeader);
    if (ReadAt(at + kDbt4BlockHeader, &(*out)[0], out->size()) != out->size()) {
      out->clear();
      return MemoResult::kDamaged;
    }
    return MemoResult::kRead;
  }
  // Text up to its end mark, read a piece at a time: 4 KB first (most memos
  // are shorter), then pieces twice as large, up to 64 KB.
  char piece[1 << 16];
  size_t want = 1 << 12;
  for (uint64_t pos = at; pos < size_; want = std::min(want * 2, sizeof piece)) {
    const size_t n = ReadAt(pos, piece, static_cast<size_t>(std::min<uint64_t>(want, size_ - pos)));
    if (n == 0) break;
    const char* end = static_cast<const char*>(std::memchr(piece, kMemoEnd, n));
    if (end != nullptr) {
      out->append(piece, static_cast<size_t>(end - piece));
      return MemoResult::kRead;
    }
    out->append(piece, n);
    pos += n;
  }
  out->clear();
  return MemoResult::kDamaged;
}

MemoResult MemoFile::ReadFpt(uint64_t at, std::string* out, bool* picture) const {
  uint8_t head[kFptBlockHeader] = {};
  if (ReadAt(at, head, sizeof head) != sizeof head) return MemoResult::kDamaged;
  const uint32_t type = GetBigU32(head);
  const uint32_t length = GetBigU32(head + 4);
  if (type != kFptPicture && type != kFptText && type != kFptObject) return MemoResult::kDamaged;
  if (at + kFptBlockHeader + length > size_) return MemoResult::kDamaged;
  if (picture != nullptr) *picture = type != kFptText;
  out->resize(length);
  if (length > 0 && ReadAt(at + kFptBlockHeader, &(*out)[0], length) != length) {
    out->clear();
    return MemoResult::kDamaged;
  }
  return MemoResult::kRead;
}

MemoResult MemoBlockOf(const uint8_t* bytes, size_t width, uint64_t* block) {
  *block = 0;
  if (width == 4) {
    *block = GetU32(bytes);
    return *block == 0 ? MemoResult::kNone : MemoResult::kRead;
  }
  const uint8_t* begin = bytes;
  const uint8_t* end = bytes + width;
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
  const std::string extension = memo_path.substr(std::min(ExtensionAt(memo_path) + 1, memo_path.size()));
  if (SameLetters(extension, "fpt")) return MemoFormat::kFpt;
  if (SameLetters(extension, "dbt")) return MemoFormat::kDbt;
  return IsFoxPro(table_version) ? MemoFormat::kFpt : MemoFormat::kDbt;
}

std::vector<std::string> MemoFileNames(const std::string& table_path, uint8_t table_version) {
  const std::string stem = table_path.substr(0, ExtensionAt(table_path));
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

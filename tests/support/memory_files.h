// In-memory files: the table as a string, outputs collected into strings.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "base/failure.h"
#include "platform/files.h"

class MemoryInput : public InputFile {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t ReadAt(uint64_t pos, void* buf, size_t n) override {
    const size_t got = pos < bytes_.size() ? std::min<size_t>(n, bytes_.size() - static_cast<size_t>(pos)) : 0;
    if (got) memcpy(buf, bytes_.data() + pos, got);
    ++reads;
    return got;
  }
  uint64_t Size() override { return bytes_.size(); }
  std::atomic<int> reads{0};

 private:
  std::string bytes_;
};

// A sparse file: `head`, then zero bytes up to `size` (which may be far more
// than memory holds). It counts the bytes asked for, and the most in one read.
class SparseInput : public InputFile {
 public:
  SparseInput(std::string head, uint64_t size) : head_(std::move(head)), size_(size) {}
  size_t ReadAt(uint64_t pos, void* buf, size_t n) override {
    const size_t got = pos < size_ ? static_cast<size_t>(std::min<uint64_t>(n, size_ - pos)) : 0;
    memset(buf, 0, got);
    if (pos < head_.size()) memcpy(buf, head_.data() + pos, std::min<size_t>(got, head_.size() - pos));
    asked += n;
    largest = std::max<uint64_t>(largest, n);
    return got;
  }
  uint64_t Size() override { return size_; }
  uint64_t asked = 0;
  uint64_t largest = 0;

 private:
  std::string head_;
  uint64_t size_;
};

// Collects what is written. A positioned one takes writes at any position from
// several threads, and can be made to fail a write that reaches `fail_at`.
class MemoryOutput : public OutputFile {
 public:
  explicit MemoryOutput(bool positioned = false) : positioned_(positioned) {}
  void WriteAll(const void* buf, size_t n) override {
    bytes.append(static_cast<const char*>(buf), n);
    ++writes;
  }
  bool Positioned() const override { return positioned_; }
  void WriteAt(uint64_t pos, const void* buf, size_t n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pos + n > fail_at) throw InOutError(IoCode::kDiskFull, "memory");
    if (bytes.size() < pos + n) bytes.resize(static_cast<size_t>(pos + n), '?');
    memcpy(&bytes[static_cast<size_t>(pos)], buf, n);
    ++writes;
  }
  void CutTo(uint64_t size) override { bytes.resize(static_cast<size_t>(size)); }
  std::string bytes;
  int writes = 0;
  uint64_t fail_at = UINT64_MAX;

 private:
  bool positioned_;
  std::mutex mutex_;
};

// In-memory files: the table as a string, outputs collected into strings.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "files.h"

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
  int reads = 0;

 private:
  std::string bytes_;
};

class MemoryOutput : public OutputFile {
 public:
  void WriteAll(const void* buf, size_t n) override {
    bytes.append(static_cast<const char*>(buf), n);
    ++writes;
  }
  std::string bytes;
  int writes = 0;
};

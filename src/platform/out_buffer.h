// Collects small writes into large ones for an OutputFile.
//
// Contract: one write call each time the buffer fills, and one in Flush().
// Reserve(n) must not ask for more than the capacity. After a failed write
// nothing more is written. If the buffer is destroyed with bytes still in it
// (a failure elsewhere ended the run) it writes them out as best it can, so
// the file holds every record converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/files.h"

// The data file's buffer: large enough that a write call costs little next to
// the bytes it carries.
constexpr size_t kOutBufferSize = size_t{1} << 20;

class OutBuffer {
 public:
  explicit OutBuffer(OutputFile& out, size_t capacity = kOutBufferSize);
  ~OutBuffer();
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;

  // Room for n more bytes, flushing first if needed.
  uint8_t* Reserve(size_t n) {
    if (static_cast<size_t>(end_ - pos_) < n) Drain();
    return pos_;
  }
  void Commit(uint8_t* new_pos) { pos_ = new_pos; }
  size_t Capacity() const { return static_cast<size_t>(end_ - begin_); }
  void Flush() { Drain(); }

 private:
  void Drain();
  OutputFile& out_;
  std::unique_ptr<uint8_t[]> storage_;
  uint8_t* begin_;
  uint8_t* pos_;
  uint8_t* end_;
  bool failed_ = false;
};

#include "platform/out_buffer.h"

OutBuffer::OutBuffer(OutputFile& out, size_t capacity) : out_(out), storage_(new uint8_t[capacity]) {
  begin_ = pos_ = storage_.get();
  end_ = begin_ + capacity;
}

OutBuffer::~OutBuffer() {
  if (failed_ || pos_ == begin_) return;
  try {
    out_.WriteAll(begin_, static_cast<size_t>(pos_ - begin_));
  } catch (...) {
    // The run is already ending with another failure; that one is reported.
  }
}

void OutBuffer::Drain() {
  if (failed_ || pos_ == begin_) return;
  size_t n = static_cast<size_t>(pos_ - begin_);
  pos_ = begin_;
  failed_ = true;  // until the write has gone through
  out_.WriteAll(begin_, n);
  failed_ = false;
}

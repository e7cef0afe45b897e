/*
 * Tests OutBuffer, which collects bytes in a buffer of fixed size and hands them to an OutputFile.
 * Callers Reserve room, fill it and Commit the end pointer. FailingOutput records each write and
 * its bytes, and can be made to throw. The tests check when writes happen, what is kept when a
 * different error ends the run, and that nothing is written after a write fails.
 */
#include "platform/out_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "base/failure.h"

namespace {

// While fail is set, each write throws a disk-full error before keeping any bytes.
class FailingOutput : public OutputFile {
 public:
  void WriteAll(const void* buf, size_t n) override {
    ++calls;
    if (fail) throw InOutError(IoCode::kDiskFull, "x");
    bytes.append(static_cast<const char*>(buf), n);
  }
  bool fail = false;
  int calls = 0;
  std::string bytes;
};

void Put(OutBuffer& b, const std::string& s) {
  uint8_t* p = b.Reserve(s.size());
  memcpy(p, s.data(), s.size());
  b.Commit(p + s.size());
}

// With room for 8, "abcde" and "fgh" fill the buffer exactly without a write. Reserving 1 more
// writes those 8 first. Flush writes "i", and a second Flush on an empty buffer writes nothing.
TEST(OutBuffer, WritesOnlyWhenFullAndWhenFlushed) {
  FailingOutput out;
  OutBuffer b(out, 8);
  Put(b, "abcde");
  Put(b, "fgh");
  EXPECT_EQ(out.calls, 0);
  Put(b, "i");
  EXPECT_EQ(out.bytes, "abcdefgh");
  b.Flush();
  EXPECT_EQ(out.bytes, "abcdefghi");
  EXPECT_EQ(out.calls, 2);
  b.Flush();
  EXPECT_EQ(out.calls, 2);
}

// The buffer is destroyed while another exception unwinds, and it still writes the "abc" it held.
TEST(OutBuffer, KeepsWhatWasConvertedWhenAnotherFailureEndsTheRun) {
  FailingOutput out;
  try {
    OutBuffer b(out, 8);
    Put(b, "abc");
    throw std::runtime_error("read failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(out.bytes, "abc");
}

TEST(OutBuffer, WritesNothingMoreAfterAFailedWrite) {
  FailingOutput out;
  {
    OutBuffer b(out, 4);
    Put(b, "abcd");
    out.fail = true;
    // The buffer is full with "abcd", so reserving room for "e" must write and that write throws.
    EXPECT_THROW(Put(b, "e"), InOutError);
    out.fail = false;
    Put(b, "f");
  }
  // After the failure nothing more is written, neither "f" nor at destruction, so only the one
  // failed call is counted.
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.bytes, "");
}

}  // namespace

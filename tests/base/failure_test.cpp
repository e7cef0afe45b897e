/*
 * Pins the I/O error layer: the code-to-text table, how an operating-system error number, path and
 * direction map onto it, the error object that keeps its file, and Trim; no check touches the
 * disk.
 */
#include "base/failure.h"
#include "platform/os.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/trim.h"

namespace {

// Listed codes give fixed texts; any other code, such as 6 or 100, falls back to "I/O error" and
// its number.
TEST(IoMessage, Table) {
  EXPECT_EQ(IoMessage(2), "File not found");
  EXPECT_EQ(IoMessage(3), "Invalid filename");
  EXPECT_EQ(IoMessage(4), "Too many open files");
  EXPECT_EQ(IoMessage(5), "File access denied");
  EXPECT_EQ(IoMessage(101), "Disk full");
  EXPECT_EQ(IoMessage(1921), "Too many levels of symbolic links");
  EXPECT_EQ(IoMessage(6), "I/O error 6");
  EXPECT_EQ(IoMessage(100), "I/O error 100");
}

#ifndef _WIN32
TEST(ErrorFromOs, MapsErrorNumbersOntoTheTable) {
  struct Case {
    int os_error;
    const char* path;
    bool writing;
    const char* message;
  };
  // One number can map two ways: for ENOENT the path given decides, and ENOSPC reads as "Disk
  // full" only when writing, else "I/O error 28".
  const Case cases[] = {
      {ENOENT, "missing.dbf", false, "File not found"},
      {ENOENT, "/", false, "File not found"},
      {ENOENT, "/no/such/folder/x.dbf", false, "Invalid filename"},
      {ENOTDIR, "a/b", false, "Invalid filename"},
      {ENAMETOOLONG, "x", false, "Invalid filename"},
      {EMFILE, "x", false, "Too many open files"},
      {ENFILE, "x", false, "Too many open files"},
      {EACCES, "x", false, "File access denied"},
      {EPERM, "x", true, "File access denied"},
      {EISDIR, "x", true, "File access denied"},
      {EROFS, "x", true, "File access denied"},
      {ENOSPC, "x", true, "Disk full"},
      {EDQUOT, "x", true, "Disk full"},
      {EIO, "x", false, "I/O error 5"},  // EIO is 5, yet not "File access denied"
      {ENOSPC, "x", false, "I/O error 28"},
      {ELOOP, "x", true, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.os_error);
    InOutError e = ErrorFromOs(c.os_error, c.path, c.writing);
    EXPECT_EQ(e.Message(), c.message);
    EXPECT_STREQ(e.KindName(), "EInOutError");
  }
}
#endif

TEST(InOutError, CarriesTheFileItWasAbout) {
  InOutError e(IoCode::kDiskFull, "out/p.dat");
  EXPECT_EQ(e.Message(), "Disk full");
  EXPECT_EQ(e.File(), "out/p.dat");
  // Unlisted gives the generic text, so its 5 is not the "File access denied" that IoMessage(5)
  // returns.
  EXPECT_EQ(InOutError::Unlisted(5, "t.dbf").Message(), "I/O error 5");
}

TEST(Trim, RemovesControlBytesAndBlanksAtBothEnds) {
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  // The explicit length 4 keeps the leading NUL byte, which a C string would stop at.
  EXPECT_EQ(Trim(std::string("\0\x01x\x20", 4)), "x");
  // Bytes above 0x7F are not trimmed, so the blanks inside them stay too.
  EXPECT_EQ(Trim("\xFF x \xFF"), "\xFF x \xFF");
  EXPECT_EQ(Trim(" \x1F "), "");
}

}  // namespace

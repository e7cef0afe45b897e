// The platform layer's primitives (os_posix.cpp, os_windows.cpp): OS errors,
// single write calls, the console's handles. The file classes of files.h and
// the console are built on them; nothing above those uses them.
//
// Contract: every OS error becomes an InOutError through ErrorFromOs, the one
// mapping of error numbers onto the messages' table. Writes retry EINTR
// inside; a write that takes nothing returns 0 and the loop calls it "Disk
// full".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/failure.h"
#include "platform/os_handle.h"

// What an OS error number means to the user. `path` is the file the call was
// about (to tell a missing file from a missing folder); `writing` is set for
// failures of a write, where a full disk is "Disk full".
InOutError ErrorFromOs(int os_error, const std::string& path, bool writing);
// The same for the error the last failed system call left (errno, or
// GetLastError on Windows).
InOutError LastOsError(const std::string& path, bool writing);

// One write call: the bytes it took (0 when it took none); an error throws an
// InOutError about `path`.
size_t WriteSome(OsHandle h, const void* buf, size_t n, const std::string& path);

// One positioned write call (safe from several threads at once): the bytes it
// took (0 when it took none); an error throws.
size_t WriteSomeAt(OsHandle h, uint64_t pos, const void* buf, size_t n, const std::string& path);

// The one write loop, for files and the console alike: writes all n bytes to
// the handle, at its position or at `*at` when given (a positioned write, safe
// from several threads), or throws an InOutError about `path` ("Disk full"
// when a write takes nothing).
inline void WriteAllTo(OsHandle h, const void* buf, size_t n, const std::string& path,
                       const uint64_t* at = nullptr) {
  const char* p = static_cast<const char*>(buf);
  for (uint64_t done = 0; n > 0;) {
    const size_t w = at ? WriteSomeAt(h, *at + done, p, n, path) : WriteSome(h, p, n, path);
    if (w == 0) throw InOutError(IoCode::kDiskFull, path);
    p += w;
    n -= w;
    done += w;
  }
}

// Cuts the file to `size` bytes.
void CutFile(OsHandle h, uint64_t size, const std::string& path);

// The handle of standard output (1) or standard error (2).
OsHandle StandardHandle(int fd);

// How the tool's lines are written to standard output or error, the same for
// a terminal, a pipe and a file: on POSIX from the locale (UTF-8 with LF where
// its character set is UTF-8, code page 866 with CR LF otherwise: C, POSIX,
// 866); on Windows the console's output code page, or the OEM code page where
// the handle is no console, with CR LF. SetUpProcess reads the locale.
struct ConsoleForm {
  unsigned code_page;  // 65001: UTF-8
  bool crlf;
};
ConsoleForm ConsoleFormOf(int fd);

// Writes a line to standard output or error (the handle of `fd`): false when
// the reader has gone (a closed pipe), which a line of the tool's does not
// report; any other error throws as WriteAllTo does.
bool WriteConsoleLine(int fd, const std::string& line);
// Whether fd is a terminal (a console window on Windows), where a line can
// be redrawn in place.
bool IsTerminal(int fd);

// The permission bits a new file does not get (the umask), as SetUpProcess
// found it; 0 on Windows.
unsigned CreationMask();

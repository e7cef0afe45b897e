// The platform layer's primitives and the process set-up on Windows. Names
// are byte strings in the ANSI code page, as the command line gives them.
#include <windows.h>

#include <algorithm>

#include "platform/locale.h"
#include "platform/os.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/temporaries.h"

// Maps Windows error codes onto the same table as the POSIX side; a missing path
// (ERROR_PATH_NOT_FOUND) is an invalid name without a look at the folder.
InOutError ErrorFromOs(int os_error, const std::string& path, bool writing) {
  switch (os_error) {
    case ERROR_FILE_NOT_FOUND: return InOutError(IoCode::kFileNotFound, path);
    case ERROR_PATH_NOT_FOUND: return InOutError(IoCode::kInvalidFilename, path);
    case ERROR_TOO_MANY_OPEN_FILES: return InOutError(IoCode::kTooManyOpenFiles, path);
    case ERROR_ACCESS_DENIED: return InOutError(IoCode::kAccessDenied, path);
    case ERROR_CANT_RESOLVE_FILENAME: return InOutError(IoCode::kLinkLoop, path);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      // A full disk outside a write falls through to the unlisted error with its number.
      if (writing) return InOutError(IoCode::kDiskFull, path);
      break;
  }
  return InOutError::Unlisted(os_error, path);
}

InOutError LastOsError(const std::string& path, bool writing) {
  return ErrorFromOs(static_cast<int>(GetLastError()), path, writing);
}

size_t WriteSome(OsHandle h, const void* buf, size_t n, const std::string& path) {
  DWORD written = 0;
  // WriteFile takes a DWORD count, so one call takes at most 1 << 30 bytes and WriteAllTo loops
  // for the rest.
  if (!WriteFile(h, buf, static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), &written, nullptr))
    throw LastOsError(path, true);
  return written;
}

size_t WriteSomeAt(OsHandle h, uint64_t pos, const void* buf, size_t n, const std::string& path) {
  OVERLAPPED at{};
  // The offset splits into 32-bit halves: position 0x100000005 gives OffsetHigh 1 and Offset 5.
  at.Offset = static_cast<DWORD>(pos);
  at.OffsetHigh = static_cast<DWORD>(pos >> 32);
  DWORD written = 0;
  if (!WriteFile(h, buf, static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), &written, &at))
    throw LastOsError(path, true);
  return written;
}

void CutFile(OsHandle h, uint64_t size, const std::string& path) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts at the file pointer, so the pointer moves to size first and stays there
  // afterwards.
  if (!SetFilePointerEx(h, to, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) throw LastOsError(path, true);
}

// ---- console and process -----------------------------------------------------

OsHandle StandardHandle(int fd) { return GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE); }

bool IsTerminal(int fd) {
  DWORD mode;
  // GetConsoleMode succeeds only on a console handle, so a pipe or a file is no terminal.
  return GetConsoleMode(StandardHandle(fd), &mode) != 0;
}

ConsoleForm ConsoleFormOf(int fd) {
  DWORD mode;
  const bool console = GetConsoleMode(StandardHandle(fd), &mode) != 0;
  const UINT page = console ? GetConsoleOutputCP() : GetOEMCP();
  // A page of 0 falls back to the OEM code page; lines always end with CR LF here.
  return ConsoleForm{page != 0 ? page : GetOEMCP(), true};
}

bool WriteConsoleLine(int fd, const std::string& line) {
  const std::string name = fd == 2 ? "<stderr>" : "<stdout>";
  const char* p = line.data();
  for (size_t n = line.size(); n > 0;) {
    DWORD written = 0;
    if (!WriteFile(StandardHandle(fd), p, static_cast<DWORD>(n), &written, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) return false;  // the reader has gone
      throw ErrorFromOs(static_cast<int>(error), name, true);
    }
    // A write that took nothing counts as Disk full, as in WriteAllTo.
    if (written == 0) throw InOutError(IoCode::kDiskFull, name);
    p += written;
    n -= written;
  }
  return true;
}

namespace {

// Ctrl-C, Ctrl-Break and the console closing remove the temporary outputs
// before the process ends.
BOOL WINAPI EndByConsoleEvent(DWORD) {
  RemoveTemporaries();
  return FALSE;  // the default handling ends the process
}

}  // namespace

void SetUpProcess() {
  // TRUE adds the handler to the process's list of console handlers.
  SetConsoleCtrlHandler(EndByConsoleEvent, TRUE);
  // The lines' language: a locale variable's where one is set (as POSIX
  // shells and Wine pass them), else the user's interface language.
  const std::string locale = FirstLocaleVariable({"LC_ALL", "LC_MESSAGES", "LANG"});
  if (!locale.empty()) {
    msg::RunLanguage() = LanguageOfLocale(locale);
  } else {
    // PRIMARYLANGID drops the region, so any Russian, Ukrainian or Belarusian interface counts.
    const LANGID language = PRIMARYLANGID(GetUserDefaultUILanguage());
    const bool russian = language == LANG_RUSSIAN || language == LANG_UKRAINIAN || language == LANG_BELARUSIAN;
    msg::RunLanguage() = russian ? msg::Language::kRussian : msg::Language::kEnglish;
  }
}

unsigned CreationMask() { return 0; }

std::string NameAsUtf8(const std::string& name) {
  // An empty name returns at once, since a length of 0 makes MultiByteToWideChar fail.
  if (name.empty()) return name;
  // Two passes each: a call with no buffer gives the length, the next converts; ANSI goes to
  // UTF-16, then UTF-16 to UTF-8.
  const int n = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), &wide[0], n);
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, &utf8[0], m, nullptr, nullptr);
  return utf8;
}

// The command line as one unsplit string; the POSIX side has none to give.
std::optional<std::string> RawCommandLine() { return std::string(GetCommandLineA()); }

std::string UserNumber() { return ""; }

std::string AbsolutePath(const std::string& name) {
  // A size of 0 asks for the length needed, terminator included; the second call returns the
  // length without it, so got must be below n.
  const DWORD n = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
  if (n == 0) throw LastOsError(name, false);
  std::string full(n, '\0');
  const DWORD got = GetFullPathNameA(name.c_str(), n, &full[0], nullptr);
  if (got == 0 || got >= n) throw LastOsError(name, false);
  full.resize(got);
  return full;
}

unsigned UsableCores() {
  DWORD_PTR process = 0, system = 0;
  unsigned n = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    for (; process != 0; process &= process - 1) ++n;
  return n > 0 ? n : 1;
}

std::string ProgramName(const char*) {
  char path[MAX_PATH + 1];
  // The path of the running executable, not argv[0]; when it cannot be had the name is dbfext.exe.
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return LastName(n > 0 ? std::string(path, n) : std::string("dbfext.exe"));
}

// The platform layer on Windows: files, OS errors, the console's handles and
// the command line. Names are byte strings in the ANSI code page, as the
// command line gives them.
#include <windows.h>

#include <algorithm>

#include "failure.h"
#include "files.h"
#include "os.h"
#include "process.h"

// Windows error codes map to the same IoCode kinds as elsewhere; a full disk counts as kDiskFull
// only while writing, and any other code, or a full disk met while reading, goes to
// InOutError::Unlisted with its raw number.
InOutError ErrorFromOs(int os_error, const std::string& path, bool writing) {
  switch (os_error) {
    case ERROR_FILE_NOT_FOUND: return InOutError(IoCode::kFileNotFound, path);
    case ERROR_PATH_NOT_FOUND: return InOutError(IoCode::kInvalidFilename, path);
    case ERROR_TOO_MANY_OPEN_FILES: return InOutError(IoCode::kTooManyOpenFiles, path);
    case ERROR_ACCESS_DENIED: return InOutError(IoCode::kAccessDenied, path);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      if (writing) return InOutError(IoCode::kDiskFull, path);
      break;
  }
  return InOutError::Unlisted(os_error, path);
}

namespace {

// GetLastError is read before anything else, since any later API call may overwrite it; callers
// must call this straight after the call that failed.
InOutError LastError(const std::string& path, bool writing) {
  return ErrorFromOs(static_cast<int>(GetLastError()), path, writing);
}

// The volume serial number and the 64-bit file index together name one file, whatever path reached
// it. `regular` holds only for a disk file that is not a folder. On failure `id` is left as it
// was.
bool IdOf(HANDLE h, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  id->device = info.dwVolumeSerialNumber;
  id->inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  id->regular = GetFileType(h) == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  return true;
}

// A failed lookup is ignored here and gives a default FileId.
FileId IdOfHandle(HANDLE h) {
  FileId id;
  IdOf(h, &id);
  return id;
}

}  // namespace

// ---- files -------------------------------------------------------------------

bool LookupFile(const std::string& path, FileId* id) {
  // Zero access rights plus backup semantics let folders open too, and the handle is closed at
  // once.
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = IdOf(h, id);
  CloseHandle(h);
  return ok;
}

std::unique_ptr<TableFile> TableFile::Open(const std::string& path) {
  // An empty name is refused as not found without asking the system.
  if (path.empty()) throw InOutError(IoCode::kFileNotFound, path);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw LastError(path, false);
  // The handle is owned before the type check, so the throw below closes it through the
  // destructor.
  std::unique_ptr<TableFile> file(new TableFile(h, path));
  if (GetFileType(h) != FILE_TYPE_DISK) throw InOutError(IoCode::kAccessDenied, path);  // NUL, CON, pipes
  return file;
}

TableFile::~TableFile() {
  if (open_) CloseHandle(handle_);
}

size_t TableFile::ReadAt(uint64_t pos, void* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    // Each read is capped at 2^30 bytes so the count fits a DWORD; for example, 3 GiB takes three
    // reads.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(n - got, 1u << 30));
    OVERLAPPED at{};
    // An OVERLAPPED offset on a synchronous handle gives a positioned read. For example, pos
    // 0x100000010 splits into Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(pos + got);
    at.OffsetHigh = static_cast<DWORD>((pos + got) >> 32);
    DWORD read = 0;
    if (!ReadFile(handle_, static_cast<char*>(buf) + got, chunk, &read, &at)) {
      // Reading at or past the end may fail with ERROR_HANDLE_EOF; that ends the loop, and the
      // short count is returned.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      throw LastError(path_, false);
    }
    if (read == 0) break;
    got += read;
  }
  return got;
}

uint64_t TableFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_, &size)) throw LastError(path_, false);
  return static_cast<uint64_t>(size.QuadPart);
}

FileId TableFile::Id() const { return IdOfHandle(handle_); }

// Size and last-write time are each joined from two 32-bit halves. The run compares this pair with
// the one taken at its start.
TableFile::Stamp TableFile::CurrentStamp() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle_, &info)) throw LastError(path_, false);
  return {(uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
          static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                               info.ftLastWriteTime.dwLowDateTime)};
}

void TableFile::Close() {
  // `open_` is cleared first, so a failing close is not followed by a second close in the
  // destructor.
  open_ = false;
  if (!CloseHandle(handle_)) throw LastError(path_, false);
}

namespace {

// The folder part of a name, with its separator; empty for the current folder.
std::string FolderOf(const std::string& path) {
  // Slash, backslash and the drive colon all end the folder part, and the separator is kept.
  // "C:x.dbf" gives "C:", and "a\\b.txt" gives "a\\".
  const size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

}  // namespace

std::unique_ptr<OutputTarget> OutputTarget::Open(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  HANDLE probe = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool device = false;
  if (probe != INVALID_HANDLE_VALUE) {
    // Anything that is not a disk file, or is a folder, is opened in place; a folder then fails
    // the GENERIC_WRITE open.
    device = GetFileType(probe) != FILE_TYPE_DISK || (attributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(probe);
  }
  if (device) {
    // A device (NUL, CON) is written as it is (a folder fails here).
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw LastError(path, true);
    return std::unique_ptr<OutputTarget>(new OutputTarget(h, path));
  }
  // A new file beside the target, under a name no other run takes.
  static unsigned counter = 0;
  for (;;) {
    // The process id plus the static counter, shared by every output of the run, keep names apart.
    // CREATE_NEW fails on an existing name, and the loop then tries the next number.
    const std::string temp = FolderOf(path) + ".dbfext-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(counter++);
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      throw LastError(path, true);
    }
    // The temporary is registered at once, so a console event from here to Commit removes it.
    RegisterTemporary(temp);
    std::unique_ptr<OutputTarget> out(new OutputTarget(h, path));
    out->target_ = path;
    out->temp_ = temp;
    return out;
  }
}

// An output destroyed before Commit deletes its temporary, so a failed run leaves no partial file.
OutputTarget::~OutputTarget() {
  if (open_) CloseHandle(handle_);
  if (!temp_.empty()) {
    DeleteFileA(temp_.c_str());
    UnregisterTemporary(temp_);
  }
}

FileId OutputTarget::Id() const { return IdOfHandle(handle_); }

void OutputTarget::Commit() {
  open_ = false;
  // The handle is closed before the move; a device output ends here.
  if (!CloseHandle(handle_)) throw LastError(path_, true);
  if (temp_.empty()) return;
  // Another process that has the target open for a moment (a second run
  // replacing it, a virus scanner, an indexer) makes the replacement fail
  // with a sharing error; it is tried again for up to about ten seconds.
  for (int attempt = 0; !MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING); ++attempt) {
    // Only access-denied and sharing errors are retried, 200 times 50 ms; any other error throws
    // at once.
    const DWORD error = GetLastError();
    if (attempt >= 200 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
      throw ErrorFromOs(static_cast<int>(error), path_, true);
    Sleep(50);
  }
  // The temporary name is dropped so the destructor does not try to delete it.
  UnregisterTemporary(temp_);
  temp_.clear();
}

void RemoveFileNow(const char* path) { DeleteFileA(path); }

FileId StandardOutputId() { return IdOfHandle(GetStdHandle(STD_OUTPUT_HANDLE)); }

// One WriteFile of at most 2^30 bytes; a short count is returned for the caller to continue.
size_t WriteSome(OsHandle h, const void* buf, size_t n, const std::string& path) {
  DWORD written = 0;
  if (!WriteFile(h, buf, static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), &written, nullptr))
    throw LastError(path, true);
  return written;
}

size_t WriteSomeAt(OsHandle h, uint64_t pos, const void* buf, size_t n, const std::string& path) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(pos);
  at.OffsetHigh = static_cast<DWORD>(pos >> 32);
  DWORD written = 0;
  if (!WriteFile(h, buf, static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), &written, &at))
    throw LastError(path, true);
  return written;
}

void CutFile(OsHandle h, uint64_t size, const std::string& path) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(size);
  // The file pointer is moved to `size`, then the end is set there; the pointer stays at `size`
  // afterwards.
  if (!SetFilePointerEx(h, to, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) throw LastError(path, true);
}

// ---- console and process -----------------------------------------------------

OsHandle StandardHandle(int fd) { return GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE); }

// A console set to UTF-8 gets UTF-8; any other console, file or pipe gets
// code page 866, the way a Russian console shows it.
bool ConsoleWantsUtf8(int fd) {
  DWORD mode;
  // GetConsoleMode fails on files and pipes, so only a real console set to code page 65001 gets
  // UTF-8.
  return GetConsoleMode(StandardHandle(fd), &mode) && GetConsoleOutputCP() == CP_UTF8;
}

namespace {

// Ctrl-C, Ctrl-Break and the console closing remove the temporary outputs
// before the process ends.
BOOL WINAPI EndByConsoleEvent(DWORD) {
  // This runs on the thread the system starts for the console event.
  RemoveTemporaries();
  return FALSE;  // the default handling ends the process
}

}  // namespace

// Only the console handler is installed here; no locale or mask is read.
void SetUpProcess() { SetConsoleCtrlHandler(EndByConsoleEvent, TRUE); }

std::string RawCommandLine() { return GetCommandLineA(); }

std::string AbsolutePath(const std::string& name) {
  // With no buffer, the call returns the length needed including the terminator. The second call
  // returns the length without it, so a result of `n` or more means the buffer was too small.
  const DWORD n = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
  if (n == 0) throw LastError(name, false);
  std::string full(n, '\0');
  const DWORD got = GetFullPathNameA(name.c_str(), n, &full[0], nullptr);
  if (got == 0 || got >= n) throw LastError(name, false);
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
  // The running program's own path is used, so argv[0] is ignored; the path is cut at MAX_PATH,
  // and a result of 0 falls back to the fixed name.
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return BaseNameOf(n > 0 ? std::string(path, n) : std::string("dbfext.exe"));
}

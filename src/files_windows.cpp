// The file layer on Windows: the table read with read and write sharing, the
// outputs through temporary files. Names are byte strings in the ANSI code
// page, as the command line gives them.
#include <windows.h>

#include <algorithm>
#include <string>

#include "files.h"
#include "os.h"
#include "temporaries.h"

namespace {

bool IdOf(HANDLE h, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  id->device = info.dwVolumeSerialNumber;
  id->inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  id->regular = GetFileType(h) == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  return true;
}

FileId IdOfHandle(HANDLE h) {
  FileId id;
  IdOf(h, &id);
  return id;
}

}  // namespace

bool LookupFile(const std::string& path, FileId* id) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = IdOf(h, id);
  CloseHandle(h);
  return ok;
}

std::unique_ptr<TableFile> TableFile::Open(const std::string& path) {
  if (path.empty()) throw InOutError(IoCode::kFileNotFound, path);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw LastOsError(path, false);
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
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(n - got, 1u << 30));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(pos + got);
    at.OffsetHigh = static_cast<DWORD>((pos + got) >> 32);
    DWORD read = 0;
    if (!ReadFile(handle_, static_cast<char*>(buf) + got, chunk, &read, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      throw LastOsError(path_, false);
    }
    if (read == 0) break;
    got += read;
  }
  return got;
}

uint64_t TableFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_, &size)) throw LastOsError(path_, false);
  return static_cast<uint64_t>(size.QuadPart);
}

FileId TableFile::Id() const { return IdOfHandle(handle_); }

TableFile::Stamp TableFile::CurrentStamp() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle_, &info)) throw LastOsError(path_, false);
  return {(uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
          static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                               info.ftLastWriteTime.dwLowDateTime)};
}

void TableFile::Close() {
  open_ = false;
  if (!CloseHandle(handle_)) throw LastOsError(path_, false);
}

namespace {

// The folder part of a name, with its separator; empty for the current folder.
std::string FolderOf(const std::string& path) {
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
    device = GetFileType(probe) != FILE_TYPE_DISK || (attributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(probe);
  }
  if (device) {
    // A device (NUL, CON) is written as it is (a folder fails here).
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw LastOsError(path, true);
    return std::unique_ptr<OutputTarget>(new OutputTarget(h, path));
  }
  // A new file beside the target, under a name no other run takes.
  static unsigned counter = 0;
  for (;;) {
    const std::string temp = FolderOf(path) + ".dbfext-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(counter++);
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      throw LastOsError(path, true);
    }
    RegisterTemporary(temp);
    std::unique_ptr<OutputTarget> out(new OutputTarget(h, path));
    out->target_ = path;
    out->temp_ = temp;
    return out;
  }
}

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
  if (!CloseHandle(handle_)) throw LastOsError(path_, true);
  if (temp_.empty()) return;
  // Another process that has the target open for a moment (a second run
  // replacing it, a virus scanner, an indexer) makes the replacement fail
  // with a sharing error; it is tried again for up to about ten seconds.
  for (int attempt = 0; !MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING); ++attempt) {
    const DWORD error = GetLastError();
    if (attempt >= 200 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
      throw ErrorFromOs(static_cast<int>(error), path_, true);
    Sleep(50);
  }
  UnregisterTemporary(temp_);
  temp_.clear();
}

FileId StandardOutputId() { return IdOfHandle(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool OthersCanRead(const std::string&) { return true; }

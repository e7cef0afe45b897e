// The file layer on Windows: the table read with read and write sharing, the
// outputs through temporary files. Names are byte strings in the ANSI code
// page, as the command line gives them.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/os.h"
#include "platform/paths.h"
#include "platform/temporaries.h"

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

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
  if (path.empty()) throw InOutError(IoCode::kFileNotFound, path);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw LastOsError(path, false);
  std::unique_ptr<ReadOnlyFile> file(new ReadOnlyFile(h, path));
  if (GetFileType(h) != FILE_TYPE_DISK) throw InOutError(IoCode::kAccessDenied, path);  // NUL, CON, pipes
  return file;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (open_) CloseHandle(handle_);
}

size_t ReadOnlyFile::ReadAt(uint64_t pos, void* buf, size_t n) {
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

uint64_t ReadOnlyFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_, &size)) throw LastOsError(path_, false);
  return static_cast<uint64_t>(size.QuadPart);
}

FileId ReadOnlyFile::Id() const { return IdOfHandle(handle_); }

ReadOnlyFile::Stamp ReadOnlyFile::CurrentStamp() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle_, &info)) throw LastOsError(path_, false);
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(handle_, FileBasicInfo, &basic, sizeof basic)) throw LastOsError(path_, false);
  Stamp stamp{(uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
              static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                   info.ftLastWriteTime.dwLowDateTime),
              static_cast<int64_t>(basic.ChangeTime.QuadPart), FileId{}};
  LookupFile(path_, &stamp.named);
  return stamp;
}

void ReadOnlyFile::Close() {
  open_ = false;
  if (!CloseHandle(handle_)) throw LastOsError(path_, false);
}

namespace {

std::string FullPath(const std::string& path) {
  char buf[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
}

}  // namespace

// What a replaced output keeps on Windows: the target's full name, the
// temporary file's, and the name the previous file waits under until Finish.
struct OutputTarget::Place {
  std::string target;
  std::string folder;
  std::string temp;
  std::string previous;
  enum class Done { kNot, kReplaced, kMoved } done = Done::kNot;
};

OutputTarget::OutputTarget(OsHandle h, std::string path) : handle_(h), path_(std::move(path)) {}

std::unique_ptr<OutputTarget> OutputTarget::Open(const std::string& path) {
  // What the name is comes from one open handle: a name read twice can change
  // between the readings while another program replaces the file.
  HANDLE probe = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool device = false;
  if (probe != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    device = GetFileType(probe) != FILE_TYPE_DISK ||
             (GetFileInformationByHandle(probe, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY));
    CloseHandle(probe);
  }
  if (device) {
    // A device (NUL, CON) is written as it is (a folder fails here).
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw LastOsError(path, true);
    return std::unique_ptr<OutputTarget>(new OutputTarget(h, path));
  }
  auto place = std::make_unique<Place>();
  place->target = FullPath(path);
  place->folder = FolderPart(place->target);  // with its separator; empty for the current folder
  RemoveLeftovers(place->folder);
  // A new file beside the target, under a name no other run takes.
  static unsigned counter = 0;
  for (;;) {
    const std::string temp = place->folder + TemporaryName(std::to_string(counter++));
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      throw LastOsError(path, true);
    }
    RegisterTemporary(temp);
    place->temp = temp;
    place->previous = temp + ".previous";
    std::unique_ptr<OutputTarget> out(new OutputTarget(h, path));
    out->place_ = std::move(place);
    return out;
  }
}

OutputTarget::~OutputTarget() {
  if (open_) CloseHandle(handle_);
  if (place_ && place_->done == Place::Done::kNot) {
    DeleteFileA(place_->temp.c_str());
    UnregisterTemporary(place_->temp);
  }
}

FileId OutputTarget::Id() const { return IdOfHandle(handle_); }

namespace {

// Whether two full names are one file: one name, or two names of one existing
// file (links).
bool SameFile(const std::string& a, const std::string& b) {
  FileId x, y;
  return lstrcmpiA(a.c_str(), b.c_str()) == 0 || (LookupFile(a, &x) && LookupFile(b, &y) && x == y);
}

// Whether two names of devices are one device: the same name, unless it is
// the null device, which takes any number of writers.
bool SameDevice(const std::string& a, const std::string& b) {
  const std::string base = LastName(a);
  const bool null = lstrcmpiA(base.c_str(), "NUL") == 0 || a == "/dev/null";
  return lstrcmpiA(a.c_str(), b.c_str()) == 0 && !null;
}

}  // namespace

bool OutputTarget::SameTargetAs(const OutputTarget& other) const {
  if (place_ && other.place_) return SameFile(place_->target, other.place_->target);
  if (place_ || other.place_) return false;
  return SameDevice(path_, other.path_);
}

bool OutputTarget::SameTargetAs(const std::string& name) const {
  if (!place_) return SameDevice(path_, name);
  return SameFile(place_->target, FullPath(name));
}

bool OutputTarget::TargetIs(const FileId& file) const {
  if (!place_) return Id() == file;
  FileId id;
  return LookupFile(place_->target, &id) && id == file;
}

void OutputTarget::Complete() {
  if (!open_) return;
  open_ = false;
  if (!CloseHandle(handle_)) throw LastOsError(path_, true);
}

void OutputTarget::Commit() {
  Complete();
  if (!place_) return;
  // Another process that has the target open for a moment (a second run
  // replacing it, a virus scanner, an indexer) makes the replacement fail
  // with a sharing error; it is tried again for up to about ten seconds. An
  // existing target is replaced with its previous file kept aside, so that
  // Revert can put it back.
  for (int attempt = 0;; ++attempt) {
    if (GetFileAttributesA(place_->target.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (MoveFileExA(place_->temp.c_str(), place_->target.c_str(), 0)) {
        place_->done = Place::Done::kMoved;
        break;
      }
    } else if (ReplaceFileA(place_->target.c_str(), place_->temp.c_str(), place_->previous.c_str(),
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
      place_->done = Place::Done::kReplaced;
      break;
    }
    const DWORD error = GetLastError();
    const bool passing = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                         error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_ALREADY_EXISTS;
    if (attempt >= 200 || !passing) throw ErrorFromOs(static_cast<int>(error), path_, true);
    Sleep(50);
  }
  UnregisterTemporary(place_->temp);
}

void OutputTarget::Revert() {
  if (!place_) return;
  if (place_->done == Place::Done::kReplaced) {
    MoveFileExA(place_->previous.c_str(), place_->target.c_str(), MOVEFILE_REPLACE_EXISTING);
  } else if (place_->done == Place::Done::kMoved) {
    DeleteFileA(place_->target.c_str());
  }
  place_->done = Place::Done::kNot;
  DeleteFileA(place_->temp.c_str());
}

void OutputTarget::Finish() {
  if (place_ && place_->done == Place::Done::kReplaced) DeleteFileA(place_->previous.c_str());
}

struct CommitTurn::Held {
  std::vector<HANDLE> locks;
};

CommitTurn::CommitTurn(const std::vector<OutputTarget*>& outputs) : held_(std::make_unique<Held>()) {
  // A lock file in each folder (taken in one order), which goes when it is
  // closed. Ctrl-C is not held back.
  std::vector<std::string> folders;
  for (const OutputTarget* o : outputs)
    if (o->place_) folders.push_back(o->place_->folder);
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
  for (size_t i = 0; i < folders.size(); ++i) {
    if (i > 0 && lstrcmpiA(folders[i].c_str(), folders[i - 1].c_str()) == 0) continue;
    const std::string name = folders[i] + ".dbfext-lock";
    HANDLE lock = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 600; ++attempt) {
      lock = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (lock != INVALID_HANDLE_VALUE) break;
      const DWORD error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
      Sleep(50);
    }
    if (lock != INVALID_HANDLE_VALUE) held_->locks.push_back(lock);
  }
}

CommitTurn::~CommitTurn() {
  for (HANDLE lock : held_->locks) CloseHandle(lock);
}

FileId StandardOutputId() { return IdOfHandle(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool OthersCanRead(const std::string&) { return true; }

std::unique_ptr<ScratchFile> ScratchFile::Create(const std::string& folder) {
  const std::string prefix = folder.back() == '\\' ? folder : folder + "\\";
  RemoveLeftovers(prefix);
  static unsigned counter = 0;
  for (;;) {
    // Registered before it is made: a console event at any moment finds
    // every file this run made.
    const std::string path = prefix + TemporaryName("s" + std::to_string(counter++));
    RegisterTemporary(path);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) return std::unique_ptr<ScratchFile>(new ScratchFile(h, path));
    const DWORD error = GetLastError();
    UnregisterTemporary(path);
    if (error != ERROR_FILE_EXISTS) {
      SetLastError(error);
      throw LastOsError(path, true);
    }
  }
}

ScratchFile::~ScratchFile() {
  if (open_) CloseHandle(handle_);
  DeleteFileA(path_.c_str());
  UnregisterTemporary(path_);
}

void ScratchFile::Close() {
  if (!open_) return;
  open_ = false;
  if (!CloseHandle(handle_)) throw LastOsError(path_, true);
}

std::string CanonicalFolder(const std::string& folder) {
  const std::string full = FullPath(folder);
  if (full.empty() || GetFileAttributesA(full.c_str()) == INVALID_FILE_ATTRIBUTES) return "";
  return full.size() > 3 && (full.back() == '\\' || full.back() == '/') ? full.substr(0, full.size() - 1) : full;
}

// The platform layer on POSIX systems: files, OS errors, the console's
// handles and the process set-up.
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "failure.h"
#include "files.h"
#include "os.h"
#include "process.h"

namespace {

bool FolderOfPathExists(const std::string& path) {
  size_t cut = path.find_last_of('/');
  std::string folder = cut == std::string::npos ? "." : path.substr(0, cut == 0 ? 1 : cut);
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileId IdOf(const struct stat& st) {
  FileId id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.regular = S_ISREG(st.st_mode);
  return id;
}

FileId IdOfHandle(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? IdOf(st) : FileId{};
}

bool locale_is_utf8 = false;

}  // namespace

InOutError ErrorFromOs(int os_error, const std::string& path, bool writing) {
  switch (os_error) {
    case ENOENT:
      return InOutError(FolderOfPathExists(path) ? IoCode::kFileNotFound : IoCode::kInvalidFilename, path);
    case ENOTDIR:
    case ENAMETOOLONG:
      return InOutError(IoCode::kInvalidFilename, path);
    case EMFILE:
    case ENFILE:
      return InOutError(IoCode::kTooManyOpenFiles, path);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return InOutError(IoCode::kAccessDenied, path);
    case ENOSPC:
    case EDQUOT:
      if (writing) return InOutError(IoCode::kDiskFull, path);
      break;
  }
  return InOutError::Unlisted(os_error, path);
}

// ---- files -------------------------------------------------------------------

bool LookupFile(const std::string& path, FileId* id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  *id = IdOf(st);
  return true;
}

std::unique_ptr<TableFile> TableFile::Open(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw InOutError(IoCode::kAccessDenied, path);
  // O_NONBLOCK: should the name turn into a FIFO between the two looks, the
  // open must still not wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw ErrorFromOs(errno, path, false);
  std::unique_ptr<TableFile> file(new TableFile(fd, path));
  if (fstat(fd, &st) != 0) throw ErrorFromOs(errno, path, false);
  if (!S_ISREG(st.st_mode)) throw InOutError(IoCode::kAccessDenied, path);
  return file;
}

TableFile::~TableFile() {
  if (open_) ::close(handle_);
}

size_t TableFile::ReadAt(uint64_t pos, void* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(handle_, static_cast<char*>(buf) + got, n - got, static_cast<off_t>(pos + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw ErrorFromOs(errno, path_, false);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

uint64_t TableFile::Size() {
  struct stat st;
  if (fstat(handle_, &st) != 0) throw ErrorFromOs(errno, path_, false);
  return static_cast<uint64_t>(st.st_size);
}

FileId TableFile::Id() const { return IdOfHandle(handle_); }

void TableFile::Close() {
  open_ = false;
  if (::close(handle_) != 0 && errno != EINTR) throw ErrorFromOs(errno, path_, false);
}

std::unique_ptr<OutputTarget> OutputTarget::Open(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) throw ErrorFromOs(errno, path, true);
  return std::unique_ptr<OutputTarget>(new OutputTarget(fd, path));
}

OutputTarget::~OutputTarget() {
  if (open_) ::close(handle_);
}

void OutputTarget::Truncate() {
  struct stat st;
  if (fstat(handle_, &st) != 0) throw ErrorFromOs(errno, path_, true);
  // A file that is empty already is left alone: cutting it anyway would make
  // ext4 push all that is written to disk at close, as for a replaced file.
  if (S_ISREG(st.st_mode) && st.st_size > 0 && ftruncate(handle_, 0) != 0) throw ErrorFromOs(errno, path_, true);
}

FileId OutputTarget::Id() const { return IdOfHandle(handle_); }

void OutputTarget::Close() {
  open_ = false;
  if (::close(handle_) != 0 && errno != EINTR) throw ErrorFromOs(errno, path_, true);
}

size_t WriteSome(OsHandle h, const void* buf, size_t n, const std::string& path) {
  for (;;) {
    ssize_t w = ::write(h, buf, n);
    if (w >= 0) return static_cast<size_t>(w);
    if (errno != EINTR) throw ErrorFromOs(errno, path, true);
  }
}

// ---- console and process -----------------------------------------------------

OsHandle StandardHandle(int fd) { return fd; }

bool ConsoleWantsUtf8(int fd) { return locale_is_utf8 && isatty(fd); }

void SetUpProcess() {
  signal(SIGPIPE, SIG_IGN);
  const char* set = setlocale(LC_CTYPE, "");
  locale_is_utf8 = set != nullptr && strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  setlocale(LC_CTYPE, "C");
}

std::string ProgramName(const char* argv0) { return BaseNameOf(argv0 ? argv0 : "dbfext"); }

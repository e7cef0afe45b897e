// The file layer on POSIX systems: the table read-only, the outputs through
// temporary files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files.h"
#include "os.h"
#include "temporaries.h"

namespace {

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

// The modification time in nanoseconds, as finely as the system keeps it.
int64_t ModifiedNs(const struct stat& st) {
#if defined(HAVE_STAT_ST_MTIM)
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
#elif defined(HAVE_STAT_ST_MTIMESPEC)
  return int64_t{st.st_mtimespec.tv_sec} * 1000000000 + st.st_mtimespec.tv_nsec;
#else
  return int64_t{st.st_mtime} * 1000000000;
#endif
}

// A new temporary file from a name that ends in XXXXXX, closed on exec.
int MakeTemporary(std::string* name) {
#ifdef HAVE_MKOSTEMP
  return mkostemp(&(*name)[0], O_CLOEXEC);
#else
  const int fd = mkstemp(&(*name)[0]);
  if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
#endif
}

}  // namespace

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

TableFile::Stamp TableFile::CurrentStamp() const {
  struct stat st;
  if (fstat(handle_, &st) != 0) throw ErrorFromOs(errno, path_, false);
  return {static_cast<uint64_t>(st.st_size), ModifiedNs(st)};
}

FileId StandardOutputId() { return IdOfHandle(1); }

void TableFile::Close() {
  open_ = false;
  if (::close(handle_) != 0 && errno != EINTR) throw ErrorFromOs(errno, path_, false);
}

namespace {

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? "." : path.substr(0, cut == 0 ? 1 : cut);
}

// The file a name finally leads to, following symbolic links (at most 40, as
// the system does); the name itself when it leads nowhere.
std::string FinalTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<size_t>(st.st_size) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), &link[0], link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) return path;
    link.resize(static_cast<size_t>(n));
    path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  return path;
}

}  // namespace

std::unique_ptr<OutputTarget> OutputTarget::Open(const std::string& path) {
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a FIFO is written as it is (a folder fails here).
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw ErrorFromOs(errno, path, true);
    return std::unique_ptr<OutputTarget>(new OutputTarget(fd, path));
  }
  const std::string target = FinalTarget(path);
  std::string temp = FolderOf(target) + "/.dbfext-XXXXXX";
  int fd = MakeTemporary(&temp);
  if (fd < 0) throw ErrorFromOs(errno, path, true);
  RegisterTemporary(temp);
  std::unique_ptr<OutputTarget> out(new OutputTarget(fd, path));
  out->target_ = target;
  out->temp_ = temp;
  out->mode_ = exists ? (st.st_mode & 07777) : (0666 & ~CreationMask());
  return out;
}

OutputTarget::~OutputTarget() {
  if (open_) ::close(handle_);
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    UnregisterTemporary(temp_);
  }
}

FileId OutputTarget::Id() const { return IdOfHandle(handle_); }

void OutputTarget::Commit() {
  if (!temp_.empty() && fchmod(handle_, static_cast<mode_t>(mode_)) != 0) throw ErrorFromOs(errno, path_, true);
  open_ = false;
  if (::close(handle_) != 0 && errno != EINTR) throw ErrorFromOs(errno, path_, true);
  if (temp_.empty()) return;
  // Exchanging the two names replaces the target as atomically as a rename
  // does; on ext4 a rename over an existing file would also push the new
  // file to disk there and then, which an exchange does not. The previous
  // file then stands under the temporary name and goes with it.
#ifdef HAVE_RENAMEAT2
  if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp_.c_str());
  } else
#endif
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    throw ErrorFromOs(errno, path_, true);
  }
  UnregisterTemporary(temp_);
  temp_.clear();
}

bool OthersCanRead(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if ((st.st_mode & S_IROTH) == 0) return false;
  return stat(FolderOf(path).c_str(), &st) == 0 && (st.st_mode & S_IXOTH) != 0;
}

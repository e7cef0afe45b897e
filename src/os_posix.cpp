// The platform layer on POSIX systems: files, OS errors, the console's
// handles and the process set-up.
#include <fcntl.h>
#include <sched.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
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

TableFile::Stamp TableFile::CurrentStamp() const {
  struct stat st;
  if (fstat(handle_, &st) != 0) throw ErrorFromOs(errno, path_, false);
  return {static_cast<uint64_t>(st.st_size), int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

FileId StandardOutputId() { return IdOfHandle(1); }

void TableFile::Close() {
  open_ = false;
  if (::close(handle_) != 0 && errno != EINTR) throw ErrorFromOs(errno, path_, false);
}

namespace {

mode_t creation_mask = 022;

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
  int fd = mkostemp(&temp[0], O_CLOEXEC);
  if (fd < 0) throw ErrorFromOs(errno, path, true);
  RegisterTemporary(temp);
  std::unique_ptr<OutputTarget> out(new OutputTarget(fd, path));
  out->target_ = target;
  out->temp_ = temp;
  out->mode_ = exists ? (st.st_mode & 07777) : (0666 & ~creation_mask);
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
  if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp_.c_str());
  } else if (rename(temp_.c_str(), target_.c_str()) != 0) {
    throw ErrorFromOs(errno, path_, true);
  }
  UnregisterTemporary(temp_);
  temp_.clear();
}

void RemoveFileNow(const char* path) { ::unlink(path); }

size_t WriteSome(OsHandle h, const void* buf, size_t n, const std::string& path) {
  for (;;) {
    ssize_t w = ::write(h, buf, n);
    if (w >= 0) return static_cast<size_t>(w);
    if (errno != EINTR) throw ErrorFromOs(errno, path, true);
  }
}

size_t WriteSomeAt(OsHandle h, uint64_t pos, const void* buf, size_t n, const std::string& path) {
  for (;;) {
    ssize_t w = ::pwrite(h, buf, n, static_cast<off_t>(pos));
    if (w >= 0) return static_cast<size_t>(w);
    if (errno != EINTR) throw ErrorFromOs(errno, path, true);
  }
}

void CutFile(OsHandle h, uint64_t size, const std::string& path) {
  if (ftruncate(h, static_cast<off_t>(size)) != 0) throw ErrorFromOs(errno, path, true);
}

// ---- console and process -----------------------------------------------------

OsHandle StandardHandle(int fd) { return fd; }

bool ConsoleWantsUtf8(int fd) { return locale_is_utf8 && isatty(fd); }

namespace {

// A signal that ends the run removes the temporary outputs first, then ends
// the process by the same signal, so the caller sees what ended it.
void EndBySignal(int sig) {
  RemoveTemporaries();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void SetUpProcess() {
  // A reader that went away and a file size limit are write errors to report,
  // not signals that end the run without a word.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = EndBySignal;
    sigemptyset(&action.sa_mask);
    // Only if the signal was not ignored when the run began (nohup).
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
  }
  creation_mask = umask(0);
  umask(creation_mask);
  const char* set = setlocale(LC_CTYPE, "");
  locale_is_utf8 = set != nullptr && strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  setlocale(LC_CTYPE, "C");
}

std::string AbsolutePath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  std::string folder(4096, '\0');
  while (getcwd(&folder[0], folder.size()) == nullptr) {
    if (errno != ERANGE) throw ErrorFromOs(errno, name, false);
    folder.resize(folder.size() * 2);
  }
  folder.resize(strlen(folder.c_str()));
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

unsigned UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::string ProgramName(const char* argv0) { return BaseNameOf(argv0 ? argv0 : "dbfext"); }

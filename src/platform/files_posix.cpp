// The file layer on POSIX systems: the table read-only, the outputs through
// temporary files.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/os.h"
#include "platform/paths.h"
#include "platform/temporaries.h"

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

// The inode's change time in nanoseconds, as finely as the system keeps it.
int64_t ChangedNs(const struct stat& st) {
#if defined(HAVE_STAT_ST_MTIM)
  return int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
#elif defined(HAVE_STAT_ST_MTIMESPEC)
  return int64_t{st.st_ctimespec.tv_sec} * 1000000000 + st.st_ctimespec.tv_nsec;
#else
  return int64_t{st.st_ctime} * 1000000000;
#endif
}

}  // namespace

bool LookupFile(const std::string& path, FileId* id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  *id = IdOf(st);
  return true;
}

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw InOutError(IoCode::kAccessDenied, path);
  // O_NONBLOCK: should the name turn into a FIFO between the two looks, the
  // open must still not wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw ErrorFromOs(errno, path, false);
  std::unique_ptr<ReadOnlyFile> file(new ReadOnlyFile(fd, path));
  if (fstat(fd, &st) != 0) throw ErrorFromOs(errno, path, false);
  if (!S_ISREG(st.st_mode)) throw InOutError(IoCode::kAccessDenied, path);
  return file;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (open_) ::close(handle_);
}

size_t ReadOnlyFile::ReadAt(uint64_t pos, void* buf, size_t n) {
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

uint64_t ReadOnlyFile::Size() {
  struct stat st;
  if (fstat(handle_, &st) != 0) throw ErrorFromOs(errno, path_, false);
  return static_cast<uint64_t>(st.st_size);
}

FileId ReadOnlyFile::Id() const { return IdOfHandle(handle_); }

ReadOnlyFile::Stamp ReadOnlyFile::CurrentStamp() const {
  struct stat st;
  if (fstat(handle_, &st) != 0) throw ErrorFromOs(errno, path_, false);
  Stamp stamp{static_cast<uint64_t>(st.st_size), ModifiedNs(st), ChangedNs(st), FileId{}};
  LookupFile(path_, &stamp.named);
  return stamp;
}

FileId StandardOutputId() { return IdOfHandle(1); }

void ReadOnlyFile::Close() {
  open_ = false;
  if (::close(handle_) != 0 && errno != EINTR) throw ErrorFromOs(errno, path_, false);
}

// ---- outputs -------------------------------------------------------------------

namespace {

// The file a name leads to through symbolic links, by the links' own texts
// (at most 40, as the system follows them); the name itself when it is no
// link. Names, not open files: a file's name of the moment may be another
// run's temporary name.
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

// Opens what `path` leads to, as the kernel follows it, without opening it
// for reading or writing; -1 when nothing is there. A link to a file that
// does not exist yet makes the kernel make that file, empty (`made`).
int Follow(const std::string& path, struct stat* st, bool* made) {
#ifdef O_PATH
  int probe = open(path.c_str(), O_PATH | O_CLOEXEC);
#else
  int probe = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
  *made = false;
  struct stat link;
  if (probe < 0 && errno == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    probe = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    *made = probe >= 0;
  }
  if (probe < 0 && errno != ENOENT) throw ErrorFromOs(errno, path, true);
  if (probe >= 0 && fstat(probe, st) != 0) {
    const int error = errno;
    ::close(probe);
    throw ErrorFromOs(error, path, true);
  }
  return probe;
}

}  // namespace

// What a replaced output keeps on POSIX systems: its folder, open, and its
// name there; the temporary file's name once it has one; what the file it
// replaces had.
struct OutputTarget::Place {
  int dir = -1;
  FileId folder;
  std::string folder_path;
  std::string name;
  bool anonymous = false;  // an unnamed temporary file (O_TMPFILE) until Commit
  std::string temp;        // the temporary file's name in the folder
  bool keep_owner = false;
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  bool made_through_link = false;  // the file a dangling link names, made by Open
  enum class Done { kNot, kExchanged, kRenamed } done = Done::kNot;
  ~Place() {
    if (dir >= 0) ::close(dir);
  }
};

OutputTarget::OutputTarget(OsHandle h, std::string path) : handle_(h), path_(std::move(path)) {}

std::unique_ptr<OutputTarget> OutputTarget::Open(const std::string& path) {
  // The kernel follows the name's links, by its own rules: a link that
  // another user planted in a sticky folder is refused (fs.protected_symlinks),
  // a loop fails with ELOOP. The file the links lead to is the target; read
  // from their texts, it must be the file the kernel opened. A link changed in
  // between (another run replacing its target at that moment, or a link that
  // keeps changing) is followed again, a few times.
  struct stat st{};
  bool made = false;
  int probe = -1;
  std::string target;
  for (int attempt = 1;; ++attempt) {
    probe = Follow(path, &st, &made);
    if (probe >= 0 && !S_ISREG(st.st_mode)) {
      // A device or a FIFO is written as it is (a folder fails here).
      ::close(probe);
      const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) throw ErrorFromOs(errno, path, true);
      return std::unique_ptr<OutputTarget>(new OutputTarget(fd, path));
    }
    target = FinalTarget(path);
    struct stat now;
    if (probe < 0 || target == path || (stat(target.c_str(), &now) == 0 && IdOf(now) == IdOf(st))) break;
    ::close(probe);
    if (made) unlink(target.c_str());
    if (attempt == 5) throw InOutError(IoCode::kAccessDenied, path);
  }
  auto place = std::make_unique<Place>();
  if (probe >= 0) {
    ::close(probe);
    place->keep_owner = true;
    place->uid = st.st_uid;
    place->gid = st.st_gid;
    place->mode = made ? static_cast<mode_t>(0666 & ~CreationMask()) : static_cast<mode_t>(st.st_mode & 07777);
    place->made_through_link = made;
  } else {
    place->mode = static_cast<mode_t>(0666 & ~CreationMask());
  }
  place->folder_path = FolderOf(target);
  place->name = LastName(target);
  place->dir = open(place->folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (place->dir < 0) throw ErrorFromOs(errno, path, true);
  place->folder = IdOfHandle(place->dir);
  RemoveLeftovers(place->folder_path + "/");

  int fd = -1;
#ifdef O_TMPFILE
  // An unnamed file: a run killed before its commit leaves nothing behind.
  // It is given a name in Commit through /proc, so it needs that too.
  if (access("/proc/self/fd", X_OK) == 0) {
    fd = openat(place->dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    place->anonymous = fd >= 0;
  }
#endif
  if (fd < 0) {
    std::string temp = place->folder_path + "/" + TemporaryName("XXXXXX");
    fd = CreateTemporary(&temp);
    if (fd < 0) throw ErrorFromOs(errno, path, true);
    place->temp = LastName(temp);
    RegisterTemporary(temp);
  }
  std::unique_ptr<OutputTarget> out(new OutputTarget(fd, path));
  out->place_ = std::move(place);
  return out;
}

OutputTarget::~OutputTarget() {
  if (open_) ::close(handle_);
  if (!place_) return;
  if (!place_->temp.empty()) {
    unlinkat(place_->dir, place_->temp.c_str(), 0);
    UnregisterTemporary(place_->folder_path + "/" + place_->temp);
  }
  // The empty file that Open made for a dangling link goes too.
  if (place_->made_through_link && place_->done == Place::Done::kNot) unlinkat(place_->dir, place_->name.c_str(), 0);
}

FileId OutputTarget::Id() const { return IdOfHandle(handle_); }

bool OutputTarget::SameTargetAs(const OutputTarget& other) const {
  if (place_ && other.place_) return place_->folder == other.place_->folder && place_->name == other.place_->name;
  if (place_ || other.place_) return false;
  // Two devices: one and the same, unless it is the null device, which takes
  // any number of writers.
  FileId null;
  const FileId id = Id();
  return id == other.Id() && !(LookupFile("/dev/null", &null) && null == id);
}

bool OutputTarget::SameTargetAs(const std::string& name) const {
  struct stat st;
  const bool exists = stat(name.c_str(), &st) == 0;
  if (!place_) {
    FileId null;
    return exists && IdOf(st) == Id() && !(LookupFile("/dev/null", &null) && null == IdOf(st));
  }
  // A device or a FIFO would be written as it is, never in a folder.
  if (exists && !S_ISREG(st.st_mode)) return false;
  const std::string target = FinalTarget(name);
  struct stat folder;
  return stat(FolderOf(target).c_str(), &folder) == 0 && IdOf(folder) == place_->folder &&
         LastName(target) == place_->name;
}

bool OutputTarget::TargetIs(const FileId& file) const {
  if (!place_) return Id() == file;
  struct stat st;
  return fstatat(place_->dir, place_->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IdOf(st) == file;
}

void OutputTarget::Complete() {
  if (!open_) return;
  if (place_) {
    // The replaced file's owner and group where the process may give them
    // (as root: always), then its permission bits (a change of owner clears
    // set-user-ID bits, so the bits come last).
    if (place_->keep_owner && fchown(handle_, place_->uid, place_->gid) != 0 && errno != EPERM)
      throw ErrorFromOs(errno, path_, true);
    if (fchmod(handle_, place_->mode) != 0) throw ErrorFromOs(errno, path_, true);
  }
  if (place_ && place_->anonymous) {
    // The unnamed file gets a name of the temporary kind beside its target.
    const std::string self = "/proc/self/fd/" + std::to_string(handle_);
    for (unsigned attempt = 0;; ++attempt) {
      const std::string temp = TemporaryName(std::to_string(attempt));
      RegisterTemporary(place_->folder_path + "/" + temp);
      if (linkat(AT_FDCWD, self.c_str(), place_->dir, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        place_->temp = temp;
        place_->anonymous = false;
        break;
      }
      const int error = errno;
      UnregisterTemporary(place_->folder_path + "/" + temp);
      if (error != EEXIST) throw ErrorFromOs(error, path_, true);
    }
  }
  open_ = false;
  if (::close(handle_) != 0 && errno != EINTR) throw ErrorFromOs(errno, path_, true);
}

void OutputTarget::Commit() {
  Complete();
  if (!place_) return;
  const char* temp = place_->temp.c_str();
  const char* name = place_->name.c_str();
  // Exchanging the two names replaces the target as atomically as a rename
  // does, and keeps the previous file (under the temporary name) until
  // Finish, so that Revert can put it back; on ext4 a rename over an existing
  // file would also push the new file to disk there and then, which an
  // exchange does not.
#ifdef HAVE_RENAMEAT2
  if (renameat2(place_->dir, temp, place_->dir, name, RENAME_EXCHANGE) == 0) {
    place_->done = Place::Done::kExchanged;
    return;
  }
#endif
  if (renameat(place_->dir, temp, place_->dir, name) != 0) throw ErrorFromOs(errno, path_, true);
  place_->done = Place::Done::kRenamed;
  UnregisterTemporary(place_->folder_path + "/" + place_->temp);
  place_->temp.clear();
}

void OutputTarget::Revert() {
  if (!place_) return;
#ifdef HAVE_RENAMEAT2
  if (place_->done == Place::Done::kExchanged)
    renameat2(place_->dir, place_->temp.c_str(), place_->dir, place_->name.c_str(), RENAME_EXCHANGE);
#endif
  // Nothing stood under the name before (or the system cannot exchange): the
  // new file goes.
  if (place_->done == Place::Done::kRenamed && (!place_->keep_owner || place_->made_through_link))
    unlinkat(place_->dir, place_->name.c_str(), 0);
  place_->done = Place::Done::kNot;
}

void OutputTarget::Finish() {
  if (!place_ || place_->temp.empty()) return;
  unlinkat(place_->dir, place_->temp.c_str(), 0);  // the previous file
  UnregisterTemporary(place_->folder_path + "/" + place_->temp);
  place_->temp.clear();
}

struct CommitTurn::Held {
  sigset_t before;
  std::vector<int> locked;
};

CommitTurn::CommitTurn(const std::vector<OutputTarget*>& outputs) : held_(std::make_unique<Held>()) {
  // A signal now would split the pair: it waits until the names are given.
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &held_->before);
  // The folders are locked in one order, so that two runs never wait for
  // each other.
  std::vector<int> dirs;
  for (const OutputTarget* o : outputs)
    if (o->place_) dirs.push_back(o->place_->dir);
  std::sort(dirs.begin(), dirs.end(), [](int a, int b) {
    const FileId x = IdOfHandle(a), y = IdOfHandle(b);
    return x.device != y.device ? x.device < y.device : x.inode < y.inode;
  });
  FileId last;
  for (int dir : dirs) {
    const FileId id = IdOfHandle(dir);
    if (!held_->locked.empty() && id == last) continue;
    while (flock(dir, LOCK_EX) != 0 && errno == EINTR) {
    }
    held_->locked.push_back(dir);
    last = id;
  }
}

CommitTurn::~CommitTurn() {
  for (int dir : held_->locked) flock(dir, LOCK_UN);
  sigprocmask(SIG_SETMASK, &held_->before, nullptr);
}

bool OthersCanRead(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if ((st.st_mode & S_IROTH) == 0) return false;
  return stat(FolderOf(path).c_str(), &st) == 0 && (st.st_mode & S_IXOTH) != 0;
}

std::unique_ptr<ScratchFile> ScratchFile::Create(const std::string& folder) {
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  RemoveLeftovers(prefix);
  // The name is registered before the file is made, so that a signal at any
  // moment finds every file this run made (the name holds this process's id:
  // no other run's file has it).
  static unsigned counter = 0;
  for (;;) {
    const std::string path = prefix + TemporaryName("s" + std::to_string(counter++));
    RegisterTemporary(path);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return std::unique_ptr<ScratchFile>(new ScratchFile(fd, path));
    const int error = errno;
    UnregisterTemporary(path);
    if (error != EEXIST) throw ErrorFromOs(error, path, true);
  }
}

ScratchFile::~ScratchFile() {
  if (open_) ::close(handle_);
  unlink(path_.c_str());
  UnregisterTemporary(path_);
}

void ScratchFile::Close() {
  if (!open_) return;
  open_ = false;
  if (::close(handle_) != 0) throw ErrorFromOs(errno, path_, true);
}

std::string CanonicalFolder(const std::string& folder) {
  char* resolved = realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string out = resolved;
  free(resolved);
  return out;
}

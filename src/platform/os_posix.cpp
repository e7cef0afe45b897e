// The platform layer's primitives and the process set-up on POSIX systems.
#include <fcntl.h>
#include <langinfo.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "platform/locale.h"
#include "platform/os.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/temporaries.h"

namespace {

// stat follows links, so a link to a folder counts; used to tell a missing file in a present
// folder from a missing folder.
bool FolderOfPathExists(const std::string& path) {
  struct stat st;
  return stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Set by SetUpProcess from the locale's codeset; until then lines are written as code page 866
// with CR LF.
bool locale_is_utf8 = false;
// Until SetUpProcess reads the real umask, CreationMask reports 022.
mode_t creation_mask = 022;

}  // namespace

InOutError ErrorFromOs(int os_error, const std::string& path, bool writing) {
  switch (os_error) {
    case ENOENT:
      // A missing file is file-not-found when the folder FolderOf gives exists, and an invalid
      // name when that folder is missing too.
      return InOutError(FolderOfPathExists(path) ? IoCode::kFileNotFound : IoCode::kInvalidFilename, path);
    case ENOTDIR:
    case ENAMETOOLONG:
      return InOutError(IoCode::kInvalidFilename, path);
    case EMFILE:
    case ENFILE:
      return InOutError(IoCode::kTooManyOpenFiles, path);
    case ELOOP:
      return InOutError(IoCode::kLinkLoop, path);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return InOutError(IoCode::kAccessDenied, path);
    case ENOSPC:
    case EDQUOT:
      // Running out of space outside a write is not Disk full; it falls through to the unlisted
      // error with its number.
      if (writing) return InOutError(IoCode::kDiskFull, path);
      break;
  }
  return InOutError::Unlisted(os_error, path);
}

InOutError LastOsError(const std::string& path, bool writing) { return ErrorFromOs(errno, path, writing); }

size_t WriteSome(OsHandle h, const void* buf, size_t n, const std::string& path) {
  for (;;) {
    ssize_t w = ::write(h, buf, n);
    // A result of 0 passes back unchanged; WriteAllTo turns it into Disk full.
    if (w >= 0) return static_cast<size_t>(w);
    if (errno != EINTR) throw ErrorFromOs(errno, path, true);
  }
}

size_t WriteSomeAt(OsHandle h, uint64_t pos, const void* buf, size_t n, const std::string& path) {
  for (;;) {
    // pwrite leaves the descriptor's position alone, which lets threads write different ranges of
    // one file at once.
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

// fd is not looked at: both streams follow the one locale.
ConsoleForm ConsoleFormOf(int) { return locale_is_utf8 ? ConsoleForm{65001, false} : ConsoleForm{866, true}; }

bool WriteConsoleLine(int fd, const std::string& line) {
  const std::string name = fd == 2 ? "<stderr>" : "<stdout>";
  const char* p = line.data();
  for (size_t n = line.size(); n > 0;) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    // EPIPE arrives as an error rather than a signal because SetUpProcess ignores SIGPIPE.
    if (w < 0 && errno == EPIPE) return false;
    if (w < 0) throw ErrorFromOs(errno, name, true);
    if (w == 0) throw InOutError(IoCode::kDiskFull, name);
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool IsTerminal(int fd) { return isatty(fd) != 0; }

unsigned CreationMask() { return creation_mask; }

std::string NameAsUtf8(const std::string& name) { return name; }

std::optional<std::string> RawCommandLine() { return std::nullopt; }

std::string UserNumber() { return std::to_string(getuid()); }

namespace {

// A signal that ends the run removes the temporary outputs first, then ends
// the process by the same signal, so the caller sees what ended it.
void EndBySignal(int sig) {
  RemoveTemporaries();
  // Restoring the default before raise makes this second delivery end the process instead of
  // calling this handler again.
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
  // umask can only be read by setting it, so the old mask is read while setting 0 and put straight
  // back.
  creation_mask = umask(0);
  umask(creation_mask);
  // The lines' language and character set; a locale the system lacks is
  // judged by its name.
  msg::RunLanguage() = LanguageOfLocale(FirstLocaleVariable({"LC_ALL", "LC_MESSAGES", "LANG"}));
  // "" takes LC_CTYPE from the environment; the result is null when the system lacks that locale,
  // and then the name alone decides.
  const char* set = setlocale(LC_CTYPE, "");
  locale_is_utf8 = set != nullptr ? strcmp(nl_langinfo(CODESET), "UTF-8") == 0
                                  : LocaleNameSaysUtf8(FirstLocaleVariable({"LC_ALL", "LC_CTYPE", "LANG"}));
  // LC_CTYPE goes back to C, so the rest of the run's character handling is the C locale's until
  // UseUtf8Characters changes it.
  setlocale(LC_CTYPE, "C");
}

std::string AbsolutePath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  std::string folder(4096, '\0');
  // getcwd fails with ERANGE while the buffer is too short; the buffer doubles from 4096 until the
  // path fits.
  while (getcwd(&folder[0], folder.size()) == nullptr) {
    if (errno != ERANGE) throw ErrorFromOs(errno, name, false);
    folder.resize(folder.size() * 2);
  }
  folder.resize(strlen(folder.c_str()));
  // In "/" the name "a" becomes "/a", not "//a"; elsewhere a slash joins folder and name.
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

unsigned UsableCores() {
#ifdef HAVE_SCHED_GETAFFINITY
  cpu_set_t set;
  // The processors this process may run on, when the system can say; otherwise those online, and
  // at least 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

// Without argv[0] the name is dbfext.
std::string ProgramName(const char* argv0) { return LastName(argv0 ? argv0 : "dbfext"); }

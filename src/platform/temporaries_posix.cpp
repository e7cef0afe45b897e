// The system's part of the temporary outputs on POSIX systems: the process
// id, a process's end, the removal of a file, the folder's listing and the
// creation of a temporary file.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/temporaries.h"

unsigned long temporaries_detail::ProcessId() { return static_cast<unsigned long>(getpid()); }

bool temporaries_detail::ProcessGone(unsigned long pid) {
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void temporaries_detail::RemoveFileNow(const char* path) { ::unlink(path); }

int CreateTemporary(std::string* path) {
#ifdef HAVE_MKOSTEMP
  return mkostemp(&(*path)[0], O_CLOEXEC);
#else
  const int fd = mkstemp(&(*path)[0]);
  if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
#endif
}

void RemoveLeftovers(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  while (const dirent* e = readdir(d))
    if (temporaries_detail::IsLeftover(e->d_name)) unlink((folder + e->d_name).c_str());
  closedir(d);
}

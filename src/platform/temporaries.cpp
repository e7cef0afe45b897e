#include "platform/temporaries.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

struct TemporarySlot {
  volatile std::sig_atomic_t used = 0;
  char path[4096] = {};
};
TemporarySlot temporaries[4];

void RemoveFileNow(const char* path) {
#ifdef _WIN32
  DeleteFileA(path);
#else
  ::unlink(path);
#endif
}

constexpr char kPrefix[] = ".dbfext-";

unsigned long ProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

// Whether the process `pid` is gone for sure.
bool Gone(unsigned long pid) {
  if (pid == ProcessId()) return false;
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process != nullptr) {
    CloseHandle(process);
    return false;
  }
  return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
#else
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

// The process that a temporary file's name names, or 0.
unsigned long OwnerOf(const std::string& name) {
  const size_t prefix = sizeof kPrefix - 1;
  if (name.compare(0, prefix, kPrefix) != 0) return 0;
  const size_t dash = name.find('-', prefix);
  if (dash == std::string::npos || dash == prefix || dash - prefix > 9) return 0;
  const std::string digits = name.substr(prefix, dash - prefix);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoul(digits);
}

}  // namespace

std::string TemporaryName(const std::string& unique) {
  return kPrefix + std::to_string(ProcessId()) + "-" + unique;
}

#ifndef _WIN32
int CreateTemporary(std::string* path) {
#ifdef HAVE_MKOSTEMP
  return mkostemp(&(*path)[0], O_CLOEXEC);
#else
  const int fd = mkstemp(&(*path)[0]);
  if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
#endif
}
#endif

void RemoveLeftovers(const std::string& folder) {
#ifdef _WIN32
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + kPrefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const unsigned long pid = OwnerOf(found.cFileName);
    if (pid != 0 && Gone(pid)) DeleteFileA((folder + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
#else
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  while (const dirent* e = readdir(d)) {
    const unsigned long pid = OwnerOf(e->d_name);
    if (pid != 0 && Gone(pid)) unlink((folder + e->d_name).c_str());
  }
  closedir(d);
#endif
}

void RegisterTemporary(const std::string& path) {
  for (TemporarySlot& slot : temporaries) {
    if (slot.used || path.size() >= sizeof slot.path) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used = 1;
    return;
  }
}

void UnregisterTemporary(const std::string& path) {
  for (TemporarySlot& slot : temporaries)
    if (slot.used && path == slot.path) slot.used = 0;
}

void RemoveTemporaries() {
  for (TemporarySlot& slot : temporaries)
    if (slot.used) RemoveFileNow(slot.path);
}

#include <clocale>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/stat.h>
#include <cerrno>
#include <string>

#include "platform/library.h"

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::vector<std::string>& names, std::string* error) {
  for (const std::string& name : names) {
    if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))
      return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
    const char* why = dlerror();
    if (error != nullptr) *error = why != nullptr ? why : name;
  }
  return nullptr;
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

bool SyncFileToDisk(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  return close(fd) == 0 && synced;
}

void SetEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void PrepareClientLocale() {
  if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) setlocale(LC_CTYPE, "C.utf8");
}

void PrepareEmbeddedLock() {
  if (getenv("FIREBIRD_LOCK") != nullptr) return;
  struct stat st;
  if (stat("/tmp/firebird", &st) != 0 || access("/tmp/firebird", W_OK | X_OK) == 0) return;
  const std::string own = "/tmp/firebird-" + std::to_string(getuid());
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return;
  // A folder of that name must be this user's own, and no one else's to write.
  if (lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 022) != 0)
    return;
  setenv("FIREBIRD_LOCK", own.c_str(), 1);
}

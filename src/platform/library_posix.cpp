/*
 * POSIX forms of the loader and its helpers: libraries load with dlopen and give functions through
 * dlsym, and file names, file syncing, the environment and the UTF-8 character locale follow POSIX
 * ways.
 */
#include <clocale>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <string>

#include "platform/library.h"

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::vector<std::string>& names, std::string* error) {
  for (const std::string& name : names) {
    // RTLD_NOW resolves every symbol at load, so a library that lacks one fails here and the next
    // name is tried.
    if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))
      return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
    const char* why = dlerror();
    if (error != nullptr) *error = why != nullptr ? why : name;
  }
  return nullptr;
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

std::vector<std::string> LibraryFileNames(const std::string& name, const std::vector<std::string>& versions) {
  std::vector<std::string> names;
  // Name foo with versions {"2"} gives libfoo.so.2, then libfoo.so.
  for (const std::string& version : versions) names.push_back("lib" + name + ".so." + version);
  names.push_back("lib" + name + ".so");
  return names;
}

bool SyncFileToDisk(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  // A failed close counts as a failed sync even when fsync succeeded.
  return close(fd) == 0 && synced;
}

void SetEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void UseUtf8Characters() {
  // Some systems name the same locale C.utf8, tried when C.UTF-8 is refused.
  if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) setlocale(LC_CTYPE, "C.utf8");
}

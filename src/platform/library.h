// Libraries loaded while the program runs (Firebird's client library is one,
// so that the file modes run on machines without it), and the process's
// environment as such a library reads it.
//
// Contract: Open tries each name in turn and gives the first library that
// loads, or nothing (the reason in *error: the system's text for the last
// name tried). Symbol gives an exported function's address, or null. The
// library stays loaded while its object lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

class SharedLibrary {
 public:
  static std::unique_ptr<SharedLibrary> Open(const std::vector<std::string>& names, std::string* error);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  void* Symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// The file names a library of this name may have on this system, to try in
// turn: on POSIX systems libNAME.so.VERSION for each version given, then
// libNAME.so; on Windows NAME.dll.
std::vector<std::string> LibraryFileNames(const std::string& name, const std::vector<std::string>& versions);

// Syncs a file's bytes to its disk; false when the file cannot be opened or
// synced.
bool SyncFileToDisk(const std::string& path);

// Sets an environment variable of the process (for libraries it loads).
void SetEnvironment(const char* name, const std::string& value);

// The C library's character type (LC_CTYPE) becomes UTF-8 (C.UTF-8), for a
// library loaded afterwards that reads text in the locale's character set.
// Nothing on Windows, where such a library reads the ANSI code page.
void UseUtf8Characters();

// Libraries loaded while the program runs: Firebird's client library is one,
// so that the file modes run on machines without it.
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

// Syncs a file's bytes to its disk; false when the file cannot be opened or
// synced.
bool SyncFileToDisk(const std::string& path);

// Sets an environment variable of the process (for libraries it loads).
void SetEnvironment(const char* name, const std::string& value);

// The client library reads a database's name in the character set of the
// process's locale, which is the "C" locale's ASCII for the tool: before the
// library is loaded, the locale's character set becomes UTF-8 (C.UTF-8), the
// set of the names the tool passes. Nothing on Windows, where the library
// reads names in the ANSI code page, as the tool passes them.
void PrepareClientLocale();

// The embedded engine's lock folder for a user who may not use the shared
// one: when FIREBIRD_LOCK is not set and the engine's default folder
// (/tmp/firebird) exists but this user cannot write to it, FIREBIRD_LOCK is
// set to a folder of the user's own (/tmp/firebird-UID, made with mode 0700).
// Nothing on Windows, where the engine keeps its locks in memory.
void PrepareEmbeddedLock();

// The .dbf files of a folder (the extension in any letter case), sorted by
// name; whether `path` is a folder.
bool IsFolder(const std::string& path);
std::vector<std::string> TablesInFolder(const std::string& folder);

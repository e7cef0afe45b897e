/*
 * Windows forms of the loader and its helpers: LoadLibraryA and GetProcAddress take the place of
 * dlopen and dlsym, a failed load is told by name and error number, versions play no part in file
 * names, and UTF-8 characters need no set-up.
 */
#include <windows.h>

#include <cstdlib>

#include "platform/library.h"

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::vector<std::string>& names, std::string* error) {
  for (const std::string& name : names) {
    if (HMODULE handle = LoadLibraryA(name.c_str()))
      return std::unique_ptr<SharedLibrary>(new SharedLibrary(reinterpret_cast<void*>(handle)));
    // Each failure overwrites *error, so only the last name tried is left there.
    if (error != nullptr) *error = name + ": error " + std::to_string(GetLastError());
  }
  return nullptr;
}

std::vector<std::string> LibraryFileNames(const std::string& name, const std::vector<std::string>&) {
  return {name + ".dll"};
}

SharedLibrary::~SharedLibrary() { FreeLibrary(reinterpret_cast<HMODULE>(handle_)); }

void* SharedLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
}

bool SyncFileToDisk(const std::string& path) {
  // FlushFileBuffers needs a handle with write access; sharing read and write lets the file stay
  // open elsewhere meanwhile.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool synced = FlushFileBuffers(h) != 0;
  return CloseHandle(h) != 0 && synced;
}

void SetEnvironment(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }

void UseUtf8Characters() {}

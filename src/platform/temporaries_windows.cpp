// The system's part of the temporary outputs on Windows: the process id, a
// process's end, the removal of a file and the folder's listing.
#include <windows.h>

#include "platform/temporaries.h"

unsigned long temporaries_detail::ProcessId() { return GetCurrentProcessId(); }

bool temporaries_detail::ProcessGone(unsigned long pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process != nullptr) {
    CloseHandle(process);
    return false;
  }
  return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
}

void temporaries_detail::RemoveFileNow(const char* path) { DeleteFileA(path); }

void RemoveLeftovers(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + temporaries_detail::kPrefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (temporaries_detail::IsLeftover(found.cFileName)) DeleteFileA((folder + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

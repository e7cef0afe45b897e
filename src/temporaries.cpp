/*
 * Keeps up to four temporary file paths in fixed slots, filled by RegisterTemporary from the main
 * thread, so that RemoveTemporaries can delete them from a signal or console handler by only
 * reading slots and removing files.
 */
#include "temporaries.h"

#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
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

}  // namespace

void RegisterTemporary(const std::string& path) {
  for (TemporarySlot& slot : temporaries) {
    // A path needs room for its terminating null; one that does not fit, or a full table, leaves
    // it unregistered.
    if (slot.used || path.size() >= sizeof slot.path) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used = 1;
    return;
  }
}

void UnregisterTemporary(const std::string& path) {
  // Clears every slot that holds the path, not just the first.
  for (TemporarySlot& slot : temporaries)
    if (slot.used && path == slot.path) slot.used = 0;
}

void RemoveTemporaries() {
  for (TemporarySlot& slot : temporaries)
    if (slot.used) RemoveFileNow(slot.path);
}

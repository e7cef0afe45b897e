// The parts of the file layer that are the same on every system.
#include "files.h"

#include <csignal>
#include <cstring>
#include <stdexcept>

#include "failure.h"
#include "os.h"

namespace {

// `used` is set to 1 only after the path and its terminator are copied in, so any reader that sees
// it set finds a whole path.
struct TemporarySlot {
  volatile std::sig_atomic_t used = 0;
  char path[4096] = {};
};
TemporarySlot temporaries[4];

}  // namespace

void RegisterTemporary(const std::string& path) {
  for (TemporarySlot& slot : temporaries) {
    // A path of 4096 bytes or more, or one that arrives when all four slots are taken, is not
    // registered and will not be removed by RemoveTemporaries.
    if (slot.used || path.size() >= sizeof slot.path) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used = 1;
    return;
  }
}

void UnregisterTemporary(const std::string& path) {
  // Every slot that holds the path is cleared, so a path registered twice is released by one call.
  for (TemporarySlot& slot : temporaries)
    if (slot.used && path == slot.path) slot.used = 0;
}

void RemoveTemporaries() {
  // Slots stay marked as used, so a second call tries the same removals again.
  for (TemporarySlot& slot : temporaries)
    if (slot.used) RemoveFileNow(slot.path);
}

void WriteAllTo(OsHandle h, const void* buf, size_t n, const std::string& path, const uint64_t* at) {
  const char* p = static_cast<const char*>(buf);
  // `done` counts the bytes written so far, so a positioned write goes on where the last one
  // stopped: at 100 with 30 of 50 bytes written, the next write starts at 130.
  for (uint64_t done = 0; n > 0;) {
    const size_t w = at ? WriteSomeAt(h, *at + done, p, n, path) : WriteSome(h, p, n, path);
    // A write that takes no bytes would make the loop spin forever, so it is reported as a full
    // disk.
    if (w == 0) throw InOutError(IoCode::kDiskFull, path);
    p += w;
    n -= w;
    done += w;
  }
}

void OutputTarget::WriteAll(const void* buf, size_t n) { WriteAllTo(handle_, buf, n, path_); }

void OutputTarget::WriteAt(uint64_t pos, const void* buf, size_t n) { WriteAllTo(handle_, buf, n, path_, &pos); }

void OutputTarget::CutTo(uint64_t size) { CutFile(handle_, size, path_); }

// An OutputFile writes only in order, so a positioned write or a cut is refused as a logic error.
void OutputFile::WriteAt(uint64_t, const void*, size_t) {
  throw std::logic_error("a positioned write to an output written in order only");
}

void OutputFile::CutTo(uint64_t) { throw std::logic_error("a cut of an output written in order only"); }

// The parts of the file layer that are the same on every system.
#include "files.h"

#include "failure.h"
#include "os.h"

void WriteAllTo(OsHandle h, const void* buf, size_t n, const std::string& path) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    const size_t w = WriteSome(h, p, n, path);
    if (w == 0) throw InOutError(IoCode::kDiskFull, path);
    p += w;
    n -= w;
  }
}

void OutputTarget::WriteAll(const void* buf, size_t n) { WriteAllTo(handle_, buf, n, path_); }

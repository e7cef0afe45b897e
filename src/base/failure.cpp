#include "base/failure.h"

namespace {

struct IoText {
  IoCode code;
  const char* message;
};

// The messages are part of the interface: scripts and the tests compare their
// bytes.
constexpr IoText kIoTexts[] = {
    {IoCode::kFileNotFound, "File not found"},
    {IoCode::kInvalidFilename, "Invalid filename"},
    {IoCode::kTooManyOpenFiles, "Too many open files"},
    {IoCode::kAccessDenied, "File access denied"},
    {IoCode::kDiskFull, "Disk full"},
    {IoCode::kLinkLoop, "Too many levels of symbolic links"},
};

std::string UnlistedMessage(int code) { return "I/O error " + std::to_string(code); }

}  // namespace

std::string IoMessage(int code) {
  for (const IoText& t : kIoTexts)
    if (static_cast<int>(t.code) == code) return t.message;
  return UnlistedMessage(code);
}

InOutError InOutError::Unlisted(int os_error, std::string file) {
  return InOutError(UnlistedMessage(os_error), std::move(file));
}

/*
 * Maps the listed I/O codes to their message lines. IoMessage picks the English text by code, and
 * InRunLanguage turns that English text back into the run's language.
 */
#include "base/failure.h"

namespace {

struct IoText {
  IoCode code;
  const msg::Line& line;
};

// The messages are part of the interface: scripts and the tests compare their
// bytes (the English ones, whatever the run's language).
constexpr IoText kIoTexts[] = {
    {IoCode::kFileNotFound, msg::kIoFileNotFound},   {IoCode::kInvalidFilename, msg::kIoInvalidFilename},
    {IoCode::kTooManyOpenFiles, msg::kIoTooManyOpenFiles}, {IoCode::kAccessDenied, msg::kIoAccessDenied},
    {IoCode::kDiskFull, msg::kIoDiskFull},           {IoCode::kLinkLoop, msg::kIoLinkLoop},
};

std::string UnlistedMessage(int code) { return msg::kIoErrorNumber.en + std::to_string(code); }

}  // namespace

std::string IoMessage(int code) {
  for (const IoText& t : kIoTexts)
    if (static_cast<int>(t.code) == code) return t.line.en;
  return UnlistedMessage(code);
}

std::string InRunLanguage(const std::string& message) {
  for (const IoText& t : kIoTexts)
    if (message == t.line.en) return msg::Text(t.line);
  const std::string unlisted = msg::kIoErrorNumber.en;
  // Only the English prefix followed by at least one character, all digits, is translated. "I/O
  // error 28" keeps its 28 after the run's prefix; any other tail leaves the message as it is.
  if (message.size() > unlisted.size() && message.compare(0, unlisted.size(), unlisted) == 0 &&
      message.find_first_not_of("0123456789", unlisted.size()) == std::string::npos)
    return msg::Text(msg::kIoErrorNumber) + message.substr(unlisted.size());
  return message;
}

// Skips the table lookup, so an OS number equal to a listed code still reads as its number.
InOutError InOutError::Unlisted(int os_error, std::string file) {
  return InOutError(UnlistedMessage(os_error), std::move(file));
}

#include "app/console.h"

#include "base/failure.h"
#include "base/messages.h"
#include "platform/os.h"
#include "text/codepage.h"

Console::Console(int fd) : fd_(fd), utf8_(ConsoleWantsUtf8(fd)) {}

Console& Console::Text(const std::string& utf8) {
  line_ += utf8_ ? utf8 : Cp866FromUtf8(utf8);
  return *this;
}

Console& Console::Text(const msg::Line& line) { return Text(std::string(line.ru)); }

Console& Console::Bytes(const std::string& raw) {
  line_ += raw;
  return *this;
}

void Console::EndLine() {
  line_ += "\r\n";
  std::string out;
  out.swap(line_);
  WriteAllTo(StandardHandle(fd_), out.data(), out.size(), fd_ == 2 ? "<stderr>" : "<stdout>");
}

void ReportFailure(const std::string& program, const char* kind, const std::string& message) {
  std::string text = message;
  if (text.empty() || text.back() != '.') text += '.';
  try {
    Console err(2);
    err.Text(msg::kFailureStart).Text(kind).Text(msg::kFailureModule).Bytes(program);
    err.Text(msg::kFailureAddress).EndLine();
    err.Text(text).EndLine();
    err.EndLine();
  } catch (const Failure&) {
    // Standard error is gone too: the exit code is all that is left to say it.
  }
}

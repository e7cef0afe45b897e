#include "app/console.h"

#include "base/failure.h"
#include "platform/os.h"

CodePage ConsolePage(unsigned number) {
  if (number == 65001) return CodePage::kUtf8;
  const std::optional<CodePage> page = CodePageNamed(std::to_string(number));
  return page ? *page : CodePage::k866;
}

Console::Console(int fd) : fd_(fd) {
  const ConsoleForm form = ConsoleFormOf(fd);
  page_ = ConsolePage(form.code_page);
  crlf_ = form.crlf;
}

Console& Console::Text(const std::string& utf8) {
  line_ += CodePageFromUtf8(page_, utf8);
  return *this;
}

Console& Console::Text(const msg::Line& line) { return Text(std::string(msg::Text(line))); }

Console& Console::Bytes(const std::string& raw) {
  line_ += raw;
  return *this;
}

void Console::EndLine() {
  line_ += crlf_ ? "\r\n" : "\n";
  Flush();
}

void Console::Flush() {
  std::string out;
  out.swap(line_);
  WriteConsoleLine(fd_, out);  // false: the reader has gone, and the lines end quietly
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

// The console: the tool's one-line messages and the failure report.
//
// Contract: the tool's own texts are kept in UTF-8 in the source and written
// in the form ConsoleFormOf (os.h) gives: UTF-8 with LF in a UTF-8 locale,
// code page 866 with CR LF in C, POSIX and 866 locales, the console's code
// page on Windows; the same for a terminal, a pipe and a file. File names
// and other bytes from outside are written unchanged. A line is written with
// one write loop when it ends; a reader that has gone (a closed pipe) ends
// the lines quietly, any other failed write throws. SetUpProcess must have
// run before a Console is made.
#pragma once

#include <string>

#include "base/messages.h"
#include "text/codepage.h"

class Console {
 public:
  explicit Console(int fd);                 // 1: standard output, 2: standard error
  Console& Text(const std::string& utf8);   // one of the tool's own texts
  Console& Text(const msg::Line& line);     // a line of the table, in the run's language
  Console& Bytes(const std::string& raw);   // bytes from outside, unchanged
  void EndLine();                           // the line end, then the line is written out
  void Flush();                             // the line written out as it stands, with no end

 private:
  int fd_;
  CodePage page_;
  bool crlf_;
  std::string line_;
};

// The code page a console of code page number `number` shows (65001: UTF-8):
// 866 for one the tool does not know.
CodePage ConsolePage(unsigned number);

// The report of a failure the tool did not handle itself, on standard error:
// "Exception <kind> in module <program> at <address>." <message>. and an empty
// line, each with the console's line end.
void ReportFailure(const std::string& program, const char* kind, const std::string& message);

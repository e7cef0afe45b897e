// The console: the tool's one-line messages and the failure report.
//
// Contract: the tool's own texts are kept in UTF-8 in the source and written
// in code page 866, except to a console that shows UTF-8, which gets them as
// they are. File names and other bytes from outside are written unchanged.
// A line is written with one write loop when it ends; a failed write throws.
// SetUpProcess must have run before a Console is made.
#pragma once

#include <string>

#include "base/messages.h"

class Console {
 public:
  explicit Console(int fd);                 // 1: standard output, 2: standard error
  Console& Text(const std::string& utf8);   // one of the tool's own texts
  Console& Text(const msg::Line& line);     // one of the tool's own lines, in the console's language
  Console& Bytes(const std::string& raw);   // bytes from outside, unchanged
  void EndLine();                           // CR LF, then the line is written out

 private:
  int fd_;
  bool utf8_;
  std::string line_;
};

// The report of a failure the tool did not handle itself, on standard error:
// "Exception <kind> in module <program> at <address>." CR LF <message>. CR LF CR LF
void ReportFailure(const std::string& program, const char* kind, const std::string& message);

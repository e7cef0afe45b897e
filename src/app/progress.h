// The progress line of a load on standard error: the table, the rows done,
// rows a second and the time left. On a terminal it is redrawn in place
// (carriage return) a few times a second and wiped when the table is done;
// elsewhere (a log file, a pipe) it is a line every few seconds.
//
// Contract: Show is called as rows go; it writes only when its interval has
// passed, never more often. Done wipes a line drawn in place. The clock is
// the caller's: `seconds` since the table started.
#pragma once

#include <cstdint>
#include <string>

class ProgressLine {
 public:
  explicit ProgressLine(bool terminal) : terminal_(terminal) {}
  void Show(const std::string& table, uint64_t done, uint64_t total, double seconds);
  void Done();

 private:
  bool terminal_;
  double last_ = 0;      // when the last line was written
  size_t drawn_ = 0;     // the width of the line drawn in place
};

// The line itself, for the tests: "NAME: rows 1200 of 5000, rows/s 350, left 10 s"
// (in the console's language).
std::string ProgressText(const std::string& table, uint64_t done, uint64_t total, double seconds);

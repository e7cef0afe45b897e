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

// The time a table's load has left, from the progress it told (once a
// chunk): measured from the first chunk told, which leaves out the table's
// start (its creation, its first chunk staged), a pace the rest of the load
// does not keep; none until kMeasuredChunks chunks more are done.
class TimeLeft {
 public:
  static constexpr unsigned kMeasuredChunks = 3;
  void Told(uint64_t done, double seconds);
  // The seconds left, or a negative number while it is not known.
  double Seconds(uint64_t total) const;

 private:
  unsigned chunks_ = 0;
  uint64_t first_done_ = 0, done_ = 0;
  double first_seconds_ = 0, seconds_ = 0;
};

class ProgressLine {
 public:
  explicit ProgressLine(bool terminal) : terminal_(terminal) {}
  void Show(const std::string& table, uint64_t done, uint64_t total, double seconds);
  void Done();

 private:
  bool terminal_;
  double last_ = 0;      // when the last line was written
  size_t drawn_ = 0;     // the width of the line drawn in place
  TimeLeft left_;        // the table's
};

// The line itself, for the tests: "NAME: rows 1200 of 5000, rows/s 350, left 10 s"
// (in the console's language); without the time left when `left` is negative.
std::string ProgressText(const std::string& table, uint64_t done, uint64_t total, double seconds, double left);

/*
 * Turns a load's progress into a status line on standard error. Show feeds every report to
 * TimeLeft, then writes ProgressText only once the terminal or log interval has passed since the
 * last line. On a terminal the line redraws over itself, and Done wipes it and resets the timing
 * for the next table.
 */
#include "app/progress.h"

#include <cmath>

#include "base/messages.h"
#include "app/console.h"
#include "text/utf8.h"

namespace {

// How often the line is redrawn on a terminal, and written elsewhere.
constexpr double kTerminalInterval = 0.25;
constexpr double kLogInterval = 5.0;


std::string Count(double value) { return std::to_string(static_cast<uint64_t>(std::llround(value))); }

}  // namespace

void TimeLeft::Told(uint64_t done, double seconds) {
  if (chunks_++ == 0) {
    first_done_ = done;
    first_seconds_ = seconds;
  }
  done_ = done;
  seconds_ = seconds;
}

double TimeLeft::Seconds(uint64_t total) const {
  // More than kMeasuredChunks tells are needed, with rows and time both past the first. First 100
  // rows at 1 s and last 400 at 4 s give 100 rows/s, so a total of 1000 leaves 6 s.
  if (chunks_ <= kMeasuredChunks || done_ <= first_done_ || seconds_ <= first_seconds_) return -1;
  const double rate = static_cast<double>(done_ - first_done_) / (seconds_ - first_seconds_);
  return static_cast<double>(total > done_ ? total - done_ : 0) / rate;
}

std::string ProgressText(const std::string& table, uint64_t done, uint64_t total, double seconds, double left) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string text = table + msg::Text(msg::kProgressRows) + std::to_string(done) + msg::Text(msg::kProgressOf) + std::to_string(total);
  text += msg::Text(msg::kProgressRate) + Count(rate);
  if (left >= 0) text += msg::Text(msg::kProgressLeft) + Count(left) + msg::Text(msg::kSeconds);
  return text;
}

void ProgressLine::Show(const std::string& table, uint64_t done, uint64_t total, double seconds) {
  left_.Told(done, seconds);
  if (seconds - last_ < (terminal_ ? kTerminalInterval : kLogInterval)) return;
  last_ = seconds;
  const std::string text = ProgressText(table, done, total, seconds, left_.Seconds(total));
  Console err(2);
  if (!terminal_) {
    err.Text(text).EndLine();
    return;
  }
  const size_t width = Utf8Characters(text);
  err.Text("\r").Text(text);
  // The carriage return does not erase, so spaces cover the tail of a longer line drawn before.
  if (width < drawn_) err.Text(std::string(drawn_ - width, ' '));
  drawn_ = width;
  err.Flush();
}

void ProgressLine::Done() {
  last_ = 0;
  left_ = TimeLeft();
  if (!terminal_ || drawn_ == 0) return;
  Console(2).Text("\r" + std::string(drawn_, ' ') + "\r").Flush();
  drawn_ = 0;
}

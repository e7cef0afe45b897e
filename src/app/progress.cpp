#include "app/progress.h"

#include <cmath>

#include "base/messages.h"
#include "platform/os.h"
#include "text/codepage.h"

namespace {

// How often the line is redrawn on a terminal, and written elsewhere.
constexpr double kTerminalInterval = 0.25;
constexpr double kLogInterval = 5.0;

std::string Count(double value) { return std::to_string(static_cast<uint64_t>(std::llround(value))); }

}  // namespace

std::string ProgressText(const std::string& table, uint64_t done, uint64_t total, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string text = table + msg::kProgressRows.ru + std::to_string(done) + msg::kProgressOf.ru + std::to_string(total);
  text += msg::kProgressRate.ru + Count(rate);
  if (rate > 0) text += msg::kProgressLeft.ru + Count(static_cast<double>(total - done) / rate) + msg::kSeconds.ru;
  return text;
}

void ProgressLine::Show(const std::string& table, uint64_t done, uint64_t total, double seconds) {
  if (seconds - last_ < (terminal_ ? kTerminalInterval : kLogInterval)) return;
  last_ = seconds;
  const std::string text = ConsoleWantsUtf8(2) ? ProgressText(table, done, total, seconds)
                                               : Cp866FromUtf8(ProgressText(table, done, total, seconds));
  std::string out;
  if (terminal_) {
    out = "\r" + text;
    if (text.size() < drawn_) out += std::string(drawn_ - text.size(), ' ');
    drawn_ = text.size();
  } else {
    out = text + "\r\n";
  }
  WriteAllTo(StandardHandle(2), out.data(), out.size(), "<stderr>");
}

void ProgressLine::Done() {
  last_ = 0;
  if (!terminal_ || drawn_ == 0) return;
  const std::string out = "\r" + std::string(drawn_, ' ') + "\r";
  drawn_ = 0;
  WriteAllTo(StandardHandle(2), out.data(), out.size(), "<stderr>");
}

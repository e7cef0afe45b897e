/*
 * Wraps the table's input so that each positioned read first sleeps for the milliseconds the
 * environment variable gives. The size passes straight through.
 */
#include "app/test_hook.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

class SlowInput : public InputFile {
 public:
  SlowInput(InputFile& in, int ms) : in_(in), ms_(ms) {}
  size_t ReadAt(uint64_t pos, void* buf, size_t n) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms_));
    return in_.ReadAt(pos, buf, n);
  }
  uint64_t Size() override { return in_.Size(); }

 private:
  InputFile& in_;
  int ms_;
};

}  // namespace

std::unique_ptr<InputFile> SlowedForTests(InputFile& table) {
  const char* delay = std::getenv("DBFEXT_TEST_READ_DELAY_MS");
  if (delay == nullptr) return nullptr;
  // atoi gives 0 for text that is no number, so such a value still wraps the table, but with no
  // delay.
  return std::make_unique<SlowInput>(table, std::atoi(delay));
}

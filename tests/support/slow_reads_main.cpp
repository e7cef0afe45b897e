// The program as the tests build it: DBFEXT_TEST_READ_DELAY_MS=N makes every
// read of the table wait N milliseconds first, so that a test can change the
// table or send a signal while a run is going on; DBFEXT_TEST_CHUNK_BYTES=N
// makes --into stage a table's rows in chunks of N bytes, so that a small
// table loads in several. Without the variables it is the shipped program;
// the shipped program has no such hooks.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/program.h"
#include "app/sanitizer_suppressions.h"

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

std::unique_ptr<InputFile> SlowedForTests(InputFile& table) {
  const char* delay = std::getenv("DBFEXT_TEST_READ_DELAY_MS");
  if (delay == nullptr) return nullptr;
  return std::make_unique<SlowInput>(table, std::atoi(delay));
}

}  // namespace

int main(int argc, char** argv) {
  ProgramHooks hooks;
  hooks.table_reader = SlowedForTests;
  if (const char* chunk = std::getenv("DBFEXT_TEST_CHUNK_BYTES")) hooks.chunk_bytes = std::strtoull(chunk, nullptr, 10);
  return ProgramMain(argc, argv, hooks);
}

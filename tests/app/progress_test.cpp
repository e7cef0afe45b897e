// The time left on the progress line: measured from the first chunk told,
// not from the table's start, and told only once a few chunks are measured.
#include "app/progress.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A load of `total` rows told a chunk of `chunk` rows at a time, the first
// chunk `first` seconds after the table's start (its creation and first
// staged chunk), each later one `pace` seconds after the one before.
struct Case {
  const char* what;
  double first, pace;
  uint64_t chunk, total;
};

TEST(TimeLeft, MeasuredFromTheFirstChunkOnceAFewAreDone) {
  const Case cases[] = {{"a slow start", 2.0, 0.1, 1000, 40000},
                        {"an even pace", 0.1, 0.1, 1000, 40000},
                        {"a slow start, small chunks", 1.5, 0.02, 70, 5000},
                        {"a quick start, slow chunks", 0.01, 3.0, 500, 8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimeLeft left;
    EXPECT_LT(left.Seconds(c.total), 0);
    unsigned told = 0;
    for (uint64_t done = c.chunk; done <= c.total; done += c.chunk) {
      const double seconds = c.first + c.pace * static_cast<double>(told++);
      left.Told(done, seconds);
      const double truth = static_cast<double>(c.total - done) / static_cast<double>(c.chunk) * c.pace;
      if (told <= TimeLeft::kMeasuredChunks) {
        EXPECT_LT(left.Seconds(c.total), 0) << "after " << told << " chunks";
      } else {
        EXPECT_NEAR(left.Seconds(c.total), truth, truth * 0.01 + 1e-9) << "after " << told << " chunks";
      }
    }
  }
}

}  // namespace

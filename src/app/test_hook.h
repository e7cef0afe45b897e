// The tests' hook into a run: DBFEXT_TEST_READ_DELAY_MS=N makes every read of
// the table wait N milliseconds first, so that a test can change the table or
// send a signal while a run is going on. Without the variable nothing changes.
#pragma once

#include <memory>

#include "platform/files.h"

// The table slowed down as the variable asks, reading through `table` (which
// must outlive it); nullptr when the variable is not set.
std::unique_ptr<InputFile> SlowedForTests(InputFile& table);

// The program: the command line in; the console's lines and the exit code
// out. It parses the arguments, runs the table's job, prints what came of it
// and picks the exit code: 0 done, 99 a refusal the tool reported in its
// line, 1 a failure it did not expect (the report on standard error).
#pragma once

#include <cstdint>

#include "app/table_run.h"

// What the tests' build of the program changes; the shipped program changes
// nothing.
struct ProgramHooks {
  TableReader table_reader;  // how a job reads its table (see TableJob)
  uint64_t chunk_bytes = 0;  // when not 0: the size of --into's staged chunks
};

int ProgramMain(int argc, char** argv, const ProgramHooks& hooks = {});

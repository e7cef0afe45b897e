// The program: the command line in; the console's lines and the exit code
// out. It parses the arguments, runs the table's job, prints what came of it
// and picks the exit code: 0 done, 99 a refusal the tool reported in its
// line, 1 a failure it did not expect (the report on standard error).
#pragma once

#include "app/table_run.h"

// `table_reader`: how the job reads its table (see TableJob); the shipped
// program reads the file itself.
int ProgramMain(int argc, char** argv, const TableReader& table_reader = nullptr);

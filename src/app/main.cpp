// dbfext: dBASE-family tables (dBASE III and IV, FoxPro, Visual FoxPro, with
// their memo files) in, data files and scripts for Firebird out.
#include "app/program.h"
#include "app/sanitizer_suppressions.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }

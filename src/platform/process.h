// What the process needs once, before anything else: main calls SetUpProcess
// first thing.
//
// - SIGPIPE and SIGXFSZ are ignored, so that a reader that went away or a file
//   size limit is a write error to report, not a signal that ends the run
//   without a word.
// - SIGINT, SIGTERM and SIGHUP remove the temporary output files, then end the
//   run by the same signal.
// - The locale is looked at once, for the language of the tool's lines
//   (msg::RunLanguage) and their encoding (ConsoleFormOf in os.h); the
//   process itself stays in the "C" locale.
#pragma once

#include <optional>
#include <string>

void SetUpProcess();

// The program file's name without its folder, for the failure report.
std::string ProgramName(const char* argv0);

// How many processors this process may run on.
unsigned UsableCores();

// The name as an absolute path, from the current folder when it is relative.
std::string AbsolutePath(const std::string& name);

// A file name as the system's own text in UTF-8: on POSIX systems the bytes
// themselves (names are UTF-8 there), on Windows the ANSI code page's text.
std::string NameAsUtf8(const std::string& name);

// The command line as the system holds it, program name first, where the
// program is to split it itself (Windows, whose C library splits it by rules
// of its own); nothing on POSIX systems, where the arguments come split.
std::optional<std::string> RawCommandLine();

// The user's number (the uid) in decimal, on POSIX systems; empty on Windows,
// which numbers no users.
std::string UserNumber();

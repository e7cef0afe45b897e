// The command line: splitting it into arguments, the options and the three
// positional arguments, and the help and version texts.
//
// Contract: an argument that is exactly an option's name is that option
// wherever it stands, until "--"; an option that takes a value takes the next
// argument, or the text after '=' (--codepage=1251). Everything else is
// positional, in order. A missing positional argument reads as the empty
// string; one past the three names is refused (RefuseExtraNames in cli.cpp,
// the one place that counts them). A value that is not allowed leaves the
// argument and the reason in `refused`, which the caller reports before it
// touches any file; so does an argument that starts with '-' before "--" and
// is no option. Nothing here touches a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/console.h"
#include "base/failure.h"
#include "text/codepage.h"

struct CommandLine {
  bool help = false;
  bool version = false;
  bool aligned = false;
  std::optional<CodePage> codepage;  // --codepage; none: as the table says
  std::optional<CodePage> charset;   // --charset: the load's permanent table's text
  std::string load;  // --load: the permanent table's name
  unsigned threads = 0;  // --threads; 0: as many as the cores the process may use
  std::string report;    // --report: the JSON report's file
  bool strict = false;   // --strict: refuse when anything would not be carried
  bool records_past_count = false;  // --records-past-count
  std::string memo;      // --memo: the memo file, when not the one beside the table
  bool no_memo = false;  // --no-memo: a load leaves the memos out (NULL)
  std::string into;      // --into: the database the tables are loaded into
  std::string user, password;  // --user, --password (else ISC_USER, ISC_PASSWORD)
  bool create = false;   // --create: a database through a server is created
  bool replace = false;  // --replace: an existing table's rows are replaced
  bool append = false;   // --append: rows are added to an existing table
  bool quiet = false;    // --quiet: no progress line
  std::string record_number;  // --record-number: the column of record numbers (code page 866)
  std::optional<Refusal> refused;  // the first argument refused, if any
  std::vector<std::string> tables;  // --into: every positional argument
  bool no_arguments = false;       // the command line held nothing at all
  std::string table;   // argument 1
  std::string data;    // argument 2
  std::string script;  // argument 3
};

// The arguments after the program's name: argv as the system hands it over on
// POSIX; on Windows the system's command line split by SplitCommandLine.
std::vector<std::string> ArgumentsOf(int argc, char** argv);
// Overwrites the value of --password in argv's own memory (with '*'), which
// is what other users see of the process in `ps` and /proc/PID/cmdline on
// POSIX systems; called at the start, once ArgumentsOf has copied them.
void HideSecretArguments(int argc, char** argv);

// Splits a Windows command line: bytes up to a blank (any byte up to 32)
// separate arguments; double quotes group blanks into an argument and are
// removed; a pair of double quotes with nothing between them at the start of
// an argument is skipped, so an empty argument cannot be given. Batch files
// quote names by exactly these rules, so they are the tool's own rather than
// the C runtime's. The first item is the program's name.
std::vector<std::string> SplitCommandLine(const std::string& line);

// `args` are the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

void PrintHelp(Console& out);
// The one-line usage, after the line of a run with no argument at all.
void PrintUsage(Console& out);
void PrintVersion(Console& out);

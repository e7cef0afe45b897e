// One table's run: a job (the table, its options, its outputs) goes in, an
// outcome (a refusal, the warnings, what was written, the counts) comes out.
// It prints nothing and picks no exit code: the caller does both, and may run
// any number of jobs, and watch each one's progress.
//
// Contract:
// - The steps keep their order: the table is read up to its data area before
//   any output name is looked at; the data file is complete before the
//   script's name is; outputs take their names together, or none does.
// - A refusal names the argument it is about, as the line the user sees.
// - A failure the run did not expect (an I/O error while converting, a table
//   that changed during the run, memory) ends the job as `failure`; every
//   output it made is removed, and every name keeps its previous file.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "convert/convert.h"
#include "convert/table_source.h"

struct TableJob {
  std::string table, data, script;  // the names as given
  ConversionOptions options;
  std::string memo;        // the memo file, when not the one beside the table
  bool no_memo = false;    // a load leaves the memos out (NULL)
  std::string report;      // the JSON report's file, if any
  bool strict = false;     // refuse when anything would not be carried
  unsigned threads = 1;
  Progress progress;       // hears of each chunk of records written
  TableReader table_reader;  // when given: the tests' slowed reads
};

// A failure that the run did not expect: its kind's name and its message.
struct UnexpectedFailure {
  std::string kind, message;
};

struct TableOutcome {
  std::optional<Refusal> refusal;
  std::optional<UnexpectedFailure> failure;
  // Warnings, in the order they arose.
  CodePageWarnings code_page;
  bool data_not_readable = false;  // the server's user may not read a load's data file
  bool memos_left_out = false;     // the table has memos, and --no-memo left them out
  // The outputs that took their names, and what the conversion counted.
  std::vector<std::string> written;
  std::optional<ConvertedTable> converted;
};

TableOutcome RunTable(const TableJob& job);


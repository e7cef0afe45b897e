// What --into is asked to do, and what became of each table: the job that the
// command line makes, and the outcome of one file that the run tells its
// caller. Plain values, shared by the run and one table's load.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/table_source.h"

struct IntoJob {
  std::string database, user, password;
  bool create = false, replace = false, append = false;
  std::vector<std::string> tables;  // as given: files and folders
  std::string load;                 // the one table's name, when given
  ConversionOptions options;        // the load layout's
  std::string memo;
  bool no_memo = false;
  bool strict = false;
  TableReader table_reader;  // when given: the tests' slowed reads
  uint64_t chunk_bytes = 32u << 20;  // staged chunks: at least this size (tests make them small)
};

enum class IntoResult { kLoaded, kFailed, kSkipped };

struct IntoTable {
  std::string file;   // as found
  std::string table;  // its name in the database (UTF-8), when known
  IntoResult result = IntoResult::kFailed;
  std::string message;  // why it failed or was skipped: the tool's line or the server's text
  // The file the message refuses: the table's, its memo file, or a folder
  // given; empty when the message refuses no file.
  std::string about;
  uint64_t rows = 0;
  uint64_t not_carried = 0;  // values not carried, characters written as '?' not counted
  double seconds = 0;
  CodePageWarnings code_page;
  bool memos_left_out = false;
  std::optional<ConvertedTable> converted;  // a table read whole (loaded, or refused by --strict)
};

struct IntoCallbacks {
  std::function<void(const std::string& table, uint64_t done, uint64_t total)> progress;
  std::function<void(const IntoTable&)> done;
};

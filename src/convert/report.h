// The report of what a run could not carry as the table held it: values that
// could not be read (what stands instead), records the header counts that a
// file cut short does not hold, records after the header's count left out,
// deleted records a load leaves out, characters written as '?'. Lines for
// standard error, the same facts as JSON for scripts, and the first of them
// for --strict.
//
// Contract: every text is UTF-8 (the tool's own words, field names and the
// table's text converted from their code pages; binary values in hex); the
// console converts it as it converts any of the tool's texts. Nothing here
// writes a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/convert.h"

// The report's lines, none when everything was carried. The packed layout,
// whose values are -1 by design, gets the lines of the records the file
// lacks only.
std::vector<std::string> ReportLines(const ConvertedTable& table);

// The same facts as one JSON object, every value not read included when the
// conversion kept them all (ConversionOptions::log_every_value). Every string
// in it is well-formed UTF-8: a byte of a text that is not part of
// well-formed UTF-8 is written as \uFFFD. The table's name comes as the
// system gives it; one that is not UTF-8 (a POSIX name in code page 866
// bytes) gets its bytes in hex beside it, as "table_bytes_hex".
std::string ReportJson(const ConvertedTable& table, const std::string& table_name);

// The first thing not carried, as the refusal line of --strict; nothing when
// everything was.
std::optional<std::string> StrictRefusal(const ConvertedTable& table);

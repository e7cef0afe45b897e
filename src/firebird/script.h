// The scripts the server runs: the Create table statement over the data file
// (the aligned and packed layouts), and for a load the whole load.
//
// Contract:
// - Lines end with CR LF.
// - The columns, their names and types come from the table's schema, the same
//   one the record plan follows.
// - The whole text is code page 866 (the schema's names are): run the script
//   with the connection character set DOS866.
// - The data file's name stands in a quoted literal (apostrophes doubled) and
//   column names in quoted identifiers (double quotes doubled), so the
//   statements stay valid whatever the names are.
// - A script is built as one text, which the caller writes in one go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "firebird/schema.h"

// The Create table statement for table et over the data file `data_name`, one
// column per column of the schema; text columns in the staging character set.
std::string TableScript(const TableSchema& schema, const std::string& data_name);

// The script of a load, for isql with -b: the staging table NAME_EXT over the
// data file (named by its absolute path), the permanent table NAME with the
// server's own types, the INSERT that fills it with the `records` rows the
// data file holds (the load layout leaves deleted records out and text's
// padding out of its length; empty values become NULL), and the DROP of the
// staging tables. `empty_flags` says which flag bytes are set in some row (a
// byte past its end counts as set): a column whose byte never is needs no
// test. It can be run again: it stops, changing nothing,
// when NAME exists and is not a table left empty by a failed run of a load of
// the same definition (its pending mark carries a signature of the columns,
// their types and character sets); it removes both staging tables of a failed
// run of its name, NAME_EXT and NAME_MEM; the insert's transaction claims the
// table and checks it is empty, so that two runs at once load the rows once;
// and it inserts nothing unless the server reads exactly `records` rows. The
// permanent table holds its text in the schema's permanent character set.
//
// A table with memo fields: with `pieces_path` (the memo pieces file, see
// memo_pieces.h) a second staging table NAME_MEM over it, and the INSERT a row
// at a time, each memo put together from its pieces and checked against its
// length; without it, every memo column is NULL.
std::string LoadScript(const TableSchema& schema, const std::string& data_path, const std::string& table,
                       uint64_t records, const std::string& pieces_path = "",
                       const std::vector<bool>& empty_flags = {});

// A load that reads the data file as an external table of its own: the
// columns of that table, "(...)" as the scripts write them, and the value
// the load takes from the staging table for each column of the permanent
// table (the record number's too, and every memo NULL), in order.
std::string ExternalColumns(const TableSchema& schema);
std::vector<std::string> LoadValues(const TableSchema& schema, const std::vector<bool>& empty_flags);

// The permanent table's column definitions as the load script writes them
// (code page 866: each quoted name padded, its type, the lines joined by a
// comma and CR LF; a column of record numbers first), and the pending mark
// of a table of that definition (sql.h), whichever path makes the table: a
// table one load path leaves pending the other resumes only when this
// definition is the same.
std::string PermanentColumns(const TableSchema& schema);
std::string PendingMarkOf(const TableSchema& schema);

// S followed by copies of C up to length L; S itself when it is that long already.
std::string PadRight(const std::string& s, char c, uint16_t length);

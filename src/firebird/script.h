// The table definition script: one Create table statement for table et over
// the data file, one column per field that the data file holds.
//
// Contract:
// - Lines end with CR LF.
// - The columns and their types come from the record layout (Columns), the
//   same plan the encoder follows.
// - The whole text is code page 866, names from a Windows-1251 table
//   translated: run the script with the connection character set DOS866.
// - The data file's name stands in a quoted literal (apostrophes doubled) and
//   column names in quoted identifiers (double quotes doubled), so the
//   statement stays valid whatever the names are.
// - The script is built as one text, which the caller writes in one go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "firebird/record_layout.h"

// The names of the columns that the layout stores, in order, in code page
// 866: the field names trimmed and, from a table in another code page
// (`text.source`), translated; with a second and later use of one name made
// unique by a suffix. Except in the packed layout, a name the server could
// not take (empty, over 31 bytes in UTF-8, or with a character code page 866
// lacks) is FIELD_n, n its field's position from 1.
std::vector<std::string> ColumnNames(const FieldList& fields, Layout layout,
                                     const TextEncoding& text = DefaultEncoding());

// The text of the script; text columns in `text.staging`'s character set.
std::string TableScript(const FieldList& fields, const std::string& data_name, Layout layout,
                        const TextEncoding& text = DefaultEncoding());

// A name the load's tables can take: a Latin letter, then Latin letters,
// digits, '_' and '$', short enough that the external table's name (the name
// and "_EXT") stays within the server's 31 characters.
bool IsLoadTableName(const std::string& name);

// The script of a load, for isql with -b: the staging table NAME_EXT over the
// data file (in the load layout, named by its absolute path), the permanent
// table NAME with the server's own types, the INSERT that fills it with the
// `records` records not marked deleted (empty values as NULL, text without
// trailing blanks), and the DROP of the staging table. It can be run again:
// it stops, changing nothing, when NAME exists and is not its own table left
// empty by a failed run; it removes its own staging table of such a run; and
// it inserts nothing unless the server reads exactly `records` rows. The
// permanent table holds its text in `text.permanent`'s character set.
//
// A table with memo fields: with `pieces_path` (the memo pieces file, see
// record_layout.h) a second staging table NAME_MEM over it, and the INSERT a
// row at a time, each memo put together from its pieces and checked against
// its length; without it, every memo column is NULL.
std::string LoadScript(const FieldList& fields, const std::string& data_path, const std::string& table,
                       uint64_t records, const TextEncoding& text = DefaultEncoding(),
                       const std::string& pieces_path = "");

// S followed by copies of C up to length L; S itself when it is that long already.
std::string PadRight(const std::string& s, char c, uint16_t length);

// Names the server reads: the columns' names, made from the field names, and
// the load's table names.
//
// Contract: every name here is code page 866 text, as the scripts are.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "firebird/layout.h"
#include "text/codepage.h"

// The names of the columns that hold the fields at `stored` (positions in
// `fields`, in order), in code page 866: the field names trimmed and, from a
// table in another code page (`source`), translated; with a second and later
// use of one name made unique by a suffix. Except in the packed layout, a name
// the server could not take (empty, over 31 bytes in UTF-8, or with a
// character code page 866 lacks) is FIELD_n, n its field's position from 1.
std::vector<std::string> ColumnNames(const FieldList& fields, const std::vector<size_t>& stored, Layout layout,
                                     CodePage source);

// A name the load's tables can take: a Latin letter, then Latin letters,
// digits, '_' and '$', short enough that the external table's name (the name
// and "_EXT") stays within the server's 31 characters.
bool IsLoadTableName(const std::string& name);

// A load's table names, in capitals as the server stores unquoted names: the
// permanent table, its staging table over the data file and the one over the
// memo pieces.
struct LoadTableNames {
  std::string table, staging, pieces;
};
LoadTableNames LoadNamesOf(const std::string& name);

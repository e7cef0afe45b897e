// The statements of a direct load (the tool attached to the database
// itself), in UTF-8 as the attachment reads them, and the types of its
// INSERT's parameters. Names are quoted, so that a name the server reserves
// or a Cyrillic one is a name too.
//
// Contract: the permanent table's columns are the schema's field columns,
// in order, with the types of a load's permanent table (column_kind's
// `permanent`); the INSERT takes one parameter a column, in the same order,
// of the kind's message type: text in the data file's character set
// (`staging_charset`, its id in the database) with the column's bytes, memos
// as BLOBs (text ones in that set), numbers scaled as the column is.
#pragma once

#include <string>
#include <vector>

#include "fbclient/client.h"
#include "firebird/schema.h"
#include "firebird/sql.h"

std::string CreateTableSql(const TableSchema& schema, const std::string& table);
std::string InsertSql(const TableSchema& schema, const std::string& table);
std::vector<MessageField> InsertParams(const TableSchema& schema, unsigned staging_charset);
// The INSERT of `rows` rows in one statement (an EXECUTE BLOCK whose
// parameters are the single INSERT's, row after row), and how many rows a
// statement takes within the server's limits (limits.h: its text and its
// message), at most `most`; below 2 there is no gain.
std::string BatchInsertSql(const TableSchema& schema, const std::string& table, size_t rows);
size_t BatchRows(const TableSchema& schema, const std::string& table, unsigned row_message_bytes, size_t most);
// The columns of the permanent table: the field columns and the record number's.
size_t ValueColumns(const TableSchema& schema);
std::string DropTableSql(const std::string& table);
// The marks of sql.h on the permanent table: pending (with the signature of
// the schema's definition, as the load script marks it), set with its
// creation; the claim, first in the transaction of its rows; none, with the
// rows' commit. A table left pending by a run that was stopped (killed, its
// machine down) before its rows were in is resumed by a load of the same
// definition, by either path. StateSql: what the table is to this load, a
// TableState.
std::string MarkPendingSql(const TableSchema& schema, const std::string& table);
std::string ClaimSql(const std::string& table);
std::string UnmarkSql(const std::string& table);
std::string StateSql(const TableSchema& schema, const std::string& table);
// The mark of a database that the tool made and loads in bulk mode (forced
// writes off, a small page cache): a comment on the database, set before
// bulk mode goes on and cleared once it is off again, so that a run that
// could not finish leaves the mark for the next run to finish the job.
// BulkMarkedSql: 1 when the database carries it, else 0.
std::string MarkBulkSql();
std::string UnmarkBulkSql();
std::string BulkMarkedSql();
std::string DeleteRowsSql(const std::string& table);
std::string CountRowsSql(const std::string& table);
// A load through staged files, which the embedded engine reads as external
// tables of the load layout: chunk k's staging table (a name of the tool's
// own), its creation over the file `path` (UTF-8, as the engine opens it)
// with the mark of a staging table, the removal of every table so marked
// (this run's, and those of a run that was killed), and the INSERT of a
// chunk's rows from its staging table. `empty_flags` as for the load script: which flag bytes are
// set in some row.
std::string StagingName(size_t chunk);
std::string CreateStagingSql(const TableSchema& schema, const std::string& staging, const std::string& path);
std::string MarkStagingSql(const std::string& staging);
std::string DropStagingSql();
std::string InsertStagedSql(const TableSchema& schema, const std::string& table, const std::string& staging,
                            const std::vector<bool>& empty_flags);
// Queries of one number: the number of a table's columns, the id of a
// character set.
std::string ColumnCountSql(const std::string& table);
std::string CharsetIdSql(const char* charset);
// Two queries whose columns the server describes alike when an existing
// table's columns match the schema's: its columns by name, and values of the
// schema's types.
std::string ExistingColumnsSql(const TableSchema& schema, const std::string& table);
std::string SchemaColumnsSql(const TableSchema& schema);

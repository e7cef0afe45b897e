// One table's load into an attached database, all or nothing: the file is
// opened as the file modes open it, its table made (or resumed, or taken by
// --replace or --append) and its rows and memos loaded in one transaction.
//
// Contract:
// - The table's name is --load's, or the file's stem, in capitals as the
//   server stores an unquoted name; a name no table can take is a refusal.
// - A table that does not exist is created, marked pending and committed;
//   its rows go in one transaction that claims it and clears the mark. On any
//   failure the rows roll back and a table this run created is dropped.
// - Rows go through staged files where `staging` names a folder and the table
//   brings no memos; otherwise a row a call, or through a server (`server`) a
//   batch of rows a call, memos as BLOBs.
// - It prints nothing: progress goes to the callbacks, the outcome is returned.
#pragma once

#include <string>

#include "fbclient/client.h"
#include "load/into_job.h"

// The table's name for `file`: --load's, or the file's stem, as the server
// stores it (the bytes the server compares names by); empty when no name fits.
std::string TableNameOf(const std::string& file, const std::string& load);

IntoTable LoadFile(const IntoJob& job, Attachment& attachment, bool server, const std::string& staging,
                   const IntoCallbacks& callbacks, const std::string& file);

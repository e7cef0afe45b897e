// The limits of the Firebird server (version 3) that the tool's tables,
// names and statements must stay within, each with its reason, so that a
// check against one names it rather than a bare number.
//
// Contract: every value is the server's own limit or a budget the tool keeps
// below one; the comment of each says which and why.
#pragma once

#include <cstddef>
#include <cstdint>

// A record image: the server declares no table whose record is longer.
constexpr uint64_t kMaxServerRecord = 65535;

// An external table's file name: the server stores it as text of at most 255
// bytes, and refuses a longer one.
constexpr size_t kMaxExternalFileName = 255;

// A table's or column's name: at most 31 bytes in UTF-8, as the system tables
// store it (RDB$RELATION_NAME and the like are CHAR(31) of UNICODE_FSS).
constexpr size_t kMaxServerName = 31;

// A statement's text and its message (the values of its parameters, all
// together): 64 KB each, the sizes the wire protocol and the engine carry.
constexpr size_t kMaxStatementText = 65535;
constexpr size_t kMaxMessage = 65535;

// A batch of rows in one statement stays within both with room to spare: for
// the block's own words, and for the alignment the message's fields take.
constexpr size_t kBatchTextBudget = 60000;
constexpr size_t kBatchMessageBudget = 60000;
static_assert(kBatchTextBudget < kMaxStatementText && kBatchMessageBudget < kMaxMessage);

// The folder of a load's staged files: a staged file's path, the folder and
// a temporary file's name (".dbfext-", the process id and a number) within
// the external file name's 255 bytes.
constexpr size_t kMaxStagingFolder = 200;
static_assert(kMaxStagingFolder + 55 <= kMaxExternalFileName);

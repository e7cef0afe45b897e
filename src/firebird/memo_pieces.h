// The load's memo pieces file, named the data file's name and
// kMemoPiecesSuffix: the memos of the records not marked deleted, in record
// order and column order, each cut into pieces of up to kMemoPieceBytes, a
// record a piece: the record's number from 1 (BIGINT), the column from 1
// (SMALLINT), the piece (VARCHAR(kMemoPieceBytes) CHARACTER SET OCTETS: its
// length word, its bytes, zero bytes after them). An empty memo has no piece.
// The offsets are the server's record image behind its 4-byte null-flag area;
// the pieces writer writes this layout and the load script declares it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firebird/column_kind.h"

constexpr char kMemoPiecesSuffix[] = ".memo";
constexpr uint16_t kMemoPieceBytes = 1024;
constexpr size_t kPieceRecordAt = 0;   // 8 bytes
constexpr size_t kPieceColumnAt = 8;   // 2 bytes
constexpr size_t kPieceLengthAt = 10;  // 2 bytes, then the piece's bytes
constexpr size_t kPieceBytesAt = kPieceLengthAt + kLengthWord;
constexpr size_t kPieceRecordBytes = kPieceBytesAt + kMemoPieceBytes;

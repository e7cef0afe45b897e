// The kinds of column the tool stores, and what each means to the server: one
// row of traits a kind (its bytes and alignment in the record image, its type
// in the staging table and in a load's permanent table, and how the load takes
// its value). ColumnOf decides which kind a field becomes in a layout; nothing
// else decides it.
//
// A new kind adds its row to the table in column_kind.cpp, its case to
// ColumnOf and its reader to the encoder. Two more places take it when its
// value is sent to the server as a parameter of a direct load (--into):
// InsertParams (statements.cpp) when the parameter's length is not the
// value's bytes in the record image, and RowInserter::CopyValue
// (load/rows.cpp) when the parameter's bytes are not the record image's
// (a new MessageType also gets its check against the API's code in
// client.cpp). The scripts, the record plan and the report follow from the
// row.
#pragma once

#include <cstdint>
#include <string>

#include "dbf/dbf_table.h"
#include "dbf/values.h"
#include "fbclient/client.h"
#include "firebird/layout.h"

// The length word in front of a VarChar's bytes.
constexpr size_t kLengthWord = 2;

enum class ColumnKind : uint8_t {
  kNone,        // not stored (L in the packed layout)
  kVarChar,     // length word (the width), then the field's bytes
  kInt16,       // N from its text: Numeric(width,decimals) in 16, 32 or 64 bits
  kInt32,
  kInt64,
  kInteger,     // binary fields copied: INTEGER,
  kBigInt,      //   BIGINT,
  kCurrency,    //   NUMERIC(18,4),
  kDouble,      //   DOUBLE PRECISION
  kTimestamp,   // VarChar(23): YYYY-MM-DD HH:MM:SS.mmm, or the empty string
  // The load layout's own: each value flagged when it is empty or invalid.
  kDoubleText,  // N or F too wide for NUMERIC: DOUBLE PRECISION read from the text
  kDate,        // D: DATE, the day number since 1858-11-17
  kBoolean,     // L: BOOLEAN, one byte 1 or 0, which the server reads from the file as it stands
  kTimestampBinary,  // T, @, =: TIMESTAMP, the day number and ten-thousandths of a second
  kMemoLength,  // a memo: INTEGER, its length in bytes; the text comes in the memo pieces
  kRecordNumber,  // the record's number in the table, from 1 (--record-number): INTEGER
  kFlags,       // 1 + columns bytes, each declared a BOOLEAN: the record's flags, last
};

struct ColumnType {
  ColumnKind kind = ColumnKind::kNone;
  uint16_t size = 0;     // kVarChar, kTimestamp: the declared length; kFlags: the bytes
  bool octets = false;   // kVarChar, kMemoLength: binary bytes (CHARACTER SET OCTETS, a binary BLOB)
  uint8_t per_char = 1;  // kVarChar text: the bytes of a character at most in its character set
};

// A message value's scale: the field's decimals, negated.
constexpr int8_t kScaleOfField = 1;

// How the INSERT of a load takes a column's value from the staging table.
enum class LoadValue : uint8_t {
  kAsIs,         // the staged value itself: binary numbers are the server's already
  kText,         // the staged text: its length word leaves the padding out (V, Q and binary values as they stand)
  kNullIfEmpty,  // NULL where its flag byte is set, else the staged value
  kMemo,         // put together from the memo pieces (NULL without them)
  kNotLoaded,    // stays in the staging table (the flag column)
};

// The load's NULL rule, which its script and the direct load both follow:
// whether a value whose flag byte is set is NULL. It is for a kind whose flag
// byte says the value is empty or invalid (kNullIfEmpty, kMemo); text and
// binary numbers (kText, kAsIs) are NULL only where Visual FoxPro's _NullFlags
// say so, which a `nullable` field's bit does.
bool NullWhenFlagged(ColumnKind kind, bool nullable);

// A type's text may hold {n} (the column's declared size), {w} and {d} (the
// field's width and decimals) and {cs} (its CHARACTER SET clause, if any).
struct KindTraits {
  ColumnKind kind;
  uint8_t bytes;                 // the value's bytes in the record image; 0: the column's own (text, flags)
  uint8_t align;                 // the server places it at a multiple of this
  const char* external;          // its type in the staging table (the data file's declaration)
  const char* permanent;         // its type in a load's permanent table...
  const char* permanent_binary;  // ...when it holds binary bytes (null: the same)
  LoadValue load;
  MessageType message;           // its type as a parameter of a direct load (kNone: not sent)
  int8_t scale;                  // the parameter's scale, or kScaleOfField
};
const KindTraits& TraitsOf(ColumnKind kind);

// How `field` is stored in `layout`.
ColumnType ColumnOf(const DbfField& field, Layout layout);

// Bytes of a column's value, and where the server places it: at a multiple of
// this alignment.
uint32_t EncodedSize(const ColumnType& column);
uint16_t Alignment(const ColumnType& column);

// A column's type in the staging table, its text in `charset` (the packed
// layout names no character set), and in a load's permanent table.
std::string ExternalType(const ColumnType& column, const DbfField& field, Layout layout, const char* charset);
std::string PermanentType(const ColumnType& column, const DbfField& field, const char* charset);

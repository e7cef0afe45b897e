// The table file of the dBASE family (dBASE III and IV, FoxBASE, FoxPro and
// Visual FoxPro): its header, its field descriptors and the chunks of records
// in its data area. This module only reads; it converts nothing.
//
// Contract:
// - Layout: a 32-byte header, 32-byte field descriptors up to a block whose
//   first byte is 0x0D (or 0x0A), then the records, from the header length
//   on. Numbers are little-endian. The offsets below are the one description
//   of the layout: the tests' table builder, the benchmark's table writer and
//   the fuzzer's seeds use them too.
// - DbfHeader and DbfField keep the bytes as read; accessors decode them.
// - The field list belongs to the caller; nothing here changes it after
//   ReadFieldDescriptors has filled it.
// - Nothing is checked beyond what is written here: names, types, widths and
//   the record length are taken as they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/coding.h"
#include "platform/files.h"

constexpr size_t kHeaderSize = 32;
constexpr size_t kHeaderVersion = 0;        // 1 byte
constexpr size_t kHeaderDate = 1;           // 3 bytes: year - 1900, month, day
constexpr size_t kHeaderRecordCount = 4;    // 4 bytes, unsigned
constexpr size_t kHeaderLength = 8;         // 2 bytes, unsigned: where the records start
constexpr size_t kHeaderRecordLength = 10;  // 2 bytes, unsigned
constexpr size_t kHeaderLanguageDriver = 29;  // 1 byte: the code page the writer used
constexpr uint8_t kLanguageDriverWin1251 = 0xC9;
constexpr uint8_t kVersionDbase3 = 3;
constexpr uint8_t kVersionDbase4 = 4;

// Version bytes of tables laid out as version 3 is, with 32-byte descriptors:
// dBASE III+ with a memo file (0x83), dBASE IV with one (0x8B) and its SQL
// tables (0x43, 0x63, 0xCB), FoxBASE (0xFB), FoxPro 2 with a memo file (0xF5)
// and Visual FoxPro (0x30, 0x31, 0x32), whose 263 bytes after the descriptors
// the header length steps over.
bool IsVersion3Layout(uint8_t version);
// A dBASE 7 table: version byte 0x04, or 0x8C with a memo file. Its field
// descriptors are 48 bytes, not 32: the tool names it and does not read it.
bool IsDbase7(uint8_t version);
// Visual FoxPro tables: their descriptors carry field flags.
bool IsVisualFoxPro(uint8_t version);
// dBASE IV tables with a memo file: its header gives the block size.
bool IsDbase4Memo(uint8_t version);

constexpr size_t kFieldSize = 32;
constexpr size_t kFieldName = 0;            // 11 bytes, ends at the first NUL
constexpr size_t kFieldNameSize = 11;
constexpr size_t kFieldType = 11;           // 1 byte: 'C', 'N', 'L', ...
constexpr size_t kFieldWidth = 16;          // 1 byte
constexpr size_t kFieldDecimals = 17;       // 1 byte
constexpr size_t kFieldFlags = 18;          // 1 byte, Visual FoxPro only (elsewhere reserved)
constexpr uint8_t kFieldSystem = 0x01;      //   a system column (_NullFlags), no column of the table's
constexpr uint8_t kFieldNullable = 0x02;    //   the field has a bit in _NullFlags that says NULL
constexpr uint8_t kFieldBinary = 0x04;      //   the bytes are binary, never translated
constexpr uint8_t kDescriptorsEnd = 0x0D;
constexpr uint8_t kDescriptorsEndLineFeed = 0x0A;
constexpr uint8_t kEndOfFile = 0x1A;        // after the last record
constexpr uint8_t kRecordDeleted = '*';     // the deletion flag, byte 0 of a record
constexpr uint8_t kBlank = 0x20;            // fields are padded with blanks

// Records read with one block read, at most: 1000 records keep the chunk
// buffer small for any record length while each read still carries enough
// bytes to cost little.
constexpr size_t kRecordsPerChunk = 1000;

struct DbfHeader {
  uint8_t bytes[kHeaderSize] = {};  // bytes past the end of the file stay zero

  uint8_t Version() const { return bytes[kHeaderVersion]; }
  uint32_t RecordCount() const { return GetU32(bytes + kHeaderRecordCount); }
  uint16_t HeaderLength() const { return GetU16(bytes + kHeaderLength); }
  uint16_t RecordLength() const { return GetU16(bytes + kHeaderRecordLength); }
  uint8_t LanguageDriver() const { return bytes[kHeaderLanguageDriver]; }
};

struct DbfField {
  uint8_t bytes[kFieldSize] = {};
  uint8_t version = kVersionDbase3;  // the table's version byte: it decides what the flags mean

  // The name bytes up to the first NUL, untrimmed.
  std::string Name() const;
  uint8_t Type() const { return bytes[kFieldType]; }
  uint8_t Width() const { return bytes[kFieldWidth]; }
  uint8_t Decimals() const { return bytes[kFieldDecimals]; }
  // The Visual FoxPro flags; none in a table of another version.
  uint8_t Flags() const { return IsVisualFoxPro(version) ? bytes[kFieldFlags] : 0; }
};

using FieldList = std::vector<DbfField>;

// What a field holds, by its type letter (exact byte values: lower-case
// letters are other types) and, for the binary types, its width.
enum class FieldKind {
  kCharacter,  // C
  kNumber,     // N: a number written as text
  kFloat,      // F: a number written as text (dBASE IV)
  kLogical,    // L
  kDate,       // D: YYYYMMDD as text
  kInteger,    // I and + (autoincrement), width 4: 32-bit little-endian integer
  kBigInt,     // ^ width 8: 64-bit little-endian integer
  kCurrency,   // Y width 8: 64-bit integer of ten-thousandths
  kDouble,     // B width 8: IEEE double
  kTimestamp,  // T, @ and =, width 8: Julian day number, then milliseconds since midnight
  kMemo,       // M: a block of the memo file holding text, by its block number
  kBinaryMemo, // G, P, W, dBASE IV's B of width 10, a binary M: a memo copied untouched
  kVarText,    // Visual FoxPro V: text of a length of its own (see _NullFlags)
  kVarBinary,  // Visual FoxPro Q: binary bytes of a length of their own
  kSystem,     // Visual FoxPro system column (_NullFlags): no column of the table's
  kOther,      // everything else, and binary letters of another width
};

// Harbour and FoxPro write the binary types into version-3 tables; they are
// recognised by letter and width only. A memo field holds its block number as
// 10 characters of text, or (Visual FoxPro, width 4) as a 32-bit integer.
FieldKind KindOf(const DbfField& field);

// The binary kinds, whose bytes are numbers and never text.
inline bool IsBinary(FieldKind kind) { return kind >= FieldKind::kInteger && kind <= FieldKind::kTimestamp; }
inline bool IsMemo(FieldKind kind) { return kind == FieldKind::kMemo || kind == FieldKind::kBinaryMemo; }
// Whether a field's bytes are text in the table's code page, to translate: not
// the binary kinds, a memo's 4-byte block number, Q, a system column, or a
// field flagged binary.
bool IsText(const DbfField& field);
// Visual FoxPro: the field may be NULL, by its bit in _NullFlags.
inline bool IsNullable(const DbfField& field) { return (field.Flags() & kFieldNullable) != 0; }

// Reads up to 32 bytes from the start of the table; a short file is no failure.
DbfHeader ReadTableHeader(InputFile& table);

// Reads the descriptors that follow the header into `fields` and sets
// `data_offset` where the records start (see DataOffset). Returns false when
// the file ends before a block starting with 0x0D or 0x0A: such a file is not
// a table.
bool ReadFieldDescriptors(InputFile& table, const DbfHeader& header, FieldList* fields, uint64_t* data_offset);

// Where the records start: the header's own header length when it lies between
// the end of the descriptors (32 + 32 * fields + 1) and the end of the file;
// otherwise right after the terminator byte.
uint64_t DataOffset(const DbfHeader& header, size_t fields, uint64_t file_size);

// The data area: the whole records present, up to the header's record count,
// read at their own positions (a short read never shifts the records after
// it) and handed out in chunks of up to 1000 records. It owns its chunk
// buffer; the table file must outlive it.
class DataArea {
 public:
  // `past_count`: the records after the header's count are converted too.
  DataArea(InputFile& table, const DbfHeader& header, uint64_t data_offset, bool past_count = false);

  // How many records there are to convert, worked out once when the area is
  // set up: the header's count (read as signed: 2^31 and more is none), at
  // most the whole records that the file holds; with `past_count`, also the
  // records after the count.
  uint64_t Records() const { return records_; }
  // The whole records after the header's count and before the end-of-file
  // mark (a record whose first byte is 0x1A) or the end of the file.
  uint64_t RecordsPastCount() const { return past_count_; }
  // The records the header counts that the file does not hold whole: it ends
  // before them (a record cut short is one of them). A count of 2^31 or more
  // is a damaged header, not a count of records, and misses none.
  uint64_t RecordsMissing() const { return missing_; }
  uint16_t RecordLength() const { return record_length_; }

  // Reads records [first, first + count) into `buffer` (count * record length
  // bytes); returns how many whole records it got, fewer only when the file
  // has become shorter since the set-up.
  size_t ReadRecords(uint64_t first, size_t count, uint8_t* buffer) const;

  // The next chunk into the area's own buffer: false when every record has
  // been handed out; otherwise *records points at the chunk and *count is the
  // number of whole records in it. The pointer is good until the next call,
  // and the caller may change the bytes.
  bool NextChunk(uint8_t** records, size_t* count);

 private:
  InputFile& table_;
  uint64_t data_offset_;
  uint16_t record_length_;
  uint64_t records_ = 0;
  uint64_t past_count_ = 0;
  uint64_t missing_ = 0;
  uint64_t next_ = 0;  // the first record of the next chunk
  std::unique_ptr<uint8_t[]> chunk_;
};

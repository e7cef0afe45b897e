// The encoder: table records into the data file's records, by a RecordPlan.
//
// Contract:
// - Each record becomes exactly plan.RecordBytes() bytes: its columns at the
//   plan's places, zero bytes in the gaps, every number little-endian. The
//   load layout leaves out the records marked deleted (their values not read
//   still go to the log) and writes its records by load_record.h (text
//   without its trailing blanks, the flag bytes); a logical is one byte, 1 or
//   0.
// - Text goes through the plan's translator in place on the way (the plan
//   says which bytes); binary fields are never translated. A Visual FoxPro V
//   value's length byte is read before its text is translated, and only the
//   value's bytes are. The caller hands its records over and reads them no
//   more.
// - Bytes a field would take from past its record's end are read as blanks.
// - A value that cannot be read is -1 in the aligned layout (a timestamp the
//   empty string), and in the load layout a zero value whose flag byte is set;
//   when the field held anything but blanks, it goes to the log too.
// - Load layout: a Visual FoxPro field whose _NullFlags bit says NULL is
//   flagged empty; a memo of a record not marked deleted is handed to the
//   MemoSink, which gives its length (or says it is none, or damaged: that
//   goes to the log); without a sink every memo is empty. The flag bytes set
//   in some record written go to the log (CarryLog::EmptyFlags).
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/carry_log.h"
#include "firebird/record_plan.h"
#include "platform/out_buffer.h"

enum class MemoValue { kNull, kMemo, kDamaged };

// Where a load's memos go, in record order and column order.
class MemoSink {
 public:
  virtual ~MemoSink() = default;
  // The rows of the data file written so far: the encoder counts them here.
  uint64_t rows = 0;
  // The memo that a memo field's bytes (`pointer`, `width` of them) name, of
  // column `column` (from 1) of row `record` of the data file (from 1: the
  // deleted records left out); `text` says whether it is
  // text, to translate like the record's text. kMemo sets *length.
  virtual MemoValue Memo(uint64_t record, uint16_t column, bool text, const uint8_t* pointer, size_t width,
                         uint32_t* length) = 0;
  // Writes out what the sink holds back, once the last record is encoded.
  virtual void Flush() {}
  // Characters of text memos written as '?'.
  virtual uint64_t Replaced() const { return 0; }
};

// Encodes `count` records that follow each other (deletion flag first, the
// plan's record length each) into `out`; `first` is the number of the first
// (from 1), for the log of values that cannot be read (none when null).
// Returns the records written.
size_t EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, OutBuffer& out, uint64_t first = 1,
                     CarryLog* log = nullptr, MemoSink* memos = nullptr);
// The same into memory that has room for count * RecordBytes() bytes.
size_t EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, uint8_t* out, uint64_t first = 1,
                     CarryLog* log = nullptr);

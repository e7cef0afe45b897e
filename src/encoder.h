// The encoder: table records into the data file's records, by a RecordPlan.
//
// Contract:
// - Each record becomes exactly plan.RecordBytes() bytes: its columns at the
//   plan's places, zero bytes in the gaps, every number little-endian.
// - Text is translated from code page 866 in place on the way (the plan says
//   which bytes); binary fields are never translated. The caller hands its
//   records over and reads them no more.
// - Bytes a field would take from past its record's end are read as blanks.
// - A value that cannot be read is -1 in the aligned layout (a timestamp the
//   empty string), and in the load layout a zero value whose flag byte is set;
//   when the field held anything but blanks, it goes to the log too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "out_buffer.h"
#include "record_layout.h"
#include "value_log.h"

// Encodes `count` records that follow each other (deletion flag first, the
// plan's record length each) into `out`; `first` is the number of the first
// (from 1), for the log of values that cannot be read (none when null).
void EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, OutBuffer& out, uint64_t first = 1,
                   ValueLog* log = nullptr);
// The same into memory that has room for count * RecordBytes() bytes.
void EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, uint8_t* out, uint64_t first = 1,
                   ValueLog* log = nullptr);

/*
 * Reads values back from load-layout records: the constructor notes where each non-flag column
 * starts, past its gap, and Value returns a flagged column as NULL, other kinds at their fixed
 * size, or text by its length word.
 */
#include "convert/load_record.h"

#include "base/coding.h"
#include "base/failure.h"
#include "base/messages.h"

LoadRecordReader::LoadRecordReader(const RecordPlan& plan) : flags_at_(static_cast<uint32_t>(plan.FlagsOffset())) {
  uint32_t pos = 0;
  for (const FieldPlan& f : plan.Fields()) {
    if (f.kind != ColumnKind::kFlags) columns_.push_back({&f, pos + f.gap});
    pos += f.out_bytes;
  }
}

LoadValueBytes LoadRecordReader::Value(const uint8_t* record, size_t column) const {
  const Column& c = columns_[column];
  const FieldPlan& f = *c.field;
  const uint8_t* value = record + c.at;
  if (f.null_if_flagged && record[flags_at_ + f.flag] == kFlagSet) return {true, nullptr, 0};
  if (f.kind != ColumnKind::kVarChar) return {false, value, TraitsOf(f.kind).bytes};
  const uint16_t length = GetU16(value);
  // A length word past the text's room fails rather than reading into the next value.
  if (length > f.text_size) throw Failure(msg::Text(msg::kValueTooLong));
  return {false, value + kLengthWord, length};
}

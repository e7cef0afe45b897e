// The load layout's record, written and read in one place: the encoder writes
// its values and flag bytes by these rules, and the direct load reads each
// value back from a record by them.
//
// Contract:
// - A value sits at its column's place in the plan (behind its gap); the
//   record ends with its flag bytes (the plan's FlagsOffset): byte 0 set for a
//   record marked deleted, byte k set where column k's value is empty or
//   invalid or Visual FoxPro's _NullFlags say NULL.
// - A text value is its length word, then its bytes: the length leaves the
//   trailing blanks out (the server takes the text without its padding), but
//   V and Q values and binary text keep their own lengths.
// - Read back, a value is NULL where its flag byte is set and the load's NULL
//   rule (NullWhenFlagged) says so; otherwise it is its bytes: a text value's
//   bytes after its length word, any other value the bytes its kind takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "firebird/record_plan.h"

// The length of `n` bytes of text without its trailing blanks. Little-endian
// machines with the GCC builtins look at eight bytes at a time from the end:
// the last byte that is no blank is the highest nonzero byte of the word XOR
// blanks, found without a branch a byte (text's lengths vary from record to
// record, and a branch a byte mispredicts at the text's end). A word that
// starts before the bytes still to look at covers only blanks past them,
// which XOR to zero.
inline uint16_t TrimmedLength(const uint8_t* text, uint16_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__GNUC__)
  constexpr uint64_t kBlanks = 0x0101010101010101ull * kBlank;
  if (n >= 8) {
    for (uint16_t end = n;; end = static_cast<uint16_t>(end - 8)) {
      const uint16_t at = end >= 8 ? static_cast<uint16_t>(end - 8) : 0;
      uint64_t word;
      std::memcpy(&word, text + at, 8);
      const uint64_t other = word ^ kBlanks;
      if (other != 0) return static_cast<uint16_t>(at + (63 - __builtin_clzll(other)) / 8 + 1);
      if (at == 0) return 0;
    }
  }
#endif
  while (n > 0 && text[n - 1] == kBlank) --n;
  return n;
}

// The length word of a text field's `f.width` bytes at `text` (not V or Q):
// in the load layout (a field with a flag byte) without the trailing blanks
// unless the bytes are binary; in the other layouts the width.
inline uint16_t TextLength(const FieldPlan& f, const uint8_t* text) {
  return f.flag != 0 && !f.binary ? TrimmedLength(text, f.width) : f.width;
}

// A record's flag byte 0: whether it is marked deleted.
inline void MarkRecord(uint8_t* flags, bool deleted) { flags[0] = deleted ? kFlagSet : kFlagClear; }
// A value's flag byte, where its column has one: whether it is empty.
inline void MarkValue(const FieldPlan& f, uint8_t* flags, bool empty) {
  if (f.flag != 0) flags[f.flag] = empty ? kFlagSet : kFlagClear;
}

// One value of a load record as read back: NULL, or `length` bytes at `bytes`.
struct LoadValueBytes {
  bool null;
  const uint8_t* bytes;
  uint32_t length;
};

// Reads the values of the load records of one plan, which must outlive it.
class LoadRecordReader {
 public:
  explicit LoadRecordReader(const RecordPlan& plan);
  // The columns whose values a row carries (every column but the flag bytes).
  size_t Columns() const { return columns_.size(); }
  const FieldPlan& Field(size_t column) const { return *columns_[column].field; }
  bool Deleted(const uint8_t* record) const { return record[flags_at_] == kFlagSet; }
  // The value of `column` (from 0) in `record`; a text value whose length word
  // runs past its field is a failure.
  LoadValueBytes Value(const uint8_t* record, size_t column) const;

 private:
  struct Column {
    const FieldPlan* field;
    uint32_t at;  // where the value starts in the record
  };
  std::vector<Column> columns_;
  uint32_t flags_at_;
};

// The log of what a run could not carry as the table held it: the values it
// could not read (which record, which column, what the table held there), and
// the count of characters written as '?' because the data file's or the load
// table's character set has none for them (see TextEncoding). The encoder and
// the memo writer add to it; the report tells it.
//
// Contract: records are numbered from 1 in file order; a column is its index
// among the record plan's field columns. A log keeps every value when asked
// to (for a report of all of them), otherwise the first kFirstFew of each
// column, and counts them all. Logs of the workers that converted parts of a
// table merge into one; what they keep is then in record order. A log is used
// by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct NotRead {
  uint64_t record;
  uint32_t column;
  std::string bytes;  // the field's bytes as the encoder had them
};

class CarryLog {
 public:
  static constexpr size_t kFirstFew = 5;

  explicit CarryLog(bool keep_all = false) : keep_all_(keep_all) {}
  void Add(uint64_t record, uint32_t column, const uint8_t* bytes, size_t n);
  void Merge(CarryLog&& other);

  void AddReplaced(uint64_t n) { replaced_ += n; }
  uint64_t Replaced() const { return replaced_; }

  // The load layout's flag bytes set in some record written (`set`: nonzero
  // for each such byte of a record): the columns that held an empty or
  // invalid value, which the load turns into NULL. Empty until a load's
  // records are encoded.
  void AddEmptyFlags(const std::vector<uint8_t>& set);
  const std::vector<bool>& EmptyFlags() const { return empty_flags_; }

  bool KeepsAll() const { return keep_all_; }
  bool Empty() const { return counts_.empty(); }
  // Values not read, by column.
  const std::map<uint32_t, uint64_t>& Counts() const { return counts_; }
  // The values kept, in record order (then column order).
  std::vector<NotRead> Kept() const;

 private:
  bool keep_all_;
  std::map<uint32_t, uint64_t> counts_;
  std::vector<NotRead> kept_;
  uint64_t replaced_ = 0;
  std::vector<bool> empty_flags_;
};

/*
 * Counts each column's values not read and keeps their bytes. It keeps every value when keep_all_
 * is set, otherwise the first kFirstFew of each column per log. Merge folds another log into this
 * one and empties the other. Kept sorts by record, then column, and trims again to kFirstFew per
 * column.
 */
#include "convert/carry_log.h"

#include <algorithm>

void CarryLog::Add(uint64_t record, uint32_t column, const uint8_t* bytes, size_t n) {
  // The count goes up before the check, so the fifth value of a column is kept and the sixth only
  // counted.
  const uint64_t count = ++counts_[column];
  if (keep_all_ || count <= kFirstFew) kept_.push_back({record, column, std::string(bytes, bytes + n)});
}

void CarryLog::Merge(CarryLog&& other) {
  for (const auto& [column, count] : other.counts_) counts_[column] += count;
  replaced_ += other.replaced_;
  other.replaced_ = 0;
  kept_.insert(kept_.end(), std::make_move_iterator(other.kept_.begin()), std::make_move_iterator(other.kept_.end()));
  other.kept_.clear();
  other.counts_.clear();
  // Empty flags are ORed together, widening this vector to the longer of the two.
  if (empty_flags_.size() < other.empty_flags_.size()) empty_flags_.resize(other.empty_flags_.size());
  for (size_t k = 0; k < other.empty_flags_.size(); ++k)
    if (other.empty_flags_[k]) empty_flags_[k] = true;
  other.empty_flags_.clear();
}

void CarryLog::AddEmptyFlags(const std::vector<uint8_t>& set) {
  if (empty_flags_.size() < set.size()) empty_flags_.resize(set.size());
  for (size_t k = 0; k < set.size(); ++k)
    if (set[k] != 0) empty_flags_[k] = true;
}

std::vector<NotRead> CarryLog::Kept() const {
  std::vector<NotRead> kept = kept_;
  std::sort(kept.begin(), kept.end(), [](const NotRead& a, const NotRead& b) {
    return a.record != b.record ? a.record < b.record : a.column < b.column;
  });
  if (keep_all_) return kept;
  // Each worker kept its own first few of a column: the first few of all.
  std::map<uint32_t, size_t> seen;
  // After the sort, the first kFirstFew per column are those with the lowest records. For example,
  // two workers each keeping 5 of column 2 give 10 entries, trimmed here to 5.
  kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const NotRead& v) { return ++seen[v.column] > kFirstFew; }),
             kept.end());
  return kept;
}

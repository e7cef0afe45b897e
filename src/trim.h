// Trimming: removing every leading and trailing byte whose code is 32 or less
// (blanks and control bytes). Used for output names, numeric field text and
// column names. Bytes from 0x80 up are never trimmed.
#pragma once

#include <cstdint>
#include <string>

inline void TrimBounds(const uint8_t*& begin, const uint8_t*& end) {
  while (begin < end && *begin <= 32) ++begin;
  while (end > begin && end[-1] <= 32) --end;
}

inline std::string Trim(const std::string& s) {
  const uint8_t* begin = reinterpret_cast<const uint8_t*>(s.data());
  const uint8_t* end = begin + s.size();
  TrimBounds(begin, end);
  return std::string(begin, end);
}

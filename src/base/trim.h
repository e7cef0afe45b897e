// Trimming: removing every leading and trailing byte whose code is 32 or less
// (blanks and control bytes). Used for output names, numeric field text, memo
// block numbers and column names. Bytes from 0x80 up are never trimmed. And
// the comparison of names whose Latin letters may be in either case.
#pragma once

#include <cstdint>
#include <string>

inline void TrimBounds(const uint8_t*& begin, const uint8_t*& end) {
  while (begin < end && *begin <= 32) ++begin;
  while (end > begin && end[-1] <= 32) --end;
}

// Whether `a` is `b` with its Latin letters in any case ("UTF8" is "utf8").
inline bool SameLetters(const std::string& a, const char* b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return i == a.size() && b[i] == 0;
}

inline std::string Trim(const std::string& s) {
  const uint8_t* begin = reinterpret_cast<const uint8_t*>(s.data());
  const uint8_t* end = begin + s.size();
  TrimBounds(begin, end);
  return std::string(begin, end);
}

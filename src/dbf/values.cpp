// The value readers: digit by digit over a field's bytes, with no locale and
// no floating-point step where an exact value is asked for.
#include "dbf/values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/coding.h"
#include "base/trim.h"
#include "dbf/dbf_table.h"

#if defined(__GNUC__)
#define DBFEXT_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define DBFEXT_NOINLINE __declspec(noinline)
#else
#define DBFEXT_NOINLINE
#endif

namespace {

int HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An optional sign, then decimal digits, or hex digits after $, x, X, 0x, 0X.
int32_t ParseInt32(const uint8_t* p, const uint8_t* end) {
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  unsigned base = 10;
  if (p < end && (*p == '$' || *p == 'x' || *p == 'X')) {
    base = 16;
    ++p;
  } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (p == end) return -1;
  constexpr uint64_t kMagnitudeLimit = uint64_t{1} << 31;
  uint64_t magnitude = 0;
  if (base == 10) {
    for (; p < end; ++p) {
      const unsigned digit = static_cast<unsigned>(*p) - '0';
      if (digit > 9) return -1;
      magnitude = magnitude * 10 + digit;
      if (magnitude > kMagnitudeLimit) return -1;
    }
  } else {
    for (; p < end; ++p) {
      const int digit = HexDigitValue(*p);
      if (digit < 0) return -1;
      magnitude = magnitude * 16 + static_cast<unsigned>(digit);
      if (magnitude > kMagnitudeLimit) return -1;
    }
  }
  if (negative) return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  return magnitude < kMagnitudeLimit ? static_cast<int32_t>(magnitude) : -1;
}

// The text as numeric fields almost always hold it: blanks, an optional minus,
// digits with at most one dot (when the field has decimals), blanks. Returns
// false for any other shape, which the general reading below then decides.
inline bool PlainNumber(const uint8_t* p, const uint8_t* end, bool has_decimals, int32_t* value) {
  constexpr uint64_t kLimit = uint64_t{1} << 31;  // the magnitude of INT32_MIN
  while (p < end && *p == ' ') ++p;
  const bool negative = p < end && *p == '-';
  p += negative;
  uint64_t magnitude = 0;
  unsigned digit;
  const uint8_t* digits = p;
  while (p < end && (digit = static_cast<unsigned>(*p) - '0') <= 9) magnitude = magnitude * 10 + digit, ++p;
  size_t count = static_cast<size_t>(p - digits);
  if (has_decimals && p < end && *p == '.') {  // the first dot is dropped
    digits = ++p;
    while (p < end && (digit = static_cast<unsigned>(*p) - '0') <= 9) magnitude = magnitude * 10 + digit, ++p;
    count += static_cast<size_t>(p - digits);
  }
  while (p < end && *p == ' ') ++p;
  // More than 18 digits could overflow the 64-bit sum: the general reading
  // decides those.
  if (p != end || count == 0 || count > 18) return false;
  *value = -1;
  if (negative && magnitude <= kLimit) *value = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  if (!negative && magnitude < kLimit) *value = static_cast<int32_t>(magnitude);
  return true;
}

// Every other text: remove the first dot (when the field has decimals), trim,
// then read an integer.
DBFEXT_NOINLINE int32_t GeneralNumber(const uint8_t* text, size_t n, uint8_t decimals) {
  uint8_t buf[256];
  n = std::min(n, sizeof buf);
  const uint8_t* dot = decimals != 0 ? static_cast<const uint8_t*>(memchr(text, '.', n)) : nullptr;
  const uint8_t* begin = text;
  const uint8_t* end = text + n;
  if (dot != nullptr) {
    size_t before = static_cast<size_t>(dot - text);
    memcpy(buf, text, before);
    memcpy(buf + before, dot + 1, n - before - 1);
    begin = buf;
    end = buf + n - 1;
  }
  TrimBounds(begin, end);
  if (begin == end) return -1;
  return ParseInt32(begin, end);
}

}  // namespace

int32_t PackedNumber(const uint8_t* text, size_t n, uint8_t decimals) {
  int32_t value;
  if (PlainNumber(text, text + n, decimals != 0, &value)) return value;
  return GeneralNumber(text, n, decimals);
}

namespace {

// A number in exponent notation (1.3945052E+02, -2.5E-3), as GIS writers and
// some FoxPro versions write N and F fields: read digit by digit, so that it
// scales and rounds exactly as the plain notation does.
bool ScaledExponentNumber(const uint8_t* p, const uint8_t* end, uint8_t decimals, int64_t lo, int64_t hi,
                          int64_t* value) {
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::string digits;
  int64_t fraction = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) digits += static_cast<char>(*p);
  if (p < end && *p == '.')
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++fraction) digits += static_cast<char>(*p);
  if (digits.empty() || p == end || (*p != 'e' && *p != 'E')) return false;
  ++p;
  bool exponent_negative = false;
  if (p < end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
  if (p == end) return false;
  int64_t exponent = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), 100000);
  if (p != end) return false;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  // The value's digits times 10^shift, in units of 10^-decimals.
  const int64_t shift = (exponent_negative ? -exponent : exponent) - fraction + decimals;
  uint64_t magnitude = 0;
  if (!digits.empty()) {
    const int64_t keep = static_cast<int64_t>(digits.size()) + std::min<int64_t>(shift, 0);
    if (keep + std::max<int64_t>(shift, 0) > 19) return false;  // beyond 64 bits
    for (int64_t i = 0; i < keep; ++i) magnitude = magnitude * 10 + static_cast<unsigned>(digits[i] - '0');
    for (int64_t i = 0; i < shift; ++i) magnitude *= 10;
    // Half away from zero, by the first digit dropped.
    if (keep >= 0 && keep < static_cast<int64_t>(digits.size()) && digits[keep] >= '5') ++magnitude;
  }
  const uint64_t limit = negative ? static_cast<uint64_t>(-(lo + 1)) + 1 : static_cast<uint64_t>(hi);
  if (magnitude > limit) return false;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

bool ScaledNumber(const uint8_t* text, size_t n, uint8_t decimals, int64_t lo, int64_t hi,
                  int64_t* value) {
  const uint8_t* p = text;
  const uint8_t* end = text + n;
  TrimBounds(p, end);
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Past this, magnitude * 10 + 9 would not fit in 64 bits; any such value is
  // out of every range anyway.
  constexpr uint64_t kGrowLimit = (std::numeric_limits<uint64_t>::max() - 9) / 10;
  uint64_t magnitude = 0;
  bool any_digit = false;
  bool overflow = false;
  auto push = [&](unsigned digit) {
    if (magnitude > kGrowLimit) overflow = true;
    else magnitude = magnitude * 10 + digit;
  };
  for (; p < end && *p >= '0' && *p <= '9'; ++p, any_digit = true) push(*p - '0');
  unsigned fraction_digits = 0;
  bool round_up = false;
  if (p < end && *p == '.') {
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p, any_digit = true) {
      if (fraction_digits < decimals) push(*p - '0');
      else if (fraction_digits == decimals) round_up = *p >= '5';
      ++fraction_digits;
    }
  }
  if (any_digit && p < end && (*p == 'e' || *p == 'E')) {
    const uint8_t* start = text;
    const uint8_t* stop = text + n;
    TrimBounds(start, stop);
    return ScaledExponentNumber(start, stop, decimals, lo, hi, value);
  }
  if (!any_digit || p != end) return false;
  for (; fraction_digits < decimals; ++fraction_digits) push(0);
  if (round_up) {
    if (magnitude == std::numeric_limits<uint64_t>::max()) overflow = true;
    else ++magnitude;
  }
  if (overflow) return false;
  const uint64_t limit = negative ? static_cast<uint64_t>(-(lo + 1)) + 1 : static_cast<uint64_t>(hi);
  if (magnitude > limit) return false;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

namespace {

constexpr int64_t kFirstDay = 1721426;         // Julian day number of 0001-01-01
constexpr int64_t kLastDay = 5373484;          // of 9999-12-31
constexpr int64_t kServerDayZero = 2400001;    // of 1858-11-17, the server's day 0
constexpr uint32_t kMsPerDay = 86400000;

// The Julian day number and the milliseconds of a timestamp field; false when
// the field is all zero bytes or blanks, or no time of the years 1 to 9999.
bool JulianTimestamp(const uint8_t* bytes, int64_t* day, uint32_t* ms) {
  if (std::all_of(bytes, bytes + 8, [](uint8_t b) { return b == 0 || b == kBlank; })) return false;
  *day = static_cast<int32_t>(GetU32(bytes));
  *ms = GetU32(bytes + 4);
  return *day >= kFirstDay && *day <= kLastDay && *ms < kMsPerDay;
}

// The Julian day number of a date of the Gregorian calendar.
int64_t JulianDay(int64_t y, int64_t m, int64_t d) {
  const int64_t a = (14 - m) / 12;
  const int64_t yy = y + 4800 - a;
  const int64_t mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

}  // namespace

bool DateValue(const uint8_t* text, size_t n, int32_t* day) {
  if (n < 8) return false;
  int digits[8];
  for (int i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    digits[i] = text[i] - '0';
  }
  for (size_t i = 8; i < n; ++i)
    if (text[i] != kBlank) return false;
  const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int m = digits[4] * 10 + digits[5];
  const int d = digits[6] * 10 + digits[7];
  static const int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDaysIn[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  *day = static_cast<int32_t>(JulianDay(y, m, d) - kServerDayZero);
  return true;
}

bool TimestampValue(const uint8_t* bytes, int32_t* day, uint32_t* time) {
  int64_t julian;
  uint32_t ms;
  if (!JulianTimestamp(bytes, &julian, &ms)) return false;
  *day = static_cast<int32_t>(julian - kServerDayZero);
  *time = ms * 10;
  return true;
}

bool DoubleNumber(const uint8_t* text, size_t n, double* value) {
  const uint8_t* p = text;
  const uint8_t* end = text + n;
  TrimBounds(p, end);
  // Only the shape of a number: strtod alone would take "inf", "nan" and hex.
  char buf[300];
  size_t len = 0;
  bool digits = false;
  const uint8_t* q = p;
  if (q < end && (*q == '+' || *q == '-')) ++q;
  for (; q < end && *q >= '0' && *q <= '9'; ++q) digits = true;
  if (q < end && *q == '.')
    for (++q; q < end && *q >= '0' && *q <= '9'; ++q) digits = true;
  if (!digits) return false;
  if (q < end && (*q == 'e' || *q == 'E')) {
    ++q;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    const uint8_t* exponent = q;
    while (q < end && *q >= '0' && *q <= '9') ++q;
    if (q == exponent) return false;
  }
  if (q != end || static_cast<size_t>(end - p) >= sizeof buf) return false;
  len = static_cast<size_t>(end - p);
  memcpy(buf, p, len);
  buf[len] = '\0';
  *value = std::strtod(buf, nullptr);
  return std::isfinite(*value);
}

bool TimestampText(const uint8_t* bytes, char out[kTimestampTextSize]) {
  int64_t day;
  uint32_t ms;
  if (!JulianTimestamp(bytes, &day, &ms)) return false;
  // The Gregorian date of a Julian day number (Fliegel and Van Flandern).
  int64_t l = day + 68569;
  const int64_t n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const int64_t j = 80 * l / 2447;
  const int64_t d = l - 2447 * j / 80;
  l = j / 11;
  const int64_t m = j + 2 - 12 * l;
  const int64_t y = 100 * (n - 49) + i + l;
  char text[64];  // room for any int, though the ranges above keep it to 23
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02u:%02u:%02u.%03u", static_cast<int>(y), static_cast<int>(m),
                static_cast<int>(d), ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  memcpy(out, text, kTimestampTextSize);
  return true;
}

// The value readers: what a field's bytes say, as numbers, dates and times.
//
// Contract: pure functions of the bytes they are given (nothing is read past
// `n`, nothing is kept); no locale is consulted. A reading that fails says so
// by its result and leaves its output unset (PackedNumber: -1), so the caller
// decides what an unreadable value becomes. Binary numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// The packed layout's number: the text with its first '.' removed when the
// field has decimals, trimmed, read as a 32-bit integer (decimal, or hex after
// "$", "x", "X", "0x", "0X"); -1 when it is not one.
int32_t PackedNumber(const uint8_t* text, size_t n, uint8_t decimals);

// The aligned layout's number: the trimmed text as a decimal (sign, digits, at
// most one '.', an exponent: 1.3945052E+02), scaled by 10^decimals, rounded
// half away from zero; false when it is not a number or falls outside
// [lo, hi].
bool ScaledNumber(const uint8_t* text, size_t n, uint8_t decimals, int64_t lo, int64_t hi, int64_t* value);

// A number written as text (sign, digits, at most one '.', an exponent),
// trimmed, as a finite double; false for anything else.
bool DoubleNumber(const uint8_t* text, size_t n, double* value);

// A D field's YYYYMMDD as the server's DATE: days since 1858-11-17; false for
// blanks and for dates that do not exist or lie outside the years 1 to 9999.
bool DateValue(const uint8_t* text, size_t n, int32_t* day);

// A timestamp field's 8 bytes (Julian day number, then milliseconds since
// midnight, both 32-bit) as YYYY-MM-DD HH:MM:SS.mmm (no NUL); false when it is
// all zero bytes or blanks, or no time of the years 1 to 9999.
constexpr uint16_t kTimestampTextSize = 23;
bool TimestampText(const uint8_t* bytes, char out[kTimestampTextSize]);
// The same as the server's TIMESTAMP: days since 1858-11-17, ten-thousandths
// of a second since midnight.
bool TimestampValue(const uint8_t* bytes, int32_t* day, uint32_t* time);

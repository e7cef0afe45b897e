// Copies and zero fills of a few bytes, written without a call: the encoder's
// compiled steps move fields of a few bytes each, where a call to memcpy or
// memset a field costs more than the bytes.
//
// Contract:
// - CopyFew(dst, src, n) copies n bytes, any n; the ranges do not overlap.
// - ZeroFew(p, n) writes n zero bytes, any n (the gaps it is made for are
//   fewer than 8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A few bytes copied without a call: two loads that may overlap, of the
// widest size that fits; longer runs by memcpy.
inline void CopyFew(uint8_t* dst, const uint8_t* src, size_t n) {
  if (n >= 16 && n <= 32) {
    uint8_t head[16], tail[16];
    memcpy(head, src, 16);
    memcpy(tail, src + n - 16, 16);
    memcpy(dst, head, 16);
    memcpy(dst + n - 16, tail, 16);
  } else if (n >= 8 && n < 16) {
    uint64_t head, tail;
    memcpy(&head, src, 8);
    memcpy(&tail, src + n - 8, 8);
    memcpy(dst, &head, 8);
    memcpy(dst + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    memcpy(&head, src, 4);
    memcpy(&tail, src + n - 4, 4);
    memcpy(dst, &head, 4);
    memcpy(dst + n - 4, &tail, 4);
  } else if (n >= 2 && n < 4) {
    uint16_t head, tail;
    memcpy(&head, src, 2);
    memcpy(&tail, src + n - 2, 2);
    memcpy(dst, &head, 2);
    memcpy(dst + n - 2, &tail, 2);
  } else if (n == 1) {
    *dst = *src;
  } else if (n > 32) {
    memcpy(dst, src, n);
  }
}

// The zero bytes before a column of the aligned and load layouts: fewer than
// the column's alignment (8 at most), so one or two stores that may overlap,
// not a call.
inline void ZeroFew(uint8_t* p, size_t n) {
  const uint32_t zero = 0;
  if (n == 0) return;
  if (n == 1) {
    *p = 0;
  } else if (n <= 4) {
    memcpy(p, &zero, 2);
    memcpy(p + n - 2, &zero, 2);
  } else if (n <= 8) {
    memcpy(p, &zero, 4);
    memcpy(p + n - 4, &zero, 4);
  } else {
    memset(p, 0, n);
  }
}

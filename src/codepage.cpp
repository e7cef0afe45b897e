#include "codepage.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define DBFEXT_AVX2 1
#endif

namespace {

// The translation by the high half of a byte: for each of the 16 rows of the
// table, the amount added to every byte of the row, or "mixed" when the row's
// bytes do not all move by the same amount (those go through the table).
struct RowShifts {
  uint8_t add[16] = {};
  bool mixed[16] = {};
};

constexpr RowShifts MakeRowShifts() {
  RowShifts r{};
  for (int row = 0; row < 16; ++row) {
    const int base = row << 4;
    const uint8_t add = static_cast<uint8_t>(kCp866ToWin1251[base] - base);
    r.add[row] = add;
    for (int b = base; b < base + 16; ++b)
      if (static_cast<uint8_t>(kCp866ToWin1251[b] - b) != add) r.mixed[row] = true;
  }
  return r;
}

constexpr RowShifts kRowShifts = MakeRowShifts();

#ifdef DBFEXT_AVX2
// 32 bytes at a time: the high half of each byte picks what is added to it; a
// block that holds a byte of a mixed row goes through the table. Returns how
// many bytes it did (a multiple of 32).
__attribute__((target("avx2"))) size_t TranslateAvx2(uint8_t* bytes, size_t n) {
  alignas(32) uint8_t add[32], mixed[32];
  for (int i = 0; i < 32; ++i) {
    add[i] = kRowShifts.add[i % 16];
    mixed[i] = kRowShifts.mixed[i % 16] ? 0xFF : 0;
  }
  const __m256i add_by_row = _mm256_load_si256(reinterpret_cast<const __m256i*>(add));
  const __m256i mixed_rows = _mm256_load_si256(reinterpret_cast<const __m256i*>(mixed));
  const __m256i low_bits = _mm256_set1_epi8(0x0F);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i* at = reinterpret_cast<__m256i*>(bytes + i);
    const __m256i v = _mm256_loadu_si256(at);
    const __m256i row = _mm256_and_si256(_mm256_srli_epi16(v, 4), low_bits);
    if (_mm256_movemask_epi8(_mm256_shuffle_epi8(mixed_rows, row)) != 0) {
      for (size_t k = i; k < i + 32; ++k) bytes[k] = kCp866ToWin1251[bytes[k]];
    } else {
      _mm256_storeu_si256(at, _mm256_add_epi8(v, _mm256_shuffle_epi8(add_by_row, row)));
    }
  }
  return i;
}
#endif

}  // namespace

void TranslateCp866ToWin1251(uint8_t* bytes, size_t n) {
  size_t i = 0;
#ifdef DBFEXT_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) i = TranslateAvx2(bytes, n);
#endif
  for (; i < n; ++i) bytes[i] = kCp866ToWin1251[bytes[i]];
}

std::string Cp866FromUtf8(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    unsigned cp = 0;
    size_t len = 0;
    if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { len = 1; }
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k)
      cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x0410 && cp <= 0x043F) out += static_cast<char>(0x80 + (cp - 0x0410));
    else if (cp >= 0x0440 && cp <= 0x044F) out += static_cast<char>(0xE0 + (cp - 0x0440));
    else if (cp == 0x0401) out += static_cast<char>(0xF0);
    else if (cp == 0x0451) out += static_cast<char>(0xF1);
    else out += '?';
  }
  return out;
}

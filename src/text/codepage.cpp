// Code pages: the translation of 866 text with its fast forms, text in any
// code page as UTF-8 and back, and the repair of broken multi-byte text.
#include "text/codepage.h"

#include "base/trim.h"
#include "text/codepage_assigned.h"
#include "text/utf8.h"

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

void MapBytes(const std::array<uint8_t, 256>& map, uint8_t* bytes, size_t n) {
  if (&map == &kCp866ToWin1251) {
    TranslateCp866ToWin1251(bytes, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) bytes[i] = map[bytes[i]];
}

const std::array<uint16_t, 128> kCp866Unicode = [] {
  std::array<uint16_t, 128> t{};
  for (int i = 0; i < 0x30; ++i) t[i] = static_cast<uint16_t>(0x0410 + i);         // А..Я, а..п
  for (int i = 0; i < 0x10; ++i) t[0x60 + i] = static_cast<uint16_t>(0x0440 + i);  // р..я
  const uint16_t box[0x30] = {
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
      0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
      0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
  for (int i = 0; i < 0x30; ++i) t[0x30 + i] = box[i];
  const uint16_t signs[0x10] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                                0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
  for (int i = 0; i < 0x10; ++i) t[0x70 + i] = signs[i];
  return t;
}();

namespace {

// The next character of a UTF-8 text, read as Utf8Decode reads it; false
// (and *i unchanged) at a byte that starts no whole sequence.
bool NextCodePoint(const std::string& utf8, size_t* i, uint32_t* cp) {
  const size_t len = Utf8Decode(reinterpret_cast<const uint8_t*>(utf8.data()) + *i, utf8.size() - *i, cp);
  *i += len;
  return len != 0;
}

// The code page 866 byte of a character, or 0 when it has none.
uint8_t Cp866Of(uint32_t cp) {
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  for (int i = 0; i < 128; ++i)
    if (kCp866Unicode[i] == cp) return static_cast<uint8_t>(0x80 + i);
  return 0;
}

}  // namespace

namespace {

// UTF-8 text in a single-byte page: `byte_of` gives a character's byte, 0 for
// none. A character with none, and a byte of no well-formed UTF-8, become '?'.
template <class ByteOf>
std::string SingleBytesFromUtf8(const std::string& utf8, ByteOf byte_of) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    if (!NextCodePoint(utf8, &i, &cp)) {
      ++i;
      cp = '?';
    }
    const uint8_t b = cp < 0x80 ? static_cast<uint8_t>(cp) : byte_of(cp);
    out += static_cast<char>(b != 0 || cp == 0 ? b : '?');
  }
  return out;
}

}  // namespace

std::string Cp866FromUtf8(const std::string& utf8) { return SingleBytesFromUtf8(utf8, Cp866Of); }

std::string CodePageFromUtf8(CodePage page, const std::string& utf8) {
  if (page == CodePage::kUtf8) return utf8;
  const uint16_t* upper = InfoOf(page).upper;  // null: a multi-byte page, whose upper half is '?' here
  return SingleBytesFromUtf8(utf8, [upper](uint32_t cp) -> uint8_t {
    for (int c = 0; upper != nullptr && c < 0x80; ++c)
      if (upper[c] == cp && cp != 0xFFFF) return static_cast<uint8_t>(0x80 + c);
    return 0;
  });
}

bool Cp866FromUtf8Strictly(const std::string& utf8, std::string* out) {
  std::string text;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    if (!NextCodePoint(utf8, &i, &cp)) return false;
    const uint8_t b = Cp866Of(cp);
    if (b == 0 && cp != 0) return false;
    text += static_cast<char>(b);
  }
  *out = text;
  return true;
}

size_t Utf8Size(const std::string& cp866) {
  size_t n = 0;
  for (unsigned char c : cp866) n += Utf8EncodedLength(c < 0x80 ? c : kCp866Unicode[c - 0x80]);
  return n;
}

std::string Utf8FromCp866(const std::string& cp866) {
  std::string out;
  for (unsigned char c : cp866) Utf8Append(c < 0x80 ? c : kCp866Unicode[c - 0x80], &out);
  return out;
}

bool Cp866FromWin1251(const std::string& win1251, std::string* out) {
  // The inverse of the translation: every byte that code page 866 and
  // Windows-1251 share, the other way.
  static const std::array<uint8_t, 256> inverse = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 0x80; ++b) t[b] = static_cast<uint8_t>(b);
    for (int b = 0x80; b < 0x100; ++b)
      if (kCp866ToWin1251[b] != b) t[kCp866ToWin1251[b]] = static_cast<uint8_t>(b);
    return t;
  }();
  bool all = true;
  out->clear();
  for (unsigned char c : win1251) {
    const uint8_t b = inverse[c];
    if (b == 0 && c != 0) all = false;
    *out += static_cast<char>(b != 0 || c == 0 ? b : '?');
  }
  return all;
}

std::optional<CodePage> CodePageNamed(const std::string& name) {
  for (const CodePageInfo* i = CodePagesBegin(); i != CodePagesEnd(); ++i)
    if (SameLetters(name, i->name)) return i->page;
  return std::nullopt;
}

std::optional<CodePage> CodePageOfCharset(const std::string& charset) {
  for (const CodePageInfo* i = CodePagesBegin(); i != CodePagesEnd(); ++i)
    if (SameLetters(charset, i->charset)) return i->page;
  return std::nullopt;
}

int32_t CharacterOf(CodePage page, uint8_t byte) {
  const CodePageInfo& info = InfoOf(page);
  if (info.upper == nullptr) return byte < 0x80 ? byte : -1;
  return byte < 0x80 ? byte : info.upper[byte - 0x80];
}

bool CanWrite(CodePage page, uint32_t cp) {
  if (cp < 0x80 || page == CodePage::kUtf8) return true;
  const CodePageInfo& info = InfoOf(page);
  if (info.upper == nullptr) return false;
  for (int i = 0; i < 128; ++i)
    if (info.upper[i] == cp) return true;
  return false;
}

bool Utf8FromCodePage(CodePage page, const std::string& bytes, std::string* utf8) {
  std::string out;
  if (page == CodePage::kUtf8) {
    for (size_t i = 0; i < bytes.size();) {
      uint32_t cp = 0;
      if (!NextCodePoint(bytes, &i, &cp)) return false;
    }
    *utf8 = bytes;
    return true;
  }
  for (unsigned char c : bytes) {
    const int32_t cp = CharacterOf(page, c);
    if (cp < 0 || cp == 0xFFFF) return false;
    Utf8Append(static_cast<uint32_t>(cp), &out);
  }
  *utf8 = out;
  return true;
}

size_t RepairUtf8(uint8_t* text, size_t n) {
  size_t repaired = 0;
  for (size_t i = 0; i < n;) {
    uint32_t cp = 0;
    const size_t len = Utf8DecodeStrict(text + i, n - i, &cp);
    if (len != 0) {
      i += len;
    } else {
      text[i++] = '?';
      ++repaired;
    }
  }
  return repaired;
}

namespace {

// The double-byte pages' lead and trail bytes: the shape of a code, whether
// or not the page has a character for it.
bool IsLead(CodePage page, uint8_t b) {
  if (page == CodePage::k932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return b >= 0x81 && b <= 0xFE;
}
bool IsTrail(CodePage page, uint8_t b) {
  switch (page) {
    case CodePage::k932: return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    case CodePage::k949: return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
    case CodePage::k950: return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
    default: return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);  // 936
  }
}

// The codes of a double-byte page, whose table goes by the page's number;
// null for any other page.
const DoubleByteCodes* CodesOf(CodePage page) {
  switch (page) {
    case CodePage::k932: return DoubleByteCodesOf(932);
    case CodePage::k936: return DoubleByteCodesOf(936);
    case CodePage::k949: return DoubleByteCodesOf(949);
    case CodePage::k950: return DoubleByteCodesOf(950);
    default: return nullptr;
  }
}

}  // namespace

bool NeedsRepair(CodePage page) { return page == CodePage::kUtf8 || CodesOf(page) != nullptr; }

// A double-byte page's text reads as the server reads it: a byte below 0x80
// or one the page has as a character by itself is one character; a lead byte
// and the trail byte after it are one code. A code the server has no
// character for has both its bytes written as '?' (the trail byte belongs to
// the code and is no character of its own); a lead byte without a trail byte
// after it, or a byte that starts nothing, is written as '?' alone.
size_t RepairText(CodePage page, uint8_t* text, size_t n) {
  if (page == CodePage::kUtf8) return RepairUtf8(text, n);
  const DoubleByteCodes* codes = CodesOf(page);
  if (codes == nullptr) return 0;
  size_t repaired = 0;
  for (size_t i = 0; i < n;) {
    const uint8_t b = text[i];
    if (b < 0x80 || IsAssignedSingle(*codes, b)) {
      ++i;
    } else if (i + 1 < n && IsAssignedPair(*codes, b, text[i + 1])) {
      i += 2;
    } else if (i + 1 < n && IsLead(page, b) && IsTrail(page, text[i + 1])) {
      text[i] = text[i + 1] = '?';
      repaired += 2;
      i += 2;
    } else {
      text[i++] = '?';
      ++repaired;
    }
  }
  return repaired;
}

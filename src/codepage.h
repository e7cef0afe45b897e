// Code pages: which one a table's text is in, the translation of table text
// from code page 866 (DOS Cyrillic) to Windows-1251, and the tool's own UTF-8
// texts in code page 866.
//
// Contract: kCp866ToWin1251 is the one description of the translation; the
// fast forms in codepage.cpp are derived from it at compile time. Every byte
// that changes, and everything it becomes, is 0x80 or above, so ASCII text
// (digits, signs, blanks) reads the same before and after.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The code page of a table's text.
enum class CodePage { k866, k1251 };

namespace codepage_detail {

constexpr std::array<uint8_t, 256> MakeCp866ToWin1251() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>(b);  // unchanged unless listed
  for (int b = 0x80; b <= 0xAF; ++b) t[b] = static_cast<uint8_t>(b + 0x40);  // А..Я, а..п
  for (int b = 0xE0; b <= 0xEF; ++b) t[b] = static_cast<uint8_t>(b + 0x10);  // р..я
  // Ё ё Є є Ї ї Ў ў ° • · № ¤ and the no-break space: every sign that
  // Windows-1251 has too. Left unchanged, Ё would read as р and № as ь.
  const uint8_t signs[][2] = {{0xF0, 0xA8}, {0xF1, 0xB8}, {0xF2, 0xAA}, {0xF3, 0xBA}, {0xF4, 0xAF},
                              {0xF5, 0xBF}, {0xF6, 0xA1}, {0xF7, 0xA2}, {0xF8, 0xB0}, {0xF9, 0x95},
                              {0xFA, 0xB7}, {0xFC, 0xB9}, {0xFD, 0xA4}, {0xFF, 0xA0}};
  for (const auto& s : signs) t[s[0]] = s[1];
  // Box drawing (0xB0-0xDF), √ (0xFB) and ■ (0xFE) have no counterpart in
  // Windows-1251 and stay as they are.
  return t;
}

}  // namespace codepage_detail

// Code page 866 byte to Windows-1251 byte, every entry filled in.
inline constexpr std::array<uint8_t, 256> kCp866ToWin1251 = codepage_detail::MakeCp866ToWin1251();

// Translates n bytes in place, each once.
void TranslateCp866ToWin1251(uint8_t* bytes, size_t n);

// The characters of code page 866's upper half, 0x80 to 0xFF, as Unicode code
// points.
extern const std::array<uint16_t, 128> kCp866Unicode;

// Code page 866 bytes for a UTF-8 text; a character that code page 866 lacks
// becomes '?'.
std::string Cp866FromUtf8(const std::string& utf8);
// The same, strictly: false (and `out` unset) for a text that is no UTF-8 or
// holds a character that code page 866 lacks.
bool Cp866FromUtf8Strictly(const std::string& utf8, std::string* out);
// Bytes of the UTF-8 form of a code page 866 text.
size_t Utf8Size(const std::string& cp866);
// The UTF-8 form of a code page 866 text.
std::string Utf8FromCp866(const std::string& cp866);
// Windows-1251 text in code page 866: false when it holds a character that
// code page 866 lacks (I, i, Ґ, quotes...); `out` then holds '?' for each.
bool Cp866FromWin1251(const std::string& win1251, std::string* out);

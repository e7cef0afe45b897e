// Code pages: the ones a table's text may be in (codepage_tables.cpp lists
// them with Firebird's character set for each and the language driver bytes
// that name them), the translation of table text from code page 866 (DOS
// Cyrillic) to Windows-1251, text in any of them as UTF-8, and the tool's own
// UTF-8 texts in code page 866.
//
// Contract: kCp866ToWin1251 is the one description of the translation; the
// fast forms in codepage.cpp are derived from it at compile time. Every byte
// that changes, and everything it becomes, is 0x80 or above, so ASCII text
// (digits, signs, blanks) reads the same before and after. Every code page
// here is ASCII in its lower half.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The code page of a table's text.
enum class CodePage : uint8_t {
  k437, k737, k775, k850, k852, k857, k858, k860, k861, k862, k863, k865, k866, k869, k874,
  k1250, k1251, k1252, k1253, k1254, k1255, k1256, k1257, k1258, kKoi8r, kKoi8u, kLatin1,
  k932, k936, k949, k950, kUtf8,
};

struct CodePageInfo {
  CodePage page;
  const char* name;       // as --codepage takes it: "866", "koi8r", "utf8"
  const char* charset;    // Firebird's character set for it
  const char* title;      // its own name in the tool's lines (Windows-1251, KOI8-R, UTF-8); null: a number
  uint8_t max_bytes;      // bytes of one character at most
  const uint16_t* upper;  // single-byte pages: 0x80-0xFF as Unicode, 0xFFFF for none; else null
};

const CodePageInfo& InfoOf(CodePage page);
// Every code page, in the order --help lists them.
const CodePageInfo* CodePagesBegin();
const CodePageInfo* CodePagesEnd();
// The code page a language driver byte names; none for 0 and unknown bytes.
std::optional<CodePage> CodePageOfDriver(uint8_t byte);
// The code page --codepage names (its name, letters in any case).
std::optional<CodePage> CodePageNamed(const std::string& name);
// The code page of a Firebird character set (its name in any case).
std::optional<CodePage> CodePageOfCharset(const std::string& charset);

// Text in `page` as UTF-8: false (and `utf8` unset) when it holds a byte the
// page has no character for, is no well-formed UTF-8 (kUtf8), or holds any
// byte above 0x7F in a multi-byte page other than UTF-8.
bool Utf8FromCodePage(CodePage page, const std::string& bytes, std::string* utf8);
// The character of a byte of a single-byte page (0xFFFF: none); -1 for a
// multi-byte page.
int32_t CharacterOf(CodePage page, uint8_t byte);
// Whether `page` has a character for code point `cp` (every page has ASCII;
// UTF-8 has all).
bool CanWrite(CodePage page, uint32_t cp);
// Writes each byte of a broken UTF-8 sequence in `text` as '?' (a character
// cut by a field's end, most often); returns how many it wrote. Overlong forms,
// surrogates and code points past U+10FFFF count as broken, as Firebird takes
// none of them.
size_t RepairUtf8(uint8_t* text, size_t n);
// The same for text in `page`: UTF-8 as above; in the double-byte pages (932,
// 936, 949, 950) a lead byte with no trail byte after it (cut by the field's
// end), a byte that starts no character, and both bytes of a well-formed code
// that Firebird's character set for the page has no character for
// (codepage_assigned.h), so the server takes all of the text. Every '?' it
// writes counts: an unassigned code counts 2. Single-byte pages: nothing to do.
size_t RepairText(CodePage page, uint8_t* text, size_t n);
// Whether RepairText has anything to do for `page`.
bool NeedsRepair(CodePage page);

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
// Maps n bytes in place through `map`, each once (through the fast forms when
// `map` is kCp866ToWin1251 itself).
void MapBytes(const std::array<uint8_t, 256>& map, uint8_t* bytes, size_t n);

// The characters of code page 866's upper half, 0x80 to 0xFF, as Unicode code
// points.
extern const std::array<uint16_t, 128> kCp866Unicode;

// Code page 866 bytes for a UTF-8 text; a character that code page 866 lacks
// becomes '?'.
std::string Cp866FromUtf8(const std::string& utf8);
// The same for any code page: UTF-8 as it is; in a multi-byte page other than
// UTF-8 every character above ASCII becomes '?'.
std::string CodePageFromUtf8(CodePage page, const std::string& utf8);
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

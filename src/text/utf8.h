// UTF-8 one character at a time: a sequence's length by its lead byte, one
// character read from bytes, one code point written.
//
// Contract: a sequence is a lead byte and, after it, as many bytes 10xxxxxx
// as its length needs, all within the bytes given. The lead byte gives the
// length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx (F0 to F7) 4; any
// other byte (10xxxxxx, F8 to FF) starts none. Two readings of a sequence:
// - Utf8Decode takes every sequence as the code point its bits make, overlong
//   forms (C0 80 is U+0000), surrogates (ED A0 80 is U+D800) and code points
//   past U+10FFFF (F4 90 80 80 up to F7 BF BF BF) included. The conversions
//   from UTF-8 to code page 866 and Utf8FromCodePage's check of UTF-8 text
//   read so.
// - Utf8DecodeStrict refuses those three as well, as Firebird takes none of
//   them. RepairUtf8 and the code page guess read table text so.
// Utf8Append writes any code point below U+200000 in its shortest form,
// surrogates too; nothing checks it. Utf8Characters counts a text's
// characters, a broken sequence's bytes one each. The readers are inline: the
// repair runs them over every text field of a UTF-8 table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes of the sequence that `lead` starts: 1 to 4, or 0 when it starts none.
inline size_t Utf8SequenceLength(uint8_t lead) {
  return lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
}

// Reads the character at the start of `n` bytes into *cp: the bytes of its
// sequence, or 0 (and *cp unchanged) when they start no whole sequence.
inline size_t Utf8Decode(const uint8_t* bytes, size_t n, uint32_t* cp) {
  if (n == 0) return 0;
  const size_t len = Utf8SequenceLength(bytes[0]);
  if (len == 0 || len > n) return 0;
  uint32_t value = len == 1 ? bytes[0] : bytes[0] & (0x7Fu >> len);
  for (size_t k = 1; k < len; ++k) {
    if ((bytes[k] & 0xC0) != 0x80) return 0;
    value = value << 6 | (bytes[k] & 0x3Fu);
  }
  *cp = value;
  return len;
}

namespace utf8_detail {
// The least code point that needs a sequence of each length.
inline constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
}  // namespace utf8_detail

// The same, refusing overlong forms, surrogates and code points past U+10FFFF.
inline size_t Utf8DecodeStrict(const uint8_t* bytes, size_t n, uint32_t* cp) {
  uint32_t value = 0;
  const size_t len = Utf8Decode(bytes, n, &value);
  if (len == 0 || value < utf8_detail::kLeast[len] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
    return 0;
  *cp = value;
  return len;
}

// The bytes of the shortest form of a code point below U+200000: 1 to 4.
inline size_t Utf8EncodedLength(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// Appends the shortest form of a code point below U+200000 to *out.
void Utf8Append(uint32_t cp, std::string* out);

// The characters of a text as a terminal shows them, a column each: a whole
// sequence (as Utf8Decode reads it) is one, and so is each byte that starts
// none, which a terminal shows as one mark.
size_t Utf8Characters(const std::string& text);

/*
 * Writes code points as UTF-8 and counts a text's characters with the header's Utf8Decode.
 */
#include "text/utf8.h"

// The code point's range picks the length: U+20AC is below 0x10000, so it gives E2, then 0x80|0x02
// and 0x80|0x2C, which is E2 82 AC.
void Utf8Append(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | cp >> 6);
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | cp >> 12);
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | cp >> 18);
    *out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Utf8Characters(const std::string& text) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t characters = 0;
  for (size_t at = 0; at < text.size(); ++characters) {
    uint32_t cp = 0;
    const size_t len = Utf8Decode(bytes + at, text.size() - at, &cp);
    // A byte that starts no whole sequence counts as one character and advances one byte, so the
    // loop always moves forward and ends.
    at += len == 0 ? 1 : len;
  }
  return characters;
}

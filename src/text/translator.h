// How a table's text reaches the data file and the server, and the one
// translator that carries it there: the record encoder and the memo writer
// both call it, so a field's text and a memo's text become the same bytes.
//
// The policy (EncodingOf):
// - Code page 866 is translated to Windows-1251 and 1251 copied, both
//   declared WIN1251: the packed layout's readers expect Windows-1251.
// - Any other code page is copied and declared in its own character set; in
//   a single-byte page a byte that is no character of it becomes '?', so
//   that the server never meets one.
// - A load's permanent table may take another character set: a character
//   that it cannot hold becomes '?' on the way (single-byte sets; UTF-8 holds
//   every one).
// - Multi-byte text (UTF-8, 932, 936, 949, 950) that is not well-formed (a
//   character cut by the field's end, most often) has each byte of the broken
//   sequence written as '?', as the server takes none; so has each byte of a
//   double-byte code that the page's Firebird character set has no character
//   for (RepairText).
//
// Contract: a TextTranslator is built once a table and is read-only after, so
// the conversion's workers share it. Every character it writes as '?' that
// was no '?' is counted by the call that writes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "text/codepage.h"

using ByteMap = std::array<uint8_t, 256>;

struct TextEncoding {
  CodePage source = CodePage::k866;      // the table's text and field names
  CodePage staging = CodePage::k1251;    // the data file's text: the external table's character set
  CodePage permanent = CodePage::k1251;  // a load's permanent table's text
  std::shared_ptr<const ByteMap> map;    // applied to the text bytes; null: copied
  bool repair = false;                   // RepairText in `staging`
};
// The encoding of text in `source`; `permanent`: the character set a load's
// table is to hold its text in, when not the data file's.
TextEncoding EncodingOf(CodePage source, std::optional<CodePage> permanent = std::nullopt);
// Whether a load's table in character set `charset` can take the text of a
// table in `text`: every single-byte page's text goes into UTF-8 or another
// single-byte set (what a set lacks becomes '?'); multi-byte text only into
// UTF-8 or its own set.
bool CanHold(CodePage charset, CodePage text);
// The encoding of 866 text, translated: the tool's default.
const TextEncoding& DefaultEncoding();

class TextTranslator {
 public:
  explicit TextTranslator(const TextEncoding& text);

  const TextEncoding& Encoding() const { return text_; }
  // The map, or null when bytes are copied.
  const ByteMap* Map() const { return text_.map.get(); }
  // Whether the map writes some byte as a '?' it was not.
  bool Lossy() const { return lossy_any_; }
  // The bytes among n that the map writes as '?'.
  uint64_t CountLossy(const uint8_t* bytes, size_t n) const;
  // Maps n bytes in place, each once (nothing without a map).
  void MapInPlace(uint8_t* bytes, size_t n) const;
  // Whether broken multi-byte sequences are written as '?', and doing it:
  // returns how many bytes it wrote so.
  bool Repairs() const { return text_.repair; }
  size_t Repair(uint8_t* bytes, size_t n) const;
  // The whole road for one text: counted, mapped, repaired. Returns the
  // characters written as '?'.
  uint64_t Translate(uint8_t* bytes, size_t n) const;

 private:
  TextEncoding text_;
  std::array<bool, 256> lossy_{};
  bool lossy_any_ = false;
};

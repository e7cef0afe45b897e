/*
 * Chooses how a table's text is converted and applies that choice. EncodingOf takes the source
 * page and an optional permanent character set. It picks the staging page (866 becomes 1251),
 * whether multi-byte repair runs, and a byte map built only for single-byte text whose bytes would
 * change. TextTranslator marks beforehand which bytes the map turns into '?'. Translate then
 * counts those bytes, maps, and repairs, in that order.
 */
#include "text/translator.h"

#include <algorithm>

namespace {

// The 866 to Windows-1251 translation as a map: the table itself, so that
// MapBytes takes its fast forms.
std::shared_ptr<const ByteMap> Translation() {
  // The deleter does nothing because the pointer is the static table, which must never be freed;
  // pointing at that very table is what lets MapBytes take its fast forms.
  return std::shared_ptr<const ByteMap>(&kCp866ToWin1251, [](const ByteMap*) {});
}

}  // namespace

TextEncoding EncodingOf(CodePage source, std::optional<CodePage> permanent) {
  TextEncoding e;
  e.source = source;
  e.staging = source == CodePage::k866 ? CodePage::k1251 : source;
  e.permanent = permanent.value_or(e.staging);
  const bool translated = source == CodePage::k866;
  const bool own = source == CodePage::k866 || source == CodePage::k1251;
  e.repair = NeedsRepair(e.staging);
  if (InfoOf(e.staging).upper == nullptr) return e;  // multi-byte text is copied
  if (own && e.permanent == e.staging) {
    if (translated) e.map = Translation();
    return e;
  }
  auto map = std::make_shared<ByteMap>();
  bool identity = true;
  for (int b = 0; b < 256; ++b) {
    // Each source byte is staged first, then checked in the permanent set: 866's 0x80 stages as
    // 0xC0, which 1251 reads as U+0410 (А), so it is kept when the permanent set can write U+0410.
    const uint8_t staged = translated ? kCp866ToWin1251[b] : static_cast<uint8_t>(b);
    const int32_t cp = CharacterOf(e.staging, staged);
    const bool kept = cp != 0xFFFF && CanWrite(e.permanent, static_cast<uint32_t>(cp));
    (*map)[b] = kept ? staged : static_cast<uint8_t>('?');
    identity = identity && (*map)[b] == b;
  }
  // A map that changes nothing, or is the translation itself (866 text for a
  // UTF8 table), is no map, or the translation's fast one.
  if (*map == kCp866ToWin1251) {
    e.map = Translation();
  } else if (!identity) {
    e.map = map;
  }
  return e;
}

bool CanHold(CodePage charset, CodePage text) {
  const bool single = InfoOf(text).upper != nullptr;
  return charset == CodePage::kUtf8 || charset == text || (single && InfoOf(charset).upper != nullptr);
}

const TextEncoding& DefaultEncoding() {
  static const TextEncoding encoding = EncodingOf(CodePage::k866);
  return encoding;
}

TextTranslator::TextTranslator(const TextEncoding& text) : text_(text) {
  if (!text_.map) return;
  // A byte that is '?' already maps to itself, so it is not counted as lost.
  for (int b = 0; b < 256; ++b) lossy_[b] = (*text_.map)[b] == '?' && b != '?';
  lossy_any_ = std::find(lossy_.begin(), lossy_.end(), true) != lossy_.end();
}

uint64_t TextTranslator::CountLossy(const uint8_t* bytes, size_t n) const {
  uint64_t lossy = 0;
  for (size_t i = 0; i < n; ++i) lossy += lossy_[bytes[i]];
  return lossy;
}

void TextTranslator::MapInPlace(uint8_t* bytes, size_t n) const {
  if (text_.map) MapBytes(*text_.map, bytes, n);
}

size_t TextTranslator::Repair(uint8_t* bytes, size_t n) const {
  return text_.repair ? RepairText(text_.staging, bytes, n) : 0;
}

uint64_t TextTranslator::Translate(uint8_t* bytes, size_t n) const {
  // Counting must come before mapping, because afterwards a '?' written by the map looks like one
  // that was in the text.
  uint64_t replaced = lossy_any_ ? CountLossy(bytes, n) : 0;
  MapInPlace(bytes, n);
  return replaced + Repair(bytes, n);
}

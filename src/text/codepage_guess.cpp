#include "text/codepage_guess.h"

#include <vector>

#include "text/utf8.h"

namespace {

// Fewer characters above 0x7F than this say nothing either way.
constexpr size_t kEnoughCharacters = 40;
// Another page is named when the one in use reads at least this share badly
// and the other at most a quarter of it.
constexpr double kBadInUse = 0.2;
constexpr double kBetterBy = 3;
// A small Cyrillic letter that Russian and Ukrainian text holds seldom counts
// as this much of a bad one: a page read as another turns the common letters
// into rare ones (1251's о, е, а read as 866 are ю, х, р).
constexpr double kRareLetter = 0.5;
// With no better page, the text reads badly when this share of it does.
constexpr double kReadsBadly = 0.4;
// The bytes of the sample that the second round of candidates reads.
constexpr size_t kSecondRoundBytes = size_t{16} << 10;
// Multi-byte sequences that make a short sample UTF-8, with no malformed one.
constexpr size_t kUtf8Sequences = 3;

// The candidates, in two rounds. The first holds the pages users meet most;
// the second, tried only when none of those reads the sample much better,
// every other single-byte page the tool reads. The second round is apart
// because the scores know Cyrillic best: Cyrillic text reads as cleanly in a
// Greek page, and any text in Thai, which has no capitals, as in the page it
// is in. Within a round, of two pages that read the sample equally well, the
// later one is named (KOI8-U reads KOI8-R text as well, Latin-1 reads
// Windows-1252 text as well, 858 reads 850's).
constexpr CodePage kFirstRound[] = {CodePage::k866, CodePage::k1251, CodePage::kKoi8r, CodePage::k437,
                                    CodePage::k850, CodePage::k1252, CodePage::kUtf8};
constexpr CodePage kSecondRound[] = {
    CodePage::k858,  CodePage::k860,  CodePage::k861,  CodePage::k863,  CodePage::k865,  CodePage::kLatin1,
    CodePage::kKoi8u, CodePage::k775, CodePage::k1258, CodePage::k1257, CodePage::k1256, CodePage::k862,
    CodePage::k1255, CodePage::k857,  CodePage::k1254, CodePage::k869,  CodePage::k737,  CodePage::k1253,
    CodePage::k852,  CodePage::k1250, CodePage::k874};

enum class Script : uint8_t { kNone, kLatin, kCyrillic, kGreek, kOther };

// The small Cyrillic letters that make up most of Russian and Ukrainian text.
bool IsCommonCyrillic(uint32_t cp) {
  static const char16_t kCommon[] = u"оеаинтсрвлкмдпуяыьгзбіч";
  for (char16_t c : kCommon)
    if (c == cp) return true;
  return false;
}

// Latin Extended-A pairs a capital with its small letter, the capital even
// up to U+0137 and from U+014A to U+0177, odd from U+0139 to U+0148 (Ł, Ń)
// and from U+0179 to U+017E (Ź, Ż); U+0178 is Ÿ.
bool IsLatinExtendedUpper(uint32_t cp) {
  if (cp < 0x0100 || cp > 0x017E || cp == 0x0138 || cp == 0x0149) return false;
  if (cp == 0x0178) return true;
  const bool odd_capitals = (cp >= 0x0139 && cp <= 0x0148) || cp >= 0x0179;
  return (cp % 2 == 1) == odd_capitals;
}

bool IsUpper(uint32_t cp) {
  return (cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x0400 && cp <= 0x042F) ||
         (cp >= 0x0391 && cp <= 0x03AB) || IsLatinExtendedUpper(cp);
}

Script ScriptOf(uint32_t cp) {
  if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) return Script::kLatin;
  if ((cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) || cp == 0xAA || cp == 0xBA) return Script::kLatin;
  if (cp >= 0x0400 && cp <= 0x04FF) return Script::kCyrillic;
  if (cp >= 0x0370 && cp <= 0x03FF) return Script::kGreek;
  if ((cp >= 0x0590 && cp <= 0x06FF) || (cp >= 0x0E00 && cp <= 0x0E7F)) return Script::kOther;  // Hebrew, Arabic, Thai
  return Script::kNone;
}

// A character of the sample with what the scores ask of it, found once: a
// single-byte page's 256 characters are classed before the sample is read.
struct Character {
  uint32_t cp;    // 0xFFFF: a byte or sequence that is no character
  bool high;      // from bytes above 0x7F
  bool upper;     // IsUpper(cp)
  Script script;  // ScriptOf(cp); kNone for 0xFFFF
  bool rare;      // a small Cyrillic letter that is not IsCommonCyrillic
};

Character Classed(uint32_t cp, bool high) {
  const bool rare = cp >= 0x0430 && cp <= 0x045F && !IsCommonCyrillic(cp);
  return Character{cp, high, IsUpper(cp), ScriptOf(cp), rare};
}

// The sample's characters as `page` reads them.
std::vector<Character> Read(const std::string& sample, CodePage page) {
  std::vector<Character> out(sample.size());
  Character* next = out.data();
  if (page != CodePage::kUtf8) {
    const uint16_t* upper = InfoOf(page).upper;
    Character table[256];
    for (unsigned c = 0; c < 256; ++c) table[c] = Classed(c < 0x80 ? c : upper[c - 0x80], c >= 0x80);
    for (unsigned char c : sample) *next++ = table[c];
    return out;
  }
  // A sequence as RepairUtf8 reads it: one that it would repair is a byte
  // that is no character.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(sample.data());
  for (size_t i = 0; i < sample.size();) {
    uint32_t cp = 0;
    const size_t len = Utf8DecodeStrict(bytes + i, sample.size() - i, &cp);
    if (len == 0) {
      *next++ = Classed(0xFFFF, true);
      ++i;
      continue;
    }
    *next++ = Classed(cp, len > 1);
    i += len;
  }
  out.resize(static_cast<size_t>(next - out.data()));
  return out;
}

// The characters above 0x7F that read badly, and how many there are.
struct Badness {
  double bad = 0;
  size_t high = 0;
};

Badness BadnessOf(const std::string& sample, CodePage page) {
  const std::vector<Character> text = Read(sample, page);
  size_t high = 0;
  double bad = 0;
  // Words: runs of letters. A word holding a letter from above 0x7F is bad
  // when it mixes alphabets or has a capital after a small letter.
  size_t begin = 0;
  auto end_word = [&](size_t end) {
    bool any_high = false, mixed = false, capital_inside = false;
    size_t ascii_letters = 0;
    Script script = Script::kNone;
    for (size_t i = begin; i < end; ++i) {
      any_high = any_high || text[i].high;
      if (!text[i].high) ++ascii_letters;
      const Script s = text[i].script;
      if (script == Script::kNone) script = s;
      else if (s != script) mixed = true;
      if (i > begin && text[i].upper && !text[i - 1].upper) capital_inside = true;
    }
    // Latin words hold ASCII letters: three or more letters above 0x7F and
    // none below are another alphabet (Greek, Cyrillic) read as accented
    // Latin letters, each of them a bad one.
    if (script == Script::kLatin && !mixed && ascii_letters == 0 && end - begin >= 3) {
      bad += static_cast<double>(end - begin);
      return;
    }
    if (any_high && (mixed || capital_inside)) bad += 1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const bool letter = text[i].script != Script::kNone;
    if (text[i].high) {
      ++high;
      if (!letter) bad += 1;
      else if (text[i].rare) bad += kRareLetter;
    }
    if (!letter) {
      end_word(i);
      begin = i + 1;
    }
  }
  end_word(text.size());
  return Badness{bad, high};
}

}  // namespace

double BadShare(const std::string& sample, CodePage page) {
  if (InfoOf(page).upper == nullptr && page != CodePage::kUtf8) return -1;
  const Badness b = BadnessOf(sample, page);
  if (b.high < kEnoughCharacters) return -1;
  return b.bad / static_cast<double>(b.high);
}

bool LooksLikeUtf8(const std::string& sample) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(sample.data());
  size_t sequences = 0;
  for (size_t i = 0; i < sample.size();) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t cp = 0;
    const size_t len = Utf8DecodeStrict(bytes + i, sample.size() - i, &cp);
    if (len < 2) return false;
    ++sequences;
    i += len;
  }
  if (sequences < kUtf8Sequences) return false;
  // Well-formed, and letters: 866's р-я before two of its small letters make
  // well-formed sequences too, of characters no text holds.
  const Badness b = BadnessOf(sample, CodePage::kUtf8);
  return b.bad < kBadInUse * static_cast<double>(b.high);
}

CodePageGuess GuessCodePage(const std::string& sample, CodePage in_use) {
  CodePageGuess guess;
  if (in_use != CodePage::kUtf8 && LooksLikeUtf8(sample)) {
    guess.better = CodePage::kUtf8;
    return guess;
  }
  double current = BadShare(sample, in_use);
  if (current < kBadInUse) return guess;
  auto round = [&](const auto& pages, const std::string& text) {
    double best_share = current / kBetterBy;
    for (CodePage page : pages) {
      if (page == in_use) continue;
      const double share = BadShare(text, page);
      if (share >= 0 && share <= best_share) {
        guess.better = page;
        best_share = share;
      }
    }
  };
  round(kFirstRound, sample);
  if (!guess.better) {
    // The second round's 21 pages read the sample's first 16 KB only (the page
    // in use scored on the same bytes), so that text that no page reads well
    // costs about twice what the first round does, not four times; a head
    // with too few characters above 0x7F to tell leaves the whole sample.
    const std::string head = sample.substr(0, kSecondRoundBytes);
    const double head_share = head.size() < sample.size() ? BadShare(head, in_use) : -1;
    if (head_share >= 0) current = head_share;
    if (current >= kBadInUse) round(kSecondRound, head_share >= 0 ? head : sample);
  }
  guess.reads_badly = !guess.better && current >= kReadsBadly;
  return guess;
}

std::optional<CodePage> BetterCodePage(const std::string& sample, CodePage in_use) {
  return GuessCodePage(sample, in_use).better;
}



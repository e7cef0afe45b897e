#include "text/codepage_guess.h"

#include <string_view>
#include <unordered_map>
#include <utility>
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
  static const uint64_t kCommon = [] {  // a bit a letter from U+0430
    uint64_t bits = 0;
    for (char16_t c : u"оеаинтсрвлкмдпуяыьгзбіч")
      if (c >= 0x0430) bits |= uint64_t{1} << (c - 0x0430);
    return bits;
  }();
  return cp >= 0x0430 && cp < 0x0470 && (kCommon >> (cp - 0x0430) & 1) != 0;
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
  bool high;      // from bytes above 0x7F
  bool upper;     // IsUpper(cp)
  Script script;  // ScriptOf(cp); kNone for a byte that is no character
  bool rare;      // a small Cyrillic letter that is not IsCommonCyrillic
};

Character Classed(uint32_t cp, bool high) {
  const bool rare = cp >= 0x0430 && cp <= 0x045F && !IsCommonCyrillic(cp);
  return Character{high, IsUpper(cp), ScriptOf(cp), rare};
}

// The characters above 0x7F that read badly, and how many there are.
struct Badness {
  double bad = 0;
  size_t high = 0;
};

// Counts the badness as the characters go by, in halves (whole numbers, so
// that sums and multiples are exact).
class BadnessCounter {
 public:
  void Add(const Character& c) {
    const bool letter = c.script != Script::kNone;
    if (c.high) {
      ++high_;
      halves_ += !letter ? 2 : c.rare ? static_cast<uint64_t>(2 * kRareLetter) : 0;
    }
    if (!letter) {
      EndWord();
      return;
    }
    if (length_ == 0) script_ = c.script;
    else if (c.script != script_) mixed_ = true;
    if (length_ > 0 && c.upper && !previous_upper_) capital_inside_ = true;
    any_high_ = any_high_ || c.high;
    ascii_letters_ += c.high ? 0 : 1;
    previous_upper_ = c.upper;
    ++length_;
  }
  // The counts so far, the last word ended; `times` times over.
  void AddTo(uint64_t times, uint64_t* halves, uint64_t* high) {
    EndWord();
    *halves += times * halves_;
    *high += times * high_;
  }

 private:
  // Words: runs of letters. A word holding a letter from above 0x7F is bad
  // when it mixes alphabets or has a capital after a small letter. Latin
  // words hold ASCII letters: three or more letters above 0x7F and none
  // below are another alphabet (Greek, Cyrillic) read as accented Latin
  // letters, each of them a bad one.
  void EndWord() {
    if (script_ == Script::kLatin && !mixed_ && ascii_letters_ == 0 && length_ >= 3) halves_ += 2 * length_;
    else if (any_high_ && (mixed_ || capital_inside_)) halves_ += 2;
    length_ = ascii_letters_ = 0;
    script_ = Script::kNone;
    any_high_ = mixed_ = capital_inside_ = previous_upper_ = false;
  }

  uint64_t halves_ = 0;
  uint64_t high_ = 0;
  uint64_t length_ = 0;
  uint64_t ascii_letters_ = 0;
  Script script_ = Script::kNone;
  bool any_high_ = false, mixed_ = false, capital_inside_ = false, previous_upper_ = false;
};

bool IsAsciiLetter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// What the scores read of a sample: its pieces between the ASCII bytes that
// are no letters, each distinct piece once with how often it occurs. Every
// page reads ASCII as ASCII, so such a byte is no letter and no character
// above 0x7F in any of them: it ends a word, and the score of the sample is
// the sum of its pieces' scores. A piece of ASCII letters alone scores
// nothing and is left out. Text repeats its words, so each page reads far
// fewer bytes than the sample holds.
using Pieces = std::vector<std::pair<std::string_view, uint64_t>>;

Pieces PiecesOf(const std::string& sample) {
  std::unordered_map<std::string_view, uint64_t> counts;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(sample.data());
  const size_t n = sample.size();
  for (size_t i = 0; i < n;) {
    while (i < n && bytes[i] < 0x80 && !IsAsciiLetter(bytes[i])) ++i;
    const size_t begin = i;
    bool high = false;
    for (; i < n && (bytes[i] >= 0x80 || IsAsciiLetter(bytes[i])); ++i) high = high || bytes[i] >= 0x80;
    if (high) ++counts[std::string_view(sample.data() + begin, i - begin)];
  }
  return {counts.begin(), counts.end()};
}

// Counts `text` as UTF-8 reads it: a sequence as RepairUtf8 reads it, one
// that it would repair a byte that is no character. A sequence of more than
// one byte lies within a piece (its bytes are all above 0x7F), so a piece
// reads as it does in the whole sample.
void CountUtf8(std::string_view text, BadnessCounter* counter) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    uint32_t cp = 0;
    const size_t len = Utf8DecodeStrict(bytes + i, n - i, &cp);
    counter->Add(len == 0 ? Classed(0xFFFF, true) : Classed(cp, len > 1));
    i += len == 0 ? 1 : len;
  }
}

// The sample's characters as `page` reads them, scored piece by piece.
Badness PiecesBadness(const Pieces& pieces, CodePage page) {
  uint64_t halves = 0, high = 0;
  if (page == CodePage::kUtf8) {
    for (const auto& [piece, times] : pieces) {
      BadnessCounter counter;
      CountUtf8(piece, &counter);
      counter.AddTo(times, &halves, &high);
    }
    return Badness{static_cast<double>(halves) / 2, high};
  }
  const uint16_t* upper = InfoOf(page).upper;
  Character table[256];
  for (unsigned c = 0; c < 256; ++c) table[c] = Classed(c < 0x80 ? c : upper[c - 0x80], c >= 0x80);
  for (const auto& [piece, times] : pieces) {
    BadnessCounter counter;
    for (unsigned char c : piece) counter.Add(table[c]);
    counter.AddTo(times, &halves, &high);
  }
  return Badness{static_cast<double>(halves) / 2, high};
}

// BadShare, the sample's pieces found already.
double BadShareOf(const Pieces& pieces, CodePage page) {
  if (InfoOf(page).upper == nullptr && page != CodePage::kUtf8) return -1;
  const Badness b = PiecesBadness(pieces, page);
  if (b.high < kEnoughCharacters) return -1;
  return b.bad / static_cast<double>(b.high);
}

}  // namespace

double BadShare(const std::string& sample, CodePage page) {
  return BadShareOf(PiecesOf(sample), page);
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
  BadnessCounter counter;
  CountUtf8(sample, &counter);
  uint64_t halves = 0, high = 0;
  counter.AddTo(1, &halves, &high);
  return static_cast<double>(halves) / 2 < kBadInUse * static_cast<double>(high);
}

CodePageGuess GuessCodePage(const std::string& sample, CodePage in_use) {
  CodePageGuess guess;
  if (in_use != CodePage::kUtf8 && LooksLikeUtf8(sample)) {
    guess.better = CodePage::kUtf8;
    return guess;
  }
  const Pieces pieces = PiecesOf(sample);
  double current = BadShareOf(pieces, in_use);
  if (current < kBadInUse) return guess;
  auto round = [&](const auto& pages, const Pieces& text_pieces) {
    double best_share = current / kBetterBy;
    for (CodePage page : pages) {
      if (page == in_use) continue;
      const double share = BadShareOf(text_pieces, page);
      if (share >= 0 && share <= best_share) {
        guess.better = page;
        best_share = share;
      }
    }
  };
  round(kFirstRound, pieces);
  if (!guess.better) {
    // The second round's 21 pages read the sample's first 16 KB only (the page
    // in use scored on the same bytes), so that text that no page reads well
    // costs about twice what the first round does, not four times; a head
    // with too few characters above 0x7F to tell leaves the whole sample.
    const std::string head = sample.substr(0, kSecondRoundBytes);
    const Pieces head_pieces = head.size() < sample.size() ? PiecesOf(head) : Pieces();
    const double head_share = head.size() < sample.size() ? BadShareOf(head_pieces, in_use) : -1;
    if (head_share >= 0) current = head_share;
    if (current >= kBadInUse) round(kSecondRound, head_share >= 0 ? head_pieces : pieces);
  }
  guess.reads_badly = !guess.better && current >= kReadsBadly;
  return guess;
}

std::optional<CodePage> BetterCodePage(const std::string& sample, CodePage in_use) {
  return GuessCodePage(sample, in_use).better;
}



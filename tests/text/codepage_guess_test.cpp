// The code page guess: the swaps users meet (Windows-1251 read as 866 and
// the reverse, UTF-8 read as either, KOI8-R, Latin text), and silence on
// ASCII, short samples, capitals and the right code page.
#include "text/codepage_guess.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "iconv_text.h"

namespace {

// `utf8` in the code page iconv knows as `to`.
std::string In(const std::string& utf8, const char* to) { return Iconv(to, "UTF-8", utf8).value(); }

const char kRussian[] =
    "Иванов Петр Сергеевич, г. Москва, ул. Садовая, д. 12, кв. 45; Сидорова Анна Ивановна, "
    "Санкт-Петербург, Невский проспект 100; примечание: оплачено полностью, договор N 15 от марта";
const char kUkrainian[] = "Борщагівська вулиця, будинок 5; Київ, Шевченківський район, їжак і ґанок; Європейська площа";
const char kFrench[] =
    "Société Générale, rue de l'Église 12, Orléans; café crème, élève, à côté, Noël, garçon, "
    "déjà vu, Hélène Dupré, préfecture, théâtre";
const char kGerman[] = "Müller GmbH, Straße 5, München; Größe, Übersicht, Bäckerei Schröder, Düsseldorf, Öl, Fähre";

std::string Times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s + " ";
  return out;
}

TEST(BetterCodePage, TheSwapsUsersMeet) {
  struct Case {
    const char* name;
    std::string sample;
    CodePage in_use;
    std::optional<CodePage> better;
  };
  const std::string russian = Times(kRussian, 3);
  const Case cases[] = {
      {"1251 read as 866", In(russian, "CP1251"), CodePage::k866, CodePage::k1251},
      {"866 read as 1251", In(russian, "CP866"), CodePage::k1251, CodePage::k866},
      {"Ukrainian 1251 read as 866", In(Times(kUkrainian, 3), "CP1251"), CodePage::k866, CodePage::k1251},
      {"UTF-8 read as 866", russian, CodePage::k866, CodePage::kUtf8},
      {"UTF-8 read as 1251", russian, CodePage::k1251, CodePage::kUtf8},
      {"KOI8-R read as 866", In(russian, "KOI8-R"), CodePage::k866, CodePage::kKoi8r},
      {"French 1252 read as 866", In(Times(kFrench, 3), "CP1252"), CodePage::k866, CodePage::k1252},
      {"German 850 read as 866", In(Times(kGerman, 4), "CP850"), CodePage::k866, CodePage::k850},
      // No line: the right code page, ASCII, too short, all capitals.
      {"866 read as 866", In(russian, "CP866"), CodePage::k866, std::nullopt},
      {"1251 read as 1251", In(russian, "CP1251"), CodePage::k1251, std::nullopt},
      {"UTF-8 read as UTF-8", russian, CodePage::kUtf8, std::nullopt},
      {"KOI8-R read as KOI8-R", In(russian, "KOI8-R"), CodePage::kKoi8r, std::nullopt},
      {"1252 read as 1252", In(Times(kFrench, 3), "CP1252"), CodePage::k1252, std::nullopt},
      {"ASCII", Times("Ivanov Petr, Moscow, 12 Sadovaya st., apt. 45", 50), CodePage::k866, std::nullopt},
      {"a short 1251 text", In("Иван Петров", "CP1251"), CodePage::k866, std::nullopt},
      {"capitals in 866", In(Times("ИВАНОВ ПЕТР СЕРГЕЕВИЧ МОСКВА САДОВАЯ 12", 10), "CP866"), CodePage::k866, std::nullopt},
      {"capitals in 1251", In(Times("ИВАНОВ ПЕТР СЕРГЕЕВИЧ МОСКВА САДОВАЯ 12", 10), "CP1251"), CodePage::k1251,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BetterCodePage(c.sample, c.in_use), c.better)
        << "in use " << BadShare(c.sample, c.in_use) << ", 866 " << BadShare(c.sample, CodePage::k866) << ", 1251 "
        << BadShare(c.sample, CodePage::k1251) << ", KOI8-R " << BadShare(c.sample, CodePage::kKoi8r) << ", UTF-8 "
        << BadShare(c.sample, CodePage::kUtf8);
  }
}

const char kThai[] =
    "ประเทศไทย กรุงเทพมหานคร ถนนสุขุมวิท 21 บริษัท จำกัด สาขาเชียงใหม่ โรงเรียนภาษาไทย "
    "ตำบลในเมือง อำเภอเมือง จังหวัดขอนแก่น";
const char kPolish[] = "Zażółć gęślą jaźń; Łódź, ulica Świętokrzyska 5, Gdańsk, Wrocław, Kraków, Częstochowa";
const char kGreek[] = "Αθήνα, οδός Ερμού 12; Θεσσαλονίκη, πλατεία Αριστοτέλους; Ελληνική Δημοκρατία, Πειραιάς";

// The second round of candidates: every single-byte page the tool reads, for
// text that none of the pages users meet most reads well; and silence where
// a page of the first round is right (Cyrillic reads as cleanly in Greek
// 737, and anything in Thai, which has no capitals).
TEST(BetterCodePage, EverySingleBytePageIsACandidate) {
  struct Case {
    const char* name;
    std::string sample;
    CodePage in_use;
    std::optional<CodePage> better;
  };
  const Case cases[] = {
      {"Thai 874 read as 866", In(Times(kThai, 2), "CP874"), CodePage::k866, CodePage::k874},
      {"Thai 874 read as 1251", In(Times(kThai, 2), "CP874"), CodePage::k1251, CodePage::k874},
      {"Greek 1253 read as 866", In(Times(kGreek, 3), "CP1253"), CodePage::k866, CodePage::k1253},
      {"Polish 1250 read as 1252", In(Times(kPolish, 4), "CP1250"), CodePage::k1252, CodePage::k1250},
      {"Polish 852 read as 866", In(Times(kPolish, 4), "CP852"), CodePage::k866, CodePage::k852},
      {"Thai 874 read as 874", In(Times(kThai, 2), "CP874"), CodePage::k874, std::nullopt},
      {"Greek 1253 read as 1253", In(Times(kGreek, 3), "CP1253"), CodePage::k1253, std::nullopt},
      {"Polish 1250 read as 1250", In(Times(kPolish, 4), "CP1250"), CodePage::k1250, std::nullopt},
      {"866 read as 1251 is not Greek", In(Times(kRussian, 3), "CP866"), CodePage::k1251, CodePage::k866},
      {"1251 read as 866 is not Thai", In(Times(kUkrainian, 3), "CP1251"), CodePage::k866, CodePage::k1251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CodePageGuess guess = GuessCodePage(c.sample, c.in_use);
    EXPECT_EQ(guess.better, c.better) << "in use " << BadShare(c.sample, c.in_use);
    EXPECT_FALSE(guess.reads_badly);
  }
}

// UTF-8 at any length: a few well-formed multi-byte sequences of letters and
// no malformed one (a two-record table of names); not for fewer sequences,
// one malformed byte, or code page 866 text whose bytes happen to make
// well-formed sequences of characters no text holds.
TEST(BetterCodePage, Utf8InAShortSample) {
  struct Case {
    const char* name;
    std::string sample;
    CodePage in_use;
    std::optional<CodePage> better;
  };
  const Case cases[] = {
      {"two names read as 866", "Иван Петров       Анна  ", CodePage::k866, CodePage::kUtf8},
      {"two names read as 1251", "Иван Петров Анна", CodePage::k1251, CodePage::kUtf8},
      {"three letters", "Ёж и", CodePage::k437, CodePage::kUtf8},
      {"Thai in UTF-8", "ไทย", CodePage::k874, CodePage::kUtf8},
      {"two letters", "Ёж", CodePage::k866, std::nullopt},
      {"one malformed byte", "Иван Петров \xD0", CodePage::k866, std::nullopt},
      {"a lone continuation byte", "Иван \x80 Петров", CodePage::k866, std::nullopt},
      {"866 bytes that are well-formed UTF-8", In("рай рай рай рай", "CP866"), CodePage::k866, std::nullopt},
      {"signs only", "— — — «»", CodePage::k866, std::nullopt},
      {"UTF-8 read as UTF-8", "Иван Петров", CodePage::kUtf8, std::nullopt},
      {"ASCII", "Ivan Petrov", CodePage::k866, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BetterCodePage(c.sample, c.in_use), c.better);
  }
}

// Text that reads badly in the page in use and better in none: random bytes,
// and text in a code page the tool does not read (Mazovia, Polish DOS text
// by some other writers, read as 866 here). Text that reads well, or that
// another page reads much better, is not said to read badly.
TEST(BetterCodePage, TextThatReadsBadlyEverywhere) {
  std::mt19937 rng(11);
  std::string noise(4000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  EXPECT_TRUE(GuessCodePage(noise, CodePage::k866).reads_badly);
  EXPECT_TRUE(GuessCodePage(noise, CodePage::k1251).reads_badly);
  // Polish in Mazovia: 437 with the Polish letters in place of some others.
  const std::pair<const char*, char> mazovia[] = {
      {"ą", '\x86'}, {"ć", '\x8D'}, {"ę", '\x91'}, {"ł", '\x92'}, {"ń", '\xA4'}, {"ó", '\xA2'},
      {"ś", '\x9E'}, {"ź", '\xA6'}, {"ż", '\xA7'}, {"Ł", '\x9C'}, {"Ś", '\x98'}, {"Ż", '\xA1'}};
  std::string polish = Times(kPolish, 4);
  for (const auto& [letter, byte] : mazovia) {
    for (size_t at = polish.find(letter); at != std::string::npos; at = polish.find(letter, at + 1))
      polish.replace(at, std::string(letter).size(), 1, byte);
  }
  const CodePageGuess guess = GuessCodePage(polish, CodePage::k866);
  EXPECT_EQ(guess.better, std::nullopt);
  EXPECT_TRUE(guess.reads_badly);
  const std::string russian = Times(kRussian, 3);
  for (const auto& [sample, page] : {std::pair{In(russian, "CP866"), CodePage::k866},
                                     std::pair{In(russian, "CP1251"), CodePage::k1251},
                                     std::pair{In(Times(kThai, 2), "CP874"), CodePage::k874},
                                     std::pair{In(russian, "CP1251"), CodePage::k866}}) {
    EXPECT_FALSE(GuessCodePage(sample, page).reads_badly) << InfoOf(page).name;
  }
}

// The share of bad characters, exactly: every occurrence of a repeated word
// counts; the ASCII bytes that are no letters (blanks, digits, punctuation)
// end a word in every page; a byte above 0x7F that is no letter ends one too;
// a UTF-8 sequence cut short at a word's end is no character. Each sample has
// 48 to 60 characters above 0x7F, enough to tell.
TEST(BadShare, CountsEveryWordWhereverItEnds) {
  struct Case {
    const char* name;
    std::string sample;
    CodePage page;
    double share;
  };
  const std::string test = In("тест", "CP1251"), capital = In("теСт", "CP1251"), te = In("те", "CP1251"),
                    st = In("Ст", "CP1251"), rare = In("тэст", "CP1251");
  const Case cases[] = {
      {"5 of 12 words with a capital inside", Times(capital, 5) + Times(test, 7), CodePage::k1251, 5.0 / 48},
      {"the same, the words shuffled", Times(test + " " + capital, 5) + Times(test, 2), CodePage::k1251, 5.0 / 48},
      {"a digit ends the word", Times(te + "1" + st, 12), CodePage::k1251, 0},
      {"a comma ends the word", Times(te + "," + st, 12), CodePage::k1251, 0},
      {"an ASCII letter does not", Times(te + "x" + st, 12), CodePage::k1251, 12.0 / 48},
      {"a byte that is no character ends it", Times(te + "\x98" + st, 12), CodePage::k1251, 12.0 / 60},
      {"a rare letter counts half", Times(rare, 6) + Times(test, 6), CodePage::k1251, 3.0 / 48},
      {"Latin letters above 0x7F alone", Times("\xE9\xE8\xE0\xE9", 12), CodePage::k1252, 1},
      {"and beside an ASCII letter", Times("\xE9\xE8\xE0\xE9x", 12), CodePage::k1252, 0},
      {"UTF-8 cut short at a word's end", Times("тест\xD0", 6) + Times("тест", 6), CodePage::kUtf8, 6.0 / 54},
      {"the same at the sample's end", Times("тест", 12) + "\xD0", CodePage::kUtf8, 1.0 / 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(BadShare(c.sample, c.page), c.share);
  }
}

// Random bytes read well in no code page: no line, whatever is in use.
TEST(BetterCodePage, NoiseNamesNone) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::string noise(2000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    for (CodePage in_use : {CodePage::k866, CodePage::k1251, CodePage::k1252}) {
      EXPECT_EQ(BetterCodePage(noise, in_use), std::nullopt) << round;
    }
  }
}

}  // namespace

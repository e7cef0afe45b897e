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

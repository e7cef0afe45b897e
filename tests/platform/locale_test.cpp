// The locale's say in the tool's lines: the language and the UTF-8 test of a
// locale name, for the names users set.
#include "platform/locale.h"

#include <gtest/gtest.h>

namespace {

// Empty, C and POSIX names count as Russian, and so do the ru, uk and be languages. Matching is
// exact and case-sensitive, so "c" and "rus" give English.
TEST(Locale, LanguageOfTheName) {
  struct Case {
    const char* name;
    msg::Language language;
  };
  const Case cases[] = {
      {"", msg::Language::kRussian},          {"C", msg::Language::kRussian},
      {"POSIX", msg::Language::kRussian},     {"C.UTF-8", msg::Language::kRussian},
      {"ru_RU.UTF-8", msg::Language::kRussian}, {"ru_RU.CP866", msg::Language::kRussian},
      {"ru", msg::Language::kRussian},        {"uk_UA.KOI8-U", msg::Language::kRussian},
      {"be_BY@latin", msg::Language::kRussian}, {"en_US.UTF-8", msg::Language::kEnglish},
      {"de_DE@euro", msg::Language::kEnglish}, {"th_TH.TIS-620", msg::Language::kEnglish},
      {"rus", msg::Language::kEnglish},       {"Russian_Russia.866", msg::Language::kEnglish},
      {"c", msg::Language::kEnglish},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOfLocale(c.name), c.language) << c.name;
}

// Only a codeset after a dot counts, matched in any case with or without the hyphen, and a
// trailing @modifier is allowed. A bare "UTF-8" or "@utf8" does not count.
TEST(Locale, NameSaysUtf8) {
  for (const char* name : {"C.UTF-8", "en_US.utf8", "ru_RU.UTF-8@latin", "de_DE.Utf-8"})
    EXPECT_TRUE(LocaleNameSaysUtf8(name)) << name;
  for (const char* name : {"", "C", "POSIX", "ru_RU.CP866", "ru_RU.KOI8-R", "en_US", "UTF-8", "de_DE@utf8"})
    EXPECT_FALSE(LocaleNameSaysUtf8(name)) << name;
}

}  // namespace

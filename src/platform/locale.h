// The locale's say in the tool's lines: their language and whether they are
// UTF-8, read from the names in LC_ALL, LC_MESSAGES, LC_CTYPE and LANG.
//
// Contract: pure functions of a locale name ("ru_RU.UTF-8", "C", "de_DE@euro"),
// except FirstLocaleVariable, which reads the environment. The language is
// Russian for ru, uk and be, and for C, POSIX or no name at all, where the
// tool's lines are the Russian ones byte for byte; English for every other.
#pragma once

#include <initializer_list>
#include <string>

#include "base/messages.h"

// The value of the first of `names` that is set and not empty; "" when none.
std::string FirstLocaleVariable(std::initializer_list<const char*> names);

// The language of the lines for a locale name (from LC_ALL, LC_MESSAGES, LANG).
msg::Language LanguageOfLocale(const std::string& name);

// Whether a locale name says UTF-8 ("C.UTF-8", "en_US.utf8"), for a locale
// the system does not have and cannot ask.
bool LocaleNameSaysUtf8(const std::string& name);

/*
 * Reads locale names: the first set variable, the language before any "_", "." or "@", and whether
 * the codeset after the dot, lowercased and without dashes, is utf8.
 */
#include "platform/locale.h"

#include <cctype>
#include <cstdlib>

std::string FirstLocaleVariable(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

msg::Language LanguageOfLocale(const std::string& name) {
  // "ru_RU.UTF-8" gives "ru"; "" and "C.UTF-8" give "" and "C", both Russian.
  const std::string language = name.substr(0, name.find_first_of("_.@"));
  for (const char* russian : {"", "C", "POSIX", "ru", "uk", "be"})
    if (language == russian) return msg::Language::kRussian;
  return msg::Language::kEnglish;
}

bool LocaleNameSaysUtf8(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  std::string codeset;
  // The codeset runs from after the dot to an "@" or the end: "en_US.UTF-8@euro" gives "utf8".
  for (char c : name.substr(dot + 1, name.find('@', dot) - dot - 1))
    if (c != '-') codeset += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return codeset == "utf8";
}

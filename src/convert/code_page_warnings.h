// The warnings of a table's code page, in the layouts for the server, which
// read every code page: a language driver byte that names none the tool
// knows (the text is read as 866), and a sample of the text that reads much
// better in another page, or badly in every one.
//
// Contract: the warnings are looked for once a table, when it is opened, on
// its first records' text; Lines() gives them in the run's language, and
// --strict refuses a table with the first line unless --codepage gave the
// code page. The packed layout has none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert.h"

// The text reads much better in another code page than in the one in use,
// or (no better one) badly in the one in use and in every other.
struct CodePageDoubt {
  CodePage in_use;
  std::optional<CodePage> better;
};

struct CodePageWarnings {
  std::optional<uint8_t> unknown_driver;
  std::optional<CodePageDoubt> doubt;
  // The lines, in the run's language.
  std::vector<std::string> Lines() const;
};

// The warnings of an opened table (none in the packed layout); `given`: the
// code page came from --codepage, so its driver byte is not looked at.
CodePageWarnings CheckCodePage(const OpenedTable& table, Layout layout, bool given);

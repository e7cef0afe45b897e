// Whether a table's text reads better in another code page than the one it
// is read in: a guess that only ever warns, never decides.
//
// Contract: pure functions of the sample. Each code page is scored by what
// its reading of the sample's bytes above 0x7F makes: signs that are no
// letters (box drawing, symbols, bytes with no character, broken UTF-8),
// words that mix alphabets, and words with a capital after a small letter.
// Another page is named only when the sample has enough such bytes and that
// page's reading is far cleaner than the page in use; a sample that is short,
// plain ASCII or ambiguous names none.
#pragma once

#include <optional>
#include <string>

#include "text/codepage.h"

// The code page among 866, 1251, KOI8-R, 437, 850, 1252 and UTF-8 that the
// sample reads as much better than in `in_use`, if any.
std::optional<CodePage> BetterCodePage(const std::string& sample, CodePage in_use);

// The share (0 to 1) of the sample's characters above 0x7F that read badly in
// `page`; -1 when there are too few of them to tell.
double BadShare(const std::string& sample, CodePage page);

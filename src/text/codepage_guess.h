// Whether a table's text reads better in another code page than the one it
// is read in: a guess that only ever warns, never decides.
//
// Contract: pure functions of the sample. Each code page is scored by what
// its reading of the sample's bytes above 0x7F makes: signs that are no
// letters (box drawing, symbols, bytes with no character, broken UTF-8),
// words that mix alphabets, and words with a capital after a small letter.
// Another page is named only when the sample has enough such bytes and that
// page's reading is far cleaner than the page in use; a sample that is short,
// plain ASCII or ambiguous names none. A sample that reads very badly in the
// page in use and no better in any other is said to read badly.
#pragma once

#include <optional>
#include <string>

#include "text/codepage.h"

// What the guess says of a sample read in one code page.
struct CodePageGuess {
  std::optional<CodePage> better;  // a page the sample reads much better in
  bool reads_badly = false;        // no such page, but the sample reads badly in the one in use
};

// The guess for a sample read in `in_use`. The candidates are UTF-8 and every
// single-byte page the tool reads, the pages users meet most first (the rounds
// in codepage_guess.cpp). UTF-8 is
// named at any length when the sample holds a few well-formed multi-byte
// sequences of letters and no malformed one.
CodePageGuess GuessCodePage(const std::string& sample, CodePage in_use);

// GuessCodePage's better page.
std::optional<CodePage> BetterCodePage(const std::string& sample, CodePage in_use);

// Whether the sample holds at least a few well-formed multi-byte UTF-8
// sequences, no malformed one, and reads as letters in UTF-8.
bool LooksLikeUtf8(const std::string& sample);

// The share (0 to 1) of the sample's characters above 0x7F that read badly in
// `page`; -1 when there are too few of them to tell.
double BadShare(const std::string& sample, CodePage page);

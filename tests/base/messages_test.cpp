// Every text the tool prints, pinned byte for byte: the Russian lines as the
// console shows them in code page 866, the English ones as they are. The texts
// are part of the interface (scripts match them), so a change of a single byte
// has to change this table too.
#include "base/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "text/codepage.h"

namespace {

// One row of a byte table: a message as the program stores it and the exact bytes it must come out
// as; both language tables below use it, so a row reads the same way in either.
struct Case {
  // Points into a msg constant; for the Russian table it is the source text handed to
  // Cp866FromUtf8, for the English one it is compared as it stands.
  const char* text;
  // The expected bytes, spelled with hex escapes where they are not ASCII; a hex escape swallows
  // every hex digit after it, so a new row whose escape is followed by a digit or a letter a to f
  // has to split the literal there.
  const char* bytes;
};

// Each Russian text must convert to exactly its pinned bytes, so a failing row means either the
// text or the conversion changed; the row alone does not say which.
TEST(Messages, EveryRussianTextAsItsBytes) {
  // Rows follow the message list in msg, fragments included; rows such as kOutOfMemory and
  // kTableChanged are plain ASCII and expect the same bytes back, which pins that the conversion
  // leaves ASCII as it is. Leading and trailing blanks in fragments like kReportColumn or
  // kGuessStart are part of the bytes, since fragments are joined with names and numbers when
  // printed, as the refusal line in the report test joins kGuardOpen, a name, kGuardClose and
  // kSameAsData. A message missing from this list goes unchecked.
  const Case cases[] = {
      {msg::kNotSupported.ru, "? \x9D\xE2\xAE\xE2 dbf-\xE4\xAE\xE0\xAC\xA0\xE2 \xAD\xA5 \xAF\xAE\xA4\xA4\xA5\xE0\xA6\xA8\xA2\xA0\xA5\xE2\xE1\xEF."},
      {msg::kNotDbf.ru, "? \x9D\xE2\xAE \xAD\xA5 dbf-\xE4\xA0\xA9\xABy"},
      {msg::kNoDataName.ru, "\x8E\xE2\xE1\xE3\xE2\xE1\xE2\xA2\xEE\xE9\xA5\xA5 \xA8\xAC\xEF \xE0\xA5\xA7\xE3\xAB\xEC\xE2\xA8\xE0\xE3\xEE\xE9\xA5\xA3\xAE \xE4\xA0\xA9\xAB\xA0."},
      {msg::kNoScriptName.ru, "\x8E\xE2\xE1\xE3\xE2\xE1\xE2\xA2\xEE\xE9\xA5\xA5 \xA8\xAC\xEF \xE4\xA0\xA9\xAB\xA0 SQL-\xA7\xA0\xAF\xE0\xAE\xE1\xA0."},
      {msg::kSameAsTable.ru, "\x94\xA0\xA9\xAB \xE1\xAE\xA2\xAF\xA0\xA4\xA0\xA5\xE2 \xE1 \xA8\xE1\xE5\xAE\xA4\xAD\xAE\xA9 \xE2\xA0\xA1\xAB\xA8\xE6\xA5\xA9."},
      {msg::kSameAsData.ru, "\x94\xA0\xA9\xAB \xE1\xAE\xA2\xAF\xA0\xA4\xA0\xA5\xE2 \xE1 \xE0\xA5\xA7\xE3\xAB\xEC\xE2\xA8\xE0\xE3\xEE\xE9\xA8\xAC \xE4\xA0\xA9\xAB\xAE\xAC."},
      {msg::kDone.ru, "! \x8F\xE0\xAE\xE6\xA5\xE1\xE1 \xA7\xA0\xA2\xA5\xE0\xE8\xA5\xAD."},
      {msg::kOutOfMemory.ru, "Out of memory"},
      {msg::kBadCodepage.ru, "\x8A\xAE\xA4\xAE\xA2\xA0\xEF \xE1\xE2\xE0\xA0\xAD\xA8\xE6\xA0 \xAD\xA5 \xAF\xAE\xA4\xA4\xA5\xE0\xA6\xA8\xA2\xA0\xA5\xE2\xE1\xEF; \xA4\xAE\xAF\xE3\xE1\xE2\xA8\xAC\xEB:"},
      {msg::kPackedCodepage.ru, "\x93\xAF\xA0\xAA\xAE\xA2\xA0\xAD\xAD\xEB\xA9 \xE4\xAE\xE0\xAC\xA0\xE2 \xE7\xA8\xE2\xA0\xA5\xE2 \xE2\xA5\xAA\xE1\xE2 \xE2\xAE\xAB\xEC\xAA\xAE \xA2 \xAA\xAE\xA4\xAE\xA2\xEB\xE5 \xE1\xE2\xE0\xA0\xAD\xA8\xE6\xA0\xE5 866 \xA8 1251; \xA4\xE0\xE3\xA3\xA8\xA5 - \xE1 --aligned \xA8\xAB\xA8 --load."},
      {msg::kBadCharset.ru, "\x8D\xA0\xA1\xAE\xE0 \xE1\xA8\xAC\xA2\xAE\xAB\xAE\xA2 \xAD\xA5 \xAF\xAE\xA4\xA4\xA5\xE0\xA6\xA8\xA2\xA0\xA5\xE2\xE1\xEF; \xA4\xAE\xAF\xE3\xE1\xE2\xA8\xAC\xEB:"},
      {msg::kCharsetNeedsLoad.ru, "--charset \xA7\xA0\xA4\xA0\xA5\xE2 \xAD\xA0\xA1\xAE\xE0 \xE1\xA8\xAC\xA2\xAE\xAB\xAE\xA2 \xE2\xA0\xA1\xAB\xA8\xE6\xEB, \xAA\xAE\xE2\xAE\xE0\xE3\xEE \xE1\xAE\xA7\xA4\xA0\xA5\xE2 --load."},
      {msg::kCharsetCannotHold.ru, "\x8D\xA0\xA1\xAE\xE0 \xE1\xA8\xAC\xA2\xAE\xAB\xAE\xA2 \xAD\xA5 \xA2\xAC\xA5\xE1\xE2\xA8\xE2 \xE2\xA5\xAA\xE1\xE2 \xE2\xA0\xA1\xAB\xA8\xE6\xEB: \xA4\xAB\xEF \xAD\xA5\xA5 \xA4\xAE\xAF\xE3\xE1\xE2\xA8\xAC\xEB UTF8 \xA8 \xA5\xA5 \xE1\xAE\xA1\xE1\xE2\xA2\xA5\xAD\xAD\xEB\xA9."},
      {msg::kBadTableName.ru, "\x88\xAC\xEF \xE2\xA0\xA1\xAB\xA8\xE6\xEB: \xAB\xA0\xE2\xA8\xAD\xE1\xAA\xA0\xEF \xA1\xE3\xAA\xA2\xA0, \xA7\xA0\xE2\xA5\xAC \xA1\xE3\xAA\xA2\xEB, \xE6\xA8\xE4\xE0\xEB, _ \xA8 $, \xAD\xA5 \xA4\xAB\xA8\xAD\xAD\xA5\xA5 27 \xA7\xAD\xA0\xAA\xAE\xA2."},
      {msg::kBadThreads.ru, "\x97\xA8\xE1\xAB\xAE \xAF\xAE\xE2\xAE\xAA\xAE\xA2: \xAE\xE2 1 \xA4\xAE 256."},
      {msg::kUnknownOption.ru, "\x8D\xA5\xA8\xA7\xA2\xA5\xE1\xE2\xAD\xEB\xA9 \xAA\xAB\xEE\xE7; \xA4\xAE\xAF\xE3\xE1\xE2\xA8\xAC\xEB:"},
      {msg::kExtraArgument.ru, "\x8B\xA8\xE8\xAD\xA8\xA9 \xA0\xE0\xA3\xE3\xAC\xA5\xAD\xE2: \xAF\xAE\xE1\xAB\xA5 \xE2\xA0\xA1\xAB\xA8\xE6\xEB, \xE4\xA0\xA9\xAB\xA0 \xA4\xA0\xAD\xAD\xEB\xE5 \xA8 \xA7\xA0\xAF\xE0\xAE\xE1\xA0 \xAD\xA8\xE7\xA5\xA3\xAE \xAD\xA5\xE2."},
      {msg::kUsage.ru, "\x82\xEB\xA7\xAE\xA2: dbfext [\xAA\xAB\xEE\xE7\xA8] \xE2\xA0\xA1\xAB\xA8\xE6\xA0.dbf \xA4\xA0\xAD\xAD\xEB\xA5.dat \xA7\xA0\xAF\xE0\xAE\xE1.sql (\xE1\xAF\xE0\xA0\xA2\xAA\xA0: dbfext --help)"},
      {msg::kNoColumns.ru, "? \x82 \xE2\xA0\xA1\xAB\xA8\xE6\xA5 \xAD\xA5\xE2 \xAF\xAE\xAB\xA5\xA9: \xE1\xA5\xE0\xA2\xA5\xE0\xE3 \xAD\xA5\xE7\xA5\xA3\xAE \xAE\xA1\xEA\xEF\xA2\xA8\xE2\xEC."},
      {msg::kRecordTooLong.ru, "? \x87\xA0\xAF\xA8\xE1\xEC \xA4\xAB\xA8\xAD\xAD\xA5\xA5 65535 \xA1\xA0\xA9\xE2: \xE1\xA5\xE0\xA2\xA5\xE0 \xAD\xA5 \xAE\xA1\xEA\xEF\xA2\xA8\xE2 \xE2\xA0\xAA\xE3\xEE \xE2\xA0\xA1\xAB\xA8\xE6\xE3."},
      {msg::kDataNameTooLong.ru, "\x88\xAC\xEF \xE4\xA0\xA9\xAB\xA0 \xA4\xA0\xAD\xAD\xEB\xE5 \xA4\xAB\xA8\xAD\xAD\xA5\xA5 255 \xA1\xA0\xA9\xE2: \xE1\xA5\xE0\xA2\xA5\xE0 \xA5\xA3\xAE \xAD\xA5 \xAF\xE0\xA8\xAC\xA5\xE2."},
      {msg::kDataNameNotCp866.ru, "\x88\xAC\xEF \xE4\xA0\xA9\xAB\xA0 \xA4\xA0\xAD\xAD\xEB\xE5 \xAD\xA5 \xA7\xA0\xAF\xA8\xE1\xA0\xE2\xEC \xA2 \xAA\xAE\xA4\xAE\xA2\xAE\xA9 \xE1\xE2\xE0\xA0\xAD\xA8\xE6\xA5 866, \xA2 \xAA\xAE\xE2\xAE\xE0\xAE\xA9 \xE1\xA5\xE0\xA2\xA5\xE0 \xE7\xA8\xE2\xA0\xA5\xE2 \xA7\xA0\xAF\xE0\xAE\xE1."},
      {msg::kTableChanged.ru, "The table changed during the run"},
      {msg::kNoMemoFile.ru, "Memo-\xE4\xA0\xA9\xAB \xAD\xA5 \xAD\xA0\xA9\xA4\xA5\xAD (--memo \x94\x80\x89\x8B \xE3\xAA\xA0\xA6\xA5\xE2 \xA5\xA3\xAE, --no-memo \xA7\xA0\xA3\xE0\xE3\xA7\xA8\xE2 \xA1\xA5\xA7 memo-\xAF\xAE\xAB\xA5\xA9)."},
      {msg::kMemosLeftOut.ru, "! Memo-\xAF\xAE\xAB\xEF \xAD\xA5 \xAF\xA5\xE0\xA5\xAD\xA5\xE1\xA5\xAD\xEB (--no-memo): \xA2 \xE2\xA0\xA1\xAB\xA8\xE6\xA5 \xAE\xAD\xA8 NULL."},
      {msg::kPiecesNeedAFile.ru, "\x94\xA0\xA9\xAB \xA4\xA0\xAD\xAD\xEB\xE5 \xE1 memo-\xAF\xAE\xAB\xEF\xAC\xA8 \xA4\xAE\xAB\xA6\xA5\xAD \xA1\xEB\xE2\xEC \xAE\xA1\xEB\xE7\xAD\xEB\xAC \xE4\xA0\xA9\xAB\xAE\xAC: \xE0\xEF\xA4\xAE\xAC \xE1 \xAD\xA8\xAC \xAF\xA8\xE8\xA5\xE2\xE1\xEF \xE4\xA0\xA9\xAB .memo."},
      {msg::kDataNotReadable.ru, "! \x94\xA0\xA9\xAB \xA4\xA0\xAD\xAD\xEB\xE5 \xAD\xA5 \xE7\xA8\xE2\xA0\xA5\xE2\xE1\xEF \xA4\xE0\xE3\xA3\xA8\xAC\xA8 \xAF\xAE\xAB\xEC\xA7\xAE\xA2\xA0\xE2\xA5\xAB\xEF\xAC\xA8: \xE1\xA5\xE0\xA2\xA5\xE0, \xE0\xA0\xA1\xAE\xE2\xA0\xEE\xE9\xA8\xA9 \xAE\xE2 \xA8\xAC\xA5\xAD\xA8 \xA4\xE0\xE3\xA3\xAE\xA3\xAE \xAF\xAE\xAB\xEC\xA7\xAE\xA2\xA0\xE2\xA5\xAB\xEF, \xA5\xA3\xAE \xAD\xA5 \xAF\xE0\xAE\xE7\xE2\xA5\xE2."},
      {msg::kGuessStart.ru, "! \x92\xA5\xAA\xE1\xE2 \xE2\xA0\xA1\xAB\xA8\xE6\xEB \xAF\xAE\xE5\xAE\xA6 \xAD\xA0 "},
      {msg::kGuessMiddle.ru, ", \xA0 \xAD\xA5 \xAD\xA0 "},
      {msg::kGuessOption.ru, ": --codepage "},
      {msg::kBadTextStart.ru, "! \x92\xA5\xAA\xE1\xE2 \xE2\xA0\xA1\xAB\xA8\xE6\xEB \xAD\xA5 \xAF\xAE\xE5\xAE\xA6 \xAD\xA0 "},
      {msg::kBadTextEnd.ru, ", \xA0 \xA4\xE0\xE3\xA3\xAE\xA9 \xAA\xAE\xA4\xAE\xA2\xAE\xA9 \xE1\xE2\xE0\xA0\xAD\xA8\xE6\xEB, \xAD\xA0 \xAA\xAE\xE2\xAE\xE0\xE3\xEE \xAE\xAD \xAF\xAE\xE5\xAE\xA6, \xAD\xA5\xE2: \xAF\xE0\xAE\xA2\xA5\xE0\xEC\xE2\xA5 \xA5\xA3\xAE \xA8 \xA7\xA0\xA4\xA0\xA9\xE2\xA5 --codepage."},
      {msg::kUnknownDriverStart.ru, "! \x81\xA0\xA9\xE2 \xAA\xAE\xA4\xAE\xA2\xAE\xA9 \xE1\xE2\xE0\xA0\xAD\xA8\xE6\xEB "},
      {msg::kUnknownDriverEnd.ru, " \xAD\xA5 \xA7\xAD\xA0\xAA\xAE\xAC: \xE2\xA5\xAA\xE1\xE2 \xE7\xA8\xE2\xA0\xA5\xE2\xE1\xEF \xA2 \xAA\xAE\xA4\xAE\xA2\xAE\xA9 \xE1\xE2\xE0\xA0\xAD\xA8\xE6\xA5 866 (\xA4\xE0\xE3\xA3\xE3\xEE \xA7\xA0\xA4\xA0\xA5\xE2 --codepage)."},
      {msg::kCodePageTitle.ru, "\xAA\xAE\xA4\xAE\xA2\xE3\xEE \xE1\xE2\xE0\xA0\xAD\xA8\xE6\xE3 "},
      {msg::kReportTitle.ru, "\x8F\xA5\xE0\xA5\xAD\xA5\xE1\xA5\xAD\xAE \xAD\xA5 \xA2\xE1\xA5:"},
      {msg::kReportColumn.ru, "  \xAF\xAE\xAB\xA5 "},
      {msg::kReportNotRead.ru, ": \xAD\xA5 \xAF\xE0\xAE\xE7\xA8\xE2\xA0\xAD\xAE \xA7\xAD\xA0\xE7\xA5\xAD\xA8\xA9: "},
      {msg::kReportInstead.ru, ", \xA2\xAC\xA5\xE1\xE2\xAE \xAD\xA8\xE5 "},
      {msg::kReportEmptyString.ru, "\xAF\xE3\xE1\xE2\xA0\xEF \xE1\xE2\xE0\xAE\xAA\xA0"},
      {msg::kReportRecords.ru, "; \xA7\xA0\xAF\xA8\xE1\xA8: "},
      {msg::kReportPastCount.ru, "  \xA7\xA0\xAF\xA8\xE1\xA5\xA9 \xAF\xAE\xE1\xAB\xA5 \xE7\xA8\xE1\xAB\xA0 \xA2 \xA7\xA0\xA3\xAE\xAB\xAE\xA2\xAA\xA5: "},
      {msg::kReportPastCountLeft.ru, ", \xAD\xA5 \xAF\xA5\xE0\xA5\xAD\xA5\xE1\xA5\xAD\xEB"},
      {msg::kPastCountOption.ru, "; \xA8\xE5 \xAF\xA5\xE0\xA5\xAD\xAE\xE1\xA8\xE2 --records-past-count"},
      {msg::kReportDeleted.ru, "  \xE3\xA4\xA0\xAB\xA5\xAD\xAD\xEB\xE5 \xA7\xA0\xAF\xA8\xE1\xA5\xA9 \xAD\xA5 \xAF\xA5\xE0\xA5\xAD\xA5\xE1\xA5\xAD\xAE: "},
      {msg::kReportReplaced.ru, "  \xA7\xAD\xA0\xAA\xAE\xA2, \xAA\xAE\xE2\xAE\xE0\xEB\xE5 \xAD\xA5\xE2 \xA2 \xAD\xA0\xA1\xAE\xE0\xA5 \xE1\xA8\xAC\xA2\xAE\xAB\xAE\xA2, \xA7\xA0\xAC\xA5\xAD\xA5\xAD\xAE \xAD\xA0 ?: "},
      {msg::kStrictValue.ru, "? \x87\xAD\xA0\xE7\xA5\xAD\xA8\xA5 \xAD\xA5 \xAF\xE0\xAE\xE7\xA8\xE2\xA0\xAD\xAE (--strict): \xA7\xA0\xAF\xA8\xE1\xEC "},
      {msg::kStrictField.ru, ", \xAF\xAE\xAB\xA5 "},
      {msg::kStrictPastCount.ru, "? \x87\xA0\xAF\xA8\xE1\xA8 \xAF\xAE\xE1\xAB\xA5 \xE7\xA8\xE1\xAB\xA0 \xA2 \xA7\xA0\xA3\xAE\xAB\xAE\xA2\xAA\xA5 \xAD\xA5 \xAF\xA5\xE0\xA5\xAD\xA5\xE1\xA5\xAD\xEB (--strict): "},
      {msg::kStrictReplaced.ru, "? \x87\xAD\xA0\xAA\xA8, \xAA\xAE\xE2\xAE\xE0\xEB\xE5 \xAD\xA5\xE2 \xA2 \xAD\xA0\xA1\xAE\xE0\xA5 \xE1\xA8\xAC\xA2\xAE\xAB\xAE\xA2, \xA7\xA0\xAC\xA5\xAD\xA5\xAD\xEB \xAD\xA0 ? (--strict): "},
      {msg::kGuardOpen.ru, "? \x22"},
      {msg::kGuardClose.ru, "\x22 - "},
      {msg::kFailureStart.ru, "Exception "},
      {msg::kFailureModule.ru, " in module "},
      {msg::kFailureAddress.ru, " at 00000000004012AB."},
      {msg::kHelpTitle.ru, " - \xAF\xA5\xE0\xA5\xAD\xAE\xE1 \xE2\xA0\xA1\xAB\xA8\xE6\xEB dBASE (\xE2\xA5\xAA\xE1\xE2 \xA2 \xAA\xAE\xA4\xAE\xA2\xAE\xA9 \xE1\xE2\xE0\xA0\xAD\xA8\xE6\xA5 866)"},
      {msg::kClientMissing.ru, "? \x8D\xA5\xE2 \xAA\xAB\xA8\xA5\xAD\xE2\xE1\xAA\xAE\xA9 \xA1\xA8\xA1\xAB\xA8\xAE\xE2\xA5\xAA\xA8 Firebird: apt-get install libfbclient2 firebird3.0-server-core (Windows: fbclient.dll \xE0\xEF\xA4\xAE\xAC \xE1 dbfext.exe)."},
      {msg::kClientMissingReason.ru, " \x8F\xE0\xA8\xE7\xA8\xAD\xA0: "},
      {msg::kEngineMissing.ru, "\xAD\xA5\xE2 \xA2\xE1\xE2\xE0\xAE\xA5\xAD\xAD\xAE\xA3\xAE \xE1\xA5\xE0\xA2\xA5\xE0\xA0 Firebird: apt-get install firebird3.0-server-core"},
      {msg::kIntoOnly.ru, "\x8A\xAB\xEE\xE7 \xA4\xA5\xA9\xE1\xE2\xA2\xE3\xA5\xE2 \xE2\xAE\xAB\xEC\xAA\xAE \xE1 --into."},
      {msg::kIntoNotAligned.ru, "--into \xA7\xA0\xA3\xE0\xE3\xA6\xA0\xA5\xE2 \xE2\xA0\xA1\xAB\xA8\xE6\xEB \xE1\xA0\xAC: --aligned \xAA \xAD\xA5\xAC\xE3 \xAD\xA5 \xAE\xE2\xAD\xAE\xE1\xA8\xE2\xE1\xEF."},
      {msg::kReplaceOrAppend.ru, "--replace \xA8 --append \xAD\xA5 \xA7\xA0\xA4\xA0\xEE\xE2\xE1\xEF \xA2\xAC\xA5\xE1\xE2\xA5."},
      {msg::kLoadNamesOne.ru, "--load \xE1 --into \xAD\xA0\xA7\xEB\xA2\xA0\xA5\xE2 \xAE\xA4\xAD\xE3 \xE2\xA0\xA1\xAB\xA8\xE6\xE3, \xA0 \xA8\xE5 \xAD\xA5\xE1\xAA\xAE\xAB\xEC\xAA\xAE."},
      {msg::kNoTables.ru, "\x8D\xA5\xE2 \xE2\xA0\xA1\xAB\xA8\xE6: \xE3\xAA\xA0\xA6\xA8\xE2\xA5 \xE4\xA0\xA9\xAB\xEB .dbf \xA8\xAB\xA8 \xAF\xA0\xAF\xAA\xA8 \xE1 \xAD\xA8\xAC\xA8."},
      {msg::kNoDbfInFolder.ru, "\xA2 \xAF\xA0\xAF\xAA\xA5 \xAD\xA5\xE2 \xE4\xA0\xA9\xAB\xAE\xA2 .dbf"},
      {msg::kBadStemName.ru, "\xA8\xAC\xEF \xE2\xA0\xA1\xAB\xA8\xE6\xEB \xA8\xA7 \xA8\xAC\xA5\xAD\xA8 \xE4\xA0\xA9\xAB\xA0 \xAF\xE3\xE1\xE2\xAE \xA8\xAB\xA8 \xA4\xAB\xA8\xAD\xAD\xA5\xA5 31 \xA1\xA0\xA9\xE2\xA0: \xA5\xA3\xAE \xA7\xA0\xA4\xA0\xE1\xE2 --load \x88\x8C\x9F"},
      {msg::kBadColumnName.ru, "\x88\xAC\xEF \xE1\xE2\xAE\xAB\xA1\xE6\xA0: \xAD\xA5 \xA4\xAB\xA8\xAD\xAD\xA5\xA5 31 \xA1\xA0\xA9\xE2\xA0."},
      {msg::kTableExists.ru, "\xE2\xA0\xA1\xAB\xA8\xE6\xA0 \xE3\xA6\xA5 \xA5\xE1\xE2\xEC \xA2 \xA1\xA0\xA7\xA5 (--replace \xA7\xA0\xAC\xA5\xAD\xA8\xE2 \xA5\xA5 \xE1\xE2\xE0\xAE\xAA\xA8, --append \xA4\xAE\xA1\xA0\xA2\xA8\xE2 \xAA \xAD\xA8\xAC)"},
      {msg::kColumnsDiffer.ru, "\xE1\xE2\xAE\xAB\xA1\xE6\xEB \xE2\xA0\xA1\xAB\xA8\xE6\xEB \xA2 \xA1\xA0\xA7\xA5 \xAD\xA5 \xE2\xA5, \xE7\xE2\xAE \xE3 \xE4\xA0\xA9\xAB\xA0"},
      {msg::kNeedCreate.ru, "\xA1\xA0\xA7\xEB \xAD\xA5\xE2: \xE7\xA5\xE0\xA5\xA7 \xE1\xA5\xE0\xA2\xA5\xE0 \xA5\xA5 \xE1\xAE\xA7\xA4\xA0\xA5\xE2 --create"},
      {msg::kValueTooLong.ru, "\xA7\xAD\xA0\xE7\xA5\xAD\xA8\xA5 \xA4\xAB\xA8\xAD\xAD\xA5\xA5 \xE1\xA2\xAE\xA5\xA3\xAE \xAF\xA0\xE0\xA0\xAC\xA5\xE2\xE0\xA0"},
      {msg::kStagedRowsLost.ru, "\xE1\xA5\xE0\xA2\xA5\xE0 \xAF\xE0\xAE\xE7\xA5\xAB \xAD\xA5 \xA2\xE1\xA5 \xA7\xA0\xAF\xA8\xE1\xA8, \xAD\xA8\xE7\xA5\xA3\xAE \xAD\xA5 \xA7\xA0\xA3\xE0\xE3\xA6\xA5\xAD\xAE"},
      {msg::kNotSynced.ru, "\xE4\xA0\xA9\xAB \xA1\xA0\xA7\xEB \xAD\xA5 \xA7\xA0\xAF\xA8\xE1\xA0\xAD \xAD\xA0 \xA4\xA8\xE1\xAA"},
      {msg::kNotLoadedMark.ru, "? "},
      {msg::kFileOpen.ru, " ("},
      {msg::kFileClose.ru, ")"},
      {msg::kNameSeparator.ru, ": "},
      {msg::kMessageJoin.ru, "; "},
      {msg::kTableRows.ru, ": \xA7\xA0\xA3\xE0\xE3\xA6\xA5\xAD\xAE \xE1\xE2\xE0\xAE\xAA "},
      {msg::kTableNotCarried.ru, ", \xA7\xAD\xA0\xE7\xA5\xAD\xA8\xA9 \xAD\xA5 \xAF\xA5\xE0\xA5\xAD\xA5\xE1\xA5\xAD\xAE "},
      {msg::kTableTime.ru, ", \xA2\xE0\xA5\xAC\xEF "},
      {msg::kSeconds.ru, " \xE1"},
      {msg::kTableFailed.ru, ": \xAD\xA5 \xA7\xA0\xA3\xE0\xE3\xA6\xA5\xAD\xA0: "},
      {msg::kTableSkipped.ru, ": \xAF\xE0\xAE\xAF\xE3\xE9\xA5\xAD\xA0: "},
      {msg::kProgressRows.ru, ": \xE1\xE2\xE0\xAE\xAA "},
      {msg::kProgressOf.ru, " \xA8\xA7 "},
      {msg::kProgressRate.ru, ", \xE1\xE2\xE0\xAE\xAA/\xE1 "},
      {msg::kProgressLeft.ru, ", \xAE\xE1\xE2\xA0\xAB\xAE\xE1\xEC "},
      {msg::kSummaryLoaded.ru, "\x88\xE2\xAE\xA3\xAE: \xE2\xA0\xA1\xAB\xA8\xE6 \xA7\xA0\xA3\xE0\xE3\xA6\xA5\xAD\xAE "},
      {msg::kSummaryFailed.ru, ", \xE1 \xAE\xE8\xA8\xA1\xAA\xAE\xA9 "},
      {msg::kSummarySkipped.ru, ", \xAF\xE0\xAE\xAF\xE3\xE9\xA5\xAD\xAE "},
      {msg::kSummaryRows.ru, "; \xE1\xE2\xE0\xAE\xAA "},
      {msg::kSummaryTime.ru, "; \xA2\xE0\xA5\xAC\xEF "},
  };
  // EXPECT_EQ does not stop the test, so one run lists every row that differs instead of only the
  // first.
  for (const Case& c : cases) {
    // The trace shows the source text, readable in the log next to the raw bytes of the mismatch.
    SCOPED_TRACE(c.text);
    // The compare is between two std::string values, so any difference, a trailing blank or a
    // single changed byte, fails the row.
    EXPECT_EQ(Cp866FromUtf8(c.text), c.bytes);
  }
}

// English texts go through no conversion: the stored text is the printed bytes, so each row pins
// the literal itself.
TEST(Messages, EveryEnglishTextAsItsBytes) {
  // Lists the messages of the Russian table in the same order, so a message added to one table is
  // easy to add at the same place in the other; nothing here checks that the two lists match.
  const Case cases[] = {
      {msg::kNotSupported.en, "? This dbf format is not supported."},
      {msg::kNotDbf.en, "? This is not a dbf file"},
      {msg::kNoDataName.en, "The data file's name is missing."},
      {msg::kNoScriptName.en, "The SQL script's name is missing."},
      {msg::kSameAsTable.en, "The file is the source table."},
      {msg::kSameAsData.en, "The file is the data file."},
      {msg::kDone.en, "! Done."},
      {msg::kOutOfMemory.en, "Out of memory"},
      {msg::kBadCodepage.en, "Code page not supported; allowed:"},
      {msg::kPackedCodepage.en, "The packed layout reads text in code pages 866 and 1251 only; others with --aligned or --load."},
      {msg::kBadCharset.en, "Character set not supported; allowed:"},
      {msg::kCharsetNeedsLoad.en, "--charset sets the character set of the table that --load creates."},
      {msg::kCharsetCannotHold.en, "The character set cannot hold the table's text: UTF8 and the table's own are allowed for it."},
      {msg::kBadTableName.en, "Table name: a Latin letter, then letters, digits, _ and $, 27 characters at most."},
      {msg::kBadThreads.en, "Threads: 1 to 256."},
      {msg::kUnknownOption.en, "Unknown option; allowed:"},
      {msg::kExtraArgument.en, "One argument too many: the table, the data file and the script are all."},
      {msg::kUsage.en, "Usage: dbfext [options] table.dbf data.dat script.sql (help: dbfext --help)"},
      {msg::kNoColumns.en, "? The table has no fields: nothing for the server to declare."},
      {msg::kRecordTooLong.en, "? A record longer than 65535 bytes: the server declares no such table."},
      {msg::kDataNameTooLong.en, "The data file's name is longer than 255 bytes: the server does not take it."},
      {msg::kDataNameNotCp866.en, "The data file's name cannot be written in code page 866, in which the server reads the script."},
      {msg::kTableChanged.en, "The table changed during the run"},
      {msg::kNoMemoFile.en, "Memo file not found (--memo FILE names it, --no-memo loads without the memo fields)."},
      {msg::kMemosLeftOut.en, "! Memo fields not carried (--no-memo): they are NULL in the table."},
      {msg::kPiecesNeedAFile.en, "A data file with memo fields must be a regular file: a .memo file is written beside it."},
      {msg::kDataNotReadable.en, "! Other users cannot read the data file: a server that runs as another user cannot read it."},
      {msg::kGuessStart.en, "! The table's text looks like "},
      {msg::kGuessMiddle.en, ", not "},
      {msg::kGuessOption.en, ": --codepage "},
      {msg::kBadTextStart.en, "! The table's text does not look like "},
      {msg::kBadTextEnd.en, ", and looks like no other code page either: check it and give --codepage."},
      {msg::kUnknownDriverStart.en, "! The code page byte "},
      {msg::kUnknownDriverEnd.en, " is unknown: the text is read in code page 866 (--codepage gives another)."},
      {msg::kCodePageTitle.en, "code page "},
      {msg::kReportTitle.en, "Not everything was carried:"},
      {msg::kReportColumn.en, "  field "},
      {msg::kReportNotRead.en, ": values not read: "},
      {msg::kReportInstead.en, ", instead of them "},
      {msg::kReportEmptyString.en, "an empty string"},
      {msg::kReportRecords.en, "; records: "},
      {msg::kReportPastCount.en, "  records after the header's count: "},
      {msg::kReportPastCountLeft.en, ", not carried"},
      {msg::kPastCountOption.en, "; --records-past-count carries them"},
      {msg::kReportDeleted.en, "  deleted records not carried: "},
      {msg::kReportReplaced.en, "  characters the character set lacks, written as ?: "},
      {msg::kStrictValue.en, "? A value not read (--strict): record "},
      {msg::kStrictField.en, ", field "},
      {msg::kStrictPastCount.en, "? Records after the header's count not carried (--strict): "},
      {msg::kStrictReplaced.en, "? Characters the character set lacks written as ? (--strict): "},
      {msg::kGuardOpen.en, "? \""},
      {msg::kGuardClose.en, "\" - "},
      {msg::kFailureStart.en, "Exception "},
      {msg::kFailureModule.en, " in module "},
      {msg::kFailureAddress.en, " at 00000000004012AB."},
      {msg::kHelpTitle.en, " - moves a dBASE table (text in code page 866)"},
      {msg::kClientMissing.en, "? Firebird's client library is missing: apt-get install libfbclient2 firebird3.0-server-core (Windows: fbclient.dll beside dbfext.exe)."},
      {msg::kClientMissingReason.en, " Reason: "},
      {msg::kEngineMissing.en, "Firebird's embedded engine is missing: apt-get install firebird3.0-server-core"},
      {msg::kIntoOnly.en, "The option works with --into only."},
      {msg::kIntoNotAligned.en, "--into loads the tables itself: --aligned does not go with it."},
      {msg::kReplaceOrAppend.en, "--replace and --append do not go together."},
      {msg::kLoadNamesOne.en, "--load with --into names one table, and there are several."},
      {msg::kNoTables.en, "No tables: name .dbf files or folders that hold them."},
      {msg::kNoDbfInFolder.en, "the folder holds no .dbf files"},
      {msg::kBadStemName.en, "the table name from the file name is empty or longer than 31 bytes: --load NAME gives one"},
      {msg::kBadColumnName.en, "A column name: 31 bytes at most."},
      {msg::kTableExists.en, "the table exists already (--replace replaces its rows, --append adds to them)"},
      {msg::kColumnsDiffer.en, "the table's columns in the database are not the file's"},
      {msg::kNeedCreate.en, "there is no such database: through a server --create makes it"},
      {msg::kValueTooLong.en, "a value is longer than its parameter"},
      {msg::kStagedRowsLost.en, "the server did not read every record, nothing loaded"},
      {msg::kNotSynced.en, "the database file could not be synced to disk"},
      {msg::kNotLoadedMark.en, "? "},
      {msg::kFileOpen.en, " ("},
      {msg::kFileClose.en, ")"},
      {msg::kNameSeparator.en, ": "},
      {msg::kMessageJoin.en, "; "},
      {msg::kTableRows.en, ": rows loaded "},
      {msg::kTableNotCarried.en, ", values not carried "},
      {msg::kTableTime.en, ", time "},
      {msg::kSeconds.en, " s"},
      {msg::kTableFailed.en, ": not loaded: "},
      {msg::kTableSkipped.en, ": skipped: "},
      {msg::kProgressRows.en, ": rows "},
      {msg::kProgressOf.en, " of "},
      {msg::kProgressRate.en, ", rows/s "},
      {msg::kProgressLeft.en, ", left "},
      {msg::kSummaryLoaded.en, "Total: tables loaded "},
      {msg::kSummaryFailed.en, ", failed "},
      {msg::kSummarySkipped.en, ", skipped "},
      {msg::kSummaryRows.en, "; rows "},
      {msg::kSummaryTime.en, "; time "},
  };
  // As above, every row is checked even after a failure, and the trace names the text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Wrapping c.text in std::string makes the compare one of content; EXPECT_EQ on two const
    // char* would compare the pointers and fail even on equal texts.
    EXPECT_EQ(std::string(c.text), c.bytes);
  }
}

// The help in both languages: the Russian lines hold nothing that code page
// 866 lacks, the English ones are ASCII, so every console code page shows
// them; both fit 80 columns.
TEST(Messages, HelpInBothLanguages) {
  // Counts the columns a UTF-8 line takes as the number of code points in it.
  auto columns = [](const std::string& utf8) {
    size_t n = 0;
    // A byte is a continuation byte when its top two bits are 10, that is 0x80 to 0xBF; only the
    // other bytes are counted, so a two-byte Cyrillic letter adds 1, and a line of 40 such letters
    // is 80 bytes but 40 columns.
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
  };
  // Walks every line of the help, each carrying its Russian and English form.
  for (const msg::Line& line : msg::kHelp) {
    // The Russian line names the failing entry for both language checks below.
    SCOPED_TRACE(line.ru);
    // Holds the converted bytes only as the out parameter the call needs; they are not compared.
    std::string cp866;
    // The strict form reports by its result whether the whole line could be converted, so a
    // character with no byte in code page 866 fails this line rather than slipping through.
    EXPECT_TRUE(Cp866FromUtf8Strictly(line.ru, &cp866));
    // Every byte of the English line must be below 0x80, that is ASCII; a line with one non-ASCII
    // byte fails once for that byte, printing the whole line.
    for (const char* c = line.en; *c != '\0'; ++c) EXPECT_LT(static_cast<unsigned char>(*c), 0x80) << line.en;
    // The limit of 80 is inclusive, so a line of exactly 80 characters passes and 81 fails, and it
    // is measured in characters, not bytes.
    EXPECT_LE(columns(line.ru), 80u);
    // The English line is ASCII, so its count here equals its length in bytes.
    EXPECT_LE(columns(line.en), 80u) << line.en;
  }
}

// Text() gives the run's language.
TEST(Messages, TextFollowsTheRunLanguage) {
  // RunLanguage() returns a reference to the language the run is in, shared by the whole test
  // binary; it is saved here so the tests after this one see the language they had before.
  const msg::Language before = msg::RunLanguage();
  // Assigning through the returned reference switches the language that Text() reads.
  msg::RunLanguage() = msg::Language::kEnglish;
  // STREQ compares the texts, not the pointers that Text() returns.
  EXPECT_STREQ(msg::Text(msg::kDone), "! Done.");
  msg::RunLanguage() = msg::Language::kRussian;
  // The Russian result equals the stored kDone.ru itself, so Text() gives the source text, not
  // bytes converted to code page 866.
  EXPECT_STREQ(msg::Text(msg::kDone), msg::kDone.ru);
  // Restored whatever the checks above gave, since EXPECT failures do not leave the test early; an
  // ASSERT above it would skip this line and leave the language changed.
  msg::RunLanguage() = before;
}

}  // namespace

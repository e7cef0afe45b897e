/*
 * Checks SplitCommandLine and ParseCommandLine with tables of cases. Each case holds an input and
 * the fields the parse must give, and the loop compares them one by one under SCOPED_TRACE, so a
 * failure names its input. Refusals are checked by the argument they name and, where a case gives
 * one, by the Russian text of the msg constant they carry.
 */
#include "app/cli.h"
#include "base/messages.h"

#include "base/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Blanks and tabs part arguments, bytes 0x01 and 0x1F vanish like blanks, and 0xFF is kept. Quotes
// only group, so one may open mid-word and an unclosed one runs to the end. An argument left empty
// is dropped, so a line of only a quote pair gives no arguments.
TEST(SplitCommandLine, Cases) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"dbfext a.dbf b.dat c.sql", {"dbfext", "a.dbf", "b.dat", "c.sql"}},
      {"  dbfext\ta.dbf   b.dat  ", {"dbfext", "a.dbf", "b.dat"}},
      {"dbfext \"my table.dbf\" b.dat", {"dbfext", "my table.dbf", "b.dat"}},
      {"dbfext a\"b c\"d", {"dbfext", "ab cd"}},                // quotes group inside an argument
      {"dbfext \"\" b.dat", {"dbfext", "b.dat"}},                 // an empty pair is skipped
      {"dbfext \"\"\"\" \"\"b.dat", {"dbfext", "b.dat"}},
      {"dbfext \"\"\"x y\"", {"dbfext", "x y"}},                // the pair, then a quoted part
      {"dbfext a\"\"b", {"dbfext", "ab"}},                       // only at the start is it skipped
      {"dbfext \"unclosed arg", {"dbfext", "unclosed arg"}},
      {"dbfext C:\\out\\x.dat \\\"", {"dbfext", "C:\\out\\x.dat", "\\"}},  // no backslash escapes
      {"dbfext \x01\x1F\xFF", {"dbfext", "\xFF"}},
      {"", {}},
      {"\"\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.args);
  }
}

// A positional argument past the table, the data file and the script is
// refused, by name, before any file is touched; options and "--" do not
// count, and the first extra one is named. A command line with nothing at all
// says so, for the usage line.
TEST(ParseCommandLine, ArgumentPastTheThreeNamesIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> refused;  // the argument named
  };
  // In the third case the options and the -- are skipped, so --help after -- is the fourth name
  // and is refused. An empty string still counts as a name.
  const Case cases[] = {
      {{"a.dbf", "b.dat", "c.sql", "d"}, "d"},
      {{"a.dbf", "b.dat", "c.sql", "d", "e"}, "d"},
      {{"--aligned", "a.dbf", "--strict", "b.dat", "c.sql", "--", "--help"}, "--help"},
      {{"a.dbf", "b.dat", "c.sql", ""}, ""},
      {{"a.dbf", "b.dat", "c.sql", "--aligned", "--threads", "2"}, std::nullopt},
      {{"a.dbf", "--", "b.dat", "c.sql"}, std::nullopt},
      {{"a.dbf"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine cl = ParseCommandLine(c.args);
    // ASSERT ends the test when presence differs, so cl.refused is never dereferenced below
    // without a value.
    ASSERT_EQ(cl.refused.has_value(), c.refused.has_value());
    if (!c.refused) continue;
    EXPECT_EQ(cl.refused->argument, c.refused);
    EXPECT_EQ(cl.refused->message, msg::kExtraArgument.ru);
  }
  // no_arguments holds only for an empty list: an empty string or a lone option counts as
  // something.
  EXPECT_TRUE(ParseCommandLine({}).no_arguments);
  EXPECT_FALSE(ParseCommandLine({""}).no_arguments);
  EXPECT_FALSE(ParseCommandLine({"--aligned"}).no_arguments);
}

TEST(ParseCommandLine, OptionsStandAnywhereUntilDoubleDash) {
  struct Case {
    std::vector<std::string> args;
    bool help, version, aligned;
    std::string table, data, script;
  };
  // The first case keeps t.dbf, d.dat and s.sql even though extra is refused, and --aligned counts
  // wherever it stands. After --, every word, -h or --version included, is a name.
  const Case cases[] = {
      {{"t.dbf", "--aligned", "d.dat", "s.sql", "extra"}, false, false, true, "t.dbf", "d.dat", "s.sql"},
      {{"--", "--help", "-x", "--version"}, false, false, false, "--help", "-x", "--version"},
      {{"a", "-h"}, true, false, false, "a", "", ""},
      {{"", " ", "--version"}, false, true, false, "", " ", ""},
      {{}, false, false, false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.help, c.help);
    EXPECT_EQ(cl.version, c.version);
    EXPECT_EQ(cl.aligned, c.aligned);
    EXPECT_EQ(cl.table, c.table);
    EXPECT_EQ(cl.data, c.data);
    EXPECT_EQ(cl.script, c.script);
  }
}

TEST(ParseCommandLine, OptionsWithValues) {
  struct Case {
    std::vector<std::string> args;
    std::optional<CodePage> codepage;
    std::string load;
    std::string refused;  // the argument refused, "-" for none
    // Most cases leave this out and so expect no charset.
    std::optional<CodePage> charset = std::nullopt;
  };
  const std::nullopt_t none = std::nullopt;
  // Values follow a blank or an =, and --charset takes utf8 and UTF8 alike. --load takes up to 27
  // characters beginning with a Latin letter, then letters, digits, $ or _, so 28 x, 1abc, _abc, a
  // blank or non-Latin bytes are refused. A --codepage with no value is refused with an empty
  // argument. --charset is still recorded when it is refused for lacking --load.
  const Case cases[] = {
      {{"--codepage", "1251", "t"}, CodePage::k1251, "", "-"},
      {{"--codepage=866"}, CodePage::k866, "", "-"},
      // Every other code page takes a layout for the server.
      {{"--codepage", "437", "--aligned"}, CodePage::k437, "", "-"},
      {{"--codepage=KOI8R", "--load", "t"}, CodePage::kKoi8r, "t", "-"},
      {{"--codepage", "utf8", "--load=t"}, CodePage::kUtf8, "t", "-"},
      {{"--codepage", "437"}, CodePage::k437, "", "437"},
      {{"--codepage", "999", "--aligned"}, none, "", "999"},
      {{"--codepage"}, none, "", ""},
      {{"--load", "t", "--charset", "utf8"}, none, "t", "-", CodePage::kUtf8},
      {{"--charset=WIN1252", "--load", "t"}, none, "t", "-", CodePage::k1252},
      {{"--charset", "UTF8"}, none, "", "UTF8", CodePage::kUtf8},  // the load's only
      {{"--charset", "1252", "--load", "t"}, none, "t", "1252"},  // a Firebird name
      {{"--load", "people"}, none, "people", "-"},
      {{"--load=A$1_b"}, none, "A$1_b", "-"},
      {{"--load", std::string(27, 'x')}, none, std::string(27, 'x'), "-"},
      {{"--load", std::string(28, 'x')}, none, "", std::string(28, 'x')},
      {{"--load", "1abc"}, none, "", "1abc"},
      {{"--load", "_abc"}, none, "", "_abc"},
      {{"--load", "my table"}, none, "", "my table"},
      {{"--load", "\xA8\xAC\xEF"}, none, "", "\xA8\xAC\xEF"},  // Latin letters only
      {{"--load="}, none, "", ""},
      {{"--algined"}, none, "", "--algined"},
      {{"-x", "--load", "1"}, none, "", "-x"},  // the first refusal is the one reported
      {{"--", "--load", "1"}, none, "", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.codepage, c.codepage);
    EXPECT_EQ(cl.charset, c.charset);
    EXPECT_EQ(cl.load, c.load);
    // A refusal that carries no argument shows ?, which matches no case, since - stands for no
    // refusal at all.
    EXPECT_EQ(cl.refused ? cl.refused->argument.value_or("?") : "-", c.refused);
  }
}

// --into: every positional argument a table; its own options only with it,
// each refused with the reason.
TEST(ParseCommandLine, IntoAndItsOptions) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> tables;
    std::string refused;  // the argument refused, "-" for none
    // Null where the message is not checked.
    const char* reason = nullptr;
  };
  // db alone is refused with kNoTables, since --into names the database and not a table. --replace
  // with --append refuses --append, --load names one table only, and a 32-byte --record-number is
  // refused. Without --into, its options are refused and no tables are listed.
  const Case cases[] = {
      {{"--into", "db.fdb", "a.dbf", "dir", "c.DBF"}, {"a.dbf", "dir", "c.DBF"}, "-"},
      {{"a.dbf", "--into=h/3050:/db.fdb", "--replace", "--quiet"}, {"a.dbf"}, "-"},
      {{"--into", "db", "--record-number", "\xD0\x9D\xD0\xBE\xD0\xBC", "--create", "--user", "U", "--password", "P", "t"},
       {"t"}, "-"},
      {{"--into", "db", "--codepage", "437", "--charset", "UTF8", "t"}, {"t"}, "-"},  // a layout for the server
      {{"--into", "db"}, {}, "db", msg::kNoTables.ru},
      {{"--into", "db", "--replace", "--append", "t"}, {"t"}, "--append", msg::kReplaceOrAppend.ru},
      {{"--into", "db", "--aligned", "t"}, {"t"}, "--aligned", msg::kIntoNotAligned.ru},
      {{"--into", "db", "--load", "T", "a.dbf", "b.dbf"}, {"a.dbf", "b.dbf"}, "T", msg::kLoadNamesOne.ru},
      {{"--into", "db", "--record-number", std::string(32, 'N'), "t"}, {"t"}, std::string(32, 'N'),
       msg::kBadColumnName.ru},
      {{"--into", "db", "--record-number", "\xE2\x82\xAC", "t"}, {"t"}, "\xE2\x82\xAC", msg::kBadColumnName.ru},  // no 866 letter
      {{"--replace", "a.dbf", "a.dat", "a.sql"}, {}, "--replace", msg::kIntoOnly.ru},
      {{"--quiet", "a.dbf", "a.dat", "a.sql"}, {}, "--quiet", msg::kIntoOnly.ru},
      {{"--record-number", "N", "a.dbf", "a.dat", "a.sql"}, {}, "--record-number", msg::kIntoOnly.ru},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.tables, c.tables);
    EXPECT_EQ(cl.refused ? cl.refused->argument.value_or("?") : "-", c.refused);
    // The reason is checked only when a refusal came; a missing refusal already fails on the
    // argument check just above.
    if (c.reason != nullptr && cl.refused) {
      EXPECT_EQ(cl.refused->message, c.reason);
    }
  }
}

}  // namespace

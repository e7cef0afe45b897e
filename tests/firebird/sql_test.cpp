// The words both load paths share: quoting, the name the server stores, the
// pending mark's form.
#include "firebird/sql.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Sql, QuotingDoublesItsOwnQuoteOnly) {
  struct Case {
    std::string text, name, literal;
  };
  const Case cases[] = {
      {"PEOPLE", "\"PEOPLE\"", "'PEOPLE'"},
      {"it's", "\"it's\"", "'it''s'"},
      {"a \"b\"", "\"a \"\"b\"\"\"", "'a \"b\"'"},
      {"", "\"\"", "''"},
      {"\xD0\xBB\xD1\x8E\xD0\xB4\xD0\xB8", "\"\xD0\xBB\xD1\x8E\xD0\xB4\xD0\xB8\"", "'\xD0\xBB\xD1\x8E\xD0\xB4\xD0\xB8'"},
      {"\xAB\xEE\xA4\xA8'", "\"\xAB\xEE\xA4\xA8'\"", "'\xAB\xEE\xA4\xA8'''"},  // code page 866
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QuotedName(c.text), c.name);
    EXPECT_EQ(TextLiteral(c.text), c.literal);
  }
}

TEST(Sql, StoredNameCapitalizesLatinLettersOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"people", "PEOPLE"}, {"Beta_2$x", "BETA_2$X"}, {"PEOPLE", "PEOPLE"},
      {"\xD0\xBB\xD1\x8E\xD0\xB4\xD0\xB8", "\xD0\xBB\xD1\x8E\xD0\xB4\xD0\xB8"},  // Cyrillic stays
      {"a\xC3\xA9z", "A\xC3\xA9Z"}, {"", ""}};
  for (const auto& [name, stored] : cases) EXPECT_EQ(StoredName(name), stored) << name;
}

// The pending mark: its start, then 16 hex digits that change with the
// definition and with the character set.
TEST(Sql, PendingMarkSignsDefinitionAndCharacterSet) {
  const std::string mark = PendingMark("  \"A\"          INTEGER", "UTF8");
  ASSERT_EQ(mark.size(), sizeof kPendingMarkStart - 1 + 17);
  EXPECT_EQ(mark.rfind(std::string(kPendingMarkStart) + " ", 0), 0u);
  EXPECT_EQ(mark.find_first_not_of("0123456789abcdef", sizeof kPendingMarkStart), std::string::npos) << mark;
  EXPECT_EQ(PendingMark("  \"A\"          INTEGER", "UTF8"), mark);
  EXPECT_NE(PendingMark("  \"A\"          BIGINT", "UTF8"), mark);
  EXPECT_NE(PendingMark("  \"A\"          INTEGER", "WIN1251"), mark);
}

}  // namespace

// A path cut into its folder part, last name, stem and extension.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Paths, ExtensionIsTheLastNamesLastDot) {
  struct Case {
    std::string path, without;
  };
  const Case cases[] = {
      {"people.dbf", "people"},     {"a/b/people.DBF", "a/b/people"}, {"a.b.dbf", "a.b"},
      {"a.b/people", "a.b/people"}, {"people", "people"},             {".dbf", ""},
      {"dir/.dbf", "dir/"},         {"people.", "people"},            {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WithoutExtension(c.path), c.without);
    EXPECT_EQ(ExtensionAt(c.path), c.without.size());
  }
}

}  // namespace

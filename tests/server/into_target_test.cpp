// --into and the object a table's name finds in the database: only a
// persistent table of the database is one whose rows --replace replaces or
// --append adds to. A view, a global temporary table (either kind), an
// external table and a system table are refused by what they are, and the
// rows behind them stay: Firebird reads them back.
#include <string>
#include <vector>

#include "base/messages.h"
#include "server_fixture.h"

namespace firebird_test {
namespace {

class IntoTarget : public FirebirdLoad {
 protected:
  RunResult Into(const std::vector<std::string>& args) {
    RunOptions options;
    options.env = {{"FIREBIRD", root_.string()}, {"FIREBIRD_LOCK", (dir_.path() / "lock").string()}};
    return RunTool(args, dir_.path(), options);
  }
};

TEST_F(IntoTarget, OnlyAPersistentTableIsReplacedOrAppendedTo) {
  // The file's columns, as the tool declares them; every object below has them.
  const std::string columns = "\"NAME\" VARCHAR(12) CHARACTER SET WIN1251, \"N\" NUMERIC(6,0)";
  TableBuilder b;
  b.Field("NAME", 'C', 12).Field("N", 'N', 6);
  for (int r = 1; r <= 5; ++r) b.Record({"new" + std::to_string(r), std::to_string(100 + r)});
  WriteFile(dir_.path() / "t.dbf", b.Build());
  const std::string database = CreateDatabase("target", "UTF8");
  const std::string external = (dir_.path() / "ext.dat").string();
  // BASE has a column that its view V does not show.
  Query("CREATE TABLE BASE (" + columns + ", HIDDEN VARCHAR(8));\n"
        "INSERT INTO BASE VALUES ('a', 1, 'h1');\nINSERT INTO BASE VALUES ('b', 2, 'h2');\n"
        "INSERT INTO BASE VALUES ('c', 3, 'h3');\n"
        "CREATE VIEW V AS SELECT \"NAME\", \"N\" FROM BASE;\n"
        "CREATE GLOBAL TEMPORARY TABLE GTT_DELETE (" + columns + ") ON COMMIT DELETE ROWS;\n"
        "CREATE GLOBAL TEMPORARY TABLE GTT_PRESERVE (" + columns + ") ON COMMIT PRESERVE ROWS;\n"
        "CREATE TABLE EXT EXTERNAL FILE '" + external + "' (" + columns + ");\nCOMMIT;\n"
        "INSERT INTO EXT VALUES ('x', 7);\nINSERT INTO EXT VALUES ('y', 8);\nCOMMIT;\n",
        database);
  const std::string ext_bytes = ReadFile(external);
  ASSERT_FALSE(ext_bytes.empty());

  struct Case {
    const char* name;
    msg::Line what;
  };
  const Case cases[] = {{"V", msg::kTargetIsView},
                        {"GTT_DELETE", msg::kTargetIsTemporary},
                        {"GTT_PRESERVE", msg::kTargetIsTemporary},
                        {"EXT", msg::kTargetIsExternal},
                        {"MON$DATABASE", msg::kTargetIsSystem}};
  for (const Case& c : cases) {
    for (const char* option : {"--append", "--replace", ""}) {
      SCOPED_TRACE(std::string(c.name) + " " + option);
      std::vector<std::string> args = {"--into", database, "--load", c.name};
      if (*option != '\0') args.push_back(option);
      args.push_back("t.dbf");
      const RunResult r = Into(args);
      EXPECT_EQ(r.code, 99) << r.out << r.err;
      EXPECT_NE(r.out.find(Dos(std::string("? ") + c.name + ": не загружена: " + c.what.ru) + "\r\n"),
                std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find(Dos("Итого: таблиц загружено 0, с ошибкой 1, пропущено 0")), std::string::npos) << r.out;
    }
  }
  // BASE keeps its rows, the column the view hides included; the external
  // file is as it was, and the server reads its two rows.
  const std::string base = Query("SELECT '#' || TRIM(\"NAME\") || '|' || \"N\" || '|' || HIDDEN || '|' FROM BASE "
                                 "ORDER BY \"N\";\nSELECT '#ext|' || COUNT(*) || '|' FROM EXT;\n",
                                 database);
  EXPECT_EQ(Rows(base), (std::vector<std::string>{"a|1|h1|", "b|2|h2|", "c|3|h3|", "ext|2|"})) << base;
  EXPECT_EQ(ReadFile(external), ext_bytes);
}

}  // namespace
}  // namespace firebird_test

// A table one load path left pending (created, marked, no rows yet: its run
// was killed) as the other path finds it: the load script and --into make
// one pending mark, with the signature of the table's definition, so a load
// of the same definition resumes the table by either path and any other load
// refuses it, saying whose it is. The server runs the script and holds the
// tables; the tool runs as the user runs it.
#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "server_fixture.h"

namespace firebird_test {
namespace {

class FirebirdPending : public FirebirdLoad {
 protected:
  // The tool with the engine's private root and lock folder.
  RunResult Into(const std::vector<std::string>& args, RunOptions options = {}) {
    options.env.insert(options.env.begin(), {{"FIREBIRD", root_.string()},
                                             {"FIREBIRD_LOCK", (dir_.path() / "lock").string()}});
    return RunTool(args, dir_.path(), options);
  }
  // The comment on table `table`, "none" without one.
  std::string MarkOf(const std::string& table) {
    const std::string out = Query("SELECT '#' || coalesce(RDB$DESCRIPTION, 'none') || '#' FROM RDB$RELATIONS "
                                  "WHERE RDB$RELATION_NAME = '" + table + "';\n", database_);
    const size_t at = out.find('#');
    return at == std::string::npos ? "no table" : out.substr(at + 1, out.find('#', at + 1) - at - 1);
  }
  std::string Count(const std::string& table) {
    const std::string out = Query("SELECT '#' || COUNT(*) || '#' FROM \"" + table + "\";\n", database_);
    const size_t at = out.find('#');
    return at == std::string::npos ? out : out.substr(at + 1, out.find('#', at + 1) - at - 1);
  }
  // What a load script killed after its step that creates the table leaves:
  // its staging table, and its permanent table, pending and empty. The
  // script is the tool's own, run up to the COMMIT after that step.
  void LeavePendingByScript(const Load& load) {
    const RunResult r = RunTool({"--load", load.name, load.name + ".dbf", load.name + ".dat", load.name + ".sql"},
                                dir_.path());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string script = ReadFile(dir_.path() / (load.name + ".sql"));
    const size_t mark = script.find("IS ''dbfext: load pending ");
    ASSERT_NE(mark, std::string::npos) << script;
    const size_t commit = script.find("COMMIT;\r\n", mark);
    ASSERT_NE(commit, std::string::npos);
    WriteFile(dir_.path() / "killed.sql", script.substr(0, commit + 9));
    Isql(dir_.path() / "killed.sql", database_);
  }
  // What --into killed while its rows go in leaves: its table, created,
  // committed and pending, and its staging tables. Killed as its first
  // staged file appears, which is after the table was committed.
  void LeavePendingByInto(const Load& load) {
    RunOptions options;
    options.env = {{"DBFEXT_TEST_READ_DELAY_MS", "300"}, {"DBFEXT_TEST_CHUNK_BYTES", "1"}};
    options.signal = SIGKILL;
    const RunResult killed = Into({"--into", database_, load.name + ".dbf"}, options);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.out << killed.err;
  }
  // What a load leaves when it is done, loaded or not: no staging table in
  // the database, no temporary file in the folder.
  void ExpectNoStaging() {
    const std::string tables = Tables(database_);
    EXPECT_EQ(tables.find("DBFEXT$STAGING"), std::string::npos) << tables;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      EXPECT_NE(entry.path().filename().string().rfind(".dbfext-", 0), 0u) << entry.path();
  }
  std::string database_;
};

const std::vector<LoadColumn> kColumns = {{"NAME", 'C', 12, 0}, {"N", 'N', 6, 2}, {"D", 'D', 8, 0}};
// Another definition: a wider text column.
const std::vector<LoadColumn> kOtherColumns = {{"NAME", 'C', 14, 0}, {"N", 'N', 6, 2}, {"D", 'D', 8, 0}};

struct Case {
  const char* what;
  const char* database;                   // a new one a case
  const std::vector<LoadColumn>* second;  // the columns of the load that finds the table
  bool row_by_hand;                       // a row put into the pending table before it
  const char* table;                      // the table it loads
  const char* line;                       // the refusal it prints; nullptr: it loads the table
};

// A table the script left pending, found by --into: the same definition is
// loaded into as if --into had just made it (its mark goes with its rows);
// another definition, a pending table that holds rows, or the script's
// staging table, is refused with a line that says so, and stays as it was.
TEST_F(FirebirdPending, IntoFindsATableTheScriptLeft) {
  const Case cases[] = {
      {"same definition", "same", &kColumns, false, "PEOPLE", nullptr},
      {"another definition", "another", &kOtherColumns, false, "PEOPLE",
       "? PEOPLE: пропущена: таблица оставлена незаконченной загрузкой с другим определением столбцов"},
      {"a row put in by hand", "row", &kColumns, true, "PEOPLE",
       "? PEOPLE: не загружена: в незаконченной таблице загрузки уже есть строки"},
      {"its staging table", "staging", &kColumns, false, "PEOPLE_EXT",
       "? PEOPLE_EXT: пропущена: таблица - промежуточная таблица загрузки"},
  };
  std::mt19937 rng(7171);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    database_ = CreateDatabase(c.database, "UTF8");
    Load first{"PEOPLE", kColumns, {"NAME", "N", "D"}, {}, {}};
    WriteLoadTable(dir_.path(), first, rng, 40);
    LeavePendingByScript(first);
    const std::string pending = MarkOf("PEOPLE");
    ASSERT_EQ(pending.rfind("dbfext: load pending ", 0), 0u) << pending;
    if (c.row_by_hand) Query("INSERT INTO \"PEOPLE\" (\"NAME\") VALUES ('mine');\nCOMMIT;\n", database_);
    Load second{"PEOPLE", *c.second, {"NAME", "N", "D"}, {}, {}};
    WriteLoadTable(dir_.path(), second, rng, 50);
    const RunResult r = Into({"--into", database_, "--load", c.table, "PEOPLE.dbf"});
    if (c.line == nullptr) {
      EXPECT_EQ(r.code, 0) << r.out << r.err;
      long rows = 0, values = 0;
      Compare({second}, database_, "UTF8", &rows, &values);
      EXPECT_EQ(MarkOf("PEOPLE"), "none");
    } else {
      EXPECT_EQ(r.code, 99) << r.out << r.err;
      EXPECT_NE(r.out.find(Dos(c.line)), std::string::npos) << r.out;
      EXPECT_EQ(MarkOf("PEOPLE"), pending);
      EXPECT_EQ(Count("PEOPLE"), c.row_by_hand ? "1" : "0");
    }
  }
}

// A table a killed --into left pending, found by the load script: the same
// definition is loaded; another definition stops the script, which names the
// table another load's pending one and changes nothing.
TEST_F(FirebirdPending, ScriptFindsATableIntoLeft) {
  const Case cases[] = {
      {"same definition", "same", &kColumns, false, "PEOPLE", nullptr},
      {"another definition", "another", &kOtherColumns, false, "PEOPLE",
       "dbfext: table PEOPLE is another load's pending table"},
  };
  std::mt19937 rng(7272);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    database_ = CreateDatabase(c.database, "UTF8");
    Load first{"PEOPLE", kColumns, {"NAME", "N", "D"}, {}, {}};
    WriteLoadTable(dir_.path(), first, rng, 3000);
    LeavePendingByInto(first);
    const std::string pending = MarkOf("PEOPLE");
    ASSERT_EQ(pending.rfind("dbfext: load pending ", 0), 0u) << pending;
    ASSERT_EQ(Count("PEOPLE"), "0");
    Load second{"PEOPLE", *c.second, {"NAME", "N", "D"}, {}, {}};
    WriteLoadTable(dir_.path(), second, rng, 50);
    const RunResult tool = RunTool({"--load", "PEOPLE", "PEOPLE.dbf", "PEOPLE.dat", "PEOPLE.sql"}, dir_.path());
    ASSERT_EQ(tool.code, 0) << tool.out << tool.err;
    const auto [status, out] = RunScript(dir_.path() / "PEOPLE.sql", database_);
    if (c.line == nullptr) {
      EXPECT_EQ(status, 0) << out;
      long rows = 0, values = 0;
      Compare({second}, database_, "UTF8", &rows, &values);
      EXPECT_EQ(MarkOf("PEOPLE"), "none");
    } else {
      EXPECT_NE(status, 0) << out;
      EXPECT_NE(out.find(c.line), std::string::npos) << out;
      EXPECT_EQ(MarkOf("PEOPLE"), pending);
      EXPECT_EQ(Count("PEOPLE"), "0");
    }
  }
}

// A run killed after it created its table and before its rows were in
// leaves the table empty and pending, and its staging tables: the same
// command run again loads the table, drops the staging tables and leaves no
// mark. A table of the same name without the mark is not touched.
TEST_F(FirebirdPending, IntoRunAgainAfterAKilledRun) {
  database_ = CreateDatabase("again", "UTF8");
  std::mt19937 rng(5151);
  Load people{"PEOPLE", {{"NAME", 'C', 12, 0}, {"N", 'N', 6, 2}}, {"NAME", "N"}, {}, {}};
  WriteLoadTable(dir_.path(), people, rng, 3000);
  LeavePendingByInto(people);
  EXPECT_EQ(Count("PEOPLE"), "0");
  // And what a run killed a moment later leaves too: staging tables, marked,
  // over files that are gone (numbers past the killed run's own).
  Query("CREATE TABLE \"DBFEXT$STAGING_40\" EXTERNAL FILE '" + (dir_.path() / ".dbfext-1-gone").string() +
            "' (\"A\" CHAR(4));\n"
        "COMMENT ON TABLE \"DBFEXT$STAGING_40\" IS 'dbfext: staging table';\n"
        "CREATE TABLE \"DBFEXT$STAGING_41\" EXTERNAL FILE '" + (dir_.path() / ".dbfext-1-gone2").string() +
            "' (\"A\" CHAR(4));\n"
        "COMMENT ON TABLE \"DBFEXT$STAGING_41\" IS 'dbfext: staging table';\nCOMMIT;\n",
        database_);
  RunResult r = Into({"--into", database_, "PEOPLE.dbf"});
  EXPECT_EQ(r.code, 0) << r.out;
  long rows = 0, values = 0;
  Compare({people}, database_, "UTF8", &rows, &values);
  ExpectNoStaging();
  // A table of a staging table's name that is not the tool's stays as it is;
  // the load goes a row a call.
  Query("CREATE TABLE \"DBFEXT$STAGING_1\" (\"MINE\" INTEGER);\nINSERT INTO \"DBFEXT$STAGING_1\" VALUES (5);\n"
        "COMMIT;\n", database_);
  r = Into({"--into", database_, "--replace", "PEOPLE.dbf"});
  EXPECT_EQ(r.code, 0) << r.out;
  Compare({people}, database_, "UTF8", &rows, &values);
  const std::string mine = Query("SELECT '#' || \"MINE\" FROM \"DBFEXT$STAGING_1\";\n", database_);
  EXPECT_NE(mine.find("#5"), std::string::npos) << mine;
  Query("DROP TABLE \"DBFEXT$STAGING_1\";\nCOMMIT;\n", database_);
  const std::string mark = Query("SELECT '#' || coalesce(RDB$DESCRIPTION, 'none') FROM RDB$RELATIONS "
                                 "WHERE RDB$RELATION_NAME = 'PEOPLE';\n", database_);
  EXPECT_NE(mark.find("#none"), std::string::npos) << mark;
  // Without the mark: skipped, as any table that exists.
  r = Into({"--into", database_, "PEOPLE.dbf"});
  EXPECT_EQ(r.code, 99) << r.out;
  Compare({people}, database_, "UTF8", &rows, &values);
}

// --into names a table as the script does, as the server stores a name
// unquoted: --load people makes PEOPLE, which a second run under either
// spelling finds existing.
TEST_F(FirebirdPending, IntoNamesTheTableAsTheScriptDoes) {
  std::mt19937 rng(7373);
  database_ = CreateDatabase("names", "UTF8");
  Load people{"people", kColumns, {"NAME", "N", "D"}, {}, {}};
  WriteLoadTable(dir_.path(), people, rng, 30);
  const RunResult r = Into({"--into", database_, "--load", "people", "people.dbf"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const std::string tables = Tables(database_);
  EXPECT_NE(tables.find("PEOPLE#"), std::string::npos) << tables;
  EXPECT_EQ(tables.find("people#"), std::string::npos) << tables;
  for (const char* name : {"people", "PEOPLE"}) {
    const RunResult again = Into({"--into", database_, "--load", name, "people.dbf"});
    EXPECT_EQ(again.code, 99) << name << ": " << again.out;
    EXPECT_NE(again.out.find(Dos("? PEOPLE: пропущена: таблица уже есть в базе")), std::string::npos) << again.out;
  }
  // The script of --load people finds the same table.
  ASSERT_EQ(RunTool({"--load", "people", "people.dbf", "people.dat", "people.sql"}, dir_.path()).code, 0);
  const auto [status, out] = RunScript(dir_.path() / "people.sql", database_);
  EXPECT_NE(status, 0) << out;
  EXPECT_NE(out.find("dbfext: table PEOPLE exists already"), std::string::npos) << out;
}

}  // namespace
}  // namespace firebird_test

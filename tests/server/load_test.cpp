// --load against the embedded engine: loads with other options, and loads
// run again, at once, or over another load's pending table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server_fixture.h"

namespace firebird_test {
namespace {

// --load with --aligned and --codepage (a table of code page 866 named as
// such): the permanent table the same, in NONE and UTF8 databases. (Every
// kind of column through both load paths is in the case table of
// load_paths.h.)
TEST_F(FirebirdLoad, LoadWithAlignedAndCodePage) {
  std::mt19937 rng(1313);
  Load second{"second", {{"CODE", 'N', 4, 0}, {"TITLE", 'C', 30, 0}}, {"CODE", "TITLE"},
              {"--aligned", "--load=second", "--codepage", "866"}, {}};
  WriteLoadTable(dir_.path(), second, rng, 300);
  long rows = 0, values = 0;
  for (const char* charset : {"NONE", "UTF8"}) {
    const std::string database = CreateDatabase("load-" + std::string(charset), charset);
    RunLoad(second, database);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Tables(database), "\nSECOND#\n\n");
    Compare({second}, database, charset, &rows, &values);
  }
  EXPECT_EQ(rows, 2 * static_cast<long>(second.expected.size()));
}

// A load can be run again: a load that succeeded stops before changing
// anything, naming the table; a load that failed and is run again once its
// cause is gone gives the whole table; a table the load did not make is never
// touched; no staging table is left behind.
TEST_F(FirebirdLoad, RunAgain) {
  std::mt19937 rng(1919);
  Load people{"PEOPLE", {{"NAME", 'C', 12, 0}, {"TS", '@', 8, 0}, {"N", 'N', 6, 2}}, {"NAME", "TS", "N"},
              {"--load", "PEOPLE"}, {}};
  WriteLoadTable(dir_.path(), people, rng, 200);
  const std::string database = CreateDatabase("again", "UTF8");
  auto isql = [&](const std::string& script) { return RunScript(dir_.path() / script, database); };
  long rows = 0, values = 0;

  // Failed: the data file is not where the script says (the server reads
  // nothing). Nothing is loaded; the rerun after the fix loads it all.
  RunResult r = RunTool({"--load", "PEOPLE", "PEOPLE.dbf", "PEOPLE.dat", "PEOPLE.sql"}, dir_.path());
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  fs::rename(dir_.path() / "PEOPLE.dat", dir_.path() / "moved.dat");
  auto [failed, failed_out] = isql("PEOPLE.sql");
  EXPECT_NE(failed, 0);
  EXPECT_NE(failed_out.find("dbfext: PEOPLE: server read 0 of " + std::to_string(people.expected.size()) +
                            " records, nothing loaded"),
            std::string::npos)
      << failed_out;
  EXPECT_NE(Query("SELECT '#' || COUNT(*) || ' rows' FROM \"PEOPLE\";\n", database).find("#0 rows"), std::string::npos);
  fs::rename(dir_.path() / "moved.dat", dir_.path() / "PEOPLE.dat");
  auto [fixed, fixed_out] = isql("PEOPLE.sql");
  EXPECT_EQ(fixed, 0) << fixed_out;
  Compare({people}, database, "UTF8", &rows, &values);
  EXPECT_EQ(Tables(database).find("_EXT#"), std::string::npos);

  // Succeeded: run again, it stops and changes nothing.
  auto [again, again_out] = isql("PEOPLE.sql");
  EXPECT_NE(again, 0);
  EXPECT_NE(again_out.find("dbfext: table PEOPLE exists already, nothing changed"), std::string::npos)
      << again_out;
  Compare({people}, database, "UTF8", &rows, &values);  // no duplicates
  EXPECT_EQ(Tables(database).find("_EXT#"), std::string::npos);

  // A table of the user's, empty, under the name, and one under the staging
  // table's name: neither is touched.
  Query("CREATE TABLE \"MINE\" (A INTEGER);\nCREATE TABLE \"OURS_EXT\" (B INTEGER);\nCOMMIT;\n", database);
  const std::pair<std::string, std::string> refusals[] = {
      {"MINE", "dbfext: table MINE exists already, nothing changed"},
      {"OURS", "dbfext: table OURS_EXT is no staging table of a load, nothing changed"}};
  for (const auto& [name, message] : refusals) {
    SCOPED_TRACE(name);
    Load load{name, people.columns, people.column_names, {"--load", name}, {}};
    WriteLoadTable(dir_.path(), load, rng, 10);
    r = RunTool({"--load", name, name + ".dbf", name + ".dat", name + ".sql"}, dir_.path());
    ASSERT_EQ(r.code, 0);
    auto [status, out] = isql(name + ".sql");
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find(message), std::string::npos) << out;
  }
  EXPECT_EQ(Tables(database), "\nMINE#\nOURS_EXT#\nPEOPLE#\n\n");
  EXPECT_NE(Query("SELECT RDB$FIELD_NAME || '#' FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'MINE';\n",
                  database).find("A"), std::string::npos);
}

// A pending table that another load left (its data file was missing) is
// resumed only by a script of a load with the same columns and character
// sets: a table of other types under the name, or the same table with
// another character set, stops naming whose the table is, and changes
// nothing; the load's own script then fills it.
TEST_F(FirebirdLoad, AnotherLoadsPendingTableIsNotTakenOver) {
  std::mt19937 rng(2323);
  Load mine{"T", {{"N", 'N', 3, 0}, {"NAME", 'C', 10, 0}}, {"N", "NAME"}, {"--load", "T"}, {}};
  Load other{"B", {{"N", 'N', 8, 2}, {"NAME", 'C', 10, 0}}, {"N", "NAME"}, {"--load", "T"}, {}};
  WriteLoadTable(dir_.path(), mine, rng, 30);
  WriteLoadTable(dir_.path(), other, rng, 30);
  const std::string database = CreateDatabase("pending", "NONE");
  ASSERT_EQ(RunTool({"--load", "T", "T.dbf", "T.dat", "T.sql"}, dir_.path()).code, 0);
  ASSERT_EQ(RunTool({"--load", "T", "B.dbf", "B.dat", "B.sql"}, dir_.path()).code, 0);
  ASSERT_EQ(RunTool({"--load", "T", "--charset", "UTF8", "T.dbf", "U.dat", "U.sql"}, dir_.path()).code, 0);
  fs::rename(dir_.path() / "T.dat", dir_.path() / "moved.dat");
  EXPECT_NE(RunScript(dir_.path() / "T.sql", database).first, 0);  // T is left pending and empty
  const std::string definition =
      "SELECT '#' || TRIM(r.RDB$FIELD_NAME) || ' ' || f.RDB$FIELD_TYPE || ' ' || "
      "COALESCE(f.RDB$FIELD_PRECISION, f.RDB$FIELD_LENGTH) || ',' || f.RDB$FIELD_SCALE || ' ' || "
      "COALESCE(f.RDB$CHARACTER_SET_ID, '-') FROM RDB$RELATION_FIELDS r JOIN RDB$FIELDS f ON "
      "f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE WHERE r.RDB$RELATION_NAME = 'T' ORDER BY r.RDB$FIELD_POSITION;\n"
      "SELECT '%' || COUNT(*) || ' rows' FROM \"T\";\n";
  const std::string before = Query(definition, database);
  ASSERT_NE(before.find("%0 rows"), std::string::npos) << before;
  const std::string tables = Tables(database);  // T and the failed load's staging table
  ASSERT_EQ(tables, "\nT#\nT_EXT#\n\n");
  for (const char* script : {"B.sql", "U.sql"}) {
    SCOPED_TRACE(script);
    auto [status, out] = RunScript(dir_.path() / script, database);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("dbfext: table T is another load's pending table, nothing changed"), std::string::npos) << out;
    EXPECT_EQ(Query(definition, database), before);
    EXPECT_EQ(Tables(database), tables);
  }
  fs::rename(dir_.path() / "moved.dat", dir_.path() / "T.dat");
  auto [status, out] = RunScript(dir_.path() / "T.sql", database);
  EXPECT_EQ(status, 0) << out;
  long rows = 0, values = 0;
  Compare({mine}, database, "NONE", &rows, &values);
  EXPECT_EQ(rows, static_cast<long>(mine.expected.size()));
  EXPECT_EQ(Tables(database), "\nT#\n\n");
}

// Two runs of one script at once: the second run passes its guard (the
// table is new) and waits at its first COMMIT while the first run loads the
// whole table; then it goes on. The session holds nothing across a COMMIT but
// SET AUTODDL OFF, so the script cut there and run in two isql sessions is
// that interleaving. The rows are loaded once, and the second run stops,
// naming the table.
TEST_F(FirebirdLoad, TwoRunsOfOneScriptLoadOnce) {
  std::mt19937 rng(2727);
  Load load{"TWICE", {{"NAME", 'C', 12, 0}, {"N", 'N', 6, 2}}, {"NAME", "N"}, {"--load", "TWICE"}, {}};
  WriteLoadTable(dir_.path(), load, rng, 50);
  const std::string database = CreateDatabase("twice", "UTF8");
  ASSERT_EQ(RunTool({"--load", "TWICE", "TWICE.dbf", "TWICE.dat", "TWICE.sql"}, dir_.path()).code, 0);
  const std::string script = ReadFile(dir_.path() / "TWICE.sql");
  const std::string autoddl = "SET AUTODDL OFF;\r\n", commit = "COMMIT;\r\n";
  ASSERT_EQ(script.compare(0, autoddl.size(), autoddl), 0);
  const size_t cut = script.find(commit) + commit.size();
  WriteFile(dir_.path() / "guard.sql", script.substr(0, cut));
  WriteFile(dir_.path() / "rest.sql", autoddl + script.substr(cut));

  auto [guard, guard_out] = RunScript(dir_.path() / "guard.sql", database);  // the second run, to its COMMIT
  ASSERT_EQ(guard, 0) << guard_out;
  auto [first, first_out] = RunScript(dir_.path() / "TWICE.sql", database);  // the first run, whole
  EXPECT_EQ(first, 0) << first_out;
  auto [second, second_out] = RunScript(dir_.path() / "rest.sql", database);  // the second run goes on
  EXPECT_NE(second, 0);
  EXPECT_NE(second_out.find("dbfext: table TWICE was taken by another run, nothing changed"), std::string::npos)
      << second_out;
  long rows = 0, values = 0;
  Compare({load}, database, "UTF8", &rows, &values);
  EXPECT_EQ(rows, static_cast<long>(load.expected.size()));
}

// Two runs of one script in their insert transactions at once, as two isql
// processes (the engine in SuperClassic mode, so that two processes open the
// database): one holds its insert uncommitted while the other reaches its
// claim of the table and waits; then the first commits. Whichever claimed
// first loads the rows, once, and the other stops, naming the table.
TEST_F(FirebirdLoad, TwoRunsInTheirInsertsAtOnceLoadOnce) {
  WriteFile(root_ / "firebird.conf",
            "ExternalFileAccess = Restrict " + dir_.path().string() + "\nServerMode = SuperClassic\n");
  std::mt19937 rng(2929);
  Load load{"CONC", {{"NAME", 'C', 12, 0}, {"N", 'N', 6, 2}}, {"NAME", "N"}, {"--load", "CONC"}, {}};
  WriteLoadTable(dir_.path(), load, rng, 50);
  const std::string database = CreateDatabase("conc", "UTF8");
  ASSERT_EQ(RunTool({"--load", "CONC", "CONC.dbf", "CONC.dat", "CONC.sql"}, dir_.path()).code, 0);
  // The script's steps: guard, staging tables, permanent table, insert, drop.
  const std::string script = ReadFile(dir_.path() / "CONC.sql");
  const std::string autoddl = "SET AUTODDL OFF;\r\n", commit = "COMMIT;\r\n";
  size_t cut = 0;
  for (int step = 0; step < 3; ++step) cut = script.find(commit, cut) + commit.size();
  const size_t insert_end = script.find(commit, cut);
  ASSERT_NE(insert_end, std::string::npos);
  WriteFile(dir_.path() / "first.sql", script.substr(0, cut));
  ASSERT_EQ(RunScript(dir_.path() / "first.sql", database).first, 0);
  WriteFile(dir_.path() / "rest.sql", autoddl + script.substr(cut));

  const fs::path held_out = dir_.path() / "held.out";
  const std::string command = IsqlCommand("-q -ch DOS866 '" + database + "' > '" + held_out.string() + "' 2>&1");
  FILE* held = popen(command.c_str(), "w");
  ASSERT_NE(held, nullptr);
  const std::string insert = autoddl + script.substr(cut, insert_end - cut);
  std::fwrite(insert.data(), 1, insert.size(), held);
  std::fflush(held);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::pair<int, std::string> other;
  std::thread run([&] { other = RunScript(dir_.path() / "rest.sql", database); });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::string end = script.substr(insert_end);
  std::fwrite(end.data(), 1, end.size(), held);
  pclose(held);
  run.join();

  const std::string held_text = ReadFile(held_out);
  const bool held_loaded = held_text.find("Statement failed") == std::string::npos;
  const std::string& stopped = held_loaded ? other.second : held_text;
  EXPECT_EQ(other.first == 0, !held_loaded) << held_text << other.second;
  EXPECT_NE(stopped.find("dbfext: table CONC was taken by another run, nothing changed"), std::string::npos)
      << held_text << other.second;
  long rows = 0, values = 0;
  Compare({load}, database, "UTF8", &rows, &values);
  EXPECT_EQ(rows, static_cast<long>(load.expected.size()));
  EXPECT_EQ(Tables(database), "\nCONC#\n\n");
}

}  // namespace
}  // namespace firebird_test

// --load against the embedded engine: typed permanent tables of every kind of
// column, loaded and read back, and loads run again.
#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "server_fixture.h"

namespace firebird_test {
namespace {

// Every kind of column the load layout has, each after a text of every width
// from 0 to 7, the pairs in a shuffled order: each kind lands on every offset
// that its alignment allows. `lead` small numbers first shift the null-flag
// area across its 32-column steps.
std::vector<LoadColumn> ShuffledColumns(std::mt19937& rng, int lead) {
  const std::vector<LoadColumn> kinds = {
      {"", 'N', 3, 0},  {"", 'N', 7, 2}, {"", 'N', 15, 3}, {"", 'N', 20, 0}, {"", 'F', 12, 4}, {"", 'D', 8, 0},
      {"", 'L', 1, 0},  {"", 'I', 4, 0}, {"", '+', 4, 0},  {"", '^', 8, 0},  {"", 'Y', 8, 4},  {"", 'B', 8, 0},
      {"", 'T', 8, 0},  {"", '@', 8, 0}, {"", '=', 8, 0},  {"", 'C', 9, 0}};
  std::vector<std::pair<LoadColumn, LoadColumn>> pairs;
  for (const LoadColumn& kind : kinds)
    for (int width = 0; width < 8; ++width) pairs.push_back({{"", 'C', width, 0}, kind});
  std::shuffle(pairs.begin(), pairs.end(), rng);
  std::vector<LoadColumn> columns;
  for (int i = 0; i < lead; ++i) columns.push_back({"", 'N', 3, 0});
  for (const auto& [text, kind] : pairs) {
    columns.push_back(text);
    columns.push_back(kind);
  }
  for (size_t i = 0; i < columns.size(); ++i) columns[i].name = "F" + std::to_string(i + 1);
  return columns;
}

TEST_F(FirebirdLoad, LoadsTypedTables) {
  const std::string cyrillic = Convert("ИМЯ", "CP866");
  const std::vector<LoadColumn> first = {
      {"Point_ID", 'N', 5, 0},  {"NAME", 'C', 12, 0},  {cyrillic, 'C', 6, 0},   {"EMPTY", 'C', 0, 0},
      {"SUM", 'N', 10, 2},      {"SMALL", 'N', 3, 1},  {"WIDE", 'N', 20, 0},    {"FL", 'F', 12, 3},
      {"BORN", 'D', 8, 0},      {"OK", 'L', 1, 0},     {"I", 'I', 4, 0},        {"AUTO", '+', 4, 0},
      {"BIG", '^', 8, 0},       {"MONEY", 'Y', 8, 4},  {"DBL", 'B', 8, 0},      {"TS", 'T', 8, 0},
      {"TS2", '@', 8, 0},       {"TS3", '=', 8, 0},    {"Point_ID", 'C', 3, 0}};
  const std::vector<std::string> first_columns = {
      "Point_ID", "NAME", cyrillic, "EMPTY", "SUM", "SMALL", "WIDE", "FL", "BORN", "OK",
      "I", "AUTO", "BIG", "MONEY", "DBL", "TS", "TS2", "TS3", "Point_ID_2"};
  const std::vector<LoadColumn> second = {{"CODE", 'N', 4, 0}, {"TITLE", 'C', 30, 0}};

  std::mt19937 rng(1313);
  std::vector<Load> loads = {{"FIRST", first, first_columns, {"--load", "FIRST"}, {}},
                             {"second", second, {"CODE", "TITLE"}, {"--aligned", "--load=second", "--codepage", "866"}, {}}};
  for (Load& load : loads) WriteLoadTable(dir_.path(), load, rng, 300);
  // Every kind on every boundary, in three shuffled orders.
  for (int lead : {0, 9, 30}) {
    Load shuffled{"shuffled" + std::to_string(lead), ShuffledColumns(rng, lead), {}, {}, {}};
    for (const LoadColumn& c : shuffled.columns) shuffled.column_names.push_back(c.name);
    shuffled.options = {"--load", shuffled.name};
    WriteLoadTable(dir_.path(), shuffled, rng, 40);
    loads.push_back(shuffled);
  }

  long rows = 0, values = 0;
  for (const char* charset : {"NONE", "UTF8"}) {
    const std::string database = CreateDatabase("load-" + std::string(charset), charset);
    // The tables into one database, one after the other, each as the user would.
    for (const Load& load : loads) {
      RunLoad(load, database);
      if (HasFatalFailure()) return;
    }
    const std::string tables = Tables(database);
    EXPECT_EQ(tables.find("_EXT#"), std::string::npos) << tables;
    Compare(loads, database, charset, &rows, &values);
    if (HasFatalFailure()) return;
  }
  std::cout << "firebird --load: " << loads.size() << " tables in 2 databases, " << rows << " rows, " << values
            << " values compared" << std::endl;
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
  auto isql = [&](const std::string& script) {
    const fs::path output = dir_.path() / "again.out";
    const std::string command = "FIREBIRD='" + root_.string() + "' FIREBIRD_LOCK='" + (dir_.path() / "lock").string() +
                                "' '" + isql_ + "' -q -b -ch DOS866 -i '" + (dir_.path() / script).string() + "' '" +
                                database + "' > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return std::make_pair(status, ReadFile(output));
  };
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

}  // namespace
}  // namespace firebird_test

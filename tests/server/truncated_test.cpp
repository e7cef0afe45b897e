// A table cut short: its header counts 100 records, its file holds 57 and
// a half. In every mode the records it lacks are a loss the run tells of (a
// line on standard error, "records_missing" in the report) and --strict
// refuses, changing nothing; the 57 records arrive as a whole table's would,
// and Firebird reads them back.
#include <string>
#include <vector>

#include "base/messages.h"
#include "server_fixture.h"

namespace firebird_test {
namespace {

class TruncatedTable : public FirebirdLoad {
 protected:
  RunResult Run(const std::vector<std::string>& args) {
    RunOptions options;
    options.env = {{"FIREBIRD", root_.string()}, {"FIREBIRD_LOCK", (dir_.path() / "lock").string()}};
    return RunTool(args, dir_.path(), options);
  }
  std::string CountOf(const std::string& table, const std::string& database) {
    return Query("SELECT '#' || COUNT(*) || '|' FROM " + table + ";\n", database);
  }
};

TableBuilder Table(int records, int count) {
  TableBuilder b;
  b.Field("NAME", 'C', 10).Field("N", 'N', 6);
  for (int r = 1; r <= records; ++r) b.Record({"row" + std::to_string(r), std::to_string(r)});
  b.RecordCount(static_cast<uint32_t>(count));
  return b;
}

TEST_F(TruncatedTable, EveryModeTellsOfTheMissingRecordsAndStrictRefuses) {
  constexpr size_t kRecordLength = 1 + 10 + 6;
  fs::permissions(dir_.path(), static_cast<fs::perms>(0755));  // a folder the server could read
  const TableBuilder full = Table(100, 100);
  const std::string whole = full.Build();
  WriteFile(dir_.path() / "full.dbf", whole);
  WriteFile(dir_.path() / "t.dbf", Cut(whole, full.DataOffset() + 57 * kRecordLength + kRecordLength / 2));
  WriteFile(dir_.path() / "w57.dbf", Table(57, 57).Build());  // the same 57 records, a whole table
  const std::string missing = Dos(std::string(msg::kReportMissing.ru) + "43") + "\r\n";
  const std::string report = Dos(msg::kReportTitle.ru) + "\r\n" + missing;
  const std::string strict = Dos(std::string(msg::kStrictMissing.ru) + "43");

  struct Mode {
    const char* name;
    std::vector<std::string> options;
    const char* table;  // what Firebird reads the rows from, after the script; none for the packed layout
  };
  const Mode modes[] = {{"packed", {}, nullptr}, {"aligned", {"--aligned"}, "et"}, {"load", {"--load", "T"}, "T"}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    const std::string dat = (dir_.path() / (std::string(m.name) + ".dat")).string();
    const std::string sql = (dir_.path() / (std::string(m.name) + ".sql")).string();
    std::vector<std::string> args = m.options;
    for (const std::string& a : {std::string("--report"), std::string("r.json"), std::string("t.dbf"), dat, sql})
      args.push_back(a);
    RunResult r = Run(args);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, report);
    const std::string json = ReadFile(dir_.path() / "r.json");
    EXPECT_NE(json.find("\"records\": 57,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"records_missing\": 43,"), std::string::npos) << json;
    // The 57 records as the whole table of them gives them.
    std::vector<std::string> reference = m.options;
    for (const char* a : {"w57.dbf", "w57.dat", "w57.sql"}) reference.push_back(a);
    ASSERT_EQ(Run(reference).code, 0);
    EXPECT_EQ(ReadFile(dat), ReadFile(dir_.path() / "w57.dat"));
    if (m.table != nullptr) {
      const std::string database = CreateDatabase(m.name, "UTF8");
      const std::string out = Query("INPUT '" + sql + "';\nCOMMIT;\n" + "SELECT '#' || COUNT(*) || '|' FROM " +
                                        m.table + ";\n",
                                    database);
      EXPECT_EQ(Rows(out), std::vector<std::string>{"57|"}) << out;
    }
    // --strict: refused; the outputs there stay as they were.
    WriteFile(dat, "previous data");
    WriteFile(sql, "previous script");
    fs::remove(dir_.path() / "r.json");
    args.insert(args.begin(), "--strict");
    r = Run(args);
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(r.out, strict + "\r\n");
    EXPECT_EQ(ReadFile(dat), "previous data");
    EXPECT_EQ(ReadFile(sql), "previous script");
    EXPECT_NE(ReadFile(dir_.path() / "r.json").find("\"records_missing\": 43,"), std::string::npos);
  }

  // --into: a table of the 100 records, which --replace --strict leaves as it
  // is; without --strict the 57 replace them and the table's report says 43
  // are missing.
  const std::string database = (dir_.path() / "into.fdb").string();
  ASSERT_EQ(Run({"--into", database, "--load", "T", "full.dbf"}).code, 0);
  fs::remove(dir_.path() / "r.json");
  RunResult r = Run({"--into", database, "--load", "T", "--replace", "--strict", "--report", "r.json", "t.dbf"});
  EXPECT_EQ(r.code, 99);
  EXPECT_NE(r.out.find(Dos("? T: не загружена: ") + strict + "\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(Rows(CountOf("T", database)), std::vector<std::string>{"100|"});
  r = Run({"--into", database, "--load", "T", "--replace", "--report", "r.json", "t.dbf"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("T" + Dos(msg::kNameSeparator.ru) + report), std::string::npos) << r.err;
  EXPECT_NE(ReadFile(dir_.path() / "r.json").find("\"records_missing\": 43,"), std::string::npos);
  const std::string rows = Query("SELECT '#' || COUNT(*) || '|' || MIN(\"N\") || '|' || MAX(\"N\") || '|' FROM T;\n",
                                 database);
  EXPECT_EQ(Rows(rows), std::vector<std::string>{"57|1|57|"}) << rows;
}

}  // namespace
}  // namespace firebird_test

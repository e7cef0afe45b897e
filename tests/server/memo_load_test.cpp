// Memo files and Visual FoxPro tables loaded by the embedded engine: every
// value and every memo byte read back.
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "memo_tables.h"

namespace firebird_test {
namespace {

// --aligned over the Visual FoxPro tables: _NullFlags no column, V at its
// own length, the memo's block number an INTEGER, every record there; in
// NONE and UTF8 databases. (The loads of every version with memo files are
// in the case table of load_paths_test.cpp.)
TEST_F(FirebirdMemo, AlignedVisualFoxProTables) {
  std::mt19937 rng(2121);
  std::vector<MemoLoad> loads;
  std::string table, memo;
  auto add = [&](MemoLoad load) {
    WriteFile(dir_.path() / (load.name + ".dbf"), table);
    WriteFile(dir_.path() / load.memo_name, memo);
    loads.push_back(std::move(load));
  };
  add(VisualFoxProTable("VFP0", 0x30, 'G', 64, rng, 40, &table, &memo));
  add(VisualFoxProTable("VFP1", 0x31, 'G', 32, rng, 20, &table, &memo));
  add(VisualFoxProTable("VFP2", 0x32, 'W', 512, rng, 30, &table, &memo));
  long values = 0;
  for (const char* charset : {"NONE", "UTF8"}) {
    const std::string database = CreateDatabase("memo-" + std::string(charset), charset);
    for (const MemoLoad& load : loads) {
      SCOPED_TRACE(load.name + " --aligned in a " + charset + " database");
      RunResult r = RunTool({"--aligned", load.name + ".dbf", load.name + "-a.dat", load.name + "-a.sql"}, dir_.path());
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      EXPECT_FALSE(fs::exists(dir_.path() / (load.name + "-a.dat.memo")));
      const std::string out =
          Query("INPUT '" + (dir_.path() / (load.name + "-a.sql")).string() + "';\nCOMMIT;\n" +
                    "SELECT '#' || \"ID\" || '|' || \"NAME\" || '|' || CASE WHEN \"NOTE\" >= 0 THEN 'TRUE' END || '|' FROM et ORDER BY \"ID\";\n" +
                    "SELECT '%' || COUNT(*) FROM et;\nCOMMIT;\nDROP TABLE et;\nCOMMIT;\n",
                database);
      std::map<std::string, std::string> aligned;
      std::istringstream lines(out);
      for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '#') aligned[line.substr(1, line.find('|') - 1)] = line.substr(1, line.find_last_of('|'));
      for (const auto& [shown, hex] : load.rows) {
        const std::string id = shown.substr(0, shown.find('|'));
        const std::string name = shown.substr(id.size() + 1, shown.find('|', id.size() + 1) - id.size() - 1);
        if (name == "<null>") continue;  // an external table has no NULL
        EXPECT_EQ(aligned[id], id + "|" + name + "|TRUE|") << id;
        ++values;
      }
      EXPECT_NE(out.find("%" + std::to_string(load.records)), std::string::npos) << out;
    }
  }
  std::cout << "firebird --aligned memos: " << loads.size() << " tables in 2 databases, " << values
            << " values compared" << std::endl;
}

// Memos that claim gigabytes in sparse memo files, loaded under an address
// space of 512 MB: a FoxPro block whose length says 4 GB and a dBASE III
// text with no end mark in 2.5 GB of zeros are NULL, decided without reading
// them whole; the memo beside them arrives.
TEST_F(FirebirdMemo, HugeMemosBecomeNullInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs the address space this test takes away";
#endif
  struct Case {
    const char* name;
    uint8_t version;
    MemoFormat format;
    const char* extension;
  };
  const Case cases[] = {{"HUGEFPT", 0xF5, MemoFormat::kFpt, ".fpt"}, {"HUGEDBT", 0x83, MemoFormat::kDbt, ".dbt"}};
  const std::string database = CreateDatabase("huge", "NONE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoBuilder m(c.format, 512);
    const uint64_t good = m.Add("ok");
    std::string memo = m.Build();
    const uint64_t huge = memo.size() / 512;
    if (c.format == MemoFormat::kFpt) memo += std::string("\0\0\0\1\xFF\xFF\xFF\xF0", 8);  // text, 4 GB
    TableBuilder b;
    b.Version(c.version).Field("ID", 'N', 3).Field("NOTE", 'M', 10);
    b.Record({"1", MemoPointer(huge)}).Record({"2", MemoPointer(good)}).Record({"3", MemoPointer(huge)});
    WriteFile(dir_.path() / (std::string(c.name) + ".dbf"), b.Build());
    const fs::path memo_path = dir_.path() / (std::string(c.name) + c.extension);
    WriteFile(memo_path, memo);
    fs::resize_file(memo_path, (uint64_t{5} << 29) + 512);  // sparse: zeros to 2.5 GB
    RunOptions options;
    options.limit_as = 512LL << 20;
    const std::string name = c.name;
    RunResult r = RunTool({"--load", name, name + ".dbf", name + ".dat", name + ".sql"}, dir_.path(), options);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(Dos("  поле NOTE: не прочитано значений: 2, вместо них NULL; записи: 1 ")), std::string::npos)
        << r.err;
    Isql(dir_.path() / (name + ".sql"), database);
    const std::string out = Query("SELECT '#' || \"ID\" || '|' || coalesce(cast(\"NOTE\" as varchar(10)), '<null>') || '|' FROM \"" +
                                      name + "\" ORDER BY \"ID\";\n",
                                  database);
    EXPECT_NE(out.find("#1|<null>|"), std::string::npos) << out;
    EXPECT_NE(out.find("#2|ok|"), std::string::npos) << out;
    EXPECT_NE(out.find("#3|<null>|"), std::string::npos) << out;
  }
}

// A load with memos that fails (its memo pieces out of step with the data
// file) leaves both staging tables; a --no-memo load of the same name, which
// has no pieces table of its own, removes them both, and leaves only the
// table it loaded.
TEST_F(FirebirdMemo, NoMemoLoadRemovesThePiecesTableOfAFailedLoad) {
  std::mt19937 rng(3131);
  std::string table, memo;
  const MemoLoad load =
      DbaseMemoTable("LEFT", 0x83, MemoFormat::kDbt, kDbtBlockSize, false, ".dbt", 0, rng, 20, &table, &memo);
  WriteFile(dir_.path() / "LEFT.dbf", table);
  WriteFile(dir_.path() / load.memo_name, memo);
  const std::string database = CreateDatabase("left", "NONE");
  RunResult r = RunTool({"--load", "LEFT", "LEFT.dbf", "LEFT.dat", "LEFT.sql"}, dir_.path());
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  WriteFile(dir_.path() / "LEFT.dat.memo", "");  // the pieces out of step
  auto [failed, failed_out] = RunScript(dir_.path() / "LEFT.sql", database);
  EXPECT_NE(failed, 0);
  EXPECT_NE(failed_out.find("dbfext: LEFT: memo pieces of record "), std::string::npos) << failed_out;
  EXPECT_EQ(Tables(database), "\nLEFT#\nLEFT_EXT#\nLEFT_MEM#\n\n");

  r = RunTool({"--load", "LEFT", "--no-memo", "LEFT.dbf", "LEFT.dat", "LEFT.sql"}, dir_.path());
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  auto [status, out] = RunScript(dir_.path() / "LEFT.sql", database);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(Tables(database), "\nLEFT#\n\n");
  const std::string rows = Query("SELECT '%' || COUNT(*) || '|' || COUNT(\"NOTE\") FROM \"LEFT\";\n", database);
  EXPECT_NE(rows.find("%" + std::to_string(load.rows.size()) + "|0"), std::string::npos) << rows;
}

}  // namespace
}  // namespace firebird_test

// The built program's layouts for the server: --aligned refusals, --load and
// its name, options, data file permissions and memo files.
#include "firebird/memo_pieces.h"
#include "e2e_fixture.h"

namespace e2e_test {
namespace {

// With --aligned, a table the server cannot declare is refused after the
// table is read and before any output is made.
TEST_F(Tool, AlignedRefusesWhatTheServerCannotDeclare) {
  TableBuilder wide;
  for (int i = 0; i < 300; ++i) wide.Field("F" + std::to_string(i), 'C', 254);  // 300 * 256 bytes
  wide.RecordCount(0).EofMarker(false);
  std::string long_name;
  while (long_name.size() < 256) long_name += "ab/";
  long_name += "p.dat";
  struct Case {
    const char* name;
    std::string table;
    std::string data_name;
    std::string out;
  };
  const Case cases[] = {
      {"no fields", TableBuilder().Build(), "p.dat", Line(msg::kNoColumns.ru)},
      {"record image over 65535 bytes", wide.Build(), "p.dat", Line(msg::kRecordTooLong.ru)},
      {"data file name over 255 bytes", People().Build(), long_name, Guarded(long_name, msg::kDataNameTooLong.ru)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("t.dbf", c.table);
    RunResult r = Run({"--aligned", "t.dbf", c.data_name, "p.sql"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has(c.data_name));
    EXPECT_FALSE(Has("p.sql"));
    // The packed layout declares no such columns and converts them.
    if (c.data_name == "p.dat") {
      RunResult packed = Run({"t.dbf", c.data_name, "p.sql"});
      EXPECT_EQ(packed.out, kDone) << packed.err;
      fs::remove(P("p.dat"));
      fs::remove(P("p.sql"));
    }
  }
}

TEST_F(Tool, LoadNameIsAnIdentifier) {
  Put("p.dbf", People().Build());
  for (const std::string& name : {std::string("1people"), std::string("my table"), std::string(28, 'n'),
                                  std::string(""), std::string("people;drop")}) {
    if (name.empty() && WindowsBuild()) continue;  // no empty argument there
    SCOPED_TRACE(name);
    RunResult r = Run({"--load", name, "p.dbf", "p.dat", "p.sql"});
    EXPECT_EQ(r.out, Guarded(name, msg::kBadTableName.ru));
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.dat"));
    EXPECT_FALSE(Has("p.sql"));
  }
}

// --load goes with --aligned and --codepage, and names the data file by its
// absolute path.
TEST_F(Tool, LoadWithOtherOptions) {
  Put("p.dbf", People().Build());
  const std::string folder = WindowsBuild() ? "" : dir_.path().string() + "/";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--load", "people"}, {"--aligned", "--load=people"},
        {"--load", "people", "--codepage", "866", "--aligned"}}) {
    SCOPED_TRACE(testing::PrintToString(options));
    std::vector<std::string> args = options;
    for (const char* name : {"p.dbf", "p.dat", "p.sql"}) args.push_back(name);
    RunResult r = Run(args);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(r.code, 0);
    const std::string script = Get("p.sql");
    EXPECT_NE(script.find("\r\nCreate table \"PEOPLE_EXT\"\r\nExternal File '" + folder), std::string::npos) << script;
    EXPECT_NE(script.find("p.dat' (\r\n"), std::string::npos);
    EXPECT_NE(script.find("EXECUTE STATEMENT 'DROP TABLE \"PEOPLE_EXT\"';\r\n"), std::string::npos);
  }
}

// A load's data file that only its owner (and group) may read is one the
// server, running as a user of its own, cannot read: the run says so on
// standard error and finishes. The permission bits decide, whether the umask
// or a replaced file's own bits gave them.
TEST_F(Tool, LoadSaysWhenTheServerCannotReadTheDataFile) {
  if (WindowsBuild()) GTEST_SKIP() << "access lists, not permission bits, decide there";
  Put("p.dbf", People().Build());
  struct Case {
    mode_t umask_bits;
    int existing_mode;  // -1: no data file before the run
    int folder_mode;
    bool warned;
  };
  const Case cases[] = {{022, -1, 0755, false}, {077, -1, 0755, true},  {027, -1, 0755, true},
                        {022, 0600, 0755, true}, {077, 0644, 0755, false}, {022, -1, 0750, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask " << c.umask_bits << ", existing mode " << c.existing_mode
                                    << ", folder " << c.folder_mode);
    fs::permissions(dir_.path(), static_cast<fs::perms>(c.folder_mode));
    fs::remove(P("p.dat"));
    if (c.existing_mode >= 0) {
      Put("p.dat", "old");
      fs::permissions(P("p.dat"), static_cast<fs::perms>(c.existing_mode));
    }
    const mode_t old = umask(c.umask_bits);
    RunResult r = Run({"--load", "P", "p.dbf", "p.dat", "p.sql"});
    umask(old);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kDone);
    // The line comes first; the report of what was not carried may follow.
    EXPECT_EQ(r.err.rfind(Line(msg::kDataNotReadable.ru), 0) == 0, c.warned) << r.err;
    // The aligned layout is no load: nothing to say.
    r = Run({"--aligned", "p.dbf", "p.dat", "p.sql"});
    EXPECT_EQ(r.err, "");
  }
}

// A load of a table with memo fields reads the memo file beside the table
// (in any letter case) or the one --memo names, and writes the memo pieces
// beside the data file, with the pair; without a memo file it is refused,
// unless --no-memo loads the memos as NULL. The other layouts read no memos.
TEST_F(Tool, MemoFileOfALoad) {
  MemoBuilder memo(MemoFormat::kDbt);
  const uint64_t block = memo.Add(Dos("Заметка"));
  TableBuilder table;
  table.Version(0x83).Field("NAME", 'C', 5).Field("NOTE", 'M', 10);
  table.Record({"Ivan", MemoPointer(block)}).Record({"Anna", ""});
  Put("PEOPLE.DBF", table.Build());
  Put("PEOPLE.DBT", memo.Build());
  const std::vector<std::string> names = {"PEOPLE.DBF", "p.dat", "p.sql"};
  auto run = [&](std::vector<std::string> options) {
    options.insert(options.end(), names.begin(), names.end());
    return Run(options);
  };

  RunResult r = run({"--load", "P"});
  EXPECT_EQ(r.out, kDone);
  ASSERT_TRUE(Has("p.dat.memo"));
  EXPECT_EQ(Get("p.dat.memo").size(), kPieceRecordBytes);  // one memo, one piece
  EXPECT_NE(Get("p.sql").find("p.dat.memo' ("), std::string::npos);
  const std::string pieces = Get("p.dat.memo");

  // No memo file: refused before any output, naming the file looked for.
  fs::rename(P("PEOPLE.DBT"), P("kept.dbt"));
  Put("p.sql", "old script");
  r = run({"--load", "P"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Guarded("PEOPLE.DBT", msg::kNoMemoFile.ru));
  EXPECT_EQ(Get("p.sql"), "old script");
  EXPECT_EQ(Get("p.dat.memo"), pieces);
  // A memo file in another letter case, or named with --memo.
  if (!WindowsBuild()) {
    fs::copy_file(P("kept.dbt"), P("PEOPLE.dbt"));
    EXPECT_EQ(run({"--load", "P"}).out, kDone);
    fs::remove(P("PEOPLE.dbt"));
  }
  EXPECT_EQ(run({"--load", "P", "--memo", "kept.dbt"}).out, kDone);
  EXPECT_EQ(Get("p.dat.memo"), pieces);
  EXPECT_NE(Get("p.sql").find("\"P_MEM\"\r\nExternal File"), std::string::npos);
  r = run({"--load", "P", "--memo", "none.dbt"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out.rfind(Dos(msg::kGuardOpen.ru) + "none.dbt" + msg::kGuardClose.ru, 0), 0u) << r.out;
  // --no-memo: the memos NULL, the run says so; no pieces table in the
  // script (only the drop of one a failed load with memos left).
  r = run({"--load", "P", "--no-memo"});
  EXPECT_EQ(r.out, kDone);
  EXPECT_NE(r.err.find(Line(msg::kMemosLeftOut.ru)), std::string::npos) << r.err;
  EXPECT_EQ(Get("p.sql").find("\"P_MEM\"\r\nExternal File"), std::string::npos);
  EXPECT_EQ(Get("p.sql").find("p.dat.memo"), std::string::npos);
  // The aligned layout holds the block number, and needs no memo file.
  r = run({"--aligned"});
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.err, "");
  // The memo file is an input: no output may replace it.
  r = Run({"--load", "P", "--memo", "kept.dbt", "PEOPLE.DBF", "kept.dbt", "p.sql"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Guarded("kept.dbt", msg::kSameAsTable.ru));
  EXPECT_EQ(Get("kept.dbt"), memo.Build());
  r = Run({"--load", "P", "--memo", "kept.dbt", "PEOPLE.DBF", "p.dat", "kept.dbt"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(Get("kept.dbt"), memo.Build());
  // The memo pieces go beside the data file: a device as the data file has none.
  if (!WindowsBuild()) {
    r = Run({"--load", "P", "--memo", "kept.dbt", "PEOPLE.DBF", "/dev/null", "p.sql"});
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(r.out, Guarded("/dev/null", msg::kPiecesNeedAFile.ru));
    EXPECT_FALSE(fs::exists("/dev/null.memo"));
  }
}

}  // namespace
}  // namespace e2e_test

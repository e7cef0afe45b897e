// The built program's runs and the files they leave: complete runs, outputs
// replaced or refused at their open step, a full disk, too little memory, a
// closed pipe, and --threads.
#include "e2e_fixture.h"

namespace e2e_test {
namespace {

TEST_F(Tool, CompleteRun) {
  Put("p.dbf", People().Build());
  RunResult r = Run({"p.dbf", "p.dat", "p.sql"});
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Get("p.dat"), kPeopleData);
  EXPECT_EQ(Get("p.sql"), kPeopleScript);
}

TEST_F(Tool, ReadOnlyTableConvertsAndStaysAsItWas) {
  const std::string table = People().Build();
  Put("p.dbf", table);
  fs::permissions(P("p.dbf"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunResult r = Run({"p.dbf", "p.dat", "p.sql"});
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Get("p.dbf"), table);
  EXPECT_EQ(Get("p.dat"), kPeopleData);
}

TEST_F(Tool, ReplacesExistingOutputs) {
  Put("p.dbf", People().Build());
  Put("p.dat", std::string(1000, 'x'));
  Put("p.sql", std::string(1000, 'y'));
  EXPECT_EQ(Run({"p.dbf", "p.dat", "p.sql"}).code, 0);
  EXPECT_EQ(Get("p.dat"), kPeopleData);
  EXPECT_EQ(Get("p.sql"), kPeopleScript);
}

TEST_F(Tool, TableOpenFailures) {
  fs::create_directory(P("folder"));
  mkfifo(P("fifo").c_str(), 0644);
  struct Case {
    std::string arg;
    std::string message;
    bool posix_only;  // an empty argument cannot be given on Windows; long names fail otherwise there
  };
  const Case cases[] = {
      {"missing.dbf", "File not found", false},
      {"", "File not found", true},
      {"no/such/dir/x.dbf", "Invalid filename", false},
      {"folder", "File access denied", false},
      {"fifo", "File access denied", false},  // refused without waiting for a writer
      {std::string(5000, 'n'), "Invalid filename", true},
  };
  for (const Case& c : cases) {
    if (c.posix_only && WindowsBuild()) continue;
    SCOPED_TRACE(c.arg.substr(0, 40));
    RunResult r = Run({c.arg, "p.dat", "p.sql"});
    EXPECT_EQ(r.out, Guarded(c.arg, c.message));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.dat"));
    EXPECT_FALSE(Has("p.sql"));
  }
}

TEST_F(Tool, VersionByte) {
  const std::string table = People().Build();
  struct Case {
    std::string bytes;
    std::string out;
  };
  const Case cases[] = {
      {SetByte(table, 0, 4), Line(msg::kNotSupported.ru)},
      {SetByte(table, 0, 0x83), kNotDbf},
      {SetByte(table, 0, 0x8B), kNotDbf},
      {SetByte(table, 0, 0xF5), kNotDbf},
      {SetByte(table, 0, 0x30), kNotDbf},
      {"", kNotDbf},
      {std::string(1, '\x04'), Line(msg::kNotSupported.ru)},
      {Cut(table, 60), kNotDbf},  // ends inside the descriptors
      {Cut(table, 20), kNotDbf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    Put("t.dbf", c.bytes);
    RunResult r = Run({"t.dbf", "p.dat", "p.sql"});
    EXPECT_EQ(r.out, c.out) << r.err;
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.dat"));
    EXPECT_FALSE(Has("p.sql"));
    EXPECT_EQ(Get("t.dbf"), c.bytes);
  }
}

TEST_F(Tool, MissingDataFileName) {
  Put("p.dbf", People().Build());
  if (WindowsBuild()) {
    // On Windows a pair of double quotes at the start of an argument is
    // skipped: the script's name becomes the data file's, and the script's is missing.
    RunResult r = Run({"p.dbf", "", "p.sql"});
    EXPECT_EQ(r.out, Guarded("", msg::kNoScriptName.ru));
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(Get("p.sql"), kPeopleData);
    fs::remove(P("p.sql"));
  }
  for (const std::string& arg : {std::string(""), std::string("   "), std::string(" \t ")}) {
    if (arg.empty() && WindowsBuild()) continue;
    RunResult r = Run({"p.dbf", arg, "p.sql"});
    EXPECT_EQ(r.out, Guarded(arg, msg::kNoDataName.ru)) << r.err;
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.sql"));
  }
  EXPECT_EQ(Run({"p.dbf"}).out, Guarded("", msg::kNoDataName.ru));
}

TEST_F(Tool, MissingScriptNameLeavesACompleteDataFile) {
  Put("p.dbf", People().Build());
  for (const std::string& arg : {std::string(""), std::string("  ")}) {
    RunResult r = Run({"p.dbf", "p.dat", arg});
    EXPECT_EQ(r.out, Guarded(arg, msg::kNoScriptName.ru));
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(Get("p.dat"), kPeopleData);
    fs::remove(P("p.dat"));
    if (WindowsBuild()) break;  // no empty argument there
  }
  EXPECT_EQ(Run({"p.dbf", "p.dat"}).code, 99);
  EXPECT_EQ(Get("p.dat"), kPeopleData);
}

TEST_F(Tool, OutputOpenFailures) {
  Put("p.dbf", People().Build());
  fs::create_directory(P("folder"));
  for (const auto& [arg, message] : std::vector<std::pair<std::string, std::string>>{
           {"no/dir/p.dat", "Invalid filename"}, {"folder", "File access denied"}}) {
    ExpectDataRefused(arg, message);
    ExpectScriptRefused(arg, message);
  }
}

// Naming the table (or the data file just written) as an output would destroy
// it; the open step refuses before anything is created or cut.
TEST_F(Tool, OutputThatIsTheTableOrTheDataFile) {
  const std::string table = People().Build();
  Put("p.dbf", table);
  fs::create_symlink("p.dbf", P("link.dbf"));
  fs::create_hard_link(P("p.dbf"), P("hard.dbf"));
  const std::string same_table = msg::kSameAsTable.ru;
  for (const char* name : {"p.dbf", "./p.dbf", "link.dbf", "hard.dbf"}) {
    SCOPED_TRACE(name);
    ExpectDataRefused(name, same_table);
    ExpectScriptRefused(name, same_table);
    EXPECT_EQ(Get("p.dbf"), table);
  }
  fs::create_symlink("p.dat", P("link.dat"));
  ExpectScriptRefused("link.dat", msg::kSameAsData.ru);
  EXPECT_EQ(Get("p.dbf"), table);
}

TEST_F(Tool, DevicesAreFineAsOutputs) {
  Put("p.dbf", People().Build());
  RunResult r = Run({"p.dbf", "/dev/null", "/dev/null"});
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.code, 0);
}

TEST_F(Tool, FullDiskEndsWithTheReport) {
  const std::string table = People().Build();
  Put("p.dbf", table);
  RunResult r = Run({"p.dbf", "/dev/full", "p.sql"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Report("EInOutError", "Disk full."));
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(Has("p.sql"));

  // The script fails: the data file is not given its name either.
  r = Run({"p.dbf", "p.dat", "/dev/full"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Report("EInOutError", "Disk full."));
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(Has("p.dat"));
  EXPECT_EQ(Get("p.dbf"), table);
}

// The chunk buffer of a table with 1000 records of 65,535 bytes takes 64 MB;
// with less address space than that the run ends with the report.
TEST_F(Tool, OutOfMemoryEndsWithTheReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs the address space this test takes away";
#endif
  if (WindowsBuild()) GTEST_SKIP() << "an address-space limit is a POSIX matter";
  TableBuilder b;
  b.Field("A", 'C', 255).RecordLength(65535).RecordCount(1000).EofMarker(false);
  Put("big.dbf", b.Build());
  fs::resize_file(P("big.dbf"), b.DataOffset() + 65535ull * 1000);  // sparse: zero records
  const std::string table = Get("big.dbf");
  RunOptions options;
  options.limit_as = 40LL << 20;
  RunResult r = RunTool({"big.dbf", "big.dat", "big.sql"}, dir_.path(), options);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Report("EOutOfMemory", "Out of memory."));
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(Has("big.dat"));
  EXPECT_EQ(Get("big.dbf"), table);
  EXPECT_EQ(Run({"big.dbf", "big.dat", "big.sql"}).code, 0);  // with room enough it converts
}

// Standard output is a pipe nobody reads any more (dbfext --help | head -1):
// the help and the tool's lines end quietly, as in every Unix tool, and the
// exit code is the run's; data written to standard output that the reader did
// not take is a failure, reported on standard error, and no output is left.
TEST_F(Tool, ClosedPipeEndsLinesQuietlyButNotData) {
  if (WindowsBuild()) GTEST_SKIP() << "pipes and signals are a POSIX matter";
  Put("p.dbf", People().Build());
  RunOptions gone;
  gone.stdout_reader_gone = true;
  RunResult r = RunTool({"--help"}, dir_.path(), gone);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  r = RunTool({"p.dbf", "p.dat", "p.sql"}, dir_.path(), gone);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Get("p.dat"), kPeopleData);
  EXPECT_EQ(Get("p.sql"), kPeopleScript);
  r = RunTool({"p.dbf", "p.dat"}, dir_.path(), gone);  // a refusal's line
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.err, "");

  fs::remove(P("p.dat"));
  fs::remove(P("p.sql"));
  r = RunTool({"p.dbf", "/dev/stdout", "p.sql"}, dir_.path(), gone);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, Report("EInOutError", "I/O error 32."));
  EXPECT_FALSE(Has("p.sql"));
}

// --threads: any count writes the same files; anything but 1 to 256 is refused.
TEST_F(Tool, ThreadsOption) {
  TableBuilder b;
  b.Field("ID", 'C', 60).Field("N", 'N', 9, 2);
  for (int i = 0; i < 9000; ++i) b.Record({Dos("Запись ") + std::to_string(i), std::to_string(i) + ".25"});
  Put("t.dbf", b.Build());
  ASSERT_EQ(Run({"--threads", "1", "t.dbf", "one.dat", "one.sql"}).out, kDone);
  const std::string data = Get("one.dat");
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--threads", "2"}, {"--threads=7"}}) {
    SCOPED_TRACE(testing::PrintToString(options));
    std::vector<std::string> args = options;
    for (const char* name : {"t.dbf", "t.dat", "t.sql"}) args.push_back(name);
    EXPECT_EQ(Run(args).out, kDone);
    EXPECT_TRUE(Get("t.dat") == data);
  }
  for (const char* value : {"0", "257", "x", "1.5", "99999"}) {
    SCOPED_TRACE(value);
    RunResult r = Run({"--threads", value, "t.dbf", "p.dat", "p.sql"});
    EXPECT_EQ(r.out, Guarded(value, msg::kBadThreads.ru));
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.dat"));
  }
}

}  // namespace
}  // namespace e2e_test

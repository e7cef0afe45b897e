// A run replaces both outputs with a complete pair, or leaves them as they
// were: runs that fail or are interrupted, against outputs that exist.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <thread>

#include "messages.h"
#include "table_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string kDone = Dos(msg::kDone) + "\r\n";

std::string Report(const std::string& kind, const std::string& message) {
  return msg::kReportStart + kind + msg::kReportModule + ModuleName() + msg::kReportAddress + "\r\n" + message +
         "\r\n\r\n";
}

// A table of `records` records of 100 bytes.
std::string Numbered(int records) {
  TableBuilder b;
  b.Field("ID", 'C', 99);
  for (int i = 0; i < records; ++i) b.Record({std::to_string(i)});
  return b.Build();
}

class Replace : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(P("t.dbf"), Numbered(5000));
    WriteFile(P("t.dat"), "previous data");
    WriteFile(P("t.sql"), "previous script");
  }
  fs::path P(const std::string& name) const { return dir_.path() / name; }
  // The outputs are as they were before the run, and no temporary file is left.
  void ExpectPreviousOutputs() const {
    EXPECT_EQ(ReadFile(P("t.dat")), "previous data");
    EXPECT_EQ(ReadFile(P("t.sql")), "previous script");
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      EXPECT_EQ(entry.path().filename().string().find("dbfext-"), std::string::npos) << entry.path();
  }
  TempDir dir_;
};

// Reads slowed to 40 ms a chunk make a run of five chunks last 200 ms, time
// enough to act while the data file is being written.
const std::pair<std::string, std::string> kSlowReads = {"DBFEXT_TEST_READ_DELAY_MS", "40"};

TEST_F(Replace, SignalDuringTheRunLeavesThePreviousOutputs) {
  if (WindowsBuild()) GTEST_SKIP() << "signals are a POSIX matter";
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    RunOptions options;
    options.env = {kSlowReads};
    options.signal = sig;
    RunResult r = RunTool({"t.dbf", "t.dat", "t.sql"}, dir_.path(), options);
    EXPECT_EQ(r.signal, sig);  // ended by the signal itself: the shell shows 128 + signal
    EXPECT_EQ(r.out, "");
    ExpectPreviousOutputs();
  }
}

TEST_F(Replace, FileSizeLimitIsReportedAndLeavesThePreviousOutputs) {
  if (WindowsBuild()) GTEST_SKIP() << "file size limits are a POSIX matter";
  RunOptions options;
  options.limit_file_size = 100000;  // the data file needs 505,000 bytes
  RunResult r = RunTool({"t.dbf", "t.dat", "t.sql"}, dir_.path(), options);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, Report("EInOutError", "I/O error 27."));  // EFBIG
  ExpectPreviousOutputs();
}

TEST_F(Replace, FullDeviceIsReportedAndLeavesThePreviousOutputs) {
  // /dev/full is a device, written directly: the previous files are untouched.
  RunResult r = RunTool({"t.dbf", "/dev/full", "t.sql"}, dir_.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, Report("EInOutError", "Disk full."));
  ExpectPreviousOutputs();
}

TEST_F(Replace, TableChangedDuringTheRunFails) {
  RunOptions options;
  options.env = {kSlowReads};
  options.when_writing = [&] { std::ofstream(P("t.dbf"), std::ios::binary | std::ios::app) << "x"; };
  RunResult r = RunTool({"t.dbf", "t.dat", "t.sql"}, dir_.path(), options);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Report("Exception", std::string(msg::kTableChanged) + "."));
  ExpectPreviousOutputs();
}

TEST_F(Replace, ExistingOutputsKeepTheirPermissionBits) {
  if (WindowsBuild()) GTEST_SKIP() << "permission bits are a POSIX matter";
  fs::permissions(P("t.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::permissions(P("t.sql"), fs::perms::owner_all | fs::perms::others_read);
  RunResult r = RunTool({"t.dbf", "t.dat", "t.sql"}, dir_.path());
  ASSERT_EQ(r.out, kDone);
  EXPECT_EQ(fs::status(P("t.dat")).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::status(P("t.sql")).permissions(), fs::perms::owner_all | fs::perms::others_read);
  EXPECT_EQ(ReadFile(P("t.dat")).size(), 5000u * 101);
  // A new file gets what the process's file mode mask leaves of rw-rw-rw-.
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_EQ(RunTool({"t.dbf", "new.dat", "new.sql"}, dir_.path()).out, kDone);
  EXPECT_EQ(static_cast<mode_t>(fs::status(P("new.dat")).permissions()), 0666 & ~mask);
}

// Through a symbolic link the link's target is replaced, and the link stays.
TEST_F(Replace, SymbolicLinkOutputReplacesItsTarget) {
  if (WindowsBuild()) GTEST_SKIP() << "symbolic links are a POSIX matter";
  fs::create_directory(P("sub"));
  WriteFile(P("sub/real.dat"), "old");
  fs::create_symlink("sub/real.dat", P("link.dat"));
  RunResult r = RunTool({"t.dbf", "link.dat", "t.sql"}, dir_.path());
  ASSERT_EQ(r.out, kDone);
  EXPECT_TRUE(fs::is_symlink(P("link.dat")));
  EXPECT_EQ(ReadFile(P("sub/real.dat")).size(), 5000u * 101);
  EXPECT_EQ(std::distance(fs::directory_iterator(P("sub")), fs::directory_iterator()), 1);
}

// Two runs that write the same names at once each replace whole files: the
// data file is one run's, never a mix.
TEST_F(Replace, TwoRunsAtOnceLeaveOneRunsFiles) {
  TableBuilder other;
  other.Field("ID", 'C', 99);
  for (int i = 0; i < 5000; ++i) other.Record({"other " + std::to_string(i)});
  WriteFile(P("u.dbf"), other.Build());
  RunOptions options;
  options.env = {kSlowReads};
  RunResult first;
  std::thread run([&] { first = RunTool({"t.dbf", "t.dat", "t.sql"}, dir_.path(), options); });
  fs::create_directory(P("second"));
  RunResult second = RunTool({"../u.dbf", "../t.dat", "../t.sql"}, P("second"), options);
  run.join();
  EXPECT_EQ(first.out, kDone) << first.err;
  EXPECT_EQ(second.out, kDone) << second.err;
  TempDir alone;
  WriteFile(alone.path() / "t.dbf", Numbered(5000));
  WriteFile(alone.path() / "u.dbf", other.Build());
  ASSERT_EQ(RunTool({"t.dbf", "a.dat", "a.sql"}, alone.path()).out, kDone);
  ASSERT_EQ(RunTool({"u.dbf", "b.dat", "b.sql"}, alone.path()).out, kDone);
  const std::string data = ReadFile(P("t.dat"));
  EXPECT_TRUE(data == ReadFile(alone.path() / "a.dat") || data == ReadFile(alone.path() / "b.dat"));
}

// Standard output as an output: the data alone goes there; the final line
// goes to standard error.
TEST_F(Replace, StandardOutputAsTheDataFile) {
  if (WindowsBuild()) GTEST_SKIP() << "/dev/stdout is a POSIX matter";
  WriteFile(P("s.dbf"), Numbered(3));
  RunResult r = RunTool({"s.dbf", "/dev/stdout", "s.sql"}, dir_.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.size(), 3u * 101);
  EXPECT_EQ(r.err, kDone);
  // The file that standard output is redirected to, named as itself.
  r = RunTool({"s.dbf", "s.dat", ".stdout"}, dir_.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, kDone);
  EXPECT_EQ(r.out.rfind("Create table et\r\n", 0), 0u);
}

}  // namespace

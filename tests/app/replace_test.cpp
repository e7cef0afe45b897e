// A run replaces both outputs with a complete pair, or leaves them as they
// were: runs that fail or are interrupted, against outputs that exist.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "base/messages.h"
#include "table_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string kDone = Dos(msg::kDone.ru) + "\r\n";

std::string Report(const std::string& kind, const std::string& message) {
  return msg::kFailureStart.ru + kind + msg::kFailureModule.ru + ModuleName() + msg::kFailureAddress.ru + "\r\n" + message +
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
  EXPECT_EQ(r.err, Report("Exception", std::string(msg::kTableChanged.ru) + "."));
  ExpectPreviousOutputs();
}

// Writes `byte` at `pos` of a file in place, its size kept, and sets its
// access and modification times back to what they were: a change that size
// and modification time do not show.
void WriteInPlaceWithTimesSetBack(const fs::path& file, uint64_t pos, char byte) {
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  const int fd = open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, &byte, 1, static_cast<off_t>(pos)), 1);
  ASSERT_EQ(close(fd), 0);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// The table, or the memo file of a load, written in place during the run
// with its modification time set back: the run still sees the change and
// fails; the outputs stay as they were.
TEST_F(Replace, FileWrittenInPlaceWithItsTimeSetBackFails) {
  MemoBuilder memo(MemoFormat::kDbt);
  const uint64_t block = memo.Add("a memo of some length");
  TableBuilder with_memo;
  with_memo.Version(0x83).Field("ID", 'C', 99).Field("NOTE", 'M', 10);
  for (int i = 0; i < 5000; ++i) with_memo.Record({std::to_string(i), MemoPointer(block)});
  const std::string table = Numbered(5000);
  struct Case {
    const char* changed;  // the file written in place
    uint64_t at;          // the byte changed: in the last record, in the memo
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"t.dbf", table.size() - 2, {"t.dbf", "t.dat", "t.sql"}},
      {"m.dbt", block * kDbtBlockSize + 3, {"--load", "M", "m.dbf", "t.dat", "t.sql"}},
  };
  WriteFile(P("m.dbf"), with_memo.Build());
  WriteFile(P("m.dbt"), memo.Build());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changed);
    RunOptions options;
    options.env = {kSlowReads};
    options.when_writing = [&] { WriteInPlaceWithTimesSetBack(P(c.changed), c.at, '#'); };
    RunResult r = RunTool(c.args, dir_.path(), options);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, Report("Exception", std::string(msg::kTableChanged.ru) + "."));
    ExpectPreviousOutputs();
    EXPECT_FALSE(fs::exists(P("t.dat.memo")));
  }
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

// The data file and its script are one pair: when the script step fails
// (its folder is missing, its name is a folder or the data file, the disk is
// full), neither name changes.
TEST_F(Replace, ScriptStepFailureLeavesThePreviousPair) {
  fs::create_directory(P("folder"));
  struct Case {
    std::string script;
    int code;
    std::string out;  // the line on standard output
  };
  std::vector<Case> cases = {
      {"nodir/t.sql", 99, Dos("? \"nodir/t.sql\" - ") + "Invalid filename\r\n"},
      {"folder", 99, Dos("? \"folder\" - ") + "File access denied\r\n"},
      {"t.dat", 99, Dos("? \"t.dat\" - " + std::string(msg::kSameAsData.ru)) + "\r\n"},
      {"/dev/full", 1, ""},
  };
  if (!WindowsBuild()) {
    fs::create_symlink("t.dat", P("link.sql"));
    cases.push_back({"link.sql", 99, Dos("? \"link.sql\" - " + std::string(msg::kSameAsData.ru)) + "\r\n"});
  } else {
    cases.pop_back();  // no /dev/full there
  }
  for (const Case& c : cases) {
    for (const char* layout : {"--threads=1", "--load=T"}) {
      SCOPED_TRACE(c.script + " " + layout);
      RunResult r = RunTool({layout, "t.dbf", "t.dat", c.script}, dir_.path());
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.out, c.out);
      ExpectPreviousOutputs();
    }
  }
}

// Two runs writing the same names at once: each ends with its whole pair
// committed (the other's may replace it afterwards, whole), never with a
// false refusal, and the pair that stays is one run's data with the same
// run's script.
TEST_F(Replace, RunsAtOnceCommitWholePairs) {
  TableBuilder other;
  other.Field("NAME", 'C', 50).Field("N", 'N', 5);
  for (int i = 0; i < 3000; ++i) other.Record({"other " + std::to_string(i), std::to_string(i % 900)});
  WriteFile(P("t.dbf"), Numbered(3000));
  WriteFile(P("u.dbf"), other.Build());
  TempDir alone;
  WriteFile(alone.path() / "t.dbf", Numbered(3000));
  WriteFile(alone.path() / "u.dbf", other.Build());
  ASSERT_EQ(RunTool({"--load=T", "t.dbf", alone.path() / "x.dat", "a.sql"}, alone.path()).out, kDone);
  ASSERT_EQ(RunTool({"--load=T", "u.dbf", alone.path() / "x.dat", "b.sql"}, alone.path()).out, kDone);
  ASSERT_EQ(RunTool({"--load=T", "t.dbf", "a.dat", "c.sql"}, alone.path()).out, kDone);
  ASSERT_EQ(RunTool({"--load=T", "u.dbf", "b.dat", "d.sql"}, alone.path()).out, kDone);
  const std::string data_a = ReadFile(alone.path() / "a.dat"), data_b = ReadFile(alone.path() / "b.dat");
  const std::string script_a = ReadFile(alone.path() / "a.sql"), script_b = ReadFile(alone.path() / "b.sql");
  ASSERT_NE(script_a, script_b);
  fs::create_directory(P("second"));
  const std::string data = (alone.path() / "x.dat").string();  // one absolute name in both scripts
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    RunResult first;
    std::thread run([&] { first = RunTool({"--load=T", "t.dbf", data, "t.sql"}, dir_.path()); });
    RunResult second = RunTool({"--load=T", "../u.dbf", data, "../t.sql"}, P("second"));
    run.join();
    ASSERT_EQ(first.out, kDone) << first.err;
    ASSERT_EQ(second.out, kDone) << second.err;
    const std::string d = ReadFile(data), s = ReadFile(P("t.sql"));
    ASSERT_TRUE((d == data_a && s == script_a) || (d == data_b && s == script_b))
        << "a mixed pair: data " << (d == data_a ? "a" : d == data_b ? "b" : "?") << ", script "
        << (s == script_a ? "a" : s == script_b ? "b" : "?");
  }
}

// A run killed with SIGKILL at any moment leaves the previous pair or its own
// whole pair; its unnamed temporary file goes with it, and whatever a kill
// during the commit leaves is removed by the next run into the folder. A
// leftover of a run still going stays.
TEST_F(Replace, KilledRunsLeaveNothingBehind) {
  if (WindowsBuild()) GTEST_SKIP() << "SIGKILL is a POSIX matter";
  TempDir alone;
  WriteFile(alone.path() / "t.dbf", Numbered(5000));
  ASSERT_EQ(RunTool({"t.dbf", "a.dat", "a.sql"}, alone.path()).out, kDone);
  const std::string whole_data = ReadFile(alone.path() / "a.dat");
  std::mt19937 rng(9);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    WriteFile(P("t.dat"), "previous data");
    WriteFile(P("t.sql"), "previous script");
    RunOptions options;
    options.env = {kSlowReads};
    options.signal = SIGKILL;
    options.signal_after_ms = static_cast<int>(rng() % 260);
    RunResult r = RunTool({"--threads=1", "t.dbf", "t.dat", "t.sql"}, dir_.path(), options);
    const std::string d = ReadFile(P("t.dat")), s = ReadFile(P("t.sql"));
    EXPECT_TRUE((d == "previous data" && s == "previous script") || (d == whole_data && r.signal == 0))
        << "killed after " << options.signal_after_ms << " ms";
    ASSERT_EQ(RunTool({"t.dbf", "later.dat", "later.sql"}, dir_.path()).out, kDone);
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      EXPECT_EQ(entry.path().filename().string().find(".dbfext-"), std::string::npos) << entry.path();
  }
  // A leftover of this test's own process (alive) stays; one of a process
  // that has ended goes.
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string mine = ".dbfext-" + std::to_string(getpid()) + "-x";
  const std::string gone = ".dbfext-" + std::to_string(ended) + "-x";
  WriteFile(P(mine), "a run still going");
  WriteFile(P(gone), "a run killed");
  ASSERT_EQ(RunTool({"t.dbf", "t.dat", "t.sql"}, dir_.path()).out, kDone);
  EXPECT_TRUE(fs::exists(P(mine)));
  EXPECT_FALSE(fs::exists(P(gone)));
}

// Links as the kernel follows them: a loop is refused with its own words; a
// link that another user planted in a sticky world-writable folder is not
// followed (fs.protected_symlinks), and the file it names stays as it was.
TEST_F(Replace, LinksAsTheKernelFollowsThem) {
  if (WindowsBuild()) GTEST_SKIP() << "symbolic links are a POSIX matter";
  fs::create_symlink("loop.dat", P("loop.dat"));
  RunResult r = RunTool({"t.dbf", "loop.dat", "t.sql"}, dir_.path());
  EXPECT_EQ(r.out, Dos("? \"loop.dat\" - ") + "Too many levels of symbolic links\r\n");
  EXPECT_EQ(r.code, 99);
  ExpectPreviousOutputs();

  // The kernel's rule is on by default on most systems; a container may have
  // it off, and root turns it on for this test, then back as it was.
  const std::string protection = "/proc/sys/fs/protected_symlinks";
  const std::string before = ReadFile(protection);
  struct Restore {
    std::string file, value;
    ~Restore() {
      if (!value.empty()) std::ofstream(file) << value;
    }
  } restore{protection, before == "1\n" ? "" : before};
  if (geteuid() == 0 && before == "0\n") std::ofstream(protection) << "1\n";
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr || ReadFile(protection) != "1\n") {
    GTEST_SKIP() << "a planted link needs root, the user nobody and fs.protected_symlinks = 1";
  }
  fs::permissions(dir_.path(), static_cast<fs::perms>(0755));
  fs::create_directory(P("tmp"));
  fs::permissions(P("tmp"), static_cast<fs::perms>(01777));
  WriteFile(P("victim"), "root's file");
  fs::create_symlink(P("victim"), P("tmp/out.dat"));
  ASSERT_EQ(lchown(P("tmp/out.dat").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  r = RunTool({"t.dbf", "tmp/out.dat", "t.sql"}, dir_.path());
  EXPECT_EQ(r.out, Dos("? \"tmp/out.dat\" - ") + "File access denied\r\n");
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(ReadFile(P("victim")), "root's file");
  EXPECT_TRUE(fs::is_symlink(P("tmp/out.dat")));
  ExpectPreviousOutputs();
}

// A replaced file keeps its owner and group (as root: always) and its bits.
TEST_F(Replace, ReplacedFilesKeepTheirOwner) {
  if (WindowsBuild() || geteuid() != 0) GTEST_SKIP() << "giving a file away takes root on a POSIX system";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(chown(P("t.dat").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  fs::permissions(P("t.dat"), static_cast<fs::perms>(0640));
  ASSERT_EQ(RunTool({"t.dbf", "t.dat", "t.sql"}, dir_.path()).out, kDone);
  struct stat st;
  ASSERT_EQ(stat(P("t.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  EXPECT_EQ(st.st_gid, nobody->pw_gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(P("t.dat")).size(), 5000u * 101);
}

// With an output on standard output, every line of the run goes to standard
// error, a refusal too; standard output named twice is refused.
TEST_F(Replace, StandardOutputGetsTheDataAlone) {
  if (WindowsBuild()) GTEST_SKIP() << "/dev/stdout is a POSIX matter";
  WriteFile(P("s.dbf"), Numbered(3));
  RunResult r = RunTool({"s.dbf", "/dev/stdout", "nodir/s.sql"}, dir_.path());
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Dos("? \"nodir/s.sql\" - ") + "Invalid filename\r\n");
  r = RunTool({"s.dbf", "/dev/stdout", "/dev/stdout"}, dir_.path());
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Dos("? \"/dev/stdout\" - " + std::string(msg::kSameAsData.ru)) + "\r\n");
  // The null device takes both.
  EXPECT_EQ(RunTool({"s.dbf", "/dev/null", "/dev/null"}, dir_.path()).out, kDone);
}

}  // namespace

// --into and the ways a run can end badly: killed or interrupted during the
// first load into a database it made, its creation failing for lack of room,
// another transaction holding the table --replace replaces; and a password
// given on the command line, while the run goes on. The embedded engine judges
// what the database holds afterwards.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/messages.h"
#include "server_fixture.h"

namespace firebird_test {
namespace {

class FirebirdIntoEnding : public FirebirdLoad {
 protected:
  std::vector<std::pair<std::string, std::string>> Env() const {
    return {{"FIREBIRD", root_.string()}, {"FIREBIRD_LOCK", (dir_.path() / "lock").string()}};
  }
  RunResult Into(const std::vector<std::string>& args, RunOptions options = {}) {
    const auto env = Env();
    options.env.insert(options.env.begin(), env.begin(), env.end());
    return RunTool(args, dir_.path(), options);
  }
  // The first column of a one-row query, as isql prints it after '#'.
  std::string One(const std::string& sql, const std::string& database) {
    const std::string out = Query("SELECT '#' || (" + sql + ") || '#' FROM RDB$DATABASE;\n", database);
    const size_t at = out.find('#');
    return at == std::string::npos ? out : out.substr(at + 1, out.find('#', at + 1) - at - 1);
  }
  // Forced writes and the page cache, as the engine reports them.
  std::string Settings(const std::string& database) {
    return One("SELECT MON$FORCED_WRITES || '|' || MON$PAGE_BUFFERS FROM MON$DATABASE", database);
  }
  // The process whose staged file (.dbfext-PID-...) is in `folder`, waited
  // for up to 20 s; 0 when none came.
  static pid_t StagingProcess(const fs::path& folder) {
    for (int i = 0; i < 2000; ++i) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".dbfext-", 0) == 0) return static_cast<pid_t>(std::atol(name.c_str() + 8));
      }
      usleep(10000);
    }
    return 0;
  }
  Load People(std::mt19937& rng, int rows) {
    Load people{"PEOPLE", {{"NAME", 'C', 12, 0}, {"N", 'N', 6, 2}, {"D", 'D', 8, 0}}, {"NAME", "N", "D"}, {}, {}};
    WriteLoadTable(dir_.path(), people, rng, rows);
    return people;
  }
};

// Killed (SIGKILL) or interrupted (SIGINT) while its first table's rows go
// into a database it made itself, the run leaves it with forced writes off;
// the next run into it loads the table and sets forced writes on and the
// default page cache again, as a database made by isql has them, and the
// database carries no comment of the tool's.
TEST_F(FirebirdIntoEnding, BulkModeEndsAfterAKilledFirstLoad) {
  std::mt19937 rng(9191);
  const Load people = People(rng, 3000);
  const std::string reference = CreateDatabase("reference", "UTF8");
  const std::string defaults = Settings(reference);
  ASSERT_EQ(defaults.substr(0, 2), "1|") << defaults;
  for (const int signal : {SIGKILL, SIGINT}) {
    SCOPED_TRACE(signal);
    // Staged files the case before left (its run killed) are not this run's.
    const fs::path folder = dir_.path();
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind(".dbfext-", 0) == 0) fs::remove(entry.path());
    const std::string database = (folder / ("killed" + std::to_string(signal) + ".fdb")).string();
    RunOptions options;
    options.env = {{"DBFEXT_TEST_READ_DELAY_MS", "300"}, {"DBFEXT_TEST_CHUNK_BYTES", "1"}};
    // Sent once the first staged file (.dbfext-PID-...) is beside the
    // database: the database made, the table's rows going in.
    options.when_writing = [&] {
      const pid_t pid = StagingProcess(folder);
      ASSERT_GT(pid, 0);
      kill(pid, signal);
    };
    const RunResult killed = Into({"--into", database, "PEOPLE.dbf"}, options);
    ASSERT_EQ(killed.signal, signal) << killed.out << killed.err;
    ASSERT_TRUE(fs::exists(database));

    const RunResult again = Into({"--into", database, "PEOPLE.dbf"});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    EXPECT_EQ(Settings(database), defaults);
    EXPECT_EQ(One("SELECT coalesce(RDB$DESCRIPTION, 'none') FROM RDB$DATABASE", database), "none");
    long rows = 0, values = 0;
    Compare({people}, database, "UTF8", &rows, &values);
    EXPECT_EQ(rows, static_cast<long>(people.expected.size()));
  }
}

// A creation that fails (a limit on the size of the files the run may write:
// the engine cannot write the new database's pages) leaves no file behind,
// and the same command without the limit makes the database and loads.
TEST_F(FirebirdIntoEnding, FailedCreationLeavesNoFile) {
  std::mt19937 rng(9292);
  const Load people = People(rng, 40);
  // The engine's lock files take 1 MB; a new database of 16 KB pages, 3 MB.
  for (const long long limit : {1500000LL, 2500000LL}) {
    SCOPED_TRACE(limit);
    const std::string database = (dir_.path() / ("limited" + std::to_string(limit) + ".fdb")).string();
    RunOptions options;
    options.limit_file_size = limit;
    const RunResult limited = Into({"--into", database, "PEOPLE.dbf"}, options);
    EXPECT_EQ(limited.code, 99) << limited.out << limited.err;
    EXPECT_FALSE(fs::exists(database)) << limited.out;

    const RunResult again = Into({"--into", database, "PEOPLE.dbf"});
    ASSERT_EQ(again.code, 0) << again.out << again.err;
    long rows = 0, values = 0;
    Compare({people}, database, "UTF8", &rows, &values);
    EXPECT_EQ(rows, static_cast<long>(people.expected.size()));
  }
}

// --replace while isql holds an uncommitted change to a row of the table:
// the run does not wait for it without end; it says that the table is in use
// by another transaction, exits 99, and the old rows stay. Both run embedded,
// the engine shared between the processes (SuperClassic).
TEST_F(FirebirdIntoEnding, ReplaceSaysTheTableIsInUse) {
  WriteFile(root_ / "firebird.conf",
            "ExternalFileAccess = Restrict " + dir_.path().string() + "\nServerMode = SuperClassic\n");
  std::mt19937 rng(9393);
  const std::string database = (dir_.path() / "held.fdb").string();
  const Load old_rows = People(rng, 50);
  ASSERT_EQ(Into({"--into", database, "PEOPLE.dbf"}).code, 0);
  People(rng, 30);  // the file's new rows, which do not go in

  const fs::path held = dir_.path() / "held.out";
  const std::string isql = IsqlCommand("-q '" + database + "' > '" + held.string() + "' 2>&1");
  const std::string input = "UPDATE \"PEOPLE\" SET \"N\" = \"N\";\nSELECT 'HELD' || '#' FROM RDB$DATABASE;\n";
  const pid_t holder = fork();
  if (holder == 0) {
    setpgid(0, 0);
    const std::string shell = "{ printf '%s' \"$0\"; sleep 60; } | " + isql;
    execl("/bin/sh", "/bin/sh", "-c", shell.c_str(), input.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(holder, 0);
  setpgid(holder, holder);
  bool holding = false;
  for (int i = 0; i < 400 && !holding; ++i) {
    holding = ReadFile(held).find("HELD#") != std::string::npos;
    if (!holding) usleep(50000);
  }
  EXPECT_TRUE(holding) << ReadFile(held);

  const RunResult r = Into({"--into", database, "--replace", "PEOPLE.dbf"});
  kill(-holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(r.code, 99) << r.out << r.err;
  EXPECT_NE(r.out.find(Dos(std::string("? PEOPLE") + msg::kTableFailed.ru + msg::kTableInUse.ru)),
            std::string::npos) << r.out;
  long rows = 0, values = 0;
  Compare({old_rows}, database, "UTF8", &rows, &values);
  EXPECT_EQ(rows, static_cast<long>(old_rows.expected.size()));
}

// A password given on the command line, as --password TEXT or
// --password=TEXT, is not in the process's arguments while the run goes on
// (what `ps` shows every user: /proc/PID/cmdline), and the run loads.
TEST_F(FirebirdIntoEnding, PasswordNotInTheArguments) {
  std::mt19937 rng(9494);
  const Load people = People(rng, 60);
  const std::vector<std::vector<std::string>> forms = {{"--password", "Sesame4711"}, {"--password=Sesame4711"}};
  int round = 0;
  for (const std::vector<std::string>& form : forms) {
    SCOPED_TRACE(form.front());
    const std::string database = (dir_.path() / ("pw" + std::to_string(round++) + ".fdb")).string();
    std::vector<std::string> args = {"--into", database, "--user", "SYSDBA"};
    args.insert(args.end(), form.begin(), form.end());
    args.push_back("PEOPLE.dbf");
    const std::string tool = SlowReadsToolPath();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      if (null < 0 || chdir(dir_.path().c_str()) != 0) _exit(126);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      setenv("LC_ALL", "C", 1);
      for (const auto& [name, value] : Env()) setenv(name.c_str(), value.c_str(), 1);
      setenv("DBFEXT_TEST_READ_DELAY_MS", "100", 1);
      setenv("DBFEXT_TEST_CHUNK_BYTES", "1", 1);
      std::vector<char*> argv = ToolArgv("", tool, args);
      execv(tool.c_str(), argv.data());
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Once the database is there the run is well past its start.
    for (int i = 0; i < 400 && !fs::exists(database); ++i) usleep(50000);
    const std::string cmdline = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_NE(cmdline.find("--password"), std::string::npos) << cmdline;
    EXPECT_EQ(cmdline.find("Sesame4711"), std::string::npos) << cmdline;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    long rows = 0, values = 0;
    Compare({people}, database, "UTF8", &rows, &values);
    EXPECT_EQ(rows, static_cast<long>(people.expected.size()));
  }
}

}  // namespace
}  // namespace firebird_test

// A running server, as users meet it: a private server process on the
// loopback address that reads the data files as another user.
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "base/messages.h"
#include "load_paths.h"

namespace firebird_test {
namespace {

// A free TCP port on the loopback address.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// A private server process, started by the test from its private copy of the
// engine: its own port on the loopback address, its own security database
// (SYSDBA's password set here), external files in one folder only. As root it
// runs as the user `firebird`, the way the installed server runs, so that it
// reads the data files as a user other than their owner.
class FirebirdServer : public FirebirdPaths {
 protected:
  void SetUp() override {
    FirebirdPaths::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path security = "/var/lib/firebird/3.0/system/security3.fdb";
    if (access(security.c_str(), R_OK) != 0) {
      if (std::getenv("CI") != nullptr) FAIL() << "the installed security database is not readable; CI runs as root";
      GTEST_SKIP() << "the installed security database is readable by root and firebird only";
    }
    if (!fs::exists("/usr/sbin/firebird")) {
      if (std::getenv("CI") != nullptr) FAIL() << "/usr/sbin/firebird is missing; CI must run this test";
      GTEST_SKIP() << "no Firebird server program (apt-get install firebird3.0-server)";
    }
    port_ = FreePort();
    ext_ = dir_.path() / "ext";
    fs::create_directories(ext_);
    fs::create_directories(dir_.path() / "db");
    fs::copy_file(security, root_ / "security3.fdb");
    // The copy of the engine's firebird.conf is a file of this test's own.
    WriteFile(root_ / "firebird.conf", "ExternalFileAccess = Restrict " + ext_.string() +
                                           "\nRemoteServicePort = " + std::to_string(port_) +
                                           "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = " +
                                           (root_ / "security3.fdb").string() + "\nServerMode = Super\n");
    WriteFile(dir_.path() / "password.sql", "CREATE OR ALTER USER SYSDBA PASSWORD 'dbfext' USING PLUGIN Srp;\nCOMMIT;\n");
    Isql(dir_.path() / "password.sql", (root_ / "security3.fdb").string());
    // The folders the server reads and writes; the test folder searchable.
    fs::permissions(dir_.path(), static_cast<fs::perms>(0755));
    fs::permissions(ext_, static_cast<fs::perms>(0755));
    const passwd* user = geteuid() == 0 ? getpwnam("firebird") : nullptr;
    if (user != nullptr) {
      for (const fs::path& p : {root_, dir_.path() / "lock", dir_.path() / "db"}) {
        for (auto it = fs::recursive_directory_iterator(p); it != fs::recursive_directory_iterator(); ++it)
          ASSERT_EQ(chown(it->path().c_str(), user->pw_uid, user->pw_gid), 0);
        ASSERT_EQ(chown(p.c_str(), user->pw_uid, user->pw_gid), 0);
      }
    }
    const std::string locale = FirebirdLocale();
    server_ = fork();
    if (server_ == 0) {
      setenv("LC_ALL", locale.c_str(), 1);
      setenv("FIREBIRD", root_.c_str(), 1);
      setenv("FIREBIRD_LOCK", (dir_.path() / "lock").c_str(), 1);
      if (user != nullptr && (initgroups(user->pw_name, user->pw_gid) != 0 || setgid(user->pw_gid) != 0 ||
                              setuid(user->pw_uid) != 0))
        _exit(126);
      execl("/usr/sbin/firebird", "firebird", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(server_, 0);
    for (int i = 0; i < 100 && !Accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(Accepts(port_)) << "the server did not start on port " << port_;
    // Connections through the server: a user and a password, as users give them.
    setenv("ISC_USER", "SYSDBA", 1);
    setenv("ISC_PASSWORD", "dbfext", 1);
    other_user_ = user != nullptr;
  }

  void TearDown() override {
    unsetenv("ISC_USER");
    unsetenv("ISC_PASSWORD");
    if (server_ > 0) {
      kill(server_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 50 && waitpid(server_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      kill(server_, SIGKILL);
      waitpid(server_, &status, 0);
    }
  }

  // A database the server makes (and owns): localhost/PORT:PATH.
  std::string ServerDatabase(const std::string& name = "base", const std::string& charset = "UTF8") {
    const std::string database =
        "localhost/" + std::to_string(port_) + ":" + (dir_.path() / "db" / (name + ".fdb")).string();
    WriteFile(dir_.path() / "create.sql",
              "CREATE DATABASE '" + database + "' DEFAULT CHARACTER SET " + charset + ";\n");
    Isql(dir_.path() / "create.sql");
    return database;
  }

  int port_ = 0;
  pid_t server_ = -1;
  fs::path ext_;
  bool other_user_ = false;
};

// A data file that only its owner may read: the tool says so, the server
// (another user) cannot open it and the load fails, changing nothing; once
// the file is readable the same script loads the whole table. A data file
// outside the server's folder fails the same way and is fixed the same way.
TEST_F(FirebirdServer, LoadsThroughTheServer) {
  const std::string database = ServerDatabase();
  if (HasFatalFailure()) return;
  std::mt19937 rng(3050);
  Load people{"PEOPLE", {{"NAME", 'C', 12, 0}, {"TS", 'T', 8, 0}, {"N", 'N', 6, 2}, {"OK", 'L', 1, 0}},
              {"NAME", "TS", "N", "OK"}, {}, {}};
  WriteLoadTable(dir_.path(), people, rng, 120);
  const std::string data = (ext_ / "people.dat").string();
  const mode_t old = umask(077);
  RunResult r = RunTool({"--load", "PEOPLE", "PEOPLE.dbf", data, "PEOPLE.sql"}, dir_.path());
  umask(old);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err.rfind(Dos(msg::kDataNotReadable.ru) + "\r\n", 0), 0u) << r.err;  // the report follows
  auto isql = [&](const std::string& script) {
    const fs::path output = dir_.path() / "server.out";
    const std::string command = IsqlCommand("-q -b -ch DOS866 -i '" + (dir_.path() / script).string() + "' '" +
                                                database + "' > '" + output.string() + "' 2>&1", false);
    const int status = std::system(command.c_str());
    return std::make_pair(status, ReadFile(output));
  };
  if (other_user_) {
    auto [status, out] = isql("PEOPLE.sql");
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("Permission denied"), std::string::npos) << out;
  }
  fs::permissions(data, static_cast<fs::perms>(0644));
  auto [status, out] = isql("PEOPLE.sql");
  ASSERT_EQ(status, 0) << out;
  long rows = 0, values = 0;
  Compare({people}, database, "UTF8", &rows, &values);

  // Outside the folder the server may read: refused by its configuration.
  Load outside{"OUTSIDE", people.columns, people.column_names, {}, {}};
  WriteLoadTable(dir_.path(), outside, rng, 30);
  r = RunTool({"--load", "OUTSIDE", "OUTSIDE.dbf", "outside.dat", "OUTSIDE.sql"}, dir_.path());
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  auto [refused, refused_out] = isql("OUTSIDE.sql");
  EXPECT_NE(refused, 0);
  EXPECT_NE(refused_out.find("is not allowed by server configuration"), std::string::npos) << refused_out;
  fs::rename(dir_.path() / "outside.dat", ext_ / "outside.dat");
  r = RunTool({"--load", "OUTSIDE", "OUTSIDE.dbf", (ext_ / "outside.dat").string(), "OUTSIDE.sql"}, dir_.path());
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  auto [fixed, fixed_out] = isql("OUTSIDE.sql");
  EXPECT_EQ(fixed, 0) << fixed_out;
  Compare({people, outside}, database, "UTF8", &rows, &values);
  EXPECT_EQ(Tables(database), "\nOUTSIDE#\nPEOPLE#\n\n");
  std::cout << "firebird server" << (other_user_ ? " (as user firebird)" : "") << ": 2 tables, " << rows
            << " rows, " << values << " values compared" << std::endl;
}

// --into through the server (localhost/PORT:PATH): a database that does not
// exist is made only with --create; the typed sample (NULLs, deleted records)
// and a table with memos load and read back; a wrong password fails with the
// server's own words and loads nothing.
TEST_F(FirebirdServer, IntoThroughTheServer) {
  std::mt19937 rng(4040);
  Load people{"PEOPLE", {{"NAME", 'C', 12, 0}, {"TS", 'T', 8, 0}, {"N", 'N', 6, 2}, {"OK", 'L', 1, 0},
                         {"D", 'D', 8, 0}, {"WIDE", 'N', 20, 0}}, {"NAME", "TS", "N", "OK", "D", "WIDE"}, {}, {}};
  WriteLoadTable(dir_.path(), people, rng, 150);
  const std::string database =
      "localhost/" + std::to_string(port_) + ":" + (dir_.path() / "db" / "into.fdb").string();
  RunOptions options;
  options.env = {{"FIREBIRD", root_.string()}};

  RunResult r = RunTool({"--into", database, "PEOPLE.dbf"}, dir_.path(), options);
  EXPECT_EQ(r.code, 99) << r.out << r.err;
  EXPECT_FALSE(fs::exists(dir_.path() / "db" / "into.fdb"));

  r = RunTool({"--into", database, "--create", "PEOPLE.dbf"}, dir_.path(), options);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(Dos("PEOPLE: загружено строк ") + std::to_string(people.expected.size()) + ","),
            std::string::npos) << r.out;
  long rows = 0, values = 0;
  Compare({people}, database, "UTF8", &rows, &values);

  // Every kind of column, in batches of few rows (a batch's text and message
  // stay within the server's limits); memos as BLOBs, row after row.
  Load shuffled{"SHUFFLED", ShuffledColumns(rng, 9), {}, {}, {}};
  for (const LoadColumn& c : shuffled.columns) shuffled.column_names.push_back(c.name);
  WriteLoadTable(dir_.path(), shuffled, rng, 70);
  TableBuilder notes;
  notes.Version(0xF5).Field("ID", 'N', 6).Field("NOTE", 'M', 10);
  MemoBuilder memo(MemoFormat::kFpt, 64);
  std::string expected;
  const std::string letters = Convert("абвгдежзийклмнопрстуфхцчшщъыьэюяАБВЯЁё", "CP866") + "abcXYZ 0129.,";
  for (int row = 1; row <= 130; ++row) {
    std::string text;
    for (size_t i = 0, n = rng() % 300; i < n; ++i) text += letters[rng() % letters.size()];
    const bool none = row % 7 == 0;
    notes.RawRecord(" " + MemoPointer(static_cast<uint64_t>(row), 6) + (none ? std::string(10, ' ') : MemoPointer(memo.Add(text))));
    expected += "#" + std::to_string(row) + "|" + (none ? "<null>" : text) + "|\n";
  }
  WriteFile(dir_.path() / "NOTES.dbf", notes.Build());
  WriteFile(dir_.path() / "NOTES.fpt", memo.Build());
  r = RunTool({"--into", database, "SHUFFLED.dbf", "NOTES.dbf"}, dir_.path(), options);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  Compare({shuffled}, database, "UTF8", &rows, &values);
  const std::string out = Query("SELECT '#' || \"ID\" || '|' || coalesce(cast(\"NOTE\" as varchar(400)), '<null>') "
                                "|| '|' FROM \"NOTES\" ORDER BY \"ID\";\n", database);
  std::string got;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '#') got += line.substr(0, line.find_last_of('|') + 1) + "\n";
  EXPECT_EQ(got, expected);

  Load more{"MORE", people.columns, people.column_names, {}, {}};
  WriteLoadTable(dir_.path(), more, rng, 40);
  r = RunTool({"--into", database, "--user", "SYSDBA", "--password", "wrong", "MORE.dbf"}, dir_.path(), options);
  EXPECT_EQ(r.code, 99) << r.out;
  EXPECT_NE(r.out.find("Your user name and password are not defined"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("dbfext:"), std::string::npos) << r.out;  // the server's words, not wrapped
  EXPECT_EQ(Tables(database), "\nNOTES#\nPEOPLE#\nSHUFFLED#\n\n");
  std::cout << "firebird server --into: " << rows << " rows, " << values << " values compared" << std::endl;
}

// --create on a database that exists attaches to it and loads, as often as
// it is given; the server's database keeps what it held.
TEST_F(FirebirdServer, CreateTakesTheDatabaseThatExists) {
  std::mt19937 rng(1212);
  const std::string database = ServerDatabase("made");
  Load people{"PEOPLE", {{"NAME", 'C', 12, 0}, {"N", 'N', 6, 2}}, {"NAME", "N"}, {}, {}};
  WriteLoadTable(dir_.path(), people, rng, 60);
  RunOptions options;
  options.env = {{"FIREBIRD", root_.string()}};
  RunResult r = RunTool({"--into", database, "--create", "PEOPLE.dbf"}, dir_.path(), options);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  long rows = 0, values = 0;
  Compare({people}, database, "UTF8", &rows, &values);
  r = RunTool({"--into", database, "--create", "--replace", "PEOPLE.dbf"}, dir_.path(), options);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  Compare({people}, database, "UTF8", &rows, &values);
}

// A database that cannot be opened (no server at the port, no such
// database, a wrong password): the server's text and what to do, and every
// table the run could not load counted as failed.
TEST_F(FirebirdServer, FailedConnectionSaysWhatToDo) {
  std::mt19937 rng(1313);
  Load a{"A", {{"NAME", 'C', 12, 0}}, {"NAME"}, {}, {}};
  fs::create_directories(dir_.path() / "two");
  WriteLoadTable(dir_.path() / "two", a, rng, 5);
  Load b{"B", {{"NAME", 'C', 12, 0}}, {"NAME"}, {}, {}};
  WriteLoadTable(dir_.path() / "two", b, rng, 5);
  WriteLoadTable(dir_.path(), a, rng, 5);
  const std::string path = (dir_.path() / "db" / "made.fdb").string();
  ServerDatabase("made");
  const std::string here = "localhost/" + std::to_string(port_) + ":";
  const std::string nobody = "localhost/" + std::to_string(FreePort()) + ":" + path;
  struct Case {
    std::vector<std::string> args;
    const msg::Line& hint;
  };
  const Case cases[] = {
      {{"--into", nobody}, msg::kServerNotReached},
      {{"--into", here + (dir_.path() / "db" / "none.fdb").string()}, msg::kNeedCreate},
      {{"--into", here + path, "--user", "SYSDBA", "--password", "wrong"}, msg::kCheckLogin},
  };
  RunOptions options;
  options.env = {{"FIREBIRD", root_.string()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"two", "A.dbf"});
    const RunResult r = RunTool(args, dir_.path(), options);
    EXPECT_EQ(r.code, 99) << r.out;
    EXPECT_NE(r.out.find(Dos(msg::kMessageJoin.ru) + Dos(c.hint.ru) + "\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(Dos("таблиц загружено 0, с ошибкой 3, пропущено 0")), std::string::npos) << r.out;
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "db" / "none.fdb"));
  const std::string tables = Tables(here + path);
  EXPECT_EQ(tables.find('#'), std::string::npos) << tables;
}

// The case table of load_paths.h through the third path, --into through
// the server: every case into a database of its own that the server made,
// read back as from the embedded engine.
TEST_F(FirebirdServer, EveryLoadCaseIntoTheServer) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.what);
    const PathTables tables = c.write(dir_.path());
    const std::string database = ServerDatabase(c.what, c.charset);
    if (HasFatalFailure()) return;
    const std::string err = LoadThrough(LoadPath::kInto, tables, database);
    ExpectLoaded(LoadPath::kInto, tables, database, c.charset, err);
  }
}

}  // namespace
}  // namespace firebird_test

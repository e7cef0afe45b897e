// --into against the embedded engine: the tool attaches to the database
// itself; the tables it loads are read back and compared value for value.
#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "base/messages.h"
#include "firebird/sql.h"
#include "server_fixture.h"

namespace firebird_test {
namespace {

class FirebirdInto : public FirebirdLoad {
 protected:
  // The tool with the engine's private root and lock folder.
  RunResult Into(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    RunOptions options;
    options.env = {{"FIREBIRD", root_.string()}, {"FIREBIRD_LOCK", (dir_.path() / "lock").string()}};
    options.env.insert(options.env.end(), env.begin(), env.end());
    return RunTool(args, dir_.path(), options);
  }
  // What a load leaves when it is done, loaded or not: no staging table in
  // the database, no temporary file in the folder.
  void ExpectNoStaging(const std::string& database, const fs::path& folder) {
    const std::string tables = Tables(database);
    EXPECT_EQ(tables.find("DBFEXT$STAGING"), std::string::npos) << tables;
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_NE(entry.path().filename().string().rfind(".dbfext-", 0), 0u) << entry.path();
  }
  std::string Database() const { return (dir_.path() / "into.fdb").string(); }
  std::string Count(const std::string& table) {
    const std::string out = Query("SELECT '#' || COUNT(*) FROM \"" + table + "\";\n", Database());
    const size_t at = out.find('#');
    if (at == std::string::npos) return out;
    std::string count = out.substr(at + 1, out.find_first_of("\r\n", at) - at - 1);
    return count.substr(0, count.find(' '));
  }
};

// --into makes the database it is given: pages of 16 KB, forced writes and
// the default page cache set back after the load; the summary counts the
// tables; a table whose file's stem is Cyrillic keeps its name. (Every kind
// of column through both load paths is in the case table of load_paths.h.)
TEST_F(FirebirdInto, CreatesItsDatabaseAndKeepsCyrillicNames) {
  std::mt19937 rng(2727);
  Load people{"PEOPLE", {{"CODE", 'N', 4, 0}, {"TITLE", 'C', 20, 0}}, {"CODE", "TITLE"}, {}, {}};
  WriteLoadTable(dir_.path(), people, rng, 30);
  Load cyr{"cyr", {{"CODE", 'N', 4, 0}, {"TITLE", 'C', 20, 0}}, {"CODE", "TITLE"}, {}, {}};
  WriteLoadTable(dir_.path(), cyr, rng, 20);
  fs::rename(dir_.path() / "cyr.dbf", dir_.path() / "люди.dbf");

  const RunResult r = Into({"--into", Database(), "PEOPLE.dbf", "люди.dbf"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(Dos("PEOPLE: загружено строк ") + std::to_string(people.expected.size()) + ","),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find(Dos("Итого: таблиц загружено 2, с ошибкой 0, пропущено 0")), std::string::npos) << r.out;
  long rows = 0, values = 0;
  Compare({people}, Database(), "UTF8", &rows, &values);
  EXPECT_NE(Tables(Database()).find(Convert("люди", "CP866") + "#"), std::string::npos) << Tables(Database());
  EXPECT_EQ(Count(Convert("люди", "CP866")), std::to_string(cyr.expected.size()));
  const std::string settings = Query(
      "SELECT '#' || MON$FORCED_WRITES || '|' || MON$PAGE_SIZE || '|' || MON$PAGE_BUFFERS FROM MON$DATABASE;\n",
      Database());
  const size_t at = settings.find("#1|16384|");
  ASSERT_NE(at, std::string::npos) << settings;
  EXPECT_NE(std::stol(settings.substr(at + 9)), 256) << settings;
}

// The embedded engine reads a table's rows from staged files, a chunk a
// file: one chunk, chunks of a few records (each with its own columns that
// hold a blank), the most chunks a table takes; and, with the database in a
// folder whose path the engine's check of external files cannot take (not
// ASCII, or with a '#', which its configuration reads as a comment), a row
// a call. Every way the same values, and nothing staged left.
TEST_F(FirebirdInto, StagedChunksAndRowByRow) {
  struct Case {
    const char* what;
    const char* chunk_bytes;  // null: the tool's own
    const char* folder;
  };
  const Case cases[] = {{"one chunk", nullptr, "db"},
                        {"chunks of a few records", "700", "db"},
                        {"the most chunks", "1", "db"},
                        {"row by row: not ASCII", nullptr, "база"},
                        {"row by row: a comment's mark", nullptr, "db#1"}};
  std::mt19937 rng(7171);
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Load> loads;
    for (int lead : {0, 17}) {
      Load load{"T" + std::to_string(round) + "_" + std::to_string(lead), ShuffledColumns(rng, lead), {}, {}, {}};
      for (const LoadColumn& column : load.columns) load.column_names.push_back(column.name);
      WriteLoadTable(dir_.path(), load, rng, 150);
      loads.push_back(load);
    }
    const fs::path folder = dir_.path() / c.folder / std::to_string(round++);
    fs::create_directories(folder);
    const std::string database = (folder / "into.fdb").string();
    std::vector<std::string> args = {"--into", database};
    for (const Load& load : loads) args.push_back(load.name + ".dbf");
    std::vector<std::pair<std::string, std::string>> env;
    if (c.chunk_bytes != nullptr) env.push_back({"DBFEXT_TEST_CHUNK_BYTES", c.chunk_bytes});
    const RunResult r = Into(args, env);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    long rows = 0, values = 0;
    Compare(loads, database, "UTF8", &rows, &values);
    EXPECT_GT(values, 0);
    ExpectNoStaging(database, folder);
  }
}

// A table that exists: refused (skipped, untouched) without --replace or
// --append; --append adds the rows, --replace replaces them, each only when
// the columns match the file's.
TEST_F(FirebirdInto, ExistingTablesReplaceAndAppend) {
  std::mt19937 rng(3131);
  const std::vector<LoadColumn> columns = {{"NAME", 'C', 12, 0}, {"TS", '@', 8, 0}, {"N", 'N', 6, 2}};
  Load people{"PEOPLE", columns, {"NAME", "TS", "N"}, {}, {}};
  WriteLoadTable(dir_.path(), people, rng, 120);
  long rows = 0, values = 0;
  ASSERT_EQ(Into({"--into", Database(), "PEOPLE.dbf"}).code, 0);

  const RunResult again = Into({"--into", Database(), "PEOPLE.dbf"});
  EXPECT_EQ(again.code, 99);
  EXPECT_NE(again.out.find(Dos("? PEOPLE: пропущена: таблица уже есть в базе")), std::string::npos) << again.out;
  EXPECT_NE(again.out.find(Dos("таблиц загружено 0, с ошибкой 0, пропущено 1")), std::string::npos) << again.out;
  Compare({people}, Database(), "UTF8", &rows, &values);

  const RunResult append = Into({"--into", Database(), "--append", "PEOPLE.dbf"});
  EXPECT_EQ(append.code, 0) << append.out;
  Load twice = people;
  twice.expected.insert(twice.expected.end(), people.expected.begin(), people.expected.end());
  Compare({twice}, Database(), "UTF8", &rows, &values);

  Load other = people;  // the same columns, other rows
  WriteLoadTable(dir_.path(), other, rng, 90);
  const RunResult replace = Into({"--into", Database(), "--replace", "PEOPLE.dbf"});
  EXPECT_EQ(replace.code, 0) << replace.out;
  Compare({other}, Database(), "UTF8", &rows, &values);

  // Other columns: refused by either, the rows stay.
  Load wider{"PEOPLE", {{"NAME", 'C', 14, 0}, {"TS", '@', 8, 0}, {"N", 'N', 6, 2}}, {"NAME", "TS", "N"}, {}, {}};
  Load fewer{"PEOPLE", {{"NAME", 'C', 12, 0}, {"TS", '@', 8, 0}}, {"NAME", "TS"}, {}, {}};
  for (Load* changed : {&wider, &fewer}) {
    WriteLoadTable(dir_.path(), *changed, rng, 10);
    for (const char* option : {"--replace", "--append"}) {
      const RunResult r = Into({"--into", Database(), option, "PEOPLE.dbf"});
      EXPECT_EQ(r.code, 99) << option;
      EXPECT_NE(r.out.find(Dos("? PEOPLE: не загружена: столбцы таблицы в базе не те, что у файла")),
                std::string::npos) << option << ": " << r.out;
    }
  }
  Compare({other}, Database(), "UTF8", &rows, &values);
}

// Two files that one run would load into one table (a folder's EMP.DBF and
// emp.dbf, a file given twice, the two given as files): the first
// loads, every later one is refused with a line that names both files and
// counts as failed, whatever --replace or --append say; the table holds the
// first file's rows alone.
TEST_F(FirebirdInto, OneTableNameTakesOneFile) {
  std::mt19937 rng(3535);
  const std::vector<LoadColumn> columns = {{"NAME", 'C', 12, 0}, {"N", 'N', 6, 2}};
  fs::create_directories(dir_.path() / "dup");
  Load first{"EMP", columns, {"NAME", "N"}, {}, {}};
  WriteLoadTable(dir_.path() / "dup", first, rng, 40);
  fs::rename(dir_.path() / "dup" / "EMP.dbf", dir_.path() / "dup" / "EMP.DBF");
  Load second{"emp", columns, {"NAME", "N"}, {}, {}};
  WriteLoadTable(dir_.path() / "dup", second, rng, 9);
  struct Case {
    std::vector<std::string> args;
    std::string table, later;  // the later file's line: its table and the file
  };
  const Case cases[] = {
      {{"dup"}, "EMP", "dup/emp.dbf"},
      {{"--replace", "dup"}, "EMP", "dup/emp.dbf"},
      {{"--append", "dup"}, "EMP", "dup/emp.dbf"},
      {{"--replace", "dup/EMP.DBF", "dup/EMP.DBF"}, "EMP", "dup/EMP.DBF"},
      {{"--append", "dup/EMP.DBF", "./dup/emp.dbf"}, "EMP", "./dup/emp.dbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    fs::remove(Database());
    std::vector<std::string> args = {"--into", Database()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = Into(args);
    EXPECT_EQ(r.code, 99) << r.out;
    const std::string line = "? " + c.table + " (" + c.later + ")" + Dos(": не загружена: ") +
                             Dos(msg::kNameTakenBy.ru) + "dup/EMP.DBF";
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(Dos("таблиц загружено 1, с ошибкой 1, пропущено 0")), std::string::npos) << r.out;
    Load loaded = first;
    loaded.name = c.table;
    long rows = 0, values = 0;
    Compare({loaded}, Database(), "UTF8", &rows, &values);
    EXPECT_EQ(Count(c.table), std::to_string(first.expected.size()));
  }
}

// A folder's entry whose name is a table file's but that is no file to read
// (a link to nothing, a pipe, a folder) is named as not loaded, and the run
// exits 99; the folder's readable table loads.
TEST_F(FirebirdInto, FolderEntriesThatCannotBeReadAreNamed) {
  std::mt19937 rng(3636);
  fs::create_directories(dir_.path() / "entries" / "sub.dbf");
  Load good{"GOOD", {{"NAME", 'C', 12, 0}}, {"NAME"}, {}, {}};
  WriteLoadTable(dir_.path() / "entries", good, rng, 25);
  fs::create_symlink("missing.dbf", dir_.path() / "entries" / "gone.dbf");
  ASSERT_EQ(mkfifo((dir_.path() / "entries" / "pipe.dbf").c_str(), 0600), 0);

  const RunResult r = Into({"--into", Database(), "entries"});
  EXPECT_EQ(r.code, 99) << r.out;
  for (const char* line : {"? GONE (entries/gone.dbf)", "? PIPE (entries/pipe.dbf)", "? SUB (entries/sub.dbf)"})
    EXPECT_NE(r.out.find(line + Dos(": не загружена: ")), std::string::npos) << line << "\n" << r.out;
  EXPECT_NE(r.out.find(Dos("таблиц загружено 1, с ошибкой 3, пропущено 0")), std::string::npos) << r.out;
  long rows = 0, values = 0;
  Compare({good}, Database(), "UTF8", &rows, &values);
}

// A table path that names nothing makes no database and opens none; a file
// that cannot be read is told in the tool's own words in the run's language,
// as a table not loaded (exit 99).
TEST_F(FirebirdInto, FileErrorsInTheRunsLanguageAndNoDatabaseForNothing) {
  fs::create_directories(dir_.path() / "pipes");
  ASSERT_EQ(mkfifo((dir_.path() / "pipes" / "p.dbf").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> tables;
    std::string locale, line;
  };
  const Case cases[] = {
      {{"missng.dbf"}, "C", "? MISSNG (missng.dbf)" + Dos(": не загружена: файл не найден")},
      {{"missng.dbf"}, "en_US.UTF-8", "? MISSNG (missng.dbf): not loaded: File not found"},
      {{"pipes"}, "C", "? P (pipes/p.dbf)" + Dos(": не загружена: нет доступа к файлу")},
      {{"pipes"}, "en_US.UTF-8", "? P (pipes/p.dbf): not loaded: File access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tables[0] + " " + c.locale);
    fs::remove(Database());
    std::vector<std::string> args = {"--into", Database()};
    args.insert(args.end(), c.tables.begin(), c.tables.end());
    const RunResult r = Into(args, {{"LC_ALL", c.locale}});
    EXPECT_EQ(r.code, 99) << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    if (c.tables[0] == "missng.dbf") {
      EXPECT_FALSE(fs::exists(Database()));
    }
  }
}

// A value the server refuses in the middle of a table (a duplicate under a
// unique constraint that a DDL trigger puts on the new table BAD): no rows of
// it stay, nor the table it created; the other tables of the folder load, the
// summary names the failed one with the server's own message, and the run
// exits 99. Run again, the same command fails the same way (nothing was left
// to be in its way), also when the refused row is in a later chunk of the
// staged files than the first. --replace over an existing table rolls back
// the same way: its old rows stay.
TEST_F(FirebirdInto, FailureInTheMiddleLeavesNothing) {
  std::mt19937 rng(3737);
  const fs::path folder = dir_.path() / "tables";
  fs::create_directory(folder);
  std::vector<Load> good;
  for (const char* name : {"ALPHA", "omega"}) {
    Load load{name, {{"CODE", 'N', 6, 0}, {"TITLE", 'C', 15, 0}}, {"CODE", "TITLE"}, {}, {}};
    WriteLoadTable(folder, load, rng, 50);
    good.push_back(load);
  }
  fs::rename(folder / "omega.dbf", folder / "omega.DBF");
  TableBuilder bad;
  bad.Field("CODE", 'N', 6).Field("TITLE", 'C', 10);
  for (int r = 1; r <= 200; ++r) bad.Record({std::to_string(r == 150 ? 7 : r), "row"});
  WriteFile(folder / "bad.dbf", bad.Build());
  WriteFile(folder / "notes.txt", "not a table");

  // The database, with the trigger that makes BAD's CODE unique.
  WriteFile(dir_.path() / "create.sql",
            "CREATE DATABASE '" + Database() + "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
            "SET TERM ^ ;\nCREATE TRIGGER BAD_UNIQUE AFTER CREATE TABLE AS BEGIN\n"
            "  IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'BAD') THEN\n"
            "    EXECUTE STATEMENT 'ALTER TABLE \"BAD\" ADD CONSTRAINT BAD_CODE UNIQUE (\"CODE\")';\nEND^\n"
            "SET TERM ; ^\nCOMMIT;\n");
  Isql(dir_.path() / "create.sql");
  for (int run = 0; run < 2; ++run) {
    // The second run stages BAD in chunks of 7 records: the refused row is in
    // the 22nd, after 21 went in.
    std::vector<std::pair<std::string, std::string>> env;
    if (run == 1) env.push_back({"DBFEXT_TEST_CHUNK_BYTES", "1"});
    const RunResult r = Into({"--into", Database(), "--replace", "tables"}, env);
    EXPECT_EQ(r.code, 99) << r.out;
    EXPECT_NE(r.out.find(Dos("? BAD: не загружена: violation of PRIMARY or UNIQUE KEY constraint \"BAD_CODE\" on table \"BAD\"; Problematic key value is (\"CODE\" = 7)\r\n")),
              std::string::npos) << r.out;
    const size_t summary = r.out.find(Dos("Итого: таблиц загружено 2, с ошибкой 1, пропущено 0; строк "));
    EXPECT_NE(summary, std::string::npos) << r.out;
    // After the summary, the failed table again, in the server's words.
    EXPECT_NE(r.out.find(Dos("? BAD: не загружена: violation of PRIMARY or UNIQUE KEY constraint"), summary),
              std::string::npos) << r.out;
    const std::string tables = Tables(Database());
    EXPECT_EQ(tables.find("BAD#"), std::string::npos) << tables;
    ExpectNoStaging(Database(), dir_.path());
    long rows = 0, values = 0;
    for (Load& load : good) load.name = Upper(load.name);
    Compare(good, Database(), "UTF8", &rows, &values);
    for (Load& load : good) load.name = load.name == "OMEGA" ? "omega" : load.name;
  }

  // --replace of ALPHA by a file whose 150th row the server refuses: the old rows stay.
  Query("ALTER TABLE \"ALPHA\" ADD CONSTRAINT ALPHA_CODE UNIQUE (\"CODE\");\nCOMMIT;\n", Database());
  TableBuilder dup;
  dup.Field("CODE", 'N', 6).Field("TITLE", 'C', 15);
  for (int r = 1; r <= 200; ++r) dup.Record({std::to_string(r == 150 ? 7 : r), "new"});
  WriteFile(dir_.path() / "ALPHA.dbf", dup.Build());
  const RunResult r = Into({"--into", Database(), "--replace", "ALPHA.dbf"});
  EXPECT_EQ(r.code, 99) << r.out;
  long rows = 0, values = 0;
  good[0].name = "ALPHA";
  Compare({good[0]}, Database(), "UTF8", &rows, &values);
}

// --record-number: the source record's number (from 1, deleted records
// counted) in an INTEGER column of that name, the table's first; a Cyrillic
// name too. A name in small Latin letters gets them in capitals, as the
// table's name does, and an unquoted query finds it.
TEST_F(FirebirdInto, RecordNumbers) {
  TableBuilder b;
  b.Field("TITLE", 'C', 8).Field("N", 'N', 4);
  std::string expected;
  for (int r = 1; r <= 40; ++r) {
    const bool deleted = r % 6 == 2;
    b.Record({"row" + std::to_string(r), std::to_string(r * 3)}, deleted ? '*' : ' ');
    if (!deleted) expected += "#" + std::to_string(r) + "|row" + std::to_string(r) + "|" + std::to_string(r * 3) + "\n";
  }
  WriteFile(dir_.path() / "nums.dbf", b.Build());
  const std::pair<std::string, std::string> names[] = {{"RECNO", "\"RECNO\""}, {"Номер", "\"Номер\""}, {"rn", "rn"}};
  for (const auto& [name, in_query] : names) {
    const RunResult r = Into({"--into", Database(), "--replace", "--record-number", name, "nums.dbf"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string column = Convert(StoredName(name), "CP866");
    std::string out = Query("SELECT '#' || " + Convert(in_query, "CP866") + " || '|' || TRIM(\"TITLE\") || '|' || \"N\" FROM \"NUMS\" "
                            "ORDER BY 1;\nSELECT '%' || TRIM(RDB$FIELD_NAME) || '|' FROM RDB$RELATION_FIELDS WHERE "
                            "RDB$RELATION_NAME = 'NUMS' AND RDB$FIELD_POSITION = 0;\n",
                            Database());
    std::string got;
    std::istringstream lines(out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] == '#') rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    std::sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& c) {
      return std::stoi(a.substr(1)) < std::stoi(c.substr(1));
    });
    for (const std::string& row : rows) got += row + "\n";
    EXPECT_EQ(got, expected) << name;
    EXPECT_NE(out.find("%" + column + "|"), std::string::npos) << out;
    // The next run replaces the table, with the other name: drop it first.
    Query("DROP TABLE \"NUMS\";\nCOMMIT;\n", Database());
  }
}

// Runs the tests' slowed build of the tool in the test's folder with standard
// error on a pseudo-terminal (`terminal`) or in a file; returns what it wrote
// there. Standard output goes to a file of its own.
std::string StandardErrorOf(const std::vector<std::string>& args, const fs::path& dir, bool terminal,
                            const std::vector<std::pair<std::string, std::string>>& env, int* code) {
  int master = -1, slave = -1;
  if (terminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  const std::string tool = SlowReadsToolPath();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int err = terminal ? slave : open((dir / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = open((dir / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (err < 0 || out < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (terminal) close(master);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  std::string text;
  if (terminal) {
    close(slave);
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(master);  // read ends with EIO once the tool has closed the terminal
  }
  int status = 0;
  waitpid(pid, &status, 0);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return terminal ? text : ReadFile(dir / ".stderr");
}

// The progress line: on a terminal redrawn in place (carriage returns, no
// line feed) and wiped at the end; in a file a whole line every few seconds;
// nothing with --quiet. The rows still all arrive.
TEST_F(FirebirdInto, ProgressLineOnAndOffATerminal) {
  TableBuilder b;
  b.Field("TITLE", 'C', 8).Field("N", 'N', 6);
  for (int r = 1; r <= 8000; ++r) b.Record({"row", std::to_string(r)});
  WriteFile(dir_.path() / "slow.dbf", b.Build());
  struct Case {
    bool terminal, quiet;
    const char* delay_ms;  // a read of 1,000 records
  };
  for (const Case& c : {Case{true, false, "150"}, Case{true, true, "150"}, Case{false, false, "600"}}) {
    SCOPED_TRACE(std::string(c.terminal ? "terminal" : "file") + (c.quiet ? " --quiet" : ""));
    std::vector<std::string> args = {"--into", Database(), "--replace", "slow.dbf"};
    if (c.quiet) args.push_back("--quiet");
    int code = -1;
    const std::string err = StandardErrorOf(args, dir_.path(), c.terminal,
                                            {{"FIREBIRD", root_.string()},
                                             {"FIREBIRD_LOCK", (dir_.path() / "lock").string()},
                                             {"DBFEXT_TEST_READ_DELAY_MS", c.delay_ms}, {"LC_ALL", "C"}},
                                            &code);
    EXPECT_EQ(code, 0) << err << ReadFile(dir_.path() / ".stdout");
    EXPECT_EQ(Count("SLOW"), "8000");
    const std::string line = Dos("SLOW: строк ");
    if (c.quiet) {
      EXPECT_EQ(err, "");
    } else if (c.terminal) {
      EXPECT_NE(err.find("\r" + line), std::string::npos) << err;
      EXPECT_EQ(err.find('\n'), std::string::npos) << err;
      EXPECT_NE(err.find(Dos(" из 8000, строк/с ")), std::string::npos) << err;
      EXPECT_EQ(err.back(), '\r') << err;  // wiped: blanks over the line, and back to its start
      EXPECT_EQ(err.substr(err.find_last_not_of(" \r") + 1).find_first_not_of(" \r"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err.rfind(line, 0), 0u) << err;
      EXPECT_NE(err.find(Dos(" из 8000, строк/с ")), std::string::npos) << err;
      EXPECT_EQ(err.substr(err.size() - 2), "\r\n") << err;
      size_t bare = 0;
      for (size_t i = 0; i + 1 < err.size(); ++i) bare += err[i] == '\r' && err[i + 1] != '\n';
      EXPECT_EQ(bare, 0u) << err;
    }
  }
}

// A value not read: counted in the table's line, reported on standard error
// and in --report's JSON (an object a table); --strict refuses the table,
// which is then not in the database, and the report is written all the same.
TEST_F(FirebirdInto, StrictAndReport) {
  TableBuilder b;
  b.Field("TITLE", 'C', 8).Field("N", 'N', 4);
  b.Record({"one", "1"}).Record({"two", "x2"}).Record({"three", "3"});
  WriteFile(dir_.path() / "odd.dbf", b.Build());
  RunResult r = Into({"--into", Database(), "--report", "r.json", "odd.dbf"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(Dos("ODD: загружено строк 3, значений не перенесено 1, время ")), std::string::npos) << r.out;
  EXPECT_NE(r.err.find(Dos("  поле N: не прочитано значений: 1, вместо них NULL; записи: 2")), std::string::npos)
      << r.err;
  std::string json = ReadFile(dir_.path() / "r.json");
  EXPECT_EQ(json.rfind("[\n{", 0), 0u) << json;
  EXPECT_NE(json.find("\"not_read\": 1"), std::string::npos) << json;
  EXPECT_EQ(Count("ODD"), "3");

  r = Into({"--into", Database(), "--replace", "--strict", "--report", "r.json", "odd.dbf"});
  EXPECT_EQ(r.code, 99) << r.out;
  EXPECT_NE(r.out.find(Dos("? ODD: не загружена: ? Значение не прочитано (--strict): запись 2")), std::string::npos)
      << r.out;
  EXPECT_EQ(Count("ODD"), "3");  // the rows --replace would have replaced stay
  json = ReadFile(dir_.path() / "r.json");
  EXPECT_NE(json.find("\"not_read\": 1"), std::string::npos) << json;
  fs::remove(dir_.path() / "into.fdb");
  r = Into({"--into", Database(), "--strict", "odd.dbf"});
  EXPECT_EQ(r.code, 99) << r.out;
  EXPECT_EQ(Tables(Database()).find("ODD#"), std::string::npos);
}

// A report lists every value not read, whichever path loads the table: ten
// unreadable numbers in one column are ten entries in the JSON of --load and
// of --into alike, and the server holds NULL for each of them.
TEST_F(FirebirdInto, ReportListsEveryValueNotReadOnBothPaths) {
  TableBuilder b;
  b.Field("TITLE", 'C', 8).Field("N", 'N', 4);
  std::vector<int> bad;
  for (int r = 1; r <= 12; ++r) {
    const bool readable = r == 3 || r == 9;
    b.Record({"row", (readable ? "" : "x") + std::to_string(r)});
    if (!readable) bad.push_back(r);
  }
  WriteFile(dir_.path() / "odd.dbf", b.Build());
  CreateDatabase("into", "UTF8");
  struct Case {
    const char* table;
    std::vector<std::string> args;
    bool script;  // --load: the script loads the table
  };
  const std::vector<Case> cases = {
      {"VIA_SCRIPT", {"--load", "VIA_SCRIPT", "--report", "r.json", "odd.dbf", "odd.dat", "odd.sql"}, true},
      {"VIA_INTO", {"--into", Database(), "--load", "VIA_INTO", "--report", "r.json", "odd.dbf"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const RunResult r = Into(c.args);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    if (c.script) Isql(dir_.path() / "odd.sql", Database());
    const std::string json = ReadFile(dir_.path() / "r.json");
    size_t entries = 0;
    for (size_t at = json.find("{\"record\": "); at != std::string::npos; at = json.find("{\"record\": ", at + 1))
      ++entries;
    EXPECT_EQ(entries, bad.size()) << json;
    for (int record : bad) {
      const std::string value = "x" + std::to_string(record);
      const std::string entry = "{\"record\": " + std::to_string(record) + ", \"column\": \"N\", \"text\": \"" +
                                std::string(4 - value.size(), ' ') + value + "\"}";
      EXPECT_NE(json.find(entry), std::string::npos) << entry << "\n" << json;
    }
    EXPECT_NE(json.find("\"not_read\": " + std::to_string(bad.size())), std::string::npos) << json;
    const std::string counts =
        Query("SELECT '#' || COUNT(*) || '|' || COUNT(\"N\") || '|' || SUM(\"N\") FROM \"" +
                  std::string(c.table) + "\";\n", Database());
    EXPECT_NE(counts.find("#12|2|12"), std::string::npos) << counts;
  }
  // A report file that cannot be made: --into loads the table all the same,
  // says so in the report's line before the summary, and ends with 99.
  const RunResult r = Into({"--into", Database(), "--load", "NO_REPORT", "--report", "nodir/r.json", "odd.dbf"});
  EXPECT_EQ(r.code, 99) << r.out << r.err;
  const size_t refused = r.out.find(Dos("? \"nodir/r.json\" - ") + "Invalid filename\r\n");
  EXPECT_NE(refused, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(Dos("Итого: таблиц загружено 1, с ошибкой 0, пропущено 0"), refused), std::string::npos) << r.out;
  EXPECT_EQ(Count("NO_REPORT"), "12");
}

// A memo file that cannot be opened is named in the refusal's line: the one
// looked for beside the table, or the one --memo gives; --load names it as
// its argument, --into beside the table's name. With the memo file there,
// the table loads and the server holds its memo.
TEST_F(FirebirdInto, MissingMemoFileIsNamed) {
  TableBuilder b;
  b.Version(0xF5).Field("TITLE", 'C', 8).Field("NOTE", 'M', 10);
  MemoBuilder memo(MemoFormat::kFpt, 64);
  b.Record({"one", MemoPointer(memo.Add("first memo"))});
  WriteFile(dir_.path() / "notes.dbf", b.Build());
  struct Case {
    std::vector<std::string> options;  // the memo file's options
    std::string memo;                  // the memo file the line names
    std::string failure;               // why it is refused
    std::string into_failure;          // why --into refuses it: in the run's language
  };
  const std::vector<Case> cases = {
      {{}, "notes.fpt", msg::kNoMemoFile.ru, msg::kNoMemoFile.ru},
      {{"--memo", "gone.fpt"}, "gone.fpt", "File not found", msg::kIoFileNotFound.ru},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memo);
    std::vector<std::string> load = {"--load", "NOTES"};
    load.insert(load.end(), c.options.begin(), c.options.end());
    for (const char* name : {"notes.dbf", "notes.dat", "notes.sql"}) load.push_back(name);
    RunResult r = Into(load);
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(r.out, Dos("? \"" + c.memo + "\" - " + c.failure + "\r\n")) << r.out;

    std::vector<std::string> into = {"--into", Database()};
    into.insert(into.end(), c.options.begin(), c.options.end());
    into.push_back("notes.dbf");
    r = Into(into);
    EXPECT_EQ(r.code, 99);
    const std::string line = Dos("? NOTES (" + c.memo + "): не загружена: " + c.into_failure + "\r\n");
    const size_t first = r.out.find(line);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(line, first + 1), std::string::npos) << r.out;  // the summary names it again
  }
  WriteFile(dir_.path() / "notes.fpt", memo.Build());
  const RunResult r = Into({"--into", Database(), "notes.dbf"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::string note = Query("SELECT '#' || CAST(\"NOTE\" AS VARCHAR(40)) FROM \"NOTES\";\n", Database());
  EXPECT_NE(note.find("#first memo"), std::string::npos) << note;
}

// Ctrl-C while a table is staged (its files beside the database, its
// staging tables made): the run ends by the signal, its files are gone, its
// table holds no rows; the same command run again loads it and leaves no
// staging table.
TEST_F(FirebirdInto, InterruptedWhileStaged) {
  std::mt19937 rng(8181);
  Load people{"PEOPLE", {{"NAME", 'C', 12, 0}, {"N", 'N', 6, 2}, {"D", 'D', 8, 0}}, {"NAME", "N", "D"}, {}, {}};
  WriteLoadTable(dir_.path(), people, rng, 3000);
  RunOptions options;
  options.env = {{"FIREBIRD", root_.string()},
                 {"FIREBIRD_LOCK", (dir_.path() / "lock").string()},
                 {"DBFEXT_TEST_READ_DELAY_MS", "300"},
                 {"DBFEXT_TEST_CHUNK_BYTES", "1"}};
  options.signal = SIGINT;
  const RunResult killed = RunTool({"--into", Database(), "PEOPLE.dbf"}, dir_.path(), options);
  EXPECT_EQ(killed.signal, SIGINT) << killed.out << killed.err;
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().filename().string().rfind(".dbfext-", 0), 0u) << entry.path();
  EXPECT_NE(Count("PEOPLE"), "3000");
  const RunResult again = Into({"--into", Database(), "PEOPLE.dbf"});
  EXPECT_EQ(again.code, 0) << again.out << again.err;
  long rows = 0, values = 0;
  Compare({people}, Database(), "UTF8", &rows, &values);
  ExpectNoStaging(Database(), dir_.path());
}

// An ordinary user and the embedded engine: the shared lock folder
// /tmp/firebird (Debian's: firebird:firebird 0770) is not the user's to
// write, so the tool takes a folder of the user's own, /tmp/firebird-UID,
// and loads. Run as `nobody` when the test runs as root.
TEST_F(FirebirdInto, OrdinaryUserLoadsEmbedded) {
  struct stat shared;
  const passwd* user = getpwnam("nobody");
  if (geteuid() != 0 || user == nullptr) GTEST_SKIP() << "runs the tool as nobody, which needs root";
  if (stat("/tmp/firebird", &shared) != 0 || (shared.st_mode & S_IWOTH) != 0)
    GTEST_SKIP() << "no shared lock folder closed to other users";
  const fs::path own = "/tmp/firebird-" + std::to_string(user->pw_uid);
  const bool existed = fs::exists(own);
  std::mt19937 rng(6161);
  Load people{"PEOPLE", {{"NAME", 'C', 12, 0}, {"N", 'N', 6, 2}, {"D", 'D', 8, 0}}, {"NAME", "N", "D"}, {}, {}};
  WriteLoadTable(dir_.path(), people, rng, 60);
  fs::permissions(dir_.path(), static_cast<fs::perms>(0777));
  const std::string tool = ToolPath();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || chdir(dir_.path().c_str()) != 0) _exit(126);
    dup2(null, 1);
    dup2(null, 2);
    setenv("LC_ALL", "C", 1);
    setenv("FIREBIRD", root_.c_str(), 1);
    unsetenv("FIREBIRD_LOCK");
    if (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0) _exit(125);
    execl(tool.c_str(), tool.c_str(), "--into", Database().c_str(), "PEOPLE.dbf", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat st;
  EXPECT_TRUE(stat(own.c_str(), &st) == 0 && st.st_uid == user->pw_uid && (st.st_mode & 0777) == 0700);
  long rows = 0, values = 0;
  Compare({people}, Database(), "UTF8", &rows, &values);
  if (!existed) fs::remove_all(own);
}

}  // namespace
}  // namespace firebird_test

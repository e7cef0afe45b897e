// The Firebird tests' shared part: the engine's private copy (the Firebird
// fixture's set-up and its isql helper, run in the locale the engine
// needs) and the FirebirdLoad fixture (databases, queries, loads run as the
// user runs them, permanent tables compared row by row). The random cells
// and load tables are in load_cells.h.
//
// The engine runs with FIREBIRD pointing at a private copy of its root folder
// whose firebird.conf allows external files in this test's folder only; the
// system's configuration is not touched.
#pragma once

#include <gtest/gtest.h>

#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "load_cells.h"
#include "tool_runner.h"

namespace firebird_test {

namespace fs = std::filesystem;

// The tables that Firebird::Check takes; defined in aligned_test.cpp.
struct Table;

inline std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (fs::exists(candidate)) return candidate.string();
    start = end + 1;
  }
  return "";
}

// The engine's root folder: where firebird.msg, plugins/ and intl/ live.
inline fs::path FirebirdRoot() {
  for (const char* p : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                        "/usr/lib/firebird/3.0", "/opt/firebird"})
    if (fs::exists(fs::path(p) / "firebird.msg")) return p;
  return {};
}

// The locale of the Firebird programs a test starts (isql, the server): their
// client library and engine read a database's path in the locale's character
// set, and in C or POSIX (ASCII) refuse a path with a letter past ASCII
// ("Cannot transliterate character"). The tests' paths are UTF-8, so the
// programs run in a UTF-8 locale, whatever the tests' own: the first of these
// that the system has.
inline std::string FirebirdLocale() {
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    const locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) continue;
    freelocale(locale);
    return name;
  }
  return "C.UTF-8";
}

class Firebird : public testing::Test {
 protected:
  void SetUp() override {
    isql_ = FindOnPath("isql-fb");
    const fs::path installed = FirebirdRoot();
    if (isql_.empty() || installed.empty()) {
      const bool in_ci = std::getenv("CI") != nullptr;
      if (in_ci) FAIL() << "isql-fb or Firebird's root folder is missing; CI must run this test";
      GTEST_SKIP() << "Firebird 3 is not installed (apt-get install firebird3.0-server firebird3.0-utils)";
    }
    root_ = dir_.path() / "fbroot";
    // Copied with links resolved: with symbolic links to the root's folders
    // the engine fails on CHARACTER SET WIN1251.
    fs::create_directories(root_);
    for (auto it = fs::recursive_directory_iterator(installed, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
      const fs::path to = root_ / it->path().lexically_relative(installed);
      std::error_code ec;
      if (fs::is_directory(it->path(), ec)) fs::create_directories(to);
      else if (fs::exists(it->path(), ec)) fs::copy_file(it->path(), to);  // the link's target
    }
    WriteFile(root_ / "firebird.conf", "ExternalFileAccess = Restrict " + dir_.path().string() + "\n");
    fs::create_directory(dir_.path() / "lock");
  }

  // Runs every table through the tool and the server, in a database with the
  // given default character set; returns the rows and values compared.
  // Defined in aligned_test.cpp, the one file that uses it.
  void Check(const std::vector<Table>& tables, const std::string& charset, long* rows, long* values);

  // The shell command that runs isql-fb with `arguments` (quoted already) as
  // this test's engine: its private root, its lock folder (`embedded`: not
  // for a connection through a server, which locks nothing here) and the
  // Firebird programs' locale.
  std::string IsqlCommand(const std::string& arguments, bool embedded = true) const {
    return "LC_ALL='" + FirebirdLocale() + "' FIREBIRD='" + root_.string() + "' " +
           (embedded ? "FIREBIRD_LOCK='" + (dir_.path() / "lock").string() + "' " : "") + "'" + isql_ + "' " +
           arguments;
  }

  // Runs isql-fb on `input` (against `database` when given) with a DOS866
  // connection; returns what it printed, failing the test on an error.
  std::string Isql(const fs::path& input, const std::string& database = "") {
    const fs::path output = input.string() + ".out";
    const std::string command = IsqlCommand("-q -b -ch DOS866 -i '" + input.string() + "'" +
                                            (database.empty() ? "" : " '" + database + "'") + " > '" +
                                            output.string() + "' 2>&1");
    const int status = std::system(command.c_str());
    const std::string out = ReadFile(output);
    EXPECT_EQ(status, 0) << input << ": " << out.substr(0, 2000);
    return out;
  }

  TempDir dir_;
  std::string isql_;
  fs::path root_;
};

class FirebirdLoad : public Firebird {
 protected:
  // A new database with the given default character set.
  std::string CreateDatabase(const std::string& name, const std::string& charset) {
    const std::string database = (dir_.path() / (name + ".fdb")).string();
    WriteFile(dir_.path() / "create.sql",
              "CREATE DATABASE '" + database + "' USER 'SYSDBA' DEFAULT CHARACTER SET " + charset + ";\n");
    Isql(dir_.path() / "create.sql");
    return database;
  }

  // The tool, then its script as the user runs it; the tool must succeed.
  void RunLoad(const Load& load, const std::string& database) {
    std::vector<std::string> args = load.options;
    for (const char* ext : {".dbf", ".dat", ".sql"}) args.push_back(load.name + ext);
    RunResult r = RunTool(args, dir_.path());
    ASSERT_EQ(r.code, 0) << load.name << ": " << r.out << r.err;
    Isql(dir_.path() / (load.name + ".sql"), database);
  }

  // Runs the script `script` against the database as the user runs it;
  // returns isql's exit status and what it printed, whatever they are.
  std::pair<int, std::string> RunScript(const fs::path& script, const std::string& database) {
    const fs::path output = script.string() + ".out";
    const std::string command = IsqlCommand("-q -b -ch DOS866 -i '" + script.string() + "' '" + database + "' > '" +
                                            output.string() + "' 2>&1");
    const int status = std::system(command.c_str());
    return {status, ReadFile(output)};
  }

  // Runs `sql` against the database, failing the test on an error.
  std::string Query(const std::string& sql, const std::string& database) {
    WriteFile(dir_.path() / "query.sql", "SET HEADING OFF;\n" + sql);
    return Isql(dir_.path() / "query.sql", database);
  }

  // Runs `sql` against `database` through a UTF8 connection; what isql printed.
  std::string QueryUtf8(const std::string& sql, const std::string& database) {
    const fs::path input = dir_.path() / "utf8.sql", output = dir_.path() / "utf8.out";
    WriteFile(input, "SET HEADING OFF;\n" + sql);
    const std::string command =
        IsqlCommand("-q -b -ch UTF8 -i '" + input.string() + "' '" + database + "' > '" + output.string() + "' 2>&1");
    const int status = std::system(command.c_str());
    const std::string out = ReadFile(output);
    EXPECT_EQ(status, 0) << out.substr(0, 2000);
    return out;
  }
  // Lines "#...|" of isql's output, each up to its last '|'.
  static std::vector<std::string> Rows(const std::string& out) {
    std::vector<std::string> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] == '#') rows.push_back(line.substr(1, line.find_last_of('|')));
    return rows;
  }

  // The user tables of the database, one name a line.
  std::string Tables(const std::string& database) {
    std::string out = Query("SELECT TRIM(RDB$RELATION_NAME) || '#' FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                            "ORDER BY 1;\n", database);
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
  }

  // Compares every row of the loads' permanent tables with what they must
  // hold; counts the rows and values compared.
  void Compare(const std::vector<Load>& loads, const std::string& database, const std::string& charset,
               long* rows, long* values) {
    std::string select;
    for (const Load& load : loads) {
      select += "SELECT '" + load.name + "|'";
      for (size_t c = 0; c < load.columns.size(); ++c) {
        const std::string col = "\"" + load.column_names[c] + "\"";
        const char type = load.columns[c].type;
        std::string value = "cast(" + col + " as varchar(60))";
        if (type == 'B' || ((type == 'N' || type == 'F') && load.columns[c].width > 18)) {
          value = "cast(cast(" + col + " as numeric(18,4)) as varchar(60))";
        }
        select += " || coalesce(" + value + ", '<null>') || '|'";
      }
      select += " FROM \"" + Upper(load.name) + "\";\n";  // quoted: SECOND is a reserved word
    }
    const std::string out = Query(select, database);
    std::istringstream lines(out);
    std::string line;
    std::map<std::string, size_t> row_of;
    while (std::getline(lines, line)) {
      const size_t bar = line.find('|');
      if (bar == std::string::npos) continue;
      const std::string name = line.substr(0, bar);
      const auto load = std::find_if(loads.begin(), loads.end(), [&](const Load& l) { return l.name == name; });
      if (load == loads.end()) continue;
      const size_t row = row_of[name]++;
      ASSERT_LT(row, load->expected.size()) << "more rows than records not deleted in " << name;
      size_t pos = bar + 1;
      for (size_t c = 0; c < load->columns.size(); ++c) {
        const size_t end = line.find('|', pos);
        ASSERT_NE(end, std::string::npos) << name << " row " << row + 1 << ": line cut short";
        EXPECT_EQ(line.substr(pos, end - pos), load->expected[row][c])
            << name << " row " << row + 1 << " column " << load->column_names[c] << " (" << load->columns[c].type
            << load->columns[c].width << "," << load->columns[c].decimals << ") in a " << charset << " database";
        pos = end + 1;
        ++*values;
      }
      ++*rows;
    }
    for (const Load& load : loads) EXPECT_EQ(row_of[load.name], load.expected.size()) << load.name;
  }
};

}  // namespace firebird_test

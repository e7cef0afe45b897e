// The two load paths on one table of cases: each case writes its tables and
// says what the database must then hold (typed rows, memos byte for byte,
// text read back through a UTF8 connection), what the runs print on standard
// error and what --report lists; the path is the other column. The --load
// script run by isql and --into (embedded, or through a server where the
// fixture has one) must give the same, so a case written for one path runs
// through the other.
#pragma once

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "memo_tables.h"

namespace firebird_test {

enum class LoadPath { kScript, kInto };

inline const char* PathName(LoadPath path) { return path == LoadPath::kScript ? "Script" : "Into"; }

// One run of the tool over tables NAME.dbf of the test's folder: the script
// path runs the tool once a table (--load NAME, then isql on its script),
// --into once for them all.
struct PathRun {
  std::vector<std::string> tables;
  std::vector<std::string> options;
};

// A query through a UTF8 connection and the lines "#...|" it must give: how
// many, and those whose text the case knows (a text cut inside a character
// is not compared).
struct Utf8Check {
  std::string sql;
  size_t rows = 0;
  std::map<size_t, std::string> known;
};

// What a case writes, and what every path must then give.
struct PathTables {
  std::vector<PathRun> runs;
  std::vector<Load> loads;      // typed rows, compared value for value
  std::vector<MemoLoad> memos;  // rows and memos, byte for byte
  std::vector<Utf8Check> checks;
  std::string err_line;  // a line of standard error (UTF-8) ...
  int err_times = 0;     // ... printed this many times in all
  std::string report;    // the file that --report names, if a run does
  std::vector<std::string> report_entries;  // the columns and values not read that it lists, in any order
};

struct PathCase {
  const char* what;
  const char* charset;  // the database's default character set
  PathTables (*write)(const fs::path& dir);
};

// Every kind of column: a table of every type, and three of every kind on
// every offset its alignment allows.
inline PathTables TypedTables(const fs::path& dir) {
  const std::string cyrillic = Convert("ИМЯ", "CP866");
  const std::vector<LoadColumn> first = {
      {"Point_ID", 'N', 5, 0},  {"NAME", 'C', 12, 0},  {cyrillic, 'C', 6, 0},   {"EMPTY", 'C', 0, 0},
      {"SUM", 'N', 10, 2},      {"SMALL", 'N', 3, 1},  {"WIDE", 'N', 20, 0},    {"FL", 'F', 12, 3},
      {"BORN", 'D', 8, 0},      {"OK", 'L', 1, 0},     {"I", 'I', 4, 0},        {"AUTO", '+', 4, 0},
      {"BIG", '^', 8, 0},       {"MONEY", 'Y', 8, 4},  {"DBL", 'B', 8, 0},      {"TS", 'T', 8, 0},
      {"TS2", '@', 8, 0},       {"TS3", '=', 8, 0},    {"Point_ID", 'C', 3, 0}};
  const std::vector<std::string> first_columns = {
      "Point_ID", "NAME", cyrillic, "EMPTY", "SUM", "SMALL", "WIDE", "FL", "BORN", "OK",
      "I", "AUTO", "BIG", "MONEY", "DBL", "TS", "TS2", "TS3", "Point_ID_2"};
  std::mt19937 rng(1313);
  PathTables t;
  t.loads = {{"FIRST", first, first_columns, {}, {}}};
  WriteLoadTable(dir, t.loads[0], rng, 300);
  for (int lead : {0, 9, 30}) {
    Load shuffled{"SHUFFLED" + std::to_string(lead), ShuffledColumns(rng, lead), {}, {}, {}};
    for (const LoadColumn& c : shuffled.columns) shuffled.column_names.push_back(c.name);
    WriteLoadTable(dir, shuffled, rng, 60);
    t.loads.push_back(shuffled);
  }
  t.runs.push_back({});
  for (const Load& load : t.loads) t.runs[0].tables.push_back(load.name);
  return t;
}

// A column with more unreadable numbers than the console's line lists, with
// --report: every one of them is in the report, and NULL in the table.
inline PathTables UnreadableNumbers(const fs::path& dir) {
  const char* bad[] = {"x123", "ab12", "12a4", "9x99", "z000", "1b23", "k777", "7k77"};
  PathTables t;
  Load odd{"ODD", {{"TITLE", 'C', 8, 0}, {"N", 'N', 4, 0}}, {"TITLE", "N"}, {}, {}};
  TableBuilder b;
  b.Field("TITLE", 'C', 8).Field("N", 'N', 4);
  size_t next_bad = 0;
  for (int r = 1; r <= 20; ++r) {
    const bool unreadable = r % 2 == 0 && next_bad < std::size(bad);
    const std::string n = unreadable ? bad[next_bad++] : std::to_string(r * 11);
    b.Record({"row" + std::to_string(r), n});
    odd.expected.push_back({"row" + std::to_string(r), unreadable ? "<null>" : n});
    if (unreadable)
      t.report_entries.push_back("{\"record\": " + std::to_string(r) + ", \"column\": \"N\", \"text\": \"" + n + "\"}");
  }
  t.report_entries.push_back("{\"column\": \"N\", \"type\": \"N\", \"not_read\": " + std::to_string(std::size(bad)) +
                             ", \"instead\": \"NULL\"}");
  WriteFile(dir / "ODD.dbf", b.Build());
  t.loads = {odd};
  t.report = "odd.json";
  t.runs = {{{"ODD"}, {"--report", t.report}}};
  return t;
}

// The tables of every version with memo files, each with a damaged memo but
// the Visual FoxPro ones: every value and every memo byte.
inline PathTables MemoTables(const fs::path& dir) {
  std::mt19937 rng(2121);
  PathTables t;
  std::string table, memo;
  auto add = [&](MemoLoad load) {
    WriteFile(dir / (load.name + ".dbf"), table);
    WriteFile(dir / load.memo_name, memo);
    t.memos.push_back(std::move(load));
  };
  add(DbaseMemoTable("DB3", 0x83, MemoFormat::kDbt, kDbtBlockSize, false, ".dbt", 0, rng, 60, &table, &memo));
  add(DbaseMemoTable("DB4", 0x8B, MemoFormat::kDbt, 1024, true, ".DBT", 'B', rng, 40, &table, &memo));
  add(DbaseMemoTable("FOX", 0xF5, MemoFormat::kFpt, 64, false, ".fpt", 'G', rng, 50, &table, &memo));
  add(VisualFoxProTable("VFP0", 0x30, 'G', 64, rng, 40, &table, &memo));
  add(VisualFoxProTable("VFP1", 0x31, 'G', 32, rng, 20, &table, &memo));
  add(VisualFoxProTable("VFP2", 0x32, 'W', 512, rng, 30, &table, &memo));
  t.runs.push_back({});
  for (const MemoLoad& load : t.memos) t.runs[0].tables.push_back(load.name);
  t.err_line = "  поле NOTE: не прочитано значений: 1, вместо них NULL; записи: ";
  t.err_times = 3;
  return t;
}

// Memos of many of a load's buffers and several MiB, two in a row.
inline PathTables LongMemos(const fs::path& dir) {
  std::mt19937 rng(4242);
  PathTables t;
  std::string table, memo;
  t.memos.push_back(LongMemoTable("LONGMEMO", rng, &table, &memo));
  WriteFile(dir / "LONGMEMO.dbf", table);
  WriteFile(dir / t.memos[0].memo_name, memo);
  t.runs = {{{"LONGMEMO"}, {}}};
  return t;
}

// A table in one code page: words of that page's own letters, marked by its
// language driver byte (or, for a page no byte names, given with
// --codepage), and the field name its readers see.
struct PageCase {
  const char* iconv;     // the code page as iconv names it
  uint8_t driver;        // 0: none, --codepage `option` instead
  const char* option;
  const char* words;     // UTF-8
  const char* field;     // the text field's name, UTF-8
  const char* column;    // the column the server shows ("FIELD_2": a name code page 866 cannot write)
};

inline const PageCase kPageCases[] = {
    {"CP437", 0x01, "", "Café Müller Ñandú", "NAME", "NAME"},
    {"CP737", 0x6A, "", "Αθήνα Ελλάδα", "NAME", "NAME"},
    {"CP775", 0, "775", "Rīga Lietuvā Šiauliai", "NAME", "NAME"},
    {"CP850", 0x02, "", "Ærø São Paulo", "NAME", "NAME"},
    {"CP852", 0x64, "", "Łódź Kraków Žižkov", "NAME", "NAME"},
    {"CP857", 0x6B, "", "İstanbul Ağrı Şişli", "NAME", "NAME"},
    {"CP858", 0, "858", "€ Ærø São", "NAME", "NAME"},
    {"CP860", 0x24, "", "São João Coração", "NAME", "NAME"},
    {"CP861", 0x67, "", "Þórshöfn Reykjavík", "NAME", "NAME"},
    {"CP862", 0, "862", "ירושלים תל אביב", "NAME", "NAME"},
    {"CP863", 0x6C, "", "Québec Montréal", "NAME", "NAME"},
    {"CP865", 0x66, "", "Ærø Ålesund Øster", "NAME", "NAME"},
    {"CP866", 0x65, "", "Москва Ёлки №5", "ИМЯ", "ИМЯ"},
    {"CP869", 0, "869", "Αθήνα Κρήτη", "NAME", "NAME"},
    {"CP874", 0x7C, "", "กรุงเทพ ภาษาไทย", "NAME", "NAME"},
    {"CP1250", 0xC8, "", "Łódź Kraków Žižkov", "NAME", "NAME"},
    {"CP1251", 0xC9, "", "Київ Борщагівська Ґанок", "ІМ'Я", "FIELD_2"},
    {"CP1252", 0x03, "", "Café Müller € Œuvre", "NOMÉ", "FIELD_2"},
    {"CP1253", 0xCB, "", "Αθήνα Ελλάδα", "NAME", "NAME"},
    {"CP1254", 0xCA, "", "İstanbul Ağrı Şişli", "NAME", "NAME"},
    {"CP1255", 0x7D, "", "ירושלים תל אביב", "NAME", "NAME"},
    {"CP1256", 0x7E, "", "القاهرة مصر", "NAME", "NAME"},
    {"CP1257", 0xCC, "", "Rīga Lietuvā Šiauliai", "NAME", "NAME"},
    {"CP1258", 0, "1258", "Hà Đông Đà", "NAME", "NAME"},
    {"KOI8-R", 0, "koi8r", "Москва Ёлки", "ИМЯ", "ИМЯ"},
    {"KOI8-U", 0, "koi8u", "Київ Ґанок", "NAME", "NAME"},
    {"ISO-8859-1", 0, "latin1", "Café Müller Ñandú", "NAME", "NAME"},
    {"CP932", 0x7B, "", "東京都 日本語", "NAME", "NAME"},
    {"CP936", 0x7A, "", "北京市 中文", "NAME", "NAME"},
    {"CP949", 0x79, "", "서울 한국어", "NAME", "NAME"},
    {"CP950", 0x78, "", "臺北市 中文", "NAME", "NAME"},
    {"UTF-8", 0, "utf8", "Київ Москва Café 東京", "ИМЯ", "ИМЯ"},
};

// Every code page, a table each (a run each, with --codepage where no byte
// names the page, and `options`): its text and field name read back as the
// same characters. Record 2 may end inside a character (a multi-byte one cut
// at 40 bytes): the load must take it too.
inline PathTables PageTables(const fs::path& dir, const std::vector<std::string>& options) {
  PathTables t;
  for (size_t i = 0; i < std::size(kPageCases); ++i) {
    const PageCase& c = kPageCases[i];
    const std::string name = "P" + std::to_string(i);
    const std::string words = Convert(c.words, c.iconv);
    TableBuilder b;
    b.Field("ID", 'N', 4).Field(Convert(c.field, c.iconv), 'C', 40);
    b.Record({"1", words}).Record({"2", words + " " + words + " " + words}).Record({"3", ""});
    WriteFile(dir / (name + ".dbf"), SetByte(b.Build(), kHeaderLanguageDriver, c.driver));
    PathRun run{{name}, options};
    if (c.driver == 0) run.options.insert(run.options.end(), {"--codepage", c.option});
    t.runs.push_back(run);
    t.checks.push_back({"SELECT '#' || \"ID\" || '|' || \"" + std::string(c.column) + "\" || '|' FROM \"" + name +
                            "\" ORDER BY \"ID\";\n",
                        3, {{0, std::string("1|") + c.words + "|"}, {2, "3||"}}});
  }
  return t;
}
inline PathTables PageTablesInTheirSets(const fs::path& dir) { return PageTables(dir, {}); }
inline PathTables PageTablesInUtf8(const fs::path& dir) { return PageTables(dir, {"--charset", "UTF8"}); }

inline const PathCase kPathCases[] = {
    {"EveryKindOfColumn", "UTF8", TypedTables},
    {"EveryKindOfColumnNone", "NONE", TypedTables},
    {"MoreThanFiveUnreadableNumbersReported", "UTF8", UnreadableNumbers},
    {"MemoFilesOfEveryVersion", "NONE", MemoTables},
    {"MemoFilesOfEveryVersionUtf8", "UTF8", MemoTables},
    {"MemosOfManyBuffers", "NONE", LongMemos},
    {"EveryCodePageNone", "NONE", PageTablesInTheirSets},
    {"EveryCodePageWin1251", "WIN1251", PageTablesInTheirSets},
    {"EveryCodePageUtf8", "UTF8", PageTablesInTheirSets},
    {"EveryCodePageCharsetUtf8", "NONE", PageTablesInUtf8},
};

// The entries of a --report file: its columns and values not read, a line
// each, sorted.
inline std::vector<std::string> ReportEntries(const std::string& json) {
  std::vector<std::string> entries;
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);) {
    line.erase(0, line.find_first_not_of(' '));
    if (!line.empty() && line.back() == ',') line.pop_back();
    if (line.rfind("{\"record\": ", 0) == 0 || line.rfind("{\"column\": ", 0) == 0) entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

class FirebirdPaths : public FirebirdMemo {
 protected:
  // Runs a case's tables through `path` into `database`, which exists; every
  // run must succeed. Returns what the runs wrote on standard error.
  std::string LoadThrough(LoadPath path, const PathTables& t, const std::string& database) {
    std::string err;
    for (const PathRun& run : t.runs) {
      if (path == LoadPath::kInto) {
        std::vector<std::string> args = {"--into", database};
        args.insert(args.end(), run.options.begin(), run.options.end());
        for (const std::string& table : run.tables) args.push_back(table + ".dbf");
        RunOptions options;
        options.env = {{"FIREBIRD", root_.string()}, {"FIREBIRD_LOCK", (dir_.path() / "lock").string()}};
        const RunResult r = RunTool(args, dir_.path(), options);
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        err += r.err;
        continue;
      }
      for (const std::string& table : run.tables) {
        std::vector<std::string> args = {"--load", table};
        args.insert(args.end(), run.options.begin(), run.options.end());
        for (const char* ext : {".dbf", ".dat", ".sql"}) args.push_back(table + ext);
        const RunResult r = RunTool(args, dir_.path());
        EXPECT_EQ(r.code, 0) << table << ": " << r.out << r.err;
        err += r.err;
        Isql(dir_.path() / (table + ".sql"), database);
      }
    }
    return err;
  }

  // Everything the case says the database, standard error and the report
  // must show after its load through `path`.
  void ExpectLoaded(LoadPath path, const PathTables& t, const std::string& database, const std::string& charset,
                    const std::string& err) {
    long rows = 0, values = 0;
    if (!t.loads.empty()) Compare(t.loads, database, charset, &rows, &values);
    for (const MemoLoad& load : t.memos) CompareMemoLoad(load, database, &values);
    for (const Utf8Check& check : t.checks) {
      const std::vector<std::string> got = Rows(QueryUtf8(check.sql, database));
      ASSERT_EQ(got.size(), check.rows) << check.sql;
      for (const auto& [row, text] : check.known) EXPECT_EQ(got[row], text) << check.sql;
      values += static_cast<long>(check.known.size());
    }
    size_t times = 0;
    const std::string line = Dos(t.err_line);
    for (size_t at = err.find(line); !t.err_line.empty() && at != std::string::npos; at = err.find(line, at + 1))
      ++times;
    EXPECT_EQ(times, static_cast<size_t>(t.err_times)) << err;
    if (!t.report.empty()) {
      std::vector<std::string> expected = t.report_entries;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(ReportEntries(ReadFile(dir_.path() / t.report)), expected);
    }
    const std::string tables = Tables(database);
    for (const char* staging : {"_EXT#", "_MEM#", "DBFEXT$"})
      EXPECT_EQ(tables.find(staging), std::string::npos) << tables;
    // --into sends memos as BLOBs: no pieces file.
    if (path == LoadPath::kInto) {
      for (const auto& entry : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path().string().find(".memo"), std::string::npos) << entry.path();
    }
    EXPECT_GT(values, 0);
  }
};

}  // namespace firebird_test

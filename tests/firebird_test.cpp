// The aligned layout against a real server: tables are converted with
// --aligned, the script is run by Firebird's embedded engine (isql-fb, no
// server process), and every value the server reads back from the data file is
// compared with what the table holds.
//
// The engine runs with FIREBIRD pointing at a private copy of its root folder
// whose firebird.conf allows external files in this test's folder only; the
// system's configuration is not touched.
#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <random>
#include <sstream>

#include "iconv_text.h"
#include "base/messages.h"
#include "table_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;

namespace {

std::string Convert(const std::string& utf8, const char* to) {
  const std::optional<std::string> out = Iconv(to, "UTF-8", utf8);
  if (!out) throw std::runtime_error("iconv: " + utf8);
  return *out;
}

struct Column {
  char type;
  int width;
  int decimals;
  // As the aligned layout stores an N field: a scaled integer of this many bytes, or text.
  int int_bytes() const {
    if (type != 'N' || width < 1 || width > 18 || decimals > width) return 0;
    return width <= 4 ? 2 : width <= 9 ? 4 : 8;
  }
  bool binary() const { return std::string("I+^YBT@=").find(type) != std::string::npos; }
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> cells;     // code page 866 bytes, as written into the table
  std::vector<std::vector<std::string>> expected;  // as the server shows them (connection DOS866)
  std::vector<std::string> field_names;            // code page 866; F1, F2, ... when empty
  std::vector<std::string> column_names;           // what the script declares; the field names when empty
  std::string extra_header;                        // bytes between the descriptors and the records
  uint8_t version = kVersionDbase3;
};

// The server's text for a scaled integer: sign, digits, the decimal point.
std::string Decimal(__int128 value, int decimals) {
  bool negative = value < 0;
  unsigned __int128 m = negative ? static_cast<unsigned __int128>(-value) : static_cast<unsigned __int128>(value);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m);
  if (decimals > 0) {
    if (digits.size() <= static_cast<size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), '0');
    digits.insert(digits.size() - decimals, ".");
  }
  return (negative ? "-" : "") + digits;
}

std::string Le(uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
  return out;
}

// One cell: the bytes that go into the table and what the server must show.
std::pair<std::string, std::string> Cell(const Column& c, std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto pick64 = [&] { return (uint64_t{rng()} << 32) | rng(); };
  // Letters and signs that both code page 866 and Windows-1251 have: what the
  // tool translates, the server translates back for a DOS866 connection.
  static const std::vector<std::string> letters = [] {
    std::vector<std::string> v = {
      "а", "б", "в", "г", "д", "е", "ё", "ж", "з", "и", "й", "к", "л", "м", "н", "о", "п", "р", "с", "т",
      "у", "ф", "х", "ц", "ч", "ш", "щ", "ъ", "ы", "ь", "э", "ю", "я", "А", "Б", "Ё", "Ж", "Я", "Щ", "Ю",
      "a", "z", "Q", "0", "9", " ", ".", "-", "'", "\"", "#", "№", "·", "¤", "\u00A0", "°"};
    for (std::string& l : v) l = Convert(l, "CP866");
    return v;
  }();
  switch (c.type) {
    case 'I':
    case '+': {
      const int32_t v = static_cast<int32_t>(rng());
      return {Le(static_cast<uint32_t>(v), 4), std::to_string(v)};
    }
    case '^': {
      const int64_t v = static_cast<int64_t>(pick64());
      return {Le(static_cast<uint64_t>(v), 8), std::to_string(v)};
    }
    case 'Y': {
      const int64_t v = static_cast<int64_t>(pick64() % 2000000000000000ull) - 1000000000000000LL;
      return {Le(static_cast<uint64_t>(v), 8), Decimal(v, 4)};
    }
    case 'B': {
      // Sixteenths: exact in a double and in NUMERIC(18,4), which the select casts to.
      const int64_t sixteenths = pick(2000001) - 1000000;
      const double v = static_cast<double>(sixteenths) / 16;
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      return {Le(bits, 8), Decimal(sixteenths * 625, 4)};
    }
    case 'T':
    case '@':
    case '=': {
      if (pick(5) == 0) return {std::string(8, pick(2) ? '\0' : ' '), ""};
      const uint32_t day = 2400000 + static_cast<uint32_t>(pick(100000));
      const uint32_t ms = static_cast<uint32_t>(rng() % 86400000u);
      // The date of the day number, by the civil calendar from 1858-11-17 (day 2400001).
      const std::time_t t = static_cast<std::time_t>((static_cast<int64_t>(day) - 2440588) * 86400);
      std::tm tm{};
      gmtime_r(&t, &tm);
      char text[64];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02u:%02u:%02u.%03u", tm.tm_year + 1900, tm.tm_mon + 1,
                    tm.tm_mday, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
      return {Le(day, 4) + Le(ms, 4), text};
    }
    default:
      break;
  }
  const int bytes = c.int_bytes();
  if (bytes > 0) {
    if (pick(8) == 0) return {"", Decimal(-1, c.decimals)};  // blank: -1
    // dBASE writes N(w,d) with at most w-d-1 digits before the point.
    bool negative = pick(4) == 0;
    int fraction = c.decimals > 0 ? pick(c.decimals + 1) : 0;
    int room = c.width - (negative ? 1 : 0) - (fraction > 0 ? fraction + 1 : 0);
    if (room < 1) {
      fraction = 0;
      room = c.width - (negative ? 1 : 0);
    }
    if (room < 1) {
      negative = false;
      room = 1;
    }
    int digits = 1 + pick(std::min(room, 18 - fraction));
    std::string int_part, frac_part;
    for (int i = 0; i < digits; ++i) int_part += static_cast<char>('0' + pick(10));
    for (int i = 0; i < fraction; ++i) frac_part += static_cast<char>('0' + pick(10));
    std::string text = (negative ? "-" : "") + int_part + (fraction ? "." + frac_part : "");
    // GIS writers and some FoxPro versions write the same number in exponent
    // notation (1.3945052E+02): it reads as the same value, when it fits.
    const std::string all = int_part + frac_part;
    const size_t lead = all.find_first_not_of('0');
    if (pick(4) == 0 && lead != std::string::npos) {
      const std::string significant = all.substr(lead);
      const long exponent = static_cast<long>(int_part.size()) - 1 - static_cast<long>(lead);
      std::string e = (negative ? "-" : "") + significant.substr(0, 1) +
                      (significant.size() > 1 ? "." + significant.substr(1) : "") + (pick(2) ? "E" : "e") +
                      (exponent < 0 ? "-" : "+") + (std::labs(exponent) < 10 ? "0" : "") +
                      std::to_string(std::labs(exponent));
      if (e.size() <= static_cast<size_t>(c.width)) text = e;
    }
    __int128 value = 0;
    for (char d : int_part + frac_part) value = value * 10 + (d - '0');
    for (int i = fraction; i < c.decimals; ++i) value *= 10;
    if (negative) value = -value;
    const __int128 limit = bytes == 2 ? 32767 : bytes == 4 ? 2147483647 : static_cast<__int128>(INT64_MAX);
    if (value > limit || value < -limit - 1) value = -1;  // does not fit
    return {text, Decimal(value, c.decimals)};
  }
  std::string text;
  switch (c.type) {
    case 'L': text = std::string(1, "TFYN?"[pick(5)]); break;
    case 'D': text = pick(5) ? std::to_string(19000101 + pick(1200) * 100 + pick(28)) : ""; break;
    case 'N': text = std::to_string(pick(2000000) - 1000000).substr(0, static_cast<size_t>(c.width)); break;
    default: {
      const int n = c.width ? pick(c.width + 1) : 0;
      for (int used = 0; used < n; ++used)
        text += letters[static_cast<size_t>(pick(static_cast<int>(letters.size())))];
    }
  }
  // The stored text is the whole field: blank-padded to its width (numbers
  // to the left, everything else to the right).
  std::string pad(static_cast<size_t>(c.width) - text.size(), ' ');
  return {text, c.type == 'N' ? pad + text : text + pad};
}

// Random rows for the table's columns.
void AddRows(Table& t, std::mt19937& rng, int rows) {
  for (int r = 0; r < rows; ++r) {
    std::vector<std::string> in, out;
    for (const Column& c : t.columns) {
      auto [bytes, shown] = Cell(c, rng);
      in.push_back(bytes);
      out.push_back(shown);
    }
    t.cells.push_back(in);
    t.expected.push_back(out);
  }
}

Table RandomTable(const std::string& name, std::mt19937& rng, int columns, int rows) {
  Table t{name, {}, {}, {}, {}, {}, {}};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int i = 0; i < columns; ++i) {
    Column c{};
    switch (pick(8)) {
      case 0: case 1: c = {'C', pick(255), 0}; break;
      case 2: case 3: {
        int w = 1 + pick(20);
        c = {'N', w, pick(4) ? pick(std::min(w, 6) + 1) : 0};
        break;
      }
      case 4: c = {'L', 1, 0}; break;
      case 5: c = {'D', 8, 0}; break;
      case 6: {
        const char binary[] = {'I', '+', '^', 'Y', 'B', 'T'};
        const char type = binary[pick(6)];
        c = {type, type == 'I' || type == '+' ? 4 : 8, type == 'Y' ? 4 : 0};
        break;
      }
      default: c = {'C', 1 + pick(30), 0};
    }
    if (pick(30) == 0) c = {'C', 0, 0};
    t.columns.push_back(c);
  }
  // Clipper's and FoxPro's bytes between the descriptors and the records.
  if (pick(3) == 0) t.extra_header = pick(2) ? std::string(1, '\0') : std::string(263, '\0');
  AddRows(t, rng, rows);
  return t;
}

// Every kind of column the aligned layout has, each after a text of every
// width from 0 to 7, the pairs in a shuffled order: each kind lands on every
// offset that its alignment allows. `lead` small numbers first shift the
// null-flag area across its 32-column steps.
Table ShuffledTable(const std::string& name, std::mt19937& rng, int lead, int rows) {
  const std::vector<Column> kinds = {{'N', 3, 0}, {'N', 7, 2}, {'N', 15, 3}, {'I', 4, 0}, {'+', 4, 0},
                                     {'^', 8, 0}, {'Y', 8, 4}, {'B', 8, 0},  {'T', 8, 0}, {'@', 8, 0},
                                     {'=', 8, 0}, {'C', 9, 0}, {'L', 1, 0},  {'D', 8, 0}};
  std::vector<std::pair<Column, Column>> pairs;
  for (const Column& kind : kinds)
    for (int width = 0; width < 8; ++width) pairs.push_back({{'C', width, 0}, kind});
  std::shuffle(pairs.begin(), pairs.end(), rng);
  Table t{name, {}, {}, {}, {}, {}, {}};
  for (int i = 0; i < lead; ++i) t.columns.push_back({'N', 3, 0});
  for (const auto& [text, kind] : pairs) {
    t.columns.push_back(text);
    t.columns.push_back(kind);
  }
  AddRows(t, rng, rows);
  return t;
}

std::string FieldName(const Table& t, size_t i) {
  return i < t.field_names.size() ? t.field_names[i] : "F" + std::to_string(i + 1);
}
std::string ColumnName(const Table& t, size_t i) {
  return i < t.column_names.size() ? t.column_names[i] : FieldName(t, i);
}

std::string BuildTable(const Table& t) {
  TableBuilder b;
  for (size_t i = 0; i < t.columns.size(); ++i)
    b.Field(FieldName(t, i), t.columns[i].type, static_cast<uint8_t>(t.columns[i].width),
            static_cast<uint8_t>(t.columns[i].decimals));
  b.ExtraHeaderBytes(t.extra_header).Version(t.version);
  for (size_t r = 0; r < t.cells.size(); ++r) {
    std::string record = " ";
    for (size_t i = 0; i < t.columns.size(); ++i) {
      const Column& c = t.columns[i];
      if (c.binary()) record += t.cells[r][i];
      else record += RecordBytes({{"", c.type, static_cast<uint8_t>(c.width)}}, {t.cells[r][i]}).substr(1);
    }
    b.RawRecord(record);
  }
  return b.Build();
}

std::string FindOnPath(const std::string& name) {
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
fs::path FirebirdRoot() {
  for (const char* p : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                        "/usr/lib/firebird/3.0", "/opt/firebird"})
    if (fs::exists(fs::path(p) / "firebird.msg")) return p;
  return {};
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
  void Check(const std::vector<Table>& tables, const std::string& charset, long* rows, long* values) {
    std::string sql = "CREATE DATABASE '" + (dir_.path() / ("db-" + charset + ".fdb")).string() +
                      "' USER 'SYSDBA' DEFAULT CHARACTER SET " + charset + ";\nSET HEADING OFF;\n";
    for (size_t i = 0; i < tables.size(); ++i) {
      const Table& t = tables[i];
      const fs::path dbf = dir_.path() / (t.name + ".dbf");
      WriteFile(dbf, BuildTable(t));
      const std::string dat = (dir_.path() / (t.name + ".dat")).string();
      const std::string script = (dir_.path() / (t.name + ".sql")).string();
      RunResult r = RunTool({"--aligned", dbf.string(), dat, script}, dir_.path());
      ASSERT_EQ(r.code, 0) << t.name << ": " << r.out << r.err;
      std::string select = "SELECT '" + t.name + "|'";
      for (size_t c = 0; c < t.columns.size(); ++c) {
        const std::string col = "\"" + ColumnName(t, c) + "\"";
        const char type = t.columns[c].type;
        std::string value = col;
        if (t.columns[c].int_bytes() || std::string("I+^Y").find(type) != std::string::npos)
          value = "cast(" + col + " as varchar(40))";
        if (type == 'B') value = "cast(cast(" + col + " as numeric(18,4)) as varchar(40))";
        select += " || " + value + " || '|'";
      }
      sql += "INPUT '" + script + "';\nCOMMIT;\n" + select + " FROM et;\nCOMMIT;\nDROP TABLE et;\nCOMMIT;\n";
    }
    const fs::path input = dir_.path() / ("run-" + charset + ".sql");
    const fs::path output = dir_.path() / ("out-" + charset + ".txt");
    WriteFile(input, sql);
    std::string command = "FIREBIRD='" + root_.string() + "' FIREBIRD_LOCK='" + (dir_.path() / "lock").string() +
                          "' '" + isql_ + "' -q -b -ch DOS866 -i '" + input.string() + "' > '" + output.string() +
                          "' 2>&1";
    int status = std::system(command.c_str());
    const std::string out = ReadFile(output);
    ASSERT_EQ(status, 0) << out.substr(0, 2000);

    // Lines "name|v1|v2|...|" in the order of the tables and their rows.
    std::istringstream lines(out);
    std::string line;
    size_t table = 0, row = 0;
    auto next_table = [&] {
      while (table < tables.size() && row == tables[table].expected.size()) ++table, row = 0;
    };
    next_table();
    while (std::getline(lines, line)) {
      size_t bar = line.find('|');
      if (bar == std::string::npos || line.compare(0, bar, tables.at(std::min(table, tables.size() - 1)).name) != 0)
        continue;
      ASSERT_LT(table, tables.size()) << "more rows than the tables hold: " << line;
      const Table& t = tables[table];
      size_t pos = bar + 1;
      for (size_t c = 0; c < t.columns.size(); ++c) {
        size_t end = line.find('|', pos);
        ASSERT_NE(end, std::string::npos) << t.name << " row " << row + 1 << ": line cut short";
        ASSERT_EQ(line.substr(pos, end - pos), t.expected[row][c])
            << t.name << " row " << row + 1 << " column " << c + 1 << " (" << t.columns[c].type
            << t.columns[c].width << "," << t.columns[c].decimals << ") in a " << charset << " database";
        pos = end + 1;
        ++*values;
      }
      ++*rows;
      ++row;
      next_table();
    }
    ASSERT_EQ(table, tables.size()) << "the server gave fewer rows than " << tables[std::min(table, tables.size() - 1)].name << " holds";
  }

  // Runs isql-fb on `input` (against `database` when given) with a DOS866
  // connection; returns what it printed, failing the test on an error.
  std::string Isql(const fs::path& input, const std::string& database = "") {
    const fs::path output = input.string() + ".out";
    std::string command = "FIREBIRD='" + root_.string() + "' FIREBIRD_LOCK='" + (dir_.path() / "lock").string() +
                          "' '" + isql_ + "' -q -b -ch DOS866 -i '" + input.string() + "'" +
                          (database.empty() ? "" : " '" + database + "'") + " > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string out = ReadFile(output);
    EXPECT_EQ(status, 0) << input << ": " << out.substr(0, 2000);
    return out;
  }

  TempDir dir_;
  std::string isql_;
  fs::path root_;
};

TEST_F(Firebird, ReadsBackEveryValue) {
  std::vector<Table> tables;
  // The example: NAME C(5), AGE N(3,0), SUM N(8,2).
  Table example{"example", {{'C', 5, 0}, {'N', 3, 0}, {'N', 8, 2}}, {}, {}, {}, {}, {}};
  example.cells = {{Convert("Иван", "CP866"), "42", "12.50"}, {"ABCDE", "7", "-99.99"}};
  example.expected = {{Convert("Иван ", "CP866"), "42", "12.50"}, {"ABCDE", "7", "-99.99"}};
  tables.push_back(example);

  std::mt19937 rng(4242);
  for (int columns : {1, 2, 3, 5, 8, 13, 21, 31, 32, 33, 34, 40, 55, 63, 64, 65, 66, 70})
    tables.push_back(RandomTable("t" + std::to_string(columns), rng, columns, 1 + static_cast<int>(rng() % 40)));
  tables.push_back(RandomTable("empty", rng, 12, 0));
  tables.push_back(RandomTable("many", rng, 6, 5000));
  for (int lead : {0, 9, 30}) tables.push_back(ShuffledTable("shuffled" + std::to_string(lead), rng, lead, 20));
  // Versions laid out as version 3 is, a memo field holding its block number.
  for (const auto& [name, version] : {std::pair<const char*, uint8_t>{"dbase3memo", 0x83}, {"dbase4memo", 0x8B},
                                      {"foxpro2", 0xF5}}) {
    Table t = RandomTable(name, rng, 0, 0);
    t.columns = {{'C', 12, 0}, {'N', 7, 2}, {'M', 10, 0}, {'D', 8, 0}, {'L', 1, 0}};
    t.version = version;
    AddRows(t, rng, 30);
    tables.push_back(t);
  }

  // Every binary type, a Clipper header, one name twice and a Cyrillic name.
  Table writers = RandomTable("writers", rng, 0, 0);
  writers.columns = {{'I', 4, 0}, {'+', 4, 0}, {'^', 8, 0}, {'Y', 8, 4}, {'B', 8, 0}, {'T', 8, 0},
                     {'@', 8, 0}, {'=', 8, 0}, {'C', 10, 0}, {'N', 6, 2}, {'C', 3, 0}};
  const std::string cyrillic = Convert("ИМЯ", "CP866");
  writers.field_names = {"Point_ID", "AUTO", "BIG", "MONEY", "DBL", "TS1", "TS2", "TS3", cyrillic, "Point_ID",
                         "Point_ID_2"};
  writers.column_names = {"Point_ID", "AUTO", "BIG", "MONEY", "DBL", "TS1", "TS2", "TS3", cyrillic, "Point_ID_3",
                          "Point_ID_2"};
  writers.extra_header = std::string(1, '\0');
  AddRows(writers, rng, 50);
  tables.push_back(writers);

  long rows = 0, values = 0;
  for (const char* charset : {"NONE", "UTF8"}) {
    Check(tables, charset, &rows, &values);
    if (HasFatalFailure()) return;
  }
  std::cout << "firebird: " << tables.size() << " tables in 2 databases, " << rows << " rows, " << values
            << " values compared" << std::endl;
}

// ---- --load: a typed permanent table in one command --------------------------------

// One field of a table for a load, with how a cell of it is written into the
// table and what the permanent table must show for it ("<null>" for NULL).
struct LoadColumn {
  std::string name;  // code page 866
  char type;
  int width;
  int decimals;
};

bool pick_deleted(std::mt19937& rng) { return rng() % 7 == 0; }

std::string Padded(const LoadColumn& c, const std::string& text) {
  if (std::string("I+^YBT@=").find(c.type) != std::string::npos) return text;  // binary: as it is
  std::string pad(static_cast<size_t>(c.width) - text.size(), ' ');
  return c.type == 'N' || c.type == 'F' ? pad + text : text + pad;
}

std::pair<std::string, std::string> LoadCell(const LoadColumn& c, std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string null = "<null>";
  switch (c.type) {
    case 'C':
    case 'M': {
      if (c.width == 0 || pick(6) == 0) return {"", ""};  // blank: the empty string
      Column text_column{'C', c.width, 0};
      auto [bytes, shown] = Cell(text_column, rng);
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();  // trailing blanks go
      return {bytes, shown};
    }
    case 'N':
    case 'F':
      if (c.width > 18) {  // DOUBLE PRECISION: sixteenths, exact in a double and in NUMERIC(18,4)
        if (pick(5) == 0) return {pick(2) ? "" : "1e999", null};
        const int64_t sixteenths = pick(20000001) - 10000000;
        return {Decimal(sixteenths * 625, 4), Decimal(sixteenths * 625, 4)};
      } else {
        switch (pick(6)) {
          case 0: return {"", null};
          case 1: return {std::vector<std::string>{"..", "-", "a1", "1-", "1 2"}[static_cast<size_t>(pick(5))], null};
          default: {
            Column number{'N', c.width, c.decimals};
            auto [text, shown] = Cell(number, rng);
            // A number written within its width always fits its column.
            return {text, text.empty() ? null : shown};
          }
        }
      }
    case 'D': {
      switch (pick(6)) {
        case 0: return {"", null};
        case 1: return {"20230230", null};  // no such day
        case 2: return {"2023 1 5", null};
        default: {
          const int y = 1 + pick(9999), m = 1 + pick(12), d = 1 + pick(28);
          char text[16], shown[16];
          std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
          std::snprintf(shown, sizeof shown, "%04d-%02d-%02d", y, m, d);
          return {text, shown};
        }
      }
    }
    case 'L': {
      const char c0 = "TtYyFfNn? "[pick(10)];
      return {std::string(1, c0), std::string("TtYy").find(c0) != std::string::npos   ? "TRUE"
                                  : std::string("FfNn").find(c0) != std::string::npos ? "FALSE"
                                                                                      : null};
    }
    case 'B':
      if (pick(6) == 0) return {Le(0x7FF8000000000000ull, 8), null};  // NaN
      break;
    case 'T':
    case '@':
    case '=': {
      Column stamp{c.type, 8, 0};
      auto [bytes, shown] = Cell(stamp, rng);
      if (shown.empty()) return {bytes, null};
      return {bytes, shown + "0"};  // the server shows ten-thousandths
    }
    default:
      break;
  }
  Column binary{c.type, c.width, c.decimals};
  return Cell(binary, rng);
}

struct Load {
  std::string name;
  std::vector<LoadColumn> columns;
  std::vector<std::string> column_names;           // as the permanent table names them
  std::vector<std::string> options;                // the tool's options
  std::vector<std::vector<std::string>> expected;  // the rows not deleted
};

// Writes the load's table NAME.dbf with `rows` random records (some deleted)
// and keeps what the permanent table must show for those not deleted.
void WriteLoadTable(const fs::path& dir, Load& load, std::mt19937& rng, int rows) {
  TableBuilder b;
  for (const LoadColumn& c : load.columns)
    b.Field(c.name, c.type, static_cast<uint8_t>(c.width), static_cast<uint8_t>(c.decimals));
  b.ExtraHeaderBytes(std::string(1, '\0'));  // as Clipper writes it
  load.expected.clear();
  for (int r = 0; r < rows; ++r) {
    std::string record = pick_deleted(rng) ? "*" : " ";
    std::vector<std::string> shown;
    for (const LoadColumn& c : load.columns) {
      auto [bytes, value] = LoadCell(c, rng);
      record += Padded(c, bytes);
      shown.push_back(value);
    }
    b.RawRecord(record);
    if (record[0] == ' ') load.expected.push_back(shown);
  }
  WriteFile(dir / (load.name + ".dbf"), b.Build());
}

std::string Upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Every kind of column the load layout has, each after a text of every width
// from 0 to 7, the pairs in a shuffled order: each kind lands on every offset
// that its alignment allows. `lead` small numbers first shift the null-flag
// area across its 32-column steps.
std::vector<LoadColumn> ShuffledColumns(std::mt19937& rng, int lead) {
  const std::vector<LoadColumn> kinds = {
      {"", 'N', 3, 0},  {"", 'N', 7, 2}, {"", 'N', 15, 3}, {"", 'N', 20, 0}, {"", 'F', 12, 4}, {"", 'D', 8, 0},
      {"", 'L', 1, 0},  {"", 'I', 4, 0}, {"", '+', 4, 0},  {"", '^', 8, 0},  {"", 'Y', 8, 4},  {"", 'B', 8, 0},
      {"", 'T', 8, 0},  {"", '@', 8, 0}, {"", '=', 8, 0},  {"", 'C', 9, 0}};
  std::vector<std::pair<LoadColumn, LoadColumn>> pairs;
  for (const LoadColumn& kind : kinds)
    for (int width = 0; width < 8; ++width) pairs.push_back({{"", 'C', width, 0}, kind});
  std::shuffle(pairs.begin(), pairs.end(), rng);
  std::vector<LoadColumn> columns;
  for (int i = 0; i < lead; ++i) columns.push_back({"", 'N', 3, 0});
  for (const auto& [text, kind] : pairs) {
    columns.push_back(text);
    columns.push_back(kind);
  }
  for (size_t i = 0; i < columns.size(); ++i) columns[i].name = "F" + std::to_string(i + 1);
  return columns;
}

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

  // Runs `sql` against the database, failing the test on an error.
  std::string Query(const std::string& sql, const std::string& database) {
    WriteFile(dir_.path() / "query.sql", "SET HEADING OFF;\n" + sql);
    return Isql(dir_.path() / "query.sql", database);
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

TEST_F(FirebirdLoad, LoadsTypedTables) {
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
  const std::vector<LoadColumn> second = {{"CODE", 'N', 4, 0}, {"TITLE", 'C', 30, 0}};

  std::mt19937 rng(1313);
  std::vector<Load> loads = {{"FIRST", first, first_columns, {"--load", "FIRST"}, {}},
                             {"second", second, {"CODE", "TITLE"}, {"--aligned", "--load=second", "--codepage", "866"}, {}}};
  for (Load& load : loads) WriteLoadTable(dir_.path(), load, rng, 300);
  // Every kind on every boundary, in three shuffled orders.
  for (int lead : {0, 9, 30}) {
    Load shuffled{"shuffled" + std::to_string(lead), ShuffledColumns(rng, lead), {}, {}, {}};
    for (const LoadColumn& c : shuffled.columns) shuffled.column_names.push_back(c.name);
    shuffled.options = {"--load", shuffled.name};
    WriteLoadTable(dir_.path(), shuffled, rng, 40);
    loads.push_back(shuffled);
  }

  long rows = 0, values = 0;
  for (const char* charset : {"NONE", "UTF8"}) {
    const std::string database = CreateDatabase("load-" + std::string(charset), charset);
    // The tables into one database, one after the other, each as the user would.
    for (const Load& load : loads) {
      RunLoad(load, database);
      if (HasFatalFailure()) return;
    }
    const std::string tables = Tables(database);
    EXPECT_EQ(tables.find("_EXT#"), std::string::npos) << tables;
    Compare(loads, database, charset, &rows, &values);
    if (HasFatalFailure()) return;
  }
  std::cout << "firebird --load: " << loads.size() << " tables in 2 databases, " << rows << " rows, " << values
            << " values compared" << std::endl;
}

// A load can be run again: a load that succeeded stops before changing
// anything, naming the table; a load that failed and is run again once its
// cause is gone gives the whole table; a table the load did not make is never
// touched; no staging table is left behind.
TEST_F(FirebirdLoad, RunAgain) {
  std::mt19937 rng(1919);
  Load people{"PEOPLE", {{"NAME", 'C', 12, 0}, {"TS", '@', 8, 0}, {"N", 'N', 6, 2}}, {"NAME", "TS", "N"},
              {"--load", "PEOPLE"}, {}};
  WriteLoadTable(dir_.path(), people, rng, 200);
  const std::string database = CreateDatabase("again", "UTF8");
  auto isql = [&](const std::string& script) {
    const fs::path output = dir_.path() / "again.out";
    const std::string command = "FIREBIRD='" + root_.string() + "' FIREBIRD_LOCK='" + (dir_.path() / "lock").string() +
                                "' '" + isql_ + "' -q -b -ch DOS866 -i '" + (dir_.path() / script).string() + "' '" +
                                database + "' > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return std::make_pair(status, ReadFile(output));
  };
  long rows = 0, values = 0;

  // Failed: the data file is not where the script says (the server reads
  // nothing). Nothing is loaded; the rerun after the fix loads it all.
  RunResult r = RunTool({"--load", "PEOPLE", "PEOPLE.dbf", "PEOPLE.dat", "PEOPLE.sql"}, dir_.path());
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  fs::rename(dir_.path() / "PEOPLE.dat", dir_.path() / "moved.dat");
  auto [failed, failed_out] = isql("PEOPLE.sql");
  EXPECT_NE(failed, 0);
  EXPECT_NE(failed_out.find("dbfext: PEOPLE: server read 0 of " + std::to_string(people.expected.size()) +
                            " records, nothing loaded"),
            std::string::npos)
      << failed_out;
  EXPECT_NE(Query("SELECT '#' || COUNT(*) || ' rows' FROM \"PEOPLE\";\n", database).find("#0 rows"), std::string::npos);
  fs::rename(dir_.path() / "moved.dat", dir_.path() / "PEOPLE.dat");
  auto [fixed, fixed_out] = isql("PEOPLE.sql");
  EXPECT_EQ(fixed, 0) << fixed_out;
  Compare({people}, database, "UTF8", &rows, &values);
  EXPECT_EQ(Tables(database).find("_EXT#"), std::string::npos);

  // Succeeded: run again, it stops and changes nothing.
  auto [again, again_out] = isql("PEOPLE.sql");
  EXPECT_NE(again, 0);
  EXPECT_NE(again_out.find("dbfext: table PEOPLE exists already, nothing changed"), std::string::npos)
      << again_out;
  Compare({people}, database, "UTF8", &rows, &values);  // no duplicates
  EXPECT_EQ(Tables(database).find("_EXT#"), std::string::npos);

  // A table of the user's, empty, under the name, and one under the staging
  // table's name: neither is touched.
  Query("CREATE TABLE \"MINE\" (A INTEGER);\nCREATE TABLE \"OURS_EXT\" (B INTEGER);\nCOMMIT;\n", database);
  const std::pair<std::string, std::string> refusals[] = {
      {"MINE", "dbfext: table MINE exists already, nothing changed"},
      {"OURS", "dbfext: table OURS_EXT is no staging table of a load, nothing changed"}};
  for (const auto& [name, message] : refusals) {
    SCOPED_TRACE(name);
    Load load{name, people.columns, people.column_names, {"--load", name}, {}};
    WriteLoadTable(dir_.path(), load, rng, 10);
    r = RunTool({"--load", name, name + ".dbf", name + ".dat", name + ".sql"}, dir_.path());
    ASSERT_EQ(r.code, 0);
    auto [status, out] = isql(name + ".sql");
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find(message), std::string::npos) << out;
  }
  EXPECT_EQ(Tables(database), "\nMINE#\nOURS_EXT#\nPEOPLE#\n\n");
  EXPECT_NE(Query("SELECT RDB$FIELD_NAME || '#' FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'MINE';\n",
                  database).find("A"), std::string::npos);
}

// ---- memo files and Visual FoxPro ------------------------------------------------

// A table of one of the versions with memo files, its memo file, and what the
// permanent table must show: per record not deleted, the scalar columns as
// isql shows them and each byte column (memos, Q) as hex or "<null>".
struct MemoLoad {
  std::string name;
  uint8_t version;
  std::string memo_name;  // "" for a table without a memo file
  MemoFormat format;
  uint32_t block_size;
  std::vector<std::string> scalars;  // the permanent table's scalar columns
  std::vector<std::pair<std::string, std::string>> bytes;  // byte columns: name, PSQL type
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;  // "ID|scalars|", hex of byte columns
  int records = 0;  // in the table, deleted ones too
};

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Text of `n` characters in code page 866, Cyrillic among Latin.
std::string Cp866Text(std::mt19937& rng, size_t n) {
  const std::string letters = Convert("абвгдежзийклмнопрстуфхцчшщъыьэюяАБВЯЁё№", "CP866") + "abcXYZ 0129.,";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += letters[rng() % letters.size()];
  return s;
}

// A dBASE or FoxPro 2 table: ID N(6), NAME C(10), NOTE (text memo), for
// dBASE IV and FoxPro a binary memo BIN, DAY D(8). Memos of every length up
// to a few KB, one of more than 64 KB (FoxPro: a binary one of more than
// 1 MiB, which the load joins part by part), empty ones, blank pointers; some
// records deleted; one pointer past the memo file's end (a damaged memo).
MemoLoad DbaseMemoTable(const std::string& name, uint8_t version, MemoFormat format, uint32_t block_size,
                        bool dbase4, const std::string& memo_extension, char binary_type, std::mt19937& rng,
                        int records, std::string* table, std::string* memo) {
  MemoLoad load{name, version, name + memo_extension, format, block_size, {"ID", "NAME", "DAY"}, {}, {}};
  load.bytes.push_back({"NOTE", "BLOB SUB_TYPE TEXT CHARACTER SET WIN1251"});
  if (binary_type != 0) load.bytes.push_back({"BIN", "BLOB SUB_TYPE BINARY"});
  TableBuilder b;
  b.Version(version).Field("ID", 'N', 6).Field("NAME", 'C', 10).Field("NOTE", 'M', 10);
  if (binary_type != 0) b.Field("BIN", binary_type, 10);
  b.Field("DAY", 'D', 8);
  MemoBuilder m(format, block_size, dbase4);
  for (int r = 1; r <= records; ++r) {
    const bool deleted = r != 7 && r != 9 && rng() % 8 == 0;  // the long memos stay
    const std::string text = Cp866Text(rng, rng() % 10);
    std::string record = std::string(deleted ? "*" : " ") + MemoPointer(static_cast<uint64_t>(r), 6) + text +
                         std::string(10 - text.size(), ' ');
    std::vector<std::string> hex;
    // The text memo: none, empty, short or long, one of 66,000 bytes.
    std::string note;
    std::string note_hex = "<null>";
    const unsigned pick = r == 7 ? 5u : static_cast<unsigned>(rng() % 10);
    if (pick == 0) {
      record += std::string(10, ' ');
    } else {
      const size_t length = r == 7 ? 66000 : pick == 1 ? 0 : rng() % (pick < 8 ? 300 : 5000);
      note = Cp866Text(rng, length);
      std::string in_1251 = note;
      TranslateCp866ToWin1251(reinterpret_cast<uint8_t*>(&in_1251[0]), in_1251.size());
      // FoxPro: a picture in a text memo field is copied untouched.
      const bool picture = format == MemoFormat::kFpt && r % 5 == 0;
      note_hex = Hex(picture ? note : in_1251);
      record += MemoPointer(m.Add(note, picture ? kFptPicture : kFptText));
    }
    hex.push_back(note_hex);
    if (binary_type != 0) {
      if (r != 9 && rng() % 6 == 0) {
        record += std::string(10, ' ');
        hex.push_back("<null>");
      } else {
        std::string bytes(r == 9 ? (binary_type == 'G' ? 1100000 : 70000) : rng() % 2000, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        record += MemoPointer(m.Add(bytes, r % 2 ? kFptPicture : kFptObject));
        hex.push_back(Hex(bytes));
      }
    }
    char day[9];
    std::snprintf(day, sizeof day, "%04d%02d%02d", 1990 + r % 30, 1 + r % 12, 1 + r % 28);
    record += day;
    b.RawRecord(record);
    char shown_day[11];
    std::snprintf(shown_day, sizeof shown_day, "%.4s-%.2s-%.2s", day, day + 4, day + 6);
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    if (!deleted) load.rows.push_back({std::to_string(r) + "|" + trimmed + "|" + shown_day + "|", hex});
  }
  // A damaged memo: a block number past the end of the memo file.
  std::string record = " " + MemoPointer(static_cast<uint64_t>(records + 1), 6) + std::string(10, ' ') +
                       MemoPointer(999999);
  if (binary_type != 0) record += std::string(10, ' ');
  b.RawRecord(record + "20200101");
  load.rows.push_back({std::to_string(records + 1) + "||2020-01-01|",
                       std::vector<std::string>(load.bytes.size(), "<null>")});
  *table = b.Build();
  *memo = m.Build();
  return load;
}

// A Visual FoxPro table: ID I, NAME V(12) nullable, RAW Q(8), CODE C(5)
// nullable, AMOUNT N(8,2) nullable, NOTE M nullable, PIC (W or G), STAMP T,
// and _NullFlags. Its bits: NAME's length 0, NAME's null 1, RAW's length 2,
// CODE's null 3, AMOUNT's null 4, NOTE's null 5.
MemoLoad VisualFoxProTable(const std::string& name, uint8_t version, char picture_type, uint32_t block_size,
                           std::mt19937& rng, int records, std::string* table, std::string* memo) {
  MemoLoad load{name, version, name + ".FPT", MemoFormat::kFpt, block_size, {"ID", "NAME", "CODE", "AMOUNT"}, {}, {},
                records};
  load.bytes = {{"RAW", "VARCHAR(8) CHARACTER SET OCTETS"},
                {"NOTE", "BLOB SUB_TYPE TEXT CHARACTER SET WIN1251"},
                {"PIC", "BLOB SUB_TYPE BINARY"}};
  TableBuilder b;
  b.Version(version)
      .Field("ID", 'I', 4)
      .Field("NAME", 'V', 12, 0, kFieldNullable)
      .Field("RAW", 'Q', 8, 0, kFieldBinary)
      .Field("CODE", 'C', 5, 0, kFieldNullable)
      .Field("AMOUNT", 'N', 8, 2, kFieldNullable)
      .Field("NOTE", 'M', 4, 0, kFieldNullable)
      .Field("PIC", picture_type, 4, 0, kFieldBinary)
      .Field("STAMP", 'T', 8)
      .Field("_NullFlags", '0', 1, 0, kFieldSystem | kFieldBinary)
      .ExtraHeaderBytes(std::string(kVisualFoxProBacklink, '\0'));
  MemoBuilder m(MemoFormat::kFpt, block_size);
  for (int r = 1; r <= records; ++r) {
    const bool deleted = r != 3 && rng() % 9 == 0;  // the long memo stays
    uint8_t nulls = 0;
    std::string record = std::string(deleted ? "*" : " ") + U32(static_cast<uint32_t>(r));
    std::string shown = std::to_string(r) + "|";
    // NAME: NULL, shorter than its width (the length in its last byte), or full.
    const std::string text = Cp866Text(rng, rng() % 13);
    if (rng() % 6 == 0) {
      nulls |= 1 << 1;
      record += std::string(12, ' ');
      shown += "<null>|";
    } else {
      std::string field = text + std::string(12 - text.size(), ' ');
      if (text.size() < 12) {
        nulls |= 1 << 0;
        field[11] = static_cast<char>(text.size());
      }
      record += field;
      shown += text + "|";
    }
    std::vector<std::string> hex;
    std::string raw(rng() % 9, '\0');
    for (char& c : raw) c = static_cast<char>(rng());
    std::string raw_field = raw + std::string(8 - raw.size(), '\0');
    if (raw.size() < 8) {
      nulls |= 1 << 2;
      raw_field[7] = static_cast<char>(raw.size());
    }
    record += raw_field;
    hex.push_back(Hex(raw));
    if (rng() % 5 == 0) {
      nulls |= 1 << 3;
      record += "     ";
      shown += "<null>|";
    } else {
      const std::string code = Cp866Text(rng, 5);
      record += code;
      std::string trimmed = code;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      shown += trimmed + "|";
    }
    if (rng() % 5 == 0) {
      nulls |= 1 << 4;
      record += "        ";
      shown += "<null>|";
    } else {
      const int cents = static_cast<int>(rng() % 2000000) - 1000000;
      char amount[16];
      std::snprintf(amount, sizeof amount, "%8.2f", cents / 100.0);
      record += amount;
      shown += std::string(amount).substr(std::string(amount).find_first_not_of(' ')) + "|";
    }
    if (r != 3 && rng() % 6 == 0) {
      nulls |= 1 << 5;
      record += U32(0);
      hex.push_back("<null>");
    } else {
      const std::string note = Cp866Text(rng, r == 3 ? 65600 : rng() % 3000);
      std::string in_1251 = note;
      TranslateCp866ToWin1251(reinterpret_cast<uint8_t*>(&in_1251[0]), in_1251.size());
      record += U32(static_cast<uint32_t>(m.Add(note, kFptText)));
      hex.push_back(Hex(in_1251));
    }
    if (rng() % 5 == 0) {
      record += U32(0);
      hex.push_back("<null>");
    } else {
      std::string bytes(rng() % 1500, '\0');
      for (char& c : bytes) c = static_cast<char>(rng());
      record += U32(static_cast<uint32_t>(m.Add(bytes, kFptObject)));
      hex.push_back(Hex(bytes));
    }
    record += U32(2451545 + r) + U32(static_cast<uint32_t>(r) * 1000);  // 2000-01-01 + r, r seconds
    record += std::string(1, static_cast<char>(nulls));
    b.RawRecord(record);
    if (!deleted) load.rows.push_back({shown, hex});
  }
  *table = b.Build();
  *memo = m.Build();
  return load;
}

class FirebirdMemo : public FirebirdLoad {
 protected:
  // Every row of the load's table, compared: the scalar columns as text, the
  // byte columns piece by piece as hex.
  void CompareMemoLoad(const MemoLoad& load, const std::string& database, long* values) {
    const std::string table = "\"" + Upper(load.name) + "\"";
    std::string select = "SELECT '#' || \"ID\"";
    for (size_t c = 1; c < load.scalars.size(); ++c) {
      const std::string& col = load.scalars[c];
      select += " || '|' || coalesce(cast(\"" + col + "\" as varchar(60)), '<null>')";
    }
    const std::string out = Query(select + " || '|' FROM " + table + " ORDER BY \"ID\";\n", database);
    std::vector<std::string> got;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] == '#') got.push_back(line.substr(1, line.find_last_of('|')));
    ASSERT_EQ(got.size(), load.rows.size()) << load.name;
    for (size_t r = 0; r < got.size(); ++r) {
      EXPECT_EQ(got[r], load.rows[r].first) << load.name << " row " << r + 1;
      ++*values;
    }
    for (size_t c = 0; c < load.bytes.size(); ++c) {
      const std::string& column = load.bytes[c].first;
      const std::string& type = load.bytes[c].second;
      const std::string block =
          "SET LIST ON;\nSET TERM ^ ;\nEXECUTE BLOCK RETURNS (id BIGINT, k INTEGER, part VARCHAR(4000) CHARACTER SET "
          "OCTETS) AS\n  DECLARE m " + type + ";\nBEGIN\n  FOR SELECT \"ID\", \"" + column + "\" FROM " + table +
          " ORDER BY \"ID\" INTO id, m DO\n  BEGIN\n    k = 0;\n    IF (m IS NULL) THEN BEGIN part = NULL; k = -1; "
          "SUSPEND; END\n    ELSE WHILE (k = 0 OR k * 4000 < OCTET_LENGTH(m)) DO BEGIN part = SUBSTRING(m FROM k * "
          "4000 + 1 FOR 4000); SUSPEND; k = k + 1; END\n  END\nEND^\nSET TERM ; ^\n";
      const std::string hex_out = Query(block, database);
      // Lines "ID n", "K n", "PART hex": each value put back together.
      std::map<std::string, std::string> value;
      std::vector<std::string> order;
      std::istringstream parts(hex_out);
      std::string id;
      for (std::string line; std::getline(parts, line);) {
        std::istringstream words(line);
        std::string key, rest;
        words >> key;
        std::getline(words, rest);
        rest.erase(0, rest.find_first_not_of(' '));
        if (key == "ID") {
          id = rest;
          if (value.count(id) == 0) order.push_back(id);
          value[id];
        } else if (key == "PART") {
          value[id] += rest;
        }
      }
      ASSERT_EQ(order.size(), load.rows.size()) << load.name << " " << column;
      for (size_t r = 0; r < order.size(); ++r) {
        const std::string& expected = load.rows[r].second[c];
        const std::string& actual = value[order[r]];
        EXPECT_TRUE(actual == expected) << load.name << " " << column << " row " << r + 1 << ": " << actual.size() / 2
                                        << " bytes, expected " << (expected == "<null>" ? "NULL" : std::to_string(expected.size() / 2) + " bytes");
        ++*values;
      }
    }
  }
};

// Every version with memo files, loaded into NONE and UTF8 databases: every
// value and every memo byte read back; a damaged memo is NULL and reported.
TEST_F(FirebirdMemo, LoadsEveryVersionWithItsMemos) {
  std::mt19937 rng(2121);
  std::vector<MemoLoad> loads;
  auto add = [&](MemoLoad load, const std::string& table, const std::string& memo) {
    WriteFile(dir_.path() / (load.name + ".dbf"), table);
    if (!load.memo_name.empty()) WriteFile(dir_.path() / load.memo_name, memo);
    loads.push_back(std::move(load));
  };
  std::string table, memo;
  MemoLoad l = DbaseMemoTable("DB3", 0x83, MemoFormat::kDbt, kDbtBlockSize, false, ".dbt", 0, rng, 60, &table, &memo);
  add(l, table, memo);
  l = DbaseMemoTable("DB4", 0x8B, MemoFormat::kDbt, 1024, true, ".DBT", 'B', rng, 40, &table, &memo);
  add(l, table, memo);
  l = DbaseMemoTable("FOX", 0xF5, MemoFormat::kFpt, 64, false, ".fpt", 'G', rng, 50, &table, &memo);
  add(l, table, memo);
  l = VisualFoxProTable("VFP0", 0x30, 'G', 64, rng, 40, &table, &memo);
  add(l, table, memo);
  l = VisualFoxProTable("VFP1", 0x31, 'G', 32, rng, 20, &table, &memo);
  add(l, table, memo);
  l = VisualFoxProTable("VFP2", 0x32, 'W', 512, rng, 30, &table, &memo);
  add(l, table, memo);

  long values = 0;
  for (const char* charset : {"NONE", "UTF8"}) {
    const std::string database = CreateDatabase("memo-" + std::string(charset), charset);
    for (const MemoLoad& load : loads) {
      RunResult r = RunTool({"--load", load.name, load.name + ".dbf", load.name + ".dat", load.name + ".sql"},
                            dir_.path());
      ASSERT_EQ(r.code, 0) << load.name << ": " << r.out << r.err;
      if (load.name.compare(0, 3, "VFP") != 0) {
        // The damaged memo, by record and field.
        EXPECT_NE(r.err.find(Dos("  поле NOTE: не прочитано значений: 1, вместо них NULL; записи: ")),
                  std::string::npos) << load.name << ": " << r.err;
      } else {
        EXPECT_EQ(r.err.find(Dos("  поле ")), std::string::npos) << load.name << ": " << r.err;  // every value read
      }
      ASSERT_TRUE(fs::exists(dir_.path() / (load.name + ".dat.memo")));
      Isql(dir_.path() / (load.name + ".sql"), database);
      if (HasFatalFailure()) return;
      CompareMemoLoad(load, database, &values);
      if (HasFatalFailure()) return;
    }
    const std::string tables = Tables(database);
    EXPECT_EQ(tables.find("_EXT#"), std::string::npos) << tables;
    EXPECT_EQ(tables.find("_MEM#"), std::string::npos) << tables;

    // --aligned over the Visual FoxPro tables: _NullFlags no column, V at its
    // own length, the memo's block number an INTEGER, every record there.
    for (const MemoLoad& load : loads) {
      if (load.name.compare(0, 3, "VFP") != 0) continue;
      SCOPED_TRACE(load.name + " --aligned");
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
  std::cout << "firebird memos: " << loads.size() << " tables in 2 databases, " << values << " values compared"
            << std::endl;
}

// ---- code pages --------------------------------------------------------------------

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

const PageCase kPageCases[] = {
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

class FirebirdCodePages : public FirebirdLoad {
 protected:
  // Runs `sql` against `database` through a UTF8 connection; what isql printed.
  std::string QueryUtf8(const std::string& sql, const std::string& database) {
    const fs::path input = dir_.path() / "utf8.sql", output = dir_.path() / "utf8.out";
    WriteFile(input, "SET HEADING OFF;\n" + sql);
    const std::string command = "FIREBIRD='" + root_.string() + "' FIREBIRD_LOCK='" + (dir_.path() / "lock").string() +
                                "' '" + isql_ + "' -q -b -ch UTF8 -i '" + input.string() + "' '" + database + "' > '" +
                                output.string() + "' 2>&1";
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
};

// Every code page, loaded into NONE, WIN1251 and UTF8 databases, reads back
// as the same characters through a UTF8 connection, the field names too.
TEST_F(FirebirdCodePages, EveryCodePageReadsBackAsItsCharacters) {
  long values = 0;
  for (const char* charset : {"NONE", "WIN1251", "UTF8"}) {
    const std::string database = CreateDatabase("pages-" + std::string(charset), charset);
    for (size_t i = 0; i < std::size(kPageCases); ++i) {
      const PageCase& c = kPageCases[i];
      SCOPED_TRACE(std::string(c.iconv) + " in a " + charset + " database");
      const std::string name = "P" + std::to_string(i);
      const std::string words = Convert(c.words, c.iconv);
      const std::string field = Convert(c.field, c.iconv);
      TableBuilder b;
      b.Field("ID", 'N', 4).Field(field, 'C', 40);
      // Record 2 may end inside a character (a multi-byte one cut at 40
      // bytes): the load must take it too.
      b.Record({"1", words}).Record({"2", words + " " + words + " " + words}).Record({"3", ""});
      WriteFile(dir_.path() / (name + ".dbf"), SetByte(b.Build(), kHeaderLanguageDriver, c.driver));
      std::vector<std::string> args = {"--load", name};
      if (c.driver == 0) args.insert(args.end(), {"--codepage", c.option});
      for (const char* ext : {".dbf", ".dat", ".sql"}) args.push_back(name + ext);
      RunResult r = RunTool(args, dir_.path());
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      EXPECT_EQ(r.err.find(Dos(msg::kGuessStart)), std::string::npos) << r.err;  // no warning for the right page
      Isql(dir_.path() / (name + ".sql"), database);
      if (HasFatalFailure()) return;
      const std::vector<std::string> rows =
          Rows(QueryUtf8("SELECT '#' || \"ID\" || '|' || \"" + std::string(c.column) + "\" || '|' FROM \"" + name +
                             "\" ORDER BY \"ID\";\n",
                         database));
      ASSERT_EQ(rows.size(), 3u);
      EXPECT_EQ(rows[0], std::string("1|") + c.words + "|");
      EXPECT_EQ(rows[2], "3||");
      values += 3;
    }
  }
  std::cout << "firebird code pages: " << std::size(kPageCases) << " tables in 3 databases, " << values
            << " values compared" << std::endl;
}

// --charset: the permanent table's text in another character set, what it
// cannot hold as '?', memos too; a multi-byte table only into UTF-8 or its own.
TEST_F(FirebirdCodePages, CharsetOfTheLoadsTable) {
  const std::string database = CreateDatabase("charset", "NONE");
  struct Case {
    const char* name;
    const char* iconv;
    uint8_t version;
    uint8_t driver;
    const char* charset;
    const char* words;
    const char* shown;   // through a UTF8 connection
    const char* column;  // the column's character set as the server reports it
  };
  const Case cases[] = {
      {"RU", "CP866", 0x83, 0x65, "UTF8", "Москва Ёлки №5", "Москва Ёлки №5", "UTF8"},
      {"PL", "CP1250", 0xF5, 0xC8, "WIN1252", "Łódź Kraków Žižkov", "?ód? Kraków Žižkov", "WIN1252"},
      {"FR", "CP1252", 0x30, 0x03, "", "Café crème € Œuvre", "Café crème € Œuvre", "WIN1252"},
      {"UA", "KOI8-U", 0x83, 0x00, "WIN1251", "Київ Ґанок", "Київ Ґанок", "WIN1251"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string words = Convert(c.words, c.iconv);
    const bool vfp = c.version == 0x30;
    const bool fox = vfp || c.version == 0xF5;
    MemoBuilder memo(fox ? MemoFormat::kFpt : MemoFormat::kDbt, fox ? 64 : kDbtBlockSize);
    const uint64_t block = memo.Add(words + " / " + words);
    TableBuilder b;
    b.Version(c.version).Field("ID", 'N', 4).Field("NAME", 'C', 40).Field("NOTE", 'M', vfp ? 4 : 10);
    if (vfp) b.ExtraHeaderBytes(std::string(kVisualFoxProBacklink, '\0'));
    b.RawRecord(" " + RecordBytes({{"ID", 'N', 4}, {"NAME", 'C', 40}}, {"1", words}).substr(1) +
                MemoPointer(block, vfp ? 4 : 10));
    WriteFile(dir_.path() / (std::string(c.name) + ".dbf"), SetByte(b.Build(), kHeaderLanguageDriver, c.driver));
    WriteFile(dir_.path() / (std::string(c.name) + (fox ? ".fpt" : ".dbt")), memo.Build());
    std::vector<std::string> args = {"--load", c.name};
    if (*c.charset) args.insert(args.end(), {"--charset", c.charset});
    if (c.driver == 0) args.insert(args.end(), {"--codepage", "koi8u"});
    for (const char* ext : {".dbf", ".dat", ".sql"}) args.push_back(std::string(c.name) + ext);
    RunResult r = RunTool(args, dir_.path());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    Isql(dir_.path() / (std::string(c.name) + ".sql"), database);
    if (HasFatalFailure()) return;
    const std::vector<std::string> rows = Rows(QueryUtf8(
        "SELECT '#' || \"NAME\" || '|' || CAST(\"NOTE\" AS VARCHAR(200) CHARACTER SET UTF8) || '|' || "
        "(SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
        "rf.RDB$FIELD_SOURCE JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID WHERE "
        "rf.RDB$RELATION_NAME = '" + std::string(c.name) + "' AND rf.RDB$FIELD_NAME = 'NAME') || '|' FROM \"" +
            c.name + "\";\n",
        database));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], std::string(c.shown) + "|" + c.shown + " / " + c.shown + "|" + c.column + "|");
  }
  // A UTF-8 table's text goes into UTF8 or its own set only: refused before any file.
  WriteFile(dir_.path() / "U.dbf", TableBuilder().Field("NAME", 'C', 10).Record({"Київ"}).Build());
  RunResult r = RunTool({"--load", "U", "--codepage", "utf8", "--charset", "WIN1251", "U.dbf", "U.dat", "U.sql"},
                        dir_.path());
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Dos(msg::kGuardOpen) + "WIN1251" + msg::kGuardClose + Dos(msg::kCharsetCannotHold) + "\r\n");
  EXPECT_FALSE(fs::exists(dir_.path() / "U.dat"));
}

// ---- a running server, as users meet it ----------------------------------------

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
class FirebirdServer : public FirebirdLoad {
 protected:
  void SetUp() override {
    FirebirdLoad::SetUp();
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
    server_ = fork();
    if (server_ == 0) {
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
  std::string ServerDatabase() {
    const std::string database = "localhost/" + std::to_string(port_) + ":" + (dir_.path() / "db" / "base.fdb").string();
    WriteFile(dir_.path() / "create.sql", "CREATE DATABASE '" + database + "' DEFAULT CHARACTER SET UTF8;\n");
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
  EXPECT_EQ(r.err.rfind(Dos(msg::kDataNotReadable) + "\r\n", 0), 0u) << r.err;  // the report follows
  auto isql = [&](const std::string& script) {
    const fs::path output = dir_.path() / "server.out";
    const std::string command = "FIREBIRD='" + root_.string() + "' '" + isql_ + "' -q -b -ch DOS866 -i '" +
                                (dir_.path() / script).string() + "' '" + database + "' > '" + output.string() +
                                "' 2>&1";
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

}  // namespace

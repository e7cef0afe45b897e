// The Firebird tests' shared part: the engine's private copy (the Firebird
// fixture's set-up and its isql helper), the FirebirdLoad fixture (databases,
// queries, loads run as the user runs them, permanent tables compared row by
// row), and the random cells and load tables that more than one test file
// writes.
//
// The engine runs with FIREBIRD pointing at a private copy of its root folder
// whose firebird.conf allows external files in this test's folder only; the
// system's configuration is not touched.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "iconv_text.h"
#include "table_builder.h"
#include "tool_runner.h"

namespace firebird_test {

namespace fs = std::filesystem;

inline std::string Convert(const std::string& utf8, const char* to) {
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

// The tables that Firebird::Check takes; defined in aligned_test.cpp.
struct Table;

// The server's text for a scaled integer: sign, digits, the decimal point.
inline std::string Decimal(__int128 value, int decimals) {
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

inline std::string Le(uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
  return out;
}

// One cell: the bytes that go into the table and what the server must show.
inline std::pair<std::string, std::string> Cell(const Column& c, std::mt19937& rng) {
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

// ---- --load: a typed permanent table in one command --------------------------------

// One field of a table for a load, with how a cell of it is written into the
// table and what the permanent table must show for it ("<null>" for NULL).
struct LoadColumn {
  std::string name;  // code page 866
  char type;
  int width;
  int decimals;
};

inline bool pick_deleted(std::mt19937& rng) { return rng() % 7 == 0; }

inline std::string Padded(const LoadColumn& c, const std::string& text) {
  if (std::string("I+^YBT@=").find(c.type) != std::string::npos) return text;  // binary: as it is
  std::string pad(static_cast<size_t>(c.width) - text.size(), ' ');
  return c.type == 'N' || c.type == 'F' ? pad + text : text + pad;
}

inline std::pair<std::string, std::string> LoadCell(const LoadColumn& c, std::mt19937& rng) {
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
inline void WriteLoadTable(const fs::path& dir, Load& load, std::mt19937& rng, int rows) {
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

inline std::string Upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Every kind of column the load layout has, each after a text of every width
// from 0 to 7, the pairs in a shuffled order: each kind lands on every offset
// that its alignment allows. `lead` small numbers first shift the null-flag
// area across its 32-column steps.
inline std::vector<LoadColumn> ShuffledColumns(std::mt19937& rng, int lead) {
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

  // Runs the script `script` against the database as the user runs it;
  // returns isql's exit status and what it printed, whatever they are.
  std::pair<int, std::string> RunScript(const fs::path& script, const std::string& database) {
    const fs::path output = script.string() + ".out";
    const std::string command = "FIREBIRD='" + root_.string() + "' FIREBIRD_LOCK='" +
                                (dir_.path() / "lock").string() + "' '" + isql_ + "' -q -b -ch DOS866 -i '" +
                                script.string() + "' '" + database + "' > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return {status, ReadFile(output)};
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

}  // namespace firebird_test

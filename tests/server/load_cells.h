// The random cells and load tables of the Firebird tests: a field's bytes
// as a table holds them (code page 866 text, numbers within and past their
// columns, dates, binary numbers and stamps, blanks and invalid values) and
// what the server must show for each, and whole tables of them written into
// a folder with the rows the permanent table must hold.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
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

}  // namespace firebird_test

// Writes a seeded dBASE III table for the benchmark, of one of three shapes:
// - bench (the default): records of 182 bytes (C 30/60/20/40, N 8, N 10.2,
//   N 4, L, D) with Cyrillic text in code page 866;
// - blanks: the same fields, each value blank one time in eight;
// - narrow: 32 narrow fields (19 C of 1 to 40 bytes, 10 N of 2 to 15 digits,
//   3 D), records of 269 bytes, short text and a blank value one time in forty,
//   as tables of many codes and amounts have.
// About one record in fifty is marked deleted.
// Usage: make_table FILE MEGABYTES [SEED] [SHAPE]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "table_builder.h"

namespace {

const std::vector<FieldDef> kFields = {{"NAME", 'C', 30, 0},  {"ADDRESS", 'C', 60, 0}, {"CITY", 'C', 20, 0},
                                       {"NOTE", 'C', 40, 0},  {"QTY", 'N', 8, 0},      {"PRICE", 'N', 10, 2},
                                       {"CODE", 'N', 4, 0},   {"ACTIVE", 'L', 1, 0},   {"BORN", 'D', 8, 0}};

const std::vector<FieldDef> kNarrowFields = {
    {"REGION", 'C', 2, 0},   {"KIND", 'C', 1, 0},    {"ACCOUNT", 'C', 10, 0}, {"NAME", 'C', 40, 0},
    {"INN", 'C', 12, 0},     {"KPP", 'C', 9, 0},     {"OKPO", 'C', 8, 0},     {"STREET", 'C', 30, 0},
    {"HOUSE", 'C', 6, 0},    {"FLAT", 'C', 5, 0},    {"INDEX", 'C', 6, 0},    {"PHONE", 'C', 15, 0},
    {"STATUS", 'C', 1, 0},   {"CURRENCY", 'C', 3, 0}, {"BRANCH", 'C', 4, 0},  {"CLERK", 'C', 20, 0},
    {"DOC", 'C', 10, 0},     {"SERIES", 'C', 4, 0},  {"MARK", 'C', 2, 0},     {"QTY", 'N', 6, 0},
    {"PRICE", 'N', 12, 2},   {"SUM", 'N', 15, 2},    {"RATE", 'N', 7, 4},     {"CODE", 'N', 4, 0},
    {"YEAR", 'N', 4, 0},     {"DAYS", 'N', 3, 0},    {"PCT", 'N', 5, 2},      {"TAX", 'N', 10, 2},
    {"N2", 'N', 2, 0},       {"OPENED", 'D', 8, 0},  {"CLOSED", 'D', 8, 0},   {"CHANGED", 'D', 8, 0}};

// One value of field `f`, blank one time in `blank_every` (never when 0).
std::string Value(const FieldDef& f, std::mt19937_64& rng, const std::vector<std::string>& words, int blank_every,
                  bool narrow) {
  if (blank_every > 0 && rng() % blank_every == 0) return "";
  std::string v;
  char num[320];
  switch (f.type) {
    case 'C': {
      const size_t fill = narrow && f.width <= 4 ? f.width : static_cast<size_t>(f.width) * 2 / 3;
      while (v.size() < fill) v += words[rng() % words.size()] + " ";
      if (v.size() > f.width) v.resize(f.width);
      break;
    }
    case 'N':
      if (!narrow) {  // the benchmark's numbers
        if (f.decimals) std::snprintf(num, sizeof num, "%.2f", static_cast<double>(rng() % 10000000) / 100 - 20000);
        else std::snprintf(num, sizeof num, "%d", static_cast<int>(rng() % (f.width == 4 ? 9999 : 9999999)));
      } else {
        const int digits = f.width - (f.decimals ? f.decimals + 1 : 0) - 1;  // room for a sign
        long long top = 1;
        for (int i = 0; i < digits; ++i) top *= 10;
        const long long whole = static_cast<long long>(rng() % static_cast<unsigned long long>(top)) - top / 10;
        long long scale = 1;
        for (int i = 0; i < f.decimals; ++i) scale *= 10;
        if (f.decimals) std::snprintf(num, sizeof num, "%lld.%0*lld", whole, f.decimals, static_cast<long long>(rng() % scale));
        else std::snprintf(num, sizeof num, "%lld", whole);
      }
      v = num;
      break;
    case 'L': v = rng() % 2 ? "T" : "F"; break;
    default:
      std::snprintf(num, sizeof num, "%04d%02d%02d", 1930 + static_cast<int>(rng() % 90),
                    1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
      v = num;
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_table FILE MEGABYTES [SEED] [bench|blanks|narrow]\n");
    return 2;
  }
  const unsigned long long bytes = std::strtoull(argv[2], nullptr, 10) * 1000000ull;
  std::mt19937_64 rng(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
  const char* shape = argc > 4 ? argv[4] : "bench";
  if (std::strcmp(shape, "bench") != 0 && std::strcmp(shape, "blanks") != 0 && std::strcmp(shape, "narrow") != 0) {
    std::fprintf(stderr, "make_table: SHAPE is bench, blanks or narrow\n");
    return 2;
  }
  
  const bool narrow = std::strcmp(shape, "narrow") == 0;
  const std::vector<FieldDef>& fields = narrow ? kNarrowFields : kFields;
  const int blank_every = std::strcmp(shape, "blanks") == 0 ? 8 : narrow ? 40 : 0;
  int record_length = 1;
  for (const FieldDef& f : fields) record_length += f.width;
  const unsigned long records = static_cast<unsigned long>(bytes / record_length);

  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::string head = Header(kVersionDbase3, static_cast<uint32_t>(records),
                            static_cast<uint16_t>(kHeaderSize + kFieldSize * fields.size() + 1),
                            static_cast<uint16_t>(record_length));
  for (const FieldDef& f : fields) head += Descriptor(f);
  head += static_cast<char>(kDescriptorsEnd);
  std::fwrite(head.data(), 1, head.size(), out);

  // Words of Cyrillic (code page 866) and Latin letters.
  std::vector<std::string> words;
  for (int i = 0; i < 512; ++i) {
    std::string w;
    int n = 3 + static_cast<int>(rng() % 9);
    bool latin = rng() % 5 == 0;
    for (int k = 0; k < n; ++k) {
      unsigned c = static_cast<unsigned>(latin ? 'a' + rng() % 26 : (rng() % 2 ? 0x80 + rng() % 48 : 0xE0 + rng() % 16));
      w += static_cast<char>(c);
    }
    words.push_back(w);
  }
  std::string buf;
  buf.reserve(static_cast<size_t>(record_length) * 4096);
  std::vector<std::string> values(fields.size());
  for (unsigned long r = 0; r < records; ++r) {
    const char flag = rng() % 50 == 0 ? '*' : ' ';
    for (size_t i = 0; i < fields.size(); ++i) values[i] = Value(fields[i], rng, words, blank_every, narrow);
    buf += RecordBytes(fields, values, flag);
    if (buf.size() >= static_cast<size_t>(record_length) * 4000) {
      std::fwrite(buf.data(), 1, buf.size(), out);
      buf.clear();
    }
  }
  buf += static_cast<char>(kEndOfFile);
  std::fwrite(buf.data(), 1, buf.size(), out);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

// The aligned layout against a real server: tables are converted with
// --aligned, the script is run by Firebird's embedded engine (isql-fb, no
// server process), and every value the server reads back from the data file is
// compared with what the table holds.
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "server_fixture.h"

namespace firebird_test {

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

namespace {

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

}  // namespace

// Runs every table through the tool and the server, in a database with the
// given default character set; returns the rows and values compared.
void Firebird::Check(const std::vector<Table>& tables, const std::string& charset, long* rows, long* values) {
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
  const std::string command =
      IsqlCommand("-q -b -ch DOS866 -i '" + input.string() + "' > '" + output.string() + "' 2>&1");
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

namespace {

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

}  // namespace
}  // namespace firebird_test

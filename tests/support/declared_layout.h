// Reads back from a script the columns it declares and where each sits in a
// record of the data file: an independent reading, for the tests and the
// fuzzer to check that the data file holds exactly what the script declares.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "firebird/layout.h"

struct DeclaredColumn {
  bool text;
  unsigned size;   // VarChar: declared length; others: bytes of the value
  unsigned align;  // others: the server's alignment of the value
  unsigned per_char = 1;  // VarChar: bytes a character at most in its character set
};

// Firebird's bytes a character of the multi-byte character sets; 1 for the others.
inline unsigned BytesPerCharacter(const std::string& charset) {
  if (charset == "UTF8") return 4;
  if (charset == "CP943C" || charset == "GBK" || charset == "KSC_5601" || charset == "BIG_5") return 2;
  return 1;
}

// The columns that a script's Create table ... External File statement
// declares, with the bytes each takes.
inline std::vector<DeclaredColumn> Declared(const std::string& script, Layout layout) {
  std::vector<DeclaredColumn> columns;
  const size_t create = script.find("Create table");
  const std::string body = create == std::string::npos ? "" : script.substr(create);
  const std::string external = body.substr(0, body.find(");"));
  std::regex decl(R"(  "[^"]*" +(VarChar\((\d+)\)( CHARACTER SET (\w+))?|Numeric\((\d+),(\d+)\)|INTEGER|BIGINT|NUMERIC\(18,4\)|DOUBLE PRECISION|DATE|SMALLINT|BOOLEAN|TIMESTAMP|CHAR\((\d+)\) CHARACTER SET OCTETS))");
  for (auto it = std::sregex_iterator(external.begin(), external.end(), decl); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[2].matched) {
      columns.push_back({true, static_cast<unsigned>(std::stoi(m[2])), 2, m[4].matched ? BytesPerCharacter(m[4]) : 1});
    } else if (m[5].matched) {
      unsigned width = static_cast<unsigned>(std::stoi(m[5]));
      unsigned bytes = width <= 4 ? 2 : 4;
      if (layout != Layout::kPacked && width > 9) bytes = 8;
      columns.push_back({false, bytes, bytes});
    } else if (m[7].matched) {
      columns.push_back({false, static_cast<unsigned>(std::stoi(m[7])), 1});
    } else if (m[1] == "INTEGER" || m[1] == "DATE") {
      columns.push_back({false, 4, 4});
    } else if (m[1] == "SMALLINT") {
      columns.push_back({false, 2, 2});
    } else if (m[1] == "BOOLEAN") {
      columns.push_back({false, 1, 1});
    } else if (m[1] == "TIMESTAMP") {
      columns.push_back({false, 8, 8});
    } else {
      columns.push_back({false, 8, 8});
    }
  }
  return columns;
}

struct Walk {
  size_t record_bytes = 0;
  std::vector<size_t> offsets;  // of each column within a record of the file
};

// Where each declared column sits: one after the other, or (aligned) at the
// server's offsets behind a null-flag area of 4 bytes a started 32 columns.
inline Walk Place(const std::vector<DeclaredColumn>& columns, Layout layout) {
  Walk w;
  size_t pos = layout != Layout::kPacked ? 4 * ((columns.size() + 31) / 32) : 0;
  size_t first = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    size_t size = columns[i].text ? 2 + columns[i].size * columns[i].per_char : columns[i].size;
    size_t align = columns[i].text ? 2 : columns[i].align;
    if (layout != Layout::kPacked) pos = (pos + align - 1) / align * align;
    if (i == 0) first = pos;
    w.offsets.push_back(pos - first);
    pos += size;
  }
  w.record_bytes = columns.empty() ? 0 : pos - first;
  return w;
}


// The memo tables of the Firebird tests: a table of each version with memo
// files (dBASE III and IV, FoxPro 2, Visual FoxPro), one whose memos span
// many of a load's buffers and several MiB, each with what the permanent
// table must show; and the FirebirdMemo fixture, which compares such a table
// in the database row by row, its memos byte for byte.
#pragma once

#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "server_fixture.h"
#include "text/codepage.h"

namespace firebird_test {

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

inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Text of `n` characters in code page 866, Cyrillic among Latin.
inline std::string Cp866Text(std::mt19937& rng, size_t n) {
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
inline MemoLoad DbaseMemoTable(const std::string& name, uint8_t version, MemoFormat format, uint32_t block_size,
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
      // FoxPro: a picture in a text memo field is text too, translated.
      const bool picture = format == MemoFormat::kFpt && r % 5 == 0;
      note_hex = Hex(in_1251);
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
// LONG V(200), and _NullFlags. Its bits: NAME's length 0, NAME's null 1,
// RAW's length 2, CODE's null 3, AMOUNT's null 4, NOTE's null 5, LONG's
// length 6. LONG's values are longer than 127 bytes, so that their length
// byte is one that code page 866 has a letter for.
inline MemoLoad VisualFoxProTable(const std::string& name, uint8_t version, char picture_type, uint32_t block_size,
                           std::mt19937& rng, int records, std::string* table, std::string* memo) {
  MemoLoad load{name, version, name + ".FPT", MemoFormat::kFpt, block_size, {"ID", "NAME", "CODE", "AMOUNT"}, {}, {},
                records};
  load.bytes = {{"RAW", "VARCHAR(8) CHARACTER SET OCTETS"},
                {"NOTE", "BLOB SUB_TYPE TEXT CHARACTER SET WIN1251"},
                {"PIC", "BLOB SUB_TYPE BINARY"},
                {"LONG", "VARCHAR(200) CHARACTER SET WIN1251"}};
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
      .Field("LONG", 'V', 200)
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
    const std::string long_text = Cp866Text(rng, 128 + rng() % 71);
    std::string long_1251 = long_text;
    TranslateCp866ToWin1251(reinterpret_cast<uint8_t*>(&long_1251[0]), long_1251.size());
    nulls |= 1 << 6;
    record += long_text + std::string(199 - long_text.size(), ' ') + std::string(1, static_cast<char>(long_text.size()));
    hex.push_back(Hex(long_1251));
    record += std::string(1, static_cast<char>(nulls));
    b.RawRecord(record);
    if (!deleted) load.rows.push_back({shown, hex});
  }
  *table = b.Build();
  *memo = m.Build();
  return load;
}

// A FoxPro 2 table whose memos span many of the load's buffers (31 pieces of
// 1,024 bytes) and several MiB, at odd sizes: ID N(6), NAME C(10), NOTE (text
// memo), BIN (binary memo), DAY D(8). The buffers join in pairs and the pairs
// in pairs: 5 full buffers fill the first and third level, 7 the first
// three, 8 the fourth, 3 MiB (99) and 5 MiB (165) and 8 MiB (264) levels up
// to the ninth; a memo of exactly 4 buffers ends with a full one; the next
// memo of a row, and the next row, start again with empty levels.
inline MemoLoad LongMemoTable(const std::string& name, std::mt19937& rng, std::string* table, std::string* memo) {
  constexpr size_t kMiB = 1 << 20, kBuffer = 31 * 1024;
  MemoLoad load{name, 0xF5, name + ".fpt", MemoFormat::kFpt, 64, {"ID", "NAME", "DAY"}, {}, {}};
  load.bytes = {{"NOTE", "BLOB SUB_TYPE TEXT CHARACTER SET WIN1251"}, {"BIN", "BLOB SUB_TYPE BINARY"}};
  TableBuilder b;
  b.Version(0xF5).Field("ID", 'N', 6).Field("NAME", 'C', 10).Field("NOTE", 'M', 10).Field("BIN", 'G', 10);
  b.Field("DAY", 'D', 8);
  MemoBuilder m(MemoFormat::kFpt, 64);
  const std::vector<std::pair<size_t, size_t>> sizes = {
      {3 * kMiB + 17, 5 * kBuffer + 17}, {10, 8 * kMiB + 1}, {7 * kBuffer + 1025, 5 * kMiB + 17},
      {4 * kBuffer, 8 * kBuffer + 1}};
  for (size_t r = 1; r <= sizes.size(); ++r) {
    std::string note = Cp866Text(rng, sizes[r - 1].first);
    std::string bytes(sizes[r - 1].second, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    b.RawRecord(" " + MemoPointer(r, 6) + "LONG      " + MemoPointer(m.Add(note, kFptText)) +
                MemoPointer(m.Add(bytes, kFptPicture)) + "20240131");
    TranslateCp866ToWin1251(reinterpret_cast<uint8_t*>(&note[0]), note.size());
    load.rows.push_back({std::to_string(r) + "|LONG|2024-01-31|", {Hex(note), Hex(bytes)}});
  }
  load.records = static_cast<int>(sizes.size());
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

}  // namespace firebird_test

// Writes the seed corpus: small valid tables and damaged ones.
// Usage: make_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "table_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  int n = 0;
  // Seeds are named seed-000, seed-001 and so on, in the order put is called.
  auto put = [&](const std::string& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "seed-%03d", n++);
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  TableBuilder people;
  people.Field("NAME", 'C', 5).Field("FLAG", 'L', 1).Field("AGE", 'N', 3).Field("SUM", 'N', 8, 2)
      .Field("BORN", 'D', 8).Field("BIG", 'N', 12, 3);
  people.Record({Dos("Иван"), "T", "42", "12.50", "19830115", "-123.456"});
  // These values do not fit their types: a hex-looking sum, a blank date and a number too wide for
  // its decimals.
  people.Record({"ABCDE", "F", "-7", "$1F", "", "999999999.99"}, '*');
  people.Record({"", "?", "", "0x10", "x", "1e5"});
  const std::string table = people.Build();
  put(table);
  // A table with no fields and no records.
  put(TableBuilder().Build());
  // Zero-width fields, quotes in a name, and a 255-byte field.
  put(TableBuilder().Field("A\"'", 'C', 0).Field("N", 'N', 0).Field("W", 'C', 255).Record({"", "", "w"}).Build());
  // The declared record length of 3 is shorter than the 8 bytes the fields need.
  put(TableBuilder().Field("A", 'C', 3).Field("B", 'N', 4).RecordLength(3).RawRecord(" ab").Build());
  put(TableBuilder().Field("A", 'C', 3).RecordLength(0).RawRecord(" abc").Build());
  // The record count has its top bit set, but only one record follows.
  put(TableBuilder().Field("A", 'C', 3).RecordCount(0x80000000u).RawRecord(" abc").Build());
  put(TableBuilder().Field("A", 'N', 20, 19).Field("B", 'N', 18, 18).Record({"-1.5", ".5"}).Build());
  put(SetByte(table, 0, 4));
  // The cut falls inside the header and field descriptors.
  put(Cut(table, 50));
  // The cut drops the last record's tail and the end-of-file byte.
  put(Cut(table, table.size() - 7));
  put(SetByte(table, kHeaderSize + 3 * kFieldSize, 'X'));  // no terminator where one should be
  // What Harbour and FoxPro write: binary fields, bytes after the terminator,
  // a Windows-1251 marker.
  TableBuilder binary;
  binary.Field("I", 'I', 4).Field("G", '^', 8).Field("Y", 'Y', 8, 4).Field("B", 'B', 8).Field("T", 'T', 8)
      .Field("C", 'C', 3).ExtraHeaderBytes(std::string(1, '\0'));
  // The flag byte and the values follow the field widths 4, 8, 8, 8, 8 and 3.
  binary.RawRecord(" " + U32(128) + U64(1) + U64(20000) + U64(0x3FF8000000000000ull) + U32(2460657) + U32(1000) + "abc");
  put(SetByte(binary.Build(), kHeaderLanguageDriver, kLanguageDriverWin1251));
  // The line-feed terminator replaces the usual one after the six descriptors.
  put(SetByte(table, kHeaderSize + 6 * kFieldSize, kDescriptorsEndLineFeed));
  return 0;
}

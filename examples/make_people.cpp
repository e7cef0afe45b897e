// Writes the sample table examples/people.dbf: five people with Cyrillic
// names and cities in code page 866, one record marked deleted and one salary
// left blank. Usage: make_people FILE
#include <cstdio>
#include <fstream>

#include "table_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_people FILE\n");
    return 2;
  }
  TableBuilder b;
  b.Field("NAME", 'C', 20).Field("CITY", 'C', 15).Field("AGE", 'N', 3).Field("SALARY", 'N', 10, 2);
  b.Field("ACTIVE", 'L', 1).Field("BORN", 'D', 8);
  b.Record({Dos("Иванов Иван"), Dos("Москва"), "42", "12500.50", "T", "19830115"});
  b.Record({Dos("Петрова Анна"), Dos("Санкт-Петербург"), "35", "98000.00", "T", "19890702"});
  b.Record({Dos("Сидоров Пётр"), Dos("Казань"), "-7", "-150.25", "F", "20010311"});
  b.Record({Dos("Ёлкина Мария"), Dos("Новосибирск"), "28", "", "?", "19960930"}, '*');
  b.Record({"Smith John", "London", "61", "250000.75", "T", "19640501"});
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << b.Build();
  out.close();
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

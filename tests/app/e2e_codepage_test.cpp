// The built program and code pages: the page a table's text is read in, the
// warnings when it reads better in another, --strict, and page names refused
// before any file.
#include "e2e_fixture.h"

namespace e2e_test {
namespace {

// Which code page the table's text is in: what its header says (language
// driver 0xC9: Windows-1251, copied as it is), or what --codepage says.
TEST_F(Tool, CodePageOfTheText) {
  const std::string win = "\xC8\xE2\xE0\xED \xB9";  // "Иван №" in Windows-1251
  const std::string dos = Dos("Иван ") + "\xFC";
  TableBuilder b;
  b.Field("NAME", 'C', 6);
  const std::string table866 = TableBuilder(b).Record({dos}).Build();
  const std::string table1251 = SetByte(TableBuilder(b).Record({win}).Build(), kHeaderLanguageDriver,
                                        kLanguageDriverWin1251);
  struct Case {
    std::string table;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {table866, {}},
      {table1251, {}},
      {table866, {"--codepage", "866"}},
      {table866, {"--codepage=866"}},
      {table1251, {"--codepage=1251"}},
      {TableBuilder(b).Record({win}).Build(), {"--codepage", "1251"}},  // no marker: the option decides
      {SetByte(table866, kHeaderLanguageDriver, kLanguageDriverWin1251), {"--codepage", "866"}},  // a wrong marker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    Put("t.dbf", c.table);
    std::vector<std::string> args = {"t.dbf", "t.dat", "t.sql"};
    args.insert(args.begin() + 1, c.options.begin(), c.options.end());
    RunResult r = Run(args);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(Get("t.dat"), U16(6) + win);
  }
}

// A table whose text reads much better in another code page than the one it
// is read in gets one line on standard error, and converts as it was told.
TEST_F(Tool, TextInAnotherCodePageIsNamed) {
  const std::string russian = Dos(
      "Иванов Петр Сергеевич, г. Москва, ул. Садовая, д. 12, кв. 45; Сидорова Анна Ивановна, Санкт-Петербург, "
      "Невский проспект 100; примечание: оплачено полностью, договор N 15 от марта");
  std::string in_1251 = russian;
  TranslateCp866ToWin1251(reinterpret_cast<uint8_t*>(&in_1251[0]), in_1251.size());
  auto table = [](const std::string& text, int records, uint8_t driver) {
    TableBuilder b;
    b.Field("ID", 'N', 4).Field("NOTE", 'C', 200);
    for (int i = 0; i < records; ++i) b.Record({std::to_string(i), text});
    return SetByte(b.Build(), kHeaderLanguageDriver, driver);
  };
  const std::string as_1251 = Line(std::string(msg::kGuessStart.ru) + "Windows-1251" + msg::kGuessMiddle.ru +
                                   "кодовую страницу 866" + msg::kGuessOption.ru + "1251");
  const std::string as_866 = Line(std::string(msg::kGuessStart.ru) + "кодовую страницу 866" + msg::kGuessMiddle.ru +
                                  "Windows-1251" + msg::kGuessOption.ru + "866");
  struct Case {
    const char* name;
    std::string table;
    std::vector<std::string> options;
    std::string err;
  };
  const Case cases[] = {
      {"1251 read as 866", table(in_1251, 20, 0), {"--aligned"}, as_1251},
      {"866 marked 1251", table(russian, 20, kLanguageDriverWin1251), {"--load", "T"}, as_866},
      {"866 given as 1251", table(russian, 20, 0), {"--aligned", "--codepage", "1251"}, as_866},
      {"866 read as 866", table(russian, 20, 0), {"--aligned"}, ""},
      {"1251 given as 1251", table(in_1251, 20, 0), {"--aligned", "--codepage=1251"}, ""},
      {"ASCII", table("Ivanov Petr, Moscow, 12 Sadovaya st.", 200, 0), {"--aligned"}, ""},
      {"a short table", table(in_1251.substr(0, 20), 1, 0), {"--aligned"}, ""},
      {"the packed layout guesses nothing", table(in_1251, 20, 0), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("t.dbf", c.table);
    std::vector<std::string> args = c.options;
    for (const char* name : {"t.dbf", "t.dat", "t.sql"}) args.push_back(name);
    fs::permissions(dir_.path(), static_cast<fs::perms>(0755));  // a folder the server could read
    RunResult r = Run(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(r.err, c.err);
  }
}

// The code page warnings of the layouts for the server, on tables built
// here: Thai in 874 with no code page byte, UTF-8 in a two-record table, a
// code page byte the tool does not know (read as 866, said in a line naming
// it), and Polish Mazovia text under that byte, which reads badly in 866 and
// no better in any page. --strict refuses each with the warning's text and
// leaves no output; --codepage is the user's word, which --strict takes.
TEST_F(Tool, CodePageWarningsAndStrict) {
  auto table = [](const std::vector<std::string>& names, uint8_t driver) {
    TableBuilder b;
    b.Field("ID", 'N', 4).Field("NAME", 'C', 120);
    for (size_t i = 0; i < names.size(); ++i) b.Record({std::to_string(i), names[i]});
    return SetByte(b.Build(), kHeaderLanguageDriver, driver);
  };
  const std::string thai =
      Iconv("CP874", "UTF-8", "ประเทศไทย กรุงเทพมหานคร ถนนสุขุมวิท บริษัท จำกัด สาขาเชียงใหม่ โรงเรียนภาษาไทย").value();
  std::string mazovia = "Za\xA7\xA2\x92\x8D g\x91\x9El\x86 ja\xA6\xA4; \x9C\xA2" "d\xA6, ulica \x98wi\x91tokrzyska, Gda\xA4sk";
  mazovia += " " + mazovia;
  const std::string unknown = std::string(msg::kUnknownDriverStart.ru) + "0x69" + msg::kUnknownDriverEnd.ru;
  const std::string as_874 = std::string(msg::kGuessStart.ru) + "кодовую страницу 874" + msg::kGuessMiddle.ru +
                             "кодовую страницу 866" + msg::kGuessOption.ru + "874";
  const std::string as_utf8 = std::string(msg::kGuessStart.ru) + "UTF-8" + msg::kGuessMiddle.ru +
                              "кодовую страницу 866" + msg::kGuessOption.ru + "utf8";
  const std::string badly = std::string(msg::kBadTextStart.ru) + "кодовую страницу 866" + msg::kBadTextEnd.ru;
  struct Case {
    const char* name;
    std::string table;
    std::vector<std::string> warnings;
    const char* codepage;  // the one the user checked
  };
  const Case cases[] = {
      {"Thai in 874, no byte", table({thai, thai, thai, thai}, 0), {as_874}, "874"},
      {"UTF-8 in two records", table({"Иван Петров", "Анна"}, 0), {as_utf8}, "utf8"},
      {"an unknown byte", table({"Ivanov", Dos("Иванов")}, 0x69), {unknown}, "866"},
      {"Mazovia under an unknown byte", table({mazovia, mazovia}, 0x69), {unknown, badly}, "852"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("t.dbf", c.table);
    fs::permissions(dir_.path(), static_cast<fs::perms>(0755));  // a folder the server could read
    std::string err;
    for (const std::string& w : c.warnings) err += Line(w);
    for (const char* layout : {"--aligned", "--load=T"}) {
      RunResult r = Run({layout, "t.dbf", "t.dat", "t.sql"});
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.out, kDone);
      EXPECT_EQ(r.err, err);
    }
    fs::remove(P("t.dat"));
    fs::remove(P("t.sql"));
    RunResult r = Run({"--strict", "--aligned", "t.dbf", "t.dat", "t.sql"});
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(r.out, Line(c.warnings.front()));
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(Has("t.dat"));
    EXPECT_FALSE(Has("t.sql"));
    r = Run({"--strict", "--aligned", "--codepage", c.codepage, "t.dbf", "t.dat", "t.sql"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, kDone);
  }
  // The packed layout reads 866 and 1251 only and warns of nothing.
  Put("t.dbf", table({mazovia, mazovia}, 0x69));
  RunResult r = Run({"--strict", "t.dbf", "t.dat", "t.sql"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(Tool, UnknownCodePageIsRefusedBeforeAnyFile) {
  Put("p.dbf", People().Build());
  struct Case {
    std::vector<std::string> args;
    std::string shown;
    std::string message;
  };
  const std::string names = std::string(msg::kBadCodepage.ru) +
                            " 437, 737, 775, 850, 852, 857, 858, 860, 861, 862, 863, 865, 866, 869, 874, 1250, 1251, "
                            "1252, 1253, 1254, 1255, 1256, 1257, 1258, koi8r, koi8u, latin1, 932, 936, 949, 950, utf8.";
  const std::string charsets =
      std::string(msg::kBadCharset.ru) +
      " DOS437, DOS737, DOS775, DOS850, DOS852, DOS857, DOS858, DOS860, DOS861, DOS862, DOS863, DOS865, DOS866, "
      "DOS869, TIS620, WIN1250, WIN1251, WIN1252, WIN1253, WIN1254, WIN1255, WIN1256, WIN1257, WIN1258, KOI8R, KOI8U, "
      "ISO8859_1, CP943C, GBK, KSC_5601, BIG_5, UTF8.";
  const Case cases[] = {
      {{"--codepage", "437", "p.dbf", "p.dat", "p.sql"}, "437", msg::kPackedCodepage.ru},
      {{"p.dbf", "p.dat", "p.sql", "--codepage=utf8"}, "utf8", msg::kPackedCodepage.ru},
      {{"p.dbf", "--codepage=", "p.dat", "p.sql"}, "", names},
      {{"p.dbf", "p.dat", "p.sql", "--codepage"}, "", names},  // no value at all
      {{"--aligned", "--codepage=1259", "p.dbf", "p.dat", "p.sql"}, "1259", names},
      {{"missing.dbf", "p.dat", "p.sql", "--codepage", "1252"}, "1252", msg::kPackedCodepage.ru},  // before the table
      {{"--load", "T", "--charset", "WIN1259", "p.dbf", "p.dat", "p.sql"}, "WIN1259", charsets},
      {{"--charset", "UTF8", "p.dbf", "p.dat", "p.sql"}, "UTF8", msg::kCharsetNeedsLoad.ru},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult r = Run(c.args);
    EXPECT_EQ(r.out, Guarded(c.shown, c.message));
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.dat"));
    EXPECT_FALSE(Has("p.sql"));
  }
}

}  // namespace
}  // namespace e2e_test

// What a run could not carry as the table held it: the report on standard
// error, the JSON report, --strict and the records past the header's count,
// each against the expected bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "table_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;

namespace {

// A 32-bit little-endian number's bytes in hex, as the report shows them.
std::string Hex4(uint64_t v) {
  char out[9];
  std::snprintf(out, sizeof out, "%02X%02X%02X%02X", static_cast<unsigned>(v & 0xFF), static_cast<unsigned>(v >> 8 & 0xFF),
                static_cast<unsigned>(v >> 16 & 0xFF), static_cast<unsigned>(v >> 24 & 0xFF));
  return out;
}

std::string Lines(const std::vector<std::string>& utf8) {
  std::string out;
  for (const std::string& line : utf8) out += Dos(line) + "\r\n";
  return out;
}

// Six records, the header counting four: unreadable numbers, a date that
// does not exist, a logical that is none, exponent notation that reads, a
// deleted record, and two whole records after the count.
std::string Table() {
  TableBuilder b;
  b.Field("PRICE", 'N', 8, 2).Field("LEN", 'F', 13, 3).Field("BORN", 'D', 8).Field("OK", 'L', 1).Field("NAME", 'C', 5);
  b.Record({"12.50", "1.3945052E+02", "20230101", "T", Dos("Иван")});
  b.Record({"***", "-2.5E-3", "20230230", "x", Dos("Петр")});
  b.Record({"1,5", "", "", "?", ""});
  b.Record({"7", "1.166785e+001", "", "F", "a"}, '*');
  b.Record({"8", "1", "20000101", "Y", "b"});
  b.Record({"9", "2", "20000101", "N", "c"});
  return b.RecordCount(4).Build();
}

class Report : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.path() / "t.dbf", Table());
    fs::permissions(dir_.path(), static_cast<fs::perms>(0755));  // a folder the server could read
  }
  RunResult Run(const std::vector<std::string>& args) const { return RunTool(args, dir_.path()); }
  std::string Get(const std::string& name) const { return ReadFile(dir_.path() / name); }
  bool Has(const std::string& name) const { return fs::exists(dir_.path() / name); }
  TempDir dir_;
};

TEST_F(Report, LinesAfterTheFinalLine) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> err;
  };
  const Case cases[] = {
      {{"--load", "T"},
       {"Перенесено не все:",
        "  поле PRICE: не прочитано значений: 2, вместо них NULL; записи: 2 \"***\", 3 \"1,5\"",
        "  поле BORN: не прочитано значений: 1, вместо них NULL; записи: 2 \"20230230\"",
        "  поле OK: не прочитано значений: 1, вместо них NULL; записи: 2 \"x\"",
        "  записей после числа в заголовке: 2, не перенесены; их переносит --records-past-count",
        "  удаленных записей не перенесено: 1"}},
      {{"--aligned", "--records-past-count"},
       {"Перенесено не все:",
        "  поле PRICE: не прочитано значений: 2, вместо них -1; записи: 2 \"***\", 3 \"1,5\""}},
      {{"--threads", "1"}, {}},  // the packed layout reports nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    std::vector<std::string> args = c.options;
    for (const char* name : {"t.dbf", "t.dat", "t.sql"}) args.push_back(name);
    RunResult r = Run(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, Lines({"! Процесс завершен."}));
    EXPECT_EQ(r.err, Lines(c.err));
  }
}

// Damaged memos: NULL, and reported like any value not read, with the block
// number the record holds (a Visual FoxPro one in hex, every byte kept).
TEST_F(Report, DamagedMemos) {
  MemoBuilder dbt(MemoFormat::kDbt);
  const uint64_t good = dbt.Add("ok");
  TableBuilder dbase;
  dbase.Version(0x83).Field("NOTE", 'M', 10);
  dbase.Record({MemoPointer(good)}).Record({MemoPointer(77)}).Record({"12a"}).Record({""});
  WriteFile(dir_.path() / "d.dbf", dbase.Build());
  WriteFile(dir_.path() / "d.dbt", dbt.Build());
  MemoBuilder fpt(MemoFormat::kFpt, 64);
  const uint64_t text = fpt.Add("text");
  TableBuilder vfp;
  vfp.Version(0x30).Field("PIC", 'G', 4, 0, kFieldBinary).ExtraHeaderBytes(std::string(kVisualFoxProBacklink, '\0'));
  vfp.RawRecord(" " + MemoPointer(text, 4)).RawRecord(" " + MemoPointer(0x20202020, 4)).RawRecord(" " + U32(0));
  WriteFile(dir_.path() / "v.dbf", vfp.Build());
  WriteFile(dir_.path() / "v.fpt", SetByte(fpt.Build(), text * 64 + 3, 9));  // a block of no memo type
  struct Case {
    const char* table;
    std::vector<std::string> err;
  };
  const Case cases[] = {
      {"d.dbf",
       {"Перенесено не все:",
        "  поле NOTE: не прочитано значений: 2, вместо них NULL; записи: 2 \"77\", 3 \"12a\""}},
      {"v.dbf",
       {"Перенесено не все:",
        "  поле PIC: не прочитано значений: 2, вместо них NULL; записи: 1 0x" + Hex4(text) + ", 2 0x20202020"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    RunResult r = Run({"--load", "T", c.table, "t.dat", "t.sql"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, Lines({"! Процесс завершен."}));
    EXPECT_EQ(r.err, Lines(c.err));
  }
}

// Characters the load's character set has no place for are written as '?'
// and counted: in the lines, the JSON and --strict.
TEST_F(Report, CharactersReplaced) {
  TableBuilder b;
  b.Field("CITY", 'C', 12).Record({"\xA3\xF3" "d\x9F"}).Record({"Brno"});  // Łódź in Windows-1250
  WriteFile(dir_.path() / "pl.dbf", SetByte(b.Build(), kHeaderLanguageDriver, 0xC8));
  RunResult r = Run({"--load", "PL", "--charset", "WIN1252", "--report", "pl.json", "pl.dbf", "pl.dat", "pl.sql"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, Lines({"Перенесено не все:", "  знаков, которых нет в наборе символов, заменено на ?: 2"}));
  EXPECT_NE(Get("pl.json").find("  \"characters_replaced\": 2,\n"), std::string::npos);
  r = Run({"--load", "PL", "--charset", "WIN1252", "--strict", "pl.dbf", "x.dat", "x.sql"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Lines({"? Знаки, которых нет в наборе символов, заменены на ? (--strict): 2"}));
  EXPECT_FALSE(Has("x.dat"));
  // Into UTF8 every character fits: nothing to say.
  r = Run({"--load", "PL", "--charset", "UTF8", "pl.dbf", "pl.dat", "pl.sql"});
  EXPECT_EQ(r.err, "");
}

// The records past the count: left out by default, converted with the option
// (the load then has five records not deleted, of six).
TEST_F(Report, RecordsPastTheCount) {
  ASSERT_EQ(Run({"--aligned", "t.dbf", "t.dat", "t.sql"}).code, 0);
  const size_t four = Get("t.dat").size();
  ASSERT_EQ(Run({"--aligned", "--records-past-count", "t.dbf", "t.dat", "t.sql"}).code, 0);
  EXPECT_EQ(Get("t.dat").size(), four / 4 * 6);
  ASSERT_EQ(Run({"--load", "T", "--records-past-count", "t.dbf", "t.dat", "t.sql"}).code, 0);
  EXPECT_NE(Get("t.sql").find("IF (n <> 5) THEN"), std::string::npos);
  // The end-of-file mark where a record would start ends them.
  std::string table = Table();
  const size_t record = 1 + 8 + 13 + 8 + 1 + 5;
  table.insert(table.size() - 1 - 2 * record, 1, '\x1A');
  WriteFile(dir_.path() / "m.dbf", Cut(table, table.size() - 1));
  RunResult r = Run({"--aligned", "--records-past-count", "m.dbf", "m.dat", "m.sql"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Get("m.dat").size(), four);
}

TEST_F(Report, JsonOfEveryValue) {
  RunResult r = Run({"--load", "T", "--report", "r.json", "t.dbf", "t.dat", "t.sql"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Get("r.json"),
            "{\n"
            "  \"table\": \"t.dbf\",\n"
            "  \"layout\": \"load\",\n"
            "  \"records\": 4,\n"
            "  \"records_past_count\": 2,\n"
            "  \"records_past_count_converted\": false,\n"
            "  \"deleted_records_left_out\": 1,\n"
            "  \"characters_replaced\": 0,\n"
            "  \"columns_not_read\": [\n"
            "    {\"column\": \"PRICE\", \"type\": \"N\", \"not_read\": 2, \"instead\": \"NULL\"},\n"
            "    {\"column\": \"BORN\", \"type\": \"D\", \"not_read\": 1, \"instead\": \"NULL\"},\n"
            "    {\"column\": \"OK\", \"type\": \"L\", \"not_read\": 1, \"instead\": \"NULL\"}\n"
            "  ],\n"
            "  \"values_not_read\": [\n"
            "    {\"record\": 2, \"column\": \"PRICE\", \"text\": \"     ***\"},\n"
            "    {\"record\": 2, \"column\": \"BORN\", \"text\": \"20230230\"},\n"
            "    {\"record\": 2, \"column\": \"OK\", \"text\": \"x\"},\n"
            "    {\"record\": 3, \"column\": \"PRICE\", \"text\": \"     1,5\"}\n"
            "  ]\n"
            "}\n");
  // On standard output the JSON comes alone; every line goes to standard error.
  if (!WindowsBuild()) {
    r = Run({"--aligned", "--report", "/dev/stdout", "t.dbf", "t.dat", "t.sql"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("{\n  \"table\": \"t.dbf\",\n  \"layout\": \"aligned\"", 0), 0u) << r.out;
    EXPECT_EQ(r.err.rfind(Lines({"! Процесс завершен.", "Перенесено не все:"}), 0), 0u);
  }
  // Every value, not the first few: a column of 40 values not read.
  TableBuilder b;
  b.Field("N", 'N', 4);
  for (int i = 0; i < 40; ++i) b.Record({"x" + std::to_string(i)});
  WriteFile(dir_.path() / "many.dbf", b.Build());
  r = Run({"--aligned", "--report", "many.json", "many.dbf", "many.dat", "many.sql"});
  EXPECT_EQ(r.code, 0);
  const std::string json = Get("many.json");
  size_t values = 0;
  for (size_t at = json.find("{\"record\""); at != std::string::npos; at = json.find("{\"record\"", at + 1)) ++values;
  EXPECT_EQ(values, 40u);
  EXPECT_NE(r.err.find(Dos("; записи: 1 \"x0\", 2 \"x1\", 3 \"x2\", 4 \"x3\", 5 \"x4\", ...")), std::string::npos);
  // A value of a table in another code page, shown as its characters.
  TableBuilder latin;
  latin.Field("N", 'N', 5).Record({"12\xE9" "01"});  // é in Windows-1252
  WriteFile(dir_.path() / "latin.dbf", SetByte(latin.Build(), kHeaderLanguageDriver, 0x03));
  r = Run({"--aligned", "--report", "latin.json", "latin.dbf", "latin.dat", "latin.sql"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(Get("latin.json").find("{\"record\": 1, \"column\": \"N\", \"text\": \"12\xC3\xA9" "01\"}"),
            std::string::npos)
      << Get("latin.json");
}

// --strict: the first value not carried refuses the run; the outputs stay as
// they were (the report, asked for, is written).
TEST_F(Report, StrictRefusesAndChangesNothing) {
  WriteFile(dir_.path() / "t.dat", "previous data");
  WriteFile(dir_.path() / "t.sql", "previous script");
  RunResult r = Run({"--strict", "--load", "T", "--report", "r.json", "t.dbf", "t.dat", "t.sql"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Lines({"? Значение не прочитано (--strict): запись 2, поле PRICE: \"***\""}));
  EXPECT_EQ(Get("t.dat"), "previous data");
  EXPECT_EQ(Get("t.sql"), "previous script");
  EXPECT_NE(Get("r.json").find("\"not_read\": 2"), std::string::npos);
  // Every value read, records past the count left: refused for those.
  TableBuilder b;
  b.Field("N", 'N', 4).Record({"1"}).Record({"2"}).RecordCount(1);
  WriteFile(dir_.path() / "p.dbf", b.Build());
  r = Run({"--strict", "p.dbf", "t.dat", "t.sql"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Lines({"? Записи после числа в заголовке не перенесены (--strict): 1; их переносит "
                          "--records-past-count"}));
  EXPECT_EQ(Get("t.dat"), "previous data");
  EXPECT_EQ(Run({"--strict", "--records-past-count", "p.dbf", "t.dat", "t.sql"}).code, 0);
}

}  // namespace

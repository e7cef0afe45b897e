// What a run could not carry as the table held it: the report's lines, its
// JSON and the refusal of --strict, each against the expected text, from
// tables converted in memory.
#include "convert/report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <variant>

#include "memory_files.h"
#include "table_builder.h"
#include "text/utf8.h"

namespace {

// A 32-bit little-endian number's bytes in hex, as the report shows them.
std::string Hex4(uint64_t v) {
  char out[9];
  std::snprintf(out, sizeof out, "%02X%02X%02X%02X", static_cast<unsigned>(v & 0xFF), static_cast<unsigned>(v >> 8 & 0xFF),
                static_cast<unsigned>(v >> 16 & 0xFF), static_cast<unsigned>(v >> 24 & 0xFF));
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

// `table` converted in memory as the options say (a load of T, unless told
// otherwise), with its memo file when given.
ConvertedTable Converted(const std::string& table, ConversionOptions options, const std::string* memo = nullptr,
                         MemoFormat format = MemoFormat::kDbt) {
  MemoryInput in(table);
  auto read = OpenedTable::Open(in, options);
  if (auto* refusal = std::get_if<Refusal>(&read)) throw std::runtime_error("refused: " + refusal->message);
  MemoryOutput data, pieces;
  MemoryInput memo_in(memo ? *memo : "");
  const MemoFiles memos{memo_in, format, pieces};
  return std::get<OpenedTable>(std::move(read)).WriteData(data, 1, memo ? &memos : nullptr);
}

ConversionOptions Load() { return {Layout::kLoad, std::nullopt, "T"}; }

TEST(ReportLines, WhatWasNotCarried) {
  struct Case {
    const char* name;
    ConversionOptions options;
    std::vector<std::string> lines;
  };
  ConversionOptions aligned_past;
  aligned_past.layout = Layout::kAligned;
  aligned_past.records_past_count = true;
  const Case cases[] = {
      {"load", Load(),
       {"Перенесено не все:",
        "  поле PRICE: не прочитано значений: 2, вместо них NULL; записи: 2 \"***\", 3 \"1,5\"",
        "  поле BORN: не прочитано значений: 1, вместо них NULL; записи: 2 \"20230230\"",
        "  поле OK: не прочитано значений: 1, вместо них NULL; записи: 2 \"x\"",
        "  записей после числа в заголовке: 2, не перенесены; их переносит --records-past-count",
        "  удаленных записей не перенесено: 1"}},
      {"aligned, records past the count converted", aligned_past,
       {"Перенесено не все:",
        "  поле PRICE: не прочитано значений: 2, вместо них -1; записи: 2 \"***\", 3 \"1,5\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReportLines(Converted(Table(), c.options)), c.lines);
  }
}

// Damaged memos: NULL, and reported like any value not read, with the block
// number the record holds (a Visual FoxPro one in hex, every byte kept).
TEST(ReportLines, DamagedMemos) {
  MemoBuilder dbt(MemoFormat::kDbt);
  const uint64_t good = dbt.Add("ok");
  TableBuilder dbase;
  dbase.Version(0x83).Field("NOTE", 'M', 10);
  dbase.Record({MemoPointer(good)}).Record({MemoPointer(77)}).Record({"12a"}).Record({""});
  const std::string dbt_file = dbt.Build();
  EXPECT_EQ(ReportLines(Converted(dbase.Build(), Load(), &dbt_file)),
            (std::vector<std::string>{"Перенесено не все:",
                                      "  поле NOTE: не прочитано значений: 2, вместо них NULL; записи: 2 \"77\", 3 \"12a\""}));
  MemoBuilder fpt(MemoFormat::kFpt, 64);
  const uint64_t text = fpt.Add("text");
  TableBuilder vfp;
  vfp.Version(0x30).Field("PIC", 'G', 4, 0, kFieldBinary).ExtraHeaderBytes(std::string(kVisualFoxProBacklink, '\0'));
  vfp.RawRecord(" " + MemoPointer(text, 4)).RawRecord(" " + MemoPointer(0x20202020, 4)).RawRecord(" " + U32(0));
  const std::string fpt_file = SetByte(fpt.Build(), text * 64 + 3, 9);  // a block of no memo type
  EXPECT_EQ(ReportLines(Converted(vfp.Build(), Load(), &fpt_file, MemoFormat::kFpt)),
            (std::vector<std::string>{"Перенесено не все:", "  поле PIC: не прочитано значений: 2, вместо них NULL; записи: 1 0x" +
                                                                 Hex4(text) + ", 2 0x20202020"}));
}

// Characters the load's character set has no place for are written as '?'
// and counted: in the lines, the JSON and --strict.
TEST(ReportLines, CharactersReplaced) {
  TableBuilder b;
  b.Field("CITY", 'C', 12).Record({"\xA3\xF3" "d\x9F"}).Record({"Brno"});  // Łódź in Windows-1250
  const std::string table = SetByte(b.Build(), kHeaderLanguageDriver, 0xC8);
  ConversionOptions into1252 = Load();
  into1252.charset = CodePage::k1252;
  const ConvertedTable converted = Converted(table, into1252);
  EXPECT_EQ(ReportLines(converted),
            (std::vector<std::string>{"Перенесено не все:", "  знаков, которых нет в наборе символов, заменено на ?: 2"}));
  EXPECT_NE(ReportJson(converted, "pl.dbf").find("  \"characters_replaced\": 2,\n"), std::string::npos);
  EXPECT_EQ(StrictRefusal(converted), std::optional<std::string>("? Знаки, которых нет в наборе символов, заменены на ? (--strict): 2"));
  // Into UTF8 every character fits: nothing to say.
  ConversionOptions into_utf8 = Load();
  into_utf8.charset = CodePage::kUtf8;
  EXPECT_EQ(ReportLines(Converted(table, into_utf8)), std::vector<std::string>{});
}

// The records past the count: left out by default, converted with the option
// (the load then has five records not deleted, of six). The end-of-file mark
// where a record would start ends them.
TEST(ReportLines, RecordsPastTheCount) {
  ConversionOptions aligned;
  aligned.layout = Layout::kAligned;
  const ConvertedTable four = Converted(Table(), aligned);
  EXPECT_EQ(four.Records(), 4u);
  EXPECT_EQ(four.RecordsPastCount(), 2u);
  aligned.records_past_count = true;
  EXPECT_EQ(Converted(Table(), aligned).Records(), 6u);
  ConversionOptions load = Load();
  load.records_past_count = true;
  EXPECT_NE(Converted(Table(), load).Script("t.dat").find("IF (n <> 5) THEN"), std::string::npos);
  std::string table = Table();
  const size_t record = 1 + 8 + 13 + 8 + 1 + 5;
  table.insert(table.size() - 1 - 2 * record, 1, '\x1A');
  EXPECT_EQ(Converted(Cut(table, table.size() - 1), aligned).Records(), 4u);
}

TEST(ReportJson, EveryValue) {
  ConversionOptions load = Load();
  load.log_every_value = true;
  EXPECT_EQ(ReportJson(Converted(Table(), load), "t.dbf"),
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
  // Every value, not the first few: a column of 40 values not read; the lines
  // show the first five.
  TableBuilder b;
  b.Field("N", 'N', 4);
  for (int i = 0; i < 40; ++i) b.Record({"x" + std::to_string(i)});
  ConversionOptions aligned;
  aligned.layout = Layout::kAligned;
  aligned.log_every_value = true;
  const ConvertedTable many = Converted(b.Build(), aligned);
  const std::string json = ReportJson(many, "many.dbf");
  size_t values = 0;
  for (size_t at = json.find("{\"record\""); at != std::string::npos; at = json.find("{\"record\"", at + 1)) ++values;
  EXPECT_EQ(values, 40u);
  EXPECT_NE(ReportLines(many).at(1).find("; записи: 1 \"x0\", 2 \"x1\", 3 \"x2\", 4 \"x3\", 5 \"x4\", ..."),
            std::string::npos);
  // A value of a table in another code page, shown as its characters.
  TableBuilder latin;
  latin.Field("N", 'N', 5).Record({"12\xE9" "01"});  // é in Windows-1252
  const std::string latin_json = ReportJson(Converted(SetByte(latin.Build(), kHeaderLanguageDriver, 0x03), aligned), "l");
  EXPECT_NE(latin_json.find("{\"record\": 1, \"column\": \"N\", \"text\": \"12\xC3\xA9" "01\"}"), std::string::npos)
      << latin_json;
}

// Whether every byte of `text` is in well-formed UTF-8.
bool WellFormedUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  uint32_t cp = 0;
  for (size_t at = 0, len = 0; at < text.size(); at += len)
    if ((len = Utf8DecodeStrict(bytes + at, text.size() - at, &cp)) == 0) return false;
  return true;
}

// A table name that is not UTF-8 (a name in code page 866 bytes, as a POSIX
// system may hold it): each byte outside well-formed UTF-8 written as
// \uFFFD, and the raw bytes in hex beside it; a UTF-8 name as it is, alone.
TEST(ReportJson, TableNameThatIsNotUtf8) {
  struct Case {
    const char* name;
    std::string table_name;
    std::string members;  // from "table" to "layout"
  };
  const Case cases[] = {
      {"UTF-8", "\xD0\x9F\xD1\x80.dbf", "\"table\": \"\xD0\x9F\xD1\x80.dbf\",\n  \"layout\""},
      {"code page 866", "\x8F\xE0.dbf",
       "\"table\": \"\\uFFFD\\uFFFD.dbf\",\n  \"table_bytes_hex\": \"8FE02E646266\",\n  \"layout\""},
      {"UTF-8 and a stray byte", "\xD0\x9F\xFF\"", "\"table\": \"\xD0\x9F\\uFFFD\\\"\",\n  \"table_bytes_hex\": \"D09FFF22\",\n  \"layout\""},
      {"an overlong form and a surrogate", "\xC0\xAF\xED\xA0\x80",
       "\"table\": \"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\\uFFFD\",\n  \"table_bytes_hex\": \"C0AFEDA080\",\n  \"layout\""},
  };
  const ConvertedTable converted = Converted(Table(), Load());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = ReportJson(converted, c.table_name);
    EXPECT_TRUE(WellFormedUtf8(json)) << json;
    EXPECT_EQ(json.find("{\n  " + c.members), 0u) << json;
  }
}

// --strict: the first value not carried; with every value read, the records
// past the count left out; nothing once they are converted too.
TEST(StrictRefusal, TheFirstThingNotCarried) {
  EXPECT_EQ(StrictRefusal(Converted(Table(), Load())),
            std::optional<std::string>("? Значение не прочитано (--strict): запись 2, поле PRICE: \"***\""));
  TableBuilder b;
  b.Field("N", 'N', 4).Record({"1"}).Record({"2"}).RecordCount(1);
  EXPECT_EQ(StrictRefusal(Converted(b.Build(), {})),
            std::optional<std::string>("? Записи после числа в заголовке не перенесены (--strict): 1; их переносит "
                                       "--records-past-count"));
  ConversionOptions past;
  past.records_past_count = true;
  EXPECT_EQ(StrictRefusal(Converted(b.Build(), past)), std::nullopt);
}

}  // namespace

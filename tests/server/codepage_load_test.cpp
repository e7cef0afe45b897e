// Code pages and character sets loaded by the embedded engine, read back
// through a UTF8 connection: --charset, codes a page's character set has no
// character for, every double-byte pair. (Every page's text through both
// load paths is in the case table of load_paths.h.)
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "server_fixture.h"

namespace firebird_test {
namespace {

class FirebirdCodePages : public FirebirdLoad {};

// --charset: the permanent table's text in another character set, what it
// cannot hold as '?', memos too; a multi-byte table only into UTF-8 or its own.
TEST_F(FirebirdCodePages, CharsetOfTheLoadsTable) {
  const std::string database = CreateDatabase("charset", "NONE");
  struct Case {
    const char* name;
    const char* iconv;
    uint8_t version;
    uint8_t driver;
    const char* charset;
    const char* words;
    const char* shown;   // through a UTF8 connection
    const char* column;  // the column's character set as the server reports it
  };
  const Case cases[] = {
      {"RU", "CP866", 0x83, 0x65, "UTF8", "Москва Ёлки №5", "Москва Ёлки №5", "UTF8"},
      {"PL", "CP1250", 0xF5, 0xC8, "WIN1252", "Łódź Kraków Žižkov", "?ód? Kraków Žižkov", "WIN1252"},
      {"FR", "CP1252", 0x30, 0x03, "", "Café crème € Œuvre", "Café crème € Œuvre", "WIN1252"},
      {"UA", "KOI8-U", 0x83, 0x00, "WIN1251", "Київ Ґанок", "Київ Ґанок", "WIN1251"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string words = Convert(c.words, c.iconv);
    const bool vfp = c.version == 0x30;
    const bool fox = vfp || c.version == 0xF5;
    MemoBuilder memo(fox ? MemoFormat::kFpt : MemoFormat::kDbt, fox ? 64 : kDbtBlockSize);
    const uint64_t block = memo.Add(words + " / " + words);
    TableBuilder b;
    b.Version(c.version).Field("ID", 'N', 4).Field("NAME", 'C', 40).Field("NOTE", 'M', vfp ? 4 : 10);
    if (vfp) b.ExtraHeaderBytes(std::string(kVisualFoxProBacklink, '\0'));
    b.RawRecord(" " + RecordBytes({{"ID", 'N', 4}, {"NAME", 'C', 40}}, {"1", words}).substr(1) +
                MemoPointer(block, vfp ? 4 : 10));
    WriteFile(dir_.path() / (std::string(c.name) + ".dbf"), SetByte(b.Build(), kHeaderLanguageDriver, c.driver));
    WriteFile(dir_.path() / (std::string(c.name) + (fox ? ".fpt" : ".dbt")), memo.Build());
    std::vector<std::string> args = {"--load", c.name};
    if (*c.charset) args.insert(args.end(), {"--charset", c.charset});
    if (c.driver == 0) args.insert(args.end(), {"--codepage", "koi8u"});
    for (const char* ext : {".dbf", ".dat", ".sql"}) args.push_back(std::string(c.name) + ext);
    RunResult r = RunTool(args, dir_.path());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    Isql(dir_.path() / (std::string(c.name) + ".sql"), database);
    if (HasFatalFailure()) return;
    const std::vector<std::string> rows = Rows(QueryUtf8(
        "SELECT '#' || \"NAME\" || '|' || CAST(\"NOTE\" AS VARCHAR(200) CHARACTER SET UTF8) || '|' || "
        "(SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
        "rf.RDB$FIELD_SOURCE JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID WHERE "
        "rf.RDB$RELATION_NAME = '" + std::string(c.name) + "' AND rf.RDB$FIELD_NAME = 'NAME') || '|' FROM \"" +
            c.name + "\";\n",
        database));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], std::string(c.shown) + "|" + c.shown + " / " + c.shown + "|" + c.column + "|");
  }
  // A UTF-8 table's text goes into UTF8 or its own set only: refused before any file.
  WriteFile(dir_.path() / "U.dbf", TableBuilder().Field("NAME", 'C', 10).Record({"Київ"}).Build());
  RunResult r = RunTool({"--load", "U", "--codepage", "utf8", "--charset", "WIN1251", "U.dbf", "U.dat", "U.sql"},
                        dir_.path());
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Dos(msg::kGuardOpen.ru) + "WIN1251" + msg::kGuardClose.ru + Dos(msg::kCharsetCannotHold.ru) + "\r\n");
  EXPECT_FALSE(fs::exists(dir_.path() / "U.dat"));
}

// A double-byte page's text with codes that the page's Firebird character
// set has no character for, in a field and a memo, loaded into the page's
// own set and into UTF8: each byte of such a code reads back as '?', the
// report counts every '?', and --strict refuses the table for them.
TEST_F(FirebirdCodePages, CodesWithoutACharacterLoadAsQuestionMarks) {
  const std::string database = CreateDatabase("unassigned", "NONE");
  struct Case {
    const char* name;
    const char* iconv;
    uint8_t driver;
    std::vector<std::string> pieces;  // UTF-8 words, or raw bytes after a '\x01'
    const char* shown;                // through a UTF8 connection
    int replaced;                     // in one text
  };
  const Case cases[] = {
      // 932: empty rows 0x85 and 0xEB, past row 0xFC's end, bytes no character alone.
      {"JA", "CP932", 0x7B, {"東京", "\x01\x85\x40", "都", "\x01\xEB\x40\xFC\xFC\xA0", "ｶﾅ", "\x01\x80\xFD"},
       "東京??都?????ｶﾅ??", 9},
      // 936: every code of the shape has a character; 0x80 (the euro sign) and
      // 0xFF alone too; a lead byte before a blank does not.
      {"ZH", "CP936", 0x7A, {"北京", "\x01\x80", "中文", "\x01\xFF\x81", " x"}, "北京€中文\uF8F5? x", 1},
      // 949: past row 0xA2's end, the empty rows 0xFE and 0xC9, 0x80 alone.
      {"KO", "CP949", 0x79, {"서울", "\x01\xA2\xE8", "한국어", "\x01\xFE\xA1\xC9\xA1\x80"}, "서울??한국어?????", 7},
      // 950: leads below 0xA1, past row 0xF9's end, the empty row 0xC8, 0xFF alone.
      {"TW", "CP950", 0x78, {"臺北", "\x01\x81\x40", "中文", "\x01\xF9\xFE\xC8\x7E\xFF"}, "臺北??中文?????", 7},
  };
  long values = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string text;
    for (const std::string& piece : c.pieces) text += piece[0] == '\x01' ? piece.substr(1) : Convert(piece, c.iconv);
    for (const char* charset : {"", "UTF8"}) {
      SCOPED_TRACE(std::string(c.name) + " into " + (*charset ? charset : "its own set"));
      const std::string name = std::string(c.name) + (*charset ? "_U" : "");
      // The fields in another order and width each table.
      MemoBuilder memo(MemoFormat::kDbt, kDbtBlockSize);
      const uint64_t block = memo.Add(text);
      const int width = static_cast<int>(text.size()) + static_cast<int>(i) * 3;
      const std::vector<std::pair<std::string, std::string>> fields[] = {
          {{"NAME", Padded({"NAME", 'C', width, 0}, text)}, {"NOTE", MemoPointer(block)}, {"ID", "   1"}},
          {{"ID", "   1"}, {"NOTE", MemoPointer(block)}, {"NAME", Padded({"NAME", 'C', width, 0}, text)}},
      };
      TableBuilder b;
      b.Version(0x83);  // dBASE III with memos
      std::string record = " ";
      for (const auto& [field, bytes] : fields[i % 2]) {
        b.Field(field, field == "NAME" ? 'C' : field == "ID" ? 'N' : 'M',
                static_cast<uint8_t>(field == "NAME" ? width : field == "ID" ? 4 : 10));
        record += bytes;
      }
      b.RawRecord(record);
      WriteFile(dir_.path() / (name + ".dbf"), SetByte(b.Build(), kHeaderLanguageDriver, c.driver));
      WriteFile(dir_.path() / (name + ".dbt"), memo.Build());
      std::vector<std::string> args = {"--load", name, "--report", name + ".json"};
      if (*charset) args.insert(args.end(), {"--charset", charset});
      for (const char* ext : {".dbf", ".dat", ".sql"}) args.push_back(name + ext);
      RunResult r = RunTool(args, dir_.path());
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      const std::string json = ReadFile(dir_.path() / (name + ".json"));
      EXPECT_NE(json.find("\"characters_replaced\": " + std::to_string(2 * c.replaced) + ","), std::string::npos)
          << json;
      Isql(dir_.path() / (name + ".sql"), database);
      if (HasFatalFailure()) return;
      const std::vector<std::string> rows = Rows(QueryUtf8(
          "SELECT '#' || \"ID\" || '|' || \"NAME\" || '|' || CAST(\"NOTE\" AS VARCHAR(200) CHARACTER SET UTF8) || "
          "'|' FROM \"" + name + "\";\n",
          database));
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0], std::string("1|") + c.shown + "|" + c.shown + "|");
      values += 2;
      // --strict: refused for the '?', the previous outputs left as they were.
      args.insert(args.begin(), "--strict");
      WriteFile(dir_.path() / (name + ".sql"), "previous script");
      r = RunTool(args, dir_.path());
      EXPECT_EQ(r.code, 99);
      EXPECT_EQ(r.out, Dos(msg::kStrictReplaced.ru) + std::to_string(2 * c.replaced) + "\r\n");
      EXPECT_EQ(ReadFile(dir_.path() / (name + ".sql")), "previous script");
    }
  }
  std::cout << "firebird codes without a character: " << values << " values compared" << std::endl;
}

// Every pair of a byte 0x80-0xFF and a byte 0x40-0xFF, each followed by a
// blank so that it stands alone, in a table of each double-byte page: the
// pairs the tool keeps must be exactly those the server takes as text of the
// page's set (turned into UTF8 and back, trimmed as the load does), and the
// server must load the table, so it meets nothing it refuses.
TEST_F(FirebirdCodePages, EveryDoubleBytePairPassesExactlyWhenTheServerTakesIt) {
  const std::string database = CreateDatabase("pairs", "NONE");
  const struct {
    const char* name;
    uint8_t driver;
    const char* charset;
  } pages[] = {{"P932", 0x7B, "CP943C"}, {"P936", 0x7A, "GBK"}, {"P949", 0x79, "KSC_5601"}, {"P950", 0x78, "BIG_5"}};
  constexpr int kPerRecord = 84, kWidth = 3 * kPerRecord;
  std::vector<std::string> pairs;
  for (int lead = 0x80; lead <= 0xFF; ++lead)
    for (int trail = 0x40; trail <= 0xFF; ++trail)
      pairs.push_back({static_cast<char>(lead), static_cast<char>(trail)});
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    // The server's verdict on each pair: '1' taken, '0' refused.
    const std::string verdicts = Query(
        "SET TERM ^;\nEXECUTE BLOCK RETURNS (v VARCHAR(24600)) AS\n"
        "  DECLARE lead INTEGER = 128; DECLARE trail INTEGER;\n"
        "  DECLARE s VARCHAR(2) CHARACTER SET " + std::string(page.charset) + ";\n"
        "  DECLARE back VARCHAR(2) CHARACTER SET " + page.charset + ";\n"
        "  DECLARE u VARCHAR(8) CHARACTER SET UTF8; DECLARE ok CHAR(1);\n"
        "BEGIN\n  v = '';\n  WHILE (lead < 256) DO BEGIN\n    trail = 64;\n    WHILE (trail < 256) DO BEGIN\n"
        "      ok = '1';\n      BEGIN\n        s = CAST(ASCII_CHAR(lead) || ASCII_CHAR(trail) AS VARCHAR(2) "
        "CHARACTER SET OCTETS);\n        u = s; back = u; back = TRIM(TRAILING FROM s);\n"
        "        IF (CAST(back AS VARCHAR(2) CHARACTER SET OCTETS) <> CAST(s AS VARCHAR(2) CHARACTER SET OCTETS)) "
        "THEN ok = '2';\n"
        "        WHEN ANY DO ok = '0';\n      END\n      v = v || ok; trail = trail + 1;\n    END\n"
        "    lead = lead + 1;\n  END\n  v = '#' || v || '|'; SUSPEND;\nEND^\nSET TERM ;^\n",
        database);
    const std::vector<std::string> verdict_rows = Rows(verdicts);
    ASSERT_EQ(verdict_rows.size(), 1u) << verdicts.substr(0, 2000);
    const std::string verdict = verdict_rows[0].substr(0, pairs.size());
    ASSERT_EQ(verdict.size(), pairs.size());
    TableBuilder b;
    b.Field("ID", 'N', 5).Field("CODES", 'C', kWidth);
    for (size_t at = 0, id = 1; at < pairs.size(); at += kPerRecord, ++id) {
      std::string codes;
      for (size_t k = at; k < std::min(pairs.size(), at + kPerRecord); ++k) codes += pairs[k] + " ";
      b.Record({std::to_string(id), codes});
    }
    WriteFile(dir_.path() / (std::string(page.name) + ".dbf"), SetByte(b.Build(), kHeaderLanguageDriver, page.driver));
    RunResult r = RunTool({"--load", page.name, std::string(page.name) + ".dbf", std::string(page.name) + ".dat",
                           std::string(page.name) + ".sql"},
                          dir_.path());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    Isql(dir_.path() / (std::string(page.name) + ".sql"), database);
    if (HasFatalFailure()) return;
    // The loaded text as bytes (isql shows OCTETS in hexadecimal).
    const std::string out = Query("SELECT '#' || \"ID\" || '|', CAST(\"CODES\" AS VARCHAR(" + std::to_string(kWidth) +
                                      ") CHARACTER SET OCTETS) FROM \"" + page.name + "\" ORDER BY \"ID\";\n",
                                  database);
    std::istringstream lines(out);
    std::string loaded;  // every record's text, in hexadecimal, padded back to its width
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string id, hex;
      if (!(fields >> id >> hex) || id[0] != '#') continue;
      loaded += hex + std::string(2 * kWidth - std::min(hex.size(), size_t{2 * kWidth}), '-');
    }
    ASSERT_EQ(loaded.size(), 2 * kWidth * ((pairs.size() + kPerRecord - 1) / kPerRecord));
    size_t intact = 0, taken = 0, other = 0, differ = 0;
    for (size_t k = 0; k < pairs.size(); ++k) {
      char want[5];
      std::snprintf(want, sizeof want, "%02X%02X", static_cast<uint8_t>(pairs[k][0]), static_cast<uint8_t>(pairs[k][1]));
      const std::string got = loaded.substr(6 * k, 4);
      // No pair holds a '?' (0x3F): one in the loaded text is the tool's.
      const bool replaced = got.compare(0, 2, "3F") == 0 || got.compare(2, 2, "3F") == 0;
      intact += !replaced;
      taken += verdict[k] != '0';
      other += verdict[k] == '2';
      // '2': a round trip through Unicode gives another code of the same
      // character (932's NEC and IBM rows); the load copies the text in its
      // own set, so the table's code arrives as it is.
      const bool agree = verdict[k] == '0' ? replaced : got == want;
      if (!agree && ++differ <= 10)
        ADD_FAILURE() << want << " loads as " << got << ", the server's verdict " << verdict[k];
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(intact, taken);
    std::cout << page.charset << ": " << pairs.size() << " pairs, " << taken << " taken by the server (" << other
              << " another code of the character after a round trip through Unicode), " << intact
              << " intact" << std::endl;
  }
}

}  // namespace
}  // namespace firebird_test

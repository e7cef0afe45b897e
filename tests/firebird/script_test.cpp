#include "firebird/script.h"

#include <gtest/gtest.h>

#include <cstring>

#include "memory_files.h"
#include "table_builder.h"

namespace {

TEST(TableScript, Example) {
  FieldList fields = {MakeField("NAME", 'C', 20), MakeField("FLAG", 'L', 1), MakeField("AGE", 'N', 3),
                      MakeField("PRICE", 'N', 8, 2)};
  EXPECT_EQ(TableScript(TableSchema(fields, Layout::kPacked), "people.dat"),
            "Create table et\r\n"
            "External File 'people.dat' (\r\n"
            "  \"NAME\"         VarChar(20),\r\n"
            "  \"AGE\"          Numeric(3,0),\r\n"
            "  \"PRICE\"        Numeric(8,2)\r\n"
            ");\r\n");
}

TEST(TableScript, NoColumns) {
  const std::string expected = "Create table et\r\nExternal File 'x' (\r\n\r\n);\r\n";
  EXPECT_EQ(TableScript(TableSchema({}, Layout::kPacked), "x"), expected);
  EXPECT_EQ(TableScript(TableSchema({MakeField("A", 'L', 1), MakeField("B", 'L', 1)}, Layout::kPacked), "x"), expected);
}

TEST(TableScript, ColumnNames) {
  struct Case {
    std::string name;  // the 11 name bytes (NUL-padded when shorter)
    std::string line;
  };
  const Case cases[] = {
      {"ABCDEFGHIJK", "  \"ABCDEFGHIJK\"  VarChar(1)"},  // the type text starts in column 17
      {"AB", "  \"AB\"           VarChar(1)"},
      {std::string("\0BC", 3), "  \"\"             VarChar(1)"},
      {"A B", "  \"A B\"          VarChar(1)"},
      {"  AB \x01", "  \"AB\"           VarChar(1)"},
      {"A\"B", "  \"A\"\"B\"         VarChar(1)"},       // padding counts the doubled quote
      {"\"\"\"\"\"\"\"\"\"\"\"", "  \"" + std::string(22, '"') + "\" VarChar(1)"},
      {"\x88\xA2\xA0\xAD", "  \"\x88\xA2\xA0\xAD\"         VarChar(1)"},  // bytes as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = TableScript(TableSchema({MakeField(c.name, 'C', 1)}, Layout::kPacked), "d");
    EXPECT_EQ(text, "Create table et\r\nExternal File 'd' (\r\n" + c.line + "\r\n);\r\n");
  }
}

TEST(TableScript, TypeTexts) {
  FieldList fields = {MakeField("N", 'N', 10), MakeField("Z", 'N', 0), MakeField("D", 'D', 8),
                      MakeField("M", 'm', 255), MakeField("C", 'C', 0)};
  EXPECT_EQ(TableScript(TableSchema(fields, Layout::kPacked), "d"),
            "Create table et\r\nExternal File 'd' (\r\n"
            "  \"N\"            Numeric(10,0),\r\n"
            "  \"Z\"            Numeric(0,0),\r\n"
            "  \"D\"            VarChar(8),\r\n"
            "  \"M\"            VarChar(255),\r\n"
            "  \"C\"            VarChar(0)\r\n);\r\n");
}

TEST(TableScript, DataFileName) {
  struct Case {
    std::string name;
    std::string literal;
  };
  const Case cases[] = {
      {"C:\\out\\people.dat", "'C:\\out\\people.dat'"},
      {" spaced name.dat ", "' spaced name.dat '"},  // untrimmed
      {"o'brien.dat", "'o''brien.dat'"},
      {"''", "''''''"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TableScript(TableSchema({}, Layout::kPacked), c.name),
              "Create table et\r\nExternal File " + c.literal + " (\r\n\r\n);\r\n");
  }
}

TEST(TableScript, AlignedDeclaresEveryFieldWithItsCharacterSet) {
  FieldList fields = {MakeField("NAME", 'C', 5), MakeField("OK", 'L', 1), MakeField("AGE", 'N', 3),
                      MakeField("BIG", 'N', 20, 2), MakeField("E", 'C', 0)};
  EXPECT_EQ(TableScript(TableSchema(fields, Layout::kAligned), "p.dat"),
            "Create table et\r\nExternal File 'p.dat' (\r\n"
            "  \"NAME\"         VarChar(5) CHARACTER SET WIN1251,\r\n"
            "  \"OK\"           VarChar(1) CHARACTER SET WIN1251,\r\n"
            "  \"AGE\"          Numeric(3,0),\r\n"
            "  \"BIG\"          VarChar(20) CHARACTER SET WIN1251,\r\n"
            "  \"E\"            VarChar(1) CHARACTER SET WIN1251\r\n);\r\n");
}

TEST(PadRight, PadsOnlyShortStrings) {
  EXPECT_EQ(PadRight("AB", '.', 5), "AB...");
  EXPECT_EQ(PadRight("ABCDE", '.', 5), "ABCDE");
  EXPECT_EQ(PadRight("ABCDEF", '.', 5), "ABCDEF");
  EXPECT_EQ(PadRight("", ' ', 0), "");
}

TEST(TableScript, BinaryTypesAndFloat) {
  FieldList fields = {MakeField("I", 'I', 4),     MakeField("P", '+', 4), MakeField("G", '^', 8),
                      MakeField("Y", 'Y', 8, 4),  MakeField("B", 'B', 8), MakeField("T", 'T', 8),
                      MakeField("F", 'F', 10, 3), MakeField("M", 'B', 10)};
  EXPECT_EQ(TableScript(TableSchema(fields, Layout::kAligned), "d"),
            "Create table et\r\nExternal File 'd' (\r\n"
            "  \"I\"            INTEGER,\r\n"
            "  \"P\"            INTEGER,\r\n"
            "  \"G\"            BIGINT,\r\n"
            "  \"Y\"            NUMERIC(18,4),\r\n"
            "  \"B\"            DOUBLE PRECISION,\r\n"
            "  \"T\"            VarChar(23) CHARACTER SET WIN1251,\r\n"
            "  \"F\"            Numeric(10,3),\r\n"
            "  \"M\"            VarChar(10) CHARACTER SET WIN1251\r\n);\r\n");
  // The packed layout writes them all like character fields.
  EXPECT_EQ(TableScript(TableSchema({MakeField("I", 'I', 4), MakeField("F", 'F', 10, 3)}, Layout::kPacked), "d"),
            "Create table et\r\nExternal File 'd' (\r\n"
            "  \"I\"            VarChar(4),\r\n"
            "  \"F\"            VarChar(10)\r\n);\r\n");
}

TEST(ColumnNames, SecondAndLaterUsesOfANameGetTheFirstFreeSuffix) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> columns;
  };
  const Case cases[] = {
      {{"Point_ID", "X", "Point_ID"}, {"Point_ID", "X", "Point_ID_2"}},
      {{"A", "A", "A"}, {"A", "A_2", "A_3"}},
      {{"A", "A_2", "A"}, {"A", "A_2", "A_3"}},  // _2 is taken by a column of its own
      {{"A", "A", "A_2"}, {"A", "A_3", "A_2"}},
      {{" A ", "A"}, {"A", "A_2"}},              // names are compared trimmed
      {{"a", "A"}, {"a", "A"}},                  // quoted names differ by case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    FieldList fields;
    for (const std::string& n : c.names) fields.push_back(MakeField(n, 'C', 1));
    EXPECT_EQ(TableSchema(fields, Layout::kPacked).FieldNames(), c.columns);
  }
  // A name that is empty or all blanks is FIELD_n, n its position, where the
  // server must read it; the packed layout keeps it as it is.
  FieldList unnamed = {MakeField("", 'C', 1), MakeField("   ", 'C', 1), MakeField("FIELD_2", 'C', 1)};
  EXPECT_EQ(TableSchema(unnamed, Layout::kAligned).FieldNames(), (std::vector<std::string>{"FIELD_1", "FIELD_2", "FIELD_2_2"}));
  EXPECT_EQ(TableSchema(unnamed, Layout::kPacked).FieldNames(), (std::vector<std::string>{"", "_2", "FIELD_2"}));
  // Only columns count: a logical field has none in the packed layout.
  FieldList fields = {MakeField("A", 'L', 1), MakeField("A", 'C', 1)};
  EXPECT_EQ(TableSchema(fields, Layout::kPacked).FieldNames(), std::vector<std::string>{"A"});
  EXPECT_EQ(TableSchema(fields, Layout::kAligned).FieldNames(), (std::vector<std::string>{"A", "A_2"}));
  EXPECT_EQ(TableScript(TableSchema(fields, Layout::kAligned), "d"),
            "Create table et\r\nExternal File 'd' (\r\n"
            "  \"A\"            VarChar(1) CHARACTER SET WIN1251,\r\n"
            "  \"A_2\"          VarChar(1) CHARACTER SET WIN1251\r\n);\r\n");
}

// The script is code page 866 text, and the server keeps names of at most
// 31 bytes in UTF-8: names of a Windows-1251 table are translated; a name the
// server could not take is FIELD_n where the server reads the script.
TEST(ColumnNames, WhatTheServerReads) {
  const FieldList win1251 = {MakeField("\xD6\xC5\xCD\xC0", 'C', 1),  // ЦЕНА in Windows-1251
                             MakeField("\xB3\xEC\xFF", 'C', 1)};     // імя: і is not in code page 866
  EXPECT_EQ(TableSchema(win1251, Layout::kAligned, EncodingOf(CodePage::k1251)).FieldNames(),
            (std::vector<std::string>{Dos("ЦЕНА"), "FIELD_2"}));
  EXPECT_NE(TableScript(TableSchema(win1251, Layout::kLoad, EncodingOf(CodePage::k1251)), "d").find("\"" + Dos("ЦЕНА") + "\""),
            std::string::npos);
  // Read as code page 866, the same bytes are box drawing, and fit.
  EXPECT_EQ(TableSchema({win1251[0]}, Layout::kLoad, EncodingOf(CodePage::k866)).FieldNames(),
            std::vector<std::string>{"\xD6\xC5\xCD\xC0"});

  const std::string box11(11, '\xB0');                        // 33 bytes in UTF-8
  const std::string box10a = std::string(10, '\xB0') + "A";   // 31 bytes: fits, but not with a suffix
  const FieldList boxes = {MakeField(box11, 'C', 1), MakeField(box10a, 'C', 1), MakeField(box10a, 'C', 1)};
  EXPECT_EQ(TableSchema(boxes, Layout::kAligned).FieldNames(), (std::vector<std::string>{"FIELD_1", box10a, "FIELD_3"}));
  // The packed layout keeps every name.
  EXPECT_EQ(TableSchema(boxes, Layout::kPacked).FieldNames(), (std::vector<std::string>{box11, box10a, box10a + "_2"}));
}

// The whole load script: a guard that changes nothing unless the table is new
// or the unfinished one of a load of the same definition, and that removes
// both staging tables of a failed run; the staging table, the permanent table
// marked pending with its definition's signature, the rows with the claim of
// the table and the check of their number, the drop of every staging table of
// the name. Firebird judges it in the server tests; this pins its text.
// Without word of which flag bytes are set, every column that can be empty
// is tested.
TEST(LoadScript, EveryStepOfTheLoad) {
  FieldList fields = {MakeField("NAME", 'C', 5), MakeField("AGE", 'N', 3), MakeField("OK", 'L', 1),
                      MakeField("I", 'I', 4)};
  EXPECT_EQ(LoadScript(TableSchema(fields, Layout::kLoad), "/data/it's.dat", "second", 42),
            "SET AUTODDL OFF;\r\n"
            "SET TERM ^ ;\r\n"
            "EXECUTE BLOCK AS\r\n"
            "  DECLARE n BIGINT;\r\n"
            "  DECLARE stop DATE;\r\n"
            "BEGIN\r\n"
            "  IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SECOND')) THEN\r\n"
            "  BEGIN\r\n"
            "    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SECOND' AND RDB$DESCRIPTION = 'dbfext: load pending 334dc8eec900f862')) THEN\r\n"
            "    BEGIN\r\n"
            "      IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SECOND' AND RDB$DESCRIPTION STARTING WITH 'dbfext: load pending')) THEN\r\n"
            "        stop = CAST('dbfext: table SECOND is another load''s pending table, nothing changed' AS DATE);\r\n"
            "      stop = CAST('dbfext: table SECOND exists already, nothing changed' AS DATE);\r\n"
            "    END\r\n"
            "    EXECUTE STATEMENT 'SELECT COUNT(*) FROM \"SECOND\"' INTO n;\r\n"
            "    IF (n > 0) THEN\r\n"
            "      stop = CAST('dbfext: table SECOND holds rows already, nothing changed' AS DATE);\r\n"
            "  END\r\n"
            "  IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SECOND_EXT') AND NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SECOND_EXT' AND RDB$DESCRIPTION = 'dbfext: staging table')) THEN\r\n"
            "    stop = CAST('dbfext: table SECOND_EXT is no staging table of a load, nothing changed' AS DATE);\r\n"
            "  IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SECOND_EXT' AND RDB$DESCRIPTION = 'dbfext: staging table')) THEN\r\n"
            "    EXECUTE STATEMENT 'DROP TABLE \"SECOND_EXT\"';\r\n"
            "  IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SECOND_MEM' AND RDB$DESCRIPTION = 'dbfext: staging table')) THEN\r\n"
            "    EXECUTE STATEMENT 'DROP TABLE \"SECOND_MEM\"';\r\n"
            "END^\r\n"
            "SET TERM ; ^\r\n"
            "COMMIT;\r\n"
            "Create table \"SECOND_EXT\"\r\n"
            "External File '/data/it''s.dat' (\r\n"
            "  \"NAME\"         VarChar(5) CHARACTER SET WIN1251,\r\n"
            "  \"AGE\"          Numeric(3,0),\r\n"
            "  \"OK\"           BOOLEAN,\r\n"
            "  \"I\"            INTEGER,\r\n"
            "  \"DBFEXT$EMPTY0\" BOOLEAN,\r\n"
            "  \"DBFEXT$EMPTY1\" BOOLEAN,\r\n"
            "  \"DBFEXT$EMPTY2\" BOOLEAN,\r\n"
            "  \"DBFEXT$EMPTY3\" BOOLEAN,\r\n"
            "  \"DBFEXT$EMPTY4\" BOOLEAN\r\n"
            ");\r\n"
            "COMMENT ON TABLE \"SECOND_EXT\" IS 'dbfext: staging table';\r\n"
            "COMMIT;\r\n"
            "SET TERM ^ ;\r\n"
            "EXECUTE BLOCK AS\r\n"
            "BEGIN\r\n"
            "  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SECOND')) THEN\r\n"
            "  BEGIN\r\n"
            "    EXECUTE STATEMENT 'CREATE TABLE \"SECOND\" (\r\n"
            "  \"NAME\"         VARCHAR(5) CHARACTER SET WIN1251,\r\n"
            "  \"AGE\"          NUMERIC(3,0),\r\n"
            "  \"OK\"           BOOLEAN,\r\n"
            "  \"I\"            INTEGER\r\n"
            ")';\r\n"
            "    EXECUTE STATEMENT 'COMMENT ON TABLE \"SECOND\" IS ''dbfext: load pending 334dc8eec900f862''';\r\n"
            "  END\r\n"
            "END^\r\n"
            "SET TERM ; ^\r\n"
            "COMMIT;\r\n"
            "SET TERM ^ ;\r\n"
            "EXECUTE BLOCK AS\r\n"
            "  DECLARE n BIGINT;\r\n"
            "  DECLARE stop DATE;\r\n"
            "BEGIN\r\n"
            "  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SECOND' AND RDB$DESCRIPTION = 'dbfext: load pending 334dc8eec900f862')) THEN\r\n"
            "    stop = CAST('dbfext: table SECOND was taken by another run, nothing changed' AS DATE);\r\n"
            "  BEGIN\r\n"
            "    EXECUTE STATEMENT 'COMMENT ON TABLE \"SECOND\" IS ''dbfext: load running''';\r\n"
            "    WHEN GDSCODE no_meta_update, GDSCODE deadlock, GDSCODE update_conflict, GDSCODE lock_conflict DO\r\n"
            "      stop = CAST('dbfext: table SECOND was taken by another run, nothing changed' AS DATE);\r\n"
            "  END\r\n"
            "  EXECUTE STATEMENT 'SELECT COUNT(*) FROM \"SECOND\"' INTO n;\r\n"
            "  IF (n > 0) THEN\r\n"
            "    stop = CAST('dbfext: table SECOND holds rows already, nothing changed' AS DATE);\r\n"
            "  INSERT INTO \"SECOND\" (\"NAME\", \"AGE\", \"OK\", \"I\")\r\n"
            "  SELECT\r\n"
            "    \"NAME\",\r\n"
            "    CASE WHEN \"DBFEXT$EMPTY2\" THEN NULL ELSE \"AGE\" END,\r\n"
            "    CASE WHEN \"DBFEXT$EMPTY3\" THEN NULL ELSE \"OK\" END,\r\n"
            "    \"I\"\r\n"
            "  FROM \"SECOND_EXT\";\r\n"
            "  n = ROW_COUNT;\r\n"
            "  IF (n <> 42) THEN\r\n"
            "    stop = CAST('dbfext: SECOND: server read ' || n || ' of 42 records, nothing loaded' AS DATE);\r\n"
            "  EXECUTE STATEMENT 'COMMENT ON TABLE \"SECOND\" IS NULL';\r\n"
            "END^\r\n"
            "SET TERM ; ^\r\n"
            "COMMIT;\r\n"
            "SET TERM ^ ;\r\n"
            "EXECUTE BLOCK AS\r\n"
            "BEGIN\r\n"
            "  IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SECOND_EXT' AND RDB$DESCRIPTION = 'dbfext: staging table')) THEN\r\n"
            "    EXECUTE STATEMENT 'DROP TABLE \"SECOND_EXT\"';\r\n"
            "  IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SECOND_MEM' AND RDB$DESCRIPTION = 'dbfext: staging table')) THEN\r\n"
            "    EXECUTE STATEMENT 'DROP TABLE \"SECOND_MEM\"';\r\n"
            "END^\r\n"
            "SET TERM ; ^\r\n"
            "COMMIT;\r\n");
}

// A column whose flag byte is set in no row takes its staged value as it
// stands; one whose byte is set in some row is NULL where it is.
TEST(LoadScript, TestsOnlyTheFlagsSetInSomeRow) {
  const FieldList fields = {MakeField("NAME", 'C', 5), MakeField("AGE", 'N', 3), MakeField("OK", 'L', 1),
                            MakeField("BORN", 'D', 8)};
  struct Case {
    std::vector<bool> empty_flags;
    const char* values;
  };
  const Case cases[] = {
      {{false, false, false, false, false}, "    \"NAME\",\r\n    \"AGE\",\r\n    \"OK\",\r\n    \"BORN\"\r\n"},
      {{false, true, false, false, false}, "    \"NAME\",\r\n    \"AGE\",\r\n    \"OK\",\r\n    \"BORN\"\r\n"},
      {{false, false, false, true, false},
       "    \"NAME\",\r\n    \"AGE\",\r\n    CASE WHEN \"DBFEXT$EMPTY3\" THEN NULL ELSE \"OK\" END,\r\n    \"BORN\"\r\n"},
      {{false, false, true},  // the bytes past the list's end count as set
       "    \"NAME\",\r\n    CASE WHEN \"DBFEXT$EMPTY2\" THEN NULL ELSE \"AGE\" END,\r\n"
       "    CASE WHEN \"DBFEXT$EMPTY3\" THEN NULL ELSE \"OK\" END,\r\n"
       "    CASE WHEN \"DBFEXT$EMPTY4\" THEN NULL ELSE \"BORN\" END\r\n"},
  };
  for (const Case& c : cases) {
    const std::string script = LoadScript(TableSchema(fields, Layout::kLoad), "/d.dat", "T", 3, "", c.empty_flags);
    const std::string select = "  SELECT\r\n";
    const size_t at = script.find(select);
    ASSERT_NE(at, std::string::npos);
    const size_t end = script.find("  FROM \"T_EXT\";", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(script.substr(at + select.size(), end - at - select.size()), c.values);
  }
}

// The pending mark of a table carries its definition's signature: the same
// columns and character set give the same mark, another type or another
// character set of the permanent table another one.
TEST(LoadScript, PendingMarkSignsTheDefinition) {
  auto mark = [](const FieldList& fields, CodePage permanent) {
    TextEncoding text = DefaultEncoding();
    text.permanent = permanent;
    const std::string script = LoadScript(TableSchema(fields, Layout::kLoad, text), "/d.dat", "T", 1);
    const std::string comment = "IS ''dbfext: load pending ";
    const size_t at = script.find(comment);
    return at == std::string::npos ? std::string() : script.substr(at + comment.size(), 18);
  };
  const FieldList fields = {MakeField("N", 'N', 3), MakeField("NAME", 'C', 10)};
  const std::string own = mark(fields, CodePage::k1251);
  ASSERT_EQ(own.size(), 18u);
  EXPECT_EQ(own.substr(16), "''");  // 16 hex digits, then the literal's end
  EXPECT_EQ(mark(fields, CodePage::k1251), own);
  EXPECT_NE(mark({MakeField("N", 'N', 8, 2), MakeField("NAME", 'C', 10)}, CodePage::k1251), own);
  EXPECT_NE(mark(fields, CodePage::kUtf8), own);
}

// --into marks the tables it makes with PendingMarkOf: for every definition
// it is the mark the script writes, so that each path resumes the other's
// pending table. A column of record numbers (--into's only) is part of the
// definition.
TEST(LoadScript, PendingMarkOfIsTheScriptsMark) {
  const FieldList tables[] = {
      {MakeField("N", 'N', 3), MakeField("NAME", 'C', 10)},
      {MakeField("NAME", 'C', 12), MakeField("D", 'D', 8), MakeField("M", 'M', 10), MakeField("L", 'L', 1)},
      {MakeField("SECOND", 'I', 4), MakeField("\x8B\xEE\xA4\xA8", 'C', 250)},
  };
  for (const FieldList& fields : tables) {
    for (CodePage permanent : {CodePage::k1251, CodePage::kUtf8}) {
      TextEncoding text = DefaultEncoding();
      text.permanent = permanent;
      const TableSchema schema(fields, Layout::kLoad, text);
      const std::string script = LoadScript(schema, "/d.dat", "T", 1);
      EXPECT_NE(script.find("IS ''" + PendingMarkOf(schema) + "''"), std::string::npos) << script;
      EXPECT_NE(PendingMarkOf(TableSchema(fields, Layout::kLoad, text, "RECNO")), PendingMarkOf(schema));
    }
  }
}

// The server reads at most about 100 characters as a date, and the script's
// messages stop it by being read as one: with the longest table name and
// counts of ten digits, every message fits.
TEST(LoadScript, MessagesFitWhatTheServerReads) {
  const std::string name(27, 'N');
  const std::string script = LoadScript(TableSchema({MakeField("A", 'C', 1)}, Layout::kLoad), "/d.dat", name, 4294967295u);
  size_t messages = 0;
  for (size_t at = script.find("stop = CAST("); at != std::string::npos; at = script.find("stop = CAST(", at + 1)) {
    std::string message = script.substr(at, script.find(" AS DATE);", at) - at);
    const size_t n = message.find("' || n || '");
    if (n != std::string::npos) message.replace(n, 11, "4294967295");  // the count the server read
    SCOPED_TRACE(message);
    EXPECT_LE(message.size() - std::string("stop = CAST(''").size(), 100u);
    ++messages;
  }
  EXPECT_EQ(messages, 8u);
}

}  // namespace

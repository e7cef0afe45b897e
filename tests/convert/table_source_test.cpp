// A table's source as every run opens it: each refusal, with the argument its
// line names and the file it is about; the memo file found, named or left
// out; a file that changes after it was opened.
#include "convert/table_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.h"
#include "table_builder.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

class Source : public testing::Test {
 protected:
  std::string P(const std::string& name) const { return (dir_.path() / name).string(); }
  // A FoxPro table with a memo field and its memo file, in the load layout.
  void WriteMemoTable() {
    TableBuilder b;
    b.Version(0xF5).Field("TITLE", 'C', 8).Field("NOTE", 'M', 10);
    MemoBuilder memo(MemoFormat::kFpt, 64);
    b.Record({"one", MemoPointer(memo.Add("a memo"))});
    WriteFile(P("m.dbf"), b.Build());
    WriteFile(P("m.fpt"), memo.Build());
  }
  SourceJob Load(const std::string& table) const {
    SourceJob job;
    job.table = P(table);
    job.options.layout = Layout::kLoad;
    job.options.load_table = "T";
    return job;
  }
  TempDir dir_;
};

// Every refusal of the source: the line the file modes print (its argument,
// if any, and its message), and the file it is about.
TEST_F(Source, RefusalsNameTheirArgumentAndFile) {
  WriteMemoTable();
  TableBuilder plain;
  plain.Field("NAME", 'C', 8).Record({"x"});
  constexpr uint8_t kChineseGbk = 0x4D;  // a double-byte page, which only UTF8 and GBK hold
  ASSERT_EQ(CodePageOfDriver(kChineseGbk), CodePage::k936);
  WriteFile(P("w.dbf"), SetByte(plain.Build(), kHeaderLanguageDriver, kChineseGbk));
  constexpr uint8_t kUnknownDriver = 0xEE;
  ASSERT_FALSE(CodePageOfDriver(kUnknownDriver));
  WriteFile(P("u.dbf"), SetByte(plain.Build(), kHeaderLanguageDriver, kUnknownDriver));
  WriteFile(P("junk.dbf"), "no table here");
  const std::string unknown_line =
      std::string(msg::kUnknownDriverStart.ru) + "0xEE" + msg::kUnknownDriverEnd.ru;

  struct Case {
    const char* what;
    SourceJob job;
    std::optional<std::string> argument;
    std::string message, file;
  };
  SourceJob missing = Load("none.dbf");
  SourceJob junk = Load("junk.dbf");
  SourceJob charset = Load("w.dbf");
  charset.options.charset = CodePageOfCharset("WIN1252");
  SourceJob strict = Load("u.dbf");
  strict.strict = true;
  SourceJob no_memo_file = Load("m.dbf");
  fs::copy_file(P("m.dbf"), P("alone.dbf"));
  no_memo_file.table = P("alone.dbf");
  SourceJob named_memo = Load("m.dbf");
  named_memo.memo = P("gone.fpt");
  const std::vector<Case> cases = {
      {"no table file", missing, P("none.dbf"), "File not found", P("none.dbf")},
      {"no table", junk, std::nullopt, msg::kNotDbf.ru, P("junk.dbf")},
      {"--charset", charset, "WIN1252", msg::kCharsetCannotHold.ru, P("w.dbf")},
      {"--strict", strict, std::nullopt, unknown_line, P("u.dbf")},
      {"no memo file", no_memo_file, P("alone.fpt"), msg::kNoMemoFile.ru, P("alone.fpt")},
      {"--memo", named_memo, P("gone.fpt"), "File not found", P("gone.fpt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableSource source;
    auto opened = source.Open(c.job);
    const SourceRefusal* refused = std::get_if<SourceRefusal>(&opened);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->refusal.argument, c.argument);
    EXPECT_EQ(refused->refusal.message, c.message);
    EXPECT_EQ(refused->file, c.file);
    EXPECT_TRUE(source.Warnings().Lines().empty());  // --strict's warning is its refusal
  }
  // Without --strict the warning goes with the table.
  strict.strict = false;
  TableSource source;
  auto opened = source.Open(strict);
  ASSERT_TRUE(std::holds_alternative<OpenedTable>(opened));
  EXPECT_EQ(source.Warnings().Lines(), std::vector<std::string>{unknown_line});
}

// The memo file: the one beside the table, the one --memo names, or with
// --no-memo none; the inputs are the files opened.
TEST_F(Source, MemoFileFoundNamedOrLeftOut) {
  WriteMemoTable();
  fs::copy_file(P("m.fpt"), P("other.FPT"));
  struct Case {
    const char* memo;
    bool no_memo;
    std::string opened;  // the memo file's name; empty: none
  };
  for (const Case& c : std::vector<Case>{{"", false, P("m.fpt")}, {"other.FPT", false, P("other.FPT")},
                                         {"", true, ""}}) {
    SCOPED_TRACE(c.opened);
    SourceJob job = Load("m.dbf");
    if (*c.memo != '\0') job.memo = P(c.memo);
    job.no_memo = c.no_memo;
    TableSource source;
    auto opened = source.Open(job);
    ASSERT_TRUE(std::holds_alternative<OpenedTable>(opened));
    EXPECT_EQ(source.MemoName(), c.opened);
    EXPECT_EQ(source.Memo() != nullptr, !c.opened.empty());
    EXPECT_EQ(source.MemosLeftOut(), c.no_memo);
    EXPECT_EQ(source.Inputs().size(), c.opened.empty() ? 1u : 2u);
    if (!c.opened.empty()) {
      EXPECT_EQ(source.MemoFileFormat(), MemoFormat::kFpt);
    }
    EXPECT_NO_THROW(source.CheckUnchanged());
  }
}

// A table or memo file written to after Open: CheckUnchanged fails with the
// run's message; the other file's change is seen just the same.
TEST_F(Source, ChangedFilesAreSeen) {
  for (const char* changed : {"m.dbf", "m.fpt"}) {
    SCOPED_TRACE(changed);
    WriteMemoTable();
    TableSource source;
    auto opened = source.Open(Load("m.dbf"));
    ASSERT_TRUE(std::holds_alternative<OpenedTable>(opened));
    WriteFile(P(changed), ReadFile(P(changed)) + "more");
    try {
      source.CheckUnchanged();
      ADD_FAILURE() << "no failure";
    } catch (const Failure& e) {
      EXPECT_EQ(e.Message(), msg::kTableChanged.ru);
    }
  }
}

}  // namespace

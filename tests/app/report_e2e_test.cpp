// The report as the user meets it: its lines on standard error after the
// final line, the JSON file, and --strict, which writes the JSON and leaves
// the previous outputs.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/messages.h"
#include "table_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;

namespace {

std::string Lines(const std::vector<std::string>& utf8) {
  std::string out;
  for (const std::string& line : utf8) out += Dos(line) + "\r\n";
  return out;
}

TEST(Report, EndToEnd) {
  TempDir dir;
  TableBuilder b;
  b.Field("PRICE", 'N', 8, 2).Field("NAME", 'C', 5);
  b.Record({"12.50", Dos("Иван")}).Record({"***", "b"}).Record({"7", "c"}, '*');
  WriteFile(dir.path() / "t.dbf", b.Build());
  fs::permissions(dir.path(), static_cast<fs::perms>(0755));  // a folder the server could read
  RunResult r = RunTool({"--load", "T", "--report", "r.json", "t.dbf", "t.dat", "t.sql"}, dir.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, Lines({"! Процесс завершен."}));
  EXPECT_EQ(r.err, Lines({"Перенесено не все:",
                          "  поле PRICE: не прочитано значений: 1, вместо них NULL; записи: 2 \"***\"",
                          "  удаленных записей не перенесено: 1"}));
  EXPECT_NE(ReadFile(dir.path() / "r.json").find("\"not_read\": 1"), std::string::npos);
  // The packed layout reports nothing.
  r = RunTool({"--threads", "1", "t.dbf", "t.dat", "t.sql"}, dir.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  // --strict refuses; the outputs stay as they were, the report is written.
  WriteFile(dir.path() / "t.dat", "previous data");
  WriteFile(dir.path() / "t.sql", "previous script");
  fs::remove(dir.path() / "r.json");
  r = RunTool({"--strict", "--load", "T", "--report", "r.json", "t.dbf", "t.dat", "t.sql"}, dir.path());
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Lines({"? Значение не прочитано (--strict): запись 2, поле PRICE: \"***\""}));
  EXPECT_EQ(ReadFile(dir.path() / "t.dat"), "previous data");
  EXPECT_EQ(ReadFile(dir.path() / "t.sql"), "previous script");
  EXPECT_NE(ReadFile(dir.path() / "r.json").find("\"not_read\": 1"), std::string::npos);
  // On standard output the JSON comes alone; every line goes to standard error.
  if (!WindowsBuild()) {
    r = RunTool({"--aligned", "--report", "/dev/stdout", "t.dbf", "t.dat", "t.sql"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("{\n  \"table\": \"t.dbf\",\n  \"layout\": \"aligned\"", 0), 0u) << r.out;
    EXPECT_EQ(r.err.rfind(Lines({"! Процесс завершен.", "Перенесено не все:"}), 0), 0u);
  }
}

// A report named as the script would write over it: refused like any output
// that is another output, with --strict or without, before anything is
// written; the previous files stay as they were and no temporary is left.
TEST(Report, ReportThatIsTheScriptIsRefused) {
  TempDir dir;
  TableBuilder b;
  b.Field("PRICE", 'N', 8, 2).Record({"***"});
  WriteFile(dir.path() / "t.dbf", b.Build());
  std::vector<std::string> names = {"t.sql", "./t.sql"};
  if (!WindowsBuild()) {
    fs::create_symlink("t.sql", dir.path() / "link.sql");
    names.push_back("link.sql");
  }
  for (const std::string& name : names) {
    for (bool strict : {true, false}) {
      SCOPED_TRACE(name + (strict ? " --strict" : ""));
      WriteFile(dir.path() / "t.dat", "previous data");
      WriteFile(dir.path() / "t.sql", "previous script");
      std::vector<std::string> args = {"--aligned", "--report", name, "t.dbf", "t.dat", "t.sql"};
      if (strict) args.insert(args.begin(), "--strict");
      RunResult r = RunTool(args, dir.path());
      EXPECT_EQ(r.code, 99);
      EXPECT_EQ(r.out, Dos(msg::kGuardOpen.ru) + name + msg::kGuardClose.ru + Dos(msg::kSameAsData.ru) + "\r\n");
      EXPECT_EQ(ReadFile(dir.path() / "t.dat"), "previous data");
      EXPECT_EQ(ReadFile(dir.path() / "t.sql"), "previous script");
      for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("dbfext-"), std::string::npos) << entry.path();
    }
  }
}

}  // namespace

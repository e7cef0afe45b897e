// The end-to-end tests' shared part: the built program run in a temporary
// folder (the Tool fixture), the lines it prints as the tests expect them
// (code page 866, CR LF: the tool runs in the C locale), and the small
// People table with the data file and script it gives.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "iconv_text.h"
#include "table_builder.h"
#include "tool_runner.h"

namespace e2e_test {

namespace fs = std::filesystem;

inline std::string Line(const std::string& utf8) { return Dos(utf8) + "\r\n"; }
inline std::string Guarded(const std::string& arg, const std::string& message) {
  return Dos(msg::kGuardOpen.ru) + arg + msg::kGuardClose.ru + Dos(message) + "\r\n";
}
inline std::string Report(const std::string& kind, const std::string& message) {
  return msg::kFailureStart.ru + kind + msg::kFailureModule.ru + ModuleName() + msg::kFailureAddress.ru + "\r\n" + message +
         "\r\n\r\n";
}
inline const std::string kDone = Line(msg::kDone.ru);
inline const std::string kNotDbf = Line(msg::kNotDbf.ru);

inline TableBuilder People() {
  TableBuilder b;
  b.Field("NAME", 'C', 5).Field("FLAG", 'L', 1).Field("AGE", 'N', 3).Field("SUM", 'N', 8, 2);
  b.Record({Dos("Иван"), "T", "42", "12.50"});
  b.Record({"ABCDE", "F", "7", "-99.99"}, '*');
  return b;
}
inline const std::string kPeopleData = U16(5) + "\xC8\xE2\xE0\xED " + U16(42) + U32(1250) +
                                       U16(5) + "ABCDE" + U16(7) + U32(static_cast<uint32_t>(-9999));
inline const std::string kPeopleScript =
    "Create table et\r\nExternal File 'p.dat' (\r\n"
    "  \"NAME\"         VarChar(5),\r\n"
    "  \"AGE\"          Numeric(3,0),\r\n"
    "  \"SUM\"          Numeric(8,2)\r\n);\r\n";

class Tool : public testing::Test {
 protected:
  fs::path P(const std::string& name) const { return dir_.path() / name; }
  void Put(const std::string& name, const std::string& bytes) const { WriteFile(P(name), bytes); }
  std::string Get(const std::string& name) const { return ReadFile(P(name)); }
  bool Has(const std::string& name) const { return fs::exists(fs::symlink_status(P(name))); }
  RunResult Run(const std::vector<std::string>& args) const { return RunTool(args, dir_.path()); }

  // p.dbf with `arg` as the data file: refused at its open step, no script.
  void ExpectDataRefused(const std::string& arg, const std::string& message) const {
    RunResult r = Run({"p.dbf", arg, "p.sql"});
    EXPECT_EQ(r.out, Guarded(arg, message));
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.sql"));
  }
  // p.dbf with `arg` as the script: refused at its open step; the data file
  // and its script are one pair, so the data file keeps what it held.
  void ExpectScriptRefused(const std::string& arg, const std::string& message) const {
    Put("p.dat", "previous data");
    RunResult r = Run({"p.dbf", "p.dat", arg});
    EXPECT_EQ(r.out, Guarded(arg, message));
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(Get("p.dat"), "previous data");
  }

  TempDir dir_;
};

}  // namespace e2e_test

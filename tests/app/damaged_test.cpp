// A catalogue of damaged and hostile tables, each with the outcome the tool
// must give: console bytes, exit code, the data file it leaves (if any), and
// the table file byte for byte as it was.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "base/messages.h"
#include "table_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string kDone = Dos(msg::kDone.ru) + "\r\n";
const std::string kNotDbf = Dos(msg::kNotDbf.ru) + "\r\n";

struct Case {
  std::string name;
  std::string table;
  std::string out;                  // standard output
  int code;
  std::optional<std::string> data;  // the data file, or none at all
  std::string err = "";             // standard error
};

// Standard error of a table whose file holds `missing` records fewer than its
// header counts.
std::string Missing(uint64_t missing) {
  return Dos(msg::kReportTitle.ru) + "\r\n" + Dos(msg::kReportMissing.ru) + std::to_string(missing) + "\r\n";
}

std::string Text(const std::string& s) { return U16(static_cast<uint16_t>(s.size())) + s; }

std::vector<Case> Catalogue() {
  std::vector<Case> cases;
  TableBuilder good;
  good.Field("NAME", 'C', 4).Field("N", 'N', 5, 1);
  good.Record({"abcd", "12.5"}).Record({"efgh", "-1.0"}).Record({"ijkl", "7"});
  const std::string table = good.Build();
  const std::string data = Text("abcd") + U32(125) + Text("efgh") + U32(static_cast<uint32_t>(-10)) +
                           Text("ijkl") + U32(7);
  const size_t records_at = good.DataOffset();

  cases.push_back({"intact", table, kDone, 0, data});
  cases.push_back({"empty file", "", kNotDbf, 99, std::nullopt});
  for (size_t n : {1u, 2u, 4u, 12u, 31u}) cases.push_back({std::to_string(n) + " bytes", Cut(table, n), kNotDbf, 99, std::nullopt});
  cases.push_back({"header only", Cut(table, 32), kNotDbf, 99, std::nullopt});
  cases.push_back({"descriptors cut in the middle", Cut(table, 32 + 32 + 10), kNotDbf, 99, std::nullopt});
  cases.push_back({"no terminator, then the end", Cut(table, 32 + 64), kNotDbf, 99, std::nullopt});
  cases.push_back({"terminator is the last byte", Cut(table, records_at), kDone, 0, "", Missing(3)});
  // With the terminator byte damaged the first record is read as a descriptor
  // and the reading goes on until the file ends inside a block.
  cases.push_back({"terminator damaged", SetByte(table, records_at - 1, ' '), kNotDbf, 99, std::nullopt});
  cases.push_back({"record length 0", TableBuilder(good).RecordLength(0).Build(), kDone, 0, "", Missing(3)});
  cases.push_back({"record count 0", TableBuilder(good).RecordCount(0).Build(), kDone, 0, ""});
  cases.push_back(
      {"record count above the records", TableBuilder(good).RecordCount(1000).Build(), kDone, 0, data, Missing(997)});
  cases.push_back({"record count 2^31", TableBuilder(good).RecordCount(0x80000000u).Build(), kDone, 0, ""});
  cases.push_back({"record count 2^32-1", TableBuilder(good).RecordCount(0xFFFFFFFFu).Build(), kDone, 0, ""});
  cases.push_back({"data cut inside a record", Cut(table, records_at + 10 + 10 + 5), kDone, 0,
                   Text("abcd") + U32(125) + Text("efgh") + U32(static_cast<uint32_t>(-10)), Missing(1)});
  {
    // Records of 6 bytes where the fields need 10: the fields' missing bytes are blanks.
    TableBuilder b;
    b.Field("NAME", 'C', 4).Field("N", 'N', 5, 1).RecordLength(6).RawRecord(" abcd1").RawRecord(" efgh2");
    cases.push_back({"record shorter than its fields", b.Build(), kDone, 0,
                     Text("abcd") + U32(1) + Text("efgh") + U32(2)});
  }
  {
    TableBuilder b;
    b.Field("NAME", 'C', 4).RecordLength(8).RawRecord(" abcdXYZ").RawRecord(" efghXYZ");
    cases.push_back({"record longer than its fields", b.Build(), kDone, 0, Text("abcd") + Text("efgh")});
  }
  {
    TableBuilder b;
    b.Field("Z", 'C', 0).Field("W", 'C', 255).Field("N0", 'N', 0).Record({"", std::string(255, 'w'), ""});
    cases.push_back({"widths 0 and 255", b.Build(), kDone, 0, U16(0) + Text(std::string(255, 'w')) + U16(0xFFFF)});
  }
  {
    TableBuilder b;
    std::string record = " ";
    std::string expected;
    for (int i = 0; i < 1200; ++i) {
      b.Field("F" + std::to_string(i), 'C', 1);
      record += static_cast<char>('a' + i % 26);
      expected += Text(std::string(1, static_cast<char>('a' + i % 26)));
    }
    b.RecordLength(static_cast<uint16_t>(record.size())).RawRecord(record);
    cases.push_back({"1200 fields", b.Build(), kDone, 0, expected});
  }
  {
    TableBuilder b;
    b.Field(std::string("\0\x01\x1F\"'", 5), 'C', 1).Field("A\"B\x7F", 'C', 1).Record({"x", "y"});
    cases.push_back({"NUL, control bytes and quotes in names", b.Build(), kDone, 0, Text("x") + Text("y")});
  }
  {
    TableBuilder b;
    b.Field("N", 'N', 10, 2);
    for (const char* v : {"1234567890", "12345.6789", "abc", "--5", "1e9", "\x01\x02", "$7FFFFFFF", "  .  "})
      b.Record({v});
    cases.push_back({"digits-only and garbage numbers", b.Build(), kDone, 0,
                     U32(1234567890) + U32(123456789) + U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + U32(0xFFFFFFFF) +
                         U32(0xFFFFFFFF) + U32(0x7FFFFFFF) + U32(0xFFFFFFFF)});
  }
  // Tolerances of what real writers do: the records start where the header
  // length says, and a line feed may end the descriptors.
  cases.push_back({"Clipper: 0x0D 0x00 before the records",
                   TableBuilder(good).ExtraHeaderBytes(std::string(1, '\0')).Build(), kDone, 0, data});
  cases.push_back({"FoxPro: a 263-byte block before the records",
                   TableBuilder(good).ExtraHeaderBytes(std::string(263, '\0')).Build(), kDone, 0, data});
  cases.push_back({"line feed ends the descriptors", SetByte(table, records_at - 1, kDescriptorsEndLineFeed), kDone,
                   0, data});
  cases.push_back({"header length past the end of the file", TableBuilder(good).HeaderLength(60000).Build(), kDone,
                   0, data});
  cases.push_back({"version 4", SetByte(table, 0, 4), Dos(msg::kNotSupported.ru) + "\r\n", 99,
                   std::nullopt});
  cases.push_back({"version 0x83", SetByte(table, 0, 0x83), kNotDbf, 99, std::nullopt});
  return cases;
}

TEST(DamagedTables, Catalogue) {
  for (const Case& c : Catalogue()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.path() / "t.dbf", c.table);
    RunResult r = RunTool({"t.dbf", "t.dat", "t.sql"}, dir.path());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(ReadFile(dir.path() / "t.dbf"), c.table);
    if (c.data) {
      EXPECT_EQ(ReadFile(dir.path() / "t.dat"), *c.data);
      EXPECT_TRUE(fs::exists(dir.path() / "t.sql"));
    } else {
      EXPECT_FALSE(fs::exists(dir.path() / "t.dat"));
      EXPECT_FALSE(fs::exists(dir.path() / "t.sql"));
    }
  }
}

// Anything but a regular file is refused at the open step, without waiting.
TEST(DamagedTables, NotARegularFile) {
  TempDir dir;
  const fs::path socket_path = dir.path() / "sock";
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  mkfifo((dir.path() / "fifo").c_str(), 0644);
  for (const std::string name : {"fifo", "sock", "/dev/null", "/dev/zero", "."}) {
    if (name == "sock" && WindowsBuild()) continue;  // no such thing there
    SCOPED_TRACE(name);
    RunResult r = RunTool({name, "t.dat", "t.sql"}, dir.path());
    EXPECT_EQ(r.out, Dos(msg::kGuardOpen.ru) + name + msg::kGuardClose.ru + "File access denied\r\n");
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(fs::exists(dir.path() / "t.dat"));
  }
  close(s);
}

TEST(DamagedTables, NamesWithBlanksQuotesAndDashes) {
  TableBuilder b;
  b.Field("A", 'C', 2).Record({"ab"});
  // The outputs are named after the table, except for a table whose name is
  // no UTF-8: the script could not name such a data file in code page 866.
  for (const std::string name :
       {"my \"table\" 'x'.dbf", "-t.dbf", "--t.dbf", " t.dbf", "\xD0\x90\xD1\x8F.dbf", "\xC0\xFF.dbf"}) {
    // Windows file names hold no double quotes; non-ASCII bytes reach it
    // through the runner's code page.
    if (WindowsBuild() && (name[0] == 'm' || static_cast<unsigned char>(name[0]) >= 0x80)) continue;
    SCOPED_TRACE(name);
    TempDir dir;
    WriteFile(dir.path() / name, b.Build());
    const std::string out = name[0] == '\xC0' ? "out" : name;
    RunResult r = RunTool({"--", name, out + ".dat", out + ".sql"}, dir.path());
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(ReadFile(dir.path() / (out + ".dat")), Text("ab"));
  }
}

}  // namespace

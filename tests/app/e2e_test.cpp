// The built program, run in a temporary folder: console bytes, exit codes and
// the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/messages.h"
#include "base/trim.h"
#include "firebird/memo_pieces.h"
#include "iconv_text.h"
#include "table_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;

namespace {

std::string Line(const std::string& utf8) { return Dos(utf8) + "\r\n"; }
std::string Guarded(const std::string& arg, const std::string& message) {
  return Dos(msg::kGuardOpen.ru) + arg + msg::kGuardClose.ru + Dos(message) + "\r\n";
}
std::string Report(const std::string& kind, const std::string& message) {
  return msg::kFailureStart.ru + kind + msg::kFailureModule.ru + ModuleName() + msg::kFailureAddress.ru + "\r\n" + message +
         "\r\n\r\n";
}
const std::string kDone = Line(msg::kDone.ru);
const std::string kNotDbf = Line(msg::kNotDbf.ru);

TableBuilder People() {
  TableBuilder b;
  b.Field("NAME", 'C', 5).Field("FLAG", 'L', 1).Field("AGE", 'N', 3).Field("SUM", 'N', 8, 2);
  b.Record({Dos("Иван"), "T", "42", "12.50"});
  b.Record({"ABCDE", "F", "7", "-99.99"}, '*');
  return b;
}
const std::string kPeopleData = U16(5) + "\xC8\xE2\xE0\xED " + U16(42) + U32(1250) +
                                U16(5) + "ABCDE" + U16(7) + U32(static_cast<uint32_t>(-9999));
const std::string kPeopleScript =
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

TEST_F(Tool, CompleteRun) {
  Put("p.dbf", People().Build());
  RunResult r = Run({"p.dbf", "p.dat", "p.sql"});
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Get("p.dat"), kPeopleData);
  EXPECT_EQ(Get("p.sql"), kPeopleScript);
}

TEST_F(Tool, ReadOnlyTableConvertsAndStaysAsItWas) {
  const std::string table = People().Build();
  Put("p.dbf", table);
  fs::permissions(P("p.dbf"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunResult r = Run({"p.dbf", "p.dat", "p.sql"});
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Get("p.dbf"), table);
  EXPECT_EQ(Get("p.dat"), kPeopleData);
}

TEST_F(Tool, ReplacesExistingOutputs) {
  Put("p.dbf", People().Build());
  Put("p.dat", std::string(1000, 'x'));
  Put("p.sql", std::string(1000, 'y'));
  EXPECT_EQ(Run({"p.dbf", "p.dat", "p.sql"}).code, 0);
  EXPECT_EQ(Get("p.dat"), kPeopleData);
  EXPECT_EQ(Get("p.sql"), kPeopleScript);
}

TEST_F(Tool, TableOpenFailures) {
  fs::create_directory(P("folder"));
  mkfifo(P("fifo").c_str(), 0644);
  struct Case {
    std::string arg;
    std::string message;
    bool posix_only;  // an empty argument cannot be given on Windows; long names fail otherwise there
  };
  const Case cases[] = {
      {"missing.dbf", "File not found", false},
      {"", "File not found", true},
      {"no/such/dir/x.dbf", "Invalid filename", false},
      {"folder", "File access denied", false},
      {"fifo", "File access denied", false},  // refused without waiting for a writer
      {std::string(5000, 'n'), "Invalid filename", true},
  };
  for (const Case& c : cases) {
    if (c.posix_only && WindowsBuild()) continue;
    SCOPED_TRACE(c.arg.substr(0, 40));
    RunResult r = Run({c.arg, "p.dat", "p.sql"});
    EXPECT_EQ(r.out, Guarded(c.arg, c.message));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.dat"));
    EXPECT_FALSE(Has("p.sql"));
  }
}

TEST_F(Tool, VersionByte) {
  const std::string table = People().Build();
  struct Case {
    std::string bytes;
    std::string out;
  };
  const Case cases[] = {
      {SetByte(table, 0, 4), Line(msg::kNotSupported.ru)},
      {SetByte(table, 0, 0x83), kNotDbf},
      {SetByte(table, 0, 0x8B), kNotDbf},
      {SetByte(table, 0, 0xF5), kNotDbf},
      {SetByte(table, 0, 0x30), kNotDbf},
      {"", kNotDbf},
      {std::string(1, '\x04'), Line(msg::kNotSupported.ru)},
      {Cut(table, 60), kNotDbf},  // ends inside the descriptors
      {Cut(table, 20), kNotDbf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    Put("t.dbf", c.bytes);
    RunResult r = Run({"t.dbf", "p.dat", "p.sql"});
    EXPECT_EQ(r.out, c.out) << r.err;
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.dat"));
    EXPECT_FALSE(Has("p.sql"));
    EXPECT_EQ(Get("t.dbf"), c.bytes);
  }
}

TEST_F(Tool, MissingDataFileName) {
  Put("p.dbf", People().Build());
  if (WindowsBuild()) {
    // On Windows a pair of double quotes at the start of an argument is
    // skipped: the script's name becomes the data file's, and the script's is missing.
    RunResult r = Run({"p.dbf", "", "p.sql"});
    EXPECT_EQ(r.out, Guarded("", msg::kNoScriptName.ru));
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(Get("p.sql"), kPeopleData);
    fs::remove(P("p.sql"));
  }
  for (const std::string& arg : {std::string(""), std::string("   "), std::string(" \t ")}) {
    if (arg.empty() && WindowsBuild()) continue;
    RunResult r = Run({"p.dbf", arg, "p.sql"});
    EXPECT_EQ(r.out, Guarded(arg, msg::kNoDataName.ru)) << r.err;
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.sql"));
  }
  EXPECT_EQ(Run({"p.dbf"}).out, Guarded("", msg::kNoDataName.ru));
}

TEST_F(Tool, MissingScriptNameLeavesACompleteDataFile) {
  Put("p.dbf", People().Build());
  for (const std::string& arg : {std::string(""), std::string("  ")}) {
    RunResult r = Run({"p.dbf", "p.dat", arg});
    EXPECT_EQ(r.out, Guarded(arg, msg::kNoScriptName.ru));
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(Get("p.dat"), kPeopleData);
    fs::remove(P("p.dat"));
    if (WindowsBuild()) break;  // no empty argument there
  }
  EXPECT_EQ(Run({"p.dbf", "p.dat"}).code, 99);
  EXPECT_EQ(Get("p.dat"), kPeopleData);
}

TEST_F(Tool, OutputOpenFailures) {
  Put("p.dbf", People().Build());
  fs::create_directory(P("folder"));
  for (const auto& [arg, message] : std::vector<std::pair<std::string, std::string>>{
           {"no/dir/p.dat", "Invalid filename"}, {"folder", "File access denied"}}) {
    ExpectDataRefused(arg, message);
    ExpectScriptRefused(arg, message);
  }
}

// Naming the table (or the data file just written) as an output would destroy
// it; the open step refuses before anything is created or cut.
TEST_F(Tool, OutputThatIsTheTableOrTheDataFile) {
  const std::string table = People().Build();
  Put("p.dbf", table);
  fs::create_symlink("p.dbf", P("link.dbf"));
  fs::create_hard_link(P("p.dbf"), P("hard.dbf"));
  const std::string same_table = msg::kSameAsTable.ru;
  for (const char* name : {"p.dbf", "./p.dbf", "link.dbf", "hard.dbf"}) {
    SCOPED_TRACE(name);
    ExpectDataRefused(name, same_table);
    ExpectScriptRefused(name, same_table);
    EXPECT_EQ(Get("p.dbf"), table);
  }
  fs::create_symlink("p.dat", P("link.dat"));
  ExpectScriptRefused("link.dat", msg::kSameAsData.ru);
  EXPECT_EQ(Get("p.dbf"), table);
}

TEST_F(Tool, DevicesAreFineAsOutputs) {
  Put("p.dbf", People().Build());
  RunResult r = Run({"p.dbf", "/dev/null", "/dev/null"});
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.code, 0);
}

TEST_F(Tool, FullDiskEndsWithTheReport) {
  const std::string table = People().Build();
  Put("p.dbf", table);
  RunResult r = Run({"p.dbf", "/dev/full", "p.sql"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Report("EInOutError", "Disk full."));
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(Has("p.sql"));

  // The script fails: the data file is not given its name either.
  r = Run({"p.dbf", "p.dat", "/dev/full"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Report("EInOutError", "Disk full."));
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(Has("p.dat"));
  EXPECT_EQ(Get("p.dbf"), table);
}

// The chunk buffer of a table with 1000 records of 65,535 bytes takes 64 MB;
// with less address space than that the run ends with the report.
TEST_F(Tool, OutOfMemoryEndsWithTheReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs the address space this test takes away";
#endif
  if (WindowsBuild()) GTEST_SKIP() << "an address-space limit is a POSIX matter";
  TableBuilder b;
  b.Field("A", 'C', 255).RecordLength(65535).RecordCount(1000).EofMarker(false);
  Put("big.dbf", b.Build());
  fs::resize_file(P("big.dbf"), b.DataOffset() + 65535ull * 1000);  // sparse: zero records
  const std::string table = Get("big.dbf");
  RunOptions options;
  options.limit_as = 40LL << 20;
  RunResult r = RunTool({"big.dbf", "big.dat", "big.sql"}, dir_.path(), options);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Report("EOutOfMemory", "Out of memory."));
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(Has("big.dat"));
  EXPECT_EQ(Get("big.dbf"), table);
  EXPECT_EQ(Run({"big.dbf", "big.dat", "big.sql"}).code, 0);  // with room enough it converts
}

// Standard output is a pipe nobody reads any more (dbfext --help | head -1):
// the help and the tool's lines end quietly, as in every Unix tool, and the
// exit code is the run's; data written to standard output that the reader did
// not take is a failure, reported on standard error, and no output is left.
TEST_F(Tool, ClosedPipeEndsLinesQuietlyButNotData) {
  if (WindowsBuild()) GTEST_SKIP() << "pipes and signals are a POSIX matter";
  Put("p.dbf", People().Build());
  RunOptions gone;
  gone.stdout_reader_gone = true;
  RunResult r = RunTool({"--help"}, dir_.path(), gone);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  r = RunTool({"p.dbf", "p.dat", "p.sql"}, dir_.path(), gone);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Get("p.dat"), kPeopleData);
  EXPECT_EQ(Get("p.sql"), kPeopleScript);
  r = RunTool({"p.dbf", "p.dat"}, dir_.path(), gone);  // a refusal's line
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.err, "");

  fs::remove(P("p.dat"));
  fs::remove(P("p.sql"));
  r = RunTool({"p.dbf", "/dev/stdout", "p.sql"}, dir_.path(), gone);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, Report("EInOutError", "I/O error 32."));
  EXPECT_FALSE(Has("p.sql"));
}

TEST_F(Tool, NamesStandInTheScriptAsTheyWereGiven) {
  Put("p.dbf", People().Build());
  // The script is code page 866 text: a name in UTF-8 stands in it in code
  // page 866.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"it's.dat", "it''s.dat"}, {" p.dat ", " p.dat "}, {"-p.dat", "-p.dat"}, {"Данные.dat", Dos("Данные.dat")}};
  for (const auto& [name, literal] : names) {
    // Windows drops trailing blanks from file names, and the bytes of a name
    // reach it through the runner's code page.
    if (WindowsBuild() && (name[0] == ' ' || static_cast<unsigned char>(name[0]) >= 0x80)) continue;
    SCOPED_TRACE(name);
    RunResult r = Run({"--", "p.dbf", name, "p.sql"});  // a name may start with '-' after "--"
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(Get(name), kPeopleData);
    EXPECT_EQ(Get("p.sql").substr(0, 17 + 15 + literal.size() + 5),
              "Create table et\r\nExternal File '" + literal + "' (\r\n");
  }
}

// A data file name that code page 866 cannot write (a character it lacks, or
// bytes that are no UTF-8) would reach the server as another name: refused
// before any file is made.
TEST_F(Tool, DataNameTheScriptCannotWriteIsRefused) {
  if (WindowsBuild()) GTEST_SKIP() << "names reach Windows through the runner's code page";
  Put("p.dbf", People().Build());
  for (const std::string name : {"数.dat", "\xE9\xF6.dat"}) {
    for (const char* layout : {"--aligned", "--threads=1", "--load=P"}) {
      SCOPED_TRACE(name + " " + layout);
      RunResult r = Run({layout, "p.dbf", name, "p.sql"});
      EXPECT_EQ(r.out, Guarded(name, msg::kDataNameNotCp866.ru));
      EXPECT_EQ(r.code, 99);
      EXPECT_FALSE(Has(name));
      EXPECT_FALSE(Has("p.sql"));
    }
  }
}

TEST_F(Tool, OptionsHelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    RunResult r = Run({"p.dbf", option});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(Dos("Вызов: dbfext [ключи] таблица.dbf данные.dat запрос.sql") + "\r\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("--aligned"), std::string::npos);
    EXPECT_FALSE(Has("p.dat"));
  }
  RunResult r = Run({"--version"});
  EXPECT_EQ(r.out, "dbfext " DBFEXT_VERSION "\r\n");
  EXPECT_EQ(r.code, 0);

  // An unknown option is refused with --help and --version too.
  for (const char* option : {"--version", "--help"}) {
    r = Run({option, "--bogus"});
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(r.out.rfind(Dos("? \"--bogus\" - "), 0), 0u) << r.out;
  }

  // After "--" an option's name is a file name.
  r = Run({"--", "--help", "p.dat", "p.sql"});
  EXPECT_EQ(r.out, Guarded("--help", "File not found"));
  EXPECT_EQ(r.code, 99);
}

// The command line's own mistakes: an argument past the three names is
// refused by name before any file is touched; no argument at all gets the
// line of the missing table and then the usage; the help's isql example goes
// through the server (localhost:), as the README asks.
TEST_F(Tool, CommandLineMistakes) {
  Put("p.dbf", People().Build());
  RunResult r = Run({"p.dbf", "p.dat", "p.sql", "d"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Guarded("d", msg::kExtraArgument.ru));
  EXPECT_FALSE(Has("p.dat"));
  EXPECT_FALSE(Has("p.sql"));
  r = Run({});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Guarded("", "File not found") + Line(msg::kUsage.ru));
  // An empty name is a name: no usage line. On Windows an empty argument
  // cannot be given (SplitCommandLine), and the command line holds nothing.
  r = Run({""});
  EXPECT_EQ(r.out, Guarded("", "File not found") + (WindowsBuild() ? Line(msg::kUsage.ru) : ""));
  const std::string help = Run({"--help"}).out;
  EXPECT_NE(help.find(Dos("isql-fb -b -ch DOS866 -i запрос.sql localhost:/путь/база.fdb")), std::string::npos);
  EXPECT_EQ(help.find(Dos(" база.fdb")), std::string::npos);
}

// The version and the options agree between the program, its man page and
// the README.
TEST_F(Tool, ManPageAndReadmeAgree) {
  const std::string version = "dbfext " DBFEXT_VERSION;
  EXPECT_EQ(Run({"--version"}).out, version + "\r\n");
  const std::string man = ReadFile(DBFEXT_MAN_PAGE);
  const std::string readme = ReadFile(fs::path(DBFEXT_SOURCE_DIR) / "README.md");
  EXPECT_NE(man.find(".TH DBFEXT 1 "), std::string::npos);
  EXPECT_NE(man.find("\"" + version + "\""), std::string::npos);
  EXPECT_NE(readme.find(version), std::string::npos);
  for (const char* message : {msg::kDone.en, msg::kDone.ru, msg::kNotDbf.en, msg::kNotSupported.en, msg::kNoDataName.en, msg::kNoScriptName.en,
                              msg::kSameAsTable.en, msg::kSameAsData.en, msg::kNoMemoFile.en, msg::kBadCodepage.en}) {
    EXPECT_NE(man.find(message), std::string::npos) << message;
  }
  const std::string help = Run({"--help"}).out;
  for (const char* option :
       {"--aligned", "--codepage", "--load", "--memo", "--no-memo", "--threads", "--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(help.find(option), std::string::npos);
    std::string in_man(option);
    for (size_t at = in_man.find('-'); at != std::string::npos; at = in_man.find('-', at + 2)) in_man.insert(at, "\\");
    EXPECT_NE(man.find(in_man), std::string::npos) << in_man;
    EXPECT_NE(readme.find(std::string("`") + option + "`"), std::string::npos);
  }
}

TEST_F(Tool, SampleTable) {
  fs::copy_file(fs::path(DBFEXT_SOURCE_DIR) / "examples" / "people.dbf", P("people.dbf"));
  RunResult r = Run({"people.dbf", "people.dat", "people.sql"});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(Get("people.sql"),
            "Create table et\r\nExternal File 'people.dat' (\r\n"
            "  \"NAME\"         VarChar(20),\r\n"
            "  \"CITY\"         VarChar(15),\r\n"
            "  \"AGE\"          Numeric(3,0),\r\n"
            "  \"SALARY\"       Numeric(10,2),\r\n"
            "  \"BORN\"         VarChar(8)\r\n);\r\n");
  // Decode the data file field by field and compare with the table's values.
  const std::string data = Get("people.dat");
  struct Row {
    std::string name, city;
    int32_t age, salary;
    std::string born;
  };
  auto Win = [](const std::string& utf8) {  // Windows-1251 via the translation table
    std::string s = Dos(utf8);
    for (char& c : s) c = static_cast<char>(kCp866ToWin1251[static_cast<uint8_t>(c)]);
    return s;
  };
  const Row rows[] = {
      {"Иванов Иван", "Москва", 42, 1250050, "19830115"},
      {"Петрова Анна", "Санкт-Петербург", 35, 9800000, "19890702"},
      {"Сидоров Пётр", "Казань", -7, -15025, "20010311"},
      {"Ёлкина Мария", "Новосибирск", 28, -1, "19960930"},
      {"Smith John", "London", 61, 25000075, "19640501"},
  };
  const size_t record = 2 + 20 + 2 + 15 + 2 + 4 + 2 + 8;
  ASSERT_EQ(data.size(), 5 * record);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + i * record;
    auto text = [&](size_t width) {
      EXPECT_EQ(GetU16(p), width);
      std::string s(reinterpret_cast<const char*>(p + 2), width);
      p += 2 + width;
      return Trim(s);
    };
    EXPECT_EQ(text(20), Win(rows[i].name));
    EXPECT_EQ(text(15), Win(rows[i].city));
    EXPECT_EQ(static_cast<int16_t>(GetU16(p)), rows[i].age);
    p += 2;
    EXPECT_EQ(static_cast<int32_t>(GetU32(p)), rows[i].salary);
    p += 4;
    EXPECT_EQ(text(8), rows[i].born);
  }
}

// The lines follow the locale, terminal or not: the language from LC_ALL,
// LC_MESSAGES, LANG (Russian for ru, uk, be, C, POSIX and none, English
// otherwise), the encoding from its character set (UTF-8 with LF; code page
// 866 with CR LF in C, POSIX and 866 locales); standard error alike. File names
// stay as they were given. Locales the system lacks are judged by their names.
TEST_F(Tool, LinesFollowTheLocale) {
  if (WindowsBuild()) GTEST_SKIP() << "a Windows console chooses its code page itself";
  Put("p.dbf", People().Build());
  Put("u.dbf", SetByte(People().Build(), kHeaderLanguageDriver, 0x69));  // a byte that names no code page
  enum Form { kRu866, kRuUtf8, kEnUtf8, kEn866 };
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    Form form;
  };
  const Case cases[] = {
      {{}, kRu866},  // LC_ALL=C
      {{{"LC_ALL", "POSIX"}}, kRu866},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LC_CTYPE", ""}, {"LANG", ""}}, kRu866},  // no locale at all
      {{{"LC_ALL", "C.UTF-8"}}, kRuUtf8},
      {{{"LC_ALL", ""}, {"LANG", "ru_RU.UTF-8"}}, kRuUtf8},
      {{{"LC_ALL", ""}, {"LANG", "uk_UA.utf8"}}, kRuUtf8},
      {{{"LC_ALL", ""}, {"LANG", "be_BY.UTF-8"}}, kRuUtf8},
      {{{"LC_ALL", ""}, {"LANG", "ru_RU.CP866"}}, kRu866},
      {{{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, kEnUtf8},
      {{{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8@euro"}}, kEnUtf8},
      {{{"LC_ALL", "th_TH.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, kEnUtf8},  // LC_ALL first
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "C"}}, kEn866},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "ru_RU.UTF-8"}, {"LANG", "fr_FR.UTF-8"}}, kRuUtf8},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& [name, value] : c.env) trace += name + "=" + value + " ";
    SCOPED_TRACE(trace);
    const bool english = c.form == kEnUtf8 || c.form == kEn866;
    const bool utf8 = c.form == kRuUtf8 || c.form == kEnUtf8;
    auto line = [&](const msg::Line& text, const std::string& rest = "") {
      const std::string chosen = std::string(english ? text.en : text.ru) + rest;
      return (utf8 ? chosen : Dos(chosen)) + (utf8 ? "\n" : "\r\n");
    };
    RunOptions options;
    options.env = c.env;
    RunResult r = RunTool({"p.dbf", "p.dat", ""}, dir_.path(), options);
    EXPECT_EQ(r.out, std::string("? \"\" - ") + line(msg::kNoScriptName));
    r = RunTool({"\xE9.dbf", "p.dat", "p.sql"}, dir_.path(), options);
    EXPECT_EQ(r.out, "? \"\xE9.dbf\" - File not found" + std::string(utf8 ? "\n" : "\r\n"));
    // Standard error: the warning of the unknown code page byte.
    r = RunTool({"--aligned", "u.dbf", "u.dat", "u.sql"}, dir_.path(), options);
    EXPECT_EQ(r.out, line(msg::kDone));
    EXPECT_EQ(r.err, line(msg::kUnknownDriverStart, "0x69" + std::string(english ? msg::kUnknownDriverEnd.en
                                                                                    : msg::kUnknownDriverEnd.ru)));
    const std::string help = RunTool({"--help"}, dir_.path(), options).out;
    EXPECT_NE(help.find(line(msg::kHelp[2])), std::string::npos) << help;
  }
  // A terminal gets the same as a file.
  EXPECT_EQ(RunOnTerminal({"p.dbf", "p.dat", ""}, dir_.path(), "C.UTF-8"),
            std::string(msg::kGuardOpen.ru) + msg::kGuardClose.ru + msg::kNoScriptName.ru + "\n");
  EXPECT_EQ(RunOnTerminal({"p.dbf", "p.dat", "p.sql"}, dir_.path(), "C"), kDone);
}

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

TEST_F(Tool, UnknownOptionIsRefusedBeforeAnyFile) {
  Put("p.dbf", People().Build());
  const std::string known =
      std::string(msg::kUnknownOption.ru) +
      " --aligned, --codepage N, --load NAME, --charset CS, --memo FILE, --no-memo, --threads N, --report FILE, "
      "--strict, --records-past-count, --into DATABASE, --user NAME, --password TEXT, --create, --replace, "
      "--append, --record-number NAME, --quiet, --help, -h, --version, --.";
  for (const std::string option : {"--algined", "-x", "--", "---"}) {
    if (option == "--") continue;  // the end of the options, not an option
    SCOPED_TRACE(option);
    RunResult r = Run({"p.dbf", "p.dat", "p.sql", option});
    EXPECT_EQ(r.out, Guarded(option, known));
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.dat"));
    EXPECT_FALSE(Has("p.sql"));
  }
  // A lone "-" and anything after "--" are names.
  EXPECT_EQ(Run({"--", "p.dbf", "-x", "-"}).out, kDone);
  EXPECT_TRUE(Has("-x"));
}

// With --aligned, a table the server cannot declare is refused after the
// table is read and before any output is made.
TEST_F(Tool, AlignedRefusesWhatTheServerCannotDeclare) {
  TableBuilder wide;
  for (int i = 0; i < 300; ++i) wide.Field("F" + std::to_string(i), 'C', 254);  // 300 * 256 bytes
  wide.RecordCount(0).EofMarker(false);
  std::string long_name;
  while (long_name.size() < 256) long_name += "ab/";
  long_name += "p.dat";
  struct Case {
    const char* name;
    std::string table;
    std::string data_name;
    std::string out;
  };
  const Case cases[] = {
      {"no fields", TableBuilder().Build(), "p.dat", Line(msg::kNoColumns.ru)},
      {"record image over 65535 bytes", wide.Build(), "p.dat", Line(msg::kRecordTooLong.ru)},
      {"data file name over 255 bytes", People().Build(), long_name, Guarded(long_name, msg::kDataNameTooLong.ru)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("t.dbf", c.table);
    RunResult r = Run({"--aligned", "t.dbf", c.data_name, "p.sql"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has(c.data_name));
    EXPECT_FALSE(Has("p.sql"));
    // The packed layout declares no such columns and converts them.
    if (c.data_name == "p.dat") {
      RunResult packed = Run({"t.dbf", c.data_name, "p.sql"});
      EXPECT_EQ(packed.out, kDone) << packed.err;
      fs::remove(P("p.dat"));
      fs::remove(P("p.sql"));
    }
  }
}

TEST_F(Tool, LoadNameIsAnIdentifier) {
  Put("p.dbf", People().Build());
  for (const std::string& name : {std::string("1people"), std::string("my table"), std::string(28, 'n'),
                                  std::string(""), std::string("people;drop")}) {
    if (name.empty() && WindowsBuild()) continue;  // no empty argument there
    SCOPED_TRACE(name);
    RunResult r = Run({"--load", name, "p.dbf", "p.dat", "p.sql"});
    EXPECT_EQ(r.out, Guarded(name, msg::kBadTableName.ru));
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.dat"));
    EXPECT_FALSE(Has("p.sql"));
  }
}

// --load goes with --aligned and --codepage, and names the data file by its
// absolute path.
TEST_F(Tool, LoadWithOtherOptions) {
  Put("p.dbf", People().Build());
  const std::string folder = WindowsBuild() ? "" : dir_.path().string() + "/";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--load", "people"}, {"--aligned", "--load=people"},
        {"--load", "people", "--codepage", "866", "--aligned"}}) {
    SCOPED_TRACE(testing::PrintToString(options));
    std::vector<std::string> args = options;
    for (const char* name : {"p.dbf", "p.dat", "p.sql"}) args.push_back(name);
    RunResult r = Run(args);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(r.code, 0);
    const std::string script = Get("p.sql");
    EXPECT_NE(script.find("\r\nCreate table \"PEOPLE_EXT\"\r\nExternal File '" + folder), std::string::npos) << script;
    EXPECT_NE(script.find("p.dat' (\r\n"), std::string::npos);
    EXPECT_NE(script.find("EXECUTE STATEMENT 'DROP TABLE \"PEOPLE_EXT\"';\r\n"), std::string::npos);
  }
}

// A load's data file that only its owner (and group) may read is one the
// server, running as a user of its own, cannot read: the run says so on
// standard error and finishes. The permission bits decide, whether the umask
// or a replaced file's own bits gave them.
TEST_F(Tool, LoadSaysWhenTheServerCannotReadTheDataFile) {
  if (WindowsBuild()) GTEST_SKIP() << "access lists, not permission bits, decide there";
  Put("p.dbf", People().Build());
  struct Case {
    mode_t umask_bits;
    int existing_mode;  // -1: no data file before the run
    int folder_mode;
    bool warned;
  };
  const Case cases[] = {{022, -1, 0755, false}, {077, -1, 0755, true},  {027, -1, 0755, true},
                        {022, 0600, 0755, true}, {077, 0644, 0755, false}, {022, -1, 0750, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask " << c.umask_bits << ", existing mode " << c.existing_mode
                                    << ", folder " << c.folder_mode);
    fs::permissions(dir_.path(), static_cast<fs::perms>(c.folder_mode));
    fs::remove(P("p.dat"));
    if (c.existing_mode >= 0) {
      Put("p.dat", "old");
      fs::permissions(P("p.dat"), static_cast<fs::perms>(c.existing_mode));
    }
    const mode_t old = umask(c.umask_bits);
    RunResult r = Run({"--load", "P", "p.dbf", "p.dat", "p.sql"});
    umask(old);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kDone);
    // The line comes first; the report of what was not carried may follow.
    EXPECT_EQ(r.err.rfind(Line(msg::kDataNotReadable.ru), 0) == 0, c.warned) << r.err;
    // The aligned layout is no load: nothing to say.
    r = Run({"--aligned", "p.dbf", "p.dat", "p.sql"});
    EXPECT_EQ(r.err, "");
  }
}

// A load of a table with memo fields reads the memo file beside the table
// (in any letter case) or the one --memo names, and writes the memo pieces
// beside the data file, with the pair; without a memo file it is refused,
// unless --no-memo loads the memos as NULL. The other layouts read no memos.
TEST_F(Tool, MemoFileOfALoad) {
  MemoBuilder memo(MemoFormat::kDbt);
  const uint64_t block = memo.Add(Dos("Заметка"));
  TableBuilder table;
  table.Version(0x83).Field("NAME", 'C', 5).Field("NOTE", 'M', 10);
  table.Record({"Ivan", MemoPointer(block)}).Record({"Anna", ""});
  Put("PEOPLE.DBF", table.Build());
  Put("PEOPLE.DBT", memo.Build());
  const std::vector<std::string> names = {"PEOPLE.DBF", "p.dat", "p.sql"};
  auto run = [&](std::vector<std::string> options) {
    options.insert(options.end(), names.begin(), names.end());
    return Run(options);
  };

  RunResult r = run({"--load", "P"});
  EXPECT_EQ(r.out, kDone);
  ASSERT_TRUE(Has("p.dat.memo"));
  EXPECT_EQ(Get("p.dat.memo").size(), kPieceRecordBytes);  // one memo, one piece
  EXPECT_NE(Get("p.sql").find("p.dat.memo' ("), std::string::npos);
  const std::string pieces = Get("p.dat.memo");

  // No memo file: refused before any output, naming the file looked for.
  fs::rename(P("PEOPLE.DBT"), P("kept.dbt"));
  Put("p.sql", "old script");
  r = run({"--load", "P"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Guarded("PEOPLE.DBT", msg::kNoMemoFile.ru));
  EXPECT_EQ(Get("p.sql"), "old script");
  EXPECT_EQ(Get("p.dat.memo"), pieces);
  // A memo file in another letter case, or named with --memo.
  if (!WindowsBuild()) {
    fs::copy_file(P("kept.dbt"), P("PEOPLE.dbt"));
    EXPECT_EQ(run({"--load", "P"}).out, kDone);
    fs::remove(P("PEOPLE.dbt"));
  }
  EXPECT_EQ(run({"--load", "P", "--memo", "kept.dbt"}).out, kDone);
  EXPECT_EQ(Get("p.dat.memo"), pieces);
  EXPECT_NE(Get("p.sql").find("\"P_MEM\"\r\nExternal File"), std::string::npos);
  r = run({"--load", "P", "--memo", "none.dbt"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out.rfind(Dos(msg::kGuardOpen.ru) + "none.dbt" + msg::kGuardClose.ru, 0), 0u) << r.out;
  // --no-memo: the memos NULL, the run says so; no pieces table in the
  // script (only the drop of one a failed load with memos left).
  r = run({"--load", "P", "--no-memo"});
  EXPECT_EQ(r.out, kDone);
  EXPECT_NE(r.err.find(Line(msg::kMemosLeftOut.ru)), std::string::npos) << r.err;
  EXPECT_EQ(Get("p.sql").find("\"P_MEM\"\r\nExternal File"), std::string::npos);
  EXPECT_EQ(Get("p.sql").find("p.dat.memo"), std::string::npos);
  // The aligned layout holds the block number, and needs no memo file.
  r = run({"--aligned"});
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.err, "");
  // The memo file is an input: no output may replace it.
  r = Run({"--load", "P", "--memo", "kept.dbt", "PEOPLE.DBF", "kept.dbt", "p.sql"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, Guarded("kept.dbt", msg::kSameAsTable.ru));
  EXPECT_EQ(Get("kept.dbt"), memo.Build());
  r = Run({"--load", "P", "--memo", "kept.dbt", "PEOPLE.DBF", "p.dat", "kept.dbt"});
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(Get("kept.dbt"), memo.Build());
  // The memo pieces go beside the data file: a device as the data file has none.
  if (!WindowsBuild()) {
    r = Run({"--load", "P", "--memo", "kept.dbt", "PEOPLE.DBF", "/dev/null", "p.sql"});
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(r.out, Guarded("/dev/null", msg::kPiecesNeedAFile.ru));
    EXPECT_FALSE(fs::exists("/dev/null.memo"));
  }
}

// --threads: any count writes the same files; anything but 1 to 256 is refused.
TEST_F(Tool, ThreadsOption) {
  TableBuilder b;
  b.Field("ID", 'C', 60).Field("N", 'N', 9, 2);
  for (int i = 0; i < 9000; ++i) b.Record({Dos("Запись ") + std::to_string(i), std::to_string(i) + ".25"});
  Put("t.dbf", b.Build());
  ASSERT_EQ(Run({"--threads", "1", "t.dbf", "one.dat", "one.sql"}).out, kDone);
  const std::string data = Get("one.dat");
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--threads", "2"}, {"--threads=7"}}) {
    SCOPED_TRACE(testing::PrintToString(options));
    std::vector<std::string> args = options;
    for (const char* name : {"t.dbf", "t.dat", "t.sql"}) args.push_back(name);
    EXPECT_EQ(Run(args).out, kDone);
    EXPECT_TRUE(Get("t.dat") == data);
  }
  for (const char* value : {"0", "257", "x", "1.5", "99999"}) {
    SCOPED_TRACE(value);
    RunResult r = Run({"--threads", value, "t.dbf", "p.dat", "p.sql"});
    EXPECT_EQ(r.out, Guarded(value, msg::kBadThreads.ru));
    EXPECT_EQ(r.code, 99);
    EXPECT_FALSE(Has("p.dat"));
  }
}

}  // namespace

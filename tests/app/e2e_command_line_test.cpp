// The built program's command line and console: names as they stand in the
// script, options, help and version, mistakes refused before any file, the
// man page and README, the sample table, and lines that follow the locale.
#include "base/trim.h"
#include "e2e_fixture.h"

namespace e2e_test {
namespace {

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
    // The main job first, then the file modes.
    EXPECT_NE(r.out.find(Dos("Вызов: dbfext --into база [ключи] таблица.dbf|папка...\r\n"
                             "       dbfext [ключи] таблица.dbf данные.dat запрос.sql\r\n")),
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

}  // namespace
}  // namespace e2e_test

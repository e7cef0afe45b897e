// The command line: options and positional arguments by the rules in cli.h,
// with each option's value checked before any file is touched, and the help.
#include "app/cli.h"

#include <algorithm>

#include "base/messages.h"
#include "firebird/names.h"
#include "platform/process.h"

#ifndef DBFEXT_VERSION
#define DBFEXT_VERSION "0.0.0"
#endif

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  std::vector<std::string> args = SplitCommandLine(RawCommandLine());
  if (!args.empty()) args.erase(args.begin());  // the program's name
  return args;
#else
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t i = 0;
  const size_t n = line.size();
  for (;;) {
    for (;;) {
      while (i < n && blank(line[i])) ++i;
      if (i + 1 < n && line[i] == '"' && line[i + 1] == '"') i += 2;
      else break;
    }
    if (i >= n) return args;
    std::string arg;
    while (i < n && !blank(line[i])) {
      if (line[i] == '"') {
        for (++i; i < n && line[i] != '"'; ++i) arg += line[i];
        if (i < n) ++i;  // the closing quote
      } else {
        arg += line[i++];
      }
    }
    args.push_back(arg);
  }
}

namespace {

constexpr char kOptionList[] =
    "--aligned, --codepage N, --load NAME, --charset CS, --memo FILE, --no-memo, --threads N, --report FILE, "
    "--strict, --records-past-count, --into DATABASE, --user NAME, --password TEXT, --create, --replace, --append, "
    "--record-number NAME, --quiet, --help, -h, --version, --.";
constexpr unsigned kMaxThreads = 256;

// The names --codepage takes, or (`charsets`) those --charset takes.
std::string Names(bool charsets) {
  std::string out;
  for (const CodePageInfo* i = CodePagesBegin(); i != CodePagesEnd(); ++i)
    out += std::string(out.empty() ? "" : ", ") + (charsets ? i->charset : i->name);
  return out + ".";
}

// --into's own rules: the tables are every positional argument.
template <class Refuse>
void CheckInto(const CommandLine& cl, const std::vector<std::string>& tables, Refuse refuse) {
  if (cl.aligned) refuse("--aligned", msg::kIntoNotAligned.ru);
  if (cl.replace && cl.append) refuse("--append", msg::kReplaceOrAppend.ru);
  if (tables.empty()) refuse(cl.into, msg::kNoTables.ru);
  if (!cl.load.empty() && tables.size() > 1) refuse(cl.load, msg::kLoadNamesOne.ru);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  std::vector<std::string> positional;
  std::string codepage_arg, charset_arg;
  bool options = true;
  auto refuse = [&](const std::string& arg, const std::string& message) {
    if (!cl.refused) cl.refused = Refusal{arg, message};
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An option with a value: "--name value" or "--name=value".
    auto value_of = [&](const char* name, std::string* value) {
      const std::string option(name);
      if (arg == option) {
        *value = i + 1 < args.size() ? args[++i] : "";
        return true;
      }
      if (arg.compare(0, option.size() + 1, option + "=") == 0) {
        *value = arg.substr(option.size() + 1);
        return true;
      }
      return false;
    };
    std::string value;
    if (!options) positional.push_back(arg);
    else if (arg == "--") options = false;
    else if (arg == "--help" || arg == "-h") cl.help = true;
    else if (arg == "--version") cl.version = true;
    else if (arg == "--aligned") cl.aligned = true;
    else if (arg == "--strict") cl.strict = true;
    else if (arg == "--records-past-count") cl.records_past_count = true;
    else if (arg == "--no-memo") cl.no_memo = true;
    else if (arg == "--create") cl.create = true;
    else if (arg == "--replace") cl.replace = true;
    else if (arg == "--append") cl.append = true;
    else if (arg == "--quiet") cl.quiet = true;
    else if (value_of("--into", &value)) cl.into = value;
    else if (value_of("--record-number", &value)) {
      // A column name the server takes: up to 31 bytes of UTF-8, and a name
      // of code page 866 text, as every column's name is.
      const std::string utf8 = NameAsUtf8(value);
      if (!utf8.empty() && utf8.size() <= kMaxServerName && Cp866FromUtf8Strictly(utf8, &cl.record_number)) {
      } else {
        refuse(value, msg::kBadColumnName.ru);
      }
    }
    else if (value_of("--user", &value)) cl.user = value;
    else if (value_of("--password", &value)) cl.password = value;
    else if (value_of("--memo", &value)) cl.memo = value;
    else if (value_of("--report", &value)) cl.report = value;
    else if (value_of("--codepage", &value)) {
      cl.codepage = CodePageNamed(value);
      if (!cl.codepage) refuse(value, std::string(msg::kBadCodepage) + " " + Names(false));
      else codepage_arg = value;
    } else if (value_of("--charset", &value)) {
      cl.charset = CodePageOfCharset(value);
      if (!cl.charset) refuse(value, std::string(msg::kBadCharset) + " " + Names(true));
      else charset_arg = value;
    } else if (value_of("--load", &value)) {
      if (IsLoadTableName(value)) cl.load = value;
      else refuse(value, msg::kBadTableName);
    } else if (value_of("--threads", &value)) {
      const bool digits = !value.empty() && value.size() <= 4 &&
                          value.find_first_not_of("0123456789") == std::string::npos;
      const unsigned n = digits ? static_cast<unsigned>(std::stoul(value)) : 0;
      if (n >= 1 && n <= kMaxThreads) cl.threads = n;
      else refuse(value, msg::kBadThreads);
    } else if (arg.size() > 1 && arg[0] == '-') {
      refuse(arg, std::string(msg::kUnknownOption) + " " + kOptionList);
    } else {
      positional.push_back(arg);
    }
  }
  if (!cl.into.empty()) {
    CheckInto(cl, positional, refuse);
    cl.tables = positional;
  } else {
    for (const auto& [set, name] : {std::pair<bool, const char*>{cl.create, "--create"}, {cl.replace, "--replace"},
                                    {cl.append, "--append"}, {cl.quiet, "--quiet"}, {!cl.user.empty(), "--user"},
                                    {!cl.password.empty(), "--password"},
                                    {!cl.record_number.empty(), "--record-number"}})
      if (set) refuse(name, msg::kIntoOnly.ru);
  }
  // The packed layout reads 866 and 1251 only; --charset is the load's.
  const bool server = cl.aligned || !cl.load.empty() || !cl.into.empty();
  if (cl.codepage && !server && cl.codepage != CodePage::k866 && cl.codepage != CodePage::k1251)
    refuse(codepage_arg, msg::kPackedCodepage);
  if (cl.charset && cl.load.empty() && cl.into.empty()) refuse(charset_arg, msg::kCharsetNeedsLoad);
  positional.resize(std::max<size_t>(positional.size(), 3));
  cl.table = positional[0];
  cl.data = positional[1];
  cl.script = positional[2];
  return cl;
}

void PrintVersion(Console& out) { out.Text("dbfext " DBFEXT_VERSION).EndLine(); }

void PrintHelp(Console& out) {
  static const char* const kLines[] = {
      "dbfext " DBFEXT_VERSION " - перенос таблицы dBASE (текст в кодовой странице 866)",
      "в SQL-сервер: файл данных и запрос Create table et External File '...'.",
      "",
      "Вызов: dbfext [ключи] таблица.dbf данные.dat запрос.sql",
      "       dbfext --into база [ключи] таблица.dbf|папка...",
      "",
      "  --into база  загрузка таблиц в базу Firebird самой программой (через",
      "               клиентскую библиотеку): база - путь к файлу (встроенный",
      "               сервер; нет файла - база создается) или host:путь,",
      "               host/port:путь, inet://... (через сервер); таблица - имя",
      "               файла без расширения заглавными латинскими буквами",
      "  --user ИМЯ, --password ПАРОЛЬ  пользователь сервера (иначе ISC_USER,",
      "               ISC_PASSWORD)",
      "  --create     через сервер: создать базу, если ее нет",
      "  --replace    таблица уже есть: заменить ее строки; --append - добавить",
      "  --record-number ИМЯ  первый столбец ИМЯ - номер записи в файле",
      "  --quiet      без строки хода загрузки",
      "",
      "  таблица.dbf  исходная таблица dBASE III (версия 3; с --aligned и --load",
      "               также dBASE III+ и IV, FoxPro, Visual FoxPro); не изменяется",
      "  данные.dat   результирующий файл: записи таблицы в двоичном виде,",
      "               текст в кодировке Windows-1251; заменяется",
      "  запрос.sql   файл SQL-запроса, объявляющий таблицу et над файлом",
      "               данных; заменяется",
      "",
      "Ключи (в любом месте строки; после -- ключей нет):",
      "  --codepage N текст таблицы в кодовой странице N: 866 (DOS), 1251",
      "               (Windows), 437, 850, 1250, 1252, koi8r, utf8 и другие",
      "               (их список - в ответе на неверное N); без ключа - та,",
      "               которую называет байт драйвера языка таблицы (0xC9 -",
      "               1251, 0x03 - 1252...), а если никакую - 866. Упакованный",
      "               формат читает только 866 и 1251",
      "  --charset НС набор символов текста в таблице --load (например UTF8);",
      "               чего в нем нет, становится знаком ?",
      "  --load ИМЯ   загрузка в Firebird одной командой: файл данных для",
      "               сервера и запрос, который создает таблицу ИМЯ с типами",
      "               полей, переносит в нее записи (кроме удаленных; пустые",
      "               значения - NULL) и удаляет внешнюю таблицу ИМЯ_EXT;",
      "               isql-fb -b -ch DOS866 -i запрос.sql база.fdb;",
      "               memo-поля - BLOB: их текст читается из memo-файла",
      "               (.dbt, .fpt) и пишется в файл данных.dat.memo",
      "  --memo ФАЙЛ  memo-файл, если он не лежит рядом с таблицей",
      "  --no-memo    загрузка без memo-файла: memo-поля - NULL",
      "  --threads N  сколько ядер заняты преобразованием (1 - 256; без ключа -",
      "               все доступные процессу)",
      "  --report ФАЙЛ  отчет в JSON о том, что не перенесено как есть",
      "               (непрочитанные значения, записи после числа в заголовке)",
      "  --strict     отказ (код 99), если что-то не переносится как есть",
      "  --records-past-count  переносить и целые записи после числа",
      "               записей в заголовке (до метки конца файла)",
      "  --aligned    поля на тех смещениях, с которых их читает сервер",
      "               (Firebird 3): NAME C(5), AGE N(3,0), SUM N(8,2) ложатся",
      "               на смещения 0, 8, 12 записи из 16 байт; числа хранятся",
      "               масштабированными (12.5 в N(8,2) - 1250) в 2, 4 или 8",
      "               байтах, текст объявлен CHARACTER SET WIN1251",
      "  -h, --help   эта справка",
      "  --version    версия программы",
      "",
      "Коды возврата:",
      "  0   процесс завершен (--into: все таблицы загружены)",
      "  99  ошибка, о которой сказано в сообщении",
      "  1   непредвиденная ошибка (отчет в потоке ошибок)",
  };
  for (const char* line : kLines) out.Text(line).EndLine();
}

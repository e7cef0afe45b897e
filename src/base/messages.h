// Every line the tool prints, written once, in Russian and in English; main
// and the man page (CMake reads the strings from this file into it) take them
// from here.
//
// Contract: an entry is one line of the form
//   inline constexpr Line kName = {"Russian", "English"};
// (the man page's build reads exactly that form). Text() gives an entry in
// the language of the run, which the process set-up picks once from the
// locale; until then, and in C/POSIX, it is Russian.
//
// The texts are UTF-8 here and reach the console in the locale's encoding
// (code page 866 in C/POSIX). The Russian texts are part of the tool's
// interface: byte for byte, spelling included ("Отсутствющее", "dbf-файлy"
// with a Latin y and no full stop), as the scripts that run the tool match
// them; the messages test pins every byte of both languages.
#pragma once

namespace msg {

struct Line { const char* ru; const char* en; };

enum class Language { kRussian, kEnglish };

// The language of the run's lines; set once, before any thread starts.
inline Language& RunLanguage() {
  static Language language = Language::kRussian;
  return language;
}
inline const char* Text(const Line& line) { return RunLanguage() == Language::kEnglish ? line.en : line.ru; }

inline constexpr Line kNotSupported = {"? Этот dbf-формат не поддерживается.", "? This dbf format is not supported."};
inline constexpr Line kNotDbf = {"? Это не dbf-файлy", "? This is not a dbf file"};
// A dBASE 7 table (version byte 0x04, or 0x8C with a memo file): its field
// descriptors are of another size, which the tool does not read.
inline constexpr Line kDbase7 = {"? Это таблица dBASE 7: эту версию программа не читает.", "? This is a dBASE 7 table: the tool does not read that version."};
inline constexpr Line kNoDataName = {"Отсутствющее имя результирующего файла.", "The data file's name is missing."};
inline constexpr Line kNoScriptName = {"Отсутствющее имя файла SQL-запроса.", "The SQL script's name is missing."};
inline constexpr Line kSameAsTable = {"Файл совпадает с исходной таблицей.", "The file is the source table."};
inline constexpr Line kSameAsData = {"Файл совпадает с результирующим файлом.", "The file is the data file."};
inline constexpr Line kDone = {"! Процесс завершен.", "! Done."};
inline constexpr Line kOutOfMemory = {"Out of memory", "Out of memory"};
// The line goes on with the names.
inline constexpr Line kBadCodepage = {"Кодовая страница не поддерживается; допустимы:", "Code page not supported; allowed:"};
inline constexpr Line kPackedCodepage = {"Упакованный формат читает текст только в кодовых страницах 866 и 1251; другие - с --aligned или --load.", "The packed layout reads text in code pages 866 and 1251 only; others with --aligned or --load."};
// The line goes on with the names.
inline constexpr Line kBadCharset = {"Набор символов не поддерживается; допустимы:", "Character set not supported; allowed:"};
inline constexpr Line kCharsetNeedsLoad = {"--charset задает набор символов таблицы, которую создает --load.", "--charset sets the character set of the table that --load creates."};
inline constexpr Line kCharsetCannotHold = {"Набор символов не вместит текст таблицы: для нее допустимы UTF8 и ее собственный.", "The character set cannot hold the table's text: UTF8 and the table's own are allowed for it."};
inline constexpr Line kBadTableName = {"Имя таблицы: латинская буква, затем буквы, цифры, _ и $, не длиннее 27 знаков.", "Table name: a Latin letter, then letters, digits, _ and $, 27 characters at most."};
inline constexpr Line kBadThreads = {"Число потоков: от 1 до 256.", "Threads: 1 to 256."};
// The line goes on with the options.
inline constexpr Line kUnknownOption = {"Неизвестный ключ; допустимы:", "Unknown option; allowed:"};
// An argument past the table, the data file and the script.
inline constexpr Line kExtraArgument = {"Лишний аргумент: после таблицы, файла данных и запроса ничего нет.", "One argument too many: the table, the data file and the script are all."};
// After the line of a run with no argument at all.
inline constexpr Line kUsage = {"Вызов: dbfext [ключи] таблица.dbf данные.dat запрос.sql (справка: dbfext --help)", "Usage: dbfext [options] table.dbf data.dat script.sql (help: dbfext --help)"};
inline constexpr Line kNoColumns = {"? В таблице нет полей: серверу нечего объявить.", "? The table has no fields: nothing for the server to declare."};
inline constexpr Line kRecordTooLong = {"? Запись длиннее 65535 байт: сервер не объявит такую таблицу.", "? A record longer than 65535 bytes: the server declares no such table."};
inline constexpr Line kDataNameTooLong = {"Имя файла данных длиннее 255 байт: сервер его не примет.", "The data file's name is longer than 255 bytes: the server does not take it."};
inline constexpr Line kDataNameNotCp866 = {"Имя файла данных не записать в кодовой странице 866, в которой сервер читает запрос.", "The data file's name cannot be written in code page 866, in which the server reads the script."};
inline constexpr Line kTableChanged = {"The table changed during the run", "The table changed during the run"};
inline constexpr Line kNoMemoFile = {"Memo-файл не найден (--memo ФАЙЛ укажет его, --no-memo загрузит без memo-полей).", "Memo file not found (--memo FILE names it, --no-memo loads without the memo fields)."};
inline constexpr Line kMemosLeftOut = {"! Memo-поля не перенесены (--no-memo): в таблице они NULL.", "! Memo fields not carried (--no-memo): they are NULL in the table."};
inline constexpr Line kPiecesNeedAFile = {"Файл данных с memo-полями должен быть обычным файлом: рядом с ним пишется файл .memo.", "A data file with memo fields must be a regular file: a .memo file is written beside it."};
inline constexpr Line kDataNotReadable = {"! Файл данных не читается другими пользователями: сервер, работающий от имени другого пользователя, его не прочтет.", "! Other users cannot read the data file: a server that runs as another user cannot read it."};

// Code page warnings, on standard error before the run's line; --strict
// refuses the table with the same text.
// - The text looks like another code page: kGuessStart, the other's title,
//   kGuessMiddle, the title of the one in use, kGuessOption, the other's name.
// - The text reads badly in the page in use and in every other: kBadTextStart,
//   the title of the one in use, kBadTextEnd.
// - The language driver byte names no code page the tool knows:
//   kUnknownDriverStart, the byte (0x69), kUnknownDriverEnd.
// A code page's title is its own (Windows-1251, KOI8-R, UTF-8), or
// kCodePageTitle and its number.
inline constexpr Line kGuessStart = {"! Текст таблицы похож на ", "! The table's text looks like "};
inline constexpr Line kGuessMiddle = {", а не на ", ", not "};
inline constexpr Line kGuessOption = {": --codepage ", ": --codepage "};
inline constexpr Line kBadTextStart = {"! Текст таблицы не похож на ", "! The table's text does not look like "};
inline constexpr Line kBadTextEnd = {", а другой кодовой страницы, на которую он похож, нет: проверьте его и задайте --codepage.", ", and looks like no other code page either: check it and give --codepage."};
inline constexpr Line kUnknownDriverStart = {"! Байт кодовой страницы ", "! The code page byte "};
inline constexpr Line kUnknownDriverEnd = {" не знаком: текст читается в кодовой странице 866 (другую задает --codepage).", " is unknown: the text is read in code page 866 (--codepage gives another)."};
inline constexpr Line kCodePageTitle = {"кодовую страницу ", "code page "};

// The report of what a run could not carry as the table held it, on standard
// error after the final line: a title, then a line a column (kReportColumn,
// the name, kReportNotRead, the count, kReportInstead, what stands instead,
// kReportRecords, the first few records and values), then the records the
// file lacks, the records past the count and the deleted ones.
inline constexpr Line kReportTitle = {"Перенесено не все:", "Not everything was carried:"};
inline constexpr Line kReportColumn = {"  поле ", "  field "};
inline constexpr Line kReportNotRead = {": не прочитано значений: ", ": values not read: "};
inline constexpr Line kReportInstead = {", вместо них ", ", instead of them "};
inline constexpr Line kReportEmptyString = {"пустая строка", "an empty string"};
inline constexpr Line kReportRecords = {"; записи: ", "; records: "};
inline constexpr Line kReportMissing = {"  записей, учтенных в заголовке, нет в файле (он обрывается раньше): ",
                                        "  records the header counts that the file does not hold (it ends early): "};
inline constexpr Line kReportPastCount = {"  записей после числа в заголовке: ", "  records after the header's count: "};
inline constexpr Line kReportPastCountLeft = {", не перенесены", ", not carried"};
inline constexpr Line kPastCountOption = {"; их переносит --records-past-count", "; --records-past-count carries them"};
inline constexpr Line kReportDeleted = {"  удаленных записей не перенесено: ", "  deleted records not carried: "};
inline constexpr Line kReportReplaced = {"  знаков, которых нет в наборе символов, заменено на ?: ", "  characters the character set lacks, written as ?: "};
// --strict: the first value not carried (record, field, value), or the
// records the file lacks, or the records past the count.
inline constexpr Line kStrictValue = {"? Значение не прочитано (--strict): запись ", "? A value not read (--strict): record "};
inline constexpr Line kStrictField = {", поле ", ", field "};
inline constexpr Line kStrictMissing = {"? Записей, учтенных в заголовке, нет в файле (--strict): ",
                                        "? Records the header counts missing from the file (--strict): "};
inline constexpr Line kStrictPastCount = {"? Записи после числа в заголовке не перенесены (--strict): ", "? Records after the header's count not carried (--strict): "};
inline constexpr Line kStrictReplaced = {"? Знаки, которых нет в наборе символов, заменены на ? (--strict): ", "? Characters the character set lacks written as ? (--strict): "};

// The guarded-failure line: kGuardOpen, the argument, kGuardClose, the message.
inline constexpr Line kGuardOpen = {"? \"", "? \""};
inline constexpr Line kGuardClose = {"\" - ", "\" - "};

// The failure report: kFailureStart, the kind, kFailureModule, the program's
// file name, kFailureAddress; then the message and a full stop. The address is
// a fixed one, so that the report's first line is the same on every run and
// every build. Report readers match it, so it is the same in both languages.
inline constexpr Line kFailureStart = {"Exception ", "Exception "};
inline constexpr Line kFailureModule = {" in module ", " in module "};
inline constexpr Line kFailureAddress = {" at 00000000004012AB.", " at 00000000004012AB."};

// --help: "dbfext", the version, kHelpTitle, then the lines of kHelp.
inline constexpr Line kHelpTitle = {" - перенос таблиц dBASE, FoxPro и Visual FoxPro в Firebird", " - moves dBASE, FoxPro and Visual FoxPro tables into Firebird"};
inline constexpr Line kHelp[] = {
    {"", ""},
    {"Вызов: dbfext --into база [ключи] таблица.dbf|папка...",
     "Usage: dbfext --into database [options] table.dbf|folder..."},
    {"       dbfext [ключи] таблица.dbf данные.dat запрос.sql",
     "       dbfext [options] table.dbf data.dat script.sql"},
    {"", ""},
    {"  --into база  загрузка таблиц в базу Firebird самой программой (через",
     "  --into DB    the tables loaded into a Firebird database by the tool itself"},
    {"               клиентскую библиотеку): база - путь к файлу (встроенный",
     "               (through the client library): DB is a file's path (the embedded"},
    {"               сервер; нет файла - база создается) или host:путь,",
     "               engine; a missing file is created) or host:path,"},
    {"               host/port:путь, inet://... (через сервер); таблица - имя",
     "               host/port:path, inet://... (through a server); the table is"},
    {"               файла без расширения заглавными латинскими буквами",
     "               the file's name without its extension, in capitals"},
    {"  --user ИМЯ, --password ПАРОЛЬ  пользователь сервера (иначе ISC_USER,",
     "  --user NAME, --password TEXT  the server's user (else ISC_USER,"},
    {"               ISC_PASSWORD)",
     "               ISC_PASSWORD)"},
    {"  --create     через сервер: создать базу, если ее нет",
     "  --create     through a server: create the database if it is missing"},
    {"  --replace    таблица уже есть: заменить ее строки; --append - добавить",
     "  --replace    the table exists: replace its rows; --append: add to them"},
    {"  --record-number ИМЯ  первый столбец ИМЯ - номер записи в файле",
     "  --record-number NAME  a first column NAME: the record's number in the file"},
    {"  --quiet      без строки хода загрузки",
     "  --quiet      no progress line"},
    {"", ""},
    {"Без --into - файл данных и запрос Create table et External File '...'",
     "Without --into: a data file and a script Create table et External File '...'"},
    {"для SQL-сервера:",
     "for an SQL server:"},
    {"  таблица.dbf  исходная таблица dBASE III (версия 3; с --into, --aligned и",
     "  table.dbf    the source dBASE III table (version 3; with --into, --aligned"},
    {"               --load также dBASE III+ и IV, FoxPro, Visual FoxPro); не",
     "               and --load also dBASE III+ and IV, FoxPro, Visual FoxPro);"},
    {"               изменяется",
     "               left as it is"},
    {"  данные.dat   результирующий файл: записи таблицы в двоичном виде,",
     "  data.dat     the data file: the table's records in binary form,"},
    {"               текст в кодировке Windows-1251; заменяется",
     "               text in Windows-1251; replaced"},
    {"  запрос.sql   файл SQL-запроса, объявляющий таблицу et над файлом",
     "  script.sql   the SQL script that declares the table et over the data"},
    {"               данных; заменяется",
     "               file; replaced"},
    {"", ""},
    {"Ключи (в любом месте строки; после -- ключей нет):",
     "Options (anywhere on the line; none after --):"},
    {"  --codepage N текст таблицы в кодовой странице N: 866 (DOS), 1251",
     "  --codepage N the table's text is in code page N: 866 (DOS), 1251"},
    {"               (Windows), 437, 850, 1250, 1252, koi8r, utf8 и другие",
     "               (Windows), 437, 850, 1250, 1252, koi8r, utf8 and others"},
    {"               (их список - в ответе на неверное N); без ключа - та,",
     "               (listed in the answer to a wrong N); without it, the one"},
    {"               которую называет байт драйвера языка таблицы (0xC9 -",
     "               the table's language driver byte names (0xC9 -"},
    {"               1251, 0x03 - 1252...), а если никакую - 866. Упакованный",
     "               1251, 0x03 - 1252...), or 866 when it names none. The packed"},
    {"               формат читает только 866 и 1251",
     "               layout reads 866 and 1251 only"},
    {"  --charset НС набор символов текста в таблице --load (например UTF8);",
     "  --charset CS the character set of the text in the --load table (UTF8, say);"},
    {"               чего в нем нет, становится знаком ?",
     "               what it lacks becomes ?"},
    {"  --load ИМЯ   загрузка в Firebird одной командой: файл данных для",
     "  --load NAME  a load into Firebird in one command: a data file for"},
    {"               сервера и запрос, который создает таблицу ИМЯ с типами",
     "               the server and a script that creates the table NAME with typed"},
    {"               полей, переносит в нее записи (кроме удаленных; пустые",
     "               columns, moves the records into it (all but the deleted; empty"},
    {"               значения - NULL) и удаляет внешнюю таблицу ИМЯ_EXT;",
     "               values are NULL) and drops the external table NAME_EXT;"},
    {"               isql-fb -b -ch DOS866 -i запрос.sql localhost:/путь/база.fdb;",
     "               isql-fb -b -ch DOS866 -i script.sql localhost:/path/base.fdb;"},
    {"               memo-поля - BLOB: их текст читается из memo-файла",
     "               memo fields are BLOBs: their text is read from the memo file"},
    {"               (.dbt, .fpt) и пишется в файл данных.dat.memo",
     "               (.dbt, .fpt) and written to the file data.dat.memo"},
    {"  --memo ФАЙЛ  memo-файл, если он не лежит рядом с таблицей",
     "  --memo FILE  the memo file, when it is not beside the table"},
    {"  --no-memo    загрузка без memo-файла: memo-поля - NULL",
     "  --no-memo    a load without the memo file: memo fields are NULL"},
    {"  --threads N  сколько ядер заняты преобразованием (1 - 256; без ключа -",
     "  --threads N  how many cores convert (1 - 256; without it, every"},
    {"               все доступные процессу)",
     "               one the process may use)"},
    {"  --report ФАЙЛ  отчет в JSON о том, что не перенесено как есть",
     "  --report FILE  a JSON report of what was not carried as it was"},
    {"               (непрочитанные значения, записи после числа в заголовке)",
     "               (values not read, records after the header's count)"},
    {"  --strict     отказ (код 99), если что-то не переносится как есть",
     "  --strict     refuse (exit 99) when anything is not carried as it is"},
    {"               или кодовая страница таблицы под сомнением",
     "               or the table's code page is in doubt"},
    {"  --records-past-count  переносить и целые записи после числа",
     "  --records-past-count  carry the whole records after the header's"},
    {"               записей в заголовке (до метки конца файла)",
     "               record count too (up to the end-of-file mark)"},
    {"  --aligned    поля на тех смещениях, с которых их читает сервер",
     "  --aligned    fields at the offsets the server reads them from"},
    {"               (Firebird 3): NAME C(5), AGE N(3,0), SUM N(8,2) ложатся",
     "               (Firebird 3): NAME C(5), AGE N(3,0), SUM N(8,2) lie"},
    {"               на смещения 0, 8, 12 записи из 16 байт; числа хранятся",
     "               at offsets 0, 8, 12 of a 16-byte record; numbers are stored"},
    {"               масштабированными (12.5 в N(8,2) - 1250) в 2, 4 или 8",
     "               scaled (12.5 in N(8,2) is 1250) in 2, 4 or 8"},
    {"               байтах, текст объявлен CHARACTER SET WIN1251",
     "               bytes, text declared CHARACTER SET WIN1251"},
    {"  -h, --help   эта справка",
     "  -h, --help   this help"},
    {"  --version    версия программы",
     "  --version    the program's version"},
    {"", ""},
    {"Язык и кодировка строк - по локали (LC_ALL, LC_MESSAGES, LANG):",
     "The lines' language and encoding follow the locale (LC_ALL, LC_MESSAGES, LANG):"},
    {"  UTF-8 с концом строки LF; C, POSIX и 866 - кодовая страница 866 и CR LF",
     "  UTF-8 with LF; C, POSIX and 866: code page 866 with CR LF"},
    {"", ""},
    {"Коды возврата:",
     "Exit codes:"},
    {"  0   процесс завершен (--into: все таблицы загружены)",
     "  0   done (--into: every table loaded)"},
    {"  99  ошибка, о которой сказано в сообщении",
     "  99  a failure the line names"},
    {"  1   непредвиденная ошибка (отчет в потоке ошибок)",
     "  1   an unexpected failure (the report on standard error)"},
};

// --into: loading tables into a database through Firebird's client library.
inline constexpr Line kClientMissing = {
    "? Нет клиентской библиотеки Firebird: apt-get install libfbclient2 firebird3.0-server-core (Windows: fbclient.dll рядом с dbfext.exe).",
    "? Firebird's client library is missing: apt-get install libfbclient2 firebird3.0-server-core (Windows: fbclient.dll beside dbfext.exe)."};
// After kClientMissing: the system's reason the library could not be loaded.
inline constexpr Line kClientMissingReason = {" Причина: ", " Reason: "};
inline constexpr Line kEngineMissing = {
    "нет встроенного сервера Firebird: apt-get install firebird3.0-server-core",
    "Firebird's embedded engine is missing: apt-get install firebird3.0-server-core"};
inline constexpr Line kIntoOnly = {"Ключ действует только с --into.", "The option works with --into only."};
inline constexpr Line kIntoNotAligned = {"--into загружает таблицы сам: --aligned к нему не относится.",
                                         "--into loads the tables itself: --aligned does not go with it."};
inline constexpr Line kReplaceOrAppend = {"--replace и --append не задаются вместе.",
                                          "--replace and --append do not go together."};
inline constexpr Line kLoadNamesOne = {"--load с --into называет одну таблицу, а их несколько.",
                                       "--load with --into names one table, and there are several."};
// A later file whose table name an earlier file of the run took; the earlier file follows.
inline constexpr Line kNameTakenBy = {"это имя таблицы в этом запуске уже у файла ",
                                      "this run gives the table's name to another file already: "};
inline constexpr Line kNoTables = {"Нет таблиц: укажите файлы .dbf или папки с ними.",
                                   "No tables: name .dbf files or folders that hold them."};
inline constexpr Line kNoDbfInFolder = {"в папке нет файлов .dbf", "the folder holds no .dbf files"};
inline constexpr Line kBadStemName = {
    "имя таблицы из имени файла пусто или длиннее 31 байта: его задаст --load ИМЯ",
    "the table name from the file name is empty or longer than 31 bytes: --load NAME gives one"};
inline constexpr Line kBadColumnName = {"Имя столбца: не длиннее 31 байта.", "A column name: 31 bytes at most."};
inline constexpr Line kTableExists = {
    "таблица уже есть в базе (--replace заменит ее строки, --append добавит к ним)",
    "the table exists already (--replace replaces its rows, --append adds to them)"};
// A table of the name that a load left, which is not this load's to take.
inline constexpr Line kOtherLoadsPending = {
    "таблица оставлена незаконченной загрузкой с другим определением столбцов",
    "the table is another load's pending table (a load of another definition)"};
inline constexpr Line kStagingTableOfLoad = {"таблица - промежуточная таблица загрузки",
                                             "the table is a staging table of a load"};
// A name whose object is no persistent table: a load neither replaces nor
// appends to it.
inline constexpr Line kTargetIsView = {"это представление (VIEW), а не таблица",
                                       "it is a view, not a table"};
inline constexpr Line kTargetIsTemporary = {"это глобальная временная таблица: ее строки не остаются в базе",
                                            "it is a global temporary table: its rows do not stay in the database"};
inline constexpr Line kTargetIsExternal = {"это внешняя таблица (EXTERNAL FILE), а не таблица базы",
                                           "it is an external table (EXTERNAL FILE), not a table of the database"};
inline constexpr Line kTargetIsSystem = {"это системная таблица Firebird", "it is a system table of Firebird"};
// A pending table that a load resumes, when another run took it first.
inline constexpr Line kTakenByAnotherRun = {"таблицу загружает другой запуск", "another run is loading the table"};
// --replace or --append meets rows that another transaction holds (it waited
// kLockWaitSeconds of fbclient/client.h for them in vain).
inline constexpr Line kTableInUse = {"таблица занята другой транзакцией, ее строки остались как были",
                                     "the table is in use by another transaction; its rows stay as they were"};
inline constexpr Line kPendingHoldsRows = {"в незаконченной таблице загрузки уже есть строки",
                                           "the pending table holds rows already"};
inline constexpr Line kColumnsDiffer = {"столбцы таблицы в базе не те, что у файла",
                                        "the table's columns in the database are not the file's"};
inline constexpr Line kNeedCreate = {"базы нет: через сервер ее создает --create",
                                     "there is no such database: through a server --create makes it"};
// After the server's text when the database could not be opened, by its codes.
inline constexpr Line kServerNotReached = {"сервер не запущен, или неверны хост и порт",
                                           "the server is not running, or the host and port are wrong"};
inline constexpr Line kCheckLogin = {"проверьте пользователя и пароль (--user, ISC_USER, ISC_PASSWORD)",
                                     "check the user and the password (--user, ISC_USER, ISC_PASSWORD)"};
inline constexpr Line kValueTooLong = {"значение длиннее своего параметра", "a value is longer than its parameter"};
inline constexpr Line kStagedRowsLost = {"сервер прочел не все записи, ничего не загружено",
                                         "the server did not read every record, nothing loaded"};
inline constexpr Line kNotSynced = {"файл базы не записан на диск", "the database file could not be synced to disk"};
// A line about a table that did not load: kNotLoadedMark, its name (and
// kFileOpen, its file, kFileClose), then kTableFailed or kTableSkipped and
// why; a warning about a table: its name, kNameSeparator, the warning.
inline constexpr Line kNotLoadedMark = {"? ", "? "};
inline constexpr Line kFileOpen = {" (", " ("};
inline constexpr Line kFileClose = {")", ")"};
inline constexpr Line kNameSeparator = {": ", ": "};
// Between the lines of the server's message, and before a hint after it.
inline constexpr Line kMessageJoin = {"; ", "; "};
// After each table: its name, then these with the counts.
inline constexpr Line kTableRows = {": загружено строк ", ": rows loaded "};
inline constexpr Line kTableNotCarried = {", значений не перенесено ", ", values not carried "};
inline constexpr Line kTableTime = {", время ", ", time "};
inline constexpr Line kSeconds = {" с", " s"};
// An I/O failure's condition: the file modes print the English text (scripts
// match it), --into's table lines the run's language.
inline constexpr Line kIoFileNotFound = {"файл не найден", "File not found"};
inline constexpr Line kIoInvalidFilename = {"недопустимое имя файла", "Invalid filename"};
inline constexpr Line kIoTooManyOpenFiles = {"слишком много открытых файлов", "Too many open files"};
inline constexpr Line kIoAccessDenied = {"нет доступа к файлу", "File access denied"};
inline constexpr Line kIoDiskFull = {"диск заполнен", "Disk full"};
inline constexpr Line kIoLinkLoop = {"слишком много уровней символических ссылок", "Too many levels of symbolic links"};
// Any other I/O failure: this, then the system's number.
inline constexpr Line kIoErrorNumber = {"ошибка ввода-вывода ", "I/O error "};
inline constexpr Line kTableFailed = {": не загружена: ", ": not loaded: "};
inline constexpr Line kTableSkipped = {": пропущена: ", ": skipped: "};
// The progress line: the table, rows, rows a second, the time left.
inline constexpr Line kProgressRows = {": строк ", ": rows "};
inline constexpr Line kProgressOf = {" из ", " of "};
inline constexpr Line kProgressRate = {", строк/с ", ", rows/s "};
inline constexpr Line kProgressLeft = {", осталось ", ", left "};
// The summary after the last table.
inline constexpr Line kSummaryLoaded = {"Итого: таблиц загружено ", "Total: tables loaded "};
inline constexpr Line kSummaryFailed = {", с ошибкой ", ", failed "};
inline constexpr Line kSummarySkipped = {", пропущено ", ", skipped "};
inline constexpr Line kSummaryRows = {"; строк ", "; rows "};
inline constexpr Line kSummaryTime = {"; время ", "; time "};

}  // namespace msg

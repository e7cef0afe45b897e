// Every line the tool prints, written once; main and the man page (CMake reads
// the strings from this file into it) take them from here.
//
// The texts are UTF-8 here and reach the console in code page 866. They are
// part of the tool's interface: byte for byte, spelling included
// ("Отсутствющее", "dbf-файлy" with a Latin y and no full stop), as the
// scripts that run the tool match them; the messages test pins every byte.
#pragma once

namespace msg {

inline constexpr char kNotSupported[] = "? Этот dbf-формат не поддерживается.";
inline constexpr char kNotDbf[] = "? Это не dbf-файлy";
inline constexpr char kNoDataName[] = "Отсутствющее имя результирующего файла.";
inline constexpr char kNoScriptName[] = "Отсутствющее имя файла SQL-запроса.";
inline constexpr char kSameAsTable[] = "Файл совпадает с исходной таблицей.";
inline constexpr char kSameAsData[] = "Файл совпадает с результирующим файлом.";
inline constexpr char kDone[] = "! Процесс завершен.";
inline constexpr char kOutOfMemory[] = "Out of memory";
inline constexpr char kBadCodepage[] = "Кодовая страница не поддерживается; допустимы:";  // then the names
inline constexpr char kPackedCodepage[] =
    "Упакованный формат читает текст только в кодовых страницах 866 и 1251; другие - с --aligned или --load.";
inline constexpr char kBadCharset[] = "Набор символов не поддерживается; допустимы:";  // then the names
inline constexpr char kCharsetNeedsLoad[] = "--charset задает набор символов таблицы, которую создает --load.";
inline constexpr char kCharsetCannotHold[] =
    "Набор символов не вместит текст таблицы: для нее допустимы UTF8 и ее собственный.";
// The warning when the text looks like another code page: kGuessStart, the
// other's title, kGuessMiddle, the title of the one in use, kGuessOption, the
// other's name.
inline constexpr char kGuessStart[] = "! Текст таблицы похож на ";
inline constexpr char kGuessMiddle[] = ", а не на ";
inline constexpr char kGuessOption[] = ": --codepage ";
inline constexpr char kBadTableName[] =
    "Имя таблицы: латинская буква, затем буквы, цифры, _ и $, не длиннее 27 знаков.";
inline constexpr char kBadThreads[] = "Число потоков: от 1 до 256.";
inline constexpr char kUnknownOption[] = "Неизвестный ключ; допустимы:";  // then the options
inline constexpr char kNoColumns[] = "? В таблице нет полей: серверу нечего объявить.";
inline constexpr char kRecordTooLong[] = "? Запись длиннее 65535 байт: сервер не объявит такую таблицу.";
inline constexpr char kDataNameTooLong[] = "Имя файла данных длиннее 255 байт: сервер его не примет.";
inline constexpr char kDataNameNotCp866[] =
    "Имя файла данных не записать в кодовой странице 866, в которой сервер читает запрос.";
inline constexpr char kTableChanged[] = "The table changed during the run";
inline constexpr char kNoMemoFile[] = "Memo-файл не найден (--memo ФАЙЛ укажет его, --no-memo загрузит без memo-полей).";
inline constexpr char kMemosLeftOut[] = "! Memo-поля не перенесены (--no-memo): в таблице они NULL.";
inline constexpr char kPiecesNeedAFile[] = "Файл данных с memo-полями должен быть обычным файлом: рядом с ним пишется файл .memo.";
inline constexpr char kDataNotReadable[] =
    "! Файл данных не читается другими пользователями: сервер, работающий от имени другого пользователя, его не прочтет.";

// The report of what a run could not carry as the table held it, on standard
// error after the final line: a title, then a line a column (kReportColumn,
// the name, kReportNotRead, the count, kReportInstead, what stands instead,
// kReportRecords, the first few records and values), then the records past
// the count and the deleted ones.
inline constexpr char kReportTitle[] = "Перенесено не все:";
inline constexpr char kReportColumn[] = "  поле ";
inline constexpr char kReportNotRead[] = ": не прочитано значений: ";
inline constexpr char kReportInstead[] = ", вместо них ";
inline constexpr char kReportEmptyString[] = "пустая строка";
inline constexpr char kReportRecords[] = "; записи: ";
inline constexpr char kReportPastCount[] = "  записей после числа в заголовке: ";
inline constexpr char kReportPastCountLeft[] = ", не перенесены";
inline constexpr char kPastCountOption[] = "; их переносит --records-past-count";
inline constexpr char kReportDeleted[] = "  удаленных записей не перенесено: ";
inline constexpr char kReportReplaced[] = "  знаков, которых нет в наборе символов, заменено на ?: ";
// --strict: the first value not carried (record, field, value), or the
// records past the count.
inline constexpr char kStrictValue[] = "? Значение не прочитано (--strict): запись ";
inline constexpr char kStrictField[] = ", поле ";
inline constexpr char kStrictPastCount[] = "? Записи после числа в заголовке не перенесены (--strict): ";
inline constexpr char kStrictReplaced[] = "? Знаки, которых нет в наборе символов, заменены на ? (--strict): ";

// The guarded-failure line: kGuardOpen, the argument, kGuardClose, the message.
inline constexpr char kGuardOpen[] = "? \"";
inline constexpr char kGuardClose[] = "\" - ";

// The failure report: kFailureStart, the kind, kFailureModule, the program's
// file name, kFailureAddress; then the message and a full stop. The address is
// a fixed one, so that the report's first line is the same on every run and
// every build.
inline constexpr char kFailureStart[] = "Exception ";
inline constexpr char kFailureModule[] = " in module ";
inline constexpr char kFailureAddress[] = " at 00000000004012AB.";

// A line in both languages; the console shows one of them.
struct Line {
  const char* ru;
  const char* en;
};

// --into: loading tables into a database through Firebird's client library.
inline constexpr Line kClientMissing = {
    "? Нет клиентской библиотеки Firebird: apt-get install libfbclient2 firebird3.0-server-core (Windows: fbclient.dll рядом с dbfext.exe).",
    "? Firebird's client library is missing: apt-get install libfbclient2 firebird3.0-server-core (Windows: fbclient.dll beside dbfext.exe)."};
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
inline constexpr Line kColumnsDiffer = {"столбцы таблицы в базе не те, что у файла",
                                        "the table's columns in the database are not the file's"};
inline constexpr Line kNeedCreate = {"базы нет: через сервер ее создает --create",
                                     "there is no such database: through a server --create makes it"};
inline constexpr Line kValueTooLong = {"значение длиннее своего параметра", "a value is longer than its parameter"};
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

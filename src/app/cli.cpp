// The command line: options and positional arguments by the rules in cli.h,
// with each option's value checked before any file is touched, and the help.
#include "app/cli.h"

#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "firebird/names.h"
#include "platform/process.h"

#ifndef DBFEXT_VERSION
#define DBFEXT_VERSION "0.0.0"
#endif

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
  if (const std::optional<std::string> line = RawCommandLine()) {
    std::vector<std::string> args = SplitCommandLine(*line);
    if (!args.empty()) args.erase(args.begin());  // the program's name
    return args;
  }
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

void HideSecretArguments(int argc, char** argv) {
  static const char kOption[] = "--password";
  const size_t length = sizeof kOption - 1;
  const auto hide = [](char* value) {
    for (; *value != 0; ++value) *value = '*';
  };
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return;  // the rest are tables
    if (std::strcmp(argv[i], kOption) == 0 && i + 1 < argc && argv[i + 1] != nullptr) hide(argv[++i]);
    else if (std::strncmp(argv[i], kOption, length) == 0 && argv[i][length] == '=') hide(argv[i] + length + 1);
  }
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
constexpr size_t kNames = 3;  // table, data file, script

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
  if (cl.aligned) refuse("--aligned", msg::Text(msg::kIntoNotAligned));
  if (cl.replace && cl.append) refuse("--append", msg::Text(msg::kReplaceOrAppend));
  if (tables.empty()) refuse(cl.into, msg::Text(msg::kNoTables));
  if (!cl.load.empty() && tables.size() > 1) refuse(cl.load, msg::Text(msg::kLoadNamesOne));
}

// The table, the data file and the script are all the names a run takes:
// the first positional argument past them is refused, as one the user did not
// mean (a name split by a blank, an option without its dashes).
template <typename Refuse>
void RefuseExtraNames(const std::vector<std::string>& positional, Refuse refuse) {
  if (positional.size() > kNames) refuse(positional[kNames], msg::Text(msg::kExtraArgument));
}

// The options and names as a whole: --into's, the file modes' (no option of
// --into's, at most three names), and the code pages each layout reads.
template <typename Refuse>
void CheckTogether(const CommandLine& cl, const std::vector<std::string>& positional, const std::string& codepage_arg,
                   const std::string& charset_arg, Refuse refuse) {
  if (!cl.into.empty()) {
    CheckInto(cl, positional, refuse);
  } else {
    for (const auto& [set, name] : {std::pair<bool, const char*>{cl.create, "--create"}, {cl.replace, "--replace"},
                                    {cl.append, "--append"}, {cl.quiet, "--quiet"}, {!cl.user.empty(), "--user"},
                                    {!cl.password.empty(), "--password"},
                                    {!cl.record_number.empty(), "--record-number"}})
      if (set) refuse(name, msg::Text(msg::kIntoOnly));
  }
  // The packed layout reads 866 and 1251 only; --charset is the load's.
  const bool server = cl.aligned || !cl.load.empty() || !cl.into.empty();
  if (cl.codepage && !server && cl.codepage != CodePage::k866 && cl.codepage != CodePage::k1251)
    refuse(codepage_arg, msg::Text(msg::kPackedCodepage));
  if (cl.charset && cl.load.empty() && cl.into.empty()) refuse(charset_arg, msg::Text(msg::kCharsetNeedsLoad));
  if (cl.into.empty()) RefuseExtraNames(positional, refuse);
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
      if (utf8.empty() || utf8.size() > kMaxServerName || !Cp866FromUtf8Strictly(utf8, &cl.record_number))
        refuse(value, msg::Text(msg::kBadColumnName));
    }
    else if (value_of("--user", &value)) cl.user = value;
    else if (value_of("--password", &value)) cl.password = value;
    else if (value_of("--memo", &value)) cl.memo = value;
    else if (value_of("--report", &value)) cl.report = value;
    else if (value_of("--codepage", &value)) {
      cl.codepage = CodePageNamed(value);
      if (!cl.codepage) refuse(value, std::string(msg::Text(msg::kBadCodepage)) + " " + Names(false));
      else codepage_arg = value;
    } else if (value_of("--charset", &value)) {
      cl.charset = CodePageOfCharset(value);
      if (!cl.charset) refuse(value, std::string(msg::Text(msg::kBadCharset)) + " " + Names(true));
      else charset_arg = value;
    } else if (value_of("--load", &value)) {
      if (IsLoadTableName(value)) cl.load = value;
      else refuse(value, msg::Text(msg::kBadTableName));
    } else if (value_of("--threads", &value)) {
      const bool digits = !value.empty() && value.size() <= 4 &&
                          value.find_first_not_of("0123456789") == std::string::npos;
      const unsigned n = digits ? static_cast<unsigned>(std::stoul(value)) : 0;
      if (n >= 1 && n <= kMaxThreads) cl.threads = n;
      else refuse(value, msg::Text(msg::kBadThreads));
    } else if (arg.size() > 1 && arg[0] == '-') {
      refuse(arg, std::string(msg::Text(msg::kUnknownOption)) + " " + kOptionList);
    } else {
      positional.push_back(arg);
    }
  }
  CheckTogether(cl, positional, codepage_arg, charset_arg, refuse);
  if (!cl.into.empty()) cl.tables = positional;
  cl.no_arguments = args.empty();
  positional.resize(std::max<size_t>(positional.size(), 3));
  cl.table = positional[0];
  cl.data = positional[1];
  cl.script = positional[2];
  return cl;
}

void PrintVersion(Console& out) { out.Text("dbfext " DBFEXT_VERSION).EndLine(); }

void PrintHelp(Console& out) {
  out.Text("dbfext " DBFEXT_VERSION).Text(msg::kHelpTitle).EndLine();
  for (const msg::Line& line : msg::kHelp) out.Text(line).EndLine();
}

void PrintUsage(Console& out) { out.Text(msg::kUsage).EndLine(); }

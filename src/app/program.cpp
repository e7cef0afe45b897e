#include "app/program.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/console.h"
#include "load/into_run.h"
#include "app/outputs.h"
#include "app/progress.h"
#include "app/report_file.h"
#include "base/messages.h"
#include "convert/report.h"
#include "firebird/sql.h"
#include "platform/os.h"
#include "platform/process.h"

namespace {

// Exit codes: 0 done, 99 a failure the tool reported in its line, 1 an
// unexpected one (the report on standard error); scripts test them.
constexpr int kExitDone = 0;
constexpr int kExitReported = 99;
constexpr int kExitUnhandled = 1;

int Refused(Console& out, const Refusal& refusal) {
  if (refusal.argument) out.Text(msg::kGuardOpen).Bytes(*refusal.argument).Text(msg::kGuardClose);
  out.Text(refusal.message).EndLine();
  return kExitReported;
}

// The conversion's options, the same for every job: the layout (--into's is
// the load's), the code pages, the load's names, and with a report every
// value not read kept, as the report lists them all.
ConversionOptions OptionsOf(const CommandLine& cl) {
  ConversionOptions options;
  const bool load = !cl.into.empty() || !cl.load.empty();
  options.layout = load ? Layout::kLoad : cl.aligned ? Layout::kAligned : Layout::kPacked;
  options.codepage = cl.codepage;
  options.charset = cl.charset;
  options.load_table = cl.load;
  options.records_past_count = cl.records_past_count;
  options.log_every_value = !cl.report.empty();
  // The column of record numbers is named by the rule of the table's name:
  // its Latin letters in capitals, as the server stores an unquoted name, so
  // that `select rn from t` finds the column `--record-number rn` makes.
  options.record_number = StoredName(cl.record_number);
  return options;
}

TableJob JobOf(const CommandLine& cl, const TableReader& table_reader) {
  TableJob job;
  job.table = cl.table;
  job.data = cl.data;
  job.script = cl.script;
  job.options = OptionsOf(cl);
  job.memo = cl.memo;
  job.no_memo = cl.no_memo;
  job.report = cl.report;
  job.strict = cl.strict;
  job.threads = cl.threads;
  job.table_reader = table_reader;
  return job;
}

// What came of the job: its warnings, then its refusal, its failure, or the
// final line and the report of what the run could not carry (report.h).
int Print(const TableOutcome& outcome, Console& out, const std::string& program) {
  for (const std::string& line : outcome.code_page.Lines()) Console(2).Text(line).EndLine();
  if (outcome.refusal) return Refused(out, *outcome.refusal);
  if (outcome.failure) {
    ReportFailure(program, outcome.failure->kind.c_str(), outcome.failure->message);
    return kExitUnhandled;
  }
  if (outcome.data_not_readable) Console(2).Text(msg::kDataNotReadable).EndLine();
  if (outcome.memos_left_out) Console(2).Text(msg::kMemosLeftOut).EndLine();
  out.Text(msg::kDone).EndLine();
  const std::vector<std::string> lines = ReportLines(*outcome.converted);
  if (!lines.empty()) {
    Console err(2);
    for (const std::string& line : lines) err.Text(line).EndLine();
  }
  return kExitDone;
}

IntoJob IntoJobOf(const CommandLine& cl, const ProgramHooks& hooks) {
  IntoJob job;
  job.table_reader = hooks.table_reader;
  if (hooks.chunk_bytes != 0) job.chunk_bytes = hooks.chunk_bytes;
  job.database = cl.into;
  job.user = cl.user;
  job.password = cl.password;
  job.create = cl.create;
  job.replace = cl.replace;
  job.append = cl.append;
  job.tables = cl.tables;
  job.load = cl.load;
  job.options = OptionsOf(cl);
  job.memo = cl.memo;
  job.no_memo = cl.no_memo;
  job.strict = cl.strict;
  return job;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

// A table that did not load, as its line names it: by its name, and the
// file the message refuses when that is not the name.
struct NotLoaded {
  std::string name, about;
  IntoResult result;
  std::string message;
};

// The totals the summary tells, and the tables it names again.
struct IntoTotals {
  uint64_t loaded = 0, failed = 0, skipped = 0, rows = 0;
  std::vector<NotLoaded> not_loaded;
};

void PrintNotLoaded(const NotLoaded& t, Console& out) {
  out.Text(msg::kNotLoadedMark).Bytes(t.name);
  if (!t.about.empty() && t.about != t.name) out.Text(msg::kFileOpen).Bytes(t.about).Text(msg::kFileClose);
  out.Text(t.result == IntoResult::kSkipped ? msg::kTableSkipped : msg::kTableFailed).Text(t.message).EndLine();
}

// A table's line (and its warnings and report on standard error).
void PrintTable(const IntoTable& t, Console& out, IntoTotals& totals) {
  for (const std::string& line : t.code_page.Lines())
    Console(2).Bytes(t.table).Text(msg::kNameSeparator).Text(line).EndLine();
  const std::string& name = t.table.empty() ? t.file : t.table;
  if (t.result != IntoResult::kLoaded) {
    ++(t.result == IntoResult::kSkipped ? totals.skipped : totals.failed);
    totals.not_loaded.push_back(NotLoaded{name, t.about, t.result, t.message});
    PrintNotLoaded(totals.not_loaded.back(), out);
    return;
  }
  ++totals.loaded;
  totals.rows += t.rows;
  if (t.memos_left_out) Console(2).Bytes(name).Text(msg::kNameSeparator).Text(msg::kMemosLeftOut).EndLine();
  out.Bytes(name).Text(msg::kTableRows).Text(std::to_string(t.rows)).Text(msg::kTableNotCarried)
      .Text(std::to_string(t.not_carried)).Text(msg::kTableTime).Text(Seconds(t.seconds)).Text(msg::kSeconds)
      .EndLine();
  // The report's title names the table; its lines follow.
  const std::vector<std::string> lines = ReportLines(*t.converted);
  Console err(2);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 0) err.Bytes(name).Text(msg::kNameSeparator);
    err.Text(lines[i]).EndLine();
  }
}

int RunIntoMode(const CommandLine& cl, Console& out, const ProgramHooks& hooks) {
  const auto start = std::chrono::steady_clock::now();
  auto table_start = start;
  ProgressLine progress(IsTerminal(2));
  IntoTotals totals;
  IntoCallbacks callbacks;
  if (!cl.quiet) {
    callbacks.progress = [&](const std::string& table, uint64_t done, uint64_t total) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - table_start).count();
      progress.Show(table, done, total, seconds);
    };
  }
  std::optional<ReportFile> report;
  if (!cl.report.empty()) report.emplace(cl.report);
  callbacks.done = [&](const IntoTable& t) {
    progress.Done();
    table_start = std::chrono::steady_clock::now();
    PrintTable(t, out, totals);
    if (report && t.converted) report->Add(*t.converted, NameAsUtf8(t.file));
  };
  const IntoOutcome outcome = RunInto(IntoJobOf(cl, hooks), callbacks);
  if (outcome.client_missing) {
    out.Text(msg::kClientMissing).Text(msg::kClientMissingReason).Bytes(outcome.client_missing_reason).EndLine();
    return kExitReported;
  }
  std::optional<Refusal> report_refused;
  if (report) report_refused = report->Commit();
  if (report_refused) Refused(out, *report_refused);
  if (outcome.database_failure)
    out.Text(msg::kNotLoadedMark).Bytes(cl.into).Text(msg::kNameSeparator).Text(*outcome.database_failure).EndLine();
  totals.failed += outcome.tables_not_tried;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.Text(msg::kSummaryLoaded).Text(std::to_string(totals.loaded)).Text(msg::kSummaryFailed)
      .Text(std::to_string(totals.failed)).Text(msg::kSummarySkipped).Text(std::to_string(totals.skipped))
      .Text(msg::kSummaryRows).Text(std::to_string(totals.rows)).Text(msg::kSummaryTime).Text(Seconds(seconds))
      .Text(msg::kSeconds).EndLine();
  // The summary names again each table that did not load, and why.
  for (const NotLoaded& t : totals.not_loaded) PrintNotLoaded(t, out);
  const bool all = !outcome.database_failure && !report_refused && totals.failed == 0 && totals.skipped == 0 &&
                   totals.loaded > 0;
  return all ? kExitDone : kExitReported;
}

int Run(const CommandLine& cl, const std::string& program, const ProgramHooks& hooks) {
  // An output that is standard output gets the data alone: every line goes
  // to standard error then.
  const bool to_stdout = IsStandardOutput(cl.data) || IsStandardOutput(cl.script) || IsStandardOutput(cl.report);
  Console out(to_stdout ? 2 : 1);
  if (cl.refused) return Refused(out, *cl.refused);
  if (cl.help || cl.version) {
    if (cl.help) PrintHelp(out);
    else PrintVersion(out);
    return kExitDone;
  }
  if (!cl.into.empty()) return RunIntoMode(cl, out, hooks);
  const int code = Print(RunTable(JobOf(cl, hooks.table_reader)), out, program);
  if (cl.no_arguments) PrintUsage(out);
  return code;
}

}  // namespace

int ProgramMain(int argc, char** argv, const ProgramHooks& hooks) {
  SetUpProcess();
  const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  try {
    const std::vector<std::string> arguments = ArgumentsOf(argc, argv);
    HideSecretArguments(argc, argv);
    return Run(ParseCommandLine(arguments), program, hooks);
  } catch (const Failure& e) {
    ReportFailure(program, e.KindName(), e.Message());
  } catch (const std::bad_alloc&) {
    ReportFailure(program, "EOutOfMemory", msg::Text(msg::kOutOfMemory));
  } catch (const std::exception& e) {
    ReportFailure(program, "Exception", e.what());
  }
  return kExitUnhandled;
}

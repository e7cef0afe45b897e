#include "app/program.h"

#include <new>
#include <string>

#include "app/cli.h"
#include "app/console.h"
#include "app/outputs.h"
#include "app/report.h"
#include "base/messages.h"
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

TableJob JobOf(const CommandLine& cl, const TableReader& table_reader) {
  TableJob job;
  job.table = cl.table;
  job.data = cl.data;
  job.script = cl.script;
  job.options.codepage = cl.codepage;
  job.options.charset = cl.charset;
  job.options.layout = !cl.load.empty() ? Layout::kLoad : cl.aligned ? Layout::kAligned : Layout::kPacked;
  job.options.load_table = cl.load;
  job.options.records_past_count = cl.records_past_count;
  job.options.log_every_value = !cl.report.empty();
  job.memo = cl.memo;
  job.no_memo = cl.no_memo;
  job.report = cl.report;
  job.strict = cl.strict;
  job.threads = cl.threads;
  job.table_reader = table_reader;
  return job;
}

// What came of the job: its warnings, then its refusal, its failure, or the
// final line and the report of what the aligned and load layouts could not
// carry.
int Print(const TableOutcome& outcome, Console& out, const std::string& program) {
  for (const std::string& line : CodePageWarnings(outcome)) Console(2).Text(line).EndLine();
  if (outcome.refusal) return Refused(out, *outcome.refusal);
  if (outcome.failure) {
    ReportFailure(program, outcome.failure->kind.c_str(), outcome.failure->message);
    return kExitUnhandled;
  }
  if (outcome.data_not_readable) Console(2).Text(msg::kDataNotReadable).EndLine();
  if (outcome.memos_left_out) Console(2).Text(msg::kMemosLeftOut).EndLine();
  out.Text(msg::kDone).EndLine();
  if (outcome.converted->TableLayout() != Layout::kPacked) {
    const std::vector<std::string> lines = ReportLines(*outcome.converted);
    if (!lines.empty()) {
      Console err(2);
      for (const std::string& line : lines) err.Text(line).EndLine();
    }
  }
  return kExitDone;
}

int Run(const CommandLine& cl, const std::string& program, const TableReader& table_reader) {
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
  const int code = Print(RunTable(JobOf(cl, table_reader)), out, program);
  if (cl.no_arguments) PrintUsage(out);
  return code;
}

}  // namespace

int ProgramMain(int argc, char** argv, const TableReader& table_reader) {
  SetUpProcess();
  const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  try {
    return Run(ParseCommandLine(ArgumentsOf(argc, argv)), program, table_reader);
  } catch (const Failure& e) {
    ReportFailure(program, e.KindName(), e.Message());
  } catch (const std::bad_alloc&) {
    ReportFailure(program, "EOutOfMemory", msg::Text(msg::kOutOfMemory));
  } catch (const std::exception& e) {
    ReportFailure(program, "Exception", e.what());
  }
  return kExitUnhandled;
}

// One table's run as a unit: what goes in is a job, what comes out is an
// outcome; nothing is printed on the way.
#include "app/table_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>

#include "base/messages.h"
#include "platform/process.h"
#include "table_builder.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

// Runs the job with standard output and standard error going to a file, and
// gives what landed there.
TableOutcome RunQuietly(const TableJob& job, std::string* printed) {
  SetUpProcess();
  TempDir console;
  const std::string name = (console.path() / "console").string();
  const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int out = dup(1), err = dup(2);
  dup2(file, 1);
  dup2(file, 2);
  TableOutcome outcome = RunTable(job);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  close(file);
  *printed = ReadFile(name);
  return outcome;
}

class TableRun : public testing::Test {
 protected:
  void SetUp() override {
    TableBuilder b;
    b.Field("NAME", 'C', 8).Field("AGE", 'N', 3).Field("BORN", 'D', 8);
    for (int i = 0; i < 2500; ++i) b.Record({"n" + std::to_string(i), std::to_string(i % 100), "19991231"});
    b.Record({"gone", "1", "20000101"}, '*');
    b.Record({"bad", "1x", "20000101"});
    WriteFile(P("t.dbf"), b.Build());
    job_.table = P("t.dbf");
    job_.data = P("t.dat");
    job_.script = P("t.sql");
  }
  std::string P(const std::string& name) const { return (dir_.path() / name).string(); }
  TempDir dir_;
  TableJob job_;
};

// A load: the outputs it wrote, the counts of what it carried and did not,
// the progress of every record; and not a byte on the console.
TEST_F(TableRun, OutcomeOfALoad) {
  job_.options.layout = Layout::kLoad;
  job_.options.load_table = "T";
  uint64_t done = 0, total = 0;
  job_.progress = [&](uint64_t d, uint64_t t) {
    done = d;
    total = t;
  };
  std::string printed;
  const TableOutcome outcome = RunQuietly(job_, &printed);
  EXPECT_EQ(printed, "");
  ASSERT_FALSE(outcome.refusal) << outcome.refusal->message;
  ASSERT_FALSE(outcome.failure) << outcome.failure->message;
  EXPECT_EQ(outcome.written, (std::vector<std::string>{P("t.dat"), P("t.sql")}));
  ASSERT_TRUE(outcome.converted);
  EXPECT_EQ(outcome.converted->Records(), 2502u);
  EXPECT_EQ(outcome.converted->Deleted(), 1u);
  EXPECT_EQ(outcome.converted->NotRead().Counts().at(1), 1u);  // AGE of the last record
  EXPECT_EQ(done, 2502u);
  EXPECT_EQ(total, 2502u);
  EXPECT_TRUE(fs::exists(P("t.sql")));
}

// A refusal names its argument and leaves no output; a failure the run did
// not expect comes back as its kind and message, the outputs removed.
TEST_F(TableRun, RefusalsAndFailuresComeBackAsTheOutcome) {
  std::string printed;
  job_.data = " ";
  TableOutcome refused = RunQuietly(job_, &printed);
  ASSERT_TRUE(refused.refusal);
  EXPECT_EQ(refused.refusal->argument, std::optional<std::string>(" "));
  EXPECT_EQ(refused.refusal->message, msg::kNoDataName.ru);
  EXPECT_TRUE(refused.written.empty());

  job_.data = "/dev/full";
  const TableOutcome failed = RunQuietly(job_, &printed);
  EXPECT_EQ(printed, "");
  ASSERT_TRUE(failed.failure);
  EXPECT_EQ(failed.failure->kind, "EInOutError");
  EXPECT_EQ(failed.failure->message, "Disk full");
  EXPECT_FALSE(fs::exists(P("t.sql")));
}

}  // namespace

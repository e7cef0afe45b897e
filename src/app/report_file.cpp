/*
 * Collects each table's report object as text and writes them as one JSON array at Commit. There,
 * a Failure or lack of memory from creating, writing or committing the file becomes a refusal
 * naming the report file.
 */
#include "app/report_file.h"

#include "app/outputs.h"
#include "base/messages.h"
#include "convert/report.h"

void ReportFile::Add(const ConvertedTable& table, const std::string& table_name) {
  objects_ += (objects_.empty() ? "" : ",\n") + ReportJson(table, table_name);
}

std::optional<Refusal> ReportFile::Commit() const {
  const std::string json = objects_.empty() ? "[]\n" : "[\n" + objects_ + "\n]\n";
  auto written = Guarded(name_, [&] {
    std::unique_ptr<OutputTarget> file = CreateOutput(name_, msg::Text(msg::kNoDataName), {});
    file->WriteAll(json.data(), json.size());
    CommitOutputs({file.get()}, {});
    return true;
  });
  if (auto* refusal = std::get_if<Refusal>(&written)) return *refusal;
  return std::nullopt;
}

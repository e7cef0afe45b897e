// --into's report file (--report): one JSON array, the object of each table
// read whole (ReportJson), in the order the tables came.
//
// Contract: nothing is written until Commit, which makes the file, writes the
// array and gives it its name, all or nothing; a failure of any of the three
// comes back as a refusal about the file's name, and leaves no partial file.
#pragma once

#include <optional>
#include <string>

#include "base/failure.h"
#include "convert/convert.h"

class ReportFile {
 public:
  explicit ReportFile(std::string name) : name_(std::move(name)) {}
  // The table's object; `table_name`: its file's name, as the system gives it.
  void Add(const ConvertedTable& table, const std::string& table_name);
  std::optional<Refusal> Commit() const;

 private:
  std::string name_;
  std::string objects_;  // the objects so far, each but the last with its comma
};

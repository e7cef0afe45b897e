// The case table of load_paths.h through both load paths into the embedded
// engine: every case as a --load script run by isql and as --into, each
// into a database of its own made with the case's character set, and read
// back. server_test.cpp runs the same cases through a server.
#include <iostream>
#include <string>
#include <tuple>

#include "load_paths.h"

namespace firebird_test {
namespace {

class LoadPaths : public FirebirdPaths, public testing::WithParamInterface<std::tuple<size_t, LoadPath>> {};

TEST_P(LoadPaths, LoadAlike) {
  const PathCase& c = kPathCases[std::get<0>(GetParam())];
  const LoadPath path = std::get<1>(GetParam());
  const PathTables tables = c.write(dir_.path());
  const std::string database = CreateDatabase("paths", c.charset);
  if (HasFatalFailure()) return;
  const std::string err = LoadThrough(path, tables, database);
  if (HasFailure()) return;
  ExpectLoaded(path, tables, database, c.charset, err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadPaths,
    testing::Combine(testing::Range(size_t{0}, std::size(kPathCases)), testing::Values(LoadPath::kScript, LoadPath::kInto)),
    [](const testing::TestParamInfo<std::tuple<size_t, LoadPath>>& row) {
      return std::string(kPathCases[std::get<0>(row.param)].what) + PathName(std::get<1>(row.param));
    });

}  // namespace
}  // namespace firebird_test

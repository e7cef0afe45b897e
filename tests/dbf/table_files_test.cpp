// The table files a folder argument stands for: the name rule by cases, and a
// folder of tables, other files and look-alikes listed by a real listing.
#include "dbf/table_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(TableFiles, NameRule) {
  const struct {
    const char* name;
    bool table;
  } cases[] = {
      {"people.dbf", true}, {"PEOPLE.DBF", true},  {"t.Dbf", true},      {"a.dBf", true},
      {".dbf", false},      {"dbf", false},        {"", false},          {"t.dbfx", false},
      {"t.db", false},      {"t_dbf", false},      {"t.dbf.bak", false}, {"t.fpt", false},
      {"t.DB\xC6", false},  {"t .dbf", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsTableFileName(c.name), c.table);
  }
}

TEST(TableFiles, FolderListsItsTablesSortedByPath) {
  TempDir dir;
  for (const char* name : {"b.DBF", "a.dbf", "C.Dbf", "notes.txt", "t.fpt", ".dbf", "x.dbfx"})
    WriteFile(dir.path() / name, "x");
  fs::create_directory(dir.path() / "folder.dbf");           // a folder, not a file
  fs::create_symlink("missing.dbf", dir.path() / "gone.dbf");  // a link to nothing
  const std::vector<std::string> expected = {(dir.path() / "C.Dbf").string(), (dir.path() / "a.dbf").string(),
                                             (dir.path() / "b.DBF").string()};
  EXPECT_EQ(TablesInFolder(dir.path().string()), expected);
  // The path as given, with or without its last separator.
  EXPECT_EQ(TablesInFolder(dir.path().string() + "/"), expected);
}

TEST(TableFiles, NoFolderNoTables) {
  TempDir dir;
  EXPECT_TRUE(TablesInFolder(dir.path().string()).empty());
  EXPECT_TRUE(TablesInFolder((dir.path() / "missing").string()).empty());
}

}  // namespace

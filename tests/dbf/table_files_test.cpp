// The table files a folder argument stands for: the name rule by cases, and a
// folder of tables, other files and look-alikes listed by a real listing.
#include "dbf/table_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
  // Entries that are no file to read are listed too: their load names them.
  fs::create_directory(dir.path() / "folder.dbf");
  fs::create_symlink("missing.dbf", dir.path() / "gone.dbf");
  ASSERT_EQ(mkfifo((dir.path() / "pipe.dbf").c_str(), 0600), 0);
  std::vector<std::string> expected;
  for (const char* name : {"C.Dbf", "a.dbf", "b.DBF", "folder.dbf", "gone.dbf", "pipe.dbf"})
    expected.push_back((dir.path() / name).string());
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

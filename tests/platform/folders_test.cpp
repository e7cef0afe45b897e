// Folders and libraries as the system gives them: a folder's files, the
// user's own folder that refuses what others may write to or reach through a
// link, and libraries opened by their names in turn.
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/library.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// EntriesInFolder should give the full path of each direct entry, links included even when
// dangling, but not what lies inside "sub".
TEST(Folders, EntriesInFolderAreAllItsEntries) {
  TempDir dir;
  WriteFile(dir.path() / "a", "x");
  WriteFile(dir.path() / "b.dbf", "x");
  fs::create_directory(dir.path() / "sub");
  WriteFile(dir.path() / "sub" / "inner", "x");
  // The link targets are relative, so "a" resolves inside the folder and "missing" resolves to
  // nothing.
  fs::create_symlink("a", dir.path() / "to-a");
  fs::create_symlink("missing", dir.path() / "dangling");
  std::vector<std::string> files = EntriesInFolder(dir.path().string());
  // Sorted before comparing, because the test does not rely on the order of entries.
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected;
  for (const char* name : {"a", "b.dbf", "dangling", "sub", "to-a"}) expected.push_back((dir.path() / name).string());
  EXPECT_EQ(files, expected);
  // A file or a missing path gives an empty list rather than an error.
  EXPECT_TRUE(EntriesInFolder((dir.path() / "a").string()).empty());
  EXPECT_TRUE(EntriesInFolder((dir.path() / "missing").string()).empty());
  EXPECT_TRUE(IsFolder(dir.path().string()));
  EXPECT_FALSE(IsFolder((dir.path() / "a").string()));
}

// Cases reuse the same two paths, so each one clears them before its own setup runs.
TEST(Folders, OwnFolderIsMadeOrTakenOnlyWhenSafe) {
  TempDir dir;
  const fs::path own = dir.path() / "own";
  const fs::path real = dir.path() / "real";
  const auto folder = [](const fs::path& p, mode_t mode) {
    mkdir(p.c_str(), 0700);
    chmod(p.c_str(), mode);  // past the umask
  };
  // Each case has a label, the setup it needs, and whether MakeOwnFolder should accept the result.
  const struct {
    const char* what;
    std::function<void()> before;
    bool taken;
  } cases[] = {
      {"made", [] {}, true},
      {"one of the user's own", [&] { folder(own, 0700); }, true},
      {"one others may only read", [&] { folder(own, 0755); }, true},
      {"one the group may write to", [&] { folder(own, 0770); }, false},
      {"one anyone may write to", [&] { folder(own, 0703); }, false},
      {"a file", [&] { WriteFile(own, "x"); }, false},
      {"a link to a folder of the user's own", [&] { folder(real, 0700); fs::create_symlink(real, own); }, false},
      {"a link to nothing", [&] { fs::create_symlink(real, own); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing when the path is absent.
    fs::remove_all(own, ec);
    fs::remove_all(real, ec);
    c.before();
    // The group and other write bits decide the result: 0755 passes while 0770 and 0703 fail. A
    // link is refused even when it points at a good folder.
    EXPECT_EQ(MakeOwnFolder(own.string()), c.taken);
    struct stat st;
    if (c.taken) {
      ASSERT_EQ(lstat(own.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      // The mask 022 holds the group and other write bits. For example, 0755 & 022 is 0.
      EXPECT_EQ(st.st_mode & 022, 0u);
    }
  }
  // A new folder is made for the user alone, whatever the umask.
  fs::remove_all(own);
  // umask returns the old mask, which is restored afterwards so later tests run under it.
  const mode_t mask = umask(0);
  EXPECT_TRUE(MakeOwnFolder(own.string()));
  umask(mask);
  struct stat st;
  ASSERT_EQ(lstat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Runs only as root, which alone can give the folder to a different uid and gid.
TEST(Folders, OwnFolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  TempDir dir;
  const fs::path theirs = dir.path() / "theirs";
  ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
  // The folder is closed to others by mode but owned by someone else, so ownership alone must
  // cause the refusal.
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(MakeOwnFolder(theirs.string()));
}

// A missing folder counts as not writable rather than failing.
TEST(Folders, CanWriteIn) {
  TempDir dir;
  EXPECT_TRUE(CanWriteIn(dir.path().string()));
  EXPECT_FALSE(CanWriteIn((dir.path() / "missing").string()));
  if (geteuid() == 0) return;  // root may write anywhere
  const fs::path closed = dir.path() / "closed";
  // With mode 0500 the owner may list and enter the folder but not write in it.
  ASSERT_EQ(mkdir(closed.c_str(), 0500), 0);
  EXPECT_FALSE(CanWriteIn(closed.string()));
}

// Each version gives "lib" + name + ".so." + version, in the order given, and the bare ".so" name
// always comes last.
TEST(Library, NamesOfThisSystem) {
  EXPECT_EQ(LibraryFileNames("fbclient", {"2"}), (std::vector<std::string>{"libfbclient.so.2", "libfbclient.so"}));
  EXPECT_EQ(LibraryFileNames("m", {"6", "5"}), (std::vector<std::string>{"libm.so.6", "libm.so.5", "libm.so"}));
  EXPECT_EQ(LibraryFileNames("z", {}), (std::vector<std::string>{"libz.so"}));
}

// Open tries the names in order. When all fail, error names the last one tried, here "b".
TEST(Library, OpenTriesEachNameAndKeepsTheLastReason) {
  std::string error;
  EXPECT_EQ(SharedLibrary::Open({"libdbfext-none-a.so", "libdbfext-none-b.so"}, &error), nullptr);
  EXPECT_NE(error.find("libdbfext-none-b.so"), std::string::npos) << error;
  // A name that loads after one that does not: the library, with its functions.
  std::unique_ptr<SharedLibrary> math = SharedLibrary::Open({"libdbfext-none-a.so", "libm.so.6"}, &error);
  ASSERT_NE(math, nullptr) << error;
  // Symbol gives null for a name the library does not export, rather than failing.
  EXPECT_NE(math->Symbol("cos"), nullptr);
  EXPECT_EQ(math->Symbol("dbfext_no_such_function"), nullptr);
}

}  // namespace

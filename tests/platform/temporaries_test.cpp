// The temporaries a signal removes: every registration is tracked on its own,
// one name registered twice included, and outputs completed side by side in
// one folder leave nothing once the handler's removal has run.
#include "platform/temporaries.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder, removed with what is left in it.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "dbfext-temporaries-XXXXXX").string();
    path_ = mkdtemp(&pattern[0]);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  // The names in the folder that are temporary outputs.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
      if (entry.path().filename().string().rfind(".dbfext-", 0) == 0) names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  fs::path path_;
};

void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

// Registrations of one name, and unregistrations that take one each: the
// file goes as long as any registration is left.
TEST(Temporaries, EachRegistrationIsTrackedOnItsOwn) {
  Folder folder;
  const std::string a = (folder / ".dbfext-a").string(), b = (folder / ".dbfext-b").string();
  struct Case {
    const char* name;
    std::vector<std::string> registered, unregistered;
    bool a_removed, b_removed;
  };
  const Case cases[] = {
      {"one name twice, once unregistered", {a, a}, {a}, true, false},
      {"one name twice, twice unregistered", {a, a}, {a, a}, false, false},
      {"two names, one unregistered", {a, b}, {b}, true, false},
      {"a name registered again after another", {a, b, a}, {a}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Touch(a);
    Touch(b);
    for (const std::string& path : c.registered) RegisterTemporary(path);
    for (const std::string& path : c.unregistered) UnregisterTemporary(path);
    RemoveTemporaries();  // what the signal handler does
    EXPECT_EQ(!fs::exists(a), c.a_removed);
    EXPECT_EQ(!fs::exists(b), c.b_removed);
    // What is left registered goes, so that the next case starts with none.
    for (size_t i = c.unregistered.size(); i < c.registered.size(); ++i) {
      UnregisterTemporary(a);
      UnregisterTemporary(b);
    }
  }
}

// Outputs completed in one folder before their commit (as the commit does
// before it holds signals back) take temporary names there; a signal at that
// moment removes every one of them.
TEST(Temporaries, CompletedOutputsInOneFolderAreAllRemoved) {
  Folder folder;
  std::vector<std::unique_ptr<OutputTarget>> outputs;
  for (const char* name : {"t.dat", "t.sql", "t.dat.memo", "r.json"}) {
    outputs.push_back(OutputTarget::Open((folder / name).string()));
    outputs.back()->WriteAll("data", 4);
    outputs.back()->Complete();
  }
  EXPECT_EQ(folder.Temporaries().size(), outputs.size());
  RemoveTemporaries();
  EXPECT_EQ(folder.Temporaries(), std::vector<std::string>{});
}

// A load's staged chunks: named files in the folder, which hold what was
// written once closed, go with their objects, and all of them (a load holds
// up to 33) go with a signal's removal.
TEST(Temporaries, ScratchFilesAreNamedAndAllRemoved) {
  Folder folder;
  const std::string canonical = CanonicalFolder((folder / "").parent_path().string());
  ASSERT_FALSE(canonical.empty());
  {
    std::unique_ptr<ScratchFile> one = ScratchFile::Create(canonical);
    EXPECT_EQ(one->Path().rfind(canonical + "/.dbfext-", 0), 0u) << one->Path();
    one->WriteAll("rows", 4);
    one->Close();
    std::ifstream in(one->Path(), std::ios::binary);
    std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(held, "rows");
  }
  EXPECT_EQ(folder.Temporaries(), std::vector<std::string>{});
  std::vector<std::unique_ptr<ScratchFile>> chunks;
  for (int k = 0; k < 33; ++k) chunks.push_back(ScratchFile::Create(canonical));
  EXPECT_EQ(folder.Temporaries().size(), chunks.size());
  RemoveTemporaries();
  EXPECT_EQ(folder.Temporaries(), std::vector<std::string>{});
}

}  // namespace

// --into without a client library it can load: the built program, run with
// stand-ins for Firebird's client library in front of the real one, says in
// one line what to install and the system's reason, and touches nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "base/messages.h"
#include "table_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;

namespace {

// The file of a library this process has loaded (the C math library): a real
// library, but not Firebird's.
std::string SomeOtherLibrary() {
  Dl_info info{};
  void* cos_address = dlsym(RTLD_DEFAULT, "cos");
  if (cos_address == nullptr || dladdr(cos_address, &info) == 0 || info.dli_fname == nullptr) return "";
  return info.dli_fname;
}

struct Case {
  const char* what;
  const char* bytes;  // the stand-in's bytes; null: a link to another real library
  bool posix_only;
};

TEST(IntoClient, UnloadableLibraryLineSaysWhy) {
  const Case cases[] = {
      {"an empty file", "", true},
      {"a text file", "this is not a library, only its name\n", false},
      {"a real library without Firebird's entry point", nullptr, true},
  };
  const std::string other = SomeOtherLibrary();
  ASSERT_FALSE(other.empty());
  const std::string prefix = Dos(msg::kClientMissing.ru) + Dos(msg::kClientMissingReason.ru);
  for (const Case& c : cases) {
    if (c.posix_only && WindowsBuild()) continue;
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.path() / "t.dbf", TableBuilder().Field("NAME", 'C', 5).Record({"Ann"}).Build());
    // Windows looks in the current folder; POSIX systems in LD_LIBRARY_PATH
    // first, for both names the tool tries.
    const fs::path lib = dir.path() / "lib";
    fs::create_directory(lib);
    std::vector<fs::path> stand_ins = {dir.path() / "fbclient.dll", lib / "libfbclient.so.2", lib / "libfbclient.so"};
    for (const fs::path& p : stand_ins) {
      if (c.bytes != nullptr) WriteFile(p, c.bytes);
      else fs::create_symlink(other, p);
    }
    RunOptions options;
    options.env = {{"LD_LIBRARY_PATH", lib.string()}};
    const RunResult r = RunTool({"--into", "t.fdb", "t.dbf"}, dir.path(), options);
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(dir.path() / "t.fdb"));
    // One line: the existing text, then the reason, which names the file the
    // system could not use.
    ASSERT_EQ(r.out.compare(0, prefix.size(), prefix), 0) << r.out;
    ASSERT_GE(r.out.size(), prefix.size() + 2);
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
    const std::string reason = r.out.substr(prefix.size(), r.out.size() - prefix.size() - 2);
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    if (WindowsBuild())
      EXPECT_EQ(reason.rfind("fbclient.dll: error ", 0), 0u) << reason;
    else if (c.bytes != nullptr)
      EXPECT_EQ(reason.rfind((lib / "libfbclient.so").string() + ": ", 0), 0u) << reason;
    else
      EXPECT_EQ(reason, "libfbclient.so.2: fb_get_master_interface");
  }
}

}  // namespace

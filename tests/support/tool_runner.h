// Runs the built tool in a folder of its own and collects what it leaves.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

struct RunResult {
  int code = -1;    // the exit code, -1 when a signal ended the run
  int signal = 0;   // the signal that ended the run
  std::string out;
  std::string err;
};

struct RunOptions {
  long long limit_as = 0;         // > 0: caps the address space (bytes)
  long long limit_file_size = 0;  // > 0: caps the size of a file the run writes (bytes)
  // Set for the run, after LC_ALL=C (ru_RU.UTF-8 under Wine, whose Windows
  // then has the OEM code page 866 of a Russian console): the locale whose
  // lines the tests pin byte for byte (Russian, code page 866, CR LF),
  // whatever the tests' own.
  std::vector<std::pair<std::string, std::string>> env;
  // Standard output is a pipe whose reader has gone (a closed pipe).
  bool stdout_reader_gone = false;
  // Once the run writes an output (a file whose name starts with
  // `signal_when_file` appears in its folder, or it holds an unnamed one
  // there): `when_writing` is called, then `signal` sent.
  int signal = 0;
  std::string signal_when_file = ".dbfext-";
  std::function<void()> when_writing;
  // >= 0: `signal` is sent this many milliseconds after the start instead.
  int signal_after_ms = -1;
};

// Whether process `pid` holds open a file in `dir` that has no name (a
// temporary file made unnamed, as Linux allows).
inline bool HoldsUnnamedFile(pid_t pid, const std::filesystem::path& dir) {
  std::error_code ec;
  const std::string folder = dir.string() + "/";
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (!ec && target.rfind(folder, 0) == 0 && target.find(" (deleted)") != std::string::npos) return true;
  }
  return false;
}

// Waits (up to 20 s) until a file whose name starts with `prefix` is in `dir`,
// or process `pid` (when given) holds an unnamed file there: the output being
// written.
inline bool WaitForFile(const std::filesystem::path& dir, const std::string& prefix, pid_t pid = 0) {
  for (int i = 0; i < 20000; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    if (pid > 0 && HoldsUnnamedFile(pid, dir)) return true;
    usleep(1000);
  }
  return false;
}

// The program under test; DBFEXT_UNDER_TEST may name another build of it, and
// DBFEXT_RUNNER a program that runs it (wine, for the Windows build).
inline std::string ToolPath() {
  const char* env = std::getenv("DBFEXT_UNDER_TEST");
  return env && *env ? env : DBFEXT_BINARY;
}
// The tests' build of the program, which the DBFEXT_TEST_ variables change
// (the shipped program has no such hook), under the same file name;
// DBFEXT_SLOW_READS_UNDER_TEST may name another build of it.
inline std::string SlowReadsToolPath() {
  const char* env = std::getenv("DBFEXT_SLOW_READS_UNDER_TEST");
#ifdef DBFEXT_SLOW_READS_BINARY
  return env && *env ? env : DBFEXT_SLOW_READS_BINARY;
#else
  return env && *env ? env : ToolPath();
#endif
}
inline std::string Runner() {
  const char* env = std::getenv("DBFEXT_RUNNER");
  return env ? env : "";
}
// The Windows build: where the platforms differ by design, tests say so.
inline bool WindowsBuild() {
  const std::string tool = ToolPath();
  return tool.size() > 4 && tool.compare(tool.size() - 4, 4, ".exe") == 0;
}
// The program file's name, as the failure report gives it.
inline std::string ModuleName() { return std::filesystem::path(ToolPath()).filename().string(); }

inline std::vector<char*> ToolArgv(const std::string& runner, const std::string& tool,
                                   const std::vector<std::string>& args) {
  std::vector<char*> argv;
  if (!runner.empty()) argv.push_back(const_cast<char*>(runner.c_str()));
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Runs the tool with `args` in `dir`, standard input closed to /dev/null.
inline RunResult RunTool(const std::vector<std::string>& args, const std::filesystem::path& dir,
                         const RunOptions& options = {}) {
  const std::filesystem::path out_path = dir / ".stdout";
  const std::filesystem::path err_path = dir / ".stderr";
  bool slow_reads = false;
  for (const auto& variable : options.env) slow_reads = slow_reads || variable.first.rfind("DBFEXT_TEST_", 0) == 0;
  std::string tool = slow_reads ? SlowReadsToolPath() : ToolPath();
  std::string runner = Runner();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int gone[2];
    if (options.stdout_reader_gone && pipe(gone) == 0) {
      close(gone[0]);
      close(out);
      out = gone[1];
    }
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("LC_ALL", runner.empty() ? "C" : "ru_RU.UTF-8", 1);
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    if (options.limit_file_size > 0) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.limit_file_size);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.limit_as > 0) {
      std::string cmd = "ulimit -v " + std::to_string(options.limit_as / 1024) + " && exec \"$0\" \"$@\"";
      std::vector<char*> argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                                 const_cast<char*>(cmd.c_str()), const_cast<char*>(tool.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv("/bin/sh", argv.data());
      _exit(127);
    }
    std::vector<char*> argv = ToolArgv(runner, tool, args);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid > 0 && options.signal_after_ms >= 0) {
    usleep(static_cast<useconds_t>(options.signal_after_ms) * 1000);
    kill(pid, options.signal);
  } else if (pid > 0 && (options.signal != 0 || options.when_writing)) {
    WaitForFile(dir, options.signal_when_file, pid);
    if (options.when_writing) options.when_writing();
    if (options.signal != 0) kill(pid, options.signal);
  }
  RunResult r;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  }
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return r;
}

// Runs the tool with its standard output on a terminal (a pseudo-terminal
// whose other end this reads), in the locale `lang`; returns what it printed.
inline std::string RunOnTerminal(const std::vector<std::string>& args, const std::filesystem::path& dir,
                                 const std::string& lang) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "(no pseudo-terminal)";
  std::string slave_name = ptsname(master);
  std::string tool = ToolPath();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0 || chdir(dir.c_str()) != 0) _exit(126);
    struct termios t;
    if (tcgetattr(slave, &t) == 0) {
      t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes through unchanged
      tcsetattr(slave, TCSANOW, &t);
    }
    dup2(slave, 1);
    setenv("LC_ALL", lang.c_str(), 1);
    std::vector<char*> argv = ToolArgv("", tool, args);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has closed its end
    out.append(buf, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return out;
}

// Running an outside program from a test or benchmark (the renderer under Node.js, the barcode
// reader, qvprint): its input from /dev/null, its output and errors into files, with a chosen
// environment; the run answers its wait status, peak memory and processor time.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace qvtest {

#ifdef QV_BINARY_DIR
// The folder of the renderer's npm packages: $QV_NODE_MODULES, else node_modules in the build.
inline std::string NodeModules() {
  const char* env = std::getenv("QV_NODE_MODULES");
  return env && *env ? std::string(env) : std::string(QV_BINARY_DIR) + "/node_modules";
}
#endif

// The program of that name on PATH, or empty.
inline std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0;;) {
    const size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) return {};
    start = colon + 1;
  }
}

struct SProgramRun {
  int startError = 0;  // the posix_spawn error; 0 when the program started
  int status = -1;     // its wait status once it ended
  long peakKiB = 0;    // its largest resident size (see RunProgramOwnPeak)
  bool ownPeak = false;  // peakKiB is the program's own high-water mark
  double cpuSeconds = 0;  // its user and system time
  long pageFaults = 0;    // its page faults, minor and major
  bool Started() const { return startError == 0; }
  bool Succeeded() const { return startError == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
  // The exit status, or -1 when the program did not start or did not exit.
  int ExitCode() const { return startError == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// Starts args[0] (a path) with stdout into `out` and stderr into `err` (empty: into `out` too),
// without waiting; answers the process id, or 0 with *startError set. Its environment is
// `setEnv` ("NAME=value" entries) followed by this process's, less the entries whose text
// starts with one of `dropEnv` ("NAME=").
inline pid_t StartProgram(std::vector<std::string> args, const std::string& out, const std::string& err,
                          int* startError, const std::vector<std::string>& setEnv = {},
                          const std::vector<std::string>& dropEnv = {}) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = setEnv;
  for (char** e = environ; *e; ++e) {
    bool drop = false;
    for (const std::string& d : dropEnv) drop = drop || std::strncmp(*e, d.c_str(), d.size()) == 0;
    if (!drop) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err.empty())
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  *startError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return *startError == 0 ? pid : 0;
}

// The high-water mark of a process's resident size (VmHWM), in KiB; -1 when it cannot be read.
inline long ResidentHighWaterKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Waits for a started program to end. A program traced with PTRACE_O_TRACEEXIT (`traced`) stops
// as it exits, while its memory is still there: its peak is then its own VmHWM. Other stops
// are resumed, a signal handed on.
inline SProgramRun WaitProgram(pid_t pid, bool traced = false) {
  SProgramRun run;
  int status = 0;
  struct rusage usage {};
  long own = -1;
  for (;;) {
    pid_t waited;
    while ((waited = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    // A wait that failed leaves the status at -1, which is no normal exit.
    if (waited != pid) return run;
    if (!traced || !WIFSTOPPED(status)) break;
    int signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
      own = ResidentHighWaterKiB(pid);
    else if (status >> 16 == 0)  // a signal on its way to the program, not an event or a group stop
      signal = WSTOPSIG(status);
    ptrace(PTRACE_CONT, pid, nullptr, signal);
  }
  run.status = status;
  run.ownPeak = own >= 0;
  run.peakKiB = own >= 0 ? own : usage.ru_maxrss;
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.pageFaults = usage.ru_minflt + usage.ru_majflt;
  return run;
}

// Runs the program as StartProgram starts it and waits for it.
inline SProgramRun RunProgram(std::vector<std::string> args, const std::string& out, const std::string& err,
                              const std::vector<std::string>& setEnv = {},
                              const std::vector<std::string>& dropEnv = {}) {
  int startError = 0;
  const pid_t pid = StartProgram(std::move(args), out, err, &startError, setEnv, dropEnv);
  if (!pid) {
    SProgramRun run;
    run.startError = startError;
    return run;
  }
  return WaitProgram(pid);
}

// Runs the program as RunProgram does, with its own peak memory: the rusage maximum of a spawned
// program also holds the resident size of the process that spawned it (the kernel carries the
// old image's high-water mark over exec, and a vfork child's old image is its parent's), so the
// program is traced to its exit and its VmHWM read there. For benchmarks: a sanitizer's leak
// check, which traces its own threads, cannot run in a traced program. Where tracing is refused
// the rusage figure stays, and ownPeak says so.
inline SProgramRun RunProgramOwnPeak(std::vector<std::string> args, const std::string& out, const std::string& err,
                                     const std::vector<std::string>& setEnv = {}) {
  int startError = 0;
  const pid_t pid = StartProgram(std::move(args), out, err, &startError, setEnv);
  if (!pid) {
    SProgramRun run;
    run.startError = startError;
    return run;
  }
  const bool traced = ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACEEXIT) == 0;
  return WaitProgram(pid, traced);
}

// The same with stdout and stderr into one log file.
inline SProgramRun RunProgramLogged(std::vector<std::string> args, const std::string& log,
                                    const std::vector<std::string>& setEnv = {},
                                    const std::vector<std::string>& dropEnv = {}) {
  return RunProgram(std::move(args), log, "", setEnv, dropEnv);
}

}  // namespace qvtest

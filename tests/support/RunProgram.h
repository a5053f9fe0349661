// Running an outside program from a test or benchmark (the renderer under Node.js, the barcode
// reader, qvprint): its input from /dev/null, its output and errors into files, with a chosen
// environment; the run answers its wait status, peak memory and processor time.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

struct SProgramRun {
  int startError = 0;  // the posix_spawn error; 0 when the program started
  int status = -1;     // its wait status once it ended
  long peakKiB = 0;    // its largest resident size
  double cpuSeconds = 0;  // its user and system time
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

// Waits for a started program to end.
inline SProgramRun WaitProgram(pid_t pid) {
  SProgramRun run;
  int status = 0;
  struct rusage usage {};
  pid_t waited;
  while ((waited = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  // A wait that failed leaves the status at -1, which is no normal exit.
  if (waited == pid) {
    run.status = status;
    run.peakKiB = usage.ru_maxrss;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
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

// The same with stdout and stderr into one log file.
inline SProgramRun RunProgramLogged(std::vector<std::string> args, const std::string& log,
                                    const std::vector<std::string>& setEnv = {},
                                    const std::vector<std::string>& dropEnv = {}) {
  return RunProgram(std::move(args), log, "", setEnv, dropEnv);
}

}  // namespace qvtest

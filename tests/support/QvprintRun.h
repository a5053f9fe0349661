// Running the qvprint tool from a test on a root of the test's own: its exit code, output and
// error lines, and the check of a failure (its code and exactly one "qvprint: " line).
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"

namespace qvtest {

struct SQvprintResult {
  int code = -1;
  std::string out, err;
};

// The tool's command line: `prefix` (a program that runs it, such as one that changes the
// user), the tool, --root ROOT unless empty, then the arguments.
inline std::vector<std::string> QvprintCommand(const std::string& root, const std::vector<std::string>& args,
                                               const std::vector<std::string>& prefix = {}) {
  std::vector<std::string> all = prefix;
  all.push_back(QV_BINARY_DIR "/bin/qvprint");
  if (!root.empty()) all.insert(all.end(), {"--root", root});
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Runs the tool and collects its output through files named after `scratch`; `setEnv`
// ("NAME=value") goes into its environment.
inline SQvprintResult RunQvprint(const std::string& root, const std::vector<std::string>& args,
                                 const std::string& scratch, const std::vector<std::string>& prefix = {},
                                 const std::vector<std::string>& setEnv = {}) {
  const std::string outPath = scratch + ".out", errPath = scratch + ".err";
  SQvprintResult r;
  const SProgramRun run = RunProgram(QvprintCommand(root, args, prefix), outPath, errPath, setEnv);
  if (!run.Started()) return r;
  r.code = run.ExitCode();
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

// Runs the tool as RunQvprint does, for at most `seconds`: one still running then is killed, and
// the result's code is -1, its err naming the command that hung. The bound is for a program that
// goes wrong, never a time goal.
inline SQvprintResult RunQvprintWithin(int seconds, const std::string& root, const std::vector<std::string>& args,
                                       const std::string& scratch) {
  const std::string outPath = scratch + ".out", errPath = scratch + ".err";
  SQvprintResult r;
  int error = 0;
  const std::vector<std::string> command = QvprintCommand(root, args);
  const pid_t pid = StartProgram(command, outPath, errPath, &error);
  if (!pid) return r;
  int status = 0;
  bool ended = false;
  for (int waited = 0; waited < seconds * 1000 && !ended; waited += 20) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) poll(nullptr, 0, 20);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    r.err = "hung for " + std::to_string(seconds) + " s:";
    for (const std::string& a : command) r.err += " " + a;
    return r;
  }
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

// A failure: the code and exactly one line on stderr, which holds `part`.
inline void ExpectQvprintError(const SQvprintResult& r, int code, const std::string& part) {
  EXPECT_EQ(r.code, code) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.rfind("qvprint: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
}

}  // namespace qvtest

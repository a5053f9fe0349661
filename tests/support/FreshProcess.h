// Running the current test case again, alone, in a process of its own: for cases that check what
// a process has not done yet (a library not mapped, a module not loaded), which other cases of
// the same program may already have done.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"

namespace qvtest {

// False in the fresh process: the caller goes on with its checks there. Elsewhere it runs this
// case in the test program again, with `setEnv` added to the environment and the entries
// starting with one of `dropEnv` left out, expects it to pass, and answers true: the caller
// returns.
inline bool RanInFreshProcess(std::vector<std::string> setEnv = {}, std::vector<std::string> dropEnv = {}) {
  if (std::getenv("QV_FRESH_PROCESS")) return false;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  TempDir dir;
  const std::string log = dir.File("fresh.log");
  setEnv.emplace_back("QV_FRESH_PROCESS=1");
  dropEnv.emplace_back("QV_FRESH_PROCESS=");
  const SProgramRun run =
      RunProgramLogged({"/proc/self/exe", "--gtest_filter=" + name}, log, std::move(setEnv), std::move(dropEnv));
  const std::string out = ReadFile(log);
  EXPECT_TRUE(run.Succeeded()) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  return true;
}

}  // namespace qvtest

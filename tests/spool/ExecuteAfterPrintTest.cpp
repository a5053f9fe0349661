// The program started after printing: the command-line split, quoting that survives the split,
// placeholder replacement that keeps each name inside its argument, and a real program run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/Dev.h"
#include "platform/Win.h"
#include "platform/base/PendingWork.h"
#include "platform/files/Paths.h"
#include "spool/ExecuteAfterPrint.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<std::u16string> Strs(const std::vector<CStringW>& v) {
  std::vector<std::u16string> out;
  for (const CStringW& s : v) out.push_back(s.Str());
  return out;
}

struct SplitCase {
  std::u16string line;
  std::vector<std::u16string> args;
};

TEST(ExecuteAfterPrintTest, SplitFollowsPlatformRules) {
  const SplitCase cases[] = {
      {u"", {}},
      {u"  a   b\tc  ", {u"a", u"b", u"c"}},
      {u"\"a b\" c", {u"a b", u"c"}},
      {u"a\"b c\"d", {u"ab cd"}},
      {u"\"\"", {u""}},
      {u"a\\\\b", {u"a\\\\b"}},            // backslashes not before a quote are literal
      {u"a\\\"b", {u"a\"b"}},              // 1 backslash + quote: literal quote
      {u"a\\\\\"b c\"", {u"a\\b c"}},      // 2 backslashes + quote: one backslash, quote opens
      {u"a\\\\\\\"b", {u"a\\\"b"}},        // 3 backslashes + quote
      {u"\"a\"\"b\"", {u"a\"b"}},          // "" inside quotes
      {u"\"C:\\dir with\\\" x", {u"C:\\dir with\" x"}},
      {u"\"unterminated arg", {u"unterminated arg"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(Strs(SplitCommandLine(CStringW(c.line))), c.args) << std::string(c.line.begin(), c.line.end());
  }
}

TEST(ExecuteAfterPrintTest, ProgramNameRuleTakesNoEscapes) {
  EXPECT_EQ(Strs(SplitCommandLine(CStringW(u"\"C:\\Program Files\\x.exe\" a\\\"b"), true)),
            (std::vector<std::u16string>{u"C:\\Program Files\\x.exe", u"a\"b"}));
  EXPECT_EQ(Strs(SplitCommandLine(CStringW(u"C:\\dir\\ a"), true)), (std::vector<std::u16string>{u"C:\\dir\\", u"a"}));
}

TEST(ExecuteAfterPrintTest, QuotingRoundTrips) {
  const std::u16string values[] = {u"", u"plain", u"a b", u"say \"hi\"", u"ends\\", u"dir with\\", u"\\\"", u"a;b & c | d",
                                   u"\t", u"x\\\\\"y"};
  for (const std::u16string& v : values) {
    CStringW line = QuoteCommandLineArg(CStringW(v));
    line += u" next";
    EXPECT_EQ(Strs(SplitCommandLine(line)), (std::vector<std::u16string>{v, u"next"})) << std::string(v.begin(), v.end());
  }
}

TEST(ExecuteAfterPrintTest, PlaceholdersStayInsideTheirArgument) {
  struct Case {
    std::u16string args, port, doc;
    std::vector<std::u16string> expected;
  };
  const Case cases[] = {
      {u"-p {PORT} -d \"{DOCUMENT}\"", u"FILE:", u"Report", {u"-p", u"FILE:", u"-d", u"Report"}},
      {u"{PORT}:{PORT}", u"LPT1", u"", {u"LPT1:LPT1"}},  // both occurrences
      {u"-d {DOCUMENT}", u"P", u"", {u"-d", u""}},        // no name: replaced by nothing
      {u"{DOCUMENT}", u"P", u"my \"big\" doc; rm -rf /", {u"my \"big\" doc; rm -rf /"}},
      {u"\"out\\{DOCUMENT}.txt\" x", u"P", u"a b\\", {u"out\\a b\\.txt", u"x"}},
      {u"{DOCUMENT}", u"P", u"{PORT}", {u"{PORT}"}},  // a name is not scanned again
  };
  for (const Case& c : cases) {
    const std::vector<CStringW> args = ExpandExecuteArgs(CStringW(c.args), CStringW(c.port), CStringW(c.doc));
    EXPECT_EQ(Strs(args), c.expected);
    // The command line built from them splits back into the same arguments.
    const CStringW line = BuildExecuteCommandLine(CStringW(u"C:\\prog.exe"), args);
    std::vector<std::u16string> back = Strs(SplitCommandLine(line, true));
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back[0], u"C:\\prog.exe");
    back.erase(back.begin());
    EXPECT_EQ(back, c.expected);
  }
}

TEST(ExecuteAfterPrintTest, ProgramPathQuotedOnlyWhenNotAlready) {
  EXPECT_EQ(BuildExecuteCommandLine(CStringW(u"\"C:\\a b\\p.exe\""), {}).Str(), u"\"C:\\a b\\p.exe\" ");
  EXPECT_EQ(BuildExecuteCommandLine(CStringW(u"C:\\a b\\p.exe"), {CStringW(u"x")}).Str(), u"\"C:\\a b\\p.exe\" x");
}

TEST(ExecuteAfterPrintTest, RunsRealProgramWithNameAsOneArgument) {
  qvtest::TempDir dir;
  const std::string name = "doc with spaces; \"quoted\" & more";
  // The argument is handed over as text: the program gets the Linux folder as written.
  const std::string folder = dir.Path();
  CStringW args = u"\"";
  args += CStringW(std::u16string(folder.begin(), folder.end()));
  args += u"/{DOCUMENT}\"";
  const std::vector<CStringW> argv =
      ExpandExecuteArgs(args, CStringW(u"FILE:"), CStringW(std::u16string(name.begin(), name.end())));
  ASSERT_EQ(argv.size(), 1u);
  EXPECT_EQ(RunProgram(BuildExecuteCommandLine(CStringW(u"Z:\\usr\\bin\\touch"), argv)), 0);
  struct stat st {};
  EXPECT_EQ(stat(dir.File(name).c_str(), &st), 0);
  // Exactly one file: nothing was split off into further arguments.
  EXPECT_EQ(stat(dir.File("doc").c_str(), &st), -1);

  EXPECT_EQ(RunProgram(CStringW(u"Z:\\bin\\echo hello")), 0);
  EXPECT_EQ(RunProgram(CStringW(u"Z:\\bin\\false")), 1);
  EXPECT_EQ(RunProgram(CStringW(u"Z:\\no\\such\\program x")), -1);
  EXPECT_NE(GetLastError(), 0u);
}

TEST(ExecuteAfterPrintTest, PortThatIsNoFileStopsWaitingAtOnce) {
  const DWORD start = GetTickCount();
  EXPECT_FALSE(WaitForPortFree(CStringW(u"NOPORT:"), 30000));
  EXPECT_LT(GetTickCount() - start, 5000u);
  qvtest::TempDir dir;
  qvtest::WriteFile(dir.File("port.prn"), "");
  CStringW port = QvPathFromLinux(dir.File("port.prn"));
  EXPECT_TRUE(WaitForPortFree(port, 30000));
}

// A port held by another opener is waited for in steps of 20 ms until the time is up; a free
// port is taken at once.
TEST(ExecuteAfterPrintTest, BusyPortIsWaitedForUntilTheTimeIsUp) {
  qvtest::TempDir dir;
  qvtest::WriteFile(dir.File("busy.prn"), "");
  const CStringW port = QvPathFromLinux(dir.File("busy.prn"));
  QvScopedClock clock;
  HANDLE holder = CreateFileW(port.GetString(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WaitForPortFree(port, 1000));
  EXPECT_EQ(clock->SleepCount(), 50u);
  EXPECT_EQ(clock->TotalSleptMs(), 1000u);
  CloseHandle(holder);
  QvScopedClock after;
  EXPECT_TRUE(WaitForPortFree(port, 1000));
  EXPECT_EQ(after->SleepCount(), 0u);
}

// The end of a document starts the configured program with its placeholders replaced, once the
// port is free.
TEST(ExecuteAfterPrintTest, EndOfDocumentStartsTheProgram) {
  qvtest::TempDir dir;
  qvtest::WriteFile(dir.File("port.prn"), "");
  auto dev = qvtest::MakeBaseDevice();
  dev->strPortName = QvPathFromLinux(dir.File("port.prn"));
  dev->strDocumentName = u"Order 17";
  dev->pPrnProp->ExecuteAfterPrint = 1;
  dev->pPrnProp->ExeFilePath = u"Z:\\usr\\bin\\touch";
  const std::string folder = dir.Path();
  dev->pPrnProp->ExeArgs = CStringW(u"\"") + CStringW::FromUtf8(folder) + u"/{DOCUMENT}.done\"";
  dev->PrintableSize = SIZE{64, 32};
  ASSERT_TRUE(dev->OpenOutput(TRUE));
  EXPECT_EQ(dev->EndDoc(), 1);
  const std::string done = dir.File("Order 17.done");
  struct stat st {};
  // The program runs on its own thread: its file is waited for (the bound is no time goal).
  EXPECT_TRUE(qvtest::WaitForFile(done, 10000));
  EXPECT_EQ(stat(done.c_str(), &st), 0);
  // Its start has been tried, so no work is pending any more.
  EXPECT_TRUE(QvWaitPendingWork(10000));

  // After a job whose port write or output failed, nothing starts: no thread counts as pending
  // work right after its end. The next job that prints starts its program.
  dev->strDocumentName = u"Failed";
  dev->bWriteFailed = 1;
  ASSERT_TRUE(dev->OpenOutput(TRUE));
  EXPECT_EQ(dev->EndDoc(), 1);
  EXPECT_TRUE(QvWaitPendingWork(0));
  dev->bWriteFailed = 0;
  dev->strDocumentName = u"Printed";
  ASSERT_TRUE(dev->OpenOutput(TRUE));
  EXPECT_EQ(dev->EndDoc(), 1);
  EXPECT_TRUE(qvtest::WaitForFile(dir.File("Printed.done"), 10000));
  EXPECT_EQ(stat(dir.File("Printed.done").c_str(), &st), 0);
  EXPECT_NE(stat(dir.File("Failed.done").c_str(), &st), 0);
  // The program may write its file before its thread has counted its start: wait for that, so
  // that the check below sees only what the switched-off job left pending.
  EXPECT_TRUE(QvWaitPendingWork(10000));

  // Switched off, nothing starts.
  dev->pPrnProp->ExecuteAfterPrint = 0;
  dev->strDocumentName = u"Off";
  ASSERT_TRUE(dev->OpenOutput(TRUE));
  EXPECT_EQ(dev->EndDoc(), 1);
  // A started program's thread counts as pending work until it has tried the start, which it
  // does only after the port is free and 200 ms have passed: none is pending, so none started.
  EXPECT_TRUE(QvWaitPendingWork(0));
  EXPECT_NE(stat(dir.File("Off.done").c_str(), &st), 0);
}

}  // namespace

// The program started after a job has printed: the placeholders of its arguments, the split of
// a command line into arguments by the platform's rules, and the detached thread that waits
// until the printer port is free and starts the program (posix_spawn, never a shell), then
// reaps it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Win.h"

// What the thread receives; the thread owns it. The arguments are kept split: each one is a
// single argument of the program whatever the document or port name holds.
struct SExecAfterPrintData {
  CStringW strProgram;             // the program path as configured
  std::vector<CStringW> Args;      // the arguments, placeholders replaced
  CStringW strPort;                // the printer port waited for
};

// Splits a command line by the platform's rules: blanks and tabs separate arguments outside
// double quotes; 2n backslashes before a quote give n backslashes and the quote opens or closes
// quoting; 2n+1 give n backslashes and a literal quote; other backslashes are literal; inside
// quotes "" is a literal quote. With `firstIsProgram` the first argument follows the program-name
// rule instead: a leading quote runs to the next quote, else the name ends at a blank; no escapes.
std::vector<CStringW> SplitCommandLine(const CStringW& cmdLine, bool firstIsProgram = false);

// One argument quoted so that SplitCommandLine gives it back unchanged as one argument.
CStringW QuoteCommandLineArg(const CStringW& arg);

// The configured arguments split into arguments, and in each of them every "{PORT}" replaced by
// the port name and every "{DOCUMENT}" by the document name. A replaced value is data only: it
// never ends its argument or adds one.
std::vector<CStringW> ExpandExecuteArgs(const CStringW& args, const CStringW& port, const CStringW& document);

// The command line the program is started with: the program path in double quotes unless it
// already begins with one, one blank, then each argument quoted as needed.
CStringW BuildExecuteCommandLine(const CStringW& program, const std::vector<CStringW>& args);

// Starts the program of that command line (its first argument, a platform path, mapped to the
// Linux file) with posix_spawn and waits for it. Returns the program's exit status (0-255), or
// -1 when it could not be started (the last error is set then) or did not exit normally.
// `started`, when given, is called once the start has been tried, before the wait.
int RunProgram(const CStringW& cmdLine, const std::function<void()>& started = {});

// Waits until the port opens for exclusive reading and writing, at most `timeoutMs`: a sharing
// violation waits 20 ms and tries again, any other failure stops waiting at once. TRUE when the
// port was found free.
BOOL WaitForPortFree(const CStringW& port, DWORD timeoutMs = 30000);

// The thread's work: waits for the port, sleeps 200 ms, starts the program (then calls
// `started`, when given) and reaps it. The record is deleted; the result is 0.
DWORD ExecuteAfterPrintThread(std::unique_ptr<SExecAfterPrintData> data, const std::function<void()>& started = {});

// Runs ExecuteAfterPrintThread on a new detached thread that owns the record; it counts as the
// process's pending work (QvWaitPendingWork) until the program's start has been tried. FALSE
// when no thread could be started.
BOOL StartExecuteAfterPrint(std::unique_ptr<SExecAfterPrintData> data);

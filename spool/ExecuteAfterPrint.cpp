// The program started after a job has printed: argument split and quoting by the platform's
// command-line rules, placeholder replacement inside single arguments, and the start through
// posix_spawn on a detached thread that waits for the port and reaps the child.
#include "spool/ExecuteAfterPrint.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/PendingWork.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/text/CodePage.h"

extern char** environ;

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::string ToUtf8(const std::u16string& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Every placeholder replaced in one pass from the left; replaced text is not scanned again, so a
// name that holds a placeholder stays as it is.
std::u16string ReplacePlaceholders(const std::u16string& arg, const std::u16string& port, const std::u16string& doc) {
  static const std::u16string kPort = u"{PORT}";
  static const std::u16string kDoc = u"{DOCUMENT}";
  std::u16string out;
  size_t i = 0;
  while (i < arg.size()) {
    if (arg.compare(i, kPort.size(), kPort) == 0) {
      out += port;
      i += kPort.size();
    } else if (arg.compare(i, kDoc.size(), kDoc) == 0) {
      out += doc;
      i += kDoc.size();
    } else {
      out += arg[i++];
    }
  }
  return out;
}

}  // namespace

std::vector<CStringW> SplitCommandLine(const CStringW& cmdLine, bool firstIsProgram) {
  const std::u16string& s = cmdLine.Str();
  std::vector<CStringW> args;
  size_t i = 0;
  const size_t n = s.size();
  if (firstIsProgram) {
    while (i < n && IsBlank(s[i])) ++i;
    if (i < n) {
      std::u16string prog;
      if (s[i] == u'"') {
        ++i;
        while (i < n && s[i] != u'"') prog += s[i++];
        if (i < n) ++i;  // the closing quote
      }
      while (i < n && !IsBlank(s[i])) prog += s[i++];
      args.emplace_back(prog);
    }
  }
  for (;;) {
    while (i < n && IsBlank(s[i])) ++i;
    if (i >= n) break;
    std::u16string arg;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(s[i]))) {
      if (s[i] == u'\\') {
        size_t slashes = 0;
        while (i < n && s[i] == u'\\') ++slashes, ++i;
        if (i < n && s[i] == u'"') {
          arg.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            arg += u'"';
            ++i;
          }
          // An even count leaves the quote to the quoting rule below.
        } else {
          arg.append(slashes, u'\\');
        }
        continue;
      }
      if (s[i] == u'"') {
        if (quoted && i + 1 < n && s[i + 1] == u'"') {
          arg += u'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
        continue;
      }
      arg += s[i++];
    }
    args.emplace_back(arg);
  }
  return args;
}

CStringW QuoteCommandLineArg(const CStringW& arg) {
  const std::u16string& s = arg.Str();
  if (!s.empty() && s.find_first_of(u" \t\"") == std::u16string::npos) return arg;
  std::u16string out = u"\"";
  size_t slashes = 0;
  for (char16_t c : s) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    if (c == u'"') {
      out.append(slashes * 2 + 1, u'\\');
      out += u'"';
    } else {
      out.append(slashes, u'\\');
      out += c;
    }
    slashes = 0;
  }
  // Backslashes before the closing quote are doubled so that it stays a closing quote.
  out.append(slashes * 2, u'\\');
  out += u'"';
  return CStringW(out);
}

std::vector<CStringW> ExpandExecuteArgs(const CStringW& args, const CStringW& port, const CStringW& document) {
  std::vector<CStringW> out = SplitCommandLine(args);
  for (CStringW& a : out) a = CStringW(ReplacePlaceholders(a.Str(), port.Str(), document.Str()));
  return out;
}

CStringW BuildExecuteCommandLine(const CStringW& program, const std::vector<CStringW>& args) {
  CStringW line;
  if (program.GetLength() > 0 && program.Str()[0] == u'"') {
    line = program;
  } else {
    line = u"\"";
    line += program;
    line += u'"';
  }
  line += u' ';
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += u' ';
    line += QuoteCommandLineArg(args[i]);
  }
  return line;
}

int RunProgram(const CStringW& cmdLine, const std::function<void()>& started) {
  // Every way out of the start counts as the start having been tried.
  struct SStarted {
    const std::function<void()>& f;
    bool done = false;
    void Now() {
      if (!done && f) f();
      done = true;
    }
    ~SStarted() { Now(); }
  } tried{started};
  std::vector<CStringW> argv16 = SplitCommandLine(cmdLine, true);
  if (argv16.empty() || argv16[0].GetLength() == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return -1;
  }
  DWORD err = 0;
  const std::string file = QvPathToLinux(argv16[0].GetString(), false, &err);
  if (file.empty() || err != 0) {
    SetLastError(err != 0 ? err : ERROR_FILE_NOT_FOUND);
    return -1;
  }
  std::vector<std::string> argv8;
  argv8.reserve(argv16.size());
  argv8.push_back(file);
  for (size_t i = 1; i < argv16.size(); ++i) argv8.push_back(ToUtf8(argv16[i].Str()));
  std::vector<char*> argv;
  for (std::string& a : argv8) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
  tried.Now();
  if (rc != 0) {
    SetLastError(QvErrnoToError(rc));
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

BOOL WaitForPortFree(const CStringW& port, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    HANDLE h = CreateFileW(port.GetString(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return TRUE;
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION) return FALSE;
    Sleep(20);
  }
  return FALSE;
}

DWORD ExecuteAfterPrintThread(std::unique_ptr<SExecAfterPrintData> data, const std::function<void()>& started) {
  if (!data) {
    if (started) started();
    return 0;
  }
  WaitForPortFree(data->strPort);
  Sleep(200);
  // Whether the program started is not reported.
  RunProgram(BuildExecuteCommandLine(data->strProgram, data->Args), started);
  return 0;
}

BOOL StartExecuteAfterPrint(std::unique_ptr<SExecAfterPrintData> data) {
  // The process that printed waits for the program's start (the driver module and the tool
  // share the layer's count).
  QvBeginPendingWork();
  try {
    std::thread worker(
        [record = std::move(data)]() mutable { ExecuteAfterPrintThread(std::move(record), &QvEndPendingWork); });
    worker.detach();
    return TRUE;
  } catch (const std::system_error&) {
    QvEndPendingWork();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

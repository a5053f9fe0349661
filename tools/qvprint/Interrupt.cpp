// qvprint: Ctrl-C (SIGINT) and SIGTERM. A job being printed is cancelled, as `qvprint cancel`
// would: its record says cancelled, its port is stopped and given back, and the process says so
// as it ends. The handler only writes the signal's number into a pipe; a thread of its own reads
// it and does the rest, so no spooler or store call ever runs inside a signal handler (and the
// programs the process starts get the signals as usual: a caught signal is reset by exec).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/spooler/Spooler.h"
#include "tools/qvprint/Qvprint.h"

namespace {

std::mutex g_lock;
CStringW g_printer;
DWORD g_job = 0;
std::atomic<int> g_signal{0};

const char* SignalName(int sig) { return sig == SIGINT ? "interrupted (Ctrl-C)" : "terminated (SIGTERM)"; }

int g_pipe[2] = {-1, -1};

void OnSignal(int sig) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t written = write(g_pipe[1], &b, 1);  // a full pipe has a signal already
  errno = saved;
}

void WaitForSignals() {
  unsigned char b = 0;
  ssize_t n;
  do {
    n = read(g_pipe[0], &b, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return;
  const int sig = b;
  g_signal = sig;
  CStringW printer;
  DWORD job = 0;
  {
    std::lock_guard<std::mutex> g(g_lock);
    printer = g_printer;
    job = g_job;
  }
  if (job) {
    // The cancel stops the port within a second, and the command ends saying so; a job still
    // waiting for its port is not waited for.
    QvCancelJob(printer.GetString(), job);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::fprintf(stderr, "qvprint: job %u was cancelled: %s\n", static_cast<unsigned>(job), SignalName(sig));
    std::fflush(stderr);
    _exit(kExitPort);
  }
  std::fprintf(stderr, "qvprint: %s\n", SignalName(sig));
  _exit(128 + sig);
}

}  // namespace

void WatchInterrupts() {
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return;  // without it, the signals keep their default
  struct sigaction action = {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::thread(WaitForSignals).detach();
}

void SetActiveJob(const CStringW& printer, DWORD job) {
  std::lock_guard<std::mutex> g(g_lock);
  g_printer = printer;
  g_job = job;
}

std::string InterruptText() {
  const int sig = g_signal.load();
  return sig ? std::string(": ") + SignalName(sig) : std::string();
}

/*
 * Keeps one Node.js process alive behind a local socket and sends it render requests as single
 * lines of tab-separated fields, each answered by one line, "ok" or a complaint. RenderZpl checks
 * the fields and hands them to the one shared server, which starts the process on first use and
 * restarts it when the node program differs. A failed send, a closed socket or a timeout stops the
 * process, so the next request begins with a fresh one and no leftover bytes. The two other
 * functions prepare what callers pass in: row fills written out as digits, and label sizes in
 * inches.
 */
#include "tests/support/ZplRenderer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RunProgram.h"

namespace qvtest {
namespace {

// One renderer process and the socket its standard input and output are.
class CRenderServer {
 public:
  ~CRenderServer() { Stop(); }

  SRenderResult Render(const std::string& node, const std::string& request, int timeoutSeconds) {
    // Held until the answer is in, so requests from several threads cannot mix their lines or take
    // each other's answers.
    std::lock_guard<std::mutex> hold(lock_);
    if (pid_ && node != node_) Stop();
    if (!pid_) {
      std::string why;
      if (!Start(node, &why)) return {false, why};
    }
    const std::string line = request + "\n";
    for (size_t sent = 0; sent < line.size();) {
      // MSG_NOSIGNAL makes a renderer that has died show up as an EPIPE error here; without it
      // SIGPIPE would end the test process.
      const ssize_t n = send(socket_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Failed("cannot send the request: " + std::string(std::strerror(errno)));
      sent += static_cast<size_t>(n);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
      // An answer may arrive in pieces, so bytes gather in pending_ until a line break. Looking
      // there before the clock means an answer already received counts even at the deadline.
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        const std::string answer = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (answer == "ok") return {true, {}};
        return {false, "render.js: " + answer};
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Failed("render.js gave no answer within " + std::to_string(timeoutSeconds) + " s");
      pollfd p = {socket_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      char buf[4096];
      const ssize_t n = recv(socket_, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Failed("render.js ended without an answer (see the test's error output)");
      pending_.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  bool Start(const std::string& node, std::string* why) {
    int pair[2];
    // Close-on-exec keeps the parent's end out of the child. A copy held there would keep the
    // connection open after Stop closes it, and the renderer would not see its input end.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      *why = std::string("socketpair: ") + std::strerror(errno);
      return false;
    }
    std::vector<std::string> args = {node, QV_SOURCE_DIR "/tests/e2e/zpl-render/render.js", "--serve"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn;
    // envp depends on env likewise.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"NODE_PATH=" + NodeModules()};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "NODE_PATH=", 10) != 0 && std::strncmp(*e, "NODE_OPTIONS=", 13) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so node has to be a path to the program. It returns the
    // error number itself, hence rc rather than errno below.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, recv would not report the end of the stream when the renderer
    // dies.
    close(pair[1]);
    if (rc != 0) {
      close(pair[0]);
      *why = "cannot start " + node + ": " + std::strerror(rc);
      return false;
    }
    pid_ = pid;
    socket_ = pair[0];
    node_ = node;
    pending_.clear();
    return true;
  }

  // The process is given up even after a mere timeout: its late answer would otherwise be read as
  // the reply to the next request.
  SRenderResult Failed(const std::string& why) {
    Stop();
    return {false, why};
  }

  // The end of its input ends the renderer; one that does not end within a few seconds is killed.
  void Stop() {
    if (!pid_) return;
    close(socket_);
    socket_ = -1;
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
      ended = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = 0;
  }

  std::mutex lock_;
  pid_t pid_ = 0;
  int socket_ = -1;
  std::string node_, pending_;
};

CRenderServer& Server() {
  // Built at the first request and destroyed at normal process exit, where the destructor stops
  // the renderer.
  static CRenderServer server;
  return server;
}

}  // namespace

SRenderResult RenderZpl(const std::string& node, const std::string& in, const std::string& out, int dpmm,
                        const std::string& widthInches, const std::string& heightInches, int timeoutSeconds) {
  // A tab inside a field would shift the fields after it, and a line break would split the request
  // in two.
  for (const std::string* field : {&in, &out, &widthInches, &heightInches})
    if (field->find_first_of("\t\r\n") != std::string::npos) return {false, "a tab or line break in " + *field};
  return Server().Render(node, in + "\t" + out + "\t" + std::to_string(dpmm) + "\t" + widthInches + "\t" + heightInches,
                         timeoutSeconds);
}

std::string DotsAsInches(double dots, int dpmm) {
  char text[32];
  // At 8 dots per millimetre an inch is 203.2 dots, so 1016 dots give "5.000000000".
  std::snprintf(text, sizeof text, "%.9f", dots / (25.4 * dpmm));
  return text;
}

// The renderer reads '!' in ASCII-compressed graphic data (the rest of the row is black) as the
// hexadecimal digit 1 repeated to the row's end. Printers fill the row with black dots, so before
// rendering, each '!' is spelled out as the F digits it stands for. The rest of the data is left
// as the engine wrote it. ZplRenderCheck.RendererStillReadsTheRowFillAsDigitOne notices when that changes.
std::string SpellOutRowFills(const std::string& job) {
  std::string out;
  size_t at = 0;
  while (true) {
    const size_t field = job.find("^GFA,", at);
    if (field == std::string::npos) break;
    // ^GFA,<bytes>,<bytes>,<bytes per row>,<data>
    size_t p = field + 5;
    for (int commas = 0; p < job.size() && commas < 2; ++p) commas += job[p] == ',';
    const size_t rowStart = p;
    while (p < job.size() && job[p] >= '0' && job[p] <= '9') ++p;
    if (p == rowStart || p >= job.size() || job[p] != ',') break;
    const long long bytesPerRow = std::stoll(job.substr(rowStart, p - rowStart));
    ++p;
    out.append(job, at, p - at);
    at = p;
    // Letters in :Z64: data are base64, not run counts, so that field is passed over. The bounds
    // on the row size rule out a zero divisor in the column arithmetic and a huge fill.
    if (job.compare(p, 5, ":Z64:") == 0 || bytesPerRow <= 0 || bytesPerRow > 100000) continue;
    const long long nibblesPerRow = bytesPerRow * 2;
    long long column = 0, count = 0;
    for (; at < job.size() && job[at] != '^' && job[at] != '~'; ++at) {
      const char c = job[at];
      if (c >= 'G' && c <= 'Y') {
        // Counts add up until a digit uses them: "hK" is 40 + 5, so "hKA" stands for 45 digits A.
        count += c - 'F';
      } else if (c >= 'g' && c <= 'z') {
        count += 20 * (c - 'f');
      } else if (c == '!') {
        // With 2 bytes a row (4 digits), "A!" has column 1 at the '!' and becomes "AFFF". At
        // column 0 a whole row of F is written.
        out.append(static_cast<size_t>(nibblesPerRow - column), 'F');
        column = count = 0;
        continue;
      } else if (c == ',' || c == ':') {
        column = count = 0;
      } else if (std::isxdigit(static_cast<unsigned char>(c))) {
        // A run may cross row ends, so the column wraps; a digit without a count advances it by
        // one.
        column = (column + (count ? count : 1)) % nibblesPerRow;
        count = 0;
      }
      out += c;
    }
  }
  out.append(job, at, std::string::npos);
  return out;
}

}  // namespace qvtest

// Delivery through qvprint, run as programs on a temporary root: a job is reported printed only
// when its whole record stream reached the printer, socket ports confirm delivery to a printer
// on the loopback address, and parallel jobs on one port come out whole, one after the other.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "modules/grx/RecordWriter.h"
#include "platform/files/Paths.h"
#include "platform/spooler/Port.h"
#include "platform/spooler/Spooler.h"
#include "platform/store/Store.h"
#include "tests/support/FakePrinter.h"
#include "tests/support/InstalledRoot.h"
#include "tests/support/QvprintRun.h"
#include "tests/support/TestSupport.h"

namespace {

using qvtest::ExpectQvprintError;
using qvtest::SQvprintResult;

// A record stream of `pages` labels with a picture band each, and the offsets where each of
// its records ends.
struct SStream {
  std::string bytes;
  std::vector<size_t> recordEnds;
};

// What the printer received is `count` copies of one job's output, one after the other.
void ExpectWholeJobs(const std::string& all, const std::string& one, size_t count) {
  ASSERT_FALSE(one.empty());
  ASSERT_EQ(all.size(), one.size() * count);
  for (size_t at = 0; at < all.size(); at += one.size()) EXPECT_EQ(all.compare(at, one.size(), one), 0) << "job at " << at;
}

SStream LabelStream(int pages) {
  std::vector<uint8_t> out;
  SStream s;
  grx::CRecordWriter w(out);
  auto mark = [&] { s.recordEnds.push_back(out.size()); };
  w.StartDoc({}, std::u16string_view(u"label"));
  mark();
  const RECT band{8, 8, 200, 40};
  std::vector<uint8_t> rows(grx::CRecordWriter::GraphicsRowBytes(band.left, band.right) * (band.bottom - band.top));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i * 37) ^ (i >> 3));
  for (int p = 0; p < pages; ++p) {
    w.StartPage();
    mark();
    w.PageGraphics(band, rows);
    mark();
    w.EndPage();
    mark();
  }
  w.EndDoc();
  mark();
  s.bytes.assign(out.begin(), out.end());
  return s;
}

class QvprintDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(qvtest::CopyInstalledRoot(Root(), &why)) << why;
    ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + PortFile()}).code, 0);
  }
  std::string Root() const { return dir_.File("root"); }
  std::string PortFile() const { return dir_.File("labels.prn"); }
  SQvprintResult Run(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) {
    return qvtest::RunQvprint(Root(), args, dir_.File("run" + std::to_string(++runs_)), prefix);
  }
  // The same on another root, for at most a minute: one that hangs fails, naming itself.
  SQvprintResult RunIn(const std::string& root, const std::vector<std::string>& args) {
    return qvtest::RunQvprintWithin(60, root, args, dir_.File("run" + std::to_string(++runs_)));
  }
  // Prints the bytes as a record-stream file.
  SQvprintResult Print(const std::string& printer, const std::string& bytes) {
    const std::string file = dir_.File("stream" + std::to_string(++streams_) + ".spl");
    qvtest::WriteFile(file, bytes);
    return Run({"print", printer, file});
  }
  // The job records of the printer, as this process reads the store.
  std::vector<QvJobInfo> Jobs(const char16_t* printer) {
    QvSetSystemRoot(Root());
    QvStore::Instance().Close();
    auto jobs = QvEnumJobs(printer);
    QvStore::Instance().Close();
    return jobs;
  }
  // The printer output of one whole job of the stream, printed on a printer of its own.
  std::string WholeOutput(const std::string& stream) {
    const std::string port = dir_.File("whole" + std::to_string(++streams_) + ".prn");
    const std::string name = "Whole" + std::to_string(streams_);
    EXPECT_EQ(Run({"add-printer", name, "--port", "file:" + port}).code, 0);
    const SQvprintResult r = Print(name, stream);
    EXPECT_EQ(r.code, 0) << r.err;
    return qvtest::ReadFile(port);
  }
  // Starts every command at once and waits for them all; each must exit 0.
  void RunAtOnce(const std::vector<std::vector<std::string>>& commands) {
    std::vector<std::pair<pid_t, std::string>> started;
    for (const std::vector<std::string>& command : commands) {
      int error = 0;
      const std::string log = dir_.File("atonce" + std::to_string(++runs_));
      const pid_t pid = qvtest::StartProgram(command, log + ".out", log + ".err", &error);
      EXPECT_NE(pid, 0) << error;
      if (pid) started.emplace_back(pid, log);
    }
    for (const auto& [pid, log] : started) {
      const qvtest::SProgramRun run = qvtest::WaitProgram(pid);
      EXPECT_EQ(run.ExitCode(), 0) << qvtest::ReadFile(log + ".err");
    }
  }

  qvtest::TempDir dir_;
  int runs_ = 0, streams_ = 0;
};

// An empty file, random bytes and every kind of cut of a real stream fail with a reason and a
// code of their own, and none of their jobs is recorded printed; the whole stream prints.
TEST_F(QvprintDeliveryTest, OnlyAWholeRecordStreamIsReportedPrinted) {
  const SStream stream = LabelStream(3);
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const auto cut = [&](size_t n) { return stream.bytes.substr(0, n); };
  // Random bytes that begin as a record does (a small command code) are a damaged stream;
  // others are no record stream, and print says what it takes.
  std::string damaged = noise;
  damaged[2] = damaged[3] = '\0';
  struct Case {
    const char* what;
    std::string bytes;
    int code;
    const char* reason;
  } cases[] = {
      {"empty", "", 10, "no printer output"},
      {"random bytes", noise, 2, "neither a record stream nor a file in the printer's language"},
      {"random bytes after a command code", damaged, 10, "record"},
      {"half a header", cut(3), 10, "cut short"},
      {"after the start of the document", cut(stream.recordEnds[0]), 10, "cut short"},
      {"inside a picture band", cut(stream.recordEnds[1] + 40), 10, "cut short"},
      {"before the end of the document", cut(stream.recordEnds[stream.recordEnds.size() - 2]), 10, "cut short"},
      {"without its last byte", cut(stream.bytes.size() - 1), 10, "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectQvprintError(Print("Labels", c.bytes), c.code, c.reason);
  }
  // Neither the jobs nor the documents their despooling opened on the port are recorded printed.
  for (const QvJobInfo& job : Jobs(u"Labels")) {
    EXPECT_FALSE(job.status & JOB_STATUS_PRINTED) << job.id;
    EXPECT_TRUE(job.status & JOB_STATUS_ERROR) << job.id;
  }

  const SQvprintResult whole = Print("Labels", stream.bytes);
  ASSERT_EQ(whole.code, 0) << whole.err;
  EXPECT_NE(whole.out.find("printed job"), std::string::npos);
  const std::string zpl = qvtest::ReadFile(PortFile());
  EXPECT_NE(zpl.rfind("^XZ"), std::string::npos);
}

// A printer on the loopback address: one that takes the whole label confirms it, one that
// closes the connection after 100 bytes fails the job as a reset, and one that is not there
// fails it as refused.
TEST_F(QvprintDeliveryTest, SocketPortsConfirmDelivery) {
  const SStream stream = LabelStream(1);
  const std::string expected = WholeOutput(stream.bytes);
  ASSERT_GT(expected.size(), 300u);

  qvtest::FakePrinter good;
  ASSERT_EQ(Run({"add-printer", "Good", "--port", good.PortName()}).code, 0);
  const SQvprintResult ok = Print("Good", stream.bytes);
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_EQ(good.Received(), expected);

  qvtest::FakePrinter cut(100);
  ASSERT_EQ(Run({"add-printer", "Cut", "--port", cut.PortName()}).code, 0);
  ExpectQvprintError(Print("Cut", stream.bytes), 9, "connection reset");
  EXPECT_EQ(cut.Received().size(), 100u);
  for (const QvJobInfo& job : Jobs(u"Cut")) EXPECT_FALSE(job.status & JOB_STATUS_PRINTED) << job.id;

  uint16_t closed;
  {
    qvtest::FakePrinter gone;
    closed = static_cast<uint16_t>(std::stoi(gone.PortName().substr(gone.PortName().rfind(':') + 1)));
  }
  ASSERT_EQ(Run({"add-printer", "Gone", "--port", "socket://127.0.0.1:" + std::to_string(closed)}).code, 0);
  ExpectQvprintError(Print("Gone", stream.bytes), 9, "connection refused");
}

// A printer that never reads the job, never accepts its connection, or reads its first KiB and
// then stops, did not take it: it does not end the connection within the close time, and the
// job fails and says so, whether the printer's machine acknowledged every byte into its buffers
// (a small job, the system's buffers: it was reported printed) or not (a 1 KiB buffer, or a job
// larger than the system's buffers).
TEST_F(QvprintDeliveryTest, APrinterThatNeverReadsDidNotTakeTheJob) {
  // The small job is a few KiB, more than the 1 KiB buffer; the large one more than the system's.
  const std::string small = LabelStream(3).bytes, large = LabelStream(400).bytes;
  ASSERT_GT(WholeOutput(small).size(), 3u << 10);
  ASSERT_GT(WholeOutput(large).size(), 256u << 10);
  struct SCase {
    bool accepts;
    size_t reads;
    int buffer;
    const std::string* stream;
  };
  const SCase cases[] = {{false, 0, 1024, &small}, {true, 0, 1024, &small}, {false, 0, 0, &large},
                         {true, 0, 0, &large},     {false, 0, 0, &small},    {true, 0, 0, &small},
                         {true, 1024, 0, &small}};
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.accepts ? "accepts" : "never accepts") + ", reads " + std::to_string(c.reads) +
                 ", buffer " + std::to_string(c.buffer) + (c.stream == &small ? ", small" : ", large"));
    qvtest::HeldPrinter printer(c.reads, c.buffer, c.accepts);
    const std::string name = "Silent" + std::to_string(++n);
    ASSERT_EQ(Run({"add-printer", name, "--port", printer.PortName()}).code, 0);
    const std::string file = dir_.File("silent.spl");
    qvtest::WriteFile(file, *c.stream);
    ExpectQvprintError(Run({"--port-close", "1", "print", name, file}), 9, "the printer did not take the job");
    for (const QvJobInfo& job : Jobs(std::u16string(name.begin(), name.end()).c_str()))
      EXPECT_FALSE(job.status & JOB_STATUS_PRINTED) << job.id;
  }
}

// A printer that ends its side of the connection before the job's end did not take the job,
// whatever it read of it: one that ends it as it takes the connection and then reads nothing,
// 700 bytes, or 700 bytes and shuts its socket down, keeping it open (each was reported printed);
// and one that ends it while bytes of the job still wait for its acknowledgement.
TEST_F(QvprintDeliveryTest, APrinterThatEndsTheConnectionBeforeTheJobsEndDidNotTakeIt) {
  const std::string stream = LabelStream(3).bytes;
  ASSERT_GT(WholeOutput(stream).size(), 3u << 10);
  const std::string file = dir_.File("early.spl");
  qvtest::WriteFile(file, stream);
  // The socket shut down both ways may answer the rest of the job with a reset, which says so.
  struct SCase {
    const char* what;
    qvtest::SPrinterScript script;
    const char* told;
  } cases[] = {
      {"ends first, reads nothing", {.endFirst = true, .reads = 0}, "the printer did not take the job"},
      {"ends first, reads 700 bytes", {.endFirst = true, .reads = 700}, "the printer did not take the job"},
      {"ends first, reads 700 bytes and shuts down", {.endFirst = true, .reads = 700, .shutdownAfterReads = true},
       "failed: "},
      {"ends with bytes unacknowledged", {.receiveBuffer = 1024, .endAfterSendersEnd = true},
       "the printer did not take the job"},
  };
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    qvtest::ScriptedPrinter printer(c.script);
    const std::string name = "Early" + std::to_string(++n);
    ASSERT_EQ(Run({"add-printer", name, "--port", printer.PortName()}).code, 0);
    ExpectQvprintError(Run({"--port-close", "2", "print", name, file}), 9, c.told);
    for (const QvJobInfo& job : Jobs(std::u16string(name.begin(), name.end()).c_str()))
      EXPECT_FALSE(job.status & JOB_STATUS_PRINTED) << job.id;
  }
}

// A printer that reads steadily but slowly (512 bytes every 50 ms, for seconds) is waited for as
// long as it goes on reading, however short the close time: it was cut off after --port-close
// as one that had stopped reading.
TEST_F(QvprintDeliveryTest, APrinterThatReadsSlowlyIsWaitedFor) {
  const std::string stream = LabelStream(30).bytes;
  const std::string whole = WholeOutput(stream);
  ASSERT_GT(whole.size(), 20u << 10);
  qvtest::ScriptedPrinter printer({.chunk = 512, .pauseMs = 50, .receiveBuffer = 4096});
  ASSERT_EQ(Run({"add-printer", "Slow", "--port", printer.PortName()}).code, 0);
  const std::string file = dir_.File("slow.spl");
  qvtest::WriteFile(file, stream);
  const SQvprintResult r = Run({"--port-close", "1", "print", "Slow", file});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(printer.Received(), whole);
}

// A printer that talks without end and keeps the connection open did not take the job, and is
// waited for no longer than the close time after the job's last byte, whatever it sends: one that
// reads the whole job and then sends a byte every 0.5 s, one that sends a byte every 0.1 s while
// it reads, and one that sends all it can and never reads (each was waited for as long as it
// talked, and the first then recorded printed). QV_TALKING_PRINTER_ROUNDS runs each more often
// and prints the longest run.
TEST_F(QvprintDeliveryTest, APrinterThatNeverStopsTalkingDidNotTakeTheJob) {
  const std::string file = dir_.File("talk.spl");
  qvtest::WriteFile(file, LabelStream(3).bytes);
  const char* env = std::getenv("QV_TALKING_PRINTER_ROUNDS");
  const int rounds = env ? std::max(1, std::atoi(env)) : 1;
  struct SCase {
    const char* what;
    qvtest::SPrinterScript script;
  } cases[] = {
      {"talks after the job's end", {.talkMs = 500, .talkAfterEnd = true}},
      {"talks while it reads", {.talkMs = 100}},
      {"floods and never reads", {.reads = 0, .flood = true}},
  };
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    double longest = 0;
    for (int round = 0; round < rounds; ++round) {
      qvtest::ScriptedPrinter printer(c.script);
      const std::string name = "Talk" + std::to_string(++n);
      ASSERT_EQ(Run({"add-printer", name, "--port", printer.PortName()}).code, 0);
      const auto start = std::chrono::steady_clock::now();
      ExpectQvprintError(Run({"--port-close", "1", "print", name, file}), 9,
                         "did not end the connection within the close time");
      longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      for (const QvJobInfo& job : Jobs(std::u16string(name.begin(), name.end()).c_str()))
        EXPECT_FALSE(job.status & JOB_STATUS_PRINTED) << job.id;
      ASSERT_EQ(Run({"delete-printer", name}).code, 0);
    }
    if (rounds > 1) std::printf("%s: %d runs, the longest %.2f s\n", c.what, rounds, longest);
  }
}

// A document named with a line feed, tabs and a terminal's escape sequence (in its record and in
// its file's name) forges no line of `jobs` and colours no terminal: its control characters are
// shown escaped there and in `events` (it forged a whole job line, "77 P1 payroll.json printed").
TEST_F(QvprintDeliveryTest, ListingsShowControlCharactersEscaped) {
  const std::u16string forged = u"x\n77\tP1\tpayroll.json\tprinted\x1b[31m\u009b31m\u202e";
  std::vector<uint8_t> out;
  grx::CRecordWriter w(out);
  w.StartDoc({}, std::u16string_view(forged));
  w.StartPage();
  w.EndPage();
  w.EndDoc();
  const std::string file = dir_.File("x\n77\tP1\tpayroll.json\tprinted\x1b[31m.spl");
  qvtest::WriteFile(file, std::string(out.begin(), out.end()));
  ASSERT_EQ(Run({"add-printer", "Forged", "--port", "file:" + dir_.File("forged.prn")}).code, 0);
  Run({"print", "Forged", file});
  for (const std::vector<std::string>& listing :
       {std::vector<std::string>{"jobs", "Forged"}, std::vector<std::string>{"events"}}) {
    SCOPED_TRACE(listing[0]);
    const SQvprintResult r = Run(listing);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos) << r.out;  // the one-byte CSI
    EXPECT_EQ(r.out.find("\xe2\x80\xae"), std::string::npos) << r.out;  // the right-to-left override
    EXPECT_EQ(r.out.find("\n77\t"), std::string::npos) << r.out;
    if (listing[0] == "jobs") {
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;  // the job, and what is kept
      EXPECT_NE(r.out.find("x\\n77\\tP1\\tpayroll.json\\tprinted\\x1b[31m"), std::string::npos) << r.out;
    }
  }
}

// A cancel reaches the job that is writing: the job stops sending, fails as cancelled, and its
// one record says so, with the bytes it sent. (It was reported printed with 1 KiB of it at the
// printer, or failed while its delivery was recorded printed.)
TEST_F(QvprintDeliveryTest, ACancelStopsTheJobThatIsPrinting) {
  const std::string stream = LabelStream(50).bytes;
  const size_t whole = WholeOutput(stream).size();
  ASSERT_GT(whole, 40u << 10);
  const std::string file = dir_.File("cancelled.spl");
  qvtest::WriteFile(file, stream);
  qvtest::HeldPrinter printer(1024, 1024);
  ASSERT_EQ(Run({"add-printer", "Stalled", "--port", printer.PortName()}).code, 0);
  int error = 0;
  const std::string log = dir_.File("stalled");
  // The close time is far longer than the test needs: only the cancel ends the job.
  const pid_t pid = qvtest::StartProgram(qvtest::QvprintCommand(Root(), {"--port-close", "60", "print", "Stalled", file}),
                                         log + ".out", log + ".err", &error);
  ASSERT_NE(pid, 0) << error;
  // The job is printing once its printer has the first KiB, and it reads no more.
  const bool printing = printer.WaitReceived(1024, false, 120000);
  if (!printing) kill(pid, SIGKILL);
  const std::vector<QvJobInfo> before = Jobs(u"Stalled");
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(before[0].status & JOB_STATUS_PRINTING);
  const SQvprintResult cancel = Run({"cancel", "Stalled", std::to_string(before[0].id)});
  const qvtest::SProgramRun run = qvtest::WaitProgram(pid);
  ASSERT_TRUE(printing);
  EXPECT_EQ(cancel.code, 0) << cancel.err;
  ExpectQvprintError({run.ExitCode(), qvtest::ReadFile(log + ".out"), qvtest::ReadFile(log + ".err")}, 9,
                     "job " + std::to_string(before[0].id) + " was cancelled");
  const std::vector<QvJobInfo> jobs = Jobs(u"Stalled");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].status & (JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_DELETED),
            static_cast<DWORD>(JOB_STATUS_DELETED));
  EXPECT_EQ(jobs[0].bytes, stream.size());
  EXPECT_GT(jobs[0].sent, 0u);  // what the connection took, of which the printer read 1 KiB
  EXPECT_LT(printer.Received().size(), whole);
}

// The store fills after the printer took the job: the label printed, so the command exits 0 and
// warns that its record could not be updated, and the record says printed once the store can be
// written again (the command exited 7, and jobs then listed it as failed by a process that
// ended before it).
TEST_F(QvprintDeliveryTest, AStoreThatFillsAfterDeliveryLeavesTheJobPrinted) {
  const std::string stream = LabelStream(2).bytes;
  const std::string whole = WholeOutput(stream);
  const std::string file = dir_.File("held.spl");
  qvtest::WriteFile(file, stream);
  qvtest::HeldPrinter printer(SIZE_MAX);
  ASSERT_EQ(Run({"add-printer", "Held", "--port", printer.PortName()}).code, 0);
  int error = 0;
  const std::string log = dir_.File("held");
  const pid_t pid = qvtest::StartProgram(qvtest::QvprintCommand(Root(), {"--port-close", "300", "print", "Held", file}),
                                         log + ".out", log + ".err", &error);
  ASSERT_NE(pid, 0) << error;
  // The printer has the whole job and waits to end the connection: from now on no file of the
  // process may grow past 4 KiB, the store's neither.
  const bool delivered = printer.WaitReceived(whole.size(), true, 120000);
  if (!delivered) kill(pid, SIGKILL);
  rlimit full{};
  ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, nullptr, &full), 0);
  full.rlim_cur = 4096;
  const bool filled = prlimit(pid, RLIMIT_FSIZE, &full, nullptr) == 0;
  printer.Release();
  const qvtest::SProgramRun run = qvtest::WaitProgram(pid);
  ASSERT_TRUE(delivered);
  ASSERT_TRUE(filled);
  const std::string out = qvtest::ReadFile(log + ".out"), err = qvtest::ReadFile(log + ".err");
  EXPECT_EQ(run.ExitCode(), 0) << err;
  EXPECT_NE(out.find("printed job"), std::string::npos) << out;
  EXPECT_NE(err.find("could not be updated"), std::string::npos) << err;
  EXPECT_NE(err.find("do not print it again"), std::string::npos) << err;
  EXPECT_EQ(printer.Received(), whole);
  const std::vector<QvJobInfo> jobs = Jobs(u"Held");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].status & (JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_DELETED),
            static_cast<DWORD>(JOB_STATUS_PRINTED));
  EXPECT_EQ(jobs[0].bytes, stream.size());
  const SQvprintResult listed = Run({"jobs", "Held"});
  EXPECT_EQ(listed.out.find("failed"), std::string::npos) << listed.out;
}

// Eight jobs of 100 labels each started at once on one file port come out as eight whole jobs,
// one after the other.
TEST_F(QvprintDeliveryTest, ParallelJobsOnOnePortComeOutWhole) {
  const SStream stream = LabelStream(100);
  const std::string one = WholeOutput(stream.bytes);
  ASSERT_FALSE(one.empty());
  const std::string file = dir_.File("hundred.spl");
  qvtest::WriteFile(file, stream.bytes);
  RunAtOnce(std::vector<std::vector<std::string>>(8, qvtest::QvprintCommand(Root(), {"print", "Labels", file})));
  ExpectWholeJobs(qvtest::ReadFile(PortFile()), one, 8);
}

// Eight jobs of 100 labels each on one network printer, reached by three names (its address,
// a short form of it and localhost) from two roots, come out as eight whole jobs: every name of
// the printer, in every root, takes the same lock.
TEST_F(QvprintDeliveryTest, ParallelJobsOnOnePrinterByAnyOfItsNamesComeOutWhole) {
  const SStream stream = LabelStream(100);
  const std::string one = WholeOutput(stream.bytes);
  ASSERT_FALSE(one.empty());
  const std::string file = dir_.File("hundred.spl");
  qvtest::WriteFile(file, stream.bytes);
  qvtest::FakePrinter printer(0, false, /*concurrent=*/true);
  const std::string port = std::to_string(printer.Port());
  const std::string names[] = {"socket://127.0.0.1:" + port, "socket://127.1:" + port, "socket://localhost:" + port};
  const std::string roots[] = {Root(), dir_.File("root2")};
  ASSERT_TRUE(qvtest::CopyInstalledRoot(roots[1]));
  for (const std::string& root : roots)
    for (int n = 0; n < 3; ++n)
      ASSERT_EQ(qvtest::RunQvprint(root, {"add-printer", "Net" + std::to_string(n), "--port", names[n]},
                                   dir_.File("add" + std::to_string(n))).code, 0);
  std::vector<std::vector<std::string>> commands;
  for (int i = 0; i < 8; ++i) commands.push_back(qvtest::QvprintCommand(roots[i % 2], {"print", "Net" + std::to_string(i % 3), file}));
  RunAtOnce(commands);
  EXPECT_EQ(printer.MostAtOnce(), 1);
  ExpectWholeJobs(printer.Received(), one, 8);
}

// A job waits while another holds its port, says so, and gives up after the wait the command
// line allows.
TEST_F(QvprintDeliveryTest, AJobWaitsForItsPortAndSaysSo) {
  const SStream stream = LabelStream(1);
  const std::string file = dir_.File("one.spl");
  qvtest::WriteFile(file, stream.bytes);
  int fd = open(PortFile().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const SQvprintResult waited = Run({"--port-wait", "1", "print", "Labels", file});
  EXPECT_EQ(waited.code, 9) << waited.err;
  EXPECT_NE(waited.err.find("waiting for the port file:" + PortFile()), std::string::npos) << waited.err;
  EXPECT_NE(waited.err.find("another job held the port file:" + PortFile() + " for the whole wait"), std::string::npos)
      << waited.err;
  close(fd);
  EXPECT_EQ(qvtest::ReadFile(PortFile()), "");

  const SQvprintResult after = Run({"print", "Labels", file});
  EXPECT_EQ(after.code, 0) << after.err;
  EXPECT_EQ(after.err, "");
  ExpectQvprintError(Run({"--port-wait", "soon", "print", "Labels", file}), 2, "--port-wait");
}

// Opens a folder and everything in it to every user, so that a second user reaches the store
// and the port: whatever it is refused, the rights refused it, not the file system.
void OpenToAll(const std::string& path) {
  namespace fs = std::filesystem;
  const auto all = fs::perms::all;
  const auto rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                  fs::perms::others_read | fs::perms::others_write;
  fs::permissions(path, all, fs::perm_options::add);
  for (const auto& e : fs::recursive_directory_iterator(path))
    fs::permissions(e.path(), e.is_directory() ? all : rw, fs::perm_options::add);
}

// The prefix that runs a program as the Linux user "nobody", without root's groups.
std::vector<std::string> AsNobody() { return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"}; }

// Another Linux user ("nobody") may print, but not delete, add or change a printer or install
// a driver: each is refused as access denied (exit 5) and nothing changes. Without the right to
// write the store it may not print either, and is told which file.
TEST_F(QvprintDeliveryTest, AnotherUserIsRefusedTheSpoolersOwnOperations) {
  if (geteuid() != 0) GTEST_SKIP() << "running as a second user needs root";
  const std::vector<std::string> nobody = AsNobody();
  const std::string file = dir_.File("one.spl");
  qvtest::WriteFile(file, LabelStream(1).bytes);
  qvtest::WriteFile(PortFile(), "");
  OpenToAll(dir_.Path());

  const SQvprintResult printed = Run({"print", "Labels", file}, nobody);
  ASSERT_EQ(printed.code, 0) << printed.err;  // the store and the port are within its reach
  const std::string before = Run({"printers"}).out;
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"delete-printer", "Labels"}},
      {{"add-printer", "Labels2", "--port", "file:" + dir_.File("other.prn")}},
      {{"install"}},
      {{"set", "Labels", "ExeFilePath", "/bin/sh"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ExpectQvprintError(Run(c.args, nobody), 5, "access denied");
  }
  EXPECT_EQ(Run({"printers"}).out, before);
  EXPECT_EQ(Run({"get", "Labels", "ExeFilePath"}).code, 3);
  // A user who may print but not write the store is told so with the store's path.
  for (const auto& e : std::filesystem::directory_iterator(Root()))
    if (e.path().filename().string().rfind("system.db", 0) == 0)
      std::filesystem::permissions(e.path(), std::filesystem::perms::others_write, std::filesystem::perm_options::remove);
  ExpectQvprintError(Run({"print", "Labels", file}, nobody), 5, "this user may not write " + Root() + "/system.db");
  EXPECT_EQ(Run({"delete-printer", "Labels"}).code, 0);  // its administrator may
}

// A user who may not change the printer gets its sheet read-only: --apply saves nothing and says
// so (access denied), where it said "applied" before. The document sheet's defaults are the
// printer's too: the same (it failed as a printer that cannot be opened, exit 7).
TEST_F(QvprintDeliveryTest, ApplyOnAReadOnlyPrinterSheetSaysNothingWasApplied) {
  if (geteuid() != 0) GTEST_SKIP() << "running as a second user needs root";
  const std::vector<std::string> nobody = AsNobody();
  std::filesystem::create_directories(dir_.File("pictures"));
  OpenToAll(dir_.Path());
  const std::string defaults = Run({"defaults", "Labels"}).out;
  for (const std::vector<std::string>& sheet : {std::vector<std::string>{},
                                                 std::vector<std::string>{"--document", "--set", "361=7"}}) {
    SCOPED_TRACE(sheet.empty() ? "printer sheet" : "document sheet");
    std::vector<std::string> args = {"pages", "Labels", "--out", dir_.File("pictures")};
    args.insert(args.end(), sheet.begin(), sheet.end());
    args.push_back("--apply");
    const SQvprintResult r = Run(args, nobody);
    ExpectQvprintError(r, 5, "nothing was applied");
    EXPECT_EQ(r.out.find("applied:"), std::string::npos) << r.out;
    EXPECT_EQ(Run({"defaults", "Labels"}).out, defaults);
    EXPECT_EQ(Run(args).code, 0);  // its administrator may
  }
  EXPECT_NE(Run({"defaults", "Labels"}).out.find("copies: 7\n"), std::string::npos);
  // A button of its read-only printer sheet is disabled because the user may not change the
  // printer, and the step says so.
  ExpectQvprintError(Run({"pages", "Labels", "--out", dir_.File("pictures"), "--press", "260"}, nobody), 5,
                     "step 1 (--press 260): control 260 is disabled: you may not change the printer 'Labels', so its "
                     "sheet is read-only");
}

// Every user who prints to a network printer takes its one lock file, whoever made it: after
// "nobody" made it, and again after root made it, jobs of both users sent at once come out
// whole, one after the other.
TEST_F(QvprintDeliveryTest, TwoUsersShareTheLockOfANetworkPrinter) {
  if (geteuid() != 0) GTEST_SKIP() << "running as a second user needs root";
  const std::vector<std::string> nobody = AsNobody();
  const SStream stream = LabelStream(20);
  const std::string one = WholeOutput(stream.bytes);
  const std::string file = dir_.File("twenty.spl");
  qvtest::WriteFile(file, stream.bytes);
  qvtest::FakePrinter printer(0, false, /*concurrent=*/true);
  ASSERT_EQ(Run({"add-printer", "Net", "--port", printer.PortName()}).code, 0);
  OpenToAll(dir_.Path());
  const QvPort::Address address{QvPort::Kind::Socket, "127.0.0.1", printer.Port(), ""};
  std::vector<QvPort::Endpoint> endpoints;
  ASSERT_EQ(QvPort::Resolve(address, endpoints), ERROR_SUCCESS);
  ASSERT_EQ(endpoints.size(), 1u);
  const std::string lock = QvPort::LockFolder() + "/" + QvPort::LockFileName(endpoints[0]);

  const std::vector<std::string> asRoot = qvtest::QvprintCommand(Root(), {"print", "Net", file});
  const std::vector<std::string> asNobody = qvtest::QvprintCommand(Root(), {"print", "Net", file}, nobody);
  for (const uid_t maker : {uid_t{65534}, uid_t{0}}) {
    SCOPED_TRACE(maker ? "made by nobody" : "made by root");
    std::filesystem::remove(lock);  // left by an earlier printer on this port number
    const SQvprintResult first = Run({"print", "Net", file}, maker ? nobody : std::vector<std::string>{});
    ASSERT_EQ(first.code, 0) << first.err;
    struct stat st {};
    ASSERT_EQ(stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, maker);
    RunAtOnce({asRoot, asNobody, asRoot, asNobody});
  }
  EXPECT_EQ(printer.MostAtOnce(), 1);
  ExpectWholeJobs(printer.Received(), one, 10);
}

// A folder at a network printer's lock name, empty or not, is replaced by any user who may
// remove it, so it blocks no job of root's nor of its owner's (each failed, "blocked by ...
// which this user may not replace", exit 9); another user's job is told who blocks it.
TEST_F(QvprintDeliveryTest, AFolderAtALocksNameBlocksOnlyWhoMayNotRemoveIt) {
  if (geteuid() != 0) GTEST_SKIP() << "running as a second user needs root";
  const std::vector<std::string> nobody = AsNobody();
  const std::string file = dir_.File("one.spl");
  qvtest::WriteFile(file, LabelStream(1).bytes);
  qvtest::FakePrinter printer;
  ASSERT_EQ(Run({"add-printer", "Net", "--port", printer.PortName()}).code, 0);
  OpenToAll(dir_.Path());
  const QvPort::Address address{QvPort::Kind::Socket, "127.0.0.1", printer.Port(), ""};
  std::vector<QvPort::Endpoint> endpoints;
  ASSERT_EQ(QvPort::Resolve(address, endpoints), ERROR_SUCCESS);
  const std::string lock = QvPort::LockFolder() + "/" + QvPort::LockFileName(endpoints[0]);
  const SQvprintResult first = Run({"print", "Net", file});  // makes the lock folder
  ASSERT_EQ(first.code, 0) << first.err;
  const auto plant = [&](bool byNobody, bool withFile) {
    std::filesystem::remove_all(lock);
    std::vector<std::string> make = {"/bin/mkdir", lock};
    if (byNobody) make.insert(make.begin(), nobody.begin(), nobody.end());
    int error = 0;
    const pid_t pid = qvtest::StartProgram(make, dir_.File("mkdir.out"), dir_.File("mkdir.err"), &error);
    ASSERT_NE(pid, 0) << error;
    ASSERT_EQ(qvtest::WaitProgram(pid).ExitCode(), 0) << qvtest::ReadFile(dir_.File("mkdir.err"));
    if (withFile) qvtest::WriteFile(lock + "/inside", "x");
  };
  struct SCase {
    const char* what;
    bool byNobody, withFile, asNobody, prints;
  } cases[] = {
      {"nobody's empty folder, root prints", true, false, false, true},
      {"nobody's folder, not empty, root prints", true, true, false, true},
      {"nobody's folder, nobody prints", true, false, true, true},
      {"root's folder, nobody prints", false, false, true, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    plant(c.byNobody, c.withFile);
    const SQvprintResult r = Run({"print", "Net", file}, c.asNobody ? nobody : std::vector<std::string>{});
    if (c.prints) {
      EXPECT_EQ(r.code, 0) << r.err;
      struct stat st {};
      ASSERT_EQ(lstat(lock.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
    } else {
      ExpectQvprintError(r, 9, "the port is blocked by " + lock);
    }
  }
  std::filesystem::remove_all(lock);
}

// jobs lists the jobs with their outcome; a print killed while it waited for its port is found
// at the next start and ends as failed; cancel refuses what it cannot end.
TEST_F(QvprintDeliveryTest, JobsShowsAKilledPrintAsFailed) {
  const std::string file = dir_.File("one.spl");
  qvtest::WriteFile(file, LabelStream(1).bytes);
  int fd = open(PortFile().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  int error = 0;
  const std::string log = dir_.File("killed");
  pid_t pid = qvtest::StartProgram(qvtest::QvprintCommand(Root(), {"print", "Labels", file}), log + ".out", log + ".err", &error);
  ASSERT_NE(pid, 0) << error;
  const bool waiting = qvtest::WaitForFile(log + ".err", 60000, "waiting for the port");
  kill(pid, SIGKILL);
  qvtest::WaitProgram(pid);
  close(fd);
  ASSERT_TRUE(waiting);

  ASSERT_EQ(Run({"print", "Labels", file}).code, 0);
  const SQvprintResult jobs = Run({"jobs", "Labels"});
  ASSERT_EQ(jobs.code, 0) << jobs.err;
  EXPECT_EQ(jobs.out.rfind("1\tLabels\t" + file + "\tfailed: the process printing it ended", 0), 0u) << jobs.out;
  EXPECT_NE(jobs.out.find("\n2\tLabels\t" + file + "\tprinted\t" + std::to_string(LabelStream(1).bytes.size()) + "\t"),
            std::string::npos)
      << jobs.out;
  EXPECT_EQ(Run({"jobs"}).out, jobs.out);
  EXPECT_NE(jobs.out.find("\n'Labels' keeps the records of its last 100 ended jobs\n"), std::string::npos) << jobs.out;
  // --keep sets the bound; the oldest record goes at once.
  const SQvprintResult kept = Run({"jobs", "Labels", "--keep", "1"});
  ASSERT_EQ(kept.code, 0) << kept.err;
  EXPECT_EQ(kept.out.find("1\tLabels\t"), std::string::npos) << kept.out;
  EXPECT_NE(kept.out.find("'Labels' keeps the records of its last 1 ended jobs"), std::string::npos) << kept.out;
  ExpectQvprintError(Run({"jobs", "Labels", "--keep", "0"}), 2, "--keep needs a number of jobs");
  ExpectQvprintError(Run({"jobs", "--keep", "5"}), 2, "--keep needs the printer NAME");
  ExpectQvprintError(Run({"jobs", "Nobody"}), 3, "no printer 'Nobody'");
  ExpectQvprintError(Run({"cancel", "Labels", "2"}), 3, "no job 2 waiting or printing");
  ExpectQvprintError(Run({"cancel", "Labels", "x2"}), 2, "no job number");
  ExpectQvprintError(Run({"cancel", "Nobody", "2"}), 3, "no printer 'Nobody'");
}

// Printed jobs leave no spool data behind: the store does not grow with every job.
TEST_F(QvprintDeliveryTest, TheStoreStaysSmall) {
  const std::string stream = LabelStream(50).bytes;
  ASSERT_EQ(Print("Labels", stream).code, 0);
  const auto size = [&] {
    std::error_code ec;
    return std::filesystem::file_size(Root() + "/system.db", ec);
  };
  const uintmax_t first = size();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Print("Labels", stream).code, 0);
  EXPECT_LE(size(), first + stream.size() / 2);
  std::vector<BYTE> data;
  QvSetSystemRoot(Root());
  QvStore::Instance().Close();
  for (const QvJobInfo& job : QvEnumJobs(u"Labels")) {
    EXPECT_TRUE(job.status & JOB_STATUS_PRINTED) << job.id;
    EXPECT_FALSE(QvReadJobDataPiece(job.id, 0, data)) << job.id;
  }
  QvStore::Instance().Close();
}

// A disk that fills up while a job is spooled fails the job without leaving half of it in the
// store, and the next job prints once there is space. (A file-size limit stands in for the
// full disk.)
TEST_F(QvprintDeliveryTest, AFullDiskLeavesNoHalfWrittenJob) {
  // A document start of 3 MiB: spooled whole before the driver reads it.
  std::string big(size_t{3} << 20, 'x');
  const uint32_t header[2] = {1, static_cast<uint32_t>(big.size() - 8)};
  std::memcpy(big.data(), header, sizeof(header));
  const std::string file = dir_.File("big.spl");
  qvtest::WriteFile(file, big);
  // Beyond the larger of the store and its write-ahead log, which keeps commits between processes.
  const auto sizeOf = [](const std::string& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? uintmax_t{0} : size;
  };
  const uintmax_t limit = std::max(sizeOf(Root() + "/system.db"), sizeOf(Root() + "/system.db-wal")) + (256 << 10);
  const SQvprintResult full = Run({"print", "Labels", file}, {"/usr/bin/prlimit", "--fsize=" + std::to_string(limit), "--"});
  ExpectQvprintError(full, 7, "disk full");
  const std::vector<QvJobInfo> jobs = Jobs(u"Labels");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].status & (JOB_STATUS_DELETED | JOB_STATUS_ERROR));
  QvSetSystemRoot(Root());
  std::vector<BYTE> data;
  EXPECT_FALSE(QvReadJobDataPiece(jobs[0].id, 0, data));
  QvStore::Instance().Close();
  EXPECT_EQ(Print("Labels", LabelStream(1).bytes).code, 0);
}

// A job that fails because no file of its process may grow any further (RLIMIT_FSIZE, at every
// point of the job the limit may fall on) is listed with that failure, never as ended by its
// process: its record could not be written, and the next start said "the process printing it
// ended before the job did".
TEST_F(QvprintDeliveryTest, AJobThatFailsOnTheFileSizeLimitSaysSo) {
  qvtest::WriteFile(dir_.File("label.json"), R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "hello"}]})");
  for (int limit = 40000; limit <= 160000; limit += 20000) {
    SCOPED_TRACE(limit);
    const SQvprintResult r = Run({"label", "Labels", dir_.File("label.json")},
                                 {"/usr/bin/prlimit", "--fsize=" + std::to_string(limit), "--"});
    const SQvprintResult jobs = Run({"jobs", "Labels"});
    ASSERT_EQ(jobs.code, 0) << jobs.err;
    EXPECT_EQ(jobs.out.find("ended before the job did"), std::string::npos) << r.err << jobs.out;
    for (size_t at = jobs.out.find("failed: "); at != std::string::npos; at = jobs.out.find("failed: ", at + 1))
      EXPECT_EQ(jobs.out.compare(at, 18, "failed: disk full:"), 0) << jobs.out;
  }
}

// A damaged store is an error with a non-zero exit, never an empty listing: one overwritten, and
// one cut to 0 bytes in a root whose driver is installed (it was taken for a new, empty store,
// and every printer of the root was gone without a word).
TEST_F(QvprintDeliveryTest, ADamagedStoreIsAnError) {
  const std::string store = Root() + "/system.db";
  for (const std::string& content : {std::string(8192, 'G'), std::string()}) {
    SCOPED_TRACE(content.size());
    // The whole store damaged: its file and its journal.
    qvtest::WriteFile(store, content);
    std::filesystem::remove(store + "-wal");
    std::filesystem::remove(store + "-shm");
    for (const char* command : {"printers", "jobs"}) {
      SCOPED_TRACE(command);
      ExpectQvprintError(Run({command}), 7, "the store is damaged");
      ExpectQvprintError(Run({command}), 7, store);
    }
  }
}

// A damaged byte in the journal the store keeps between processes, which drops commits made
// whole after it, is told (exit 7), in its header and in the middle alike (the printers added
// after it were gone, and nothing was said); a torn last write is what a crash leaves, and the
// store opens without it. QV_WAL_DAMAGE_ROUNDS damages that many more bytes in the middle.
TEST_F(QvprintDeliveryTest, ADamagedJournalThatDropsCommitsIsTold) {
  const char* env = std::getenv("QV_WAL_DAMAGE_ROUNDS");
  const int extra = env ? std::max(0, std::atoi(env)) : 0;
  struct SCase {
    std::string what;
    double where;  // the damaged frame, as a share of the frames (-1: the header)
    bool told;
  };
  std::vector<SCase> cases = {{"the header", -1, true}, {"the middle", 0.5, true}, {"the last frame", 1, false}};
  std::mt19937 random(57);
  for (int i = 0; i < extra; ++i)
    cases.push_back({"frame share " + std::to_string(i), std::uniform_real_distribution<double>(0, 0.9)(random), true});
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = dir_.File("wal" + std::to_string(++n));
    ASSERT_TRUE(qvtest::CopyInstalledRoot(root));
    const auto run = [&](const std::vector<std::string>& args) { return RunIn(root, args); };
    for (const char* printer : {"P1", "P2", "P3"})
      ASSERT_EQ(run({"add-printer", printer, "--port", "file:" + PortFile()}).code, 0);
    ASSERT_EQ(run({"set", "P3", "SeparatorPage", "Z:\\sep.zpl"}).code, 0);
    const std::string wal = root + "/system.db-wal";
    std::string log = qvtest::ReadFile(wal);
    ASSERT_GT(log.size(), 32u);
    const uint32_t pageSize = (uint32_t(uint8_t(log[8])) << 24) | (uint32_t(uint8_t(log[9])) << 16) |
                              (uint32_t(uint8_t(log[10])) << 8) | uint8_t(log[11]);
    const size_t frameBytes = 24 + pageSize, frames = (log.size() - 32) / frameBytes;
    ASSERT_GE(frames, 8u);
    const size_t frame = c.where < 0 ? 0 : std::min(frames - 1, static_cast<size_t>(c.where * frames));
    const size_t at = c.where < 0 ? 2 : 32 + frame * frameBytes + 24 + pageSize / 2;
    log[at] = static_cast<char>(log[at] ^ 0x5a);
    qvtest::WriteFile(wal, log);
    const SQvprintResult r = run({"printers"});
    if (c.told) {
      ExpectQvprintError(r, 7, "the store is damaged");
      EXPECT_NE(r.err.find("system.db-wal"), std::string::npos) << r.err;
      ExpectQvprintError(run({"jobs"}), 7, "system.db-wal");  // told again, not taken as it reads
    } else {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_NE(r.out.find("P2\t"), std::string::npos) << r.out;
    }
  }
}

// A store whose journal files are gone (folded and removed) gets them again with the store's own
// mode from the moment they have their names, whatever the umask of the process that makes them:
// root's process under umask 077 opens it, and another user then reads the store. Each file is
// looked at as soon as its name appears (SQLite gives the files the store's mode as it opens them,
// so a file made 0600 first shows so only until then: a process of another user that opened it
// meanwhile got it read-only).
TEST_F(QvprintDeliveryTest, TheJournalFilesTakeTheStoresModeUnderAnyUmask) {
  if (geteuid() != 0) GTEST_SKIP() << "running as a second user needs root";
  const std::string store = Root() + "/system.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  // A read first: a connection that has read nothing does not know the store keeps a journal.
  ASSERT_EQ(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::filesystem::remove(store + "-wal");
  std::filesystem::remove(store + "-shm");
  OpenToAll(dir_.Path());
  struct stat own {};
  ASSERT_EQ(stat(store.c_str(), &own), 0);
  // The modes the files have as their names appear.
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, Root().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  std::atomic<bool> stop{false};
  std::vector<std::pair<std::string, mode_t>> seen;
  std::thread watcher([&] {
    alignas(inotify_event) char events[4096];
    while (!stop) {
      pollfd p{watch, POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      const ssize_t n = read(watch, events, sizeof events);
      for (ssize_t at = 0; n > 0 && at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        const std::string name = e->len ? e->name : "";
        struct stat st {};
        if ((name == "system.db-wal" || name == "system.db-shm") && lstat((Root() + "/" + name).c_str(), &st) == 0)
          seen.emplace_back(name, st.st_mode & 0777);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  });
  const mode_t before = umask(077);
  const SQvprintResult made = Run({"printers"});
  umask(before);
  stop = true;
  watcher.join();
  close(watch);
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(seen.size(), 2u);
  for (const auto& [name, mode] : seen) EXPECT_EQ(mode, own.st_mode & 0777) << name << " as its name appeared";
  for (const char* suffix : {"-wal", "-shm"}) {
    struct stat st {};
    ASSERT_EQ(stat((store + suffix).c_str(), &st), 0) << suffix;
    EXPECT_EQ(st.st_mode & 0777, own.st_mode & 0777) << suffix;
  }
  const SQvprintResult other = Run({"printers"}, AsNobody());
  EXPECT_EQ(other.code, 0) << other.err;
  EXPECT_EQ(other.out, made.out);
}

// A list of the server's administrators in the store that the spooler never wrote (a value of
// another kind, control characters in it) is a damaged store, for root too: add-printer said it
// needs the server's administrator right (exit 5).
TEST_F(QvprintDeliveryTest, ADamagedListOfAdministratorsIsADamagedStore) {
  for (const char* value : {"X'00FF10'", "42", "'root' || char(1)"}) {
    SCOPED_TRACE(value);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((Root() + "/system.db").c_str(), &db), SQLITE_OK);
    const std::string sql = std::string("INSERT INTO meta(key, value) VALUES('server_admins', ") + value +
                            ") ON CONFLICT(key) DO UPDATE SET value=excluded.value";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    ExpectQvprintError(Run({"add-printer", "Another", "--port", "file:" + PortFile()}), 7, "the store is damaged");
  }
}

// The program to run after a job is started before qvprint ends, after its delay.
TEST_F(QvprintDeliveryTest, ExecuteAfterPrintRunsFromQvprint) {
  const std::string marker = dir_.File("ran");
  for (const std::vector<std::string>& value : std::vector<std::vector<std::string>>{
           {"ExecuteAfterPrint", "1"}, {"ExeFilePath", "Z:\\usr\\bin\\touch"}, {"ExeArgs", marker}}) {
    std::vector<std::string> args = {"set", "Labels"};
    args.insert(args.end(), value.begin(), value.end());
    ASSERT_EQ(Run(args).code, 0) << value[0];
  }
  const SQvprintResult printed = Print("Labels", LabelStream(1).bytes);
  ASSERT_EQ(printed.code, 0) << printed.err;
  EXPECT_TRUE(qvtest::WaitForFile(marker, 10000));
}

// A file setting given as a Linux path is stored in the platform's form, so that the driver
// reads the same file wherever a job starts: from the root folder (drive C:, where a path that
// begins with '/' would lie on C:) the separator page is sent, the diagnostic copy written and
// the program run as from anywhere else. A name the platform's form cannot hold is refused.
TEST_F(QvprintDeliveryTest, FileSettingsInLinuxFormNameTheSameFileFromEveryFolder) {
  const std::string separator = dir_.File("sep.zpl"), copy = dir_.File("copy.prn"), marker = dir_.File("ran");
  qvtest::WriteFile(separator, "^XA^FDSEPARATOR^FS^XZ");
  for (const std::vector<std::string>& value : std::vector<std::vector<std::string>>{
           {"SeparatorPage", separator}, {"DiagOutputFileName", copy}, {"ExecuteAfterPrint", "1"},
           {"ExeFilePath", "/usr/bin/touch"}, {"ExeArgs", marker}}) {
    std::vector<std::string> args = {"set", "Labels"};
    args.insert(args.end(), value.begin(), value.end());
    ASSERT_EQ(Run(args).code, 0) << value[0];
  }
  EXPECT_EQ(Run({"get", "Labels", "ExeFilePath"}).out, "Z:\\usr\\bin\\touch\n");
  qvtest::WriteFile(PortFile(), "");
  const std::string file = dir_.File("one.spl");
  qvtest::WriteFile(file, LabelStream(1).bytes);
  const SQvprintResult printed = Run({"print", "Labels", file}, {"/usr/bin/env", "-C", Root(), "--"});
  ASSERT_EQ(printed.code, 0) << printed.err;
  EXPECT_EQ(printed.err.find("warning"), std::string::npos) << printed.err;
  EXPECT_EQ(qvtest::ReadFile(PortFile()).rfind("^XA^FDSEPARATOR^FS^XZ", 0), 0u);
  EXPECT_EQ(qvtest::ReadFile(copy), qvtest::ReadFile(PortFile()));
  EXPECT_TRUE(qvtest::WaitForFile(marker, 10000));
  ExpectQvprintError(Run({"set", "Labels", "SeparatorPage", dir_.File("a\\b.zpl")}), 2,
                     "SeparatorPage: the driver reads paths in the platform's form");
}

// Faults at the edges get a clear message and their own exit code: a cut-off driver module,
// an empty printer name or one that is no UTF-8, a picture path that is a folder, a character
// outside the basic plane.
TEST_F(QvprintDeliveryTest, FaultsAtTheEdgesGetClearMessages) {
  const std::string file = dir_.File("one.spl");
  qvtest::WriteFile(file, LabelStream(1).bytes);
  ExpectQvprintError(Run({"print", "", file}), 2, "the printer name is empty");
  ExpectQvprintError(Run({"delete-printer", ""}), 2, "the printer name is empty");
  // Names that are no UTF-8 are refused, never turned into another name: the printer added under
  // one of them is not deleted by the other.
  ExpectQvprintError(Run({"add-printer", "\xff\xfe", "--port", "file:" + PortFile()}), 2, "not valid UTF-8");
  for (const char* bad : {"\xc0\x80", "\xed\xa0\x80", "a\xe2\x82", "\xf4\x90\x80\x80"})
    ExpectQvprintError(Run({"delete-printer", bad}), 2, "not valid UTF-8");
  EXPECT_EQ(Run({"get", "Labels", "\xe9"}).code, 2);
  EXPECT_EQ(Run({"add-printer", "Gr\xc3\xbc\xc3\x9f" "e", "--port", "file:" + PortFile()}).code, 0);

  std::filesystem::create_directories(dir_.File("pictures"));
  qvtest::WriteFile(dir_.File("folder.json"), R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "image", "file": "pictures", "x_mm": 2, "y_mm": 2}]})");
  ExpectQvprintError(Run({"label", "Labels", dir_.File("folder.json")}), 2, "is a folder, not a file");
  // Pictures that never end or never come are refused at once; so is a label of too many items.
  ASSERT_EQ(mkfifo(dir_.File("fifo.png").c_str(), 0600), 0);
  for (const char* picture : {"/dev/zero", "fifo.png"}) {
    qvtest::WriteFile(dir_.File("endless.json"), std::string(R"({"width_mm": 50, "height_mm": 30, "items": [
        {"kind": "image", "file": ")") + picture + R"(", "x_mm": 2, "y_mm": 2}]})");
    ExpectQvprintError(Run({"label", "Labels", dir_.File("endless.json")}), 2, "is not a regular file");
  }
  std::string many = R"({"width_mm": 50, "height_mm": 30, "items": [)";
  for (int i = 0; i < 1001; ++i) many += std::string(i ? "," : "") + R"({"kind": "line", "x1_mm": 1, "y1_mm": 1, "x2_mm": 2, "y2_mm": 1, "width_mm": 0.3})";
  qvtest::WriteFile(dir_.File("many.json"), many + "]}");
  ExpectQvprintError(Run({"label", "Labels", dir_.File("many.json")}), 2, "at most 1000");
  qvtest::WriteFile(dir_.File("emoji.json"), "{\"width_mm\": 50, \"height_mm\": 30, \"items\": [{\"kind\": \"text\", "
                                             "\"font\": \"ZPL 0\", \"x_mm\": 2, \"y_mm\": 2, \"height_mm\": 5, "
                                             "\"text\": \"a\xF0\x9F\x98\x80\"}]}");
  ExpectQvprintError(Run({"label", "Labels", dir_.File("emoji.json")}), 2, "U+1F600");

  // A driver module cut short of its last segment is refused as changed since its installation;
  // without its record the loader's own check refuses it, and the process reports it instead of
  // ending with SIGBUS.
  const std::string folder = Root() + "/Windows/System32/spool/DRIVERS/x64/3/";
  const std::string module = folder + "qvPDLM11.DLL";
  const std::string whole = qvtest::ReadFile(module);
  ASSERT_GT(qvtest::ElfSegmentsEnd(whole), 4096u);
  qvtest::WriteFile(module, whole.substr(0, qvtest::ElfSegmentsEnd(whole) - 1));
  ExpectQvprintError(Run({"print", "Labels", file}), 8, "the driver file " + module + " was changed after installation");
  // Without its record it is refused all the same.
  ASSERT_TRUE(std::filesystem::remove(folder + ".sha256/qvPDLM11.DLL.sha256"));
  ExpectQvprintError(Run({"print", "Labels", file}), 8, "the driver file " + module + " was changed after installation");
}

// The diagnostic output file an administrator names in a folder every user may write to follows
// no link another user planted there: the file the link names keeps its bytes and the job prints
// (it received the job's printer output); a name that is free gets the copy, whole.
TEST_F(QvprintDeliveryTest, TheDiagnosticOutputFileFollowsNoLink) {
  const std::string stream = LabelStream(1).bytes;
  const std::string whole = WholeOutput(stream);
  const std::string folder = dir_.File("shared");
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  const std::string secret = dir_.File("secret");
  qvtest::WriteFile(secret, "root's own");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  ASSERT_EQ(symlink(secret.c_str(), (folder + "/diag.prn").c_str()), 0);
  const auto platform = [](std::string linux) {
    std::replace(linux.begin(), linux.end(), '/', '\\');
    return "Z:" + linux;
  };
  ASSERT_EQ(Run({"set", "Labels", "DiagOutputFileName", platform(folder + "/diag.prn")}).code, 0);
  const SQvprintResult linked = Print("Labels", stream);
  EXPECT_EQ(linked.code, 0) << linked.err;
  EXPECT_EQ(qvtest::ReadFile(secret), "root's own");
  struct stat st {};
  ASSERT_EQ(lstat((folder + "/diag.prn").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  ASSERT_EQ(Run({"set", "Labels", "DiagOutputFileName", platform(folder + "/free.prn")}).code, 0);
  const SQvprintResult free = Print("Labels", stream);
  EXPECT_EQ(free.code, 0) << free.err;
  EXPECT_EQ(qvtest::ReadFile(folder + "/free.prn"), whole);
  ASSERT_EQ(Run({"unset", "Labels", "DiagOutputFileName"}).code, 0);

  // Nor a link in the folder's path: another user plants "sub" in the shared folder as a link to
  // a folder only root may enter, where root's own files keep their bytes, for the output copy
  // and the log alike (root's mode-600 diag.prn was replaced by the job's printer output).
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user's needs root to make";
  const std::string rootOnly = dir_.File("rootonly");
  ASSERT_EQ(mkdir(rootOnly.c_str(), 0700), 0);
  ASSERT_EQ(symlink(rootOnly.c_str(), (folder + "/sub").c_str()), 0);
  ASSERT_EQ(lchown((folder + "/sub").c_str(), 65534, 65534), 0);
  for (const char* setting : {"DiagOutputFileName", "DiagLogFileName"}) {
    SCOPED_TRACE(setting);
    qvtest::WriteFile(rootOnly + "/diag.prn", "root's own");
    ASSERT_EQ(chmod((rootOnly + "/diag.prn").c_str(), 0600), 0);
    ASSERT_EQ(Run({"set", "Labels", setting, platform(folder + "/sub/diag.prn")}).code, 0);
    const SQvprintResult planted = Print("Labels", stream);
    EXPECT_EQ(planted.code, 0) << planted.err;
    EXPECT_EQ(qvtest::ReadFile(rootOnly + "/diag.prn"), "root's own");
    ASSERT_EQ(Run({"unset", "Labels", setting}).code, 0);
  }
}

// A separator page is a regular file, read to its size: a FIFO, a folder, a link to a device and
// a file of the system's own (/proc, whose size says nothing of its bytes, and /sys) send nothing
// of it and are told in the event log, with why, while the job prints (the printing process's
// environment was sent to the printer); a regular file is sent whole.
TEST_F(QvprintDeliveryTest, ASeparatorPageIsARegularFileReadToItsSize) {
  const std::string stream = LabelStream(1).bytes;
  const std::string whole = WholeOutput(stream);
  const auto platform = [](std::string linux) {
    std::replace(linux.begin(), linux.end(), '/', '\\');
    return "Z:" + linux;
  };
  ASSERT_EQ(mkfifo(dir_.File("fifo.sep").c_str(), 0644), 0);
  std::filesystem::create_directory(dir_.File("folder.sep"));
  ASSERT_EQ(symlink("/dev/zero", dir_.File("zero.sep").c_str()), 0);
  qvtest::WriteFile(dir_.File("page.sep"), "^XA^FDseparator^FS^XZ");
  struct SCase {
    std::string page;
    bool sent;
  };
  std::vector<SCase> cases = {{dir_.File("fifo.sep"), false},
                              {dir_.File("folder.sep"), false},
                              {dir_.File("zero.sep"), false},
                              {"/proc/self/environ", false},
                              {dir_.File("page.sep"), true}};
  // In a folder every user may write to, a page another user planted there is not sent: a link
  // to a file only root may read (it was sent: "SECRET ... password=..."), that user's own file,
  // a second name of root's file, and root's page behind a link that user planted in the path.
  // Root's own page there is sent.
  if (geteuid() == 0) {
    const std::string shared = dir_.File("shared"), secret = dir_.File("secret");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    qvtest::WriteFile(secret, "SECRET password=separator");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(symlink(secret.c_str(), (shared + "/linked.sep").c_str()), 0);
    ASSERT_EQ(lchown((shared + "/linked.sep").c_str(), 65534, 65534), 0);
    qvtest::WriteFile(shared + "/theirs.sep", "^XA^FDseparator^FS^XZ");
    ASSERT_EQ(chown((shared + "/theirs.sep").c_str(), 65534, 65534), 0);
    ASSERT_EQ(link(secret.c_str(), (shared + "/second.sep").c_str()), 0);
    ASSERT_EQ(symlink(dir_.Path().c_str(), (shared + "/sub").c_str()), 0);
    ASSERT_EQ(lchown((shared + "/sub").c_str(), 65534, 65534), 0);
    qvtest::WriteFile(shared + "/roots.sep", "^XA^FDseparator^FS^XZ");
    cases.push_back({shared + "/linked.sep", false});
    cases.push_back({shared + "/theirs.sep", false});
    cases.push_back({shared + "/second.sep", false});
    cases.push_back({shared + "/sub/page.sep", false});
    cases.push_back({shared + "/roots.sep", true});
  }
  // A file of the system's own whose size is that of its bytes (the kernel's notes), where the
  // system has one: only what it is keeps it from being sent.
  if (std::filesystem::is_regular_file("/sys/kernel/notes")) cases.insert(cases.begin(), {"/sys/kernel/notes", false});
  const std::string kRefused = "The separator page is not a readable file and was not sent: it is ";
  size_t refusals = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.page);
    qvtest::WriteFile(PortFile(), "");
    ASSERT_EQ(Run({"set", "Labels", "SeparatorPage", platform(c.page)}).code, 0);
    const SQvprintResult r = Print("Labels", stream);
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string out = qvtest::ReadFile(PortFile());
    EXPECT_EQ(out.find("PATH="), std::string::npos);
    EXPECT_EQ(out.find("SECRET"), std::string::npos);
    EXPECT_EQ(out.find("separator") != std::string::npos, c.sent) << out.substr(0, 200);
    // Each page that is not sent is told once more in the event log.
    const std::string events = Run({"events"}).out;
    size_t told = 0;
    for (size_t at = events.find(kRefused); at != std::string::npos; at = events.find(kRefused, at + 1)) ++told;
    if (!c.sent) {
      EXPECT_LT(out.size(), whole.size() + 64);
      EXPECT_EQ(told, ++refusals) << events;
    }
  }
}

// A recorded driver file that is no regular file any more (a FIFO, a link to a device, a folder),
// that changed and lost its record, or that was moved to another case of its name and changed
// is refused as changed, by every command that may load the driver: the driver ran without it (a
// label failed for a wrong reason, the sheet's commands and a print with a removed record exited
// 0, the file moved to another case was loaded unchecked). A file that was never recorded is not
// checked. Each run is bounded: one that hangs on a file that never ends fails, naming itself.
TEST_F(QvprintDeliveryTest, ADriverFileReplacedOrWithoutItsRecordIsRefused) {
  namespace fs = std::filesystem;
  const std::string file = dir_.File("one.spl");
  qvtest::WriteFile(file, LabelStream(1).bytes);
  std::filesystem::create_directories(dir_.File("pictures"));
  // Moves the file to another case of its name, one byte longer.
  const auto moved = [](const char* name) {
    return [name](const std::string& p) {
      const std::string bytes = qvtest::ReadFile(p);
      fs::remove(p);
      qvtest::WriteFile((fs::path(p).parent_path() / name).string(), bytes + "x");
    };
  };
  struct SCase {
    const char* what;
    const char* name;
    std::function<void(const std::string&)> change;
    const char* told = nullptr;  // the file the refusal names, when not `name`
  } cases[] = {
      {"the engine moved to another case and changed", "ZPL.DLL", moved("zpl.dll"), "zpl.dll"},
      {"the resources moved to another case and changed", "qvR_LM11.DLL", moved("QVR_LM11.DLL"), "QVR_LM11.DLL"},
      {"the cartridge file moved to another case and changed", "qvLM11XX.cfd", moved("QVLM11XX.CFD"),
       "QVLM11XX.CFD"},
      {"a FIFO", "ZPL.DLL", [](const std::string& p) { fs::remove(p), mkfifo(p.c_str(), 0644); }},
      {"a link to a device", "qvR_LM11.DLL", [](const std::string& p) { fs::remove(p), fs::create_symlink("/dev/zero", p); }},
      {"a folder", "ZPL.DLL", [](const std::string& p) { fs::remove(p), fs::create_directory(p); }},
      {"changed without its record", "ZPL.DLL",
       [](const std::string& p) {
         qvtest::WriteFile(p, qvtest::ReadFile(p) + "x");
         fs::remove(fs::path(p).parent_path() / ".sha256" / (fs::path(p).filename().string() + ".sha256"));
       }},
  };
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = dir_.File("changed" + std::to_string(++n));
    ASSERT_TRUE(qvtest::CopyInstalledRoot(root));
    const auto run = [&](const std::vector<std::string>& args) { return RunIn(root, args); };
    ASSERT_EQ(run({"add-printer", "Labels", "--port", "file:" + PortFile()}).code, 0);
    const std::string folder = root + "/Windows/System32/spool/DRIVERS/x64/3/";
    c.change(folder + c.name);
    const std::string refused = "the driver file " + folder + (c.told ? c.told : c.name) + " was changed after installation";
    ExpectQvprintError(run({"print", "Labels", file}), 8, refused);
    ExpectQvprintError(run({"pages", "Labels", "--out", dir_.File("pictures"), "--command", "213"}), 8, refused);
  }
  // A file of the folder that was never recorded is not checked.
  const std::string root = dir_.File("loose");
  ASSERT_TRUE(qvtest::CopyInstalledRoot(root));
  qvtest::WriteFile(root + "/Windows/System32/spool/DRIVERS/x64/3/qvPDLM11.DLL.debug", "debug information");
  ASSERT_EQ(qvtest::RunQvprint(root, {"add-printer", "Labels", "--port", "file:" + PortFile()}, dir_.File("loose1")).code, 0);
  const SQvprintResult printed = qvtest::RunQvprint(root, {"print", "Labels", file}, dir_.File("loose2"));
  EXPECT_EQ(printed.code, 0) << printed.err;
}

}  // namespace

// qvprint as a new administrator meets it, run as a program: the README's quick start as
// written, each command's help, the refusals that say what to do (no root, a model, a setting,
// a port), one job record a document, an interrupted print, and messages in the user's words.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "tests/support/FakePrinter.h"
#include "tests/support/InstalledRoot.h"
#include "tests/support/QvprintRun.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Result = qvtest::SQvprintResult;

class QvprintCli : public ::testing::Test {
 protected:
  std::string Root() const { return dir_.File("root"); }
  Result Run(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) {
    return qvtest::RunQvprint(Root(), args, dir_.File("run"), prefix);
  }
  // The installed root with a printer "Labels" on a file port.
  void InstallWithPrinter() {
    std::string why;
    ASSERT_TRUE(qvtest::CopyInstalledRoot(Root(), &why)) << why;
    const Result added = Run({"add-printer", "Labels", "--port", "file:" + PortFile()});
    ASSERT_EQ(added.code, 0) << added.err;
  }
  std::string PortFile() const { return dir_.File("out.prn"); }
  // A small label in a printer font.
  std::string Label(const std::string& name = "l.json") {
    const std::string path = dir_.File(name);
    qvtest::WriteFile(path, R"({"width_mm": 50, "height_mm": 30, "items": [
        {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "Hello"}]})");
    return path;
  }
  // The lines of `jobs NAME` that list jobs (not what the printer keeps).
  std::vector<std::string> JobLines(const std::string& printer) {
    const Result jobs = Run({"jobs", printer});
    EXPECT_EQ(jobs.code, 0) << jobs.err;
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = jobs.out.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = jobs.out.substr(at, end - at);
      if (line.find("\t" + printer + "\t") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  qvtest::TempDir dir_;
};

// The text between two marker lines of the README.
std::string ReadmeBlock(const std::string& marker) {
  const std::string readme = qvtest::ReadFile(qvtest::SourceDir() + "/README.md");
  const std::string open = "<!-- " + marker + " -->\n", close = "<!-- /" + marker + " -->";
  const size_t start = readme.find(open), end = readme.find(close);
  if (start == std::string::npos || end == std::string::npos || end < start) return {};
  std::string block = readme.substr(start + open.size(), end - start - open.size());
  // Inside its code fence.
  const size_t fence = block.find("```");
  const size_t body = block.find('\n', fence);
  const size_t last = block.rfind("```");
  return fence == std::string::npos || last <= body ? block : block.substr(body + 1, last - body - 1);
}

// A loopback TCP port nobody listens on now.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The README's quick start runs as written: its commands in a folder that looks like a clone
// (the sources' modules, and the test build where the release build would be), in bash with -e.
// Only the build itself is left out, and the stand-in printer listens on a free port in place
// of 9100, which another program of this machine may hold.
TEST_F(QvprintCli, TheReadmeQuickStartRunsAsWritten) {
  std::string script = ReadmeBlock("quick-start");
  ASSERT_NE(script.find("qvprint install"), std::string::npos) << "no quick start in the README";
  ASSERT_EQ(script.rfind("./run build\n", 0), 0u) << script;
  script.erase(0, script.find('\n') + 1);
  const std::string port = std::to_string(FreePort());
  for (size_t at; (at = script.find("9100")) != std::string::npos;) script.replace(at, 4, port);
  const std::string clone = dir_.File("clone");
  fs::create_directories(clone + "/build");
  fs::create_directory_symlink(qvtest::SourceDir() + "/modules", clone + "/modules");
  fs::create_directory_symlink(QV_BINARY_DIR, clone + "/build/release");
  const qvtest::SProgramRun run = qvtest::RunProgram({"/bin/bash", "-e", "-c", "cd " + clone + "\n" + script},
                                                     dir_.File("qs.out"), dir_.File("qs.err"), {}, {"QV_SYSTEM_ROOT="});
  const std::string out = qvtest::ReadFile(dir_.File("qs.out")), err = qvtest::ReadFile(dir_.File("qs.err"));
  ASSERT_TRUE(run.Succeeded()) << out << err;
  // Both printers got the sample label in the printer's language; one job record a label.
  EXPECT_NE(qvtest::ReadFile(clone + "/out/shipping.prn").find("^FDSample label^FS"), std::string::npos);
  EXPECT_NE(qvtest::ReadFile(clone + "/out/dock.prn").find("^FDSample label^FS"), std::string::npos);
  EXPECT_EQ(Count(out, "\tShipping\t"), 1u) << out;
  EXPECT_NE(out.find("qvLM11 ZPL TL300"), std::string::npos) << out;  // the models listed
  EXPECT_NE(out.find("TextEscapeChar\t(default)\t64\n"), std::string::npos) << out;
  // The files the README's examples use.
  EXPECT_EQ(qvtest::ReadFile(clone + "/qvlm11xx.cfd"), qvtest::ReadFile(qvtest::DriverDir() + "/qvLM11XX.cfd"));
  EXPECT_EQ(qvtest::ReadFile(clone + "/sep.zpl").rfind("^XA", 0), 0u);
  EXPECT_TRUE(fs::exists(clone + "/qvroot/system.db"));
}

// Each command's --help is its own: its usage line, its lines of the whole help, the options it
// takes and only its exit codes, each code with the one meaning the whole help and the README
// give it.
TEST_F(QvprintCli, EachCommandHasItsOwnHelpAndEachExitCodeOneMeaning) {
  const Result whole = Run({"--help"});
  ASSERT_EQ(whole.code, 0);
  const size_t codesAt = whole.out.find("exit codes:\n");
  ASSERT_NE(codesAt, std::string::npos);
  const std::string codes = whole.out.substr(codesAt + 12);
  EXPECT_EQ(ReadmeBlock("exit-codes"), codes) << "the README's exit codes differ from --help's";
  const std::vector<std::string> commands = {"install", "models",  "add-printer", "delete-printer", "printers", "get",
                                             "set",     "unset",   "events",      "info",           "print",    "label",
                                             "jobs",    "cancel",  "caps",        "defaults",       "pages",    "demo"};
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    ASSERT_NE(whole.out.find("\n  " + command + " "), std::string::npos) << "the whole help lists it";
    for (const std::vector<std::string>& args : {std::vector<std::string>{command, "--help"}, {"help", command}}) {
      const Result help = Run(args);
      ASSERT_EQ(help.code, 0) << help.err;
      EXPECT_EQ(help.out.rfind("usage: qvprint [--root DIR] [--driver-dir DIR] " + command + " ", 0), 0u) << help.out;
      EXPECT_NE(help.out.find("\n  " + command + " "), std::string::npos) << help.out;
      for (const std::string& other : commands)
        if (other != command) EXPECT_EQ(help.out.find("\n  " + other + " "), std::string::npos) << other;
      EXPECT_NE(help.out.find("  --root DIR"), std::string::npos);
      EXPECT_EQ(help.out.find("--port-wait") != std::string::npos,
                command == "print" || command == "label" || command == "pages" || command == "demo");
      // Its exit codes are lines of the whole list, success and usage among them.
      const size_t own = help.out.find("exit codes:\n");
      ASSERT_NE(own, std::string::npos);
      const std::string lines = help.out.substr(own + 12);
      EXPECT_EQ(lines.rfind("  0  success\n  2  usage", 0), 0u) << lines;
      // Each code's entry: its line and the continuation lines after it.
      std::vector<std::string> entries;
      for (size_t at = 0, end; at < lines.size(); at = end + 1) {
        end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(at, end - at + 1);
        if (line.rfind("     ", 0) == 0 && !entries.empty())
          entries.back() += line;
        else
          entries.push_back(line);
      }
      for (const std::string& entry : entries) EXPECT_NE(codes.find(entry), std::string::npos) << entry;
    }
  }
  // The date-font failure of a label is exit 10, as the list says.
  EXPECT_NE(codes.find(" 10  the job did not print: its record stream is empty, damaged, cut short"), std::string::npos);
  EXPECT_NE(codes.find("date font the printer does not have"), std::string::npos);
}

// Only install makes a root: any other command on a folder that holds none (a mistyped --root,
// or QV_SYSTEM_ROOT) says so and how to make one, and leaves no folder behind.
TEST_F(QvprintCli, OnlyInstallMakesARoot) {
  const std::string typo = dir_.File("typo/root");
  const std::vector<std::vector<std::string>> commands = {
      {"printers"}, {"jobs"}, {"events"}, {"models"}, {"get", "P"}, {"set", "P", "TextEscapeChar", "94"},
      {"add-printer", "P", "--port", "file:" + dir_.File("x.prn")}, {"label", "P", dir_.File("l.json")}, {"print", "P", "x"},
      {"pages", "P", "--out", dir_.File("pictures")}, {"defaults", "P"}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> withRoot = {"--root", typo};
    withRoot.insert(withRoot.end(), args.begin(), args.end());
    qvtest::ExpectQvprintError(qvtest::RunQvprint("", withRoot, dir_.File("run")), 6,
                               "no system root in " + typo + " (the driver is not installed there): make one with "
                               "'qvprint --root " + typo + " install'");
    const qvtest::SProgramRun env = qvtest::RunProgram(qvtest::QvprintCommand("", args), dir_.File("env.out"),
                                                       dir_.File("env.err"), {"QV_SYSTEM_ROOT=" + typo}, {"QV_SYSTEM_ROOT="});
    EXPECT_EQ(env.ExitCode(), 6);
    EXPECT_NE(qvtest::ReadFile(dir_.File("env.err")).find("make one with 'qvprint install'"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_.File("typo"))) << "a root was made";
  }
  const Result installed = qvtest::RunQvprint("", {"--root", typo, "install"}, dir_.File("run"));
  ASSERT_EQ(installed.code, 0) << installed.err;
  EXPECT_EQ(qvtest::RunQvprint("", {"--root", typo, "printers"}, dir_.File("run")).code, 0);
}

// A model is taken by its name, its file or the driver name `printers` shows; a refusal lists
// the installed ones, as `models` does.
TEST_F(QvprintCli, AModelIsTakenByAnyOfItsNamesAndARefusalListsThem) {
  std::string why;
  ASSERT_TRUE(qvtest::CopyInstalledRoot(Root(), &why)) << why;
  const Result models = Run({"models"});
  ASSERT_EQ(models.code, 0) << models.err;
  EXPECT_NE(models.out.find("TL300\tQVLM11XX_ZPL_TL300.LMD\tqvLM11 ZPL TL300\n"), std::string::npos) << models.out;
  const std::string port = "file:" + dir_.File("out.prn");
  for (const char* model : {"qvLM11 ZPL TL300", "TL300", "QVLM11XX_ZPL_TL300.LMD"}) {
    SCOPED_TRACE(model);
    ASSERT_EQ(Run({"add-printer", "P", "--port", port, "--model", model}).code, 0);
    EXPECT_NE(Run({"printers"}).out.find("P\t" + port + "\tqvLM11 ZPL TL300\n"), std::string::npos);
    ASSERT_EQ(Run({"delete-printer", "P"}).code, 0);
  }
  const Result refused = Run({"add-printer", "P", "--port", port, "--model", "TL999"});
  qvtest::ExpectQvprintError(refused, 3, "no installed model 'TL999'; the installed models (qvprint models): ");
  EXPECT_NE(refused.err.find("TL300 (QVLM11XX_ZPL_TL300.LMD, 'qvLM11 ZPL TL300')"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("TL203 (QVLM11XX_ZPL_TL203.LMD, 'qvLM11 ZPL TL203')"), std::string::npos) << refused.err;
}

// set takes only the settings the driver reads, as text it reads as meant, and says what it
// would have read; unset brings a default back; get shows what is not stored with the default
// the driver uses, and a stored path as it is.
TEST_F(QvprintCli, SetTakesOnlyWhatTheDriverReadsAndGetShowsTheDefaults) {
  InstallWithPrinter();
  const Result fresh = Run({"get", "Labels"});
  ASSERT_EQ(fresh.code, 0) << fresh.err;
  for (const char* line : {"\nTextEscapeChar\t(default)\t64\n", "\nbUseCodeTailoring\t(default)\t1\n",
                           "\nExeFilePath\t(default)\t\n", "\nSeparatorPage\t(default)\t\n", "\nbHasCutter\t(default)\t0\n"})
    EXPECT_NE(fresh.out.find(line), std::string::npos) << line << fresh.out;
  struct Case {
    const char* name;
    const char* value;
    const char* part;
  } refusals[] = {
      {"ExeFilPath", "/bin/false", "the driver reads no setting 'ExeFilPath' (qvprint get Labels lists"},
      {"DummyData", "x", "the driver reads no setting 'DummyData'"},
      {"Initialize", "1", "the driver reads no setting 'Initialize'"},  // a prefix of InitializeMode
      {"TextEscapeChar", "banana", "TextEscapeChar is a character code (a number from 1 to 65535): the driver reads no "
                                   "number in 'banana' and would use 64"},
      {"TextEscapeChar", "@", "the driver reads no number in '@' and would use 64 ('@' is 64)"},
      {"TextEscapeChar", "70000", "the driver would read 70000 as 4464"},
      {"bHasCutter", "2", "bHasCutter is a flag (0 or 1): the driver would read 2 as 1"},
      {"bHasCutter", "-1", "bHasCutter is a flag (0 or 1): the driver would read -1 as 1"},
      {"ResolutionIdx", " 1", "ResolutionIdx is a number: the driver would read ' 1' as 1"},
      {"CustMaxPrintableCy", "99999999999", "would read '99999999999' as 2147483647"},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    qvtest::ExpectQvprintError(Run({"set", "Labels", "--", c.name, c.value}), 2, c.part);
  }
  EXPECT_EQ(Run({"get", "Labels"}).out, fresh.out) << "a refused value was stored";

  // A name in another case is the same value, stored under the driver's spelling.
  ASSERT_EQ(Run({"set", "Labels", "textescapechar", "94"}).code, 0);
  EXPECT_EQ(Run({"get", "Labels", "TextEscapeChar"}).out, "94\n");
  EXPECT_NE(Run({"get", "Labels"}).out.find("\nTextEscapeChar\tREG_SZ\t94\n"), std::string::npos);
  const Result removed = Run({"unset", "Labels", "TextEscapeChar"});
  ASSERT_EQ(removed.code, 0) << removed.err;
  EXPECT_EQ(removed.out, "removed 'TextEscapeChar': the driver uses its default, 64\n");
  EXPECT_EQ(Run({"get", "Labels"}).out, fresh.out);
  qvtest::ExpectQvprintError(Run({"unset", "Labels", "TextEscapeChar"}), 3, "has no value 'TextEscapeChar'");

  // A path keeps its single backslashes in the listing, as get NAME VALUE shows it.
  ASSERT_EQ(Run({"set", "Labels", "SeparatorPage", "C:\\labels\\sep.zpl"}).code, 0);
  EXPECT_NE(Run({"get", "Labels"}).out.find("\nSeparatorPage\tREG_SZ\tC:\\labels\\sep.zpl\n"), std::string::npos);
  EXPECT_EQ(Run({"get", "Labels", "SeparatorPage"}).out, "C:\\labels\\sep.zpl\n");
}

// A port that cannot work is refused when the printer is added, naming why; a device that is
// not there now is told. A job that fails on its port names the port.
TEST_F(QvprintCli, APortThatCannotWorkIsRefusedAndAFailedJobNamesItsPort) {
  std::string why;
  ASSERT_TRUE(qvtest::CopyInstalledRoot(Root(), &why)) << why;
  fs::create_directories(dir_.File("folder"));
  struct Case {
    std::string port;
    int code;
    std::string part;
  } cases[] = {
      {"file:" + dir_.File("missing/x.prn"), 3, "cannot work: there is no folder " + dir_.File("missing")},
      {"file:" + dir_.File("folder"), 2, "is a folder, not a file"},
      {dir_.File("folder"), 2, "the port " + dir_.File("folder") + " is a folder, not a device"},
      {"socket://127.0.0.1:99999", 2, "the port socket://127.0.0.1:99999 names the TCP port 99999, and TCP ports are 1 to 65535"},
      {"socket://no_such!host", 2, "names no printer: socket://HOST[:PORT] takes a host name or address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    qvtest::ExpectQvprintError(Run({"add-printer", "P", "--port", c.port}), c.code, c.part);
  }
  EXPECT_EQ(Run({"printers"}).out, "");

  const std::string device = dir_.File("lp0");
  const Result added = Run({"add-printer", "Device", "--port", device});
  ASSERT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(added.err, "qvprint: warning: the device " + device + " is not there now: its jobs fail until it is\n");
  fs::create_directories(dir_.File("gone"));
  ASSERT_EQ(Run({"add-printer", "Gone", "--port", "file:" + dir_.File("gone/out.prn")}).code, 0);
  fs::remove_all(dir_.File("gone"));
  struct Job {
    const char* printer;
    std::string part;
  } jobs[] = {{"Device", "failed: not found (error 2) (the port " + device + ")"},
              {"Gone", "failed: path not found (error 3) (the port file:" + dir_.File("gone/out.prn") + ")"}};
  for (const Job& j : jobs) {
    SCOPED_TRACE(j.printer);
    qvtest::ExpectQvprintError(Run({"label", j.printer, Label()}), 9, j.part);
  }
}

// A label description given to print is told apart from a record stream: the label command is
// named and no job is recorded.
TEST_F(QvprintCli, PrintOfALabelDescriptionNamesTheLabelCommand) {
  InstallWithPrinter();
  const std::string label = Label();
  qvtest::ExpectQvprintError(Run({"print", "Labels", label}), 2,
                             label + " is a label description, not a record stream: print it with 'qvprint label Labels " +
                                 label + "'");
  EXPECT_TRUE(JobLines("Labels").empty());
}

// The bundled variable label needs the date font "Best before": the failure says how to add
// it, and the step it gives, run as given, makes the label print.
TEST_F(QvprintCli, AMissingDateFontSaysHowToAddIt) {
  InstallWithPrinter();
  const std::string label = qvtest::SourceDir() + "/modules/grx/samples/variable-label.json";
  const Result failed = Run({"label", "Labels", label});
  const std::string step = "--press 260 --press 102 --set '101=Best before' --ok --ok --apply";
  qvtest::ExpectQvprintError(failed, 10, "add the date font with Date Fonts... on the printer sheet (Add), or: qvprint pages "
                                         "Labels --out DIR " + step);
  const qvtest::SProgramRun added = qvtest::RunProgram(
      {"/bin/sh", "-c", "\"$0\" --root \"$1\" pages Labels --out \"$2\" " + step, QV_BINARY_DIR "/bin/qvprint", Root(),
       dir_.File("pictures")},
      dir_.File("add.out"), dir_.File("add.err"));
  ASSERT_TRUE(added.Succeeded()) << qvtest::ReadFile(dir_.File("add.err"));
  const Result printed = Run({"label", "Labels", label});
  ASSERT_EQ(printed.code, 0) << printed.err;
  EXPECT_NE(qvtest::ReadFile(PortFile()).find("^FDLot 2026-12^FS"), std::string::npos);
}

// One document is one job: one record with its bytes spooled and sent, one id that jobs, cancel
// and --keep count by.
TEST_F(QvprintCli, EachLabelIsOneJobWithOneRecord) {
  InstallWithPrinter();
  const std::string label = Label();
  for (int i = 1; i <= 3; ++i) {
    const Result r = Run({"label", "Labels", label});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("printed job " + std::to_string(i) + "\n"), std::string::npos) << r.out;
  }
  const std::vector<std::string> lines = JobLines("Labels");
  ASSERT_EQ(lines.size(), 3u);
  const size_t sent = qvtest::ReadFile(PortFile()).size() / 3;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[i], m, std::regex("^(\\d+)\tLabels\t[^\t]*\tprinted\t(\\d+)\t(\\d+)\t")));
    EXPECT_EQ(m[1].str(), std::to_string(i + 1));
    EXPECT_GT(std::stoul(m[2].str()), 0u);     // the records spooled
    EXPECT_EQ(std::stoul(m[3].str()), sent);  // the printer language sent
  }
  ASSERT_EQ(Run({"jobs", "Labels", "--keep", "2"}).code, 0);
  const std::vector<std::string> kept = JobLines("Labels");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].rfind("2\t", 0), 0u);
}

// Ctrl-C (or SIGTERM) of a print cancels its job: the record says cancelled, the process says so
// as it ends. While the job prints, its printer is not deleted under it.
TEST_F(QvprintCli, AnInterruptedPrintIsCancelledAndItsPrinterKept) {
  std::string why;
  ASSERT_TRUE(qvtest::CopyInstalledRoot(Root(), &why)) << why;
  const std::string label = Label();
  struct Case {
    int sig;
    const char* said;
  } cases[] = {{SIGINT, "interrupted (Ctrl-C)"}, {SIGTERM, "terminated (SIGTERM)"}};
  int job = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ++job;
    qvtest::HeldPrinter printer(SIZE_MAX);  // takes the job, never ends the connection
    const std::string name = "Held" + std::to_string(job);
    ASSERT_EQ(Run({"add-printer", name, "--port", printer.PortName()}).code, 0);
    const std::string log = dir_.File(name);
    int error = 0;
    const pid_t pid = qvtest::StartProgram(qvtest::QvprintCommand(Root(), {"--port-close", "120", "label", name, label}),
                                           log + ".out", log + ".err", &error);
    ASSERT_NE(pid, 0) << error;
    ASSERT_TRUE(printer.WaitReceived(1, false, 60000));
    qvtest::ExpectQvprintError(Run({"delete-printer", name}), 7,
                               "the printer '" + name + "' is printing job " + std::to_string(job) +
                                   ": cancel it first (qvprint cancel " + name + " " + std::to_string(job) + ")");
    kill(pid, c.sig);
    const qvtest::SProgramRun run = qvtest::WaitProgram(pid);
    const std::string err = qvtest::ReadFile(log + ".err");
    EXPECT_EQ(run.ExitCode(), 9) << err;
    EXPECT_NE(err.find("job " + std::to_string(job) + " was cancelled"), std::string::npos) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    const std::vector<std::string> lines = JobLines(name);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\tcancelled\t"), std::string::npos) << lines[0];
    EXPECT_EQ(Run({"delete-printer", name}).code, 0);
  }
}

// A failed delivery names its cause: a printer that was handed the whole job but kept the
// connection open, and a port that another job held for the whole --port-wait.
TEST_F(QvprintCli, APortFailureNamesWhatHappened) {
  InstallWithPrinter();
  qvtest::HeldPrinter open(SIZE_MAX);
  ASSERT_EQ(Run({"add-printer", "Open", "--port", open.PortName()}).code, 0);
  const std::string label = Label();
  qvtest::ExpectQvprintError(Run({"--port-close", "1", "label", "Open", label}), 9,
                             "the printer did not take the job: it was handed every byte of it, but did not end the "
                             "connection within the close time (--port-close SECONDS, 10 by default)");
  // Another job holds the file port's lock for longer than this one waits.
  const int held = ::open(PortFile().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const Result waited = Run({"--port-wait", "1", "label", "Labels", label});
  close(held);
  EXPECT_EQ(waited.code, 9) << waited.err;
  EXPECT_NE(waited.err.find("waiting for the port file:" + PortFile() + ": another job is printing on it"), std::string::npos)
      << waited.err;
  EXPECT_NE(waited.err.find("failed: another job held the port file:" + PortFile() +
                            " for the whole wait (--port-wait SECONDS, 300 by default)"),
            std::string::npos)
      << waited.err;
}

// What the driver warns of during a job is said on the command line, its path as the user gave
// it: a separator page that has gone.
TEST_F(QvprintCli, AMissingSeparatorPageIsToldOnTheCommandLine) {
  InstallWithPrinter();
  const std::string sep = dir_.File("sep.zpl");
  std::string platformPath = "Z:" + sep;
  std::replace(platformPath.begin(), platformPath.end(), '/', '\\');
  ASSERT_EQ(Run({"set", "Labels", "SeparatorPage", platformPath}).code, 0);
  const Result r = Run({"label", "Labels", Label()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "qvprint: warning: The separator page is not a readable file and was not sent: " + sep + "\n");
  qvtest::WriteFile(sep, "^XA^FDSeparator^FS^XZ\n");
  const Result sent = Run({"label", "Labels", Label()});
  ASSERT_EQ(sent.code, 0) << sent.err;
  EXPECT_EQ(sent.err, "");
}

// A file, label or root the user may not read is exit 5 with its path.
TEST_F(QvprintCli, AccessProblemsAreExit5WithThePath) {
  if (geteuid() != 0) GTEST_SKIP() << "running as a second user needs root";
  InstallWithPrinter();
  const std::vector<std::string> nobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  for (const auto& e : fs::recursive_directory_iterator(dir_.Path()))
    fs::permissions(e.path(), e.is_directory() ? fs::perms::all : fs::perms::owner_read | fs::perms::owner_write |
                                                                      fs::perms::group_read | fs::perms::group_write |
                                                                      fs::perms::others_read | fs::perms::others_write,
                    fs::perm_options::add);
  fs::permissions(dir_.Path(), fs::perms::all, fs::perm_options::add);
  const std::string label = Label("secret.json"), stream = dir_.File("secret.spl");
  qvtest::WriteFile(stream, std::string(64, '\0'));
  for (const std::string& f : {label, stream}) fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
  struct Case {
    std::vector<std::string> args;
    std::string part;
  } cases[] = {
      {{"label", "Labels", label}, "access denied: cannot read the label " + label},
      {{"print", "Labels", stream}, "access denied: cannot read the file " + stream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    qvtest::ExpectQvprintError(Run(c.args, nobody), 5, c.part);
  }
  // A port file the user may not write is refused when the user adds the printer (on a root of
  // the user's own, whose server administrator the user is).
  const std::string own = dir_.File("own-root");
  fs::create_directories(own);
  fs::permissions(own, fs::perms::all);
  ASSERT_EQ(qvtest::RunQvprint(own, {"install"}, dir_.File("run"), nobody).code, 0);
  const std::string rootsFile = dir_.File("roots.prn");
  qvtest::WriteFile(rootsFile, "");
  fs::permissions(rootsFile, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  qvtest::ExpectQvprintError(qvtest::RunQvprint(own, {"add-printer", "P", "--port", "file:" + rootsFile}, dir_.File("run"), nobody), 5,
                             "the port file:" + rootsFile + " cannot work: " + rootsFile + " cannot be written");
  // A root the user may only read lists its printers, or says which store it may not use.
  for (const auto& e : fs::recursive_directory_iterator(Root()))
    fs::permissions(e.path(), fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  fs::permissions(Root(), fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  const Result printers = Run({"printers"}, nobody);
  if (printers.code != 0) qvtest::ExpectQvprintError(printers, 5, Root() + "/system.db");
}

// Internal words stay inside: a picture given as a label is named as one (and no raw byte is
// shown), a barcode type by the printer's name for it, a radio button as one.
TEST_F(QvprintCli, MessagesUseTheUsersWords) {
  InstallWithPrinter();
  fs::copy_file(qvtest::SourceDir() + "/modules/grx/samples/logo.png", dir_.File("logo.png"));
  const Result png = Run({"label", "Labels", dir_.File("logo.png")});
  qvtest::ExpectQvprintError(png, 2, "the file is a PNG picture, not a label description");
  EXPECT_TRUE(std::all_of(png.err.begin(), png.err.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); }))
      << png.err;
  qvtest::WriteFile(dir_.File("cut.json"), "{\"width_mm\": 50, \x01");
  const Result cut = Run({"label", "Labels", dir_.File("cut.json")});
  qvtest::ExpectQvprintError(cut, 2, "label description is not valid JSON: ");
  EXPECT_EQ(cut.err.find('\x01'), std::string::npos) << cut.err;
  qvtest::WriteFile(dir_.File("ean.json"), R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "barcode", "type": 23, "data": "12AB", "x_mm": 2, "y_mm": 2, "narrow_mm": 0.25, "height_mm": 8}]})");
  qvtest::ExpectQvprintError(Run({"label", "Labels", dir_.File("ean.json")}), 2, "barcode type EAN-13 (23) ");
  const std::string pictures = dir_.File("pictures");
  struct Case {
    std::string set;
    std::string part;
  } radios[] = {
      {std::to_string(IDC_UPRIGHT) + "=2", "control " + std::to_string(IDC_UPRIGHT) + " is a radio button: 0 or 1"},
      {std::to_string(IDC_UPRIGHT) + "=0", "is a radio button: it is cleared by setting another button of its group to 1"},
  };
  for (const Case& c : radios) {
    SCOPED_TRACE(c.set);
    qvtest::ExpectQvprintError(Run({"pages", "Labels", "--out", pictures, "--document", "--set", c.set}), 2, c.part);
  }
}

// defaults shows media handling and the 180-degree turn, and names its codes, as caps does.
TEST_F(QvprintCli, DefaultsAndCapsNameTheirCodes) {
  InstallWithPrinter();
  const Result before = Run({"defaults", "Labels"});
  ASSERT_EQ(before.code, 0) << before.err;
  for (const char* line : {"\norientation: 1 (portrait)\n", "\nturned 180 degrees: no\n", "\nprint method: ",
                           "\nmedia handling: ", "\ndarkness: ", "\ndither type: ", "\nfields: 0x"})
    EXPECT_NE(before.out.find(line), std::string::npos) << line << before.out;
  EXPECT_TRUE(std::regex_search(before.out, std::regex("\ndither type: \\d+ \\([a-z]")));
  EXPECT_TRUE(std::regex_search(before.out, std::regex("\nmedia handling: \\d+ \\([A-Z]")));
  EXPECT_TRUE(std::regex_search(before.out, std::regex("\nfields: 0x[0-9A-F]+ \\(orientation, ")));
  ASSERT_EQ(Run({"pages", "Labels", "--out", dir_.File("pictures"), "--document", "--set",
                 std::to_string(IDC_TURNED) + "=1", "--apply"})
                .code,
            0);
  EXPECT_NE(Run({"defaults", "Labels"}).out.find("\nturned 180 degrees: yes\n"), std::string::npos);
  const Result orientation = Run({"caps", "Labels", "orientation"});
  EXPECT_TRUE(std::regex_match(orientation.out, std::regex("orientation: (90|270) \\(landscape is portrait turned \\1 degrees\\)\n")))
      << orientation.out;
}

// The --out folder of pages holds only this run's pictures, trees and messages.
TEST_F(QvprintCli, PagesClearsTheEarlierRunsFiles) {
  InstallWithPrinter();
  const std::string out = dir_.File("pictures");
  ASSERT_EQ(Run({"pages", "Labels", "--out", out, "--press", "373", "--ok"}).code, 0);
  ASSERT_TRUE(fs::exists(out + "/dialog-01.png"));
  ASSERT_TRUE(fs::exists(out + "/messages.txt"));
  qvtest::WriteFile(out + "/notes.txt", "mine");
  ASSERT_EQ(Run({"pages", "Labels", "--out", out}).code, 0);
  EXPECT_FALSE(fs::exists(out + "/dialog-01.png"));
  EXPECT_FALSE(fs::exists(out + "/dialog-01.json"));
  EXPECT_FALSE(fs::exists(out + "/messages.txt"));
  EXPECT_TRUE(fs::exists(out + "/page-100.png"));
  EXPECT_EQ(qvtest::ReadFile(out + "/notes.txt"), "mine");
}

}  // namespace

// The qvprint tool, run as a program on a temporary root: its commands, their output, one
// error line with a distinct exit code per kind of failure, and a store left whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "modules/grx/RecordWriter.h"
#include "tests/modules/GrxTestStream.h"
#include "platform/eventlog/EventLog.h"
#include "platform/files/Paths.h"
#include "platform/spooler/Spooler.h"
#include "platform/store/Store.h"
#include "tests/support/InstalledRoot.h"
#include "tests/support/LabelCaseGenerator.h"
#include "tests/support/QvprintRun.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestRecordStream.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZplLabelReader.h"

namespace {

using Result = qvtest::SQvprintResult;

// The bytes of a document of one page of what `draw` writes, from the tests' own record writer.
std::string OnePage(const std::function<void(qvtest::CTestRecordStream&)>& draw) {
  qvtest::CTestRecordStream s;
  s.StartDoc(0, {}, std::u16string(u"page"));
  s.StartPage();
  draw(s);
  s.EndPage();
  s.EndDoc();
  return s.Bytes();
}

class QvprintTest : public ::testing::Test {
 protected:
  std::string Root() const { return dir_.File("root"); }

  // Runs the tool with the arguments (after --root) and collects its output.
  Result Run(const std::vector<std::string>& args, bool withRoot = true) {
    return qvtest::RunQvprint(withRoot ? Root() : std::string(), args, dir_.File("run"));
  }
  // The root as `install` leaves it (a copy of the suite's installed root).
  ::testing::AssertionResult InstallCopy() {
    std::string why;
    if (qvtest::CopyInstalledRoot(Root(), &why)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
  }
  static void ExpectError(const Result& r, int code, const std::string& part) { qvtest::ExpectQvprintError(r, code, part); }
  // The store as this process sees it.
  std::vector<std::u16string> Printers() {
    QvSetSystemRoot(Root());
    QvStore::Instance().Close();
    auto names = QvEnumPrinterNames();
    QvStore::Instance().Close();
    return names;
  }

  qvtest::TempDir dir_;
};

TEST_F(QvprintTest, UsageAndArgumentErrors) {
  Result help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("add-printer NAME --port PORT"), std::string::npos);
  EXPECT_NE(help.out.find("exit codes:"), std::string::npos);
  EXPECT_TRUE(help.err.empty());

  struct Case {
    std::vector<std::string> args;
    const char* part;
  } cases[] = {
      {{}, "no command"},
      {{"frobnicate"}, "unknown command"},
      {{"printers", "extra"}, "too many arguments"},
      {{"get"}, "missing argument"},
      {{"set", "P", "V"}, "missing argument"},
      {{"add-printer", "P"}, "--port PORT is required"},
      {{"add-printer", "P", "--port"}, "needs a value"},
      {{"printers", "--port", "x"}, "does not apply"},
      {{"--colour", "printers"}, "unknown option"},
  };
  for (const Case& c : cases) ExpectError(Run(c.args), 2, c.part);
  EXPECT_TRUE(Printers().empty());
}

// With --root, nothing is made in the default root (the user's data folder): the start-up of
// the layer does not look at a root before the program has chosen its own.
TEST_F(QvprintTest, AGivenRootLeavesTheDefaultRootAlone) {
  const std::string data = dir_.File("xdg");
  std::filesystem::create_directories(data);
  const qvtest::SProgramRun run = qvtest::RunProgram(qvtest::QvprintCommand(Root(), {"install"}), dir_.File("p.out"),
                                                     dir_.File("p.err"), {"XDG_DATA_HOME=" + data}, {"QV_SYSTEM_ROOT"});
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_TRUE(std::filesystem::exists(Root() + "/Windows/System32"));
  EXPECT_FALSE(std::filesystem::exists(data + "/qvdriver"));
}

TEST_F(QvprintTest, InstallAddListSetGetDelete) {
  // Before the driver is installed no printer can be added, and none is.
  ExpectError(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}), 6, "not installed");
  EXPECT_TRUE(Printers().empty());

  Result install = Run({"install"});
  ASSERT_EQ(install.code, 0) << install.err;
  EXPECT_NE(install.out.find("QVLM11XX_ZPL_TL203.LMD"), std::string::npos) << install.out;
  const std::string folder = Root() + "/Windows/System32/spool/DRIVERS/x64/3/";
  for (const char* f : {"qvPDLM11.DLL", "qvR_LM11.DLL", "QVLM11XX_ZPL_TL203.LMD", "qvLM11XX.PDD"})
    EXPECT_TRUE(std::filesystem::exists(folder + f)) << f;
  Result again = Run({"install"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out, install.out);

  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  ASSERT_EQ(Run({"add-printer", "Big", "--port", "file:" + dir_.File("big.prn"), "--model", "TL300"}).code, 0);
  ExpectError(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("x.prn")}), 4, "already exists");
  ExpectError(Run({"add-printer", "Other", "--port", "file:x", "--model", "TL999"}), 3, "no installed model");
  ExpectError(Run({"add-printer", "Other", "--port", "lpt9"}), 2, "unknown port");

  Result list = Run({"printers"});
  EXPECT_EQ(list.code, 0);
  EXPECT_NE(list.out.find("Labels\tfile:" + dir_.File("out.prn") + "\tqvLM11 ZPL TL203\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Big\tfile:" + dir_.File("big.prn") + "\tqvLM11 ZPL TL300\n"), std::string::npos) << list.out;

  ASSERT_EQ(Run({"set", "Labels", "SeparatorPage", "C:\\sep \u00e4.txt"}).code, 0);
  Result one = Run({"get", "Labels", "SeparatorPage"});
  EXPECT_EQ(one.code, 0);
  EXPECT_EQ(one.out, "C:\\sep \u00e4.txt\n");
  Result all = Run({"get", "Labels"});
  // The driver initialised the printer when it was added; the settings it reads that are not
  // stored follow.
  EXPECT_EQ(all.out.rfind("SPLUserModePrinterDriver\tREG_SZ\tqvPDLM11.DLL\nDummyData\tREG_SZ\tDummyVal\n"
                          "SeparatorPage\tREG_SZ\tC:\\sep \u00e4.txt\nInitializeMode\t(default)\t",
                          0),
            0u)
      << all.out;
  ExpectError(Run({"get", "Labels", "Missing"}), 3, "no value 'Missing'");
  ExpectError(Run({"get", "Nobody"}), 3, "no printer 'Nobody'");
  ExpectError(Run({"set", "Nobody", "A", "b"}), 3, "no printer");

  ASSERT_EQ(Run({"delete-printer", "Labels"}).code, 0);
  ExpectError(Run({"delete-printer", "Labels"}), 3, "no printer 'Labels'");
  EXPECT_EQ(Printers(), std::vector<std::u16string>{u"Big"});
}

TEST_F(QvprintTest, InstallFromAFolderWithoutTheDriverChangesNothing) {
  std::filesystem::create_directories(dir_.File("empty"));
  ExpectError(Run({"--driver-dir", dir_.File("empty"), "install"}), 6, "has no qvPDLM11.DLL");
  ExpectError(Run({"--driver-dir", dir_.File("missing"), "install"}), 6, "no driver folder");
  EXPECT_FALSE(std::filesystem::exists(Root() + "/Windows/System32/spool/DRIVERS/x64/3/qvPDLM11.DLL"));
  ExpectError(Run({"add-printer", "P", "--port", "file:x"}), 6, "not installed");
}

// A driver file whose bytes changed after installation (a module with 64 KiB zeroed inside, its
// size unchanged, or a model file edited) is refused by name before anything loads it; the
// unchanged files load, and installing again takes the files as they are.
TEST_F(QvprintTest, ADriverFileChangedAfterInstallationIsRefused) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  Result unchanged = Run({"info", "Labels"});
  ASSERT_EQ(unchanged.code, 0) << unchanged.err;
  const std::string folder = Root() + "/Windows/System32/spool/DRIVERS/x64/3/";
  for (const char* name : {"qvPDLM11.DLL", "ZPL.DLL", "QVLM11XX_ZPL_TL203.LMD"}) {
    SCOPED_TRACE(name);
    const std::string path = folder + name;
    const std::string original = qvtest::ReadFile(path);
    std::string changed = original;
    const size_t count = std::min<size_t>(65536, changed.size() / 2);
    changed.replace(changed.size() / 4, count, std::string(count, '\0'));
    qvtest::WriteFile(path, changed);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"info", "Labels"}, {"defaults", "Labels"}, {"print", "Labels", dir_.File("none")},
          {"label", "Labels", dir_.File("none")}, {"pages", "Labels", "--out", dir_.File("pictures")}})
      ExpectError(Run(command), 8, "the driver file " + path + " was changed after installation");
    qvtest::WriteFile(path, original);
    EXPECT_EQ(Run({"info", "Labels"}).out, unchanged.out);
  }
}

// A failure says what happened in the user's words, with the exit code of its kind: a folder
// given as the file to print, a file: port that is a folder, a port with no room left.
TEST_F(QvprintTest, FailuresSayWhatHappened) {
  ASSERT_TRUE(InstallCopy());
  std::filesystem::create_directories(dir_.File("folder"));
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  // A port that became a folder after the printer was added (one that is a folder is refused).
  ASSERT_EQ(Run({"add-printer", "Folder", "--port", "file:" + dir_.File("later")}).code, 0);
  std::filesystem::create_directories(dir_.File("later"));
  ASSERT_EQ(Run({"add-printer", "Full", "--port", "/dev/full"}).code, 0);
  qvtest::WriteFile(dir_.File("l.json"), R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "Hello"}]})");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string part;
  } cases[] = {
      {{"print", "Labels", dir_.File("folder")}, 3, "cannot read the file " + dir_.File("folder") + ": it is a folder"},
      {{"label", "Folder", dir_.File("l.json")}, 9, "failed: the port file:" + dir_.File("later") + " is a folder, not a file"},
      {{"label", "Full", dir_.File("l.json")}, 9, "failed: disk full: no room is left on the disk or device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ExpectError(Run(c.args), c.code, c.part);
  }
}

// install reads each model file as the driver does and refuses one that does not read, before
// anything is copied.
TEST_F(QvprintTest, InstallRefusesAModelFileThatDoesNotParse) {
  const std::string source = dir_.File("driver");
  std::filesystem::copy(qvtest::DriverDir(), source, std::filesystem::copy_options::recursive);
  std::string random(2085, '\0');
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
  for (const std::string& bytes : {std::string(), random, std::string("QVLM11XX ZPL TL300\n<ModelConfiguration>")}) {
    qvtest::WriteFile(source + "/QVLM11XX_ZPL_TL300.LMD", bytes);
    ExpectError(Run({"--driver-dir", source, "install"}), 6,
                "the model file " + source + "/QVLM11XX_ZPL_TL300.LMD is no model file the driver can read");
    EXPECT_FALSE(std::filesystem::exists(Root() + "/Windows/System32/spool/DRIVERS/x64/3/qvPDLM11.DLL"));
  }
}

TEST_F(QvprintTest, EventsShowsTheLog) {
  QvSetSystemRoot(Root());
  QvStore::Instance().Close();
  HANDLE source = RegisterEventSourceW(nullptr, u"qvDriver");
  ASSERT_NE(source, nullptr);
  LPCWSTR strings[] = {u"Labels\r\nPrint Succeded.\r\nPage(s)= 3"};
  ASSERT_TRUE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr));
  DeregisterEventSource(source);
  QvStore::Instance().Close();

  Result r = Run({"events"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("/qvDriver information:\n    Labels\n    Print Succeded.\n    Page(s)= 3\n"), std::string::npos)
      << r.out;
}

TEST_F(QvprintTest, DemoLoadsTheModuleAndShowsSettings) {
  Result r = Run({"demo", "--out", dir_.File("out")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("qvPDLM11.DLL"), std::string::npos);
  EXPECT_NE(r.out.find("qvR_LM11.DLL"), std::string::npos);
  // The stamps, the sample's device, the settings and the date font come from the module's exports.
  for (const char* line : {"\ncommon version stamp:  6f1c2a9e-3b47-4d8a-9e05-c1d2b3a4f5e6 version 0x100 size 496 ",
                           "\napp version stamp:     ", "\nversion stamps match:  yes\n",
                           "\\qvLM11XX.PDD: LM11XX (CDevLM11XX)\n",
                           "\nsettings of 'Demo Label Printer' (device LM11XX, port file:",
                           "\n  TextEscapeChar             64\n", "\n  max printable length       ",
                           "\ndate font 'Best before' (dd.mm.yyyy, 3 days ahead): stored\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("out")));
  // The picture of the sample dialog with its tree, for people to look at.
  EXPECT_EQ(qvtest::ReadFile(dir_.File("out/sample-dialog.png")).substr(1, 3), "PNG");
  EXPECT_NE(qvtest::ReadFile(dir_.File("out/sample-dialog.json")).find("\"text\": \"Sample dialog\""), std::string::npos);
  // And of the sample grid, whose tree lists the cells it shows.
  EXPECT_EQ(qvtest::ReadFile(dir_.File("out/sample-grid.png")).substr(1, 3), "PNG");
  EXPECT_NE(qvtest::ReadFile(dir_.File("out/sample-grid.json")).find("\"text\": \"Label 6\""), std::string::npos);
  // And of the sample page: page 600's multi-format panel and the panels no page shows.
  EXPECT_NE(r.out.find("\nsample page:           "), std::string::npos) << r.out;
  EXPECT_EQ(qvtest::ReadFile(dir_.File("out/sample-page.png")).substr(1, 3), "PNG");
  const std::string samplePage = qvtest::ReadFile(dir_.File("out/sample-page.json"));
  for (const char* text : {"\"text\": \"Format mode:\"",
                           "\"text\": \"Run a program after each document\"", "\"text\": \"Media quality:\"",
                           "\"text\": \"Label width:\"", "\"text\": \"Print offset\""})
    EXPECT_NE(samplePage.find(text), std::string::npos) << text;
  // The pictures of both sheets' pages, each picture it names there (page 100 of the printer
  // sheet beside the document sheet's).
  std::vector<std::string> pictures;
  for (size_t at = r.out.find("page picture: "); at != std::string::npos; at = r.out.find("page picture: ", at + 1))
    pictures.push_back(r.out.substr(at + 14, r.out.find('\n', at) - at - 14));
  EXPECT_GE(pictures.size(), 5u) << r.out;
  EXPECT_NE(std::find(pictures.begin(), pictures.end(), dir_.File("out/page-100.png")), pictures.end()) << r.out;
  for (const std::string& png : pictures) {
    if (png.size() < 4 || png.substr(png.size() - 4) != ".png") continue;
    EXPECT_EQ(qvtest::ReadFile(png).substr(1, 3), "PNG") << png;
  }
  // The demo's root is its own: the given one stays empty.
  EXPECT_TRUE(Printers().empty());

  ExpectError(Run({"--driver-dir", dir_.File("nowhere"), "demo", "--out", dir_.File("out")}), 8, "cannot load");
}

// The demo prints the sample label: a whole ZPL label with the printer's own text, barcodes
// and box, next to its picture.
TEST_F(QvprintTest, DemoPrintsTheSampleLabelInThePrintersLanguage) {
  Result r = Run({"demo", "--out", dir_.File("out")});
  ASSERT_EQ(r.code, 0) << r.err;
  // Its two labels are two jobs, one record each.
  EXPECT_NE(r.out.find("\nprinted job 1: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nprinted job 2: "), std::string::npos) << r.out;
  const std::string zpl = qvtest::ReadFile(dir_.File("out/demo.prn"));
  ASSERT_EQ(zpl.rfind("^XA", 0), 0u) << zpl.substr(0, 100);
  ASSERT_GE(zpl.size(), 4u);
  EXPECT_EQ(zpl.substr(zpl.find_last_not_of("\r\n") - 2, 3), "^XZ");
  for (const char* part : {"^FDSample label^FS", "^FDROTATED^FS", "^BCN", "^FD400638133393^FS", "^GB", "^GFA"})
    EXPECT_NE(zpl.find(part), std::string::npos) << part;
}

// qvprint drives the installed module through its exports: the program holds no class of the
// driver, its engine layer, its spooler side or its pages (the demo's sample grid brings the
// control library's grid, nothing more).
TEST_F(QvprintTest, TheProgramLinksNoDriverCode) {
  if (!std::filesystem::exists("/usr/bin/nm")) GTEST_SKIP() << "nm is not installed";
  const std::string symbols = dir_.File("symbols.txt");
  ASSERT_TRUE(qvtest::RunProgram({"/usr/bin/nm", "-C", "--defined-only", QV_BINARY_DIR "/bin/qvprint"}, symbols, "")
                  .Succeeded());
  const std::string text = qvtest::ReadFile(symbols);
  ASSERT_NE(text.find("CmdPages("), std::string::npos);  // the program's own code is there
  for (const char* name : {" CDev::", " CDevVX::", " CDrvPropertyPage", " CLumoraDriverEngine::", " CPrnObjectArray::",
                           " CQvPD__App::", " CFontDatabase::", " CDrvConfig::", " CDevLM11XX::"})
    EXPECT_EQ(text.find(name), std::string::npos) << name;
}

// info lists the device fonts that text items name; label prints a description on a printer.
TEST_F(QvprintTest, InfoListsDeviceFontsAndLabelPrints) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  Result info = Run({"info", "Labels"});
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("Device fonts: "), std::string::npos) << info.out;
  EXPECT_NE(info.out.find(" ZPL 0, height "), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("resident, magnifications 1x1"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("resident, scalable"), std::string::npos) << info.out;
  ExpectError(Run({"info", "Nobody"}), 3, "no printer 'Nobody'");

  qvtest::WriteFile(dir_.File("l.json"), R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "Hello"},
      {"kind": "barcode", "type": "Code 39", "data": "AB12", "x_mm": 2, "y_mm": 10, "narrow_mm": 0.25,
       "height_mm": 8},
      {"kind": "line", "x1_mm": 2, "y1_mm": 25, "x2_mm": 40, "y2_mm": 25, "width_mm": 0.5}]})");
  Result label = Run({"label", "Labels", dir_.File("l.json")});
  ASSERT_EQ(label.code, 0) << label.err;
  EXPECT_NE(label.out.find("printed job"), std::string::npos) << label.out;
  const std::string zpl = qvtest::ReadFile(dir_.File("out.prn"));
  EXPECT_EQ(zpl.rfind("^XA", 0), 0u);
  EXPECT_NE(zpl.find("^FDHello^FS"), std::string::npos) << zpl;
  EXPECT_NE(zpl.find("^B3"), std::string::npos) << zpl;
  EXPECT_NE(zpl.rfind("^XZ"), std::string::npos);

  // The driver makes copies: a label of many copies reaches the printer once, with its count.
  qvtest::WriteFile(dir_.File("copies.json"), R"({"width_mm": 50, "height_mm": 30, "copies": 250, "items": [
      {"kind": "fill", "x_mm": 2, "y_mm": 2, "width_mm": 20, "height_mm": 3},
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 10, "height_mm": 5, "text": "Copy"}]})");
  qvtest::WriteFile(dir_.File("out.prn"), "");
  Result copies = Run({"label", "Labels", dir_.File("copies.json")});
  ASSERT_EQ(copies.code, 0) << copies.err;
  const std::string once = qvtest::ReadFile(dir_.File("out.prn"));
  auto count = [&](const std::string& part) {
    size_t n = 0;
    for (size_t at = once.find(part); at != std::string::npos; at = once.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("^XA"), 1u) << once;
  EXPECT_EQ(count("^FDCopy^FS"), 1u) << once;
  EXPECT_EQ(count("^PQ250,"), 1u) << once;

  // What a description leaves out is the printer's default: its copies (set on the document
  // sheet), and its label size; what the description gives wins.
  ASSERT_EQ(Run({"pages", "Labels", "--out", dir_.File("pictures"), "--document", "--set", "360=3", "--apply"}).code, 0);
  struct SDefaultsCase {
    const char* json;
    const char* copies;
  };
  for (const SDefaultsCase& c :
       {SDefaultsCase{R"({"items": [{"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "D"}]})",
                      "^PQ3,"},
        SDefaultsCase{R"({"width_mm": 50, "height_mm": 30, "copies": 2, "items": [
                          {"kind": "fill", "x_mm": 2, "y_mm": 2, "width_mm": 20, "height_mm": 3}]})",
                      "^PQ2,"}}) {
    SCOPED_TRACE(c.json);
    qvtest::WriteFile(dir_.File("defaults.json"), c.json);
    qvtest::WriteFile(dir_.File("out.prn"), "");
    Result printed = Run({"label", "Labels", dir_.File("defaults.json")});
    ASSERT_EQ(printed.code, 0) << printed.err;
    EXPECT_NE(qvtest::ReadFile(dir_.File("out.prn")).find(c.copies), std::string::npos);
  }

  // A description the printer cannot print is refused before anything is spooled.
  qvtest::WriteFile(dir_.File("bad.json"), R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "Nope", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "x"}]})");
  ExpectError(Run({"label", "Labels", dir_.File("bad.json")}), 2, "no device font \"Nope\"");
  ExpectError(Run({"label", "Labels", dir_.File("missing.json")}), 3, "cannot read the label");

  // A label without items would print blank: refused, nothing spooled.
  for (const char* json : {"{}", R"({"width_mm": 50, "height_mm": 30, "items": []})"}) {
    SCOPED_TRACE(json);
    qvtest::WriteFile(dir_.File("empty.json"), json);
    qvtest::WriteFile(dir_.File("out.prn"), "");
    ExpectError(Run({"label", "Labels", dir_.File("empty.json")}), 2, "has no items: a blank label is not printed");
    EXPECT_EQ(qvtest::ReadFile(dir_.File("out.prn")), "");
  }
}

// A label wider than the printer prints is never cut to its width: one that fits lengthwise is
// printed turned, with every item on the paper; any other is refused with the printer's limits
// before anything is spooled.
TEST_F(QvprintTest, ALabelWiderThanThePrinterIsTurnedOrRefused) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  // 8 x 12 inch: wider than the printer either way.
  qvtest::WriteFile(dir_.File("wide.json"), R"({"width_mm": 203.2, "height_mm": 304.8, "items": [
      {"kind": "fill", "x_mm": 190, "y_mm": 2, "width_mm": 10, "height_mm": 3}]})");
  ExpectError(Run({"label", "Labels", dir_.File("wide.json")}), 2,
              "is 203.2 mm wide and 304.8 mm long, larger than 'Labels' prints: it prints labels of at least 10.0 mm "
              "wide and 6.0 mm long, and at most 104.1 mm wide and 991.0 mm long");
  EXPECT_EQ(qvtest::ReadFile(dir_.File("out.prn")), "");
  EXPECT_EQ(Run({"jobs", "Labels"}).out.find("\tLabels\t"), std::string::npos);
  // 150 x 60 mm: the paper runs 60 mm wide and 150 mm long, the page drawn turned on it.
  qvtest::WriteFile(dir_.File("turned.json"), R"({"width_mm": 150, "height_mm": 60, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 140, "y_mm": 2, "height_mm": 5, "text": "Edge"}]})");
  const Result turned = Run({"label", "Labels", dir_.File("turned.json")});
  ASSERT_EQ(turned.code, 0) << turned.err;
  EXPECT_NE(turned.out.find("printed turned, 60.0 mm wide and 150.0 mm long"), std::string::npos) << turned.out;
  const std::string zpl = qvtest::ReadFile(dir_.File("out.prn"));
  EXPECT_NE(zpl.find("^FDEdge^FS"), std::string::npos) << zpl;
  EXPECT_NE(zpl.find("^PW480"), std::string::npos) << zpl;  // 60 mm at 203 dpi
}

// A label below the printer's least size was printed on a label of that size without a word
// (5 x 3 mm as 10 x 6 mm). A label file says the label's size: one smaller than the printer
// takes, in either side, is refused with the limits as a larger one is (exit 2, nothing sent).
// An application's device mode and the label page's size edits are brought into the limits by
// the device mode's validation, which the application and the page read back: the document
// prints on the least size, and the job says the size it asked for and the one it printed on.
TEST_F(QvprintTest, ALabelBelowThePrintersLeastSizeIsRefusedOrPrintedOnTheLeastAndSaid) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  const std::string limits =
      "prints labels of at least 10.0 mm wide and 6.0 mm long, and at most 104.1 mm wide and 991.0 mm long";
  const std::string takes = "than the printer takes (labels of at least 10.0 mm wide and 6.0 mm long, and at most "
                            "104.1 mm wide and 991.0 mm long): it prints on a label ";
  // kRestart: a document that changes its device mode to that size before its second page.
  enum EPath { kLabelFile, kRecordStream, kRestart, kLabelPage };
  struct SCase {
    EPath path;
    const char* width;  // mm
    const char* length;
    int code;
    std::string said;          // in the error or warning lines
    int printedWidth = 0;      // ^PW of the printed label in dots (0: nothing printed)
    int printedLength = 0;     // ^LL
  } cases[] = {
      {kLabelFile, "5", "3", 2, "is 5.0 mm wide and 3.0 mm long, smaller than 'Labels' prints: it " + limits},
      {kLabelFile, "9.9", "30", 2, "is 9.9 mm wide and 30.0 mm long, smaller than"},
      {kLabelFile, "50", "5.9", 2, "is 50.0 mm wide and 5.9 mm long, smaller than"},
      {kLabelFile, "10", "6", 0, "", 80, 48},
      {kLabelFile, "110", "5", 2, "is 110.0 mm wide and 5.0 mm long, larger than"},  // turned it would be too narrow
      {kRecordStream, "5", "3", 0, "The document asks for a label 5.0 mm wide and 3.0 mm long, smaller " + takes +
                                       "10.0 mm wide and 6.0 mm long", 80, 48},
      {kRecordStream, "50", "5", 0, "a label 50.0 mm wide and 5.0 mm long, smaller " + takes + "50.0 mm wide and 6.0 mm long",
       400, 48},
      {kRecordStream, "10", "6", 0, "", 80, 48},
      {kRestart, "5", "30", 0, "a label 5.0 mm wide and 30.0 mm long, smaller " + takes + "10.0 mm wide and 30.0 mm long",
       80, 240},
      // The label page's edit takes a size below the least; the validation stores the least.
      {kLabelPage, "5", "3", 0, "", 80, 48},
  };
  for (const SCase& c : cases) {
    static const char* const kPaths[] = {"label file ", "record stream ", "device-mode change ", "page "};
    SCOPED_TRACE(std::string(kPaths[c.path]) + c.width + " x " + c.length);
    qvtest::WriteFile(dir_.File("out.prn"), "");
    Result r;
    if (c.path == kLabelFile) {
      qvtest::WriteFile(dir_.File("size.json"), std::string(R"({"width_mm": )") + c.width + R"(, "height_mm": )" +
                                                     c.length + R"(, "items": [
          {"kind": "fill", "x_mm": 1, "y_mm": 1, "width_mm": 2, "height_mm": 2}]})");
      r = Run({"label", "Labels", dir_.File("size.json")});
    } else {
      // The page stores its size as the printer's default device mode, which a document
      // without a size of its own prints with.
      if (c.path == kLabelPage)
        ASSERT_EQ(Run({"pages", "Labels", "--out", dir_.File("pictures"), "--document", "--set",
                       std::string("321=") + c.width, "--set", std::string("319=") + c.length, "--apply"})
                      .code,
                  0);
      const auto tenths = [](const char* mm) { return static_cast<int>(std::stod(mm) * 10 + 0.5); };
      const std::vector<uint8_t> asked = c.path == kLabelPage
                                             ? std::vector<uint8_t>{}
                                             : qvtest::TestDevMode(tenths(c.width), tenths(c.length), 1);
      qvtest::CTestRecordStream s;
      s.StartDoc(0, c.path == kRestart ? qvtest::TestDevMode(500, 300, 1) : asked, std::u16string(u"small"));
      for (int page = 0; page < (c.path == kRestart ? 2 : 1); ++page) {
        if (page == 1) s.StartDoc(1, asked, std::nullopt);
        s.StartPage();
        s.BlackBand(8, 8, 24, 16);
        s.EndPage();
      }
      s.EndDoc();
      qvtest::WriteFile(dir_.File("job.spl"), s.Bytes());
      r = Run({"print", "Labels", dir_.File("job.spl")});
    }
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.said.empty())
      EXPECT_EQ(r.err, "");
    else if (c.code != 0)
      ExpectError(r, c.code, c.said);
    else
      EXPECT_NE(r.err.find("qvprint: warning: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    const qvtest::SZplJob job = qvtest::CZplLabelReader().Read(qvtest::ReadFile(dir_.File("out.prn")));
    if (!c.printedWidth) {
      EXPECT_TRUE(job.labels.empty());
      continue;
    }
    ASSERT_EQ(job.labels.size(), c.path == kRestart ? 2u : 1u);
    EXPECT_EQ(job.labels.back().width, c.printedWidth);
    EXPECT_EQ(job.labels.back().length, c.printedLength);
    if (c.path == kRestart) EXPECT_EQ(job.labels[0].width, 400);  // the document's first paper, 50 mm
  }
}

// The store of a root whose drivers are installed was made with them: when it is gone the root
// is damaged, and every command says so, naming the file, rather than start an empty store.
TEST_F(QvprintTest, AMissingStoreInAnInstalledRootIsDamage) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Kept", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(Root() + "/system.db" + suffix);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"printers"}, {"get", "Kept"}}) {
    SCOPED_TRACE(args[0]);
    ExpectError(Run(args), 7, Root() + "/system.db is missing, though the root has drivers installed");
  }
  EXPECT_FALSE(std::filesystem::exists(Root() + "/system.db"));
  // A folder without drivers holds no root: only install makes one.
  qvtest::TempDir fresh;
  EXPECT_EQ(qvtest::RunQvprint(fresh.Path(), {"printers"}, fresh.File("run")).code, 6);
}

// A printer's "CustMaxPrintableCy" (0.01 mm) raises the longest label on every path that opens
// the device: the extent applications are told, and a label that long prints whole.
TEST_F(QvprintTest, CustMaxPrintableCyRaisesTheLongestLabel) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Long", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  qvtest::WriteFile(dir_.File("long.json"), R"({"width_mm": 50, "height_mm": 1500, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 1480, "height_mm": 5, "text": "End"}]})");
  const Result before = Run({"label", "Long", dir_.File("long.json")});
  EXPECT_NE(before.code, 0) << before.out;
  ASSERT_EQ(Run({"set", "Long", "CustMaxPrintableCy", "200000"}).code, 0);
  const Result caps = Run({"caps", "Long", "maxextent"});
  EXPECT_NE(caps.out.find("2000.0 mm"), std::string::npos) << caps.out;
  const Result printed = Run({"label", "Long", dir_.File("long.json")});
  ASSERT_EQ(printed.code, 0) << printed.out << printed.err;
  const std::string zpl = qvtest::ReadFile(dir_.File("out.prn"));
  EXPECT_NE(zpl.find("^LL11988"), std::string::npos) << zpl.substr(0, 200);  // 1500 mm at 203 dpi
  EXPECT_NE(zpl.find("^FDEnd^FS"), std::string::npos);
}

// The rule that an item not lying on the label whole is refused holds after the print offsets:
// a text moved partly off the label is not cut to its first characters, nor a barcode left out.
TEST_F(QvprintTest, PrintOffsetsThatMoveAnItemOffTheLabelFailTheJob) {
  ASSERT_EQ(Run({"install"}).code, 0);
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  qvtest::WriteFile(dir_.File("lot.json"), R"({"width_mm": 101.6, "height_mm": 50, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 75, "y_mm": 5, "height_mm": 4, "text": "LOT 4711"},
      {"kind": "barcode", "type": 23, "data": "400638133393", "x_mm": 70, "y_mm": 20, "narrow_mm": 0.25,
       "height_mm": 10}]})");
  ASSERT_EQ(Run({"label", "Labels", dir_.File("lot.json")}).code, 0);
  EXPECT_NE(qvtest::ReadFile(dir_.File("out.prn")).find("^FDLOT 4711^FS"), std::string::npos);
  // 8 mm to the right (the label adjustment of the document sheet).
  ASSERT_EQ(Run({"pages", "Labels", "--out", dir_.File("pictures"), "--document", "--command", "372", "--set", "102=8",
                 "--ok", "--apply"})
                .code,
            0);
  qvtest::WriteFile(dir_.File("out.prn"), "");
  const Result moved = Run({"label", "Labels", dir_.File("lot.json")});
  ExpectError(moved, 2, "(a text, a barcode, a line, a box or a picture) would not lie whole on what the printer prints");
  // The item, its box and the edge, and that the offsets put it there.
  EXPECT_NE(moved.err.find("the barcode of type 23 \"400638133393\" (page 1: 26.3 x 12.5 mm at 75.5, 20.0 mm)"),
            std::string::npos)
      << moved.err;
  EXPECT_NE(moved.err.find("it reaches past the label's right side, where the print offsets (8.0, 0.0 mm) move it"),
            std::string::npos)
      << moved.err;
  EXPECT_EQ(qvtest::ReadFile(dir_.File("out.prn")).find("^FD"), std::string::npos);
}

// Code 11 takes digits and '-', Codabar digits, - $ : / . + and its start and stop characters
// A to D: each reaches the printer's language as given (Codabar's start and stop as its own);
// a character outside the set is refused (exit 2). A label refused while it was drawn (a text off
// the label) is recorded failed with the reason, never as cancelled by someone.
TEST_F(QvprintTest, Code11AndCodabarTakeTheirOwnCharactersAndARefusedLabelIsRecordedFailed) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  auto barcode = [&](const char* type, const std::string& data) {
    qvtest::WriteFile(dir_.File("b.json"), std::string(R"({"width_mm": 100, "height_mm": 30, "items": [
        {"kind": "barcode", "type": ")") + type + R"(", "data": ")" + data +
                                               R"(", "x_mm": 5, "y_mm": 5, "narrow_mm": 0.25, "height_mm": 10}]})");
    qvtest::WriteFile(dir_.File("out.prn"), "");
    return Run({"label", "Labels", dir_.File("b.json")});
  };
  struct SCase {
    const char* type;
    std::string data;
    const char* zpl;  // what the printer gets, or null: refused
  } cases[] = {
      {"Code 11", "12-34", "^B1N,N,80,Y,N^FD12-34^FS"},
      {"Code 11", "0123456789", "^FD0123456789^FS"},
      {"Code 11", "12+34", nullptr},
      {"Codabar", "A12-$34:/.+B", ",N,A,B^FD12-$34:/.+^FS"},
      {"Codabar", "c0d", ",N,C,D^FD0^FS"},
      {"Codabar", "$12.34", ",N,A,A^FD$12.34^FS"},
      {"Codabar", "1A2B", nullptr},
      {"Codabar", "AB", nullptr},
      {"Codabar", "12E", nullptr},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.data);
    const auto r = barcode(c.type, c.data);
    if (c.zpl) {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_NE(qvtest::ReadFile(dir_.File("out.prn")).find(c.zpl), std::string::npos) << qvtest::ReadFile(dir_.File("out.prn"));
    } else {
      ExpectError(r, 2, std::string("barcode type ") + c.type);
    }
  }
  qvtest::WriteFile(dir_.File("off.json"), R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 45, "y_mm": 4, "height_mm": 6, "text": "Far off the label"}]})");
  ExpectError(Run({"label", "Labels", dir_.File("off.json")}), 2, "does not lie on the");
  const std::string jobs = Run({"jobs", "Labels"}).out;
  EXPECT_NE(jobs.find("off.json\tfailed: the label was refused as it was drawn"), std::string::npos) << jobs;
  EXPECT_EQ(jobs.find("cancelled"), std::string::npos) << jobs;
}

// The printer's own settings narrow what it prints of a label (Printer Setup: the print width,
// the label top, the label shift): an item they would cut fails the job, naming the item and the
// setting, where without them it prints.
TEST_F(QvprintTest, ThePrintWidthLabelTopAndShiftRefuseWhatTheyWouldCut) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  struct SCase {
    const char* setting;  // control of the engine's setup dialog
    const char* box;      // x_mm, y_mm of a 10 x 10 mm box
    const char* edge;
  };
  const SCase cases[] = {
      {"206=600", R"("x_mm": 70, "y_mm": 5)", "it reaches past the print width (600 dots)"},
      {"208=40", R"("x_mm": 2, "y_mm": 5)", "it reaches past the label shift (40 dots)"},
      {"208=-40", R"("x_mm": 90, "y_mm": 5)", "it reaches past the label shift (-40 dots)"},
      {"207=40", R"("x_mm": 5, "y_mm": 40)", "it reaches past the label top (40 dot rows)"},
      {"207=-40", R"("x_mm": 5, "y_mm": 2)", "it reaches past the label top (-40 dot rows)"},
  };
  auto setup = [&](const std::string& setting) {
    return Run({"pages", "Labels", "--out", dir_.File("pictures"), "--document", "--press", "1100", "--set", setting,
                "--ok", "--apply"})
        .code;
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.setting);
    const std::string label = dir_.File("box.json");
    qvtest::WriteFile(label, std::string(R"({"width_mm": 101.6, "height_mm": 50.8, "items": [{"kind": "box", )") + c.box +
                                 R"(, "width_mm": 10, "height_mm": 10, "line_width_mm": 0.5}]})");
    qvtest::WriteFile(dir_.File("out.prn"), "");
    ASSERT_EQ(Run({"label", "Labels", label}).code, 0);
    ASSERT_EQ(setup(c.setting), 0);
    qvtest::WriteFile(dir_.File("out.prn"), "");
    const Result r = Run({"label", "Labels", label});
    ExpectError(r, 2, "the box (page 1: 10.0 x 10.0 mm at ");
    EXPECT_NE(r.err.find(c.edge), std::string::npos) << r.err;
    EXPECT_EQ(qvtest::ReadFile(dir_.File("out.prn")), "");
    // Back to the printer's defaults.
    const std::string name(c.setting, std::string(c.setting).find('='));
    ASSERT_EQ(setup(name + "=0"), 0);
  }
}

// A label adjustment is typed as a decimal number: C's hexadecimal numbers and infinity are
// refused as no number, and nothing is stored (0x10 was stored as 16 mm and 0x1p3 as 8 mm).
TEST_F(QvprintTest, ALabelAdjustmentIsTypedInDecimalOnly) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  const std::string before = Run({"defaults", "Labels"}).out;
  for (const std::string text : {"0x10", "0x1p3", "inf"}) {
    SCOPED_TRACE(text);
    ExpectError(Run({"pages", "Labels", "--out", dir_.File("pictures"), "--document", "--command", "372", "--set",
                     "102=" + text, "--ok", "--apply"}),
                2, "\"" + text + "\" is not a number");
  }
  EXPECT_EQ(Run({"defaults", "Labels"}).out, before);
}

// Lines, boxes, pictures and fills are not cut at the label's edge either: each item, reaching
// to within 1 mm of the edges it runs along, prints whole without offsets and fails the job
// (exit 2, nothing printed) where offsets of 3 mm push it off any edge.
TEST_F(QvprintTest, PrintOffsetsThatMoveALineABoxOrAPictureOffTheLabelFailTheJob) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  // A black picture, so that its ink reaches its edges.
  const std::string logo = dir_.File("black.bmp");
  const std::vector<uint8_t> black = grxtest::GrayBmp(std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(4, 0)));
  qvtest::WriteFile(logo, std::string(black.begin(), black.end()));
  struct SItem {
    const char* kind;
    std::string json;
    bool level;  // runs along the top and bottom edges only (a level line)
    bool upright;
  };
  const SItem items[] = {
      {"box", R"({"kind": "box", "x_mm": 1, "y_mm": 1, "width_mm": 48, "height_mm": 28, "line_width_mm": 0.5})", false, false},
      {"fill", R"({"kind": "fill", "x_mm": 1, "y_mm": 1, "width_mm": 48, "height_mm": 28})", false, false},
      {"picture", R"({"kind": "image", "file": ")" + logo + R"(", "x_mm": 1, "y_mm": 1, "width_mm": 48, "height_mm": 28})",
       false, false},
      {"level line", R"({"kind": "line", "x1_mm": 1, "y1_mm": 15, "x2_mm": 49, "y2_mm": 15, "width_mm": 0.5})", true, false},
      {"upright line", R"({"kind": "line", "x1_mm": 25, "y1_mm": 1, "x2_mm": 25, "y2_mm": 29, "width_mm": 0.5})", false, true},
  };
  auto labelOf = [&](const SItem& item) {
    const std::string path = dir_.File(std::string(item.kind) + ".json");
    qvtest::WriteFile(path, R"({"width_mm": 50, "height_mm": 30, "items": [)" + item.json + "]}");
    return path;
  };
  for (const SItem& item : items) {
    SCOPED_TRACE(item.kind);
    qvtest::WriteFile(dir_.File("out.prn"), "");
    const Result r = Run({"label", "Labels", labelOf(item)});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(qvtest::ReadFile(dir_.File("out.prn")).find("^XA"), std::string::npos);
  }
  struct SOffset {
    const char* x;
    const char* y;
  };
  for (const SOffset& o : {SOffset{"-3", "0"}, SOffset{"3", "0"}, SOffset{"0", "-3"}, SOffset{"0", "3"}}) {
    SCOPED_TRACE(std::string(o.x) + ", " + o.y);
    ASSERT_EQ(Run({"pages", "Labels", "--out", dir_.File("pictures"), "--document", "--command", "372", "--set",
                   std::string("102=") + o.x, "--set", std::string("104=") + o.y, "--ok", "--apply"})
                  .code,
              0);
    const bool sideways = std::string(o.x) != "0";
    for (const SItem& item : items) {
      // A level line pushed up or down, or an upright one pushed aside, stays on the label.
      if ((item.level && !sideways) || (item.upright && sideways)) continue;
      SCOPED_TRACE(item.kind);
      qvtest::WriteFile(dir_.File("out.prn"), "");
      ExpectError(Run({"label", "Labels", labelOf(item)}), 2, "where the print offsets (");
      EXPECT_EQ(qvtest::ReadFile(dir_.File("out.prn")), "");
    }
  }
}

// An application's text or barcode past the label's side is refused naming the item (its kind,
// its text or data and its box) and that side, with the print offsets at 0, 0: the refusal
// said the print offsets had put the item there, whatever the cause. (A label's own line, box,
// fill and picture are named by the label program: LabelTextBarcode.RefusesWhatThePrinterCannotPrint.)
TEST_F(QvprintTest, AnApplicationsItemOffTheLabelIsRefusedNamingItAndItsEdge) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  using Records = qvtest::CTestRecordStream;
  const auto page = OnePage;
  // The printer's default label is 812 dots wide.
  struct SCase {
    const char* what;
    std::string stream, named;
  } cases[] = {
      {"a text at x = 700", page([](Records& s) { s.DeviceText(0, 700, 100, "LOT 4711-0815 BATCH 26", 6, 9, 7); }),
       "the text \"LOT 4711-0815 BATCH 26\" (page 1: "},
      {"a Code 128 at x = 600",
       // A Code 128 record frames its data with a character before and after.
       page([](Records& s) { s.Escape(qvtest::kEscBarcode, Records::BarcodeInput(9, 600, 100, 80, 2, 4, "0QV-12345-67890", false)); }),
       "the barcode of type 9 \"QV-12345-6789\" (page 1: "},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    qvtest::WriteFile(dir_.File("out.prn"), "");
    qvtest::WriteFile(dir_.File("off.spl"), c.stream);
    const Result r = Run({"print", "Labels", dir_.File("off.spl")});
    ExpectError(r, 2, c.named);
    EXPECT_NE(r.err.find("it reaches past the label's right side"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("where the print offsets"), std::string::npos) << r.err;
    EXPECT_EQ(qvtest::ReadFile(dir_.File("out.prn")), "");
  }
}

// A special text that cannot be carried out fails the job naming it and why, where the label
// would print without it: a text that begins with the escape character (a counter prefix whose
// numbers, closing escape character or digits are missing, a field that is missing, no counter
// field, of numbers that do not read or of blanks, a date of blanks or from a date font the
// printer lacks) and a text in a counter or a barcode font of blanks or behind a counter prefix
// that cannot be read; from a label file and from an application's records alike. The same
// kinds carried out print.
TEST_F(QvprintTest, ASpecialTextThatCannotBeCarriedOutFailsTheJobNamingIt) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  // A date font whose format is a quoted blank, a barcode font and a counter font, as a user
  // makes them on the printer sheet.
  const Result fonts = Run({"pages", "Labels", "--out", dir_.File("pages"), "--press", "260", "--press", "102",
                            "--set", "101=Blank", "--pick", "103=(Custom format)", "--set", "105=' '", "--ok", "--ok",
                            "--press", "212", "--press", "103", "--set", "102=Bar128", "--set", "104=Code 128", "--ok",
                            "--ok", "--command", "250", "--press", "103", "--set", "102=Lot", "--pick", "104=ZPL 0",
                            "--set", "106=1", "--ok", "--ok", "--apply"});
  ASSERT_EQ(fonts.code, 0) << fonts.out << fonts.err;
  // The fields file's path in the system's form (drive Z: is the Linux root).
  auto systemPath = [](const std::string& path) {
    std::string p = "Z:";
    for (char c : path) p += c == '/' ? '\\' : c;
    return p;
  };
  const std::string fields = dir_.File("fields.ini");
  qvtest::WriteFile(fields, "[TextEscapeFields]\nField3=|C|ABC|x|y\nField5=|C|   |1|1\nField6=|X|abc|1|1\n"
                            "Field7=|C|Lot 7|1|1\n");
  const std::string fieldsFile = "@@" + systemPath(fields);
  // Texts in a font of the printer: "ZPL 0", a counter font or a barcode font (the device font
  // after the resident fonts, as `info` lists them, in an application's records).
  struct SText {
    std::string font, text;
  };
  const int barcodeFont = qvtest::SoftFontIndex();
  auto json = [](const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  };
  // Each label also holds a text that prints, so that the special text cannot go unseen as a
  // label that would print blank.
  auto label = [&](std::vector<SText> texts) {
    texts.push_back({"ZPL 0", "LOT"});
    std::string items;
    int y = 2;
    for (const SText& t : texts) {
      items += std::string(items.empty() ? "" : ", ") + R"({"kind": "text", "font": ")" + t.font +
               R"(", "x_mm": 2, "y_mm": )" + std::to_string(y) + R"(, "height_mm": )" +
               (t.text.rfind("@@", 0) == 0 ? "1.2" : "4") + R"(, "text": ")" + json(t.text) + R"("})";
      y += 12;
    }
    return R"({"width_mm": 101.6, "height_mm": 80, "items": [)" + items + "]}";
  };
  auto records = [&](std::vector<SText> texts) {
    texts.push_back({"ZPL 0", "LOT"});
    qvtest::CTestRecordStream s;
    s.StartDoc(0, {}, std::u16string(u"special"));
    s.StartPage();
    int y = 40;
    for (const SText& t : texts) {
      s.DeviceText(t.font == "Bar128" ? barcodeFont : 0, 20, y, t.text, 6, 9, 7);
      if (t.font == "Lot") {
        std::vector<uint8_t>& body = s.Records().back().body;
        body[4] = 5;  // kind: text in the counter font
        body[8] = 0;  // the first counter font
      }
      y += 100;
    }
    s.EndPage();
    s.EndDoc();
    return s.Bytes();
  };
  struct SCase {
    std::vector<SText> texts;
    int code;           // 0: it prints
    std::string named;  // the text named and why
    bool records;       // also from an application's records (each kind of special text once)
  } cases[] = {
      {{{"ZPL 0", "@CNTx;1@01"}}, 10, "\"@CNTx;1@01\" has a counter step or labels per step that does not read", false},
      {{{"ZPL 0", "@CNT1;1 01"}}, 10, "\"@CNT1;1 01\" lacks the escape character that ends its counter's numbers", false},
      {{{"ZPL 0", "@CNT1;1@   "}}, 10, "\"@CNT1;1@   \" has no digits behind its counter's numbers", true},
      {{{"ZPL 0", fieldsFile}, {"ZPL 0", "@4"}}, 10, "\"@4\" names Field4 of the fields file, which the file lacks", false},
      {{{"ZPL 0", fieldsFile}, {"ZPL 0", "@3"}}, 10, "\"@3\" names Field3 of the fields file, whose step or labels", false},
      {{{"ZPL 0", fieldsFile}, {"ZPL 0", "@5"}}, 10, "\"@5\" names Field5 of the fields file, whose text is blanks only", true},
      {{{"ZPL 0", fieldsFile}, {"ZPL 0", "@6"}}, 10, "\"@6\" names Field6 of the fields file, which is no counter field", false},
      {{{"ZPL 0", "@DATE@Blank"}}, 10, "\"@DATE@Blank\" gives a date of blanks only", true},
      {{{"ZPL 0", "@DATE@Nosuch"}}, 10, "\"@DATE@Nosuch\" names the date font \"Nosuch\", which the printer does not have", false},
      {{{"Lot", "   "}}, 10, "\"   \" in the counter font \"Lot\" is blanks only", true},
      {{{"Bar128", "   "}}, 10, "\"   \" in the barcode font \"Bar128\" is blanks only", true},
      {{{"Bar128", "@CNTx;1@0123"}}, 10, "\"@CNTx;1@0123\" has a counter step or labels per step that does not read", true},
      {{{"Bar128", "@CNT1;1@"}}, 10, "\"@CNT1;1@\" has no digits behind its counter's numbers", false},
      // Carried out, each prints: a field, a counter prefix, a counter-font text, a serial barcode.
      {{{"ZPL 0", fieldsFile}, {"ZPL 0", "@7"}, {"ZPL 0", "@CNT1;1@0001"}, {"Lot", "0001"}, {"Bar128", "@CNT1;1@0001"}},
       0, "", true},
  };
  for (const SCase& c : cases) {
    for (const bool fromRecords : {false, true}) {
      if (fromRecords && !c.records) continue;
      SCOPED_TRACE((fromRecords ? "records: " : "label: ") + c.texts.back().font + " \"" + c.texts.back().text + "\"");
      qvtest::WriteFile(dir_.File("out.prn"), "");
      Result r;
      if (fromRecords) {
        qvtest::WriteFile(dir_.File("special.spl"), records(c.texts));
        r = Run({"print", "Labels", dir_.File("special.spl")});
      } else {
        qvtest::WriteFile(dir_.File("special.json"), label(c.texts));
        r = Run({"label", "Labels", dir_.File("special.json")});
      }
      const std::string out = qvtest::ReadFile(dir_.File("out.prn"));
      if (c.code == 0) {
        EXPECT_EQ(r.code, 0) << r.err;
        // The field's text and the three counters, each a serial the printer steps (the field's
        // blank as a zero the printer shows as a blank).
        EXPECT_NE(out.find("^SNLot07,1,N^FS"), std::string::npos) << out;
        size_t serials = 0;
        for (size_t at = out.find("^SN0001,1,Y^FS"); at != std::string::npos; at = out.find("^SN0001,1,Y^FS", at + 1)) ++serials;
        EXPECT_EQ(serials, 3u) << out;
        continue;
      }
      ExpectError(r, c.code, c.named);
      EXPECT_EQ(out, "");
    }
  }
}

// A text that begins with "@@" names the fields file: one that names no file fails the job
// naming it, where it printed nothing and the job succeeded.
TEST_F(QvprintTest, ATextNamingAFieldsFileThatIsNoneFailsTheJob) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  qvtest::WriteFile(dir_.File("at.json"), R"({"width_mm": 101.6, "height_mm": 30, "items": [
      {"kind": "box", "x_mm": 1, "y_mm": 1, "width_mm": 90, "height_mm": 20, "line_width_mm": 0.5},
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 4, "text": "@@home: 12 Main St"}]})");
  qvtest::WriteFile(dir_.File("out.prn"), "");
  const Result r = Run({"label", "Labels", dir_.File("at.json")});
  ExpectError(r, 10, "cannot be carried out");
  EXPECT_NE(r.err.find("\"@@home: 12 Main St\""), std::string::npos) << r.err;
  EXPECT_EQ(qvtest::ReadFile(dir_.File("out.prn")), "");
}

// A job whose label would print without any of its items fails naming them and why, where it
// printed a blank label and exit 0: every item kind that can draw nothing, from a label file
// (refused by the label program for what it draws into graphics, by the driver for what it
// prints) and from an application's records that carry something to draw; an item that inks,
// bytes passed through to the printer, or a page that asks for nothing to be drawn still print.
TEST_F(QvprintTest, ALabelWhoseItemsPrintNothingFailsNamingThem) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  auto text = [](const std::string& font, const std::string& t, const char* height = "4") {
    return R"({"kind": "text", "font": ")" + font + R"(", "x_mm": 2, "y_mm": 2, "height_mm": )" + height + R"(, "text": ")" + t +
           R"("})";
  };
  const std::string whiteFill = R"({"kind": "fill", "x_mm": 1, "y_mm": 1, "width_mm": 9, "height_mm": 9, "color": "white"})";
  // Pictures of 8 x 8 grey dots: white, and a grey that a threshold of 0 leaves without ink.
  auto gray = [&](const std::string& name, uint8_t value, int threshold) {
    const std::vector<uint8_t> bmp = grxtest::GrayBmp(std::vector<std::vector<uint8_t>>(8, std::vector<uint8_t>(8, value)));
    qvtest::WriteFile(dir_.File(name), std::string(bmp.begin(), bmp.end()));
    return R"({"kind": "image", "file": ")" + name + R"(", "x_mm": 2, "y_mm": 2, "threshold": )" +
           std::to_string(threshold) + "}";
  };
  const std::string fields = dir_.File("fields.ini");
  qvtest::WriteFile(fields, "[TextEscapeFields]\nField3=Lot 7\n");
  std::string fieldsFile = "@@Z:";
  for (char c : fields) fieldsFile += c == '/' ? std::string("\\\\") : std::string(1, c);
  using Records = qvtest::CTestRecordStream;
  const auto page = OnePage;
  auto whiteBand = [](Records& s) {
    s.BlackBand(64, 40, 128, 56);
    std::vector<uint8_t>& body = s.Records().back().body;
    std::fill(body.end() - 8 * 16, body.end(), uint8_t{0xFF});  // 8 bytes a row, 16 rows: all white
  };
  const std::string label = "the label would print blank";
  struct SCase {
    const char* what;
    std::string items;   // a label's items, or
    std::string stream;  // an application's records
    int code;
    std::string part;
  } cases[] = {
      {"a text of blanks", text("ZPL 0", "   "), {}, 2, "the text \"   \" is blanks only"},
      {"a field of blanks",
       R"({"kind": "field", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "width_mm": 30, "height_mm": 8, "text_height_mm": 4, "text": "  "})",
       {}, 2, "a text field of blanks only"},
      {"a text drawn as graphics, of blanks", text("DejaVu Sans", "  "), {}, 2, "items[0] (text): a text drawn as graphics"},
      {"a white fill", whiteFill, {}, 2, "items[0] (fill): a white fill"},
      {"a black fill under a white one", R"({"kind": "fill", "x_mm": 2, "y_mm": 2, "width_mm": 5, "height_mm": 5}, )" + whiteFill,
       {}, 2, "items[0] (fill): a black fill, covered by what is drawn after it, items[1] (fill): a white fill"},
      {"a white picture", gray("white.bmp", 255, 128), {}, 2, "items[0] (image): a picture without a black dot"},
      {"a picture a threshold of 0 leaves white", gray("grey.bmp", 1, 0), {}, 2, "items[0] (image): a picture without a black dot"},
      {"the fields file's name alone", text("ZPL 0", fieldsFile, "0.5"), {}, 2, "names the page's fields file, which prints nothing itself"},
      {"a text of blanks beside one that prints", text("ZPL 0", "   ") + ", " + text("ZPL 0", "."), {}, 0, ""},
      {"records: a text of blanks", {}, page([](Records& s) { s.DeviceText(0, 40, 300, "  ", 6, 9, 7); }), 2,
       "page 1 puts no ink on the label: the text \"  \" is blanks only"},
      {"records: a white band and a line of no length", {},
       page([&](Records& s) {
         whiteBand(s);
         s.Escape(qvtest::kEscLine, Records::LineInput(50, 50, 50, 50, 1, 4));
       }),
       2, "the page's graphics (a picture, a fill, a slanted line or a text drawn as graphics), which have no black dot; "
          "a line or box of no length"},
      {"records: a text of blanks and bytes passed through", {},
       page([](Records& s) {
         s.DeviceText(0, 40, 300, "  ", 6, 9, 7);
         s.Escape(qvtest::kEscPassThrough, Records::PassThroughInput("^FO10,10^GB50,50,2^FS"));
       }),
       0, ""},
      {"records: a page that asks for nothing", {}, page([](Records&) {}), 0, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    qvtest::WriteFile(dir_.File("out.prn"), "");
    Result r;
    if (c.stream.empty()) {
      qvtest::WriteFile(dir_.File("blank.json"), R"({"width_mm": 50, "height_mm": 30, "items": [)" + c.items + "]}");
      r = Run({"label", "Labels", dir_.File("blank.json")});
    } else {
      qvtest::WriteFile(dir_.File("blank.spl"), c.stream);
      r = Run({"print", "Labels", dir_.File("blank.spl")});
    }
    if (c.code == 0) {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_NE(qvtest::ReadFile(dir_.File("out.prn")), "");
      continue;
    }
    ExpectError(r, c.code, label);
    EXPECT_NE(r.err.find(c.part), std::string::npos) << r.err;
    EXPECT_EQ(qvtest::ReadFile(dir_.File("out.prn")), "");
  }
}

// A record stream prints as written or not at all: a stream whose records are out of their
// document or page, or that carry what cannot be done, fails with exit 10 before anything
// reaches the port.
TEST_F(QvprintTest, ARecordStreamThatCannotPrintAsWrittenPrintsNothing) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  const std::vector<uint8_t> line = {40, 0, 40, 0, 240, 0, 40, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> kind5 = line;
  kind5[8] = 5;
  // From 40 to 2000 dots: past the label's right side, which the refusal names.
  std::vector<uint8_t> past = line;
  past[4] = 2000 & 0xFF;
  past[5] = 2000 >> 8;
  struct SCase {
    const char* what;
    std::vector<uint8_t> line;
    bool secondEnd;
    int code;
    const char* message = "";
  } cases[] = {
      {"as written", line, false, 0},
      {"a line of kind 5", kind5, false, 10},
      {"a second end of the document", line, true, 10},
      {"a line past the label", past, false, 2, "; the line (page 1: "},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> stream;
    grx::CRecordWriter w(stream);
    w.StartDoc({}, std::u16string_view(u"doc"));
    w.StartPage();
    w.Escape(131, c.line, POINT{0, 0});
    w.EndPage();
    w.EndDoc();
    if (c.secondEnd) w.EndDoc();
    qvtest::WriteFile(dir_.File("job.spl"), std::string(stream.begin(), stream.end()));
    qvtest::WriteFile(dir_.File("out.prn"), "");
    const Result r = Run({"print", "Labels", dir_.File("job.spl")});
    EXPECT_EQ(r.code, c.code) << r.err;
    if (*c.message) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("it reaches past the label's right side"), std::string::npos) << r.err;
    }
    const std::string port = qvtest::ReadFile(dir_.File("out.prn"));
    if (c.code == 0)
      EXPECT_NE(port.find("^GB"), std::string::npos) << port;
    else
      EXPECT_EQ(port, "");
  }
}

// A label in printer fonts maps neither the font libraries nor libpng into the process that
// prints it; a label with a PNG image maps libpng only. The dynamic loader lists every object it
// loads (LD_DEBUG=files), whether linked or opened on first use.
TEST_F(QvprintTest, ALabelLoadsTheFontAndPictureLibrariesOnlyWhenItUsesThem) {
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  std::filesystem::copy_file(qvtest::SourceDir() + "/modules/grx/samples/logo.png", dir_.File("logo.png"));
  const std::string text = R"({"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "Hi"})";
  const std::string image = R"({"kind": "image", "file": "logo.png", "x_mm": 2, "y_mm": 10, "width_mm": 8,
      "height_mm": 8})";
  struct {
    const char* name;
    std::string items;
    bool png;
  } cases[] = {{"fonts", text, false}, {"image", text + ", " + image, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string label = dir_.File(std::string(c.name) + ".json");
    qvtest::WriteFile(label, R"({"width_mm": 50, "height_mm": 30, "items": [)" + c.items + "]}");
    const std::string trace = dir_.File(std::string("ld-") + c.name);
    std::filesystem::create_directory(trace);
    const qvtest::SProgramRun run =
        qvtest::RunProgram(qvtest::QvprintCommand(Root(), {"label", "Labels", label}), dir_.File("run.out"),
                           dir_.File("run.err"), {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + trace + "/ld"});
    ASSERT_TRUE(run.Succeeded()) << qvtest::ReadFile(dir_.File("run.err"));
    std::string loaded;
    for (const auto& entry : std::filesystem::directory_iterator(trace)) loaded += qvtest::ReadFile(entry.path());
    ASSERT_NE(loaded.find("/qvPDLM11.DLL"), std::string::npos) << "the trace shows the driver loaded";
    for (const char* font : {"libfreetype.so.6", "libfontconfig.so.1", "libexpat.so.1"})
      EXPECT_EQ(loaded.find(std::string("file=") + font), std::string::npos) << font;
    EXPECT_EQ(loaded.find("file=libpng16.so.16") != std::string::npos, c.png);
  }
}

// The driver's modules are loaded at run time, so a thread-local of theirs is a block the C
// library allocates for each thread that touches it; the sanitizer build's leak checker guesses
// such a block's bounds from the bytes before it when it lies 16 bytes past a page (a layout of
// old C libraries) and, reading the allocator's header there, faulted at the exit of a label's
// process that had printed ("Tracer caught signal 11", exit 1). No module holds one: no driver
// file has a thread-local segment, and the checker's own trace of a label, a capabilities query
// and a record stream's print, each in a process of its own, records no such block.
TEST_F(QvprintTest, TheDriversModulesLeaveTheLeakCheckerNoThreadLocalBlockToMisreadAtExit) {
  int modules = 0;
  for (const auto& entry : std::filesystem::directory_iterator(qvtest::DriverDir())) {
    const std::string bytes = qvtest::ReadFile(entry.path());
    if (bytes.size() < 64 || bytes.compare(0, 5, "\x7f" "ELF\x02") != 0) continue;
    ++modules;
    auto read = [&](size_t at, int size) {
      uint64_t v = 0;
      for (int i = size - 1; i >= 0 && at + i < bytes.size(); --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
      return v;
    };
    const uint64_t table = read(0x20, 8), entrySize = read(0x36, 2), count = read(0x38, 2);
    ASSERT_LE(table + count * entrySize, bytes.size()) << entry.path();
    for (uint64_t i = 0; i < count; ++i)
      EXPECT_NE(read(table + i * entrySize, 4), 7u) << entry.path() << " has a thread-local segment";
  }
  EXPECT_GE(modules, 3);
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  ASSERT_TRUE(InstallCopy());
  ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + dir_.File("out.prn")}).code, 0);
  qvtest::WriteFile(dir_.File("label.json"), R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "Hi"}]})");
  std::vector<uint8_t> stream;
  grx::CRecordWriter w(stream);
  w.StartDoc({}, std::u16string_view(u"doc"));
  w.StartPage();
  w.Escape(131, std::vector<uint8_t>{40, 0, 40, 0, 240, 0, 40, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0}, POINT{0, 0});
  w.EndPage();
  w.EndDoc();
  qvtest::WriteFile(dir_.File("job.spl"), std::string(stream.begin(), stream.end()));
  const char* options = std::getenv("LSAN_OPTIONS");
  const std::string traced = "LSAN_OPTIONS=" + std::string(options ? options : "") + ":verbosity=2";
  const std::vector<std::vector<std::string>> commands = {
      {"label", "Labels", dir_.File("label.json")}, {"caps", "Labels"}, {"print", "Labels", dir_.File("job.spl")}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const qvtest::SProgramRun run = qvtest::RunProgram(qvtest::QvprintCommand(Root(), command), dir_.File("run.out"),
                                                       dir_.File("run.err"), {traced}, {"LSAN_OPTIONS="});
    const std::string err = qvtest::ReadFile(dir_.File("run.err"));
    EXPECT_EQ(run.ExitCode(), 0) << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    ASSERT_NE(err.find("__tls_get_addr: "), std::string::npos) << "the checker traces thread-local blocks";
    // A block in the static thread-local area is the process's own; any other was allocated.
    for (const char* guess : {"Can't guess glibc version", "glibc >=2.19 suspected", "glibc <=2.18 suspected"})
      EXPECT_EQ(err.find(guess), std::string::npos) << guess;
    EXPECT_EQ(err.find("LeakSanitizer has encountered a fatal error"), std::string::npos);
  }
#endif
#endif
}

// The benchmarks' peak memory of a program is the program's own, not that of the process that
// runs it: this one holds far more than the program does.
TEST(RunProgramTest, APeakIsTheProgramsOwnNotItsParents) {
  std::vector<char> held(size_t{96} << 20, 1);
  const qvtest::SProgramRun run = qvtest::RunProgramOwnPeak({"/bin/true"}, "/dev/null", "");
  ASSERT_TRUE(run.Succeeded());
  if (!run.ownPeak) GTEST_SKIP() << "this machine does not let a process trace its child";
  EXPECT_GT(run.peakKiB, 0);
  EXPECT_LT(run.peakKiB, 32 * 1024) << "the tool holds " << held.size() / 1024 << " KiB";
}

}  // namespace

// qvprint info: the model description of a printer as its engine gives it, with the reference
// engine and with the engine file removed (the stand-in engine's description and the event
// log's report), and the exit codes of its failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/wait.h>

#include "tests/support/InstalledRoot.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct SRun {
  int exitCode;
  std::string output;  // stdout and stderr
};

SRun Qvprint(const std::string& root, const std::string& driverDir, const std::string& args) {
  const std::string cmd = std::string(QV_BINARY_DIR) + "/bin/qvprint --root '" + root + "' --driver-dir '" + driverDir +
                          "' " + args + " 2>&1";
  SRun r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The value of a "Key: value" line of the description.
std::string Line(const std::string& output, const std::string& key) {
  std::smatch m;
  if (std::regex_search(output, m, std::regex("(^|\n)" + key + ": ([^\n]*)"))) return m[2];
  return "<missing " + key + ">";
}

class QvprintInfo : public ::testing::Test {
 protected:
  // Installs the driver from a folder (the build's: a copy of the suite's installed root) and adds
  // a printer of the 203 dpi model.
  void Install(const std::string& driverDir) {
    driverDir_ = driverDir;
    std::string why;
    if (driverDir == qvtest::DriverDir()) {
      ASSERT_TRUE(qvtest::CopyInstalledRoot(root_.Path(), &why)) << why;
    } else {
      const SRun installed = Qvprint(root_.Path(), driverDir_, "install");
      ASSERT_EQ(installed.exitCode, 0) << installed.output;
    }
    SRun r = Qvprint(root_.Path(), driverDir_, "add-printer Shipping --port file:" + root_.File("out.zpl") + " --model TL203");
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
  SRun Run(const std::string& args) { return Qvprint(root_.Path(), driverDir_, args); }

  qvtest::TempDir root_;
  std::string driverDir_;
};

TEST_F(QvprintInfo, DescriptionFromTheReferenceEngine) {
  Install(qvtest::DriverDir());
  const SRun r = Run("info Shipping");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(Line(r.output, "Family"), "ZPL");
  EXPECT_EQ(Line(r.output, "Model"), "TL203");
  EXPECT_NE(Line(r.output, "Engine").find("ZPL.DLL"), std::string::npos) << r.output;
  EXPECT_EQ(Line(r.output, "Resolution"), "203 x 203 dpi");
  EXPECT_EQ(Line(r.output, "Paper width"), "10.00 mm to 104.10 mm, default 101.60 mm");
  EXPECT_EQ(Line(r.output, "Paper length"), "6.00 mm to 991.00 mm, default 152.40 mm");
  EXPECT_EQ(Line(r.output, "Paper support"), "1 LABELGAP, 2 CONTINUOUS, 3 LABELMARK; default 1");
  EXPECT_NE(Line(r.output, "Engine text"), "");
  EXPECT_GT(std::stoi(Line(r.output, "Barcode types")), 5) << r.output;
  EXPECT_NE(r.output.find(" 9 "), std::string::npos) << r.output;  // a type with its name
  EXPECT_GT(std::stoi(Line(r.output, "Engine fonts")), 0) << r.output;
  EXPECT_NE(r.output.find(", raster, height "), std::string::npos) << r.output;
}

TEST_F(QvprintInfo, EngineFileRemovedGivesTheStandInAndAReport) {
  qvtest::TempDir copy;
  for (const auto& entry : fs::directory_iterator(qvtest::DriverDir()))
    if (entry.is_regular_file() && entry.path().filename() != "ZPL.DLL")
      fs::copy_file(entry.path(), fs::path(copy.Path()) / entry.path().filename());
  Install(copy.Path());
  const SRun r = Run("info Shipping");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(Line(r.output, "Family"), "ZPL");
  EXPECT_NE(Line(r.output, "Engine").find("stand-in"), std::string::npos) << r.output;
  EXPECT_EQ(Line(r.output, "Resolution"), "203 x 203 dpi");  // the fallback, noted in the log
  EXPECT_EQ(Line(r.output, "Paper width"), "0.00 mm to 40.00 mm, default 101.60 mm");
  EXPECT_EQ(Line(r.output, "Paper support"), "none reported; default 1");
  EXPECT_EQ(Line(r.output, "Barcode types"), "0");
  EXPECT_EQ(Line(r.output, "Engine fonts"), "1");
  EXPECT_NE(r.output.find("Test Font"), std::string::npos);

  const SRun events = Run("events");
  ASSERT_EQ(events.exitCode, 0) << events.output;
  EXPECT_NE(events.output.find("No printer engine of the family 'ZPL' could be loaded"), std::string::npos)
      << events.output;
  EXPECT_NE(events.output.find("reports no resolution"), std::string::npos) << events.output;
  // The test print of the document sheet names the module too, as a label does.
  const SRun test = Run("pages Shipping --out '" + copy.Path() + "/pictures' --document --set 1120=1");
  EXPECT_EQ(test.exitCode, 7) << test.output;
  EXPECT_NE(test.output.find("the printer's engine module would not load"), std::string::npos) << test.output;
  EXPECT_EQ(test.output.find("unexpected failure"), std::string::npos) << test.output;
}

TEST_F(QvprintInfo, Failures) {
  Install(qvtest::DriverDir());
  EXPECT_EQ(Run("info Nobody").exitCode, 3);
  EXPECT_EQ(Run("info").exitCode, 2);
  EXPECT_EQ(Run("info Shipping extra").exitCode, 2);
}

}  // namespace

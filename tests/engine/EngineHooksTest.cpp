// Hooks of the engine-bound device: the help files copied at printer installation, the separator
// page framed by the model's texts, and the device-capability answers of the engine-bound layer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/App.h"
#include "driver/DevCapabilities.h"
#include "driver/DrvPrivateDevMode.h"
#include "engine/DevLM11.h"
#include "engine/DevVXHooks.h"
#include "platform/eventlog/EventLog.h"
#include "platform/Win.h"
#include "platform/files/Paths.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Pending(const CDstBuffer& out) {
  return std::string(reinterpret_cast<const char*>(out.GetPendingBytes()), static_cast<size_t>(out.GetPendingLength()));
}

// ---- Help files -----------------------------------------------------------------------------

TEST(HelpFiles, FamilyAndDriverHelpGoIntoTheHelpFolder) {
  qvtest::TempDir dir;
  qvtest::WriteFile(dir.File("RZVENU.CHM"), "family help");
  qvtest::WriteFile(dir.File("PHELPENU.CHM"), "driver help");
  qvtest::WriteFile(dir.File("PHELPDEU.CHM"), "other language");
  const CStringW folder = QvPathFromLinux(dir.Path()) + u"\\";

  CopyHelpFiles(folder, u"RZV", u"ENU");
  EXPECT_EQ(qvtest::ReadFile(dir.File("Help/RZVENU.CHM")), "family help");
  EXPECT_EQ(qvtest::ReadFile(dir.File("Help/PHELPENU.CHM")), "driver help");
  EXPECT_FALSE(fs::exists(dir.File("Help/PHELPDEU.CHM")));

  // An existing copy is overwritten; a help file that is not there is skipped.
  qvtest::WriteFile(dir.File("RZVENU.CHM"), "newer family help");
  fs::remove(dir.File("PHELPENU.CHM"));
  CopyHelpFiles(folder, u"RZV", u"ENU");
  EXPECT_EQ(qvtest::ReadFile(dir.File("Help/RZVENU.CHM")), "newer family help");
  EXPECT_EQ(qvtest::ReadFile(dir.File("Help/PHELPENU.CHM")), "driver help");

  // Without a language code the names lose it.
  qvtest::WriteFile(dir.File("RZV.CHM"), "plain");
  CopyHelpFiles(folder, u"RZV", u"");
  EXPECT_EQ(qvtest::ReadFile(dir.File("Help/RZV.CHM")), "plain");
}

TEST(HelpFiles, NothingWithoutAModuleFolder) {
  const fs::path before = fs::current_path();
  const bool hadHelp = fs::exists(before / "Help");
  CopyHelpFiles(u"", u"RZV", u"ENU");
  EXPECT_EQ(fs::exists(before / "Help"), hadHelp);
}

// The module's own folder: the built driver files in C:\drv, the module started from there.
TEST(HelpFiles, PrinterInitializationCopiesFromTheModulesFolder) {
  qvtest::TempDir root;
  QvSetSystemRoot(root.Path());
  const fs::path drv = fs::path(root.Path()) / "drv";
  fs::create_directories(drv);
  for (const auto& entry : fs::directory_iterator(qvtest::DriverDir()))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), drv / entry.path().filename());
  HMODULE module = LoadLibraryW(u"C:\\drv\\qvPDLM11.DLL");
  ASSERT_NE(module, nullptr) << GetLastError();
  CQvPD__App app;
  app.m_hInstance = module;
  ASSERT_TRUE(app.InitInstance());

  CStringW language;
  language.LoadString(614);  // the resource module's language code (empty when it has none)
  const std::string lang = language.ToUtf8();
  qvtest::WriteFile((drv / ("ABC" + lang + ".CHM")).string(), "family");
  qvtest::WriteFile((drv / ("PHELP" + lang + ".CHM")).string(), "driver");

  CDevLM11XX dev("XX");
  dev.strFamily = u"ABC";
  EXPECT_TRUE(dev.OnPrinterInitialize());
  EXPECT_EQ(qvtest::ReadFile((drv / "Help" / ("ABC" + lang + ".CHM")).string()), "family");
  EXPECT_EQ(qvtest::ReadFile((drv / "Help" / ("PHELP" + lang + ".CHM")).string()), "driver");
  app.ExitInstance();
}

// ---- Separator page -------------------------------------------------------------------------

TEST(SeparatorFraming, PrefixPagePostfixAndTheResultOfThePage) {
  struct Case {
    const char16_t* prefix;
    const char16_t* postfix;
    int page;  // the page's result
    std::string expected;
    int result;
  } cases[] = {
      {u"^XA", u"^XZ", 1, "^XA<page>^XZ", 1},
      {u"", u"^XZ", 1, "<page>^XZ", 1},
      {u"^XA", u"", 1, "^XA<page>", 1},
      {u"", u"", 1, "<page>", 1},
      {u"^XA", u"^XZ", 0, "^XA<page>^XZ", 0},  // a failing page still gets its postfix
      {u"\u00e9\u20ac", u"\u4e00", 1, "\xe9\x80<page>?", 1},  // the ANSI code page, '?' for what it lacks
  };
  for (const Case& c : cases) {
    CDstBuffer out;
    const int result = SendFramedSeparatorPage(&out, c.prefix, c.postfix, [&] {
      out.Append(reinterpret_cast<const BYTE*>("<page>"), 6);
      return c.page;
    });
    EXPECT_EQ(result, c.result) << c.expected;
    EXPECT_EQ(Pending(out), c.expected);
  }
  bool sent = false;
  EXPECT_EQ(SendFramedSeparatorPage(nullptr, u"^XA", u"^XZ", [&] { return sent = true, 1; }), 1);
  EXPECT_TRUE(sent);
}

// A device of model "XX" without a printer that keeps what reaches the printer.
class CCapturingDev : public CDevLM11XX {
 public:
  CCapturingDev() : CDevLM11XX("XX") {}
  int WriteToPrinter(const BYTE* bytes, int count) override {
    sent.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return count;
  }
  // Media as the printer's database would hold them (width 5000 + 100 i, in 0.01 mm).
  void LoadMediaList() override {
    pPrnProp->Media.RemoveAll();
    for (int i = 0; i < nMedia; ++i) {
      SPrnMedium medium = {};
      medium.nId = i;
      medium.nWidth = 5000 + 100 * i;
      medium.nLength = 4000;
      pPrnProp->Media.AddRecord(medium);
    }
  }
  std::string sent;
  int nMedia = 0;
};

TEST(SeparatorPage, OnlyAnExistingFileIsFramedAndSent) {
  qvtest::TempDir dir;
  qvtest::WriteFile(dir.File("sep.prn"), std::string("PAGE\0BYTES", 10));
  qvtest::WriteFile(dir.File("empty.prn"), "");
  fs::create_directories(dir.File("folder.prn"));
  ASSERT_EQ(mkfifo(dir.File("pipe.prn").c_str(), 0600), 0);
  const CStringW base = QvPathFromLinux(dir.Path()) + u"\\";
  struct Case {
    const char16_t* file;  // null: no setting
    const char16_t* prefix;
    const char16_t* postfix;
    std::string expected;
  } cases[] = {
      {u"sep.prn", u"^XA~JA", u"^XZ", std::string("^XA~JAPAGE\0BYTES^XZ", 19)},
      {u"sep.prn", u"", u"^XZ", std::string("PAGE\0BYTES^XZ", 13)},
      {u"sep.prn", u"", u"", std::string("PAGE\0BYTES", 10)},
      {u"empty.prn", u"<", u">", "<>"},
      {u"missing.prn", u"^XA", u"^XZ", ""},  // not even the prefix
      {u"folder.prn", u"^XA", u"^XZ", ""},
      {u"pipe.prn", u"^XA", u"^XZ", ""},  // neither waited on nor framed
      {nullptr, u"^XA", u"^XZ", ""},
  };
  static std::vector<std::string> warnings;
  QvSetEventLogMirror([](int, const char* line) { warnings.emplace_back(line); });
  for (const Case& c : cases) {
    warnings.clear();
    CCapturingDev dev;
    dev.pModel->szSeparatorPrefix = c.prefix;
    dev.pModel->szSeparatorPostfix = c.postfix;
    dev.pPrnProp->SeparatorPage = c.file ? base + c.file : CStringW();
    ASSERT_TRUE(dev.OpenOutput(FALSE));
    EXPECT_EQ(dev.SendSeparatorPage(), 1);
    dev.pOutBuffer->Flush();
    EXPECT_EQ(dev.sent, c.expected) << (c.file ? CStringW(c.file).ToUtf8() : "(none)");
    // A page named but not sent is reported with its path.
    const bool reported = warnings.size() == 1 && warnings[0].find("not a readable file") != std::string::npos &&
                          warnings[0].find(CStringW(c.file).ToUtf8()) != std::string::npos;
    EXPECT_EQ(reported, c.file && c.expected.empty()) << (c.file ? CStringW(c.file).ToUtf8() : "(none)");
    dev.CloseOutput();
  }
  QvSetEventLogMirror(nullptr);
}

// ---- Device capabilities --------------------------------------------------------------------

TEST(EngineCapabilities, PaperSizeIsTwoEntriesOfTheCurrentSize) {
  for (int media : {0, 5}) {
    SCOPED_TRACE(media);
    CCapturingDev dev;
    dev.nMedia = media;
    EXPECT_EQ(dev.DeviceCapabilities(DC_PAPERSIZE, nullptr, nullptr), 2);
    // Exactly the two entries the count promised, whatever the media database holds.
    auto sizes = std::make_unique<POINT[]>(2);
    sizes[0] = sizes[1] = POINT{-1, -1};
    EXPECT_EQ(dev.DeviceCapabilities(DC_PAPERSIZE, sizes.get(), nullptr), 2);
    const DEVMODEW* dm = DevModePublic(dev.pDevMode);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(sizes[i].x, dm->dmPaperWidth);
      EXPECT_EQ(sizes[i].y, dm->dmPaperLength);
    }
    EXPECT_GT(sizes[0].x, 0);
    // The other answers are the core device's.
    EXPECT_EQ(dev.DeviceCapabilities(DC_PAPERS, nullptr, nullptr), media ? media : 1);
    EXPECT_EQ(dev.DeviceCapabilities(DC_COPIES, nullptr, nullptr), dev.pModel->nMaxCopies);
    EXPECT_EQ(dev.DeviceCapabilities(DC_BINS, nullptr, nullptr), -1);
  }
}

TEST(EngineCapabilities, CollateFromTheModel) {
  CCapturingDev dev;
  for (int collate : {1, 0}) {
    dev.pModel->bCanCollate = collate;
    EXPECT_EQ(dev.DeviceCapabilities(DC_COLLATE, nullptr, nullptr), collate);
  }
}

}  // namespace

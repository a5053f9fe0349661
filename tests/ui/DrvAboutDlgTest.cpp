// The about boxes: the version word and build date as the version line shows them, the
// engine-bound box on a printer of the build's driver (its title, the engine's family and
// product version, usable on a read-only device) run modally, and the large box's picture,
// bold caption and close box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "engine/DevLM11.h"
#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"
#include "platform/modules/ModulePaths.h"
#include "resources/ResourceIds.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/support/BuiltPrinterFixture.h"
#include "ui/DrvAboutDlg.h"

namespace {

TEST(AboutVersion, TheVersionWordAndTheBuildDate) {
  struct Case {
    WORD version;
    const char16_t* date;
    const char16_t* line;
  } cases[] = {
      {0x0210, u"Jun 19 2022", u"2.10|2022.06.19"},
      {0x1a05, u"Dec  5 2026", u"26.05|2026.12.05"},
      {0x0123, u"jan 1 1999", u"1.23|1999.01.01"},
      {0x0000, u"Foo 1 2000", u"0.00|"},  // a date that does not read leaves its text empty
  };
  for (const Case& c : cases) EXPECT_EQ(DrvFormatAboutVersion(u"%s|%s", c.version, c.date), CStringW(c.line)) << c.version;
  LONGLONG when = 0;
  EXPECT_TRUE(ParseDateText(&when, DrvModuleBuildDate()));  // what the compiler fixed reads as a date
}

class AboutBoxes : public qvtest::BuiltPrinterFixture {
 protected:
  void SetUp() override {
    BuiltPrinterFixture::SetUp();
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(400, 300));
    ASSERT_TRUE(dev->Open(handle_, 1, 0));
    dev->pModel->wDriverVersion = 0x0210;
  }
  void TearDown() override {
    QvClearIdleScript();
    host.DestroyWindow();
    dev.reset();
    BuiltPrinterFixture::TearDown();
  }
  static CStringW Text(CWnd* w) {
    CStringW t;
    if (w) w->GetWindowText(t);
    return t;
  }
  static CStringW String(UINT id) {
    CStringW t;
    t.LoadString(id);
    return t;
  }
  // Writes a picture of the window when QV_UI_PICTURES names a folder.
  static void Picture(CWnd* w, const char* name) {
    if (const char* dir = std::getenv("QV_UI_PICTURES")) QvRenderWindow(w->m_hWnd, (std::string(dir) + "/" + name).c_str());
  }

  qvtest::ResourceModule resources;
  ctltest::CHostDialog host;
  std::unique_ptr<CDevLM11XX> dev = std::make_unique<CDevLM11XX>("XX");
};

TEST_F(AboutBoxes, TheEngineBoxNamesThePrinterTheDriverAndTheEngine) {
  // The build's reference engine in place of the one the device found (the test's module
  // folder has none): its product version is 1.0.0.1.
  CLumoraDriverEngine engine;
  ASSERT_TRUE(engine.Load(QvModulePathFromLinux(qvtest::DriverDir() + "/ZPL.DLL"), 1, 2));
  CLumoraDriverEngine* const found = dev->pEngine;
  dev->pEngine = &engine;
  dev->bReadOnly = TRUE;  // the box stays usable
  CDrvAboutDlgXX dlg(dev.get(), &host);
  CStringW title, titleLine, version, third, caption, ok;
  bool okEnabled = false, textsEnabled = false;
  QvScriptIdle([&] {
    dlg.GetWindowText(title);
    caption = Text(dlg.GetDlgItem(IDC_ABOUT_CAPTION));
    titleLine = Text(dlg.GetDlgItem(IDC_ABOUT_TITLE));
    version = Text(dlg.GetDlgItem(IDC_ABOUT_VERSION));
    third = Text(dlg.GetDlgItem(IDC_ABOUT_THIRD));
    ok = Text(dlg.GetDlgItem(IDOK));
    okEnabled = dlg.GetDlgItem(IDOK)->IsWindowEnabled();
    textsEnabled =
        dlg.GetDlgItem(IDC_ABOUT_TITLE)->IsWindowEnabled() && dlg.GetDlgItem(IDC_ABOUT_VERSION)->IsWindowEnabled();
    Picture(&dlg, "about-engine.png");
    QvInjectClick(dlg.GetDlgItem(IDOK)->m_hWnd);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  dev->pEngine = found;
  const CStringW printer(handle_ ? printer_.Name() : u"");
  EXPECT_EQ(caption, u"Printer: " + printer);
  // The title ends with a blank and the caption line's text, the printer named once.
  EXPECT_EQ(title, u"About Printer: " + printer);
  EXPECT_EQ(titleLine, String(775));
  EXPECT_EQ(third, String(718));
  const std::string line = version.ToUtf8();
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(Version 2\.10, built \d{4}\.\d{2}\.\d{2}    \(ZPL: 1\.0\.1\))")))
      << line;
  EXPECT_EQ(ok, u"OK");
  EXPECT_TRUE(okEnabled);
  EXPECT_TRUE(textsEnabled);

  // Without version information (the stand-in engine) the line names the family alone.
  CDrvAboutDlgXX plain(dev.get(), &host);
  QvScriptIdle([&] {
    version = Text(plain.GetDlgItem(IDC_ABOUT_VERSION));
    QvInjectClick(plain.GetDlgItem(IDOK)->m_hWnd);
  });
  EXPECT_EQ(plain.DoModal(), IDOK);
  EXPECT_TRUE(version.ToUtf8().ends_with("    (ZPL)")) << version.ToUtf8();
}

TEST_F(AboutBoxes, TheLargeBoxShowsItsPictureAndClosesAsCancel) {
  CDrvAboutDlg dlg(dev.get(), &host);
  ASSERT_TRUE(dlg.Create(0x94c80000u, CSize(300, 236), 97u, &host));
  ASSERT_FALSE(dlg.picture.image.IsEmpty());
  const CRect r = dlg.picture.GetImageRect();
  CRect client;
  dlg.picture.GetClientRect(&client);
  EXPECT_GE(r.left, 5);
  EXPECT_GE(r.top, 5);
  EXPECT_LE(r.right, client.right - 5);
  EXPECT_LE(r.bottom, client.bottom - 5);
  EXPECT_TRUE(r.left == 5 || r.top == 5);  // fitted to the inner area
  LOGFONTW lf{};
  ASSERT_TRUE(GetObjectW(reinterpret_cast<HGDIOBJ>(dlg.caption.SendMessage(WM_GETFONT)), sizeof lf, &lf));
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(CStringW(lf.lfFaceName), u"Arial");
  EXPECT_TRUE(Text(&dlg.version).Find(u"Version 2.10, built ") == 0) << Text(&dlg.version).ToUtf8();
  EXPECT_EQ(Text(dlg.GetDlgItem(IDOK)), u"OK");
  Picture(&dlg, "about-large.png");
  dlg.DestroyWindow();

  // The close box ends the modal box as Cancel.
  CDrvSimpleAboutDlg simple(dev.get(), &host);
  QvScriptIdle([&] { simple.SendMessage(WM_CLOSE); });
  EXPECT_EQ(simple.DoModal(), IDCANCEL);
}

}  // namespace

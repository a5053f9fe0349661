// The execute-after-print panel: the switch that enables the path, browse and arguments, the
// program chosen by browsing or typed, the refusal of a path that names no runnable program,
// the bounded initial file name of the browse dialog, and a read-only device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "driver/PrnProp.h"
#include "resources/ResourceIds.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvPanelOnDevice.h"
#include "ui/DrvExecAfterPrint.h"

namespace fs = std::filesystem;

namespace {

class ExecAfterPrint : public uitest::CPanelOnDeviceTest {
 protected:
  void SetUp() override {
    CPanelOnDeviceTest::SetUp();
    QvClearMessageBoxLog();
    QvClearStandardDialogLog();
    dir = fs::temp_directory_path() / ("qv-exec-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "after.sh") << "#!/bin/sh\nexit 0\n";
    ::chmod((dir / "after.sh").c_str(), 0755);
    std::ofstream(dir / "notes.txt") << "not a program";
    ::chmod((dir / "notes.txt").c_str(), 0644);
  }
  void TearDown() override {
    CPanelOnDeviceTest::TearDown();
    fs::remove_all(dir);
  }
  static std::u16string Platform(const fs::path& p) { return QvPathFromLinux(p.string()).GetString(); }
  BOOL Make(CDrvExecAfterPrint& panel) { return MakePanel(&panel, 1000, 60, 0); }
  static bool Enabled(CWnd& w) { return w.m_hWnd && w.IsWindowEnabled(); }
  static CStringW Text(CWnd& w) {
    CStringW t;
    w.GetWindowText(t);
    return t;
  }
  // Types into the edit and leaves it, as the user does.
  static void Type(CWnd& edit, const std::u16string& text) {
    edit.SetWindowText(CStringW(text.c_str()));
    edit.SendMessage(WM_CTL_STORE);
  }
  SPrnProp& Prop() { return *dev->pPrnProp; }

  fs::path dir;
};

TEST_F(ExecAfterPrint, TheSwitchEnablesThePathTheBrowseButtonAndTheArguments) {
  CDrvExecAfterPrint panel(dev.get());
  Prop().ExecuteAfterPrint = 0;
  Prop().ExeArgs = u"{PORT} {DOCUMENT}";
  ASSERT_TRUE(Make(panel));
  EXPECT_EQ(panel.enableSwitch.GetDlgCtrlID(), IDC_EXEC_ENABLE);
  EXPECT_EQ(Text(panel.argsEdit), CStringW(u"{PORT} {DOCUMENT}"));
  CWnd* dependent[] = {&panel.pathEdit, &panel.programLabel, &panel.browseButton, &panel.argsEdit, &panel.argsLabel};
  for (CWnd* w : dependent) EXPECT_FALSE(Enabled(*w)) << w->GetDlgCtrlID();
  EXPECT_TRUE(Enabled(panel.enableSwitch));
  // The switch sits on the group's top line at its right end, its caption left of its box.
  const RECT sw = ctltest::DluRect(&panel.enableSwitch), group = ctltest::DluRect(&panel.group);
  EXPECT_EQ(sw.top, group.top);
  EXPECT_EQ(Text(panel.enableSwitch), CStringW(u"On"));
  EXPECT_GT(sw.right - sw.left, 10);
  EXPECT_EQ(group.right - sw.right, 7);
  // The group box is painted first (it is the bottom child), so its line does not cross the switch.
  EXPECT_EQ(::GetWindow(panel.group.m_hWnd, GW_HWNDNEXT), nullptr);
  // The browse button is 16 units wide at the right of the path edit.
  const RECT browse = ctltest::DluRect(&panel.browseButton), path = ctltest::DluRect(&panel.pathEdit);
  EXPECT_EQ(browse.right - browse.left, 16);
  EXPECT_EQ(browse.left - path.right, 2);

  // The page reloads every panel after the switch's change notice.
  QvInjectClick(panel.enableSwitch.m_hWnd);
  QvPumpMessages();
  panel.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Prop().ExecuteAfterPrint, 1);
  for (CWnd* w : dependent) EXPECT_TRUE(Enabled(*w)) << w->GetDlgCtrlID();
  Picture("exec-after-print.png");
  QvInjectClick(panel.enableSwitch.m_hWnd);
  QvPumpMessages();
  panel.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Prop().ExecuteAfterPrint, 0);
  EXPECT_FALSE(Enabled(panel.pathEdit));
}

TEST_F(ExecAfterPrint, OnlyARunnableProgramBecomesThePath) {
  CDrvExecAfterPrint panel(dev.get());
  Prop().ExecuteAfterPrint = 1;
  Prop().ExeFilePath = Platform(dir / "after.sh").c_str();
  ASSERT_TRUE(Make(panel));
  struct Case {
    std::u16string typed;
    bool taken;
    std::u16string stored;
  } cases[] = {
      {Platform(dir / "notes.txt"), false, Platform(dir / "after.sh")},    // a file without execute permission
      {Platform(dir), false, Platform(dir / "after.sh")},                  // a directory
      {Platform(dir / "missing"), false, Platform(dir / "after.sh")},      // nothing there
      {u"", true, u""},                                                    // nothing is run
      {u"  " + Platform(dir / "after.sh") + u" ", true, Platform(dir / "after.sh")},
  };
  for (const Case& c : cases) {
    QvClearMessageBoxLog();
    Type(panel.pathEdit, c.typed);
    EXPECT_EQ(std::u16string(Prop().ExeFilePath.GetString()), c.stored) << CStringW(c.typed.c_str()).ToUtf8();
    EXPECT_EQ(QvMessageBoxLog().size(), c.taken ? 0u : 1u);
    if (!c.taken) EXPECT_NE(QvMessageBoxLog()[0].text.find(c.typed), std::u16string::npos);
  }
}

TEST_F(ExecAfterPrint, BrowsingTakesAChosenProgramAndNothingElse) {
  CDrvExecAfterPrint panel(dev.get());
  Prop().ExecuteAfterPrint = 1;
  ASSERT_TRUE(Make(panel));
  QvDialogAnswer program, text;
  program.ok = text.ok = true;
  program.path = Platform(dir / "after.sh");
  text.path = Platform(dir / "notes.txt");
  QvScriptStandardDialogs({QvDialogAnswer{}, text, program});
  panel.OnBrowse();  // cancelled
  EXPECT_TRUE(Prop().ExeFilePath.IsEmpty());
  panel.OnBrowse();  // an existing file that is no program
  EXPECT_TRUE(Prop().ExeFilePath.IsEmpty());
  ASSERT_EQ(QvMessageBoxLog().size(), 1u);
  panel.OnBrowse();
  EXPECT_EQ(std::u16string(Prop().ExeFilePath.GetString()), program.path);
  EXPECT_EQ(std::u16string(Text(panel.pathEdit).GetString()), program.path);
  const auto log = QvStandardDialogLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_STREQ(log[0].kind, "open");
  EXPECT_TRUE(log[0].flags & OFN_FILEMUSTEXIST);
  EXPECT_NE(log[0].filter.find(u"*.exe"), std::u16string::npos);
  EXPECT_EQ(log[2].initialFile, u"");  // the setting was still empty

  // A setting longer than the dialog's buffer is not offered cut: it would name another file.
  Prop().ExeFilePath = CStringW(std::u16string(400, u'a').c_str());
  QvScriptStandardDialogs({QvDialogAnswer{}});
  panel.OnBrowse();
  ASSERT_EQ(QvStandardDialogLog().size(), 4u);
  EXPECT_EQ(QvStandardDialogLog()[3].initialFile, u"");
  EXPECT_EQ(Prop().ExeFilePath.GetLength(), 400);
}

TEST_F(ExecAfterPrint, AReadOnlyDeviceShowsEveryControlDisabled) {
  dev->bReadOnly = 1;
  Prop().ExecuteAfterPrint = 1;
  CDrvExecAfterPrint panel(dev.get());
  ASSERT_TRUE(Make(panel));
  CWnd* all[] = {&panel.enableSwitch, &panel.pathEdit, &panel.browseButton, &panel.argsEdit};
  for (CWnd* w : all) EXPECT_FALSE(Enabled(*w)) << w->GetDlgCtrlID();
}

}  // namespace

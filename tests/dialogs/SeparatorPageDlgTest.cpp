// The separator-page and label-adjustment dialogs: the paths the separator page accepts (empty,
// blanks, a readable file) and refuses (a directory, a missing file, a FIFO) with its message, the browse
// step, and the offsets that Cancel of the label adjustment puts back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "dialogs/DrvLabelAdjust.h"
#include "dialogs/SeparatorPageDlg.h"
#include "platform/files/Paths.h"
#include "resources/ResourceIds.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvTestDevice.h"
#include "ui/DevModeBinding.h"

namespace fs = std::filesystem;

namespace {

class SmallDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(400, 300));
    QvClearMessageBoxLog();
    dir = fs::temp_directory_path() / ("qv-separator-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "sep.prn") << "^XA^FDSEP^FS^XZ";
    ASSERT_EQ(mkfifo((dir / "pipe.prn").c_str(), 0600), 0);
  }
  void TearDown() override {
    QvClearIdleScript();
    host.DestroyWindow();
    fs::remove_all(dir);
  }
  static std::u16string Platform(const fs::path& p) { return QvPathFromLinux(p.string()).GetString(); }
  // The edit's text as a user leaves it (input typed by injection arrives only after the step).
  static void Enter(CWnd* edit, const std::u16string& text) {
    edit->SetWindowText(CStringW(text.c_str()));
    edit->SendMessage(EM_SETMODIFY, TRUE, 0);
  }
  static void Click(CWnd* dlg, int id) { QvInjectClick(dlg->GetDlgItem(id)->m_hWnd); }
  static void Picture(CWnd* w, const char* name) {
    if (const char* d = std::getenv("QV_UI_PICTURES")) QvRenderWindow(w->m_hWnd, (std::string(d) + "/" + name).c_str());
  }

  qvtest::ResourceModule resources;
  ctltest::CHostDialog host;
  uitest::CRecordingDev dev;
  fs::path dir;
};

// The dialog takes only what a job would send, and says why it refuses the rest: the job's own
// reasons (no regular file, larger than 16 MiB, a file of the system's own).
TEST_F(SmallDialogs, TheSeparatorPageTakesAnEmptyPathOrAReadableFileOnly) {
  for (const char* name : {"large.prn", "largest.prn"}) std::ofstream(dir / name) << "^XA";
  fs::resize_file(dir / "large.prn", (16u << 20) + 1);  // sparse: one byte too many
  fs::resize_file(dir / "largest.prn", 16u << 20);
  const char16_t* kUnreadable = u"cannot be read";
  const char16_t* kNotRegular = u"would not be sent as a separator page: it is no regular file";
  struct Case {
    std::u16string typed;
    bool accepted;
    std::u16string stored;
    const char16_t* why = nullptr;
  } cases[] = {
      {u"", true, u""},
      {u"   ", true, u""},
      {u"  " + Platform(dir / "sep.prn") + u" ", true, Platform(dir / "sep.prn")},
      {Platform(dir / "largest.prn"), true, Platform(dir / "largest.prn")},
      {Platform(dir), false, u"", kNotRegular},                  // a directory is no separator page
      {Platform(dir / "missing.prn"), false, u"", kUnreadable},  // nor is a file that is not there
      {Platform(dir / "pipe.prn"), false, u"", kNotRegular},     // nor a FIFO, which is not waited on either
      {Platform(dir / "large.prn"), false, u"", u"it is larger than 16 MiB"},
      {u"Z:\\proc\\version", false, u"", kNotRegular},
      // A name of the folder the sheet runs in is kept as its full path: the spooler, which
      // reads the file, runs elsewhere.
      {u" sep.prn", true, Platform(dir / "sep.prn")},
      {u"missing.prn", false, u"", kUnreadable},
  };
  const CStringW before = QvCurrentDirectory();
  ASSERT_EQ(QvSetCurrentDirectory(Platform(dir).c_str()), 0u);
  for (const Case& c : cases) {
    QvClearMessageBoxLog();
    CSeparatorPageDlg dlg(&dev, &host);
    dlg.strPath = u"C:\\old.prn";
    bool open = false;
    QvScriptIdle([&] {
      Enter(dlg.GetDlgItem(IDC_SEPARATOR_PATH), c.typed);
      Picture(&dlg, "separator-page.png");
      Click(&dlg, IDOK);
    });
    QvScriptIdle([&] {
      open = true;
      Click(&dlg, IDCANCEL);
    });
    const INT_PTR r = dlg.DoModal();
    QvClearIdleScript();  // the second step is left over when OK closed the dialog
    EXPECT_EQ(r == IDOK, c.accepted) << CStringW(c.typed.c_str()).ToUtf8();
    if (c.accepted) {
      EXPECT_EQ(std::u16string(dlg.strPath.GetString()), c.stored);
      EXPECT_TRUE(QvMessageBoxLog().empty());
    } else {
      EXPECT_TRUE(open);
      ASSERT_EQ(QvMessageBoxLog().size(), 1u);
      EXPECT_NE(QvMessageBoxLog()[0].text.find(c.why), std::u16string::npos) << CStringW(c.typed.c_str()).ToUtf8();
      // The message names the file where it was looked for.
      if (c.typed[0] != u'Z') EXPECT_NE(QvMessageBoxLog()[0].text.find(Platform(dir)), std::u16string::npos);
      EXPECT_NE(QvMessageBoxLog()[0].text.find(c.typed), std::u16string::npos);
    }
  }
  QvClearIdleScript();
  QvSetCurrentDirectory(before.GetString());
}

TEST_F(SmallDialogs, BrowsingTakesTheChosenFileAndACancelKeepsWhatWasTyped) {
  CSeparatorPageDlg dlg(&dev, &host);
  QvScriptStandardDialogs({QvDialogAnswer{}});  // the first file dialog is cancelled
  CStringW afterCancel;
  QvScriptIdle([&] {
    Enter(dlg.GetDlgItem(IDC_SEPARATOR_PATH), u"typed.prn");
    dlg.OnBrowse();
    dlg.GetDlgItem(IDC_SEPARATOR_PATH)->GetWindowText(afterCancel);
    QvDialogAnswer chosen;
    chosen.ok = true;
    chosen.path = Platform(dir / "sep.prn");
    QvScriptStandardDialogs({chosen});
    dlg.OnBrowse();
    Click(&dlg, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(afterCancel, CStringW(u"typed.prn"));
  EXPECT_EQ(std::u16string(dlg.strPath.GetString()), Platform(dir / "sep.prn"));
  const auto log = QvStandardDialogLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().initialFile, u"typed.prn");
}

TEST_F(SmallDialogs, LabelAdjustmentCancelPutsTheOffsetsBack) {
  SDrvPrivateDevMode* priv = DevModePrivate(dev.pDevMode.get());
  struct Case {
    int button;
    int wantX;
  } cases[] = {{IDCANCEL, 150}, {IDOK, 250}};
  for (const Case& c : cases) {
    priv->nPrintOffsetX = 150;
    priv->nPrintOffsetY = -20;
    CDrvLabelAdjust dlg(&dev, &host);
    int during = 0;
    QvScriptIdle([&] {
      dlg.GetDlgItem(IDC_ADJUST_X)->SetFocus();
      Enter(dlg.GetDlgItem(IDC_ADJUST_X), u"2.5");
    });
    QvScriptIdle([&] { dlg.GetDlgItem(IDC_ADJUST_Y)->SetFocus(); });  // stored when the edit loses the focus
    QvScriptIdle([&] {
      during = priv->nPrintOffsetX;
      Picture(&dlg, "label-adjust.png");
      Click(&dlg, c.button);
    });
    EXPECT_EQ(dlg.DoModal(), c.button);
    EXPECT_EQ(during, 250);  // written into the device mode at once
    EXPECT_EQ(static_cast<int>(priv->nPrintOffsetX), c.wantX);
    EXPECT_EQ(static_cast<int>(priv->nPrintOffsetY), -20);
  }
}

// An offset beyond the label's width or length moves everything off the label: the dialog
// refuses it with the range, for numbers just past the label and at the ends of what a number
// can hold (-21,474,836.48 to 21,474,836.47 mm were taken), and keeps the offsets it found.
TEST_F(SmallDialogs, LabelAdjustmentRefusesOffsetsNoLabelCanUse) {
  DEVMODEW* dm = DevModePublic(dev.pDevMode.get());
  dm->dmPaperWidth = 1016;  // 101.6 by 50.8 mm
  dm->dmPaperLength = 508;
  SDrvPrivateDevMode* priv = DevModePrivate(dev.pDevMode.get());
  const auto mm = [](int tenths) {
    const std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "1";
    return std::u16string(text.begin(), text.end());
  };
  struct Case {
    int id;
    std::u16string typed;
  } cases[] = {{IDC_ADJUST_X, mm(dm->dmPaperWidth)}, {IDC_ADJUST_X, u"-21474836.48"},
               {IDC_ADJUST_Y, u"-" + mm(dm->dmPaperLength)}, {IDC_ADJUST_Y, u"21474836.47"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    QvClearMessageBoxLog();
    priv->nPrintOffsetX = 0;
    priv->nPrintOffsetY = 0;
    CDrvLabelAdjust dlg(&dev, &host);
    QvScriptIdle([&] {
      CWnd* edit = dlg.GetDlgItem(c.id);
      edit->SetFocus();
      edit->SetWindowText(CStringW(c.typed.c_str()));
      edit->SendMessage(WM_CTL_STORE, 0, 0);
      Click(&dlg, IDOK);
    });
    QvScriptIdle([&] {
      if (dlg.m_hWnd) Click(&dlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(static_cast<int>(priv->nPrintOffsetX), 0);
    EXPECT_EQ(static_cast<int>(priv->nPrintOffsetY), 0);
    std::u16string shown;
    for (const auto& m : QvMessageBoxLog()) shown += m.text + u"\n";
    EXPECT_NE(shown.find(u"Enter a value from"), std::u16string::npos) << std::string(shown.begin(), shown.end());
  }
}

}  // namespace

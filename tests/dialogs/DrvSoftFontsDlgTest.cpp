// The soft-font dialogs: Send now through a raw job whose outcome is looked at (a job that did
// not reach the printer leaves the list as it was, a font the printer did not take or remove
// stays listed as it is, each failure reported; a job that would send nothing dropped), a font
// not listed twice, the Cancel rule, Delete and Delete all, and the
// family picker's revival of a font marked for removal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dialogs/DrvSoftFontsDlg.h"
#include "driver/ModelDescriptor.h"
#include "platform/ui/CommonDialogs.h"
#include "resources/ResourceIds.h"
#include "tests/dialogs/DialogSteps.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvTestDevice.h"

namespace {

// A device whose raw job and font removals succeed or fail as told; the printer data is not
// reached (the saves are counted).
class CSoftFontDev : public uitest::CRecordingDev {
 public:
  BOOL StartRawJob(LPCWSTR name) override {
    jobName = name ? name : u"";
    return jobStarts;
  }
  BOOL EndRawJob() override {
    ++jobEnds;
    return jobReachesPrinter;
  }
  int DeviceDeleteSoftFont(const SPrnSoftFont& entry) override { return entry.nId == refusedRemoval ? 0 : 1; }
  // A device that sends a font writes its bytes; this driver's own send nothing and say so (0).
  int DeviceDownloadSoftFont(HDC, const SPrnSoftFont&) override {
    if (!sends) return 0;
    nBytesWritten += 64;
    return 1;
  }
  bool sends = true;
  BOOL SaveSoftFontList() override {
    ++saves;
    return TRUE;
  }
  BOOL IsFontDownloadable(const LOGFONTW&, const TEXTMETRICW&, int) override { return TRUE; }
  BOOL jobStarts = TRUE, jobReachesPrinter = TRUE;
  int refusedRemoval = -1;
  int jobEnds = 0, saves = 0;
  CStringW jobName;
};

SPrnSoftFont Font(int id, int flags, const char16_t* face = u"DejaVu Sans") {
  SPrnSoftFont f{};
  f.nId = id;
  f.nFlags = flags;
  f.lf.lfHeight = -100;
  for (size_t i = 0; face[i] && i < 31; ++i) f.lf.lfFaceName[i] = face[i];
  return f;
}

class SoftFontDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(400, 300));
    QvClearMessageBoxLog();
    Reset();
  }
  void Reset() {
    CPrnSoftFonts& fonts = dev.pPrnProp->SoftFonts;
    fonts.RemoveAll();
    fonts.AddRecord(Font(1, SOFTFONT_ON_PRINTER | SOFTFONT_DELETE, u"DejaVu Serif"));
    fonts.AddRecord(Font(2, SOFTFONT_PENDING));
    fonts.AddRecord(Font(3, SOFTFONT_ON_PRINTER, u"DejaVu Sans Mono"));
  }
  void TearDown() override {
    QvClearIdleScript();
    host.DestroyWindow();
  }
  static void Picture(CWnd* w, const char* name) {
    if (const char* dir = std::getenv("QV_UI_PICTURES")) QvRenderWindow(w->m_hWnd, (std::string(dir) + "/" + name).c_str());
  }
  // The ids and flags of a collection, "id:flags" each.
  static std::string State(const CPrnSoftFonts& fonts) {
    std::string s;
    for (int i = 0; i < fonts.GetSize(); ++i) s += std::to_string(fonts[i].nId) + ":" + std::to_string(fonts[i].nFlags) + " ";
    return s;
  }
  // Runs the dialog, Send now in it, then closes it with Cancel (the close box when Cancel is
  // disabled); what the dialog's copy and Cancel looked like afterwards.
  struct SSent {
    std::string copy;
    bool cancelEnabled;
    INT_PTR result;
  };
  SSent SendNowThenCancel(const char* picture = nullptr) {
    CDrvSoftFontsDlg dlg(&dev, FALSE, &host);
    SSent out{};
    QvScriptIdle([&] {
      QvInjectClick(dlg.GetDlgItem(IDC_SOFT_SEND_NOW)->m_hWnd);
      QvScriptIdle([&] {
        out.copy = State(dlg.m_copy);
        out.cancelEnabled = dlg.GetDlgItem(IDCANCEL)->IsWindowEnabled() != FALSE;
        if (picture) Picture(&dlg, picture);
        dlg.EndDialog(IDCANCEL);
      });
    });
    out.result = dlg.DoModal();
    return out;
  }

  qvtest::ResourceModule resources;
  ctltest::CHostDialog host;
  CSoftFontDev dev;
};

TEST_F(SoftFontDialogs, SendNowGivesTheDeviceWhatReachedThePrinter) {
  const SSent sent = SendNowThenCancel("soft-fonts.png");
  EXPECT_EQ(sent.result, IDCANCEL);
  EXPECT_EQ(dev.jobName, CStringW(u"qvDriver Soft Font Download"));
  EXPECT_EQ(dev.jobEnds, 1);
  // The removed font is gone, the pending one is on the printer: the device's list and the
  // printer data hold that at once, and a Cancel has nothing left to undo.
  const std::string onPrinter = "2:" + std::to_string(SOFTFONT_ON_PRINTER) + " 3:" + std::to_string(SOFTFONT_ON_PRINTER) + " ";
  EXPECT_EQ(sent.copy, onPrinter);
  EXPECT_EQ(State(dev.pPrnProp->SoftFonts), onPrinter);
  EXPECT_EQ(dev.saves, 1);
  EXPECT_FALSE(sent.cancelEnabled);
  EXPECT_TRUE(QvMessageBoxLog().empty());
}

// Where nothing would reach the printer (this driver's printers get a soft font with each label
// that prints in it), Send now ends no job as printed, shows no font as on the printer and says
// what happens instead.
TEST_F(SoftFontDialogs, SendNowThatWouldSendNothingEndsNoJobAndSaysSo) {
  dev.sends = false;
  const std::string before = State(dev.pPrnProp->SoftFonts);
  const SSent sent = SendNowThenCancel();
  EXPECT_EQ(dev.jobEnds, 0);
  EXPECT_EQ(sent.copy, before);
  EXPECT_EQ(State(dev.pPrnProp->SoftFonts), before);
  EXPECT_EQ(dev.saves, 0);
  ASSERT_EQ(QvMessageBoxLog().size(), 1u);
  EXPECT_EQ(QvMessageBoxLog()[0].text,
            u"Nothing was sent now: this printer gets a soft font with each label that prints in it. The fonts stay "
            u"waiting for download.");
}

// A job that does not reach the printer changed nothing there: the list stays as it was, with
// its marks, and the user is told; a font the printer did not remove stays listed, marked.
TEST_F(SoftFontDialogs, AFailedSendIsReportedAndTheListStaysTrueToThePrinter) {
  const std::string before = State(dev.pPrnProp->SoftFonts);
  struct SCase {
    const char* what;
    BOOL starts, reaches;
    int refused;
    std::string copy;  // and the device's list after Cancel
    int saves;
  };
  const std::string onPrinter = std::to_string(SOFTFONT_ON_PRINTER);
  const SCase cases[] = {
      {"the job does not start", FALSE, TRUE, -1, before, 0},
      {"the job does not reach the printer", TRUE, FALSE, -1, before, 0},
      {"the printer keeps a font", TRUE, TRUE, 1,
       "1:" + std::to_string(SOFTFONT_ON_PRINTER | SOFTFONT_DELETE) + " 2:" + onPrinter + " 3:" + onPrinter + " ", 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    dev.jobStarts = c.starts;
    dev.jobReachesPrinter = c.reaches;
    dev.refusedRemoval = c.refused;
    dev.saves = 0;
    QvClearMessageBoxLog();
    const SSent sent = SendNowThenCancel();
    EXPECT_EQ(sent.copy, c.copy);
    EXPECT_EQ(State(dev.pPrnProp->SoftFonts), c.copy);
    EXPECT_EQ(dev.saves, c.saves);
    ASSERT_EQ(QvMessageBoxLog().size(), 1u);
    EXPECT_EQ(QvMessageBoxLog()[0].text, u"The fonts could not be sent to the printer. The list shows what the printer holds.");
  }
}

TEST_F(SoftFontDialogs, DeleteMarksOrDropsAndOkGivesTheCopyBack) {
  CDrvSoftFontsDlg dlg(&dev, FALSE, &host);
  std::string afterDelete, afterAll;
  QvScriptIdle([&] {
    // Record 1 is the pending font: it goes. Record 0 is marked already; Delete all marks the rest.
    for (int row = 0; row < dlg.list.GetCount(); ++row)
      if (CtlObjectListRecordIndex(&dlg.list, row) == 1) dlg.list.SetCurSel(row);
    dlg.OnDelete();
    afterDelete = State(dlg.m_copy);
    dlg.OnDeleteAll();
    afterAll = State(dlg.m_copy);
    QvInjectClick(dlg.GetDlgItem(IDOK)->m_hWnd);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  const int marked = SOFTFONT_ON_PRINTER | SOFTFONT_DELETE;
  EXPECT_EQ(afterDelete, "1:" + std::to_string(marked) + " 3:" + std::to_string(SOFTFONT_ON_PRINTER) + " ");
  EXPECT_EQ(afterAll, "1:" + std::to_string(marked) + " 3:" + std::to_string(marked) + " ");
  EXPECT_EQ(State(dev.pPrnProp->SoftFonts), afterAll);
  EXPECT_EQ(dev.pPrnProp->SoftFonts.bSaved, 0);
}

// Whole TrueType fonts come from the family picker, which offers no family the list holds
// unless it is marked for removal; picking that one revives its record.
TEST_F(SoftFontDialogs, ThePickerRevivesAFontMarkedForRemoval) {
  CDrvSoftFontsDlg dlg(&dev, TRUE, &host);
  bool offersListed = true, offersMarked = false;
  QvScriptIdle([&] {
    QvInjectClick(dlg.GetDlgItem(IDC_SOFT_ADD)->m_hWnd);
    QvScriptIdle([&] {
      auto* picker = dynamic_cast<CDrvSelectFontToDownloadDlg*>(CWnd::FromHandle(GetActiveWindow()));
      ASSERT_TRUE(picker);
      Picture(picker, "soft-font-picker.png");
      offersListed = picker->familyList.FindStringExact(-1, u"DejaVu Sans") >= 0;
      const int marked = picker->familyList.FindStringExact(-1, u"DejaVu Serif");
      offersMarked = marked >= 0;
      picker->familyList.SetCurSel(marked);
      QvInjectClick(picker->GetDlgItem(IDOK)->m_hWnd);
      QvScriptIdle([&] { QvInjectClick(dlg.GetDlgItem(IDOK)->m_hWnd); });
    });
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(offersListed);
  EXPECT_TRUE(offersMarked);
  EXPECT_EQ(State(dev.pPrnProp->SoftFonts), "1:" + std::to_string(SOFTFONT_ON_PRINTER) + " 2:" +
                                                std::to_string(SOFTFONT_PENDING) + " 3:" + std::to_string(SOFTFONT_ON_PRINTER) + " ");
}

// Delete leaves a font that is neither pending nor on the printer as it is (nothing to undo on
// the printer); Delete all marks it for removal with the rest.
TEST_F(SoftFontDialogs, DeleteLeavesAFontNeitherPendingNorOnThePrinterAndDeleteAllMarksIt) {
  CPrnSoftFonts& fonts = dev.pPrnProp->SoftFonts;
  fonts.RemoveAll();
  fonts.AddRecord(Font(4, 0));
  fonts.bSaved = 1;
  CDrvSoftFontsDlg dlg(&dev, FALSE, &host);
  std::string afterDelete, afterAll;
  int savedAfterDelete = -1;
  QvScriptIdle([&] {
    dlg.list.SetCurSel(0);
    dlg.OnDelete();
    afterDelete = State(dlg.m_copy);
    savedAfterDelete = dlg.m_copy.bSaved;
    dlg.OnDeleteAll();
    afterAll = State(dlg.m_copy);
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(afterDelete, "4:0 ");
  EXPECT_EQ(savedAfterDelete, 1);
  EXPECT_EQ(afterAll, "4:" + std::to_string(SOFTFONT_DELETE) + " ");
}

// A font chosen in the font dialog revives a record marked for removal only when it is the same
// font: face (in any case), size, weight and italic; the same font listed already (not marked)
// gets no second row; any other choice is a new pending font.
TEST_F(SoftFontDialogs, AFontChosenAgainRevivesTheMarkedRecordOnlyAtItsSize) {
  enum EOutcome { kRevives, kAdded, kListed };
  struct SCase {
    const char16_t* face;
    int pointSize;  // tenths of a point
    LONG weight;
    BYTE italic;
    EOutcome outcome;
  };
  const SCase cases[] = {
      {u"DejaVu Serif", 100, 0, 0, kRevives}, {u"dejavu serif", 100, 0, 0, kRevives}, {u"DejaVu Serif", 120, 0, 0, kAdded},
      {u"DejaVu Serif", 100, 700, 0, kAdded}, {u"DejaVu Serif", 100, 0, 1, kAdded},   {u"DejaVu Sans", 100, 0, 0, kListed},
      {u"DejaVu Sans", 120, 0, 0, kAdded},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.pointSize) + " " + std::to_string(c.weight) + " " + std::to_string(c.italic));
    Reset();
    QvDialogAnswer answer;
    answer.ok = true;
    for (size_t i = 0; c.face[i]; ++i) answer.font.lfFaceName[i] = c.face[i];
    answer.font.lfWeight = c.weight;
    answer.font.lfItalic = c.italic;
    answer.pointSize = c.pointSize;
    QvScriptStandardDialogs({answer});
    CDrvSoftFontsDlg dlg(&dev, FALSE, &host);
    std::string copy;
    QvScriptIdle([&] {
      dlgtest::Click(&dlg, IDC_SOFT_ADD);
      QvScriptIdle([&] {
        copy = State(dlg.m_copy);
        dlg.EndDialog(IDCANCEL);
      });
    });
    dlg.DoModal();
    const std::string rest = "2:" + std::to_string(SOFTFONT_PENDING) + " 3:" + std::to_string(SOFTFONT_ON_PRINTER) + " ";
    const std::string marked = "1:" + std::to_string(SOFTFONT_ON_PRINTER | SOFTFONT_DELETE) + " " + rest;
    if (c.outcome == kRevives)
      EXPECT_EQ(copy, "1:" + std::to_string(SOFTFONT_ON_PRINTER) + " " + rest);
    else if (c.outcome == kListed)
      EXPECT_EQ(copy, marked);
    else
      EXPECT_EQ(copy, marked + "0:" + std::to_string(SOFTFONT_PENDING) + " ");
  }
}

// Where the model names downloaded fonts, the picker keeps its OK until a name is typed and the
// new font takes it; where it does not, the name field is hidden and the font has no name.
TEST_F(SoftFontDialogs, ThePickerAsksForANameWhereTheModelNamesDownloadedFonts) {
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "not named");
    Reset();
    dev.pModel->dwObjectFlags = named ? kModelObjectNamed : 0;
    CDrvSoftFontsDlg dlg(&dev, TRUE, &host);
    bool nameShown = false, openWithoutName = false;
    QvScriptIdle([&] {
      dlgtest::Click(&dlg, IDC_SOFT_ADD);
      QvScriptIdle([&] {
        auto* picker = dynamic_cast<CDrvSelectFontToDownloadDlg*>(CWnd::FromHandle(GetActiveWindow()));
        ASSERT_TRUE(picker);
        nameShown = dlgtest::Shown(picker, IDC_PICKER_NAME);
        const int row = picker->familyList.FindStringExact(-1, u"Liberation Sans");
        ASSERT_GE(row, 0);
        picker->familyList.SetCurSel(row);
        const HWND pickerWindow = picker->m_hWnd;
        dlgtest::Click(picker, IDOK);
        QvScriptIdle([&, picker, pickerWindow] {
          // The picker is still there only when it kept its OK.
          openWithoutName = GetActiveWindow() == pickerWindow;
          if (openWithoutName) {
            dlgtest::Type(picker, IDC_PICKER_NAME, u"Body");
            dlgtest::Click(picker, IDOK);
          }
          QvScriptIdle([&] { dlgtest::Click(&dlg, IDOK); });
        });
      });
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(nameShown, named);
    EXPECT_EQ(openWithoutName, named);
    const CPrnSoftFonts& fonts = dev.pPrnProp->SoftFonts;
    ASSERT_EQ(fonts.GetSize(), 4);
    EXPECT_EQ(fonts[3].nFlags, SOFTFONT_PENDING);
    EXPECT_EQ(PrnFieldText(fonts[3].szObjectName), CStringW(named ? u"Body" : u""));
  }
}

}  // namespace

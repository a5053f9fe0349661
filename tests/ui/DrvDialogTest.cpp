// The driver's dialog bases: controls made disabled on a read-only device with the forced ones
// usable again, every change validating the device mode and reloading every control, the
// help-file and font answers, the modal run, the fast dialog laying out only the kinds it
// knows, and the shared closing buttons with a table made and loaded at once.
#include <gtest/gtest.h>

#include "controls/CtlButton.h"
#include "controls/CtlListBox.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvTestDevice.h"
#include "ui/DrvDialog.h"
#include "ui/DrvLayout.h"
#include "util/LibraryFont.h"

namespace {

using namespace drvlayout;

// A dialog with a check box, a static that shows the device's count of validations, a value
// the validation clamps (shown in a second static) and an OK button.
class CTestDialog : public CDrvDialog {
 public:
  CTestDialog(uitest::CRecordingDev* dev, CWnd* parent)
      : CDrvDialog(dev, kDrvDialogStyle, CSize(200, 100), 0, parent), m_dev(dev) {}
  BOOL CreateControls() override {
    SCtlCreateDat box = SCtlCreateDat::Of(&m_box).Bound(CCtlVal(&flag))
        .Style(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX).Id(101).Left(P, 0, 7).Top(P, 1, 7).Right(S, 0, 80)
        .Bottom(S, 1, 10);
    SCtlCreateDat count = SCtlCreateDat::Of(&m_count).Bound(CCtlVal(&m_dev->validations)).Style(WS_CHILD | WS_VISIBLE)
        .Id(102).Left(PREV, 0, 0).Top(PREV, 3, 4).Right(S, 0, 80).Bottom(S, 1, 10);
    SCtlCreateDat clamped = SCtlCreateDat::Of(&m_clamped).Bound(CCtlVal(&m_dev->clamped)).Style(WS_CHILD | WS_VISIBLE)
        .Id(103).Left(PREV, 0, 0).Top(PREV, 3, 4).Right(S, 0, 80).Bottom(S, 1, 10);
    SCtlCreateDat ok = SCtlCreateDat::Of(&m_ok).Style(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON).Id(IDOK)
        .Left(P, 2, -57).Top(P, 3, -21).Right(S, 0, 50).Bottom(S, 1, 14);
    for (SCtlCreateDat* d : {&box, &count, &clamped, &ok}) {
      if (CCtlImplementSlots* chain = CtlChainOf(d->pWnd)) chain->AddStandard(TRUE);
      EXPECT_TRUE(AddControl(*d));
    }
    if (forceOk) ForceEnableControls({IDOK, 0});
    return TRUE;
  }
  CStringW Text(int id) {
    CStringW t;
    GetDlgItem(id)->GetWindowText(t);
    return t;
  }

  uitest::CRecordingDev* m_dev;
  int flag = 0;
  bool forceOk = false;
  CCtlCheckBox m_box;
  CCtlStatic m_count, m_clamped;
  CCtlButton m_ok;
};

// A dialog whose control table holds, between two buttons, a control of a class the factory
// cannot make: the others are made, and the failure is kept.
class CPartDialog : public CDrvDialog {
 public:
  CPartDialog(uitest::CRecordingDev* dev, CWnd* parent)
      : CDrvDialog(dev, kDrvDialogStyle, CSize(200, 100), 0, parent) {}
  BOOL CreateControls() override {
    SCtlCreateDat dats[] = {
        SCtlCreateDat::Of(&m_first).Style(WS_CHILD | WS_VISIBLE).Id(100)
            .Left(P, 0, 7).Top(P, 1, 30).Right(S, 0, 50).Bottom(S, 1, 14),
        SCtlCreateDat::Of(&m_unknown).Style(WS_CHILD | WS_VISIBLE).Id(101)
            .Left(P, 0, 7).Top(P, 1, 7).Right(S, 0, 80).Bottom(S, 1, 10),
        SCtlCreateDat::Of(&m_ok).Style(WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON).Id(IDOK)
            .Left(P, 2, -57).Top(P, 3, -21).Right(S, 0, 50).Bottom(S, 1, 14),
    };
    return AddControls(dats);
  }
  CCtlButton m_first;
  CWnd m_unknown;
  CCtlButton m_ok;
};

// A dialog closed by the shared pair of buttons, at the bottom right or the top right, under a
// static bound to a number; its table is made with AddControlsAndLoad, and the static's text as
// the call returns is kept. With `unknown` a control the factory cannot make comes next.
class CClosingDialog : public CDrvDialog {
 public:
  CClosingDialog(uitest::CRecordingDev* dev, CWnd* parent)
      : CDrvDialog(dev, kDrvDialogStyle, CSize(200, 100), 0, parent) {}
  BOOL CreateControls() override {
    for (CWnd* w : {static_cast<CWnd*>(&m_value), static_cast<CWnd*>(&m_cancel), static_cast<CWnd*>(&m_ok)})
      CtlChainOf(w)->AddStandard(TRUE);
    const SCtlCreateDat value = SCtlCreateDat::Of(&m_value).Bound(CCtlVal(&number)).Style(kLabelStyle).Id(100)
        .Left(P, L, 7).Top(P, T, 7).Right(S, L, 50).Bottom(S, T, 10);
    SCtlCreateDat atBottom[] = {value,
                                SCtlCreateDat::Of(unknown ? &m_unknown : static_cast<CWnd*>(&m_note)).Style(kLabelStyle)
                                    .Id(101).Left(P, L, 7).Top(PREV, B, 2).Right(S, L, 50).Bottom(S, T, 10),
                                CancelLeftOfOk(&m_cancel, 7), OkBottomRight(&m_ok)};
    SCtlCreateDat atTop[] = {value, OkTopRight(&m_ok), CancelUnderOk(&m_cancel)};
    const BOOL made = topRight ? AddControlsAndLoad(atTop) : AddControlsAndLoad(atBottom);
    if (m_value.m_hWnd) m_value.GetWindowText(shownWhenMade);
    return made;
  }

  int number = 42;
  bool topRight = false, unknown = false;
  CStringW shownWhenMade;
  CCtlStatic m_value, m_note;
  CWnd m_unknown;
  CCtlButton m_cancel, m_ok;
};

class DrvDialogs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.Make(300, 200)); }
  void TearDown() override { host.DestroyWindow(); }
  ctltest::CHostDialog host;
  uitest::CRecordingDev dev;
};

TEST_F(DrvDialogs, AChangeValidatesTheDeviceModeAndReloadsEveryControl) {
  CTestDialog dlg(&dev, &host);
  ASSERT_TRUE(dlg.Create(WS_POPUP | WS_VISIBLE, CSize(200, 100), u"Test", &host));
  EXPECT_EQ(dev.validations, 1);  // the first load
  EXPECT_EQ(dlg.Text(102), u"1");
  // The static of the clamped value is not touched by the click; it shows the clamped value
  // only because the whole dialog is reloaded after the validation.
  dev.clamped = 25;
  QvInjectClick(dlg.m_box.m_hWnd);
  AfxPumpMessages();
  EXPECT_EQ(dlg.flag, 1);
  EXPECT_EQ(dev.validations, 2);
  EXPECT_EQ(dlg.Text(102), u"2");
  EXPECT_EQ(dlg.Text(103), u"10");
  dlg.DestroyWindow();
}

TEST_F(DrvDialogs, OnAReadOnlyDeviceEveryControlIsDisabledButTheForcedOnes) {
  dev.bReadOnly = 1;
  for (bool force : {false, true}) {
    CTestDialog dlg(&dev, &host);
    dlg.forceOk = force;
    ASSERT_TRUE(dlg.Create(WS_POPUP | WS_VISIBLE, CSize(200, 100), u"Test", &host));
    EXPECT_FALSE(dlg.m_box.IsWindowEnabled());
    EXPECT_EQ(dlg.m_ok.IsWindowEnabled(), force ? TRUE : FALSE);
    dlg.EnableControl(TRUE, TRUE, &dlg.m_box, &dlg.m_count);
    EXPECT_FALSE(dlg.m_box.IsWindowEnabled());
    EXPECT_TRUE(dlg.m_box.IsWindowVisible());
    dlg.DestroyWindow();
  }
  // On a writable device the same call enables; hiding disables.
  dev.bReadOnly = 0;
  CTestDialog dlg(&dev, &host);
  ASSERT_TRUE(dlg.Create(WS_POPUP | WS_VISIBLE, CSize(200, 100), u"Test", &host));
  dlg.EnableControl(FALSE, TRUE, &dlg.m_box, &dlg.m_count);
  EXPECT_FALSE(dlg.m_box.IsWindowEnabled());
  EXPECT_FALSE(dlg.m_count.IsWindowVisible());
  dlg.EnableControl(TRUE, TRUE, &dlg.m_box, &dlg.m_count);
  EXPECT_TRUE(dlg.m_box.IsWindowEnabled());
  dlg.DestroyWindow();
}

TEST_F(DrvDialogs, HelpFileAndFontAnswers) {
  CTestDialog dlg(&dev, &host);
  ASSERT_TRUE(dlg.Create(WS_POPUP | WS_VISIBLE, CSize(200, 100), u"Test", &host));
  EXPECT_EQ(reinterpret_cast<HFONT>(dlg.SendMessage(WM_GETFONT)), GetLibraryFontHandle());
  const int length = dev.helpFile.GetLength();
  struct Case {
    int capacity;
    bool whole;
  } cases[] = {{1024, true}, {length + 1, true}, {length, false}, {1, false}};
  for (const Case& c : cases) {
    std::vector<WCHAR> buffer(static_cast<size_t>(c.capacity) + 1, u'#');
    dlg.SendMessage(WM_CTL_GETHELPFILE, static_cast<WPARAM>(c.capacity), reinterpret_cast<LPARAM>(buffer.data()));
    EXPECT_EQ(CStringW(buffer.data()), c.whole ? dev.helpFile : CStringW()) << c.capacity;
    EXPECT_EQ(buffer[static_cast<size_t>(c.capacity)], u'#') << c.capacity;  // nothing past the capacity
  }
  dlg.DestroyWindow();
}

TEST_F(DrvDialogs, DoModalNeedsAParentAndEndsWithTheButtonPressed) {
  CTestDialog orphan(&dev, nullptr);
  EXPECT_EQ(orphan.DoModal(), -1);
  CTestDialog dlg(&dev, &host);
  QvScriptIdle([&] {
    EXPECT_TRUE(dlg.IsWindowVisible());
    QvInjectClick(dlg.GetDlgItem(IDOK)->m_hWnd);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// A fast dialog lays out the buttons, edits, radio buttons and statics; a list box keeps the
// factory's 1 x 1 rectangle.
class CTestFastDialog : public CDrvFastDialog {
 public:
  CTestFastDialog(CDev* dev, CWnd* parent) : CDrvFastDialog(dev, CSize(200, 100), 0, parent) {
    AddControl(SCtlCreateDat::Of(&button).Style(WS_CHILD | WS_VISIBLE).Id(10)
        .Left(P, 0, 7).Top(P, 1, 7).Right(S, 0, 50).Bottom(S, 1, 14));
    AddControl(SCtlCreateDat::Of(&list).Style(WS_CHILD | WS_VISIBLE | WS_BORDER).Id(11)
        .Left(P, 0, 7).Top(P, 1, 30).Right(S, 0, 80).Bottom(S, 1, 40));
  }
  CCtlButton button;
  CCtlListBox list;
};

TEST_F(DrvDialogs, AFastDialogLeavesAListBoxWhereTheFactoryMadeIt) {
  dev.bReadOnly = 1;
  CTestFastDialog dlg(&dev, &host);
  ASSERT_TRUE(dlg.Create(WS_POPUP | WS_VISIBLE, CSize(200, 100), u"Fast", &host));
  ASSERT_TRUE(dlg.list.m_hWnd);
  EXPECT_EQ(ctltest::DluRect(&dlg.button), (RECT{7, 7, 57, 21}));
  EXPECT_EQ(ctltest::PixelRect(&dlg.list), (RECT{0, 0, 1, 1}));
  EXPECT_FALSE(dlg.button.IsWindowEnabled());
  EXPECT_FALSE(dlg.list.IsWindowEnabled());
  dlg.DestroyWindow();
}

TEST_F(DrvDialogs, AControlThatCannotBeMadeIsReportedAndTheOthersAreMade) {
  CPartDialog dlg(&dev, &host);
  ASSERT_TRUE(dlg.Create(WS_POPUP | WS_VISIBLE, CSize(200, 100), u"Test", &host));
  EXPECT_FALSE(dlg.ControlsMade());
  EXPECT_EQ(dlg.m_unknown.m_hWnd, nullptr);
  EXPECT_NE(dlg.m_first.m_hWnd, nullptr);
  EXPECT_NE(dlg.m_ok.m_hWnd, nullptr);
  dlg.DestroyWindow();

  CTestDialog whole(&dev, &host);
  ASSERT_TRUE(whole.Create(WS_POPUP | WS_VISIBLE, CSize(200, 100), u"Test", &host));
  EXPECT_TRUE(whole.ControlsMade());
  whole.DestroyWindow();
}

TEST_F(DrvDialogs, TheClosingButtonsSitInTheCornerTheirTableNames) {
  struct Case {
    bool topRight;
    RECT ok, cancel;
  } cases[] = {{false, {143, 79, 193, 93}, {86, 79, 136, 93}}, {true, {143, 7, 193, 21}, {143, 24, 193, 38}}};
  for (const Case& c : cases) {
    CClosingDialog dlg(&dev, &host);
    dlg.topRight = c.topRight;
    ASSERT_TRUE(dlg.Create(WS_POPUP | WS_VISIBLE, CSize(200, 100), u"Test", &host));
    EXPECT_TRUE(dlg.ControlsMade());
    EXPECT_EQ(dlg.m_ok.GetDlgCtrlID(), IDOK);
    EXPECT_EQ(dlg.m_cancel.GetDlgCtrlID(), IDCANCEL);
    EXPECT_EQ(ctltest::DluRect(&dlg.m_ok), c.ok) << c.topRight;
    EXPECT_EQ(ctltest::DluRect(&dlg.m_cancel), c.cancel) << c.topRight;
    dlg.DestroyWindow();
  }
}

TEST_F(DrvDialogs, AWholeTableIsLoadedAtOnceAndLeavesCancelUsableOnAReadOnlyDevice) {
  dev.bReadOnly = 1;
  for (bool unknown : {false, true}) {
    CClosingDialog dlg(&dev, &host);
    dlg.unknown = unknown;
    ASSERT_TRUE(dlg.Create(WS_POPUP | WS_VISIBLE, CSize(200, 100), u"Test", &host));
    EXPECT_EQ(dlg.ControlsMade(), unknown ? FALSE : TRUE);
    // A table with a control that could not be made is neither loaded nor given Cancel back.
    EXPECT_EQ(dlg.shownWhenMade, unknown ? u"" : u"42") << unknown;
    EXPECT_EQ(dlg.m_cancel.IsWindowEnabled(), unknown ? FALSE : TRUE) << unknown;
    EXPECT_FALSE(dlg.m_ok.IsWindowEnabled());
    EXPECT_FALSE(dlg.m_value.IsWindowEnabled());
    dlg.DestroyWindow();
  }
}

}  // namespace

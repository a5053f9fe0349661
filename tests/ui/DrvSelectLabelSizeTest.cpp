// The label-size and print-offset panels on the device's own device mode: their children and
// help ids, the sizes shown and typed in each length unit, the packed private fields they bind,
// the page's validation clamping what was typed, and a read-only device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/ModelDescriptor.h"
#include "resources/ResourceIds.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/DrvPanelOnDevice.h"
#include "ui/DrvSelectLabelSize.h"

namespace {

class LabelSize : public uitest::CPanelOnDeviceTest {
 protected:
  void SetUp() override {
    CPanelOnDeviceTest::SetUp();
    SetUnit(1, 2);
  }
  void TearDown() override {
    CPanelOnDeviceTest::TearDown();
    SetUnit(1, 2);
  }
  static void SetUnit(int unit, int decimals) {
    g_ctlCurUnit[CTL_UNIT_LENGTH] = unit;
    g_ctlUnitDecimals[CTL_UNIT_LENGTH] = decimals;
  }
  BOOL Make(CDrvPanel* panel, UINT id) { return MakePanel(panel, id, 60, 218); }
  static CStringW Text(CWnd* w) {
    CStringW t;
    if (w) w->GetWindowText(t);
    return t;
  }
  // Types the text into the edit and lets it store (as leaving the field does).
  static void Type(CWnd* edit, const char16_t* text) {
    edit->SetWindowText(text);
    edit->SendMessage(WM_CTL_STORE);
  }
};

TEST_F(LabelSize, TheLabelPagePanelShowsAndTakesSizesInTheCurrentUnit) {
  CDrvSelectLabelSizeNoGap panel(dev.get());
  dm->dmPaperWidth = 1000;  // 0.1 mm
  dm->dmPaperLength = 508;
  ASSERT_TRUE(Make(&panel, IDC_LABEL_SIZE));
  for (int id : {IDC_LABEL_SIZE_GROUP, IDC_LABEL_LENGTH_LABEL, IDC_LABEL_LENGTH, IDC_LABEL_WIDTH_LABEL, IDC_LABEL_WIDTH})
    EXPECT_NE(panel.GetDlgItem(id), nullptr) << id;
  EXPECT_EQ(panel.GetDlgItem(IDC_LABEL_GAP_LABEL), nullptr);  // no gap here
  EXPECT_EQ(panel.widthEdit.SendMessage(WM_CTL_GETHELPID), 220);
  EXPECT_EQ(panel.lengthLabel.SendMessage(WM_CTL_GETHELPID), 219);
  EXPECT_EQ(panel.group.SendMessage(WM_CTL_GETHELPID), 218);
  // The rows: labels 93 units wide 7 in, edits 60 wide 7 after them, the second row 4 under.
  EXPECT_EQ(ctltest::DluRect(&panel.widthLabel), (RECT{7, 10, 100, 20}));
  EXPECT_EQ(ctltest::DluRect(&panel.widthEdit), (RECT{107, 10, 167, 22}));
  EXPECT_EQ(ctltest::DluRect(&panel.lengthLabel), (RECT{7, 26, 100, 36}));

  struct Case {
    int unit, decimals;
    const char16_t *width, *length;  // shown
    const char16_t* typed;           // into the width
    short stored;                    // 0.1 mm
  } cases[] = {
      {1, 2, u"100 mm", u"50.8 mm", u"62.25", 623},  // a half of 0.1 mm rounds up
      {2, 3, u"10 cm", u"5.08 cm", u"7.5", 750},
      {3, 3, u"3.937 \"", u"2 \"", u"2", 508},
      {3, 3, u"3.937 \"", u"2 \"", u"12.5 mm", 125},  // a unit typed with the number wins
  };
  for (const Case& c : cases) {
    dm->dmPaperWidth = 1000;
    SetUnit(c.unit, c.decimals);
    panel.SendMessage(WM_CTL_LOAD);
    EXPECT_EQ(Text(&panel.widthEdit), c.width) << c.unit;
    EXPECT_EQ(Text(&panel.lengthEdit), c.length) << c.unit;
    Type(&panel.widthEdit, c.typed);
    EXPECT_EQ(dm->dmPaperWidth, c.stored) << c.unit;
  }

  // A width past the model's limit is taken as typed; the page's validation clamps it and the
  // reload shows the limit.
  SetUnit(1, 2);
  Type(&panel.widthEdit, u"300");
  EXPECT_EQ(dm->dmPaperWidth, 3000);
  dev->ValidateDevMode();
  panel.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(dm->dmPaperWidth, dev->pModel->nMaxPaperWidth / 10);
  CStringW shown;
  shown.Format(u"%g mm", dev->pModel->nMaxPaperWidth / 100.0);
  EXPECT_EQ(Text(&panel.widthEdit), shown);
}

// A width or length typed below the model's least (nothing or less among them) is stored as the
// least, one past its largest as the largest, and the edit shows what was stored, as the page
// does after a change: the notice, the validation, the reload.
TEST_F(LabelSize, ASizeTypedOutsideTheModelsLimitsIsStoredAsTheNearestLimit) {
  CDrvSelectLabelSizeNoGap panel(dev.get());
  dm->dmPaperWidth = 500;
  dm->dmPaperLength = 500;
  dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  dev->ValidateDevMode();
  ASSERT_TRUE(Make(&panel, IDC_LABEL_SIZE));
  const SModelDescriptor& m = *dev->pModel;
  struct Case {
    const char16_t* typed;
    bool width;
    int stored;  // 0.01 mm, as the model's limits are
  } cases[] = {
      {u"-5", true, m.nMinPaperWidth},    {u"0", true, m.nMinPaperWidth},   {u"0.5", true, m.nMinPaperWidth},
      {u"5000", true, m.nMaxPaperWidth},  {u"-5", false, m.nMinPaperLength}, {u"0", false, m.nMinPaperLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringW(c.typed).ToUtf8() + (c.width ? " wide" : " long"));
    dm->dmPaperWidth = 500;
    dm->dmPaperLength = 500;
    panel.SendMessage(WM_CTL_LOAD);
    CCtlEdit& edit = c.width ? panel.widthEdit : panel.lengthEdit;
    Type(&edit, c.typed);
    panel.SendMessage(WM_CTL_DATACHANGED, CTL_CHANGE_EDIT, reinterpret_cast<LPARAM>(edit.m_hWnd));
    dev->ValidateDevMode();
    panel.SendMessage(WM_CTL_LOAD);
    EXPECT_EQ((c.width ? dm->dmPaperWidth : dm->dmPaperLength) * 10, (c.stored + 5) / 10 * 10);
    CStringW shown;
    shown.Format(u"%g mm", (c.width ? dm->dmPaperWidth : dm->dmPaperLength) / 10.0);
    EXPECT_EQ(Text(&edit), shown);
  }
}

// On a model with media, a width or length the user types makes the paper a size of its own
// (a medium of that size, else a custom size), never the medium the paper number named, nor
// the first stored medium; a size left as it was keeps the medium.
TEST_F(LabelSize, ATypedSizeIsACustomSizeOnAModelWithMedia) {
  dev->pModel->bHasMediaDatabase = 1;
  SPrnMedium first{}, second{};
  first.nWidth = 10000, first.nLength = 15000, first.Type = 2;
  second.nWidth = 5000, second.nLength = 3000, second.Type = 2;
  for (int i = 0; u"First"[i]; ++i) first.szDisplayName[i] = u"First"[i];
  for (int i = 0; u"Second"[i]; ++i) second.szDisplayName[i] = u"Second"[i];
  dev->pPrnProp->Media.AddRecord(first);
  dev->pPrnProp->Media.AddRecord(second);
  dm->dmFields = DM_PAPERSIZE | DM_FORMNAME;
  dm->dmPaperSize = 257;
  dev->ValidateDevMode();
  ASSERT_EQ(CStringW(dm->dmFormName), CStringW(u"Second"));
  CDrvSelectLabelSizeNoGap panel(dev.get());
  ASSERT_TRUE(Make(&panel, IDC_LABEL_SIZE));
  // As the page does after a change: the notice, the validation, the reload.
  auto typed = [&](CCtlEdit& edit, const char16_t* text) {
    Type(&edit, text);
    panel.SendMessage(WM_CTL_DATACHANGED, CTL_CHANGE_EDIT, reinterpret_cast<LPARAM>(edit.m_hWnd));
    dev->ValidateDevMode();
    panel.SendMessage(WM_CTL_LOAD);
  };
  typed(panel.lengthEdit, u"30");  // as it was
  EXPECT_EQ(dm->dmPaperSize, 257);
  typed(panel.widthEdit, u"62");
  EXPECT_EQ(dm->dmPaperSize, 256);
  EXPECT_EQ(CStringW(dm->dmFormName), CStringW(u""));
  EXPECT_EQ(dm->dmPaperWidth, 620);
  EXPECT_EQ(dm->dmPaperLength, 300);
  dev->ValidateDevMode();  // validated again, it stays the custom size
  EXPECT_EQ(dm->dmPaperWidth, 620);
  EXPECT_EQ(CStringW(dm->dmFormName), CStringW(u""));
  typed(panel.widthEdit, u"0");
  EXPECT_EQ(CStringW(dm->dmFormName), CStringW(u""));  // not "First"
  EXPECT_EQ(dm->dmPaperSize, 256);
  EXPECT_NE(dm->dmPaperWidth, 1000);
  typed(panel.widthEdit, u"100");  // the first medium's size chooses it
  typed(panel.lengthEdit, u"150");
  EXPECT_EQ(CStringW(dm->dmFormName), CStringW(u"First"));
  EXPECT_EQ(dm->dmPaperSize, 256);
}

TEST_F(LabelSize, TheGapAndTheOffsetsBindThePackedPrivateFields) {
  CDrvSelectLabelSize sizes(dev.get());
  CDrvCorrection offsets(dev.get());
  priv->nLabelGap = 300;
  priv->nPrintOffsetX = -125;
  priv->nPrintOffsetY = 40;
  ASSERT_TRUE(Make(&sizes, IDC_SELECT_LABEL_SIZE));
  ASSERT_TRUE(Make(&offsets, IDC_CORRECTION));
  EXPECT_EQ(Text(&sizes.gapEdit), u"3 mm");
  EXPECT_EQ(sizes.gapEdit.GetDlgCtrlID(), IDC_LABEL_GAP);
  EXPECT_EQ(sizes.gapLabel.GetDlgCtrlID(), IDC_LABEL_GAP_LABEL);
  EXPECT_EQ(sizes.gapEdit.SendMessage(WM_CTL_GETHELPID), 215);
  EXPECT_EQ(Text(&offsets.xEdit), u"-1.25 mm");
  EXPECT_EQ(Text(&offsets.yEdit), u"0.4 mm");
  EXPECT_EQ(offsets.xEdit.GetDlgCtrlID(), IDC_OFFSET_X);
  EXPECT_EQ(offsets.yLabel.GetDlgCtrlID(), IDC_OFFSET_Y_LABEL);
  EXPECT_EQ(offsets.yEdit.SendMessage(WM_CTL_GETHELPID), 134);
  // The gap lies 2 bytes past a 4-byte boundary: the binding must not read it as an int.
  EXPECT_NE(reinterpret_cast<uintptr_t>(&priv->nLabelGap) % alignof(int), 0u);
  Type(&sizes.gapEdit, u"2.5");
  EXPECT_EQ(priv->nLabelGap, 250);
  Picture("labelsize.png");
  Type(&offsets.yEdit, u"-0.07");
  EXPECT_EQ(priv->nPrintOffsetY, -7);
  SetUnit(2, 3);
  offsets.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Text(&offsets.xEdit), u"-0.125 cm");
}

TEST_F(LabelSize, OnAReadOnlyDeviceEveryChildIsDisabled) {
  dev->bReadOnly = TRUE;
  CDrvCorrection panel(dev.get());
  ASSERT_TRUE(Make(&panel, IDC_CORRECTION));
  for (CWnd* w : std::initializer_list<CWnd*>{&panel.group, &panel.xLabel, &panel.xEdit, &panel.yLabel, &panel.yEdit})
    EXPECT_FALSE(w->IsWindowEnabled()) << w->GetDlgCtrlID();
}

}  // namespace

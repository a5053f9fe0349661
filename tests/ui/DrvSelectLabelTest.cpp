// The media selection panel on the device's media database: one quality entry per quality name
// and media type of the print method, the sizes of the chosen entry, the device-mode fields
// written for what the user chooses (and nothing when the panel opens), the darkness rule, a
// model with one print method, empty combos disabled, and the combos' record indexes across
// media edits.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "driver/PrnProp.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvPanelOnDevice.h"
#include "ui/DrvSelectLabel.h"

namespace {

const int kBothMethods[] = {1, 2};

class SelectLabel : public uitest::CPanelOnDeviceTest {
 protected:
  void SetUp() override {
    CPanelOnDeviceTest::SetUp();
    dev->pModel->PrintMethods = {2, kBothMethods, 2};
    g_ctlCurUnit[CTL_UNIT_LENGTH] = 1;
    g_ctlUnitDecimals[CTL_UNIT_LENGTH] = 2;
  }
  BOOL Make(CDrvSelectLabel& panel) { return MakePanel(&panel, 300, 60, 212); }
  int AddMedium(const char16_t* name, const char16_t* quality, int type, bool direct, int width, int length,
                int darkness = 0) {
    SPrnMedium m{};
    m.nId = dev->pPrnProp->Media.GetSize();
    m.bUserDefined = 1;
    for (int i = 0; name[i]; ++i) m.szDisplayName[i] = name[i];
    for (int i = 0; quality[i]; ++i) m.Quality[i] = quality[i];
    m.Type = type;
    m.bDirectThermal = direct ? 1 : 0;
    m.nWidth = width;
    m.nLength = length;
    m.DefDarkness = darkness;
    return dev->pPrnProp->Media.AddRecord(m);
  }
  void SetForm(const char16_t* name) {
    std::fill(std::begin(dm->dmFormName), std::end(dm->dmFormName), WCHAR(0));
    for (int i = 0; name[i]; ++i) dm->dmFormName[i] = name[i];
  }
  std::vector<BYTE> DevModeBytes() {
    const BYTE* p = dev->pDevMode.get();
    return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
  }
  // The user picks row `row` of the combo; the page then reloads the panel.
  static void Pick(CDrvSelectLabel& panel, CComboBox& combo, int row) {
    combo.SetCurSel(row);
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(combo.GetDlgCtrlID(), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo.m_hWnd));
    QvPumpMessages();
    panel.SendMessage(WM_CTL_LOAD);
  }
  static std::vector<int> Rows(CComboBox& combo) {
    std::vector<int> out;
    for (int i = 0; i < combo.GetCount(); ++i) out.push_back(static_cast<int>(combo.GetItemData(i)));
    return out;
  }
  static int Image(CCtlComboBox& combo, int row) {
    SCtlItemInfo info{};
    info.dis.itemID = static_cast<UINT>(row);
    info.dis.itemData = combo.GetItemData(row);
    return combo.GetImageIndex(&info);
  }
  static CStringW Cell(CCtlComboBox& combo, int row, int column) {
    WCHAR text[64] = {};
    SCtlItemInfo info{};
    info.dis.itemID = static_cast<UINT>(row);
    info.dis.itemData = combo.GetItemData(row);
    info.nColumn = column;
    info.pszText = text;
    info.cchText = 64;
    combo.GetCellText(&info);
    return CStringW(text);
  }
};

TEST_F(SelectLabel, AnEmptyDatabaseLeavesBothCombosEmptyAndTheDeviceModeAlone) {
  const auto before = DevModeBytes();
  CDrvSelectLabel panel(dev.get());
  ASSERT_TRUE(Make(panel));
  EXPECT_EQ(panel.typeCombo.GetCount(), 0);
  EXPECT_EQ(panel.sizeCombo.GetCount(), 0);
  EXPECT_FALSE(panel.IsQualitySelected());
  EXPECT_FALSE(panel.IsMediumSelected());
  EXPECT_EQ(DevModeBytes(), before);
}

// A combo with no entries offers nothing to choose: it and its label are disabled, and both are
// usable again once the combo is filled (another print method, a quality chosen).
TEST_F(SelectLabel, AnEmptyComboAndItsLabelAreDisabledUntilItHasEntries) {
  const auto usable = [](CDrvSelectLabel& panel) {
    std::vector<bool> out;
    for (CWnd* w : std::initializer_list<CWnd*>{&panel.typeLabel, &panel.typeCombo, &panel.sizeLabel, &panel.sizeCombo})
      out.push_back(w->IsWindowEnabled() != FALSE);
    return out;
  };
  const auto click = [](CDrvSelectLabel& panel, CWnd& radio) {
    QvInjectClick(radio.m_hWnd);
    QvPumpMessages();
    panel.SendMessage(WM_CTL_LOAD);
  };
  using V = std::vector<bool>;
  {
    SCOPED_TRACE("no media");
    CDrvSelectLabel panel(dev.get());
    ASSERT_TRUE(Make(panel));
    EXPECT_EQ(usable(panel), (V{false, false, false, false}));
    Picture("select-label-no-media.png");
    panel.DestroyWindow();
  }
  AddMedium(u"Direct", u"Thermal", 2, true, 6000, 4000);
  {
    SCOPED_TRACE("no media of the print method");
    priv->nPrintMethod = 2;
    SetForm(u"Custom");
    CDrvSelectLabel panel(dev.get());
    ASSERT_TRUE(Make(panel));
    EXPECT_EQ(usable(panel), (V{false, false, false, false}));
    click(panel, panel.directRadio);
    ASSERT_EQ(panel.nPrintMethodFlag, 0);
    EXPECT_EQ(usable(panel), (V{true, true, true, true}));
    click(panel, panel.transferRadio);
    ASSERT_EQ(panel.nPrintMethodFlag, 1);
    EXPECT_EQ(usable(panel), (V{false, false, false, false}));
    panel.DestroyWindow();
  }
  {
    SCOPED_TRACE("a custom size: no quality chosen, so no sizes");
    priv->nPrintMethod = 1;
    SetForm(u"Custom");
    CDrvSelectLabel panel(dev.get());
    ASSERT_TRUE(Make(panel));
    EXPECT_EQ(usable(panel), (V{true, true, false, false}));
    Pick(panel, panel.typeCombo, 0);
    EXPECT_EQ(usable(panel), (V{true, true, true, true}));
    panel.DestroyWindow();
  }
}

TEST_F(SelectLabel, EntriesGroupQualityAndTypeAndOpeningChangesNothing) {
  AddMedium(u"Paper 100 x 150", u"Paper", 2, false, 10000, 15000, 5);   // 0
  AddMedium(u"Paper 50 x 30", u"Paper", 2, false, 5000, 3000, 5);       // 1
  AddMedium(u"Paper endless", u"paper", 1, false, 10000, 0, 7);         // 2: same name, other type
  AddMedium(u"Thermal 60 x 40", u"Thermal", 2, true, 6000, 4000, 9);    // 3: direct thermal
  priv->nPrintMethod = 2;
  SetForm(u"paper 50 X 30");  // names medium 1, case ignored
  const auto before = DevModeBytes();
  CDrvSelectLabel panel(dev.get());
  ASSERT_TRUE(Make(panel));
  EXPECT_EQ(DevModeBytes(), before);  // nothing was chosen yet
  EXPECT_EQ(panel.nPrintMethodFlag, 1);
  EXPECT_TRUE(panel.transferRadio.GetCheck());
  EXPECT_EQ(Rows(panel.typeCombo), (std::vector<int>{0, 2}));
  EXPECT_EQ(Image(panel.typeCombo, 0), 1);  // labels, thermal transfer
  EXPECT_EQ(Image(panel.typeCombo, 1), 0);  // continuous
  EXPECT_EQ(panel.typeCombo.GetCurSel(), 0);
  EXPECT_EQ(Rows(panel.sizeCombo), (std::vector<int>{0, 1}));
  EXPECT_EQ(panel.sizeCombo.GetCurSel(), 1);
  EXPECT_EQ(Cell(panel.sizeCombo, 1, 0), CStringW(u"50"));
  EXPECT_EQ(Cell(panel.sizeCombo, 1, 1), CStringW(u"*"));
  EXPECT_EQ(Cell(panel.sizeCombo, 1, 3), CStringW(u"30 mm"));
  Picture("select-label.png");

  // A form that names no medium (a custom size) changes nothing when the panel opens, and the
  // panel shows no medium: what prints is the custom size, not the first entry's first size.
  SetForm(u"Custom");
  const auto custom = DevModeBytes();
  CDrvSelectLabel other(dev.get());
  ASSERT_TRUE(MakePanel(&other, 301, 60, 212));
  EXPECT_EQ(DevModeBytes(), custom);
  EXPECT_EQ(other.typeCombo.GetCurSel(), -1);
  EXPECT_EQ(other.sizeCombo.GetCurSel(), -1);
  EXPECT_FALSE(other.IsMediumSelected());
}

// The panel opens on the medium the device mode's form names, whatever entry shares its quality
// name or the print method the device mode held: the entry of its quality and type, its size.
TEST_F(SelectLabel, ThePanelShowsTheMediumTheFormNames) {
  AddMedium(u"Paper 100 x 150", u"Paper", 2, false, 10000, 15000);  // 0
  AddMedium(u"Paper endless", u"paper", 1, false, 10000, 0);        // 1: the quality of 0, another type
  AddMedium(u"Thermal 60 x 40", u"Thermal", 2, true, 6000, 4000);   // 2: direct thermal
  const struct {
    const char16_t* form;
    int method;  // the device mode's
    int flag, typeEntry, medium;
  } cases[] = {{u"Paper endless", 2, 1, 1, 1}, {u"Thermal 60 x 40", 2, 0, 2, 2}, {u"Paper 100 x 150", 1, 1, 0, 0}};
  int id = 400;
  for (const auto& c : cases) {
    SCOPED_TRACE(id);
    priv->nPrintMethod = c.method;
    SetForm(c.form);
    CDrvSelectLabel panel(dev.get());
    ASSERT_TRUE(MakePanel(&panel, id++, 60, 212));
    EXPECT_EQ(panel.nPrintMethodFlag, c.flag);
    ASSERT_GE(panel.typeCombo.GetCurSel(), 0);
    EXPECT_EQ(static_cast<int>(panel.typeCombo.GetItemData(panel.typeCombo.GetCurSel())), c.typeEntry);
    ASSERT_GE(panel.sizeCombo.GetCurSel(), 0);
    EXPECT_EQ(static_cast<int>(panel.sizeCombo.GetItemData(panel.sizeCombo.GetCurSel())), c.medium);
    EXPECT_EQ(panel.nChosenMedium, c.medium);
  }
}

TEST_F(SelectLabel, TheChosenSizeGoesIntoTheDeviceModeAndTheDarknessFollowsTheType) {
  AddMedium(u"Wide", u"Paper", 2, false, 40000, 15000, 5);         // 0: 400.00 mm wide
  AddMedium(u"Small", u"Paper", 2, false, 5000, 3000, 5);          // 1
  AddMedium(u"Endless", u"Paper", 1, false, 10000, 20000, 12);     // 2
  AddMedium(u"Direct", u"Thermal", 2, true, 6000, 4000, 9);        // 3
  dev->pPrnProp->Media[2].nId = 7;                                 // ids need not be indexes
  priv->nPrintMethod = 2;
  priv->nDarkness = -3;
  SetForm(u"Small");
  CDrvSelectLabel panel(dev.get());
  ASSERT_TRUE(Make(panel));
  Pick(panel, panel.sizeCombo, 0);
  EXPECT_EQ(CStringW(dm->dmFormName), CStringW(u"Wide"));
  EXPECT_EQ(dm->dmPaperWidth, 4000);  // not a wrapped 16-bit value
  EXPECT_EQ(dm->dmPaperLength, 1500);
  EXPECT_EQ(dm->dmPaperSize, 256);
  EXPECT_EQ(static_cast<int>(priv->nPrintMethod), 2);
  EXPECT_EQ(static_cast<int>(priv->nMediaType), 2);
  EXPECT_EQ(static_cast<int>(priv->nDarkness), -3);  // another size of the same entry
  // Another entry changes the medium: its default darkness is taken.
  Pick(panel, panel.typeCombo, 1);
  EXPECT_EQ(CStringW(dm->dmFormName), CStringW(u"Endless"));
  EXPECT_EQ(dm->dmPaperSize, 7 + 256);  // the id, as the printer forms have it
  EXPECT_EQ(static_cast<int>(priv->nMediaType), 1);
  EXPECT_EQ(static_cast<int>(priv->nDarkness), 12);
  // The other print method: its first entry and size.
  panel.directRadio.SendMessage(BM_CLICK);
  QvPumpMessages();
  panel.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(panel.nPrintMethodFlag, 0);
  EXPECT_EQ(CStringW(dm->dmFormName), CStringW(u"Direct"));
  EXPECT_EQ(static_cast<int>(priv->nPrintMethod), 1);
  EXPECT_EQ(static_cast<int>(priv->nDarkness), 9);
}

// The device mode keeps sizes in 0.1 mm: a medium's 0.01 mm are rounded to the nearest, halves
// up, not cut; and the darkness is the entry's default only when the chosen medium changes, so
// picking the entry that is chosen already keeps what the user set.
TEST_F(SelectLabel, SizesAreRoundedToTenthsAndPickingTheSameEntryKeepsTheDarkness) {
  struct SCase {
    int width, length;
    short paperWidth, paperLength;
  };
  const SCase cases[] = {{1234, 1999, 123, 200}, {1235, 1994, 124, 199}, {1239, 1995, 124, 200}};
  for (const SCase& c : cases) AddMedium(u"Size", u"Paper", 2, false, c.width, c.length, 5);
  AddMedium(u"Other", u"Roll", 1, false, 5000, 5000, 8);
  priv->nPrintMethod = 2;
  SetForm(u"Size");
  CDrvSelectLabel panel(dev.get());
  ASSERT_TRUE(Make(panel));
  for (int row = 0; row < 3; ++row) {
    Pick(panel, panel.sizeCombo, row);
    EXPECT_EQ(dm->dmPaperWidth, cases[row].paperWidth) << cases[row].width;
    EXPECT_EQ(dm->dmPaperLength, cases[row].paperLength) << cases[row].length;
  }
  priv->nDarkness = -3;
  Pick(panel, panel.typeCombo, panel.typeCombo.GetCurSel());
  EXPECT_EQ(static_cast<int>(priv->nDarkness), -3);
  Pick(panel, panel.typeCombo, 1 - panel.typeCombo.GetCurSel());
  EXPECT_EQ(static_cast<int>(priv->nDarkness), 8);
}

TEST_F(SelectLabel, AModelWithOnePrintMethodShowsBothRadiosDisabledOnItsDefault) {
  static const int kTransferOnly[] = {2};
  dev->pModel->PrintMethods = {1, kTransferOnly, 2};
  AddMedium(u"Direct", u"Thermal", 2, true, 6000, 4000);
  AddMedium(u"Transfer", u"Paper", 2, false, 6000, 4000);
  priv->nPrintMethod = 1;  // the device mode says direct thermal
  CDrvSelectLabel panel(dev.get());
  ASSERT_TRUE(Make(panel));
  EXPECT_EQ(panel.nPrintMethodFlag, 1);
  EXPECT_TRUE(panel.transferRadio.GetCheck());
  EXPECT_FALSE(panel.transferRadio.IsWindowEnabled());
  EXPECT_FALSE(panel.directRadio.IsWindowEnabled());
  EXPECT_FALSE(panel.group.IsWindowEnabled());
  EXPECT_TRUE(panel.transferRadio.IsWindowVisible());
  EXPECT_EQ(Rows(panel.typeCombo), (std::vector<int>{1}));  // the list follows the forced method
}

TEST_F(SelectLabel, TheCombosKeepIndexesAcrossMediaEdits) {
  AddMedium(u"A", u"Paper", 2, false, 5000, 3000);
  AddMedium(u"B", u"Paper", 2, false, 6000, 4000);
  priv->nPrintMethod = 2;
  SetForm(u"B");
  CDrvSelectLabel panel(dev.get());
  ASSERT_TRUE(Make(panel));
  ASSERT_EQ(panel.nChosenMedium, 1);
  // The media database grows (its records move) and its first record changes.
  for (int i = 0; i < 64; ++i) AddMedium(u"More", u"Other", 3, false, 1000, 1000);
  dev->pPrnProp->Media[1].nWidth = 7000;
  panel.SendMessage(WM_CTL_LOAD);
  host.UpdateWindow();
  EXPECT_EQ(Cell(panel.sizeCombo, 1, 0), CStringW(u"70"));
  Pick(panel, panel.sizeCombo, 1);
  EXPECT_EQ(dm->dmPaperWidth, 700);
  // A record that is gone is no choice: nothing is written for it.
  panel.nChosenMedium = 500;
  EXPECT_FALSE(panel.IsMediumSelected());
  const auto before = DevModeBytes();
  panel.StoreSize();
  EXPECT_EQ(DevModeBytes(), before);
}

}  // namespace

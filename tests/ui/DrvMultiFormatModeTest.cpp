// The multi-format-mode panel: the name each mode keeps, the enabling by mode, the name taken
// from the stored-formats list, mode 1 offered only while formats are stored (and again when
// they come back), a 32-character name from outside, and a read-only device.
#include <gtest/gtest.h>

#include <string>

#include "driver/PrnProp.h"
#include "resources/ResourceIds.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvPanelOnDevice.h"
#include "ui/DrvMultiFormatMode.h"

namespace {

const int kModes[] = {0, 1, 2, 3, 4};

class MultiFormatMode : public uitest::CPanelOnDeviceTest {
 protected:
  void SetUp() override {
    CPanelOnDeviceTest::SetUp();
    auto& modes = dev->pModel->FormatModes;
    modes.nCount = 5;
    modes.pList = kModes;
    modes.nItemTextId = 840;
    dev->pModel->nFormatSlots = 4;
  }
  BOOL Make(CDrvMultiFormatMode& panel) { return MakePanel(&panel, IDC_MULTI_FORMAT_MODE, 120, 195); }
  void AddFormat(const char16_t* name, int id) {
    SPrnFormat f{};
    f.nFlags = 1;
    f.nId = id;
    for (int i = 0; name[i] && i < 31; ++i) f.szName[i] = name[i];
    dev->pPrnProp->Formats.AddRecord(f);
  }
  void SetName(const std::u16string& name) {
    std::fill(std::begin(priv->szFormatName), std::end(priv->szFormatName), WCHAR(0));
    for (size_t i = 0; i < name.size() && i < 32; ++i) priv->szFormatName[i] = name[i];
  }
  CStringW Name() { return PrnFieldText(priv->szFormatName); }
  // The page's reload after a change.
  static void Reload(CDrvMultiFormatMode& panel) { panel.SendMessage(WM_CTL_LOAD); }
  static bool Enabled(CWnd& w) { return w.IsWindowEnabled() != FALSE; }
  static std::vector<int> ComboModes(CDrvMultiFormatMode& panel) {
    std::vector<int> out;
    for (int i = 0; i < panel.modeCombo.GetCount(); ++i) out.push_back(static_cast<int>(panel.modeCombo.GetItemData(i)));
    return out;
  }
  static CStringW Text(CWnd& w) {
    CStringW t;
    w.GetWindowText(t);
    return t;
  }
};

TEST_F(MultiFormatMode, EachModeKeepsItsNameAndEnablesWhatItUses) {
  AddFormat(u"B", 1);
  AddFormat(u"C", 2);
  CDrvMultiFormatMode panel(dev.get());
  ASSERT_TRUE(Make(panel));
  EXPECT_EQ(panel.formatList.GetCount(), 2);
  struct Case {
    int mode;
    const char16_t* name;
    const char16_t* kept;
    bool nameUsable, listUsable;
  } cases[] = {
      {3, u"Label", u"", false, false},
      {0, u"Label", u"", false, false},
      {2, u"  Label one  ", u"Label one", true, true},
      {4, u"x", u"x", true, true},
      {1, u"b", u"B", false, true},  // b names no format (case counts): the first of the list
      {1, u"C", u"C", false, true},
  };
  for (const Case& c : cases) {
    priv->nFormatMode = c.mode;
    SetName(c.name);
    Reload(panel);
    EXPECT_EQ(Name(), CStringW(c.kept)) << c.mode << " " << CStringW(c.name).ToUtf8();
    EXPECT_EQ(Text(panel.nameEdit), CStringW(c.kept));
    EXPECT_EQ(Enabled(panel.nameEdit), c.nameUsable) << c.mode;
    EXPECT_EQ(Enabled(panel.nameLabel), c.nameUsable) << c.mode;
    EXPECT_EQ(Enabled(panel.formatList), c.listUsable) << c.mode;
    EXPECT_TRUE(panel.nameEdit.IsWindowVisible());
  }
  // With a selection, mode 1 takes the selected format's name.
  panel.formatList.SetCurSel(1);
  priv->nFormatMode = 1;
  SetName(u"b");
  Reload(panel);
  EXPECT_EQ(Name(), CStringW(u"C"));
  Picture("multi-format-mode.png");
}

// The mode combo is usable only with modes in it: a model without format modes shows it, and its
// label, disabled rather than as an empty field that takes the focus.
TEST_F(MultiFormatMode, AModelWithoutFormatModesShowsTheModeComboDisabled) {
  for (const int count : {5, 0}) {
    auto& modes = dev->pModel->FormatModes;
    if (count == 0) {  // as the engine-bound device leaves a model
      modes.pList = nullptr;
      modes.nItemTextId = 0;
    }
    modes.nCount = count;
    CDrvMultiFormatMode panel(dev.get());
    ASSERT_TRUE(MakePanel(&panel, IDC_MULTI_FORMAT_MODE + count, 120, 195));
    EXPECT_EQ(panel.modeCombo.GetCount() > 0, count > 0);
    EXPECT_EQ(Enabled(panel.modeCombo), count > 0) << count;
    EXPECT_EQ(Enabled(panel.modeLabel), count > 0) << count;
  }
}

TEST_F(MultiFormatMode, SelectingAStoredFormatWritesItsName) {
  AddFormat(u"B", 1);
  AddFormat(u"C", 2);
  priv->nFormatMode = 2;
  CDrvMultiFormatMode panel(dev.get());
  ASSERT_TRUE(Make(panel));
  panel.formatList.SetCurSel(1);  // rows sorted: B, C
  panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MULTI_LIST, LBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(panel.formatList.m_hWnd));
  EXPECT_EQ(Name(), CStringW(u"C"));
  Reload(panel);
  EXPECT_EQ(Text(panel.nameEdit), CStringW(u"C"));
  // The mode combo stores the model's mode value, not the row.
  panel.modeCombo.SetCurSel(3);
  panel.modeCombo.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(static_cast<int>(priv->nFormatMode), 3);
  Reload(panel);
  EXPECT_EQ(Name(), CStringW(u""));
}

TEST_F(MultiFormatMode, RecallIsOfferedOnlyWhileFormatsAreStoredAndComesBack) {
  priv->nFormatMode = 1;
  SetName(u"Old");
  CDrvMultiFormatMode panel(dev.get());
  ASSERT_TRUE(Make(panel));
  EXPECT_EQ(ComboModes(panel), (std::vector<int>{0, 2, 3, 4}));
  EXPECT_EQ(Name(), CStringW(u""));
  EXPECT_EQ(panel.modeCombo.GetCurSel(), -1);  // a stored mode 1 shows no mode
  // The page's stored-formats command, a child of the page, changed the formats.
  AddFormat(u"Shipping", 7);
  CButton command;
  ASSERT_TRUE(command.Create(u"", WS_CHILD, CRect(0, 0, 1, 1), &host, IDC_FORMATS));
  panel.SendMessage(WM_CTL_DATACHANGED, 0, reinterpret_cast<LPARAM>(command.m_hWnd));
  EXPECT_EQ(panel.formatList.GetCount(), 1);
  Reload(panel);
  EXPECT_EQ(ComboModes(panel), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(panel.modeCombo.GetCurSel(), 1);
  EXPECT_EQ(Name(), CStringW(u"Shipping"));
  // A notice without a sender refills nothing.
  dev->pPrnProp->Formats.RemoveAll();
  panel.SendMessage(WM_CTL_DATACHANGED, 0, 0);
  EXPECT_EQ(panel.formatList.GetCount(), 1);
  command.DestroyWindow();
}

TEST_F(MultiFormatMode, ANameWithoutTerminatorIsCutTo31Characters) {
  priv->nFormatMode = 2;
  SetName(std::u16string(32, u'n'));  // all 32 characters used
  CDrvMultiFormatMode panel(dev.get());
  ASSERT_TRUE(Make(panel));
  EXPECT_EQ(priv->szFormatName[31], 0);
  EXPECT_EQ(Name().GetLength(), 31);
  EXPECT_EQ(Text(panel.nameEdit).GetLength(), 31);
}

TEST_F(MultiFormatMode, AReadOnlyDeviceShowsEveryControlDisabled) {
  AddFormat(u"B", 1);
  dev->bReadOnly = 1;
  priv->nFormatMode = 2;
  CDrvMultiFormatMode panel(dev.get());
  ASSERT_TRUE(Make(panel));
  CWnd* all[] = {&panel.modeCombo, &panel.nameEdit, &panel.formatList, &panel.nameLabel, &panel.listLabel};
  for (CWnd* w : all) EXPECT_FALSE(Enabled(*w)) << w->GetDlgCtrlID();
}

}  // namespace

// The font-cartridge dialog: the model file's cartridges with the stored slots (names matched
// exactly), the selected cartridge's fonts and description, OK storing the cartridges with a slot
// in the reverse of the list order, and stored cartridges the file no longer describes dropped
// with a message that names them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dialogs/DrvFontCartridgesDlg.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/controls/DialogHostTest.h"
#include "tests/ui/DrvTestDevice.h"

namespace {

// A device whose model file describes three cartridges in two slots.
class CCartridgeDev : public uitest::CRecordingDev {
 public:
  CCartridgeDev() { pModel->nCartridgeSlots = 2; }
  BOOL GetFontCartridge(int n, CStringW& name, CStringW& help) override {
    static const char16_t* kNames[] = {u"Alpha", u"Bravo", u"Charlie"};
    if (n < 0 || n >= 3) return FALSE;
    name = kNames[n];
    help = CStringW(u"Cartridge ") + kNames[n];
    return TRUE;
  }
  BOOL GetCartridgeFontName(int n, int k, CStringW& face) override {
    if (n < 0 || n >= 3 || k < 0 || k > n) return FALSE;
    face = CStringW(u"Face ") + CStringW::FromUtf8(std::to_string(n * 10 + k));
    return TRUE;
  }
};

SPrnFontCartridge Cartridge(const char16_t* name, int slot) {
  SPrnFontCartridge c{};
  c.nSlot = slot;
  for (size_t i = 0; name[i] && i < 31; ++i) c.szName[i] = name[i];
  return c;
}

class FontCartridges : public qvtest::DialogHostTest<> {
 protected:
  CCartridgeDev dev;
};

TEST_F(FontCartridges, SlotsFontsAndTheCartridgesTheFileNoLongerDescribes) {
  CDrvFontCartridgesDlg dlg(&dev, &host);
  dlg.m_copy.AddRecord(Cartridge(u"Bravo", 1));
  dlg.m_copy.AddRecord(Cartridge(u"charlie", 0));  // the file's name differs in case
  dlg.m_copy.AddRecord(Cartridge(u"Old One", 0));
  std::vector<int> slots;
  CStringW description;
  int fonts = 0;
  QvScriptIdle([&] {
    for (int i = 0; i < dlg.list.GetCount(); ++i) slots.push_back(dlg.list.GetRow(i)->nSlot);
    dlg.list.SetCurSel(2);
    dlg.OnCartridgeSelChange();
    dlg.description.GetWindowText(description);
    fonts = dlg.fontList.GetCount();
    if (const char* d = std::getenv("QV_UI_PICTURES")) QvRenderWindow(dlg.m_hWnd, (std::string(d) + "/font-cartridges.png").c_str());
    // Alpha into the free slot 0.
    dlg.list.GetRow(0)->nSlot = 0;
    QvInjectClick(dlg.GetDlgItem(IDOK)->m_hWnd);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(slots, (std::vector<int>{-1, 1, -1}));
  EXPECT_EQ(description, CStringW(u"Cartridge Charlie"));
  EXPECT_EQ(fonts, 3);
  // The cartridges with a slot, in the reverse of the list order.
  ASSERT_EQ(dlg.m_copy.GetSize(), 2);
  EXPECT_EQ(PrnFieldText(dlg.m_copy[0].szName), CStringW(u"Bravo"));
  EXPECT_EQ(PrnFieldText(dlg.m_copy[1].szName), CStringW(u"Alpha"));
  EXPECT_EQ(dlg.m_copy.bSaved, 0);
  ASSERT_EQ(QvMessageBoxLog().size(), 1u);
  EXPECT_EQ(QvMessageBoxLog()[0].text,
            u"These cartridges are no longer described for this printer and were removed: charlie, Old One");
}

TEST_F(FontCartridges, CancelKeepsTheCopyAndSaysNothing) {
  CDrvFontCartridgesDlg dlg(&dev, &host);
  dlg.m_copy.AddRecord(Cartridge(u"Old One", 0));
  QvScriptIdle([&] { QvInjectClick(dlg.GetDlgItem(IDCANCEL)->m_hWnd); });
  ASSERT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_copy.GetSize(), 1);
  EXPECT_TRUE(QvMessageBoxLog().empty());
}

}  // namespace

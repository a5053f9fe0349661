// The driver's page base on a small page host (the page window made as a child dialog from a
// blank template, then CallInitDialog, as the sheet's page procedure does): every change
// validating and reloading the page, the length unit set process-wide, OK's 0.1 mm mirrors,
// Apply saving only the unsaved collections, read-only pages, and the copies edit's spin.
#include <gtest/gtest.h>

#include "controls/CtlBitmap.h"
#include "controls/CtlVal.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/ModelDescriptor.h"
#include "resources/ResourceIds.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvTestDevice.h"
#include "ui/DrvLayout.h"
#include "ui/DrvPropertyPage.h"
#include "ui/DrvSimplePanels.h"
#include "util/WindowHelpers.h"
#include "util/LibraryFont.h"

namespace {

using namespace drvlayout;

// A page whose builder the test gives.
class CTestPage : public CDrvPropertyPage {
 public:
  explicit CTestPage(CDev* dev) : CDrvPropertyPage(dev, 300, 0) {}
  BOOL BuildPage() override {
    if (build) build(*this);
    return TRUE;
  }
  std::function<void(CTestPage&)> build;
};

// The host stands for the sheet: the page's window is a child dialog of the blank page template
// (252 x 217 units), given to the page object at its first message and initialised through
// CallInitDialog.
class PageHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(300, 260, false));
    InitCtlDlgTemplate(blank, WS_CHILD | WS_VISIBLE | WS_BORDER | DS_3DLOOK, CSize(252, 217));
    savedUnits = {g_ctlCurUnit[CTL_UNIT_LENGTH], g_ctlCurUnit[CTL_UNIT_SPEED], g_ctlUnitDecimals[CTL_UNIT_LENGTH],
                  g_ctlUnitDecimals[CTL_UNIT_SPEED]};
  }
  void TearDown() override {
    host.DestroyWindow();
    g_ctlCurUnit[CTL_UNIT_LENGTH] = savedUnits[0], g_ctlCurUnit[CTL_UNIT_SPEED] = savedUnits[1];
    g_ctlUnitDecimals[CTL_UNIT_LENGTH] = savedUnits[2], g_ctlUnitDecimals[CTL_UNIT_SPEED] = savedUnits[3];
  }
  static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* page = reinterpret_cast<CTestPage*>(lParam);
    if (page->m_hWnd) return FALSE;
    page->SubclassWindow(window);
    return page->CallInitDialog();
  }
  void Show(CTestPage& page) {
    ASSERT_TRUE(::CreateDialogIndirectParamW(nullptr, &blank.header, host.m_hWnd, &PageProc,
                                             reinterpret_cast<LPARAM>(&page)));
    ASSERT_TRUE(page.m_hWnd);
  }
  SDrvPrivateDevMode& Priv() { return *DevModePrivate(dev.pDevMode.get()); }
  DEVMODEW& Public() { return *reinterpret_cast<DEVMODEW*>(dev.pDevMode.get()); }
  static CStringW Text(CWnd* w) {
    CStringW t;
    w->GetWindowText(t);
    return t;
  }

  qvtest::ResourceModule resources;
  ctltest::CHostDialog host;
  SCtlDlgTemplate blank{};
  uitest::CRecordingDev dev;
  std::array<int, 4> savedUnits{};
};

TEST_F(PageHost, AnyChangeValidatesTheDeviceModeAndReloadsEveryControl) {
  int flag = 0;
  CTestPage page(&dev);
  page.build = [&](CTestPage& p) {
    EXPECT_TRUE(p.AddCheckBox(CCtlVal(&flag), IDC_OPTIMIZE_GRAPHICS, 0, 197, kPanelStyle, {P, 0, 7}, {P, 1, 7},
                              {P, 2, -7}, {S, 1, 18}, 100));
    EXPECT_TRUE(p.AddEdit(CCtlVal(&dev.clamped), IDC_COPIES, 0, 129, kPanelStyle, {P, 0, 7}, {PREV, 3, 0}, {P, 2, -7},
                          {S, 1, 18}, 100, 60, FALSE, 0, 0));
  };
  Show(page);
  ASSERT_EQ(page.GetControlCount(), 2u);
  auto* box = static_cast<CDrvCheckBox*>(page.GetControl(0));
  auto* edit = static_cast<CDrvEdit*>(page.GetControl(1));
  EXPECT_EQ(dev.validations, 1);
  EXPECT_EQ(reinterpret_cast<HFONT>(page.SendMessage(WM_GETFONT)), GetLibraryFontHandle());
  // The edit's value is changed behind its back; the validation brings it to 10 and the page's
  // reload after the check box's change shows it.
  dev.clamped = 25;
  QvInjectClick(box->m_button.m_hWnd);
  AfxPumpMessages();
  EXPECT_EQ(flag, 1);
  EXPECT_GE(dev.validations, 2);
  EXPECT_EQ(Text(&edit->m_edit), u"10");
  // The help file reaches a panel's children through the panel.
  WCHAR buffer[1024] = {};
  edit->SendMessage(WM_CTL_GETHELPFILE, 1024, reinterpret_cast<LPARAM>(buffer));
  EXPECT_EQ(CStringW(buffer), dev.helpFile);
}

// A change the page stores outside the device mode (the printer settings an execute-after-print
// panel edits) enables the sheet's Apply as a changed device-mode byte does.
TEST_F(PageHost, AStoredChangeOfThePrinterSettingsMarksThePageChanged) {
  dev.pPrnProp->ExecuteAfterPrint = 0;
  CTestPage page(&dev);
  page.build = [&](CTestPage& p) {
    EXPECT_TRUE(p.AddExecAfterPrint(910, 0, kPanelStyle, {P, 0, 7}, {P, 1, 7}, {P, 2, -7}, {S, 1, 64}));
  };
  Show(page);
  EXPECT_FALSE(page.IsModified());
  CWnd* panel = page.GetDlgItem(910);
  ASSERT_TRUE(panel);
  CWnd* switchBox = panel->GetDlgItem(IDC_EXEC_ENABLE);
  ASSERT_TRUE(switchBox);
  QvInjectClick(switchBox->m_hWnd);
  AfxPumpMessages();
  EXPECT_EQ(dev.pPrnProp->ExecuteAfterPrint, 1);
  EXPECT_TRUE(page.IsModified());
}

TEST_F(PageHost, TheUnitChoiceIsAppliedProcessWide) {
  Priv().nLengthUnit = 1;
  CTestPage page(&dev);
  page.build = [](CTestPage& p) {
    EXPECT_TRUE(p.AddUnits(IDC_LENGTH_UNIT, 47, 240, kPanelStyle, {P, 0, 7}, {P, 1, 7}, {P, 2, -7}, {S, 1, 18}, 100));
  };
  Show(page);
  auto* units = static_cast<CDrvTextOptions*>(page.GetControl(0));
  CCtlComboBox* combo = units->GetComboBox();
  ASSERT_EQ(combo->GetCount(), 3);
  EXPECT_EQ(combo->GetCurSel(), 0);
  // The user picks the second entry: the device mode takes 2 (cm) and the units follow at once.
  combo->SetCurSel(1);
  units->SendMessage(WM_COMMAND, MAKEWPARAM(combo->GetDlgCtrlID(), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->m_hWnd));
  AfxPumpMessages();
  EXPECT_EQ(static_cast<int>(Priv().nLengthUnit), 2);
  EXPECT_EQ(g_ctlCurUnit[CTL_UNIT_LENGTH], 2);
  EXPECT_EQ(g_ctlCurUnit[CTL_UNIT_SPEED], 7);
  // Each choice, and the choices outside 1..3 that leave the units as they were.
  const struct {
    int choice, length, speed, lengthDecimals, speedDecimals;
  } cases[] = {{1, 1, 6, 2, -1}, {3, 3, 8, 3, 0}, {0, 3, 8, 3, 0}, {4, 3, 8, 3, 0}, {2, 2, 7, 3, 0}, {-1, 2, 7, 3, 0}};
  for (const auto& c : cases) {
    Priv().nLengthUnit = c.choice;
    EXPECT_EQ(page.OnSetActive(), TRUE);
    EXPECT_EQ(g_ctlCurUnit[CTL_UNIT_LENGTH], c.length) << c.choice;
    EXPECT_EQ(g_ctlCurUnit[CTL_UNIT_SPEED], c.speed) << c.choice;
    EXPECT_EQ(g_ctlUnitDecimals[CTL_UNIT_LENGTH], c.lengthDecimals) << c.choice;
    EXPECT_EQ(g_ctlUnitDecimals[CTL_UNIT_SPEED], c.speedDecimals) << c.choice;
  }
}

TEST_F(PageHost, OkMarksTheDeviceChangedAndWritesTheTenthMillimetreMirrors) {
  CTestPage page(&dev);
  Show(page);
  const struct {
    int hundredths, tenths;
  } cases[] = {{1234, 123}, {1235, 124}, {-1235, -124}, {-1234, -123}, {0, 0}, {400000, 32767}, {-400000, -32768}};
  for (const auto& c : cases) {
    dev.bChanged = 0;
    Priv().nLabelGap = c.hundredths;
    Priv().nPrintOffsetX = -c.hundredths;
    Priv().nPrintOffsetY = c.hundredths;
    page.OnOK();
    EXPECT_EQ(dev.bChanged, 1);
    EXPECT_EQ(static_cast<int>(Priv().sLabelGap10), c.tenths) << c.hundredths;
    EXPECT_EQ(static_cast<int>(Priv().sPrintOffsetX10), c.tenths == -32768 ? 32767 : c.tenths == 32767 ? -32768 : -c.tenths)
        << c.hundredths;
    EXPECT_EQ(static_cast<int>(Priv().sPrintOffsetY10), c.tenths) << c.hundredths;
  }
}

TEST_F(PageHost, ApplySavesOnlyTheUnsavedCollectionsOnce) {
  CTestPage page(&dev);
  Show(page);
  SPrnProp& prop = *dev.pPrnProp;
  prop.SoftFonts.bSaved = 1, prop.Formats.bSaved = 0, prop.Pictures.bSaved = 1;
  EXPECT_TRUE(page.OnApply());
  EXPECT_EQ(dev.accesses, 1);
  EXPECT_EQ(dev.written, std::vector<CStringW>{u"Formats"});
  EXPECT_EQ(dev.bChanged, 1);  // Apply accepts the page as OK does
  // Everything saved now: a second Apply opens no access and writes nothing.
  EXPECT_TRUE(page.OnApply());
  EXPECT_EQ(dev.accesses, 1);
  EXPECT_EQ(dev.written.size(), 1u);
  // A page shown for the first time after an Apply keeps the changed mark.
  CTestPage later(&dev);
  Show(later);
  EXPECT_EQ(dev.bChanged, 1);
}

TEST_F(PageHost, OnAReadOnlyPageButtonsAreDisabledUnlessForced) {
  for (int readOnly : {0, 1}) {
    dev.bReadOnly = readOnly;
    CTestPage page(&dev);
    page.build = [](CTestPage& p) {
      EXPECT_TRUE(p.AddLayoutAnchor({P, 0, 7}, {P, 1, 7}, {P, 2, -7}, {S, 1, 0}));
      for (UINT id : {IDC_FONT_MAPPING, IDC_BARCODE_FONTS, IDC_DATE_FONTS})
        EXPECT_TRUE(p.AddButton(id, 10, 152, kButtonStyle, {PREV, 0, 0}, {PREV, 3, 7}, {S, 0, 150}, {S, 1, 14}));
      EXPECT_TRUE(p.AddButton(IDC_ABOUT, 29, 100, kButtonStyle, {CTL_REF_PREFSIZE, 50, 999}, {S, 3, -14}, {P, 2, -7},
                              {P, 3, -7}));
      p.ForceEnableControls({IDC_FONT_MAPPING, IDC_ABOUT, 0, IDC_DATE_FONTS});
    };
    Show(page);
    const struct {
      int id;
      bool enabled;
    } cases[] = {{IDC_FONT_MAPPING, true}, {IDC_BARCODE_FONTS, !readOnly}, {IDC_DATE_FONTS, !readOnly},
                 {IDC_ABOUT, true}};
    for (const auto& c : cases) {
      CWnd* button = page.GetDlgItem(c.id);
      ASSERT_TRUE(button) << c.id;
      EXPECT_EQ(button->IsWindowEnabled() != FALSE, c.enabled) << c.id << " read-only " << readOnly;
    }
    // EnableControl does not enable on a read-only page.
    page.EnableControl(TRUE, TRUE, page.GetDlgItem(IDC_BARCODE_FONTS), nullptr);
    EXPECT_EQ(page.GetDlgItem(IDC_BARCODE_FONTS)->IsWindowEnabled() != FALSE, !readOnly);
    // The buttons hang under the anchor, which is hidden and disabled.
    CWnd* anchor = page.GetControl(0);
    EXPECT_FALSE(anchor->IsWindowVisible());
    EXPECT_EQ(ctltest::DluRect(page.GetDlgItem(IDC_FONT_MAPPING)).left, 7);
    EXPECT_EQ(ctltest::DluRect(page.GetDlgItem(IDC_FONT_MAPPING)).top, 14);
    page.DestroyWindow();
  }
}

TEST_F(PageHost, TheCopiesSpinRunsFromOneToTheModelsMaximumAndWraps) {
  const int most = dev.pModel->nMaxCopies;
  ASSERT_GT(most, 1);
  Public().dmCopies = static_cast<short>(most);
  CTestPage page(&dev);
  page.build = [&](CTestPage& p) {
    EXPECT_TRUE(p.AddEdit(CCtlVal(&Public().dmCopies), IDC_COPIES, 31, 129, kPanelStyle, {P, 0, 7}, {P, 1, 7},
                          {P, 2, -7}, {S, 1, 18}, 100, 60, TRUE, 1, most));
  };
  Show(page);
  auto* copies = static_cast<CDrvEdit*>(page.GetControl(0));
  ASSERT_TRUE(copies->m_spin.m_hWnd);
  int lo = 0, hi = 0;
  copies->m_spin.SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, most);
  auto step = [&](bool up) {
    CRect r;
    copies->m_spin.GetClientRect(&r);
    const LPARAM at = MAKELPARAM(1, up ? 1 : r.bottom - 2);
    copies->m_spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    copies->m_spin.SendMessage(WM_LBUTTONUP, 0, at);
    copies->m_edit.SendMessage(WM_CTL_STORE);
    AfxPumpMessages();
  };
  step(true);
  EXPECT_EQ(Public().dmCopies, 1);
  step(false);
  EXPECT_EQ(Public().dmCopies, most);  // written without a thousands separator, read back whole
  step(false);
  EXPECT_EQ(Public().dmCopies, most - 1);
}

// The black pixels of the preview's picture.
int BlackPixels(const CDibImage& image) {
  int black = 0;
  for (int y = 0; y < std::abs(image.GetHeight()); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) black += image.GetPixel(y, x) == 0;
  return black;
}

TEST_F(PageHost, TheHalftonePreviewFollowsActivationAndTheBrightness) {
  Public().dmDitherType = 3;  // patterned
  Priv().nHalftonePattern = 1;
  Priv().nBrightness = 0;
  CTestPage page(&dev);
  page.build = [&](CTestPage& p) {
    EXPECT_TRUE(p.AddHalftoneBitmap(CCtlVal(), IDC_HALFTONE_PREVIEW, 140, 160, 0, {P, 0, 7}, {P, 1, 7}, {P, 2, -7},
                                    {S, 1, 120}));
    EXPECT_TRUE(p.AddHalfTone(IDC_HALFTONE, 164, kPanelStyle, {P, 0, 7}, {PREV, 3, 0}, {P, 2, -7}, {S, 1, 60}));
    void* brightness = &Priv().nBrightness;
    EXPECT_TRUE(p.AddSlider(CCtlVal(static_cast<int*>(brightness)), IDC_BRIGHTNESS, 30, 128, kPanelStyle, {P, 0, 7},
                            {PREV, 3, 0}, {P, 2, -7}, {S, 1, 22}, 100));
  };
  Show(page);
  auto* preview = dynamic_cast<CCtlHalftoneBitmap*>(page.GetDlgItem(IDC_HALFTONE_PREVIEW));
  ASSERT_TRUE(preview);
  ASSERT_FALSE(preview->source.IsEmpty());
  ASSERT_FALSE(preview->display.IsEmpty());
  EXPECT_FALSE(preview->GetStyle() & WS_TABSTOP);
  EXPECT_EQ(BlackPixels(preview->display), 0);  // nothing rendered before the page is shown
  page.OnSetActive();
  const int atZero = BlackPixels(preview->display);
  EXPECT_GT(atZero, 0);
  // The user drags the brightness up: the preview is rendered again, lighter.
  auto* slider = static_cast<CDrvSlider*>(page.GetDlgItem(IDC_BRIGHTNESS));
  slider->m_slider.SendMessage(TBM_SETPOS, TRUE, 80);
  slider->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 80), reinterpret_cast<LPARAM>(slider->m_slider.m_hWnd));
  AfxPumpMessages();
  EXPECT_EQ(static_cast<int>(Priv().nBrightness), 80);
  EXPECT_LT(BlackPixels(preview->display), atZero);
}

TEST_F(PageHost, TheFurtherFactoriesMakeTheirControlsDisabledOnAReadOnlyDevice) {
  int option = 0, bound = 0;
  for (int readOnly : {0, 1}) {
    dev.bReadOnly = readOnly;
    CTestPage page(&dev);
    page.build = [&](CTestPage& p) {
      const SCtlEdge l{P, 0, 7}, t{PREV, 3, 2}, r{P, 2, -7};
      EXPECT_TRUE(p.AddLayoutAnchor(l, {P, 1, 7}, r, {S, 1, 0}));
      EXPECT_TRUE(p.AddStatic(901, 17, 0, 0x50020000, l, t, r, {S, 1, 10}));
      EXPECT_TRUE(p.AddBitmap(CCtlVal(&bound), 902, 144, 0, 0x50000000, l, t, {S, 0, 12}, {S, 1, 12}, 8));
      EXPECT_TRUE(p.AddEditTextOptions(CCtlVal(&bound), 903, 20, 0, kPanelStyle, l, t, r, {S, 1, 18}, 60, 46, nullptr,
                                       nullptr));
      EXPECT_TRUE(
          p.AddEditWithOption(CCtlVal(&bound), 904, 21, 0, kPanelStyle, l, t, r, {S, 1, 18}, 60, 40, &option, 4));
      EXPECT_TRUE(p.AddSelectLabel(905, 212, kPanelStyle, l, t, r, {S, 1, 60}));
      EXPECT_TRUE(p.AddSelectLabelSize(906, 216, kPanelStyle, l, t, r, {S, 1, 48}));
      EXPECT_TRUE(p.AddCorrection(907, 130, kPanelStyle, l, t, r, {S, 1, 34}));
      EXPECT_TRUE(p.AddMultiFormatMode(908, 195, kPanelStyle, l, t, r, {S, 1, 80}));
      EXPECT_TRUE(p.AddPropListBox(909, 0, 0x50A10051, l, t, r, {S, 1, 30}));
      EXPECT_TRUE(p.AddExecAfterPrint(910, 0, kPanelStyle, l, t, r, {S, 1, 50}));
      EXPECT_TRUE(p.AddResolution(911, 20, 0, kPanelStyle, l, t, r, {S, 1, 18}, 60));
      EXPECT_TRUE(p.AddMediaType(912, 21, 0, kPanelStyle, l, t, r, {S, 1, 18}, 60));
      EXPECT_TRUE(p.AddDrvPropListBox(913, 0, 0x50A10051, l, t, r, {S, 1, 30}));
    };
    Show(page);
    const struct {
      int id;
      const char* kind;
    } made[] = {{901, "CCtlStatic"},         {902, "CCtlBitmap"},          {903, "CDrvEditTextOptions"},
                {904, "CDrvEditWithOption"}, {905, "CDrvSelectLabel"},     {906, "CDrvSelectLabelSize"},
                {907, "CDrvCorrection"},     {908, "CDrvMultiFormatMode"}, {909, "CCtlPropListBox"},
                {910, "CDrvExecAfterPrint"}, {911, "CDrvTextOptions"},     {912, "CDrvTextOptions"},
                {913, "CCtlDrvPropListBox"}};
    for (const auto& m : made) {
      CWnd* w = page.GetDlgItem(m.id);
      ASSERT_TRUE(w) << m.id;
      EXPECT_TRUE(IsKindOfByName(w->GetRuntimeClass(), m.kind)) << m.id;
      // The picture takes no input in any case; everything else is disabled only read-only.
      EXPECT_EQ(w->IsWindowEnabled() != FALSE, !readOnly && m.id != 902) << m.id << " read-only " << readOnly;
    }
    EXPECT_EQ(page.GetDlgItem(902)->GetStyle(), 0x58020000u);
    // The media-type choice is the media-type combo with its pictures.
    auto* media = dynamic_cast<CDrvTextOptions*>(page.GetDlgItem(912));
    ASSERT_TRUE(media && media->GetComboBox());
    EXPECT_TRUE(IsKindOfByName(media->GetComboBox()->GetRuntimeClass(), "CCtlMediaTypeComboBox"));
    page.DestroyWindow();
  }
}

TEST_F(PageHost, TheResolutionChoiceKeepsItsIdsAfterTheModelsTableIsGone) {
  auto table = std::make_unique<SResolutionEntry[]>(2);
  table[0].nId = 203;
  table[1].nId = 300;
  dev.pModel->pResolutions = table.get();
  dev.pModel->nResolutions = 2;
  dev.pModel->nResolutionTextList = 46;  // any list of at least two entries
  Public().dmPrintQuality = 300;
  CTestPage page(&dev);
  page.build = [](CTestPage& p) {
    EXPECT_TRUE(p.AddResolution(450, 20, 0, kPanelStyle, {P, 0, 7}, {P, 1, 7}, {P, 2, -7}, {S, 1, 18}, 60));
  };
  Show(page);
  auto* panel = dynamic_cast<CDrvTextOptions*>(page.GetDlgItem(450));
  ASSERT_TRUE(panel);
  CCtlComboBox* combo = panel->GetComboBox();
  ASSERT_EQ(combo->GetCount(), 2);
  EXPECT_EQ(combo->GetCurSel(), 1);
  // The model's table goes (the device's copy of the model is replaced); the combo's items are
  // made again from the page's own table.
  std::fill_n(reinterpret_cast<BYTE*>(table.get()), 2 * sizeof(SResolutionEntry), 0xEE);
  table.reset();
  dev.pModel->pResolutions = nullptr;
  combo->FillItems();
  ASSERT_EQ(combo->GetCount(), 2);
  EXPECT_EQ(combo->GetItemData(0), 203u);
  EXPECT_EQ(combo->GetItemData(1), 300u);
  combo->SetCurSel(0);
  combo->SendMessage(WM_CTL_STORE);
  EXPECT_EQ(Public().dmPrintQuality, 203);
}

}  // namespace

// The font-mapping dialog: rows of the installed faces with their stored printer fonts, the
// printer font chosen by its whole name before a prefix, device fonts that only begin another's
// name kept, and OK keeping the mappings of faces that are not installed now.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "dialogs/DrvFontMappingDlg.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvTestDevice.h"

namespace {

class CMappingDev : public uitest::CRecordingDev {
 public:
  BOOL GetDeviceFontName(int n, CStringW& face) override {
    static const char16_t* kFonts[] = {u"Arial Black", u"Arial", u"Font 0"};
    if (n < 0 || n >= 3) return FALSE;
    face = kFonts[n];
    return TRUE;
  }
  // Every face is mappable here, whatever the fonts of the machine.
  BOOL IsFontMappable(const LOGFONTW&, const TEXTMETRICW&, int) override { return TRUE; }
};

template <size_t N>
void SetField(WCHAR (&field)[N], const CStringW& text) {
  for (size_t i = 0; i < N; ++i) field[i] = i < static_cast<size_t>(text.GetLength()) ? text[static_cast<int>(i)] : 0;
  field[N - 1] = 0;
}

class FontMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(400, 300));
  }
  void TearDown() override {
    QvClearIdleScript();
    host.DestroyWindow();
  }
  qvtest::ResourceModule resources;
  ctltest::CHostDialog host;
  CMappingDev dev;
};

TEST_F(FontMapping, MappingsAreChosenByWholeNamesAndKeptForFacesNotInstalled) {
  CDrvFontMappingDlg dlg(&dev, &host);
  SPrnFontMap gone{};
  SetField(gone.szWinFace, u"No Such Face");
  SetField(gone.szPrinterFont, u"Font 0");
  dlg.m_copy.AddRecord(gone);
  CStringW firstFace;
  CStringW chosen;
  int entries = 0;
  QvScriptIdle([&] {
    entries = dlg.fontCombo.GetCount();
    ASSERT_GT(dlg.list.GetCount(), 0) << "no installed face";
    SCtlFontMapRow* row = dlg.list.GetRow(0);
    firstFace = PrnFieldText(row->map.szWinFace);
    SetField(row->map.szPrinterFont, u"Arial");
    dlg.list.SetCurSel(0);
    dlg.OnFontSelChange();
    dlg.fontCombo.GetLBText(dlg.fontCombo.GetCurSel(), chosen);
    if (const char* d = std::getenv("QV_UI_PICTURES")) QvRenderWindow(dlg.m_hWnd, (std::string(d) + "/font-mapping.png").c_str());
    QvInjectClick(dlg.GetDlgItem(IDOK)->m_hWnd);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(entries, 4);  // the empty entry and all three fonts: "Arial" only begins "Arial Black"
  EXPECT_EQ(chosen, CStringW(u"Arial"));
  bool keptGone = false, mapped = false;
  for (int i = 0; i < dlg.m_copy.GetSize(); ++i) {
    const CStringW face = PrnFieldText(dlg.m_copy[i].szWinFace);
    keptGone = keptGone || (face == u"No Such Face" && PrnFieldText(dlg.m_copy[i].szPrinterFont) == u"Font 0");
    mapped = mapped || (face == firstFace && PrnFieldText(dlg.m_copy[i].szPrinterFont) == u"Arial");
  }
  EXPECT_TRUE(keptGone);
  EXPECT_TRUE(mapped);
  EXPECT_EQ(dlg.m_copy.bSaved, 0);
}

// A face the printer has as a soft font, or is to get as one, prints as that font: it is not
// offered for mapping. A soft font only marked for removal, or known nowhere, leaves its face in.
TEST_F(FontMapping, TheFacesOfSoftFontsOnOrForThePrinterAreNotOffered) {
  struct SCase {
    const char16_t* face;
    int flags;
    bool offered;
  };
  const SCase cases[] = {{u"DejaVu Sans", SOFTFONT_ON_PRINTER, false},
                         {u"dejavu serif", SOFTFONT_PENDING, false},
                         {u"DejaVu Sans Mono", SOFTFONT_ON_PRINTER | SOFTFONT_DELETE, false},
                         {u"Liberation Sans", SOFTFONT_DELETE, true},
                         {u"Liberation Serif", 0, true}};
  CPrnSoftFonts& soft = dev.pPrnProp->SoftFonts;
  for (const SCase& c : cases) {
    SPrnSoftFont f{};
    f.nFlags = c.flags;
    SetField(f.lf.lfFaceName, c.face);
    soft.AddRecord(f);
  }
  CDrvFontMappingDlg dlg(&dev, &host);
  std::vector<CStringW> faces;
  QvScriptIdle([&] {
    for (int i = 0; i < dlg.list.GetCount(); ++i) faces.push_back(PrnFieldText(dlg.list.GetRow(i)->map.szWinFace));
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  for (const SCase& c : cases) {
    const bool listed = std::any_of(faces.begin(), faces.end(), [&](const CStringW& f) { return f.CompareNoCase(c.face) == 0; });
    EXPECT_EQ(listed, c.offered) << CStringW(c.face).ToUtf8();
  }
}

}  // namespace

// The font-mapping dialog.
#include "dialogs/DrvFontMappingDlg.h"

#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/PrnProp.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"

// Pairs screen font families with printer fonts and hands the pairs back through m_copy.
// OnInitDialog enumerates the families, and AddFamilyRow makes a row for each one that can be
// mapped, filled from the stored mapping; m_rows owns the rows and the list refers to them by
// address. Selecting a row shows its printer font in the combo, and choosing in the combo writes
// into the row alone. OnOK merges the rows with the stored mappings that had no row, so Cancel
// leaves m_copy untouched.
IMPLEMENT_DYNAMIC(CDrvFontMappingDlg, CDrvDialog)

namespace {
using namespace drvlayout;
}  // namespace

BEGIN_MESSAGE_MAP(CDrvFontMappingDlg, CDrvDialog)
  ON_WM_DESTROY()
  ON_CONTROL(LBN_SELCHANGE, IDC_MAPPING_LIST, OnFontSelChange)
  ON_CONTROL(CBN_SELCHANGE, IDC_MAPPING_FONT, OnPrinterFontSelChange)
END_MESSAGE_MAP()

CDrvFontMappingDlg::CDrvFontMappingDlg(CDev* device, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(230, 160), IDS_MAPPING_TITLE, parent) {}

CDrvFontMappingDlg::~CDrvFontMappingDlg() = default;

// The entries lean on their neighbours through PREV and NEXT, so their order in the array is part
// of the layout.
BOOL CDrvFontMappingDlg::CreateControls() {
  for (CWnd* w : {static_cast<CWnd*>(&faceLabel), static_cast<CWnd*>(&fontLabel), static_cast<CWnd*>(&list),
                  static_cast<CWnd*>(&chooseLabel), static_cast<CWnd*>(&fontCombo), static_cast<CWnd*>(&cancelButton),
                  static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&faceLabel).Style(kLabelStyle).Id(IDC_MAPPING_FACE_HEADER).Text(IDS_MAPPING_FACE_HEADER)
          .Help(IDH_MAPPING_LIST).Left(P, L, 7).Top(P, T, 7).Right(PM, -14, 500).Bottom(S, T, 10),
      SCtlCreateDat::Of(&fontLabel).Style(kLabelStyle).Id(IDC_MAPPING_FONT_HEADER).Text(IDS_MAPPING_FONT_HEADER)
          .Help(IDH_MAPPING_LIST).Left(PREV, R, 0).Top(PREV, T, 0).Right(P, R, -7).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&list).Style(kMappingListStyle).Id(IDC_MAPPING_LIST).Help(IDH_MAPPING_LIST)
          .Left(P, L, 7).Top(PREV, B, 2).Right(P, R, -7).Bottom(NEXT, T, -7),
      SCtlCreateDat::Of(&chooseLabel).Style(kLabelStyle).Id(IDC_MAPPING_CHOOSE_LABEL).Text(IDS_MAPPING_CHOOSE_LABEL)
          .Help(IDH_MAPPING_FONT).Left(PREV, L, 0).Top(S, B, -10).Right(PREV, R, 0).Bottom(NEXT, T, -2),
      SCtlCreateDat::Of(&fontCombo).Style(kSortedDropListStyle).Id(IDC_MAPPING_FONT).Help(IDH_MAPPING_FONT)
          .Left(PREV, L, 0).Top(S, B, -12).Right(PREV, R, 0).Bottom(NEXT, T, -7),
      SCtlCreateDat::Of(&cancelButton).Style(kButtonStyle).Id(IDCANCEL).Text(IDS_CANCEL).Help(IDH_CANCEL)
          .Left(S, R, -50).Top(NEXT, T, 0).Right(NEXT, L, -3).Bottom(NEXT, B, 0),
      SCtlCreateDat::Of(&okButton).Style(kDefButtonStyle).Id(IDOK).Text(IDS_OK).Help(IDH_OK)
          .Left(S, R, -50).Top(S, B, -14).Right(P, R, -7).Bottom(P, B, -7),
  };
  if (!AddControls(dats)) return FALSE;
  ForceEnableControls({IDC_MAPPING_LIST, IDCANCEL});
  return TRUE;
}

// The combo must be filled before OnFontSelChange, which searches it. That call is made by hand
// because selecting a row from code sends no LBN_SELCHANGE.
BOOL CDrvFontMappingDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  list.SendMessage(WM_SETREDRAW, FALSE, 0);
  list.ResetContent();
  DrvEnumScreenFontFamilies(*this, &CDrvFontMappingDlg::AddFamilyRow);
  list.SendMessage(WM_SETREDRAW, TRUE, 0);
  list.Invalidate();
  FillPrinterFonts();
  list.SetCurSel(0);
  OnFontSelChange();
  return result;
}

// Called once per enumerated family. Every path returns TRUE, as a font enumeration callback does
// to go on, so a skipped family does not cut the list short.
BOOL CDrvFontMappingDlg::AddFamilyRow(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type) {
  if (!lf || !tm) return TRUE;
  const CStringW face = PrnFieldText(lf->lfFaceName);
  const CPrnSoftFonts& soft = m_pDevice->pPrnProp->SoftFonts;
  // A face that is also a soft font on the printer, or one pending, gets no row. Either flag is
  // enough, and case does not count.
  for (int i = 0; i < soft.GetSize(); ++i)
    if ((soft[i].nFlags & (SOFTFONT_ON_PRINTER | SOFTFONT_PENDING)) && PrnFieldText(soft[i].lf.lfFaceName).CompareNoCase(face) == 0)
      return TRUE;
  if (!m_pDevice->IsFontMappable(*lf, *tm, static_cast<int>(type))) return TRUE;
  auto row = std::make_unique<SCtlFontMapRow>();
  *row = SCtlFontMapRow{};
  CopyTextField(row->map.szWinFace, 32, face.GetString());
  // The first stored mapping of this face wins; without one the printer font stays empty.
  for (int i = 0; i < m_copy.GetSize(); ++i) {
    if (PrnFieldText(m_copy[i].szWinFace).CompareNoCase(face) == 0) {
      CopyTextField(row->map.szPrinterFont, 32, PrnFieldText(m_copy[i].szPrinterFont).GetString());
      break;
    }
  }
  const CStringW mapped = PrnFieldText(row->map.szPrinterFont);
  // bFontFound is set only if the device still offers a font of exactly this name, case included.
  // A stored name that is gone keeps its text with the flag at 0.
  if (!mapped.IsEmpty()) {
    CStringW name;
    for (int n = 0; m_pDevice->GetDeviceFontName(n, name); ++n)
      if (name == mapped) row->bFontFound = 1;
  }
  // The row is complete before its address goes to the list in place of a string. m_rows takes it
  // over only if the list accepted it; otherwise it is freed on return.
  if (list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.get())) >= 0) m_rows.push_back(std::move(row));
  return TRUE;
}

void CDrvFontMappingDlg::FillPrinterFonts() {
  fontCombo.SendMessage(WM_SETREDRAW, FALSE, 0);
  fontCombo.ResetContent();
  // The empty entry stands for no mapping. OnFontSelChange relies on it being at index 0.
  fontCombo.InsertString(0, u"");
  CStringW name;
  // A name is left out only when the combo holds that very name: one that merely begins it is
  // another font.
  for (int n = 0; m_pDevice->GetDeviceFontName(n, name); ++n)
    if (fontCombo.SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.GetString())) ==
        CB_ERR)
      fontCombo.AddString(name);
  fontCombo.SendMessage(WM_SETREDRAW, TRUE, 0);
  fontCombo.Invalidate();
}

// Only the combo's selection changes here, never the row: a stored name survives even when the
// combo cannot show it.
void CDrvFontMappingDlg::OnFontSelChange() {
  SCtlFontMapRow* row = list.GetRow(list.GetCurSel());
  if (!row) return;
  const CStringW mapped = PrnFieldText(row->map.szPrinterFont);
  // The whole name first: "Arial" is not "Arial Black".
  LRESULT at = mapped.IsEmpty() ? 0
                                : fontCombo.SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                        reinterpret_cast<LPARAM>(mapped.GetString()));
  // Without an exact match the first entry beginning with the name is shown, so "Arial" can lead
  // to "Arial Black" if no "Arial" exists. Failing that, the empty entry is chosen.
  if (at == CB_ERR)
    at = fontCombo.SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(mapped.GetString()));
  fontCombo.SetCurSel(at == CB_ERR ? 0 : static_cast<int>(at));
}

// Choosing the empty entry writes an empty name, which OnOK takes as no mapping.
void CDrvFontMappingDlg::OnPrinterFontSelChange() {
  SCtlFontMapRow* row = list.GetRow(list.GetCurSel());
  const int entry = fontCombo.GetCurSel();
  if (!row || entry < 0) return;
  CStringW text;
  fontCombo.GetLBText(entry, text);
  CopyTextField(row->map.szPrinterFont, 32, text.GetString());
  // The combo's names come from the device's fonts, so a chosen one counts as found.
  row->bFontFound = 1;
  // The row was changed behind the list's back, so the list has to be told to repaint.
  list.Invalidate();
}

// The new set is built aside, since m_copy is still being read. If A is stored but has no row, B's
// font was cleared and C has one, the result is A, then C.
void CDrvFontMappingDlg::OnOK() {
  CPrnFontMaps result;
  // Stored mappings of faces no row shows: the face is not installed now, or not offered.
  for (int i = 0; i < m_copy.GetSize(); ++i) {
    const CStringW face = PrnFieldText(m_copy[i].szWinFace);
    bool shown = false;
    for (const auto& row : m_rows) shown = shown || PrnFieldText(row->map.szWinFace).CompareNoCase(face) == 0;
    if (!shown) result.AddRecord(m_copy[i]);
  }
  for (int i = 0; i < list.GetCount(); ++i) {
    const SCtlFontMapRow* row = list.GetRow(i);
    // Rows without a printer font are left out, which is how clearing a choice removes a stored
    // mapping.
    if (!row || !row->map.szPrinterFont[0]) continue;
    SPrnFontMap map{};
    CopyTextField(map.szWinFace, 32, PrnFieldText(row->map.szWinFace).GetString());
    CopyTextField(map.szPrinterFont, 32, PrnFieldText(row->map.szPrinterFont).GetString());
    result.AddRecord(map);
  }
  m_copy.RemoveAll();
  for (int i = 0; i < result.GetSize(); ++i) m_copy.AddRecord(result[i]);
  // Marks the copy as not saved, even if the mappings came out the same.
  m_copy.bSaved = 0;
  CDrvDialog::OnOK();
}

void CDrvFontMappingDlg::OnDestroy() {
  // The entries go first, last to first, because they refer to rows that the next statement frees.
  // The list window may not exist if creating the controls failed.
  if (list.m_hWnd)
    for (int i = list.GetCount() - 1; i >= 0; --i) list.DeleteString(static_cast<UINT>(i));
  m_rows.clear();
  Default();
}

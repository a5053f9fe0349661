// The barcode-font dialogs.
#include "dialogs/DrvBarcodeFontsDlg.h"

#include "controls/CtlMessages.h"
#include "driver/Dev.h"
#include "driver/PrnProp.h"
#include "resources/ResourceIds.h"

IMPLEMENT_DYNAMIC(CDrvAddEditBarcodeFontDlg, CDrvDialog)
IMPLEMENT_DYNAMIC(CDrvBarcodeFontsDlg, CDrvObjectListDlg)

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF, PREV = CTL_REF_PREV, PREV2 = CTL_REF_PREV2,
                   NEXT = CTL_REF_NEXT, PREF = CTL_REF_PREFSIZE, PM = CTL_REF_PERMILLE;
constexpr int L = CTL_EDGE_LEFT, T = CTL_EDGE_TOP, R = CTL_EDGE_RIGHT, B = CTL_EDGE_BOTTOM;
constexpr DWORD kLabel = 0x50020000u;
constexpr DWORD kEdit = 0x50810080u;
constexpr DWORD kSortedCombo = 0x50210103u;
constexpr DWORD kCombo = 0x50210003u;
constexpr DWORD kCheck = 0x50010023u;
constexpr DWORD kButton = 0x50010000u;
constexpr DWORD kDefButton = 0x50010001u;
constexpr UINT kMessageCaption = 780;

const SDrvObjectListIds kIds{398, 101, 399, 309, 102, 309, 103, 282, 104, 283, 105, 284, 411};

// The two symbologies with parameters of their own.
constexpr int kQrCode = 54, kPdf417 = 62;

// The parameter combos' item data. QR Code has four error-correction levels: the entries past
// them (item data 5 to 8) are not offered.
const int kQrCorrection[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr int kQrCorrectionOffered = 5;
const int kPdfCompaction[] = {0, 1, 2, 3};
const int kPdfSecurity[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
const int kPdfTruncated[] = {1, 2};

// The ranges a shown number must keep (in the record's units): narrow module 0.010 to 10.000
// mm, ratio 1.000 to 10.000, height 0.01 to 100.00, and the symbols' parameters (QR Code model
// and magnification, PDF417 columns, rows and row height; 0 lets the printer choose).
struct SRange {
  UINT id;
  int min, max;
};
const SRange kRanges[] = {{106, 10, 10000}, {108, 1000, 10000}, {110, 1, 10000}, {116, 0, 2},
                          {118, 0, 10},     {128, 0, 30},       {130, 0, 90},    {132, 0, 255}};

}  // namespace

// ---- The record dialog ----

CDrvAddEditBarcodeFontDlg::CDrvAddEditBarcodeFontDlg(CDev* device, CPrnBarcodeFonts* fonts, BOOL add, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(230, 190), add ? 402 : 403, parent), pFonts(fonts), bAdd(add) {}

BOOL CDrvAddEditBarcodeFontDlg::CreateControls() {
  SPrnBarcodeFont& r = record;
  auto u32 = [](int32_t& field, int decimals = 0, int unit = 0) {
    return CCtlVal(reinterpret_cast<DWORD*>(&field), decimals, unit);
  };
  auto row = [&](CWnd* label, UINT labelId, int text, int help, CWnd* control, UINT id, DWORD style,
                 const CCtlVal& binding, LONGLONG topRef, int topEdge, INT_PTR p0 = 0, const int* table = nullptr,
                 INT_PTR count = 0, int listId = 0) {
    CtlChainOf(label)->AddStandard(TRUE);
    CtlChainOf(control)->AddStandard(TRUE);
    const LONGLONG rightRef = labelId == 101 ? PM : PREV2;
    const int rightOffset = labelId == 101 ? 400 : 0;
    SCtlCreateDat l = SCtlCreateDat::Of(label).Style(kLabel).Id(labelId).Text(text).Help(help)
        .Left(P, L, 7).Top(topRef, topEdge, 7).Right(rightRef, labelId == 101 ? 0 : R, rightOffset).Bottom(S, T, 10);
    SCtlCreateDat c = SCtlCreateDat::Of(control).Bound(binding).Style(style).Id(id).Text(listId).Help(help)
        .Params({p0, reinterpret_cast<INT_PTR>(table), count}).Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, -7)
        .Bottom(S, T, 12);
    return AddControl(l) && AddControl(c);
  };
  BOOL ok = row(&nameLabel, 101, 404, 286, &nameEdit, 102, kEdit, CCtlVal(r.szName, 32), P, T) &&
            row(&typeLabel, 103, 405, 287, &typeCombo, 104, kSortedCombo, u32(r.nType), PREV2, B, 1) &&
            row(&narrowLabel, 105, 406, 288, &narrowEdit, 106, kEdit, u32(r.nNarrow, 3, CTL_UNIT_LENGTH), PREV2, B) &&
            row(&ratioLabel, 107, 407, 289, &ratioEdit, 108, kEdit, u32(r.nRatio, 3), PREV2, B) &&
            row(&heightLabel, 109, 408, 290, &heightEdit, 110, kEdit, u32(r.nHeight, 2), PREV2, B) &&
            // QR Code (type 54) below the height label.
            row(&qrLabels[0], 115, 433, 299, &qrModel, 116, kEdit, CCtlVal(&r.aParam[0]), 109, B) &&
            row(&qrLabels[1], 117, 434, 300, &qrMagnification, 118, kEdit, CCtlVal(&r.aParam[1]), PREV2, B) &&
            row(&qrLabels[2], 119, 438, 304, &qrCorrection, 120, kCombo, CCtlVal(&r.aParam[2]), PREV2, B, 1, kQrCorrection, 9,
                439) &&
            // PDF417 (type 62) below the narrow-module label.
            row(&pdfLabels[0], 121, 440, 305, &pdfCompaction, 122, kCombo, CCtlVal(&r.aParam[0]), 105, B, 1, kPdfCompaction, 4, 441) &&
            row(&pdfLabels[1], 123, 442, 306, &pdfSecurity, 124, kCombo, CCtlVal(&r.aParam[1]), PREV2, B, 1,
                kPdfSecurity, 9, 443) &&
            row(&pdfLabels[2], 125, 444, 307, &pdfTruncated, 126, kCombo, CCtlVal(&r.aParam[2]), PREV2, B, 1, kPdfTruncated, 2, 445) &&
            row(&pdfLabels[3], 127, 435, 301, &pdfColumns, 128, kEdit, CCtlVal(&r.aParam[3]), PREV2, B) &&
            row(&pdfLabels[4], 129, 436, 302, &pdfRows, 130, kEdit, CCtlVal(&r.aParam[4]), PREV2, B) &&
            row(&pdfLabels[5], 131, 437, 303, &pdfRowHeight, 132, kEdit, CCtlVal(&r.aParam[5]), PREV2, B);
  if (!ok) return FALSE;
  for (CWnd* w : {static_cast<CWnd*>(&humanReadable), static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat check = SCtlCreateDat::Of(&humanReadable).Bound(u32(r.bHumanReadable)).Style(kCheck).Id(114).Text(412)
      .Help(292).Left(P, L, 7).Top(109, B, 7).Right(PREV, L, 9).Bottom(S, T, 10);
  SCtlCreateDat cancel = SCtlCreateDat::Of(&cancelButton).Style(kButton).Id(IDCANCEL).Text(IDS_CANCEL).Help(244)
      .Left(PREF, 50, 999).Top(NEXT, T, 0).Right(NEXT, L, -3).Bottom(NEXT, B, 0);
  SCtlCreateDat okDat = SCtlCreateDat::Of(&okButton).Style(kDefButton).Id(IDOK).Text(IDS_OK).Help(245)
      .Left(PREF, 50, 999).Top(S, B, -14).Right(P, R, -7).Bottom(P, B, -7);
  if (!AddControl(check) || !AddControl(cancel) || !AddControl(okDat)) return FALSE;
  ForceEnableControls({IDCANCEL});
  for (int i = qrCorrection.GetCount() - 1; i >= kQrCorrectionOffered; --i) qrCorrection.DeleteString(static_cast<UINT>(i));
  // The symbologies the model defines, by name.
  int type = 0;
  for (int n = 0; m_pDevice->EnumBarcodeTypes(n, &type); ++n) {
    CStringW name;
    m_pDevice->GetBarcodeTypeName(type, name);
    const int at = typeCombo.AddString(name);
    if (at >= 0) typeCombo.SetItemData(at, static_cast<DWORD_PTR>(type));
  }
  return TRUE;
}

void CDrvAddEditBarcodeFontDlg::OnBeforeLoad() {
  m_pDevice->AdjustBarcodeFont(record);
  // The two groups share the parameter fields: a value the shown group's combo does not offer
  // (left by the other symbology, or by a new record's zeros) becomes its first entry, so that
  // the combo shows what is stored.
  int* p = record.aParam;
  if (record.nType == kQrCode) p[2] = ValueInListOr(p[2], kQrCorrection[0], kQrCorrection, kQrCorrectionOffered);
  if (record.nType == kPdf417) {
    p[0] = ValueInListOr(p[0], kPdfCompaction[0], kPdfCompaction, 4);
    p[1] = ValueInListOr(p[1], kPdfSecurity[0], kPdfSecurity, 9);
    p[2] = ValueInListOr(p[2], kPdfTruncated[0], kPdfTruncated, 2);
  }
}

void CDrvAddEditBarcodeFontDlg::StoreControls() {
  // Only the shown controls: the hidden group's controls are bound to the same parameter fields
  // and would overwrite what the shown group holds.
  for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
    if (child->IsWindowVisible()) child->SendMessage(WM_CTL_STORE, 0, 0);
}

void CDrvAddEditBarcodeFontDlg::OnAfterLoad() {
  static const UINT kPairs[][2] = {{105, 106}, {107, 108}, {109, 110}, {115, 116}, {117, 118}, {119, 120}, {121, 122},
                                   {123, 124}, {125, 126}, {127, 128}, {129, 130}, {131, 132}, {0, 114}};
  for (const auto& pair : kPairs) {
    CWnd* control = GetDlgItem(static_cast<int>(pair[1]));
    CWnd* label = pair[0] ? GetDlgItem(static_cast<int>(pair[0])) : nullptr;
    m_pDevice->EnableBarcodeControls(&record, static_cast<int>(pair[1]), control ? control->m_hWnd : nullptr,
                                     label ? label->m_hWnd : nullptr);
    // A read-only device shows the controls but never lets them be used.
    if (m_pDevice->bReadOnly)
      for (CWnd* w : {control, label})
        if (w) w->EnableWindow(FALSE);
  }
  // Without a ratio the height row takes the ratio row's place, and what lies below it follows.
  SCtlEdge edges[4];
  if (!heightLabel.SendMessage(WM_CTL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(edges))) return;
  const LONGLONG above = ratioEdit.IsWindowVisible() ? PREV2 : LONGLONG{105};
  if (edges[1].nRef == above) return;
  edges[1].nRef = above;
  heightLabel.SendMessage(WM_CTL_SETLAYOUT, 0, reinterpret_cast<LPARAM>(edges));
  CRect client;
  GetClientRect(&client);
  SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width(), client.Height()));
}

void CDrvAddEditBarcodeFontDlg::OnOK() {
  StoreControls();
  if (!DrvCheckObjectName(this, &nameEdit, kMessageCaption, record.szName, *pFonts, nSelf)) return;
  for (const SRange& range : kRanges) {
    auto* edit = static_cast<CCtlEdit*>(GetDlgItem(static_cast<int>(range.id)));
    if (!edit || !edit->IsWindowVisible()) continue;
    int value = 0;
    edit->val.GetInt(&value);
    if (!DrvCheckRange(this, edit, edit->val, kMessageCaption, value, range.min, range.max)) return;
  }
  CDrvDialog::OnOK();
}

// ---- The list dialog ----

CDrvBarcodeFontsDlg::CDrvBarcodeFontsDlg(CDev* device, CWnd* parent) : CDrvTypedObjectListDlg(device, parent, kIds) {
  m_list.pDev = device;
}

BOOL CDrvBarcodeFontsDlg::CreateControls() {
  m_list.pDev = m_pDevice;
  return CDrvObjectListDlg::CreateControls();
}

CPrnBarcodeFonts& CDrvBarcodeFontsDlg::DeviceCollection() { return m_pDevice->pPrnProp->BarcodeFonts; }

SPrnBarcodeFont CDrvBarcodeFontsDlg::NewRecord() {
  SPrnBarcodeFont r{};
  r.nType = 23;
  r.nNarrow = 200;
  r.nRatio = 2000;
  r.nHeight = 200;
  r.nEngineOption = 2;
  r.bHumanReadable = 1;
  CopyTextField(r.szName, 32, MakeNewName().GetString());
  return r;
}

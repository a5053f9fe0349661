// The barcode-font dialogs.
#include "dialogs/DrvBarcodeFontsDlg.h"

#include <algorithm>

#include "controls/CtlMessages.h"
#include "driver/Dev.h"
#include "driver/PrnProp.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"

IMPLEMENT_DYNAMIC(CDrvAddEditBarcodeFontDlg, CDrvDialog)
IMPLEMENT_DYNAMIC(CDrvBarcodeFontsDlg, CDrvObjectListDlg)

namespace {

using namespace drvlayout;

const SDrvObjectListIds kIds{IDS_BARCODES_TITLE,  IDC_BARCODES_CAPTION, IDS_BARCODES_CAPTION, IDH_BARCODES_LIST,
                             IDC_BARCODES_LIST,   IDH_BARCODES_LIST,    IDC_BARCODES_ADD,     IDH_BARCODES_ADD,
                             IDC_BARCODES_DELETE, IDH_BARCODES_DELETE,  IDC_BARCODES_EDIT,    IDH_BARCODES_EDIT,
                             IDS_BARCODE_NEW_NAME};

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
const SRange kRanges[] = {{IDC_BARCODE_NARROW, 10, 10000},   {IDC_BARCODE_RATIO, 1000, 10000}, {IDC_BARCODE_HEIGHT, 1, 10000},
                          {IDC_QR_MODEL, 0, 2},             {IDC_QR_MAGNIFICATION, 0, 10},    {IDC_PDF_COLUMNS, 0, 30},
                          {IDC_PDF_ROWS, 0, 90},            {IDC_PDF_ROW_HEIGHT, 0, 255}};

}  // namespace

// ---- The record dialog ----

CDrvAddEditBarcodeFontDlg::CDrvAddEditBarcodeFontDlg(CDev* device, CPrnBarcodeFonts* fonts, BOOL add, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(230, 210), add ? IDS_BARCODE_ADD_TITLE : IDS_BARCODE_EDIT_TITLE, parent),
      pFonts(fonts),
      bAdd(add) {}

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
    const LONGLONG rightRef = labelId == IDC_BARCODE_NAME_LABEL ? PM : PREV2;
    const int rightOffset = labelId == IDC_BARCODE_NAME_LABEL ? 400 : 0;
    SCtlCreateDat l = SCtlCreateDat::Of(label).Style(kLabelStyle).Id(labelId).Text(text).Help(help).Left(P, L, 7)
        .Top(topRef, topEdge, 7).Right(rightRef, labelId == IDC_BARCODE_NAME_LABEL ? 0 : R, rightOffset)
        .Bottom(S, T, 10);
    SCtlCreateDat c = SCtlCreateDat::Of(control).Bound(binding).Style(style).Id(id).Text(listId).Help(help)
        .Params({p0, reinterpret_cast<INT_PTR>(table), count}).Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, -7)
        .Bottom(S, T, 12);
    return AddControl(l) && AddControl(c);
  };
  BOOL ok = row(&nameLabel, IDC_BARCODE_NAME_LABEL, IDS_BARCODE_NAME_LABEL, IDH_FONT_NAME, &nameEdit, IDC_BARCODE_NAME,
                kEditStyle, CCtlVal(r.szName, 32), P, T) &&
            row(&typeLabel, IDC_BARCODE_TYPE_LABEL, IDS_BARCODE_TYPE_LABEL, IDH_BARCODE_TYPE, &typeCombo,
                IDC_BARCODE_TYPE, kSortedDropListStyle, u32(r.nType), PREV2, B, 1) &&
            row(&narrowLabel, IDC_BARCODE_NARROW_LABEL, IDS_BARCODE_NARROW_LABEL, IDH_BARCODE_NARROW, &narrowEdit,
                IDC_BARCODE_NARROW, kEditStyle, u32(r.nNarrow, 3, CTL_UNIT_LENGTH), PREV2, B) &&
            row(&ratioLabel, IDC_BARCODE_RATIO_LABEL, IDS_BARCODE_RATIO_LABEL, IDH_BARCODE_RATIO, &ratioEdit,
                IDC_BARCODE_RATIO, kEditStyle, u32(r.nRatio, 3), PREV2, B) &&
            row(&heightLabel, IDC_BARCODE_HEIGHT_LABEL, IDS_BARCODE_HEIGHT_LABEL, IDH_BARCODE_HEIGHT, &heightEdit,
                IDC_BARCODE_HEIGHT, kEditStyle, u32(r.nHeight, 2), PREV2, B) &&
            // QR Code (type 54) below the height label.
            row(&qrLabels[0], IDC_QR_MODEL_LABEL, IDS_QR_MODEL_LABEL, IDH_QR_MODEL, &qrModel, IDC_QR_MODEL, kEditStyle,
                CCtlVal(&r.aParam[0]), IDC_BARCODE_HEIGHT_LABEL, B) &&
            row(&qrLabels[1], IDC_QR_MAGNIFICATION_LABEL, IDS_QR_MAGNIFICATION_LABEL, IDH_QR_MAGNIFICATION,
                &qrMagnification, IDC_QR_MAGNIFICATION, kEditStyle, CCtlVal(&r.aParam[1]), PREV2, B) &&
            row(&qrLabels[2], IDC_QR_CORRECTION_LABEL, IDS_QR_CORRECTION_LABEL, IDH_QR_CORRECTION, &qrCorrection,
                IDC_QR_CORRECTION, kDropListStyle, CCtlVal(&r.aParam[2]), PREV2, B, 1, kQrCorrection, 9,
                IDS_QR_CORRECTIONS) &&
            // PDF417 (type 62) below the narrow-module label.
            row(&pdfLabels[0], IDC_PDF_COMPACTION_LABEL, IDS_PDF_COMPACTION_LABEL, IDH_PDF_COMPACTION, &pdfCompaction,
                IDC_PDF_COMPACTION, kDropListStyle, CCtlVal(&r.aParam[0]), IDC_BARCODE_NARROW_LABEL, B, 1,
                kPdfCompaction, 4, IDS_PDF_COMPACTIONS) &&
            row(&pdfLabels[1], IDC_PDF_SECURITY_LABEL, IDS_PDF_SECURITY_LABEL, IDH_PDF_SECURITY, &pdfSecurity,
                IDC_PDF_SECURITY, kDropListStyle, CCtlVal(&r.aParam[1]), PREV2, B, 1, kPdfSecurity, 9,
                IDS_PDF_SECURITY_LEVELS) &&
            row(&pdfLabels[2], IDC_PDF_TRUNCATED_LABEL, IDS_PDF_TRUNCATED_LABEL, IDH_PDF_TRUNCATED, &pdfTruncated,
                IDC_PDF_TRUNCATED, kDropListStyle, CCtlVal(&r.aParam[2]), PREV2, B, 1, kPdfTruncated, 2,
                IDS_PDF_TRUNCATED_CHOICES) &&
            row(&pdfLabels[3], IDC_PDF_COLUMNS_LABEL, IDS_PDF_COLUMNS_LABEL, IDH_PDF_COLUMNS, &pdfColumns,
                IDC_PDF_COLUMNS, kEditStyle, CCtlVal(&r.aParam[3]), PREV2, B) &&
            row(&pdfLabels[4], IDC_PDF_ROWS_LABEL, IDS_PDF_ROWS_LABEL, IDH_PDF_ROWS, &pdfRows, IDC_PDF_ROWS, kEditStyle,
                CCtlVal(&r.aParam[4]), PREV2, B) &&
            row(&pdfLabels[5], IDC_PDF_ROW_HEIGHT_LABEL, IDS_PDF_ROW_HEIGHT_LABEL, IDH_PDF_ROW_HEIGHT, &pdfRowHeight,
                IDC_PDF_ROW_HEIGHT, kEditStyle, CCtlVal(&r.aParam[5]), PREV2, B);
  if (!ok) return FALSE;
  for (CWnd* w : {static_cast<CWnd*>(&humanReadable), static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat check = SCtlCreateDat::Of(&humanReadable).Bound(u32(r.bHumanReadable)).Style(kLeftTextCheckStyle)
      .Id(IDC_BARCODE_HUMAN_READABLE).Text(IDS_BARCODE_HUMAN_READABLE).Help(IDH_BARCODE_HUMAN_READABLE).Left(P, L, 7)
      .Top(IDC_BARCODE_HEIGHT_LABEL, B, 7).Right(PREV, L, 9).Bottom(S, T, 10);
  SCtlCreateDat cancel = CancelLeftOfOk(&cancelButton, 3);
  SCtlCreateDat okDat = OkBottomRight(&okButton);
  if (!AddControl(check) || !AddControl(cancel) || !AddControl(okDat)) return FALSE;
  // The engine's interface carries no QR Code or PDF417 parameters: the dialog says so where
  // they are shown, rather than let them look as if they printed.
  CtlChainOf(&defaultsNote)->AddStandard(TRUE);
  SCtlCreateDat note = SCtlCreateDat::Of(&defaultsNote).Style(kLabelStyle).Id(IDC_BARCODE_2D_DEFAULTS)
      .Text(IDS_BARCODE_2D_DEFAULTS).Left(P, L, 7).Top(S, B, -18).Right(P, R, -7).Bottom(IDOK, T, -6);
  if (!AddControl(note)) return FALSE;
  ForceEnableControls({IDCANCEL});
  // A number beyond its range is refused as it is typed, before the engine's adjustment could
  // move it to the nearest value the printer takes.
  for (const SRange& range : kRanges)
    if (auto* edit = dynamic_cast<CCtlEdit*>(GetDlgItem(static_cast<int>(range.id)))) edit->SetValueRange(range.min, range.max);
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

void CDrvAddEditBarcodeFontDlg::LimitToEngine() {
  // The narrow module and the ratio the engine takes for this symbology: what it makes of the
  // dialog's smallest and largest values. Within that range it only rounds (to its dots, to a
  // tenth of the ratio); a value beyond it would be clamped without a word, so it is refused.
  auto limit = [this](CCtlEdit& edit, int32_t SPrnBarcodeFont::*field, UINT id) {
    for (const SRange& range : kRanges) {
      if (range.id != id) continue;
      SPrnBarcodeFont low = record, high = record;
      low.*field = range.min;
      high.*field = range.max;
      m_pDevice->AdjustBarcodeFont(low);
      m_pDevice->AdjustBarcodeFont(high);
      const int from = std::clamp<int>(low.*field, range.min, range.max);
      const int to = std::clamp<int>(high.*field, range.min, range.max);
      edit.SetValueRange(from <= to ? from : range.min, from <= to ? to : range.max);
    }
  };
  limit(narrowEdit, &SPrnBarcodeFont::nNarrow, IDC_BARCODE_NARROW);
  limit(ratioEdit, &SPrnBarcodeFont::nRatio, IDC_BARCODE_RATIO);
}

void CDrvAddEditBarcodeFontDlg::OnAfterLoad() {
  LimitToEngine();
  static const UINT kPairs[][2] = {{IDC_BARCODE_NARROW_LABEL, IDC_BARCODE_NARROW}, {IDC_BARCODE_RATIO_LABEL, IDC_BARCODE_RATIO}, {IDC_BARCODE_HEIGHT_LABEL, IDC_BARCODE_HEIGHT}, {IDC_QR_MODEL_LABEL, IDC_QR_MODEL}, {IDC_QR_MAGNIFICATION_LABEL, IDC_QR_MAGNIFICATION}, {IDC_QR_CORRECTION_LABEL, IDC_QR_CORRECTION}, {IDC_PDF_COMPACTION_LABEL, IDC_PDF_COMPACTION},
                                   {IDC_PDF_SECURITY_LABEL, IDC_PDF_SECURITY}, {IDC_PDF_TRUNCATED_LABEL, IDC_PDF_TRUNCATED}, {IDC_PDF_COLUMNS_LABEL, IDC_PDF_COLUMNS}, {IDC_PDF_ROWS_LABEL, IDC_PDF_ROWS}, {IDC_PDF_ROW_HEIGHT_LABEL, IDC_PDF_ROW_HEIGHT}, {0, IDC_BARCODE_HUMAN_READABLE}};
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
  defaultsNote.ShowWindow(record.nType == kQrCode || record.nType == kPdf417 ? SW_SHOW : SW_HIDE);
  // Without a ratio the height row takes the ratio row's place, and what lies below it follows.
  SCtlEdge edges[4];
  if (!heightLabel.SendMessage(WM_CTL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(edges))) return;
  const LONGLONG above = ratioEdit.IsWindowVisible() ? PREV2 : LONGLONG{IDC_BARCODE_NARROW_LABEL};
  if (edges[1].nRef == above) return;
  edges[1].nRef = above;
  heightLabel.SendMessage(WM_CTL_SETLAYOUT, 0, reinterpret_cast<LPARAM>(edges));
  CRect client;
  GetClientRect(&client);
  SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width(), client.Height()));
}

void CDrvAddEditBarcodeFontDlg::OnOK() {
  StoreControls();
  if (!DrvCheckObjectName(this, &nameEdit, IDS_BARCODE_CAPTION, record.szName, *pFonts, nSelf, EDrvFontKind::Barcode)) return;
  for (const SRange& range : kRanges) {
    auto* edit = static_cast<CCtlEdit*>(GetDlgItem(static_cast<int>(range.id)));
    if (!edit || !edit->IsWindowVisible()) continue;
    int value = 0;
    edit->val.GetInt(&value);
    // A height of less than one of the printer's dots (on either axis, as the symbol turns)
    // would print no bars: the range starts at the first height that prints one.
    int low = range.min;
    if (range.id == IDC_BARCODE_HEIGHT)
      while (low < range.max && (m_pDevice->MmToDots(low, 0) < 1 || m_pDevice->MmToDots(low, 1) < 1)) ++low;
    if (!DrvCheckRange(this, edit, edit->val, IDS_BARCODE_CAPTION, value, low, range.max)) return;
  }
  // What the engine makes of the values (a module rounded to the printer's dots) is what is
  // stored: the dialog shows it as it closes.
  LoadControls();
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

// The counter-font dialogs.
#include "dialogs/DrvCounterFontsDlg.h"

#include <algorithm>
#include <cstdint>

#include "driver/Dev.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"

// Lists the printer's counter fonts and edits one of them at a time. The list dialog gives its
// shared base the device's collection and the starting values of a new font. The record dialog
// binds its controls to the fields of its own record, so storing the controls fills the record and
// loading them shows it. The model's limits act twice: as ranges on the number edits, and through
// the device's validation, which runs before a load and again on OK.
IMPLEMENT_DYNAMIC(CDrvAddEditCounterFontDlg, CDrvDialog)
IMPLEMENT_DYNAMIC(CDrvCounterFontsDlg, CDrvObjectListDlg)

namespace {

using namespace drvlayout;

// The zeros stand where the barcode list passes its help ids: this list has none.
const SDrvObjectListIds kIds{IDS_COUNTERS_TITLE,  IDC_COUNTERS_CAPTION, IDS_COUNTERS_CAPTION, 0, IDC_COUNTERS_LIST, 0,
                             IDC_COUNTERS_ADD,    0,                    IDC_COUNTERS_DELETE,  0, IDC_COUNTERS_EDIT, 0,
                             IDS_COUNTER_NEW_NAME};

}  // namespace

CDrvAddEditCounterFontDlg::CDrvAddEditCounterFontDlg(CDev* device, CPrnCounterFonts* fonts, BOOL add, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(320, 100), add ? IDS_COUNTER_ADD_TITLE : IDS_COUNTER_EDIT_TITLE, parent),
      pFonts(fonts),
      bAdd(add) {}

BOOL CDrvAddEditCounterFontDlg::CreateControls() {
  SPrnCounterFont& r = record;
  for (CWnd* w : {static_cast<CWnd*>(&nameLabel), static_cast<CWnd*>(&nameEdit), static_cast<CWnd*>(&fontLabel),
                  static_cast<CWnd*>(&fontCombo), static_cast<CWnd*>(&stepLabel), static_cast<CWnd*>(&stepEdit),
                  static_cast<CWnd*>(&repeatLabel), static_cast<CWnd*>(&repeatEdit),
                  static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  // The order of the entries matters, because PREV and PREV2 place a control by the one or two
  // entries before it. Each later label takes its top and right edge from the label of the row
  // above, so the name label sets the column for all four rows.
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&nameLabel).Style(kLabelStyle).Id(IDC_COUNTER_NAME_LABEL).Text(IDS_COUNTER_NAME_LABEL)
          .Left(P, L, 7).Top(P, T, 7).Right(PM, 0, 400).Bottom(S, T, 10),
      SCtlCreateDat::Of(&nameEdit).Bound(CCtlVal(r.szName, 32)).Style(kEditStyle).Id(IDC_COUNTER_NAME)
          .Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, -7).Bottom(S, T, 12),
      SCtlCreateDat::Of(&fontLabel).Style(kLabelStyle).Id(IDC_COUNTER_FONT_LABEL).Text(IDS_COUNTER_FONT_LABEL)
          .Left(P, L, 7).Top(PREV2, B, 7).Right(PREV2, R, 0).Bottom(S, T, 10),
      SCtlCreateDat::Of(&fontCombo).Bound(CCtlVal(r.szDeviceFont, 32)).Style(kSortedDropListStyle).Id(IDC_COUNTER_FONT)
          .Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, -7).Bottom(S, T, 12),
      SCtlCreateDat::Of(&stepLabel).Style(kLabelStyle).Id(IDC_COUNTER_STEP_LABEL).Text(IDS_COUNTER_STEP_LABEL)
          .Left(P, L, 7).Top(PREV2, B, 7).Right(PREV2, R, 0).Bottom(S, T, 10),
      SCtlCreateDat::Of(&stepEdit).Bound(CCtlVal::Long(&r.nIncrement)).Style(kEditStyle).Id(IDC_COUNTER_STEP)
          .Left(PREV, R, 7).Top(PREV, T, 0).Right(PM, 0, 200).Bottom(S, T, 12),
      SCtlCreateDat::Of(&repeatLabel).Style(kLabelStyle).Id(IDC_COUNTER_REPEAT_LABEL).Text(IDS_COUNTER_REPEAT_LABEL)
          .Left(P, L, 7).Top(PREV2, B, 7).Right(PREV2, R, 0).Bottom(S, T, 10),
      SCtlCreateDat::Of(&repeatEdit).Bound(CCtlVal(reinterpret_cast<DWORD*>(&r.nRepeat))).Style(kEditStyle)
          .Id(IDC_COUNTER_REPEAT).Left(PREV, R, 7).Top(PREV, T, 0).Right(PM, 0, 200).Bottom(S, T, 12),
      CancelLeftOfOk(&cancelButton, 3),
      OkBottomRight(&okButton),
  };
  if (!AddControls(dats)) return FALSE;
  ForceEnableControls({IDCANCEL});
  // The model's limits, as the counter's validation keeps them: a number beyond them is refused
  // as it is typed rather than moved to the nearest limit.
  const LONGLONG lowest = -static_cast<LONGLONG>(m_pDevice->pModel->nMaxCounterDecrement);
  const LONGLONG highest = m_pDevice->pModel->nMaxCounterIncrement;
  // The smaller of the two limits is taken so that the range is never reversed. A decrement of 5
  // and an increment of 10 give -5 to 10.
  stepEdit.SetValueRange(std::min(lowest, highest), highest);
  // The limit is read as unsigned, and a model limit of 0 still allows a count of 1.
  repeatEdit.SetValueRange(1, std::max<LONGLONG>(1, static_cast<uint32_t>(m_pDevice->pModel->nMaxCounterRepeat)));
  // The faces of the resident, cartridge and soft fonts.
  CStringW face;
  // The device numbers its fonts from 0 and the first refusal ends the list.
  for (int n = 0; m_pDevice->GetPrinterFontName(n, face); ++n) fontCombo.AddString(face);
  return TRUE;
}

void CDrvAddEditCounterFontDlg::OnBeforeLoad() {
  // A negative count typed into the unsigned field is the smallest count, not the largest.
  if (record.nRepeat < 0) record.nRepeat = 1;
  // The sign has to be settled first: the edit writes the count through a DWORD pointer, so a
  // typed -1 arrives here as a negative int.
  m_pDevice->ValidateCounterFont(record);
}

void CDrvAddEditCounterFontDlg::OnOK() {
  StoreControls();
  if (!DrvCheckObjectName(this, &nameEdit, IDS_COUNTER_CAPTION, record.szName, *pFonts, nSelf, EDrvFontKind::Counter)) return;
  // No load follows on this path, so the limits are applied here by hand before the record is
  // handed back.
  OnBeforeLoad();
  CDrvDialog::OnOK();
}

CDrvCounterFontsDlg::CDrvCounterFontsDlg(CDev* device, CWnd* parent) : CDrvTypedObjectListDlg(device, parent, kIds) {
  m_list.pDev = device;
}

CPrnCounterFonts& CDrvCounterFontsDlg::DeviceCollection() { return m_pDevice->pPrnProp->CounterFonts; }

SPrnCounterFont CDrvCounterFontsDlg::NewRecord() {
  SPrnCounterFont r{};
  r.nIncrement = 1;
  r.nRepeat = 1;
  CopyTextField(r.szName, 32, MakeNewName().GetString());
  CStringW face;
  // A device without printer fonts leaves the face empty.
  if (m_pDevice->GetPrinterFontName(0, face)) CopyTextField(r.szDeviceFont, 32, face.GetString());
  return r;
}

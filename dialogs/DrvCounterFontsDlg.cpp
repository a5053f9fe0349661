// The counter-font dialogs.
#include "dialogs/DrvCounterFontsDlg.h"

#include "driver/Dev.h"
#include "driver/PrnProp.h"

IMPLEMENT_DYNAMIC(CDrvAddEditCounterFontDlg, CDrvDialog)
IMPLEMENT_DYNAMIC(CDrvCounterFontsDlg, CDrvObjectListDlg)

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF, PREV = CTL_REF_PREV, PREV2 = CTL_REF_PREV2,
                   NEXT = CTL_REF_NEXT, PREF = CTL_REF_PREFSIZE, PM = CTL_REF_PERMILLE;
constexpr int L = CTL_EDGE_LEFT, T = CTL_EDGE_TOP, R = CTL_EDGE_RIGHT, B = CTL_EDGE_BOTTOM;
constexpr DWORD kLabel = 0x50020000u;
constexpr DWORD kEdit = 0x50810080u;
constexpr DWORD kSortedCombo = 0x50210103u;
constexpr DWORD kButton = 0x50010000u;
constexpr DWORD kDefButton = 0x50010001u;
constexpr UINT kMessageCaption = 784;

const SDrvObjectListIds kIds{699, 101, 700, 0, 102, 0, 103, 0, 104, 0, 105, 0, 701};

}  // namespace

CDrvAddEditCounterFontDlg::CDrvAddEditCounterFontDlg(CDev* device, CPrnCounterFonts* fonts, BOOL add, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(320, 100), add ? 693 : 694, parent), pFonts(fonts), bAdd(add) {}

BOOL CDrvAddEditCounterFontDlg::CreateControls() {
  SPrnCounterFont& r = record;
  for (CWnd* w : {static_cast<CWnd*>(&nameLabel), static_cast<CWnd*>(&nameEdit), static_cast<CWnd*>(&fontLabel),
                  static_cast<CWnd*>(&fontCombo), static_cast<CWnd*>(&stepLabel), static_cast<CWnd*>(&stepEdit),
                  static_cast<CWnd*>(&repeatLabel), static_cast<CWnd*>(&repeatEdit),
                  static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat dats[] = {
      {&nameLabel, CCtlVal(), kLabel, 101, P, L, 7, P, T, 7, PM, 0, 400, S, T, 10, 695},
      {&nameEdit, CCtlVal(r.szName, 32), kEdit, 102, PREV, R, 7, PREV, T, 0, P, R, -7, S, T, 12},
      {&fontLabel, CCtlVal(), kLabel, 103, P, L, 7, PREV2, B, 7, PREV2, R, 0, S, T, 10, 696},
      {&fontCombo, CCtlVal(r.szDeviceFont, 32), kSortedCombo, 104, PREV, R, 7, PREV, T, 0, P, R, -7, S, T, 12},
      {&stepLabel, CCtlVal(), kLabel, 105, P, L, 7, PREV2, B, 7, PREV2, R, 0, S, T, 10, 697},
      {&stepEdit, CCtlVal::Long(&r.nIncrement), kEdit, 106, PREV, R, 7, PREV, T, 0, PM, 0, 200, S, T, 12},
      {&repeatLabel, CCtlVal(), kLabel, 107, P, L, 7, PREV2, B, 7, PREV2, R, 0, S, T, 10, 698},
      {&repeatEdit, CCtlVal(reinterpret_cast<DWORD*>(&r.nRepeat)), kEdit, 108, PREV, R, 7, PREV, T, 0, PM, 0, 200, S, T,
       12},
      {&cancelButton, CCtlVal(), kButton, IDCANCEL, PREF, 50, 999, NEXT, T, 0, NEXT, L, -3, NEXT, B, 0, 64, 244},
      {&okButton, CCtlVal(), kDefButton, IDOK, PREF, 50, 999, S, B, -14, P, R, -7, P, B, -7, 63, 245},
  };
  if (!AddControls(dats)) return FALSE;
  ForceEnableControls({IDCANCEL});
  // The faces of the resident, cartridge and soft fonts.
  CStringW face;
  for (int n = 0; m_pDevice->GetPrinterFontName(n, face); ++n) fontCombo.AddString(face);
  return TRUE;
}

void CDrvAddEditCounterFontDlg::OnBeforeLoad() {
  // A negative count typed into the unsigned field is the smallest count, not the largest.
  if (record.nRepeat < 0) record.nRepeat = 1;
  m_pDevice->ValidateCounterFont(record);
}

void CDrvAddEditCounterFontDlg::OnOK() {
  StoreControls();
  if (!DrvCheckObjectName(this, &nameEdit, kMessageCaption, record.szName, *pFonts, nSelf)) return;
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
  if (m_pDevice->GetPrinterFontName(0, face)) CopyTextField(r.szDeviceFont, 32, face.GetString());
  return r;
}

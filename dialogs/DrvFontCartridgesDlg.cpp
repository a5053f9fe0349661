// The font-cartridge dialog.
#include "dialogs/DrvFontCartridgesDlg.h"

#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/ModelDescriptor.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"
#include "util/MsgBox.h"
#include "util/ShownText.h"

// Shows the cartridges the device describes, with the slot each one holds, and turns the rows back
// into the opener's working copy at OK. OnInitDialog builds one heap-allocated row per cartridge,
// owned by m_rows and pointed to by the list's item data, and takes its slot from m_copy.
// Selecting a row looks the cartridge up again by name to show its fonts and description. m_copy
// is rewritten only in OnOK, so Cancel leaves it as the opener filled it. The list entries must go
// before m_rows is cleared, which OnDestroy sees to.
IMPLEMENT_DYNAMIC(CDrvFontCartridgesDlg, CDrvDialog)

namespace {

using namespace drvlayout;

}  // namespace

BEGIN_MESSAGE_MAP(CDrvFontCartridgesDlg, CDrvDialog)
  ON_WM_DESTROY()
  ON_CONTROL(LBN_SELCHANGE, IDC_CARTRIDGES_LIST, OnCartridgeSelChange)
END_MESSAGE_MAP()

CDrvFontCartridgesDlg::CDrvFontCartridgesDlg(CDev* device, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(230, 160), IDS_CARTRIDGES_TITLE, parent) {
  // Without a device or model the list keeps its own default slot count.
  if (device && device->pModel) list.nSlots = device->pModel->nCartridgeSlots;
}

CDrvFontCartridgesDlg::~CDrvFontCartridgesDlg() = default;

// Some edges refer to a control by id rather than by neighbour: the list ends 7 above the
// description and the font list starts 7 below the Cancel button.
BOOL CDrvFontCartridgesDlg::CreateControls() {
  for (CWnd* w : {static_cast<CWnd*>(&caption), static_cast<CWnd*>(&list), static_cast<CWnd*>(&fontList),
                  static_cast<CWnd*>(&description), static_cast<CWnd*>(&okButton), static_cast<CWnd*>(&cancelButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&caption).Style(kLabelStyle).Id(IDC_CARTRIDGES_CAPTION).Text(IDS_CARTRIDGES_CAPTION)
          .Help(IDH_CARTRIDGES_LIST).Left(P, L, 7).Top(P, T, 7).Right(PM, -21, 500).Bottom(S, T, 10),
      SCtlCreateDat::Of(&list).Style(kSortedOwnerDrawListStyle).Id(IDC_CARTRIDGES_LIST).Help(IDH_CARTRIDGES_LIST)
          .Left(PREV, L, 0).Top(PREV, B, 2).Right(PREV, R, 0).Bottom(IDC_CARTRIDGE_DESCRIPTION, T, -7),
      SCtlCreateDat::Of(&fontList).Style(kSortedListStyle).Id(IDC_CARTRIDGE_FONTS).Help(IDH_CARTRIDGE_FONTS)
          .Left(PREV, R, 7).Top(IDCANCEL, B, 7).Right(P, R, -7).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&description).Style(kLabelStyle).Id(IDC_CARTRIDGE_DESCRIPTION).Help(IDH_CARTRIDGE_DESCRIPTION)
          .Left(P, L, 7).Top(S, B, -10).Right(P, R, -7).Bottom(P, B, -7),
      OkTopRight(&okButton),
      CancelUnderOk(&cancelButton),
  };
  // The style changes below need existing windows, so they come after the controls are created.
  if (!AddControls(dats)) return FALSE;
  // The font list only shows; it and the description get the static edge.
  fontList.ModifyStyleEx(WS_EX_CLIENTEDGE, WS_EX_STATICEDGE);
  description.ModifyStyleEx(0, WS_EX_STATICEDGE);
  fontList.EnableWindow(FALSE);
  ForceEnableControls({IDCANCEL});
  return TRUE;
}

BOOL CDrvFontCartridgesDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  list.SendMessage(WM_SETREDRAW, FALSE, 0);
  list.ResetContent();
  CStringW name, help;
  // Cartridges are numbered from 0 and the walk ends at the first number the device does not know.
  for (int n = 0; m_pDevice->GetFontCartridge(n, name, help); ++n) {
    auto row = std::make_unique<SPrnFontCartridge>();
    *row = SPrnFontCartridge{};
    CopyTextField(row->szName, 32, name.GetString());
    // -1 means in no slot; OnOK leaves such rows out.
    row->nSlot = -1;
    // The stored cartridge of this very name (case counts) gives its slot.
    const CStringW shown = PrnFieldText(row->szName);
    for (int i = 0; i < m_copy.GetSize(); ++i) {
      if (PrnFieldText(m_copy[i].szName) == shown) {
        row->nSlot = m_copy[i].nSlot;
        break;
      }
    }
    // A tab or a line feed in a description's name shows as an escape: it stays in its column.
    const CStringW cell = u"\t" + ShownText(shown);
    // The list is sorted, so the new entry can land anywhere; the item data must go to the index
    // returned here.
    const LRESULT at = list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cell.GetString()));
    // A row the list did not take is freed here and never reaches m_rows.
    if (at < 0) continue;
    list.SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row.get()));
    // Moving the pointer leaves the row where it is, so the address in the item data stays valid
    // even when the vector grows.
    m_rows.push_back(std::move(row));
  }
  list.SendMessage(WM_SETREDRAW, TRUE, 0);
  list.Invalidate();
  list.SetCurSel(0);
  // Selecting from code sends no LBN_SELCHANGE, so the fonts and description are filled by a
  // direct call.
  OnCartridgeSelChange();
  return result;
}

// A row does not keep its cartridge number, and sorting separates the two orders, so the number is
// found again by name.
void CDrvFontCartridgesDlg::OnCartridgeSelChange() {
  const SPrnFontCartridge* row = list.GetRow(list.GetCurSel());
  if (!row) return;
  const CStringW wanted = PrnFieldText(row->szName);
  CStringW name, help;
  for (int n = 0; m_pDevice->GetFontCartridge(n, name, help); ++n) {
    // The row's field holds 31 characters and a terminator, so the described name is cut alike: a
    // 40-character name matches by its first 31.
    if (name.Left(31) != wanted) continue;
    FillCartridgeFonts(n);
    description.SetWindowText(help);
    return;
  }
}

void CDrvFontCartridgesDlg::FillCartridgeFonts(int n) {
  fontList.SendMessage(WM_SETREDRAW, FALSE, 0);
  fontList.ResetContent();
  CStringW face;
  for (int k = 0; m_pDevice->GetCartridgeFontName(n, k, face); ++k) fontList.AddString(face);
  fontList.SendMessage(WM_SETREDRAW, TRUE, 0);
  fontList.Invalidate();
}

CStringW CDrvFontCartridgesDlg::DroppedCartridges() {
  CStringW dropped;
  for (int i = 0; i < m_copy.GetSize(); ++i) {
    const CStringW name = PrnFieldText(m_copy[i].szName);
    bool shown = false;
    for (const auto& row : m_rows) shown = shown || PrnFieldText(row->szName) == name;
    if (shown) continue;
    if (!dropped.IsEmpty()) dropped += u", ";
    dropped += name;
  }
  return dropped;
}

void CDrvFontCartridgesDlg::OnOK() {
  // Must be taken before m_copy is emptied, because it compares the old contents with the rows.
  const CStringW dropped = DroppedCartridges();
  m_copy.RemoveAll();
  // Runs from the bottom up: with rows A, B and C, where only A and C have a slot, the copy
  // becomes C, A.
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    const SPrnFontCartridge* row = list.GetRow(i);
    if (row && row->nSlot >= 0) m_copy.AddRecord(*row);
  }
  m_copy.bSaved = 0;
  // Cartridges of the collection that the model's file no longer describes go now: say which.
  if (!dropped.IsEmpty()) CtlMsgBoxId(IDS_CARTRIDGES_REMOVED, dropped.GetString());
  CDrvDialog::OnOK();
}

void CDrvFontCartridgesDlg::OnDestroy() {
  // Deletes from the end so that the remaining indexes stay valid, and before the rows are freed
  // so that no entry points at a freed row.
  if (list.m_hWnd)
    for (int i = list.GetCount() - 1; i >= 0; --i) list.DeleteString(static_cast<UINT>(i));
  m_rows.clear();
  Default();
}

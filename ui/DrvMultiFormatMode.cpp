// The multi-format-mode panel.
#include "ui/DrvMultiFormatMode.h"

#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"
#include "resources/ResourceIds.h"
#include "ui/DevModeBinding.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"

// Keeps a format mode and a format name in the private part of the device mode and offers the
// printer's stored formats to pick the name from. OnInitDialog makes the controls and fills the
// list before the first load. OnBeforeLoad then fits the name to the mode, and OnAfterLoad fits
// the offered modes and the usable controls to the mode and the list. Picking a row writes its
// name straight into the device mode, while a notice from the formats command refills the list.
IMPLEMENT_DYNAMIC(CDrvMultiFormatMode, CDrvPanel)

BEGIN_MESSAGE_MAP(CDrvMultiFormatMode, CDrvPanel)
  ON_CONTROL(LBN_SELCHANGE, IDC_MULTI_LIST, OnFormatSelChanged)
END_MESSAGE_MAP()

namespace {

using namespace drvlayout;

constexpr int kRecallMode = 1;

}  // namespace

CStringW DrvFormatListName(const CPrnFormats& formats, CCtlFormatList& list, int row) {
  // The list is sorted, so a row is not a place in the collection: it is first turned into its
  // record's index.
  const int index = row < 0 ? CtlObjectListSelectedIndex(&list) : CtlObjectListRecordIndex(&list, row);
  // A list filled before formats were removed can still point past the end; with three formats
  // only indexes 0 to 2 give a name.
  return index >= 0 && index < formats.GetSize() ? PrnFieldText(formats[index].szName) : CStringW();
}

CStringW DrvAdjustFormatName(int mode, CStringW name, const CPrnFormats& formats, CCtlFormatList& list) {
  name.TrimLeft();
  name.TrimRight();
  if (mode == 0 || mode == 3) return CStringW();
  if (mode != kRecallMode) return name;
  for (int i = 0; i < formats.GetSize(); ++i)
    if (PrnFieldText(formats[i].szName) == name) return name;
  // Without a window or rows there is nothing to fall back on, so an unmatched name becomes empty.
  if (!list.m_hWnd || list.GetCount() <= 0) return CStringW();
  CStringW chosen = DrvFormatListName(formats, list);
  return chosen.IsEmpty() ? DrvFormatListName(formats, list, 0) : chosen;
}

BOOL CDrvMultiFormatMode::OnInitDialog() {
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  const auto& modes = m_pDevice->pModel->FormatModes;
  m_slots.AddStandard(FALSE);
  CCtlImplementSlots* children[] = {&modeLabel.slots, &modeCombo.slots, &nameLabel.slots,
                                    &nameEdit.slots,  &listLabel.slots, &formatList.slots};
  for (CCtlImplementSlots* chain : children) chain->AddStandard(TRUE);
  const CCtlVal mode(static_cast<DWORD*>(static_cast<void*>(&priv->nFormatMode)));
  // PREV and PREV2 count back through this table, so the order of its entries is the layout. The
  // mode row spans 0 to 12, the name row starts at 12 + 7 = 19 and its edit ends at 31, the list's
  // label spans 38 to 48 and the list starts at 51.
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&modeLabel).Style(kLabelStyle).Id(IDC_MULTI_MODE_LABEL).Text(IDS_MULTI_MODE)
          .Help(IDH_MULTI_MODE).Left(P, L, 0).Top(P, T, 0).Right(PM, 0, 250).Bottom(S, T, 10),
      SCtlCreateDat::Of(&modeCombo).Bound(mode).Style(kDropListStyle).Id(IDC_MULTI_MODE).Text(modes.nItemTextId)
          .Help(IDH_MULTI_MODE).Params({1, reinterpret_cast<INT_PTR>(modes.pList), modes.pList ? modes.nCount : 0})
          .Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, 0).Bottom(S, T, 12),
      SCtlCreateDat::Of(&nameLabel).Style(kLabelStyle).Id(IDC_MULTI_NAME_LABEL).Text(IDS_MULTI_NAME)
          .Help(IDH_MULTI_NAME).Left(PREV2, L, 0).Top(PREV, B, 7).Right(PREV2, R, 0).Bottom(S, T, 10),
      SCtlCreateDat::Of(&nameEdit).Bound(CCtlVal(priv->szFormatName, 32)).Style(kEditStyle).Id(IDC_MULTI_NAME)
          .Help(IDH_MULTI_NAME).Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, 0).Bottom(S, T, 12),
      SCtlCreateDat::Of(&listLabel).Style(kLabelStyle).Id(IDC_MULTI_LIST_LABEL).Text(IDS_MULTI_LIST)
          .Help(IDH_MULTI_LIST).Left(PREV2, L, 0).Top(PREV, B, 7).Right(PREV, R, 0).Bottom(S, T, 10),
      SCtlCreateDat::Of(&formatList).Style(kSortedOwnerDrawListStyle).Id(IDC_MULTI_LIST).Help(IDH_MULTI_LIST)
          .Left(PREV, L, 0).Top(PREV, B, 3).Right(P, R, 0).Bottom(P, B, 0),
  };
  m_bControlsMade = AddControls(dats);
  // Filled before the load because both load hooks look at the rows: an empty list would cost mode
  // 1 its item and an unmatched name its replacement.
  formatList.Fill(m_pDevice->pPrnProp->Formats);
  LoadControls();
  return TRUE;
}

void CDrvMultiFormatMode::OnBeforeLoad() {
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  // A name of 32 characters from outside has no terminator: it is cut to 31 first.
  TrimTextField(priv->szFormatName);
  const CStringW name = DrvAdjustFormatName(priv->nFormatMode, PrnFieldText(priv->szFormatName),
                                            m_pDevice->pPrnProp->Formats, formatList);
  // The name is already a string of its own, so the field can be cleared whole; nothing of a
  // longer former name stays behind a shorter one.
  std::fill(std::begin(priv->szFormatName), std::end(priv->szFormatName), WCHAR(0));
  CopyTextField(priv->szFormatName, std::size(priv->szFormatName), name.GetString());
}

void CDrvMultiFormatMode::OnAfterLoad() {
  const auto& modes = m_pDevice->pModel->FormatModes;
  int recallItem = -1;
  for (int i = 0; i < modeCombo.GetCount(); ++i)
    if (static_cast<int>(modeCombo.GetItemData(i)) == kRecallMode) recallItem = i;
  const bool formatsStored = formatList.GetCount() > 0;
  // For a model with modes 0, 1, 2 and 4, an empty list leaves 0, 2 and 4 in the combo. When the
  // combo already agrees with the list neither branch runs, so repeated loads do not rebuild it.
  if (!formatsStored && recallItem >= 0) {
    modeCombo.DeleteString(static_cast<UINT>(recallItem));
    modeCombo.SendMessage(WM_CTL_LOAD);
  } else if (formatsStored && recallItem < 0 && IsValueInList(kRecallMode, modes.pList, modes.nCount)) {
    // The formats are back: the model's modes are offered whole again.
    modeCombo.FillItems();
    modeCombo.SendMessage(WM_CTL_LOAD);
  }
  // A model without format modes offers nothing to choose: its empty combo is not one to use.
  EnableControl(TRUE, modeCombo.GetCount() > 0, &modeCombo, &modeLabel);
  // Read from the device mode and not from the combo, whose item for mode 1 may just have been
  // deleted.
  const int mode = DevModePrivate(m_pDevice->pDevMode.get())->nFormatMode;
  EnableControl(TRUE, mode == 2 || mode == 4, &nameEdit, &nameLabel);
  EnableControl(TRUE, mode != 0 && mode != 3, &formatList, &listLabel);
}

// The list is refilled before the base class handles the notice, so whatever runs there sees the
// new rows. A notice without a sender leaves the list as it is.
void CDrvMultiFormatMode::OnDataChanged(CWnd* pSender) {
  if (pSender && pSender->m_hWnd && pSender->GetDlgCtrlID() == IDC_FORMATS)
    formatList.Fill(m_pDevice->pPrnProp->Formats);
  CDrvPanel::OnDataChanged(pSender);
}

void CDrvMultiFormatMode::OnFormatSelChanged() {
  const CStringW name = DrvFormatListName(m_pDevice->pPrnProp->Formats, formatList);
  // With no row selected the name already in the device mode stays.
  if (name.IsEmpty()) return;
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  CopyTextField(priv->szFormatName, std::size(priv->szFormatName), name.GetString());
}

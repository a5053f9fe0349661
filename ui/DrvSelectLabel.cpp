// The media selection panel and its two combos.
#include "ui/DrvSelectLabel.h"

#include <memory>
#include <vector>

#include "controls/CtlImageList.h"
#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"
#include "resources/ResourceIds.h"
#include "ui/CtlObjectLists.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"
#include "util/MsgBox.h"

// Turns the user's choice of print method, quality and size into paper settings in the device
// mode. FindCurrent derives the choice from the device mode, and FillTypes, OnTypeChanged and
// FillSizes run in that order to refill the combos that depend on it. OnDataChanged enters this
// chain at the step that matches the changed control, and StoreSize ends it through DrvApplyMedium
// when the user made the change. The steps share nPrintMethodFlag, nChosenType and nChosenMedium,
// which are also the values the controls are bound to.
IMPLEMENT_DYNAMIC(CMediaQualityComboBox, CCtlComboBox)
IMPLEMENT_DYNAMIC(CMediaSizeComboBox, CCtlComboBox)
IMPLEMENT_DYNAMIC(CDrvSelectLabel, CDrvPanel)

BEGIN_MESSAGE_MAP(CDrvSelectLabel, CDrvPanel)
END_MESSAGE_MAP()

namespace {

using namespace drvlayout;

bool SameQuality(const SPrnMedium& a, const SPrnMedium& b) {
  return PrnFieldText(a.Quality).CompareNoCase(PrnFieldText(b.Quality)) == 0;
}
// The grouping rule of the panel: media with the same quality name and type form one entry of the
// type combo, and their sizes fill the size combo.
bool SameEntry(const SPrnMedium& a, const SPrnMedium& b) { return SameQuality(a, b) && a.Type == b.Type; }

int ItemIndex(CComboBox& combo, int item) {
  const LRESULT data = combo.SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
  return data == CB_ERR ? -1 : static_cast<int>(data);
}

void AddIndexItem(CComboBox& combo, int index) {
  const LRESULT at = combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
  // The item data goes to the position that CB_ADDSTRING returned, as a sorting combo need not
  // append. Both of its error results, CB_ERR and CB_ERRSPACE, are negative and leave nothing to
  // set.
  if (at >= 0) combo.SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(index));
}

// Stops painting while the items are replaced; each call needs a matching EndRefill, or the combo
// stays without redraw.
void BeginRefill(CComboBox& combo) {
  combo.SendMessage(WM_SETREDRAW, FALSE, 0);
  combo.SendMessage(CB_RESETCONTENT, 0, 0);
}
void EndRefill(CComboBox& combo) {
  combo.SendMessage(WM_SETREDRAW, TRUE, 0);
  // Turning redraw on again does not repaint by itself what changed meanwhile.
  combo.Invalidate(TRUE);
}

}  // namespace

BOOL DrvApplyMedium(CDev* device, const SPrnMedium& medium) {
  // The device mode's paper fields are 16-bit: 0.1 mm up to 3276.7 mm, paper sizes up to 32767.
  const long long width = (static_cast<long long>(medium.nWidth) + 5) / 10;
  // Rounds to the nearest tenth of a millimetre: 50804 gives 5080 and 50805 gives 5081. The 64-bit
  // type keeps the addition from overflowing before the range check.
  const long long length = (static_cast<long long>(medium.nLength) + 5) / 10;
  const long long paperSize = static_cast<long long>(medium.nId) + 256;
  // All checks come before the first write, so a refused medium leaves no half-changed device
  // mode. The largest id that passes is 32511, which gives 32767; a negative id falls below 256
  // and is refused.
  if (!device || !device->pDevMode || paperSize < 256 || paperSize > 32767 || width < 0 || width > 32767 ||
      length < 0 || length > 32767) {
    CtlMsgBoxId(IDS_MEDIUM_TOO_LARGE);
    return FALSE;
  }
  DEVMODEW* dm = DevModePublic(device->pDevMode.get());
  SDrvPrivateDevMode* priv = DevModePrivate(device->pDevMode.get());
  // FindCurrent recognises the medium later by this name, so it has to be the display name.
  CopyTextField(dm->dmFormName, 32, PrnFieldText(medium.szDisplayName).GetString());
  dm->dmPaperWidth = static_cast<short>(width);
  dm->dmPaperLength = static_cast<short>(length);
  dm->dmPaperSize = static_cast<short>(paperSize);
  priv->nPrintMethod = medium.bDirectThermal ? 1 : 2;
  priv->nMediaType = medium.Type;
  return TRUE;
}

// ---- CMediaQualityComboBox ----

CMediaQualityComboBox::CMediaQualityComboBox() : CCtlComboBox(FALSE) {
  static const int kWidths[] = {0, 100};
  SetColumnWidths(2, kWidths);
  auto strip = std::make_unique<CCtlImageList>();
  strip->CreateStrip(IDB_MEDIA_TYPES, 8);
  // The unique_ptr owns the strip only until here; after release() it no longer deletes it.
  SetImageList(strip.release(), TRUE);
}

int CMediaQualityComboBox::CompareItem(LPCOMPAREITEMSTRUCT cis) {
  if (cis->itemID1 == 0xFFFF) return 0;
  const SPrnMedium* a = CtlMediumAt(pMedia, cis->itemData1);
  const SPrnMedium* b = CtlMediumAt(pMedia, cis->itemData2);
  // An index without a medium compares as equal, so sorting never reads a missing record.
  return a && b ? CtlCompareMedia(*a, *b) : 0;
}

int CMediaQualityComboBox::GetColumnCount(SCtlItemInfo*) { return 2; }
BOOL CMediaQualityComboBox::IsImageColumn(SCtlItemInfo* info) { return info->nColumn == 0; }

int CMediaQualityComboBox::GetImageIndex(SCtlItemInfo* info) {
  const SPrnMedium* m = CtlMediumAt(pMedia, info->dis.itemData);
  return m ? CtlMediumImage(*m) : -1;
}

void CMediaQualityComboBox::GetCellText(SCtlItemInfo* info) {
  if (!info->pszText || info->cchText <= 0) return;
  // Windows passes an itemID of -1 when there is no item to draw, as in an empty combo; the cell
  // then gets an empty text.
  const SPrnMedium* m = static_cast<int>(info->dis.itemID) >= 0 ? CtlMediumAt(pMedia, info->dis.itemData) : nullptr;
  CtlCopyCellText(info->pszText, info->cchText, m ? PrnFieldText(m->Quality) : CStringW());
}

// Compares by entry and not by index, because the combo holds one medium for a whole group. If
// media 0, 1 and 2 share quality and type and the combo lists 0, a bound value of 2 still selects
// that item. Only the selection changes here; the bound value stays as it is.
void CMediaQualityComboBox::SelectBoundMedium() {
  int bound = -1;
  val.GetInt(&bound);
  const SPrnMedium* medium = bound >= 0 ? CtlMediumAt(pMedia, static_cast<ULONG_PTR>(bound)) : nullptr;
  int found = -1;
  for (int i = 0; medium && found < 0 && i < GetCount(); ++i) {
    const SPrnMedium* entry = CtlMediumAt(pMedia, static_cast<ULONG_PTR>(ItemIndex(*this, i)));
    if (entry && SameEntry(*entry, *medium)) found = i;
  }
  // With found still -1, CB_SETCURSEL clears the selection.
  SendMessage(CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

// ---- CMediaSizeComboBox ----

CMediaSizeComboBox::CMediaSizeComboBox() : CCtlComboBox(FALSE) {
  static const int kWidths[] = {35, 10, 5, 35, 0};
  static const int kAligns[] = {2, 2, 0, 2, 0};  // right, right, left, right, left
  SetColumnWidths(5, kWidths);
  SetColumnAlignments(5, kAligns);
}

int CMediaSizeComboBox::CompareItem(LPCOMPAREITEMSTRUCT cis) {
  if (cis->itemID1 == 0xFFFF) return 0;
  const SPrnMedium* a = CtlMediumAt(pMedia, cis->itemData1);
  const SPrnMedium* b = CtlMediumAt(pMedia, cis->itemData2);
  if (!a || !b) return 0;
  if (a->nWidth != b->nWidth) return a->nWidth < b->nWidth ? -1 : 1;
  return a->nLength < b->nLength ? -1 : 1;
}

void CMediaSizeComboBox::GetCellText(SCtlItemInfo* info) {
  if (!info->pszText || info->cchText <= 0) return;
  const SPrnMedium* m = static_cast<int>(info->dis.itemID) >= 0 ? CtlMediumAt(pMedia, info->dis.itemData) : nullptr;
  CStringW text;
  if (m) {
    switch (info->nColumn) {
      case 0: {
        // The width is cut at the first blank, so that a unit following it is shown once, behind
        // the length: "50 mm" would become "50".
        text = CtlLengthText(m->nWidth);
        const int blank = text.Find(u' ');
        if (blank >= 0) text = text.Left(blank);
        break;
      }
      case 1: text = u"*"; break;
      case 3: text = CtlLengthText(m->nLength); break;
      default: break;
    }
  }
  CtlCopyCellText(info->pszText, info->cchText, text);
}

// ---- CDrvSelectLabel ----

CDrvSelectLabel::CDrvSelectLabel(CDev* device) : CDrvPanel(device) {}

CDrvSelectLabel::~CDrvSelectLabel() = default;

// The chosen indexes and the combos' item data refer to positions in this collection, so they must
// be derived again whenever it changes.
const CPrnMedia& CDrvSelectLabel::Media() const { return m_pDevice->pPrnProp->Media; }

const SPrnMedium* CDrvSelectLabel::ChosenType() const {
  return nChosenType >= 0 ? CtlMediumAt(&Media(), static_cast<ULONG_PTR>(nChosenType)) : nullptr;
}
const SPrnMedium* CDrvSelectLabel::ChosenMedium() const {
  return nChosenMedium >= 0 ? CtlMediumAt(&Media(), static_cast<ULONG_PTR>(nChosenMedium)) : nullptr;
}
BOOL CDrvSelectLabel::IsQualitySelected() const { return ChosenType() ? TRUE : FALSE; }
BOOL CDrvSelectLabel::IsMediumSelected() const { return ChosenMedium() ? TRUE : FALSE; }

BOOL CDrvSelectLabel::OnInitDialog() {
  // The combos look up their items through pMedia when comparing and drawing, so it is set before
  // the controls exist and are filled.
  typeCombo.pMedia = &Media();
  sizeCombo.pMedia = &Media();
  m_slots.AddStandard(FALSE);
  CCtlImplementSlots* children[] = {&transferRadio.slots, &directRadio.slots, &group.slots,    &typeLabel.slots,
                                    &typeCombo.slots,     &sizeLabel.slots,   &sizeCombo.slots};
  for (CCtlImplementSlots* chain : children) chain->AddStandard(TRUE);
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&transferRadio).Bound(CCtlVal(&nPrintMethodFlag)).Style(kFirstRadioStyle)
          .Id(IDC_THERMAL_TRANSFER).Text(IDS_THERMAL_TRANSFER).Help(IDH_SELECT_LABEL).Params({1}).Left(P, L, 7)
          .Top(P, T, 10).Right(PM, -14, 500).Bottom(S, T, 12),
      SCtlCreateDat::Of(&directRadio).Bound(CCtlVal(&nPrintMethodFlag)).Style(kRadioStyle).Id(IDC_DIRECT_THERMAL)
          .Text(IDS_DIRECT_THERMAL).Help(IDH_SELECT_LABEL).Left(PREV, R, 0).Top(PREV, T, 0).Right(P, R, -7)
          .Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&group).Style(kGroupBoxStyle).Id(IDC_PRINT_METHOD_GROUP).Text(IDS_PRINT_METHOD)
          .Help(IDH_SELECT_LABEL).Left(P, L, 0).Top(P, T, 0).Right(P, R, 0).Bottom(S, T, 26),
      SCtlCreateDat::Of(&typeLabel).Style(kLabelStyle).Id(IDC_LABEL_TYPE_LABEL).Text(IDS_LABEL_TYPE)
          .Help(IDH_LABEL_TYPE).Left(P, L, 0).Top(PREV, B, 3).Right(S, L, 100).Bottom(S, T, 10),
      SCtlCreateDat::Of(&typeCombo).Bound(CCtlVal(&nChosenType)).Style(kMediaComboStyle).Id(IDC_LABEL_TYPE)
          .Help(IDH_LABEL_TYPE).Params({1}).Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, 0).Bottom(S, T, 12),
      SCtlCreateDat::Of(&sizeLabel).Style(kLabelStyle).Id(IDC_LABEL_MEDIUM_LABEL).Text(IDS_LABEL_MEDIUM)
          .Help(IDH_LABEL_MEDIUM).Left(P, L, 0).Top(PREV, B, 4).Right(S, L, 100).Bottom(S, T, 10),
      SCtlCreateDat::Of(&sizeCombo).Bound(CCtlVal(&nChosenMedium)).Style(kMediaComboStyle).Id(IDC_LABEL_MEDIUM)
          .Help(IDH_LABEL_MEDIUM).Params({1}).Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, 0).Bottom(S, T, 12),
  };
  m_bControlsMade = AddControls(dats);
  // FillTypes filters by the print method that FindCurrent sets, so this order matters. FALSE
  // keeps the device mode untouched while the panel opens.
  FindCurrent();
  FillTypes(FALSE);
  return TRUE;
}

void CDrvSelectLabel::ApplyForcedPrintMethod() {
  const SModelList& methods = m_pDevice->pModel->PrintMethods;
  // With one method, a default of 2 gives flag 1 and any other default gives 0; with another count
  // the flag keeps its value.
  if (methods.nCount == 1) nPrintMethodFlag = methods.nDefault == 2 ? 1 : 0;
}

void CDrvSelectLabel::OnBeforeLoad() { ApplyForcedPrintMethod(); }

void CDrvSelectLabel::OnAfterLoad() {
  const BOOL choice = m_pDevice->pModel->PrintMethods.nCount > 1;
  EnableControl(TRUE, choice, &transferRadio, nullptr);
  EnableControl(TRUE, choice, &directRadio, &group);
}

void CDrvSelectLabel::OnDataChanged(CWnd* pSender) {
  // A missing sender or one without a window counts as id 0 and only reaches the base class.
  switch (pSender && pSender->m_hWnd ? pSender->GetDlgCtrlID() : 0) {
    case IDC_THERMAL_TRANSFER:
    case IDC_DIRECT_THERMAL: FillTypes(TRUE); break;
    case IDC_LABEL_TYPE: OnTypeChanged(TRUE); break;
    case IDC_LABEL_MEDIUM: StoreSize(); break;
    // LoadControls follows the refill because FindCurrent may have changed the print method that
    // the radios show.
    case IDC_MEDIA_DATABASE:  // the page's command: the media may have changed
      FindCurrent();
      FillTypes(FALSE);
      LoadControls();
      break;
    default: break;
  }
  CDrvPanel::OnDataChanged(pSender);
}

void CDrvSelectLabel::FindCurrent() {
  const DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  nPrintMethodFlag = DevModePrivate(m_pDevice->pDevMode.get())->nPrintMethod == 2 ? 1 : 0;
  ApplyForcedPrintMethod();
  nChosenType = -1;
  nChosenMedium = -1;
  WCHAR form[33] = {};
  // dmFormName may fill all 32 characters without a terminator; the zeroed 33rd element of form
  // ends the string in that case.
  for (int i = 0; i < 32 && dm->dmFormName[i]; ++i) form[i] = dm->dmFormName[i];
  const CStringW formName(form);
  const CPrnMedia& media = Media();
  for (int i = 0; i < media.GetSize() && nChosenMedium < 0; ++i)
    if (PrnFieldText(media[i].szDisplayName).CompareNoCase(formName) == 0) nChosenMedium = i;
  // Without a match the print method read from the device mode stands, and both indexes stay -1.
  if (nChosenMedium < 0) return;
  // The panel shows the medium that will print: its print method, and the entry that lists it
  // (its quality and its type, as the entries are grouped; by the quality alone the entry of
  // another type would be shown, and its first size).
  const SPrnMedium& chosen = media[nChosenMedium];
  nPrintMethodFlag = chosen.bDirectThermal ? 0 : 1;
  // The medium has just overwritten the flag, so a model with a single method has to impose it
  // again.
  ApplyForcedPrintMethod();
  for (int i = 0; i < media.GetSize() && nChosenType < 0; ++i)
    if (SameEntry(media[i], chosen)) nChosenType = i;
}

void CDrvSelectLabel::FillTypes(BOOL bChosen) {
  const CPrnMedia& media = Media();
  std::vector<bool> marked(static_cast<size_t>(media.GetSize()));
  // Marks the media of the current method: flag 1 marks those with bDirectThermal 0, flag 0 the
  // others.
  for (int i = 0; i < media.GetSize(); ++i) marked[i] = (media[i].bDirectThermal == 0) == (nPrintMethodFlag != 0);
  BeginRefill(typeCombo);
  for (int i = 0; i < media.GetSize(); ++i) {
    if (!marked[i]) continue;
    // Clears the marks of the whole group, so that each entry is added once, under its first
    // marked medium. With marked media A, B, a of one type, index 0 is added and clears 0 and 2,
    // then index 1 is added.
    for (int k = i; k < media.GetSize(); ++k)
      if (SameEntry(media[k], media[i])) marked[k] = false;
    AddIndexItem(typeCombo, i);
  }
  EndRefill(typeCombo);
  typeCombo.SelectBoundMedium();
  // Shown from the device mode, a paper that is no medium of the list (a custom size) selects
  // nothing; a print method the user chose takes its first entry and size.
  if (bChosen && typeCombo.GetCurSel() < 0 && typeCombo.GetCount() > 0) {
    nChosenType = ItemIndex(typeCombo, 0);
    typeCombo.SelectBoundMedium();
  }
  // The sizes are those of an entry the combo lists: a method without media has none, not the
  // sizes of the other method's entry chosen before.
  if (typeCombo.GetCurSel() < 0) nChosenType = -1;
  // Runs even when no type is left, so that the size combo is emptied too.
  OnTypeChanged(bChosen);
}

void CDrvSelectLabel::OnTypeChanged(BOOL bChosen) {
  // Remembered before FillSizes, which can change nChosenMedium through the size combo's binding.
  const int before = nChosenMedium;
  FillSizes(bChosen);
  const SPrnMedium* type = ChosenType();
  // The default darkness is taken over only when the user's choice led to another medium; choosing
  // the same entry again keeps the darkness set before. It comes from the medium that stands for
  // the entry, not from the chosen size.
  if (bChosen && nChosenMedium != before && type) DevModePrivate(m_pDevice->pDevMode.get())->nDarkness = type->DefDarkness;
}

void CDrvSelectLabel::FillSizes(BOOL bChosen) {
  const CPrnMedia& media = Media();
  BeginRefill(sizeCombo);
  if (const SPrnMedium* type = ChosenType()) {
    for (int i = 0; i < media.GetSize(); ++i)
      if (SameEntry(media[i], *type)) AddIndexItem(sizeCombo, i);
  }
  EndRefill(sizeCombo);
  sizeCombo.SendMessage(WM_CTL_LOAD);
  // The current medium keeps its selection if it belongs to the entry; otherwise the first size is
  // taken. SetCurSel sends no change notification, hence the explicit store below.
  if (bChosen && sizeCombo.GetCurSel() < 0 && sizeCombo.GetCount() > 0) sizeCombo.SetCurSel(0);
  sizeCombo.SendMessage(WM_CTL_STORE);
  // Must follow WM_CTL_STORE, since StoreSize reads nChosenMedium and not the combo.
  if (bChosen) StoreSize();
  // Every refill ends here. An empty combo (no media of the print method, or no quality chosen
  // for the sizes) offers nothing to choose, so it and its label are not ones to use.
  EnableControl(TRUE, typeCombo.GetCount() > 0, &typeCombo, &typeLabel);
  EnableControl(TRUE, sizeCombo.GetCount() > 0, &sizeCombo, &sizeLabel);
}

// A change of the size alone comes here straight from OnDataChanged, so it leaves the darkness as
// it is.
void CDrvSelectLabel::StoreSize() {
  if (const SPrnMedium* medium = ChosenMedium()) DrvApplyMedium(m_pDevice, *medium);
}

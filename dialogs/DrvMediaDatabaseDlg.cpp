// The media database dialog.
#include "dialogs/DrvMediaDatabaseDlg.h"

#include <algorithm>

#include "controls/CtlMessages.h"
#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "dialogs/DrvObjectListDlg.h"
#include "driver/ModelDescriptor.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"
#include "util/LibraryFont.h"
#include "util/MsgBox.h"
#include "util/MulString.h"

// Edits a list of print media through three shared records: the working copy the rows index, the
// edit record the controls are bound to, and the committed record that tells whether the edit has
// unsaved changes. Selecting a row copies its medium into both the edit and the committed record;
// typing then alters the edit record alone. Add and Modify validate that record and write it to
// the working copy, and Delete removes the selected user medium. After such a step LoadControls
// shows the result again, and OnAfterLoad decides which fields and buttons can be used. Code that
// changes the edit record itself must update the committed one before refilling the list, or the
// user is asked about discarding.
IMPLEMENT_DYNAMIC(CDrvMediaDatabaseDlg, CDrvDialog)

namespace {

using namespace drvlayout;

// The filter combo gets this array together with its length, 5, in Params; a value added here
// needs that count changed too. -1 lets media of every type through.
constexpr int kFilterValues[] = {-1, 1, 2, 3, 4};
// Stands in for the model's own list when that is empty or null.
constexpr int kAllTypes[] = {1, 2, 3, 4};
// Ids that keep a medium's paper size (id + 256) within the device mode's 16 bits.
constexpr int kMaxMediumId = 32767 - 256;

// Shared by all the dialog's questions, in each of which Yes means go on.
constexpr UINT kQuestion = MB_YESNO | MB_ICONQUESTION;

// N is deduced from the array, so the length handed on cannot differ from the field's real one.
template <size_t N>
void SetField(WCHAR (&field)[N], const CStringW& text) {
  CopyTextField(field, N, text.GetString());
}

}  // namespace

// Only the four action buttons are routed here. The list and the filter combo arrive through
// OnDataChanged, OK and Cancel through the virtual overrides.
BEGIN_MESSAGE_MAP(CDrvMediaDatabaseDlg, CDrvDialog)
  ON_BN_CLICKED(IDC_MEDIA_ADD, OnAdd)
  ON_BN_CLICKED(IDC_MEDIA_NEW_QUALITY, OnNewQuality)
  ON_BN_CLICKED(IDC_MEDIA_MODIFY, OnModify)
  ON_BN_CLICKED(IDC_MEDIA_DELETE, OnDelete)
END_MESSAGE_MAP()

// 280 units wide, the first radio ending at 240 per mille: room for the captions of the two
// print-method radios beside the gap field.
CDrvMediaDatabaseDlg::CDrvMediaDatabaseDlg(CDev* device, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, IsJapaneseDialogFont() ? CSize(300, 180) : CSize(280, 230), IDS_MEDIA_TITLE, parent) {
  // Starting values for a new user medium: type 2, the only type that keeps a gap, 60 x 40 mm with
  // a gap of 2 mm (6000, 4000 and 200 in 0.01 mm). They stay in the fields only if the working
  // copy is empty at opening; otherwise FillList selects a row and its medium replaces them.
  m_edit.bUserDefined = 1;
  CStringW quality;
  quality.LoadString(IDS_MEDIA_NEW_MEDIUM_QUALITY);
  SetField(m_edit.Quality, quality);
  m_edit.bDirectThermal = 0;
  m_edit.Type = 2;
  m_edit.nWidth = 6000;
  m_edit.nLength = 4000;
  m_edit.nGap = 200;
}

CDrvMediaDatabaseDlg::~CDrvMediaDatabaseDlg() = default;

BOOL CDrvMediaDatabaseDlg::CreateControls() {
  SPrnMedium& e = m_edit;
  // Signed: a negative size typed is shown as typed, and refused as no size.
  auto size = [](int32_t& field) { return CCtlVal(&field, 2, CTL_UNIT_LENGTH); };
  // The media types the model names, or all four.
  const SModelList& types = m_pDevice->pModel->MediaTypes;
  if (types.nCount > 0 && types.pList)
    m_typeValues.assign(types.pList, types.pList + types.nCount);
  else
    m_typeValues.assign(std::begin(kAllTypes), std::end(kAllTypes));
  // Both radios are bound to bDirectThermal, so these values decide what each one stands for: 1 is
  // direct thermal, 0 is thermal transfer.
  m_directRadio.SetValue(1);
  m_transferRadio.SetValue(0);
  for (CWnd* w : {static_cast<CWnd*>(&m_qualityLabel), static_cast<CWnd*>(&m_qualityEdit), static_cast<CWnd*>(&m_typeLabel),
                  static_cast<CWnd*>(&m_typeCombo), static_cast<CWnd*>(&m_widthLabel), static_cast<CWnd*>(&m_widthEdit),
                  static_cast<CWnd*>(&m_lengthLabel), static_cast<CWnd*>(&m_lengthEdit), static_cast<CWnd*>(&m_gapLabel),
                  static_cast<CWnd*>(&m_gapEdit), static_cast<CWnd*>(&m_directRadio), static_cast<CWnd*>(&m_transferRadio),
                  static_cast<CWnd*>(&m_handlingNote),
                  static_cast<CWnd*>(&m_filterLabel), static_cast<CWnd*>(&m_filterCombo), static_cast<CWnd*>(&m_list),
                  static_cast<CWnd*>(&m_addButton), static_cast<CWnd*>(&m_newQualityButton),
                  static_cast<CWnd*>(&m_modifyButton), static_cast<CWnd*>(&m_deleteButton),
                  static_cast<CWnd*>(&m_cancelButton), static_cast<CWnd*>(&m_okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  // Positions refer to neighbouring entries, so inserting or moving an entry shifts those that
  // count back over it. For the gap label PREV4 is the width label, and for the gap edit it is the
  // width edit, which lines the gap up under the width.
  SCtlCreateDat first[] = {
      SCtlCreateDat::Of(&m_qualityLabel).Style(kLabelStyle).Id(IDC_MEDIA_QUALITY_LABEL).Text(IDS_MEDIA_QUALITY_LABEL)
          .Help(IDH_MEDIA_QUALITY).Left(P, L, 7).Top(P, T, 7).Right(PM, 0, 200).Bottom(S, T, 10),
      SCtlCreateDat::Of(&m_qualityEdit).Bound(CCtlVal(e.Quality, 32)).Style(kEditStyle).Id(IDC_MEDIA_QUALITY)
          .Help(IDH_MEDIA_QUALITY).Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, -7).Bottom(S, T, 12),
      SCtlCreateDat::Of(&m_typeLabel).Style(kLabelStyle).Id(IDC_MEDIA_TYPE_LABEL).Text(IDS_MEDIA_TYPE_LABEL)
          .Help(IDH_MEDIA_TYPE).Left(PREV2, L, 0).Top(PREV, B, 7).Right(PREV2, R, 0).Bottom(S, T, 10),
      SCtlCreateDat::Of(&m_typeCombo).Bound(CCtlVal(&e.Type)).Style(kOwnerDrawDropListStyle).Id(IDC_MEDIA_TYPE)
          .Help(IDH_MEDIA_TYPE).Params({1}).Left(PREV2, L, 0).Top(PREV, T, 0).Right(PREV2, R, 0).Bottom(S, T, 12),
      SCtlCreateDat::Of(&m_widthLabel).Style(kLabelStyle).Id(IDC_MEDIA_WIDTH_LABEL).Text(IDS_MEDIA_WIDTH_LABEL)
          .Help(IDH_MEDIA_WIDTH).Left(PREV2, L, 0).Top(PREV, B, 7).Right(PREV2, R, 0).Bottom(S, T, 10),
      SCtlCreateDat::Of(&m_widthEdit).Bound(size(e.nWidth)).Style(kEditStyle).Id(IDC_MEDIA_WIDTH).Help(IDH_MEDIA_WIDTH)
          .Left(PREV2, L, 0).Top(PREV, T, 0).Right(PM, 0, 200).Bottom(S, T, 12),
      SCtlCreateDat::Of(&m_lengthLabel).Style(kLabelStyle).Id(IDC_MEDIA_LENGTH_LABEL).Text(IDS_MEDIA_LENGTH_LABEL)
          .Help(IDH_MEDIA_LENGTH).Left(PREV, R, 7).Top(PREV, T, 0).Right(NEXT, L, -7).Bottom(S, T, 10),
      SCtlCreateDat::Of(&m_lengthEdit).Bound(size(e.nLength)).Style(kEditStyle).Id(IDC_MEDIA_LENGTH)
          .Help(IDH_MEDIA_LENGTH).Left(PM, 0, 200).Top(PREV2, T, 0).Right(P, R, -7).Bottom(S, T, 12),
      SCtlCreateDat::Of(&m_gapLabel).Style(kLabelStyle).Id(IDC_MEDIA_GAP_LABEL).Text(IDS_MEDIA_GAP_LABEL)
          .Help(IDH_MEDIA_GAP).Left(PREV4, L, 0).Top(PREV, B, 7).Right(PREV4, R, 0).Bottom(S, T, 10),
      SCtlCreateDat::Of(&m_gapEdit).Bound(size(e.nGap)).Style(kEditStyle).Id(IDC_MEDIA_GAP).Help(IDH_MEDIA_GAP)
          .Left(PREV4, L, 0).Top(PREV, T, 0).Right(PREV4, R, 0).Bottom(S, T, 12),
      SCtlCreateDat::Of(&m_directRadio).Bound(CCtlVal(&e.bDirectThermal)).Style(kFirstRadioStyle)
          .Id(IDC_MEDIA_DIRECT_THERMAL).Text(IDS_MEDIA_DIRECT_THERMAL).Help(IDH_MEDIA_DIRECT_THERMAL).Params({1})
          .Left(PREV, R, 7).Top(PREV, T, 0).Right(PM, 0, 240).Bottom(S, T, 12),
      SCtlCreateDat::Of(&m_transferRadio).Bound(CCtlVal(&e.bDirectThermal)).Style(kRadioStyle)
          .Id(IDC_MEDIA_THERMAL_TRANSFER).Text(IDS_MEDIA_THERMAL_TRANSFER).Help(IDH_MEDIA_THERMAL_TRANSFER)
          .Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, -7).Bottom(S, T, 12),
  };
  for (SCtlCreateDat& dat : first)
    if (!AddControl(dat)) return FALSE;
  // Controls a derived class adds here land between the two groups. The note that follows takes
  // its top from the control created last, but its left edge from the gap label's id, so added
  // controls push it down without moving it sideways.
  CreateExtraControls();
  SCtlCreateDat rest[] = {
      SCtlCreateDat::Of(&m_handlingNote).Style(kLabelStyle).Id(IDC_MEDIA_NOTE).Text(IDS_MEDIA_HANDLING_ELSEWHERE)
          .Help(IDH_MEDIA_TYPE).Left(IDC_MEDIA_GAP_LABEL, L, 0).Top(PREV, B, 5).Right(P, R, -7).Bottom(S, T, 20),
      SCtlCreateDat::Of(&m_filterLabel).Style(kLabelStyle).Id(IDC_MEDIA_FILTER_LABEL).Text(IDS_MEDIA_FILTER_LABEL)
          .Help(IDH_MEDIA_FILTER).Left(IDC_MEDIA_GAP_LABEL, L, 0).Top(PREV, B, 7).Right(IDC_MEDIA_GAP_LABEL, R, 0)
          .Bottom(S, T, 10),
      SCtlCreateDat::Of(&m_filterCombo).Bound(CCtlVal(&m_nFilter)).Style(kOwnerDrawDropListStyle).Id(IDC_MEDIA_FILTER)
          .Text(IDS_MEDIA_TYPE_NAMES).Help(IDH_MEDIA_FILTER).Params({1, reinterpret_cast<INT_PTR>(kFilterValues), 5})
          .Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, -7).Bottom(S, T, 12),
      SCtlCreateDat::Of(&m_list).Style(kMediaListStyle).Id(IDC_MEDIA_LIST).Help(IDH_MEDIA_LIST)
          .Left(PREV2, L, 0).Top(PREV, B, 7).Right(P, R, -7).Bottom(NEXT, T, -7),
      // Wide enough for the text of the new-quality button, which takes this place.
      SCtlCreateDat::Of(&m_addButton).Style(kButtonStyle).Id(IDC_MEDIA_ADD).Text(IDS_MEDIA_ADD).Help(IDH_MEDIA_ADD)
          .Left(P, L, 7).Top(S, B, -14).Right(PREF, 55, 999).Bottom(P, B, -7),
      SCtlCreateDat::Of(&m_newQualityButton).Style(kButtonStyle).Id(IDC_MEDIA_NEW_QUALITY).Text(IDS_MEDIA_NEW_QUALITY)
          .Help(IDH_MEDIA_NEW_QUALITY).Left(PREV, L, 0).Top(PREV, T, 0).Right(PREV, R, 0).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&m_modifyButton).Style(kButtonStyle).Id(IDC_MEDIA_MODIFY).Text(IDS_MEDIA_MODIFY)
          .Help(IDH_MEDIA_MODIFY).Left(PREV, R, 7).Top(PREV, T, 0).Right(PREF, 35, 999).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&m_deleteButton).Style(kButtonStyle).Id(IDC_MEDIA_DELETE).Text(IDS_MEDIA_DELETE)
          .Help(IDH_MEDIA_DELETE).Left(PREV, R, 7).Top(PREV, T, 0).Right(PREF, 35, 999).Bottom(PREV, B, 0),
      CancelLeftOfOk(&m_cancelButton, 7),
      OkBottomRight(&m_okButton),
  };
  // The rows hold only indexes into this collection, so the list needs it before FillList adds the
  // first row.
  m_list.pMedia = &m_copy;
  for (SCtlCreateDat& dat : rest)
    if (!AddControl(dat)) return FALSE;
  // The type combo's entries: the type names by value (after a tab: the first column is the
  // type's picture).
  CMulString names;
  names.LoadString(IDS_MEDIA_TYPE_NAMES, nullptr);
  for (int type : m_typeValues) {
    // The type value is itself the index into the names. A value outside them still gets an entry,
    // with empty text, so the type can be chosen.
    const CStringW text = type >= 1 && type < names.GetCount() ? CStringW(names.GetAt(type)) : CStringW();
    const int at = m_typeCombo.AddString(text);
    // The item data carries the type value, since the entry's position need not equal it: a model
    // naming types 2 and 4 has them at positions 0 and 1.
    if (at >= 0) m_typeCombo.SetItemData(at, static_cast<DWORD_PTR>(type));
  }
  ForceEnableControls({IDC_MEDIA_LIST, IDCANCEL});
  return TRUE;
}

BOOL CDrvMediaDatabaseDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  // Must come before FillList, which loads the first row through OnListSelChanged. With the
  // committed record still zero, the starting values would count as an unsaved edit and the dialog
  // would open with a question.
  m_committed = m_edit;
  FillList();
  OnListSelChanged();
  LoadControls();
  return result;
}

int CDrvMediaDatabaseDlg::FindMedium(const std::function<bool(const SPrnMedium&)>& match) const {
  for (int i = 0; i < m_copy.GetSize(); ++i)
    if (match(m_copy[i])) return i;
  return -1;
}

// Row and record numbers differ as soon as a filter is set: with records of types 2, 3, 3 and
// filter 3, record 1 is in row 0. Setting the selection from code sends no selection notification,
// so a caller that wants the fields to follow calls OnListSelChanged afterwards.
BOOL CDrvMediaDatabaseDlg::SelectRecord(int index) {
  for (int row = 0; row < m_list.GetCount(); ++row) {
    if (CtlObjectListRecordIndex(&m_list, row) == index) {
      m_list.SetCurSel(row);
      return TRUE;
    }
  }
  return FALSE;
}

void CDrvMediaDatabaseDlg::FillList() {
  if (!m_list.m_hWnd) return;
  // The selection is kept by the medium's id, which no other medium has.
  const int selected = CtlObjectListSelectedIndex(&m_list);
  // Read before the rows are cleared. After a delete the old row's index already names the medium
  // that moved up: with three records and record 1 removed, the former record 2 is kept. If the
  // last record was removed, the index is out of range and the first row is taken. Ids start at 0,
  // so -1 can mean none.
  const int keptId = selected >= 0 && selected < m_copy.GetSize() ? m_copy[selected].nId : -1;
  m_list.SendMessage(WM_SETREDRAW, FALSE, 0);
  m_list.ResetContent();
  // The record index is passed in place of a text and becomes the row's data, which SelectRecord
  // compares.
  for (int i = 0; i < m_copy.GetSize(); ++i)
    if (m_nFilter == -1 || m_copy[i].Type == m_nFilter) m_list.SendMessage(LB_ADDSTRING, 0, static_cast<LPARAM>(i));
  const int keep = keptId >= 0 ? FindMedium([keptId](const SPrnMedium& m) { return m.nId == keptId; }) : -1;
  // Falls back to the first row when the kept medium is gone or the filter hides it. An empty list
  // is left without a selection.
  if ((keep < 0 || !SelectRecord(keep)) && m_list.GetCount() > 0) m_list.SetCurSel(0);
  m_list.SendMessage(WM_SETREDRAW, TRUE, 0);
  // Turning redraw back on does not repaint what changed meanwhile, so the list is invalidated as
  // well.
  m_list.Invalidate();
  // Updates the records only; showing them is left to the caller's LoadControls.
  OnListSelChanged();
}

void CDrvMediaDatabaseDlg::OnFilterChanged() { FillList(); }

// Without a valid selection the edit record stays as it is. If the user keeps an unsaved edit, the
// selection goes back to the row of the committed medium and the edit is untouched.
void CDrvMediaDatabaseDlg::OnListSelChanged() {
  const int index = CtlObjectListSelectedIndex(&m_list);
  if (index < 0 || index >= m_copy.GetSize()) return;
  if (!ConfirmDiscardEdit(m_committed, m_edit)) {
    const SPrnMedium committed = m_committed;
    const int back = FindMedium([&committed](const SPrnMedium& m) { return m.IsSameSize(committed) != FALSE; });
    if (back >= 0) SelectRecord(back);
    return;
  }
  // Setting both records together is what makes the newly shown medium count as unchanged.
  m_edit = m_copy[index];
  m_committed = m_edit;
}

BOOL CDrvMediaDatabaseDlg::ConfirmDiscardEdit(const SPrnMedium& committed, const SPrnMedium& edit) {
  if (edit.IsSameSize(committed)) return TRUE;
  // The message box takes the focus, so it is handed back afterwards, provided the window still
  // exists.
  HWND focus = ::GetFocus();
  const int answer = CtlMsgBoxTypeId(kQuestion, IDS_MEDIA_DISCARD);
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  return answer == IDYES;
}

void CDrvMediaDatabaseDlg::OnBeforeLoad() {
  TrimTextField(m_edit.Quality);
  // A size is kept as typed: Add and Modify refuse one that no medium can have.
  if (m_edit.Type != 2) m_edit.nGap = 0;
  // In place of the device mode's validation: the dialog edits no device-mode field.
  CCtlDialog::OnBeforeLoad();
}

// Works out every control's state afresh from the records on each load, so handlers change the
// records and call LoadControls instead of enabling controls themselves.
void CDrvMediaDatabaseDlg::OnAfterLoad() {
  const int selected = CtlObjectListSelectedIndex(&m_list);
  // Without a selected row (an empty list, after its last medium was deleted) the fields are a
  // new medium: Add takes it as it stands.
  const BOOL rowSelected = selected >= 0 && selected < m_copy.GetSize();
  const SPrnMedium edit = m_edit;
  const BOOL user = m_edit.bUserDefined != 0;
  const BOOL label = m_edit.Type == 2;
  const BOOL changed = !rowSelected || !m_edit.IsSameSize(m_committed);
  // Looks through the whole working copy, including media the filter hides.
  const BOOL none = FindMedium([&edit](const SPrnMedium& m) { return m.IsSameSize(edit) != FALSE; }) < 0;
  // Describes the selected row, while user describes the fields. The two differ after New Quality:
  // the fields hold a user medium but the row is still the predefined one, so Modify and Delete
  // stay off.
  const BOOL selectedUser = rowSelected && m_copy[selected].bUserDefined != 0;
  EnableControl(TRUE, user, &m_qualityEdit, &m_qualityLabel);
  EnableControl(TRUE, user && TakesType(), &m_typeCombo, &m_typeLabel);
  EnableControl(TRUE, user, &m_widthEdit, &m_widthLabel);
  EnableControl(TRUE, user, &m_lengthEdit, &m_lengthLabel);
  EnableControl(TRUE, user && label && TakesGap(), &m_gapEdit, &m_gapLabel);
  EnableControl(TRUE, user && TakesPrintMethod(), &m_directRadio, nullptr);
  EnableControl(TRUE, user && TakesPrintMethod(), &m_transferRadio, nullptr);
  // No medium is shown to derive a quality from: the place New Quality shares is Add's.
  EnableControl(!(TakesType() && TakesGap() && TakesPrintMethod()), TRUE, &m_handlingNote, nullptr);
  EnableControl(rowSelected && !user, TRUE, &m_newQualityButton, nullptr);
  // Add and New Quality share one place, and bUserDefined decides between them: a predefined
  // medium shows New Quality, a user medium shows Add.
  EnableControl(user, changed && none, &m_addButton, nullptr);
  EnableControl(TRUE, selectedUser && changed && none, &m_modifyButton, nullptr);
  EnableControl(TRUE, selectedUser, &m_deleteButton, nullptr);
}

BOOL CDrvMediaDatabaseDlg::TakesType() const { return m_pDevice->pModel->MediaTypes.nCount > 0; }
// Equal limits, such as 0 and 0, leave no gap to set.
BOOL CDrvMediaDatabaseDlg::TakesGap() const { return m_pDevice->pModel->nMaxGap > m_pDevice->pModel->nMinGap; }
// A single method leaves nothing to choose, so at least two are needed.
BOOL CDrvMediaDatabaseDlg::TakesPrintMethod() const { return m_pDevice->pModel->PrintMethods.nCount > 1; }

// The handlers run first because they replace the edit record, which LoadControls then shows.
void CDrvMediaDatabaseDlg::OnDataChanged(CWnd* pSender) {
  if (pSender == &m_filterCombo) {
    OnFilterChanged();
  } else if (pSender == &m_list) {
    OnListSelChanged();
    // The medium the user selects is chosen, once the fields show it.
    const int index = CtlObjectListSelectedIndex(&m_list);
    // If the user declined to drop an edit, the fields still hold that edit and differ from the
    // row, so the earlier choice stands. Rows selected by a filter change do not become the chosen
    // medium.
    if (index >= 0 && index < m_copy.GetSize() && m_copy[index].IsSame(m_edit)) m_chosen = m_copy[index];
  }
  LoadControls();
  CDrvDialog::OnDataChanged(pSender);
}

BOOL CDrvMediaDatabaseDlg::ValidateMedium() {
  const SModelDescriptor& model = *m_pDevice->pModel;
  // Returns true when the user answers No, meaning the size is refused; the field is then focused
  // with its text selected, ready for retyping.
  auto refuse = [](UINT question, CEdit* edit) {
    if (CtlMsgBoxTypeId(kQuestion, question) == IDYES) return false;
    edit->SetFocus();
    edit->SetSel(0, -1);
    return true;
  };
  // A size no medium can have is refused with the range; one beyond the model's is asked about,
  // and Yes keeps it as typed.
  const struct {
    CCtlEdit* edit;
    int value;
    bool shown;
  } sizes[] = {{&m_widthEdit, m_edit.nWidth, true},
               {&m_lengthEdit, m_edit.nLength, true},
               {&m_gapEdit, m_edit.nGap, m_edit.Type == 2 && TakesGap()}};
  // The gap is checked only where it can be entered. Otherwise the 0 that OnBeforeLoad gives other
  // types would fail the minimum of 10.
  for (const auto& size : sizes)
    if (size.shown && !DrvCheckRange(this, size.edit, size.edit->val, IDS_MEDIA_TITLE, size.value, kMinMediumSize,
                                     kMaxMediumSize))
      return FALSE;
  if (m_edit.nWidth > model.nMaxPaperWidth && refuse(IDS_MEDIA_TOO_WIDE, &m_widthEdit)) return FALSE;
  if (m_edit.nLength > model.nMaxPaperLength && refuse(IDS_MEDIA_TOO_LONG, &m_lengthEdit)) return FALSE;
  // Asked only of a model whose print methods the medium chooses from and which lacks thermal
  // transfer; a model without a list prints by the method its printer setup gives.
  const SModelList& methods = model.PrintMethods;
  // In the model's list 2 stands for thermal transfer. A null list counts as lacking it.
  const bool transfer = methods.pList && std::find(methods.pList, methods.pList + methods.nCount, 2) != methods.pList + methods.nCount;
  if (methods.nCount > 0 && !transfer && !m_edit.bDirectThermal && CtlMsgBoxTypeId(kQuestion, IDS_MEDIA_NO_TRANSFER) != IDYES) {
    m_directRadio.SetFocus();
    return FALSE;
  }
  return TRUE;
}

BOOL CDrvMediaDatabaseDlg::PrepareMedium() {
  // Storing fetches what was typed, and loading trims the quality and clears a gap that does not
  // apply, so the checks below see the record in the form it would be saved.
  StoreControls();
  LoadControls();
  if (!ValidateMedium()) return FALSE;
  m_copy.MakeDisplayName(m_edit);
  const SPrnMedium edit = m_edit;
  // An unchanged record finds itself in the working copy, so it is refused here as well.
  if (FindMedium([&edit](const SPrnMedium& m) { return m.IsSameSize(edit) != FALSE; }) >= 0) {
    CtlMsgBoxId(IDS_MEDIA_SAME_MEDIUM, PrnFieldText(m_edit.Quality).GetString());
    return FALSE;
  }
  return TRUE;
}

void CDrvMediaDatabaseDlg::OnAdd() {
  if (!PrepareMedium()) return;
  // A new medium takes an id no medium has: ids name the media and their paper sizes.
  const int id = m_copy.FindFreeId(0, kMaxMediumId);
  // The highest id is 32767 - 256 = 32511. With none free, nothing is added and the fields keep
  // the edit.
  if (id < 0) return;
  m_edit.nId = id;
  // FillList first reloads the old selection or the first row. Committing beforehand keeps it from
  // asking whether to discard the medium being added.
  m_committed = m_edit;
  const int index = m_copy.AddRecord(m_edit);
  m_copy.bSaved = 0;
  // An active filter moves to the new medium's type so that its row exists for SelectRecord; -1
  // already shows it.
  if (m_nFilter != -1) m_nFilter = m_edit.Type;
  FillList();
  SelectRecord(index);
  OnListSelChanged();
  LoadControls();
  m_chosen = m_copy[index];
}

void CDrvMediaDatabaseDlg::OnNewQuality() {
  // A name counts as taken whatever its case, and media hidden by the filter count too.
  const CStringW quality = DrvFirstFreeName(IDS_MEDIA_NEW_QUALITY_FORMAT, m_copy.GetSize(), [this](const CStringW& name) {
    return FindMedium([&name](const SPrnMedium& m) { return PrnFieldText(m.Quality).CompareNoCase(name) == 0; }) >= 0;
  });
  SetField(m_edit.Quality, quality);
  // Turns the shown copy into a user medium, which opens the fields at the next load. The working
  // copy is not touched before Add.
  m_edit.bUserDefined = 1;
  m_committed = m_edit;
  LoadControls();
}

void CDrvMediaDatabaseDlg::OnModify() {
  if (!PrepareMedium()) return;
  const SPrnMedium committed = m_committed;
  // Found through the committed record, since the edit record already holds the new values.
  const int index = FindMedium([&committed](const SPrnMedium& m) { return m.IsSame(committed) != FALSE; });
  if (index < 0 || !m_copy[index].bUserDefined) return;
  m_edit.nId = m_copy[index].nId;  // the medium keeps its id
  // Overwritten in place, so no record moves and the rows' indexes stay right.
  m_copy[index] = m_edit;
  m_copy.bSaved = 0;
  m_committed = m_edit;
  if (m_nFilter != -1) m_nFilter = m_edit.Type;
  LoadControls();
  m_list.Invalidate();
  m_chosen = m_copy[index];
}

void CDrvMediaDatabaseDlg::OnDelete() {
  const int selected = CtlObjectListSelectedIndex(&m_list);
  if (selected < 0 || selected >= m_copy.GetSize() || !m_copy[selected].bUserDefined) return;
  // Asked before anything is removed, so No leaves both the medium and the edit alone.
  if (!ConfirmDiscardEdit(m_committed, m_edit)) return;
  const SPrnMedium doomed = m_copy[selected];
  const int index = FindMedium([&doomed](const SPrnMedium& m) { return m.IsSame(doomed) != FALSE; });
  if (index < 0) return;
  m_copy.RemoveAt(index);
  m_copy.bSaved = 0;
  // The question has been answered; without this, FillList would ask it again while loading the
  // next row.
  m_committed = m_edit;
  FillList();
  LoadControls();
}

void CDrvMediaDatabaseDlg::OnOK() {
  // Fetches the fields first, so that text just typed counts as an unsaved change. Yes closes the
  // dialog without adding that edit to the working copy.
  StoreControls();
  if (ConfirmDiscardEdit(m_committed, m_edit)) EndDialog(IDOK);
}

void CDrvMediaDatabaseDlg::OnCancel() {
  if (!ConfirmDiscardEdit(m_committed, m_edit)) return;
  // Cleared only once leaving is settled; a user who stays keeps the chosen medium.
  m_chosen = SPrnMedium{};
  EndDialog(IDCANCEL);
}

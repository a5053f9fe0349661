// The custom-code dialog.
#include "dialogs/DrvCustomCodeDlg.h"

#include <algorithm>

#include "controls/CtlMessages.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/CommonDialogs.h"
#include "resources/ResourceIds.h"
#include "util/FileDialog.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"

// Edits the custom codes of a fixed number of slots, shown as a tree with two codes and an option
// under each slot. One set of controls serves the whole tree: a change of selection stores them
// into the item left, binds them to the fields of the new item and loads them again. m_nodes links
// the two sides, since each tree item carries an index into it and each node points at the fields
// in m_slots that it edits. m_nEditing records what is bound, and OnAfterLoad enables the controls
// to match.
IMPLEMENT_DYNAMIC(CDrvCustomCodeDlg, CDrvDialog)

namespace {

using namespace drvlayout;

// The root uses image 0, the five slots 1 to 5, and the first code, the option and the second code
// 6, 7 and 8. A sixth slot would run into image 6.
constexpr int kTreeImages = 9;
// With more slots than texts the remaining entries would be 0 without any complaint from the
// compiler.
constexpr int kSlotTexts[kCustomCodeSlots] = {IDS_CUSTOM_SLOT1, IDS_CUSTOM_SLOT2, IDS_CUSTOM_SLOT3, IDS_CUSTOM_SLOT4,
                                               IDS_CUSTOM_SLOT5};

}  // namespace

BEGIN_MESSAGE_MAP(CDrvCustomCodeDlg, CDrvDialog)
  ON_NOTIFY(TVN_GETDISPINFOW, IDC_CUSTOM_TREE, OnGetDispInfo)
  ON_NOTIFY(TVN_SELCHANGEDW, IDC_CUSTOM_TREE, OnSelChanged)
  ON_BN_CLICKED(IDC_CUSTOM_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CDrvCustomCodeDlg::CDrvCustomCodeDlg(CDev* device, CWnd* parent)
    : CDrvDialog(device, kDrvSizingDialogStyle, CSize(230, 180), IDS_CUSTOM_TITLE, parent) {}

CDrvCustomCodeDlg::~CDrvCustomCodeDlg() = default;

BOOL CDrvCustomCodeDlg::CreateControls() {
  // Both radios are later bound to the same form field, and these values tell them apart.
  textRadio.SetValue(CUSTOM_CODE_TEXT);
  fileRadio.SetValue(CUSTOM_CODE_FILE);
  for (CWnd* w : {static_cast<CWnd*>(&tree), static_cast<CWnd*>(&optionCheck), static_cast<CWnd*>(&textRadio),
                  static_cast<CWnd*>(&fileRadio), static_cast<CWnd*>(&textEdit), static_cast<CWnd*>(&fileEdit),
                  static_cast<CWnd*>(&browseButton), static_cast<CWnd*>(&clearButton),
                  static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  // No control is bound here, as the bindings follow the selection. Some controls share a place on
  // purpose: the option check and the text radio both start just below the tree, and the file edit
  // has the same top as the text edit. They rely on OnAfterLoad to leave only the fitting ones in
  // use. PREV refers to the entry before, so the order must be kept.
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&tree).Style(kCodeTreeStyle).Id(IDC_CUSTOM_TREE).Help(IDH_CUSTOM_TREE)
          .Left(P, L, 7).Top(P, T, 7).Right(P, R, -7).Bottom(IDOK, T, -70),
      SCtlCreateDat::Of(&optionCheck).Style(kLeftTextCheckStyle).Id(IDC_CUSTOM_OPTION).Text(IDS_CUSTOM_SEND_OPTION)
          .Help(IDH_CUSTOM_OPTION).Left(P, L, 7).Top(IDC_CUSTOM_TREE, B, 7).Right(PM, -14, 600).Bottom(S, T, 10),
      SCtlCreateDat::Of(&textRadio).Style(kRadioStyle).Id(IDC_CUSTOM_TEXT_FORM).Text(IDS_CUSTOM_TEXT_FORM)
          .Help(IDH_CUSTOM_TEXT_FORM).Params({CUSTOM_CODE_TEXT}).Left(P, L, 7).Top(IDC_CUSTOM_TREE, B, 7)
          .Right(PM, -14, 500).Bottom(S, T, 12),
      SCtlCreateDat::Of(&fileRadio).Style(kRadioStyle).Id(IDC_CUSTOM_FILE_FORM).Text(IDS_CUSTOM_FILE_FORM)
          .Help(IDH_CUSTOM_FILE_FORM).Params({CUSTOM_CODE_FILE}).Left(PREV, R, 0).Top(PREV, T, 0).Right(P, R, -7)
          .Bottom(S, T, 12),
      SCtlCreateDat::Of(&textEdit).Style(kEditStyle).Id(IDC_CUSTOM_TEXT).Help(IDH_CUSTOM_TEXT)
          .Left(P, L, 7).Top(PREV, B, 7).Right(P, R, -7).Bottom(IDOK, T, -7),
      SCtlCreateDat::Of(&fileEdit).Style(kEditStyle).Id(IDC_CUSTOM_FILE).Help(IDH_CUSTOM_FILE)
          .Left(P, L, 7).Top(PREV, T, 0).Right(P, R, -7).Bottom(S, T, 12),
      SCtlCreateDat::Of(&browseButton).Style(kButtonStyle).Id(IDC_CUSTOM_BROWSE).Text(IDS_CUSTOM_BROWSE)
          .Help(IDH_CUSTOM_BROWSE).Left(S, R, -50).Top(PREV, B, 7).Right(P, R, -7).Bottom(S, T, 14),
      SCtlCreateDat::Of(&clearButton).Style(kButtonStyle).Id(IDC_CUSTOM_CLEAR).Text(IDS_CUSTOM_CLEAR)
          .Help(IDH_CUSTOM_CLEAR).Left(P, L, 7).Top(S, B, -14).Right(PREF, 50, 999).Bottom(P, B, -7),
      CancelLeftOfOk(&cancelButton, 7),
      OkBottomRight(&okButton),
  };
  if (!AddControls(dats)) return FALSE;
  ForceEnableControls({IDCANCEL});
  return TRUE;
}

BOOL CDrvCustomCodeDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  images.CreateStrip(IDB_CUSTOM_CODE_TREE, kTreeImages);
  // A tree control does not own its normal image list, so images has to live as long as the tree.
  tree.SetImageList(&images, TVSIL_NORMAL);
  BuildTree();
  LoadControls();
  return result;
}

void CDrvCustomCodeDlg::BuildTree() {
  tree.SendMessage(WM_SETREDRAW, FALSE, 0);
  // Emptying the tree tells no change of its selection: the controls leave the items here.
  tree.DeleteAllItems();
  // With no item selected, this stores what was typed through the old bindings and then unbinds
  // every control, before the nodes are thrown away.
  BindSelected();
  m_nodes.clear();
  // Every node is made before the first item: the items keep indexes into the array.
  m_nodes.push_back({0, 0, IDS_CUSTOM_ROOT, nullptr, nullptr});
  for (int s = 0; s < kCustomCodeSlots; ++s) {
    // The nodes keep plain pointers into this slot, so m_slots must not be moved or resized while
    // the tree is in use. Kind 0 has nothing to edit, kind 1 is a code with its form and text, and
    // kind 2 is the option.
    SCustomCodeSlot& slot = m_slots[static_cast<size_t>(s)];
    m_nodes.push_back({0, 1 + s, kSlotTexts[s], nullptr, nullptr});
    m_nodes.push_back({1, 6, IDS_CUSTOM_FIRST_CODE, &slot.nFirstForm, &slot.strFirst});
    m_nodes.push_back({2, 7, IDS_CUSTOM_OPTION, &slot.bOption, nullptr});
    m_nodes.push_back({1, 8, IDS_CUSTOM_SECOND_CODE, &slot.nSecondForm, &slot.strSecond});
  }
  auto insert = [this](size_t node, HTREEITEM parent) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    // The item stores only its node index. Text and images are asked for through OnGetDispInfo
    // when the tree draws.
    ins.item.pszText = LPSTR_TEXTCALLBACKW;
    ins.item.iImage = I_IMAGECALLBACK;
    ins.item.iSelectedImage = I_IMAGECALLBACK;
    ins.item.lParam = static_cast<LPARAM>(node);
    return tree.InsertItem(&ins);
  };
  HTREEITEM root = insert(0, TVI_ROOT);
  for (int s = 0; s < kCustomCodeSlots; ++s) {
    // Node 0 is the root and each slot takes four nodes. For the third slot, s is 2, the group is
    // node 9 and its children are 10, 11 and 12, in the order in which they were pushed above.
    const size_t group = 1 + 4 * static_cast<size_t>(s);
    HTREEITEM item = insert(group, root);
    for (size_t k = 1; k <= 3; ++k) insert(group + k, item);
    // Shown open: a slot's codes are what the user came for.
    tree.Expand(item, TVE_EXPAND);
  }
  tree.Expand(root, TVE_EXPAND);
  tree.SendMessage(WM_SETREDRAW, TRUE, 0);
  tree.Invalidate();
  // The dialog opens on the first code of slot 1, so that its fields fill the space under the
  // tree; a user who picks the root or a group sees them go.
  if (HTREEITEM slot = tree.GetChildItem(root)) tree.SelectItem(tree.GetChildItem(slot));
}

// Gives null for no item or for an index outside the array. The pointer holds only until BuildTree
// fills the array again.
SCCodeNodeData* CDrvCustomCodeDlg::NodeOf(HTREEITEM item) {
  if (!item) return nullptr;
  const DWORD_PTR index = tree.GetItemData(item);
  return index < m_nodes.size() ? &m_nodes[index] : nullptr;
}

void CDrvCustomCodeDlg::OnGetDispInfo(NMHDR* header, LRESULT* result) {
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
  *result = 0;
  const LPARAM index = info->item.lParam;
  if (index < 0 || static_cast<size_t>(index) >= m_nodes.size()) return;
  const SCCodeNodeData& node = m_nodes[static_cast<size_t>(index)];
  if ((info->item.mask & TVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
    CStringW text;
    text.LoadString(static_cast<UINT>(node.nTextId));
    // One place is kept for the terminating zero, so a buffer of 260 takes at most 259 characters
    // and a longer text is cut.
    const int n = std::min(text.GetLength(), info->item.cchTextMax - 1);
    for (int i = 0; i < n; ++i) info->item.pszText[i] = text[i];
    info->item.pszText[n] = 0;
  }
  info->item.iImage = node.nImage;
  info->item.iSelectedImage = node.nImage;
}

// Both forms keep their content in the same string, either the code itself or the path of a file.
// Only one edit is bound to it at a time, otherwise storing the other edit would overwrite it.
// Changing the form keeps the string and moves it to the other edit. Any form but CUSTOM_CODE_FILE
// counts as text.
void CDrvCustomCodeDlg::BindCode(SCCodeNodeData* node, int form) {
  if (form == CUSTOM_CODE_FILE) {
    m_nEditing = EDIT_FILE;
    fileEdit.val = CCtlVal(node->pCode);
    textEdit.val = CCtlVal();
  } else {
    m_nEditing = EDIT_TEXT;
    textEdit.val = CCtlVal(node->pCode);
    fileEdit.val = CCtlVal();
  }
}

void CDrvCustomCodeDlg::OnSelChanged(NMHDR*, LRESULT* result) {
  *result = 0;
  BindSelected();
}

void CDrvCustomCodeDlg::BindSelected() {
  // What is being typed belongs to the item left.
  StoreControls();
  SCCodeNodeData* node = NodeOf(tree.GetSelectedItem());
  // Everything is unbound first, so the root or a slot, which match neither case below, end with
  // nothing to edit.
  optionCheck.val = CCtlVal();
  textRadio.val = fileRadio.val = CCtlVal();
  textEdit.val = fileEdit.val = CCtlVal();
  m_nEditing = EDIT_NOTHING;
  if (node && node->nKind == 1) {
    textRadio.val = fileRadio.val = CCtlVal(node->pField);
    BindCode(node, *node->pField);
  } else if (node && node->nKind == 2) {
    optionCheck.val = CCtlVal(node->pField);
    m_nEditing = EDIT_OPTION;
  }
  LoadControls();
}

void CDrvCustomCodeDlg::OnDataChanged(CWnd* pSender) {
  if (pSender == &textRadio || pSender == &fileRadio) {
    SCCodeNodeData* node = NodeOf(tree.GetSelectedItem());
    // This relies on the clicked radio having already stored its value, as the field is read for
    // the new form.
    if (node && node->nKind == 1) BindCode(node, *node->pField);
  }
  LoadControls();
  CDrvDialog::OnDataChanged(pSender);
}

// A text code leaves the radios and the text edit in use, a file code the radios, the file edit
// and the browse button, and an option its check alone. For EDIT_NOTHING all of them are off.
void CDrvCustomCodeDlg::OnAfterLoad() {
  EnableControl(m_nEditing == EDIT_OPTION, TRUE, &optionCheck, nullptr);
  const BOOL code = m_nEditing == EDIT_TEXT || m_nEditing == EDIT_FILE;
  EnableControl(code, TRUE, &textRadio, nullptr);
  EnableControl(code, TRUE, &fileRadio, nullptr);
  EnableControl(m_nEditing == EDIT_TEXT, TRUE, &textEdit, nullptr);
  EnableControl(m_nEditing == EDIT_FILE, TRUE, &fileEdit, nullptr);
  EnableControl(m_nEditing == EDIT_FILE, TRUE, &browseButton, nullptr);
}

void CDrvCustomCodeDlg::OnBrowse() {
  // A path typed but not yet stored becomes the starting point of the file dialog.
  fileEdit.SendMessage(WM_CTL_STORE, 0, 0);
  SCCodeNodeData* node = NodeOf(tree.GetSelectedItem());
  // The file edit is bound only while a code in file form is selected, so in any other state there
  // is nothing to browse for.
  CStringW* code = node && fileEdit.val.IsBound() ? node->pCode : nullptr;
  if (!code) return;
  // A code file is read, never written: it must exist, and no extension is added.
  CStringW path = *code;
  // The dialog works on a copy, so cancelling it leaves the stored path as it was.
  if (!DrvChooseFile(this, FALSE, 0, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, path)) return;
  *code = path;
  fileEdit.SendMessage(WM_CTL_LOAD, 0, 0);
}

void CDrvCustomCodeDlg::OnOK() {
  // Only the selected item can still have unsaved typing, because the others were stored when the
  // selection left them.
  StoreControls();
  CDrvDialog::OnOK();
}

// The custom-code dialog: five slots of two printer codes and an option in a tree (the root, a
// group per slot, and under each the first code, the option and the second code). A code is a
// text typed here or the name of a file chosen with the open-file dialog; two radio buttons pick
// the form. The dialog edits its own slot block: the opener fills it and, after OK, takes it
// back; Cancel hands nothing back.
#pragma once

#include <vector>

#include "controls/CtlButton.h"
#include "controls/CtlEdit.h"
#include "controls/CtlImageList.h"
#include "controls/CtlTree.h"
#include "driver/CustomCodes.h"
#include "ui/DrvDialog.h"

// One tree item: what it edits, its picture and its text.
struct SCCodeNodeData {
  int nKind;          // 0 the root or a slot's group, 1 a code, 2 an option
  int nImage;         // in the dialog's image list
  int nTextId;        // string id of the item's text
  int* pField;        // a code's form, an option's flag; null for kind 0
  CStringW* pCode;    // a code's text or file name; null for kinds 0 and 2
};

class CDrvCustomCodeDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvCustomCodeDlg)

 public:
  // What the selected item lets the user edit.
  enum EEditing { EDIT_NOTHING = 0, EDIT_OPTION = 1, EDIT_TEXT = 2, EDIT_FILE = 3 };

  CDrvCustomCodeDlg(CDev* device, CWnd* parent);
  ~CDrvCustomCodeDlg() override;

  BOOL OnInitDialog() override;
  // Stores what is being typed, then closes with IDOK: the opener takes the slots.
  void OnOK() override;
  void OnBeforeLoad() override {}
  void OnAfterLoad() override;
  void OnDataChanged(CWnd* pSender) override;
  BOOL CreateControls() override;

  void BuildTree();
  void OnBrowse();
  // The node of a tree item, null for none.
  SCCodeNodeData* NodeOf(HTREEITEM item);

  SCustomCodeBlock m_slots;
  CCtlTree tree;
  CCtlCheckBox optionCheck;
  CCtlRadioButton textRadio, fileRadio;
  CCtlEdit textEdit, fileEdit;
  CCtlButton browseButton, clearButton, cancelButton, okButton;
  CCtlImageList images;
  int m_nEditing = EDIT_NOTHING;
  std::vector<SCCodeNodeData> m_nodes;

 protected:
  void OnGetDispInfo(NMHDR* header, LRESULT* result);
  void OnSelChanged(NMHDR* header, LRESULT* result);
  // Binds the code string to the edit of its form, the other edit to nothing.
  void BindCode(SCCodeNodeData* node, int form);
  // Stores what is being typed into the item left, then binds the controls to the selected item
  // (to nothing without one).
  void BindSelected();
  DECLARE_MESSAGE_MAP()
};

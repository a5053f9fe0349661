// The drop-down list of the grid's list and colour editors: the popup list bound to the edited
// cell's value, filled from a string list with an optional table of item data. Accepting it
// stores the chosen entry; accepting it with nothing chosen leaves the value as it was.
#pragma once

#include "grid/ComboListBox.h"
#include "grid/CtlGrid.h"

class CCtlGridCtl;

class CCtlGridComboListBox : public CComboListBox {
  DECLARE_DYNCREATE(CCtlGridComboListBox)

 public:
  virtual void StoreValue(CCtlVal v);
  virtual void LoadValue(CCtlVal v);
  // The entries of string list nStringId; each entry's item data from the table (an entry
  // beyond the table's length gets its index), or its index without a table.
  virtual void FillList(int nStringId, const SCtlGridItemTable* pItemData);
  void CloseUp(BOOL bAccept) override;

  int bItemData = 1;
  CCtlVal val;
  CCtlGridCtl* pOwner = nullptr;

 protected:
  void OnSetFocus(CWnd*) {}
  void OnKillFocus(CWnd* pNew);
  DECLARE_MESSAGE_MAP()
};

// The list of the edit-based list editor (type 7).
class CCtlGridEditComboListBox : public CCtlGridComboListBox {
  DECLARE_DYNCREATE(CCtlGridEditComboListBox)

 public:
  CCtlGridEditComboListBox() { bItemData = 1; }
  void DrawItem(DRAWITEMSTRUCT* pItem) override;
};

// The list of the read-only list and colour editors (types 3 and 4).
class CCtlGridStatComboListBox : public CCtlGridComboListBox {
  DECLARE_DYNCREATE(CCtlGridStatComboListBox)

 public:
  CCtlGridStatComboListBox() { bItemData = 1; }
  void DrawItem(DRAWITEMSTRUCT* pItem) override;
};

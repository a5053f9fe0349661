// The grid's button editors (handler types 3 to 9): an edit field (types 7 to 9) or a read-only
// value (types 3 to 5) with a drop-down button that opens the cell's list and/or a dialog button
// that runs the handler's dialog, and the lone dialog button (type 6). The button helper draws
// and tracks one button face in a modal loop that dispatches what is not its own.
#pragma once

#include <memory>

#include "controls/CtlEdit.h"
#include "grid/CtlGridComboListBox.h"
#include "grid/CtlGridCtl.h"

class CCtlGridButtonHelper : public CObject {
  DECLARE_DYNAMIC(CCtlGridButtonHelper)

 public:
  ~CCtlGridButtonHelper() override;
  virtual void Draw(HDC hdc, const COLORREF* colors, int unused = 0);
  // Runs while the mouse button is down on the face; TRUE for a press that counts (a drop-down
  // press released anywhere or moved into the open list, a dialog press released on the face).
  virtual BOOL Track(POINT point);

  RECT rcButton{0, 0, 0, 0};
  int nKind = 0;  // 1 drop-down, 2 dialog
  CWnd* pOwner = nullptr;
  RECT rcDrop{0, 0, 0, 0};
  int bFillBorder = 1;
  HBITMAP bmpCombo = nullptr;
  HBITMAP bmpDialog = nullptr;
  int bPressed = 0;

 private:
  void Repaint();
};

// The inner edit of CCtlGridEditBase.
class CCtlGridComboEdit : public CCtlEdit {
  DECLARE_DYNCREATE(CCtlGridComboEdit)

 public:
  void StoreValue(CCtlVal v) override;
  void LoadValue(CCtlVal v) override;

  CCtlGridCtl* pOwner = nullptr;
  int nLoading = 0;
  int nClosing = 0;

 protected:
  void OnKillFocus(CWnd* pNew);
  BOOL OnChange();
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  // Tab, the arrows and Esc reach the edit inside a dialog too, as they reach the other editors.
  LRESULT OnGetDlgCodeMsg(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }
  DECLARE_MESSAGE_MAP()
};

class CCtlGridEditBase : public CCtlGridCtl {
  DECLARE_DYNCREATE(CCtlGridEditBase)

 public:
  CCtlGridEditBase();
  void LoadValue(CCtlVal v) override;
  void StoreValue(CCtlVal v) override;
  void Paint(HDC hdc) override;
  // Opens the list below (or above) the editor and lets the user pick.
  void DropDown();

  RECT rcText{0, 0, 0, 0};
  CCtlGridButtonHelper btnDrop;
  CCtlGridButtonHelper btnDialog;
  std::unique_ptr<CCtlGridComboEdit> pEdit;
  std::unique_ptr<CCtlGridComboListBox> pList;
  int nDropBusy = 0;

 protected:
  int OnCreate(LPCREATESTRUCT cs);
  void OnDestroy();
  void OnLButtonDown(UINT flags, CPoint point);
  void OnSetFocus(CWnd* pOld);
  void ReloadEdit();
  DECLARE_MESSAGE_MAP()
};

class CCtlGridStatBase : public CCtlGridCtl {
  DECLARE_DYNCREATE(CCtlGridStatBase)

 public:
  CCtlGridStatBase();
  void LoadValue(CCtlVal v) override;
  void Paint(HDC hdc) override;

  RECT rcText{0, 0, 0, 0};
  CCtlGridButtonHelper btnDrop;
  CCtlGridButtonHelper btnDialog;
  std::unique_ptr<CCtlGridComboListBox> pList;

 protected:
  int OnCreate(LPCREATESTRUCT cs);
  void OnDestroy();
  void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CCtlGridButton : public CCtlGridStatBase {
  DECLARE_DYNCREATE(CCtlGridButton)

 protected:
  int OnCreate(LPCREATESTRUCT cs);
  DECLARE_MESSAGE_MAP()
};

// An editor closed while its list is open takes the list down with it: the list's loop ends.
void CtlGridCloseListWithEditor(CComboListBox* list);
// Places a popup list of height h under the window rectangle w, or above it near the bottom of
// the screen: the list's screen rectangle.
RECT CtlGridDropRect(const RECT& w, int h);

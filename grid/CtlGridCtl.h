// The grid's in-place editors: the plain edit CCtlGridEdit, the editor base CCtlGridCtl with the
// protocol every other editor follows, and the check box editor. An editor works on a copy of
// the cell's binding, stores each change into the program variable at once, tells the grid,
// closes on a navigation key or when it loses the focus, and restores the value it found on Esc.
#pragma once

#include "controls/CtlEdit.h"
#include "controls/CtlVariant.h"
#include "grid/CtlGrid.h"
#include "grid/CtlGridEditorLife.h"

class CCtlGridEditHandler;
class CCtlGridCtlHandler;

// The value a cell had when its editor opened, so that Esc can put it back.
class CCtlGridSnapshot {
 public:
  void Take(const CCtlVal& val);
  // Writes the kept value back; FALSE when nothing was kept.
  BOOL Restore(CCtlVal val) const;

 private:
  CCtlVariant value_;
  bool taken_ = false;
};

// TRUE when the binding takes the text: any text for a text binding; for a number, a number
// (with the unit's name after it when the binding has a unit).
BOOL CtlGridAcceptsText(const CCtlVal& val, const WCHAR* text);

// Posts a navigation key to the grid, and (bReopen) the request to open the next cell's editor.
void CtlGridPostKey(CCtlGrid* pGrid, UINT key, UINT repeat, UINT flags, BOOL bReopen);

class CCtlGridEdit : public CCtlEdit, public CCtlGridEditorLife {
  DECLARE_DYNAMIC(CCtlGridEdit)

 public:
  ~CCtlGridEdit() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void LoadValue(CCtlVal binding) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CCtlGrid* pGrid = nullptr;
  CCtlGridEditHandler* pHandler = nullptr;
  SCtlGridHandlerArgs args;
  HFONT hFont = nullptr;
  int nLoading = 0;
  int nClosing = 0;
  CCtlGridSnapshot saved;

 protected:
  void OnKillFocus(CWnd* pNew);
  BOOL OnChange();
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  // The editor takes every key (Tab and Enter too) inside a dialog.
  LRESULT OnGetDlgCodeMsg(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }
  // Closes the edit; a number the text does not make is refused and the value restored.
  void Close();
  DECLARE_MESSAGE_MAP()
};

class CCtlGridCtl : public CWnd, public CCtlGridEditorLife {
  DECLARE_DYNAMIC(CCtlGridCtl)

 public:
  ~CCtlGridCtl() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  using CWnd::Create;
  virtual void StoreValue(CCtlVal v) {}
  virtual void LoadValue(CCtlVal v) {}
  virtual BOOL Create(RECT* r, CWnd* pParent, UINT nID);
  virtual void EndEdit();
  virtual void OnValueChanged();
  virtual void Paint(HDC hdc) {}
  // Esc: the value the cell had is put back, then the editor closes.
  void CancelEdit(UINT repeat, UINT flags);

  CCtlVal val;
  COLORREF colors[8] = {};
  int nAlign = 1;
  CCtlGrid* pGrid = nullptr;
  CCtlGridCtlHandler* pHandler = nullptr;
  SCtlGridHandlerArgs args;
  HFONT hFont = nullptr;
  int nBusy = 0;
  CCtlGridSnapshot saved;

 protected:
  void OnSetFocus(CWnd*) { Default(); }
  void OnKillFocus(CWnd* pNew);
  void OnPaint();
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  LRESULT OnEraseBkgndMsg(WPARAM, LPARAM) { return TRUE; }
  LRESULT OnGetDlgCodeMsg(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }
  DECLARE_MESSAGE_MAP()
};

class CCtlGridCheckBox : public CCtlGridCtl {
  DECLARE_DYNCREATE(CCtlGridCheckBox)

 public:
  void LoadValue(CCtlVal v) override;
  void StoreValue(CCtlVal v) override;
  void Paint(HDC hdc) override;

  int nState = 0;  // 0 clear, 1 ticked, 2 indeterminate

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void Toggle();
  DECLARE_MESSAGE_MAP()
};

// The window class of the editors and popups (registered once).
LPCWSTR CtlGridEditorWindowClass();

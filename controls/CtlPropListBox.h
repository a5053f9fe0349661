// The property list box: a two-column list of labelled values, each row bound to its own
// variable and served by a handler of its kind (edit, drop-down combo, check box, or one of the
// caller's), with one in-place editor at a time over the value cell of the selected row.
#pragma once

#include <memory>
#include <vector>

#include "controls/CtlListBox.h"

class CCtlPropListBox;

// One row: its kind, binding and the combo's item source. The row's text is its label.
struct SCtlPropItem {
  INT_PTR nKind;  // 1 edit, 2 combo, 3 check box; otherwise a CCtlPropItemHandler*
  CCtlVal val;
  int nValue;
  int nDataMode;
  int nListID;
  const int* pItemData;
  void* pUser;
};

class CCtlPropItemHandler : public CObject {
  DECLARE_DYNAMIC(CCtlPropItemHandler)

 public:
  // Draws cell info itself (TRUE), or leaves it to the list (FALSE).
  virtual BOOL DrawValue(CCtlPropListBox* pList, SCtlItemInfo* info) { return FALSE; }
  // Puts the shown text into info's buffer (TRUE), or leaves the binding's text to the list.
  virtual BOOL GetValueText(CCtlPropListBox* pList, SCtlItemInfo* info) { return FALSE; }
  // Opens the row's editor in the rectangle (list client coordinates).
  virtual void BeginEdit(CCtlPropListBox* pList, int index, RECT* pRect) {}
};

class CCtlPropEditHandler : public CCtlPropItemHandler {
  DECLARE_DYNAMIC(CCtlPropEditHandler)

 public:
  void BeginEdit(CCtlPropListBox* pList, int index, RECT* pRect) override;
};

class CCtlPropComboHandler : public CCtlPropItemHandler {
  DECLARE_DYNAMIC(CCtlPropComboHandler)

 public:
  BOOL GetValueText(CCtlPropListBox* pList, SCtlItemInfo* info) override;
  void BeginEdit(CCtlPropListBox* pList, int index, RECT* pRect) override;
};

class CCtlPropCheckBoxHandler : public CCtlPropItemHandler {
  DECLARE_DYNAMIC(CCtlPropCheckBoxHandler)

 public:
  ~CCtlPropCheckBoxHandler() override;
  BOOL DrawValue(CCtlPropListBox* pList, SCtlItemInfo* info) override;
  void BeginEdit(CCtlPropListBox* pList, int index, RECT* pRect) override;

  HBITMAP hBitmap = nullptr;  // "IDB_QVLIB1_CHECKBOX", loaded on first use
};

class CCtlPropListBox : public CCtlListBox {
  DECLARE_DYNCREATE(CCtlPropListBox)

 public:
  CCtlPropListBox();
  ~CCtlPropListBox() override;

  virtual SCtlPropItem* GetItem(int index);
  virtual CRect GetValueRect(int index);
  virtual void BeginEdit(int index);
  virtual void SetEditor(CWnd* p);
  virtual void EndEdit(CWnd* p);
  virtual CCtlPropItemHandler* GetHandler(SCtlPropItem* rec);

  int AddEditItem(int nLabelID, const CCtlVal& v, int nValue, void* pUser);
  int AddCheckItem(int nLabelID, const CCtlVal& v, int nValue, void* pUser);
  int AddComboItem(int nLabelID, const CCtlVal& v, int nValue, void* pUser, int nDataMode, int nListID,
                   const int* pItemData);
  // A row served by a handler of the caller's, which must outlive the list.
  int AddHandlerItem(int nLabelID, const CCtlVal& v, int nValue, void* pUser, CCtlPropItemHandler* pHandler);

  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) override;
  int GetColumnCount(SCtlItemInfo* info) override;
  int GetColumnWidthPercent(SCtlItemInfo* info) override;
  void GetCellText(SCtlItemInfo* info) override;
  int GetCellTextLength(SCtlItemInfo* info) override;
  void DrawRow(SCtlItemInfo* info) override;
  void DrawCell(SCtlItemInfo* info) override;

  // The cell of the row drawn as the base list draws it, in the colours already selected.
  void DrawCellContent(SCtlItemInfo* info) {
    CtlDrawCellContent(this, info, static_cast<int>(Query(ECtlItemQuery::ColumnCount, info)));
  }

  int nCurItem = -1;
  std::unique_ptr<CWnd> pEditor;
  // The editor object replaced last: it may still be inside one of its own handlers (a key it
  // passed to the list opened the next row's editor), so it goes one replacement later.
  std::unique_ptr<CWnd> pRetiredEditor;
  BOOL bBusy = FALSE;

 protected:
  int AddRow(int nLabelID, INT_PTR kind, const CCtlVal& v, int nValue, void* pUser);
  LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnSelChangeEdit();
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
  void BeginEditOfSelection();
  DECLARE_MESSAGE_MAP()

 private:
  // The row records, freed with the list or when their item is deleted.
  std::vector<std::unique_ptr<SCtlPropItem>> m_rows;
};

// The property list's check-box strip "IDB_QVLIB1_CHECKBOX" (two images: unchecked, checked)
// from the framework's resource module; null when it does not load.
HBITMAP CtlLoadCheckBoxStrip();
// Draws a check-box value cell: the cell less a pixel at the top and the bottom holds the box
// (2 pixels in, or centred across the cell; vertically centred) with the strip's image, framed
// by a sunken inner and a sunken outer edge; the rest of it is filled with the band colour.
// Without a strip the box is left blank.
void CtlDrawCheckBoxCell(HDC dc, const RECT& cell, HBITMAP strip, bool checked, int bandColour, bool centred = false);

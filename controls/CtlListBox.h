// The library's bound list box: an owner-drawn list whose items are divided into columns (text
// or image), bound to the text or the item data of the selected item and filled from a
// string-list resource; and the check list box, whose first column shows a check state that a
// click cycles.
#pragma once

#include "controls/CtlItemControl.h"
#include "platform/Win.h"

class CDataExchange;

class CCtlListBox : public CCtlItemControl<CListBox> {
  DECLARE_DYNAMIC(CCtlListBox)

 public:
  explicit CCtlListBox(BOOL bItemRecords = FALSE);

  // nItemDataCount: the entries of a table passed here (-1: not said; the own table keeps its own).
  virtual void FillItems(int nListID, const int* pItemData, int nItemDataCount = -1);
  virtual void OnItemClick(UINT flags, POINT pt, int item, int column);
  virtual void OnItemDblClick(UINT flags, POINT pt, int item, int column);

  // The item under a point of the client area and its column, -1 each when there is none.
  void HitTest(POINT pt, int* pItem, int* pColumn);
  // The cell of an item's column in client coordinates; FALSE when there is no such cell.
  BOOL CellRect(int item, int column, RECT* pRect);

  void Exchange(CDataExchange* pDX, int nIDC, const CCtlVal& v, int nDataMode, int nListID, const int* pItemData);
  void Exchange(CDataExchange* pDX, int nIDC, int nListID, const int* pItemData);

  // Always a window of the system class "LISTBOX".
  using CListBox::Create;
  [[nodiscard]] BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, LPVOID lpParam = nullptr) override;

 protected:
  void FillFromSource() override { FillItems(-1, nullptr); }
  int RowColour(UINT state) override;
  void CellColours(UINT state, int item, COLORREF& text, COLORREF& back) override;
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonDblClk(UINT flags, CPoint pt);
  LRESULT OnGetCellRect(WPARAM wParam, LPARAM lParam);
  // The list loads and stores through its own binding whatever wParam holds.
  LRESULT OnCtlLoad(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCtlStore(WPARAM wParam, LPARAM lParam) override;
  BOOL OnSelChange();
  DECLARE_MESSAGE_MAP()
};

class CCtlCheckListBox : public CCtlListBox {
  DECLARE_DYNCREATE(CCtlCheckListBox)

 public:
  CCtlCheckListBox();

  virtual void SetThreeState(BOOL b) { bThreeState = b; }
  virtual BOOL GetThreeState() { return bThreeState; }
  virtual void SetCheck(int index, int state);
  virtual int GetCheck(int index);
  virtual void OnCheckChanged(int index) {}

  int GetColumnCount(SCtlItemInfo* info) override;
  BOOL IsImageColumn(SCtlItemInfo* info) override;
  int GetImageIndex(SCtlItemInfo* info) override;
  void OnItemClick(UINT flags, POINT pt, int item, int column) override;

  BOOL bThreeState = FALSE;
};

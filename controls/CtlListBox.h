// The library's bound list box: an owner-drawn list whose items are divided into columns (text
// or image), bound to the text or the item data of the selected item and filled from a
// string-list resource; and the check list box, whose first column shows a check state that a
// click cycles.
#pragma once

#include "controls/CtlBound.h"
#include "controls/CtlItemInfo.h"
#include "platform/Win.h"

class CCtlImageList;
class CDataExchange;

class CCtlListBox : public CCtlBound<CListBox>, public CCtlItemColumns {
  DECLARE_DYNAMIC(CCtlListBox)

 public:
  explicit CCtlListBox(BOOL bItemRecords = FALSE);
  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);
  ~CCtlListBox() override;

  void StoreValue(CCtlVal v) override;
  void LoadValue(CCtlVal v) override;
  // nItemDataCount: the entries of a table passed here (-1: not said; the own table keeps its own).
  virtual void FillItems(int nListID, const int* pItemData, int nItemDataCount = -1);
  virtual CCtlImageList* GetImageList();
  virtual CCtlImageList* SetImageList(CCtlImageList* p, BOOL bOwn);
  virtual BOOL IsItemEnabled(int index);
  virtual BOOL EnableItem(int index, BOOL b);
  virtual void* GetItemUserData(int index);
  virtual BOOL SetColumnWidths(int n, const int* table);
  virtual BOOL SetColumnAlignments(int n, const int* table);
  virtual CStringW GetColumnText(int index, int column);
  void DrawRow(SCtlItemInfo* info) override;
  void DrawCell(SCtlItemInfo* info) override;
  virtual void OnItemClick(UINT flags, POINT pt, int item, int column);
  virtual void OnItemDblClick(UINT flags, POINT pt, int item, int column);
  virtual SCtlItemRec* GetItemRecord(int index);
  virtual SCtlItemRec* NewItemRecord();
  virtual void DeleteItemRecord(SCtlItemRec* p);

  // The framework's owner-draw operations, reached through the parent's reflection.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;
  void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) override;

  // nItemDataCount: the entries pItemData holds (-1 when the caller does not say); items of the
  // string list beyond them are left out rather than given data from past the table.
  void SetItemSource(int nDataMode, int nListID, const int* pItemData, int nItemDataCount = -1);
  // The item under a point of the client area and its column, -1 each when there is none.
  void HitTest(POINT pt, int* pItem, int* pColumn);
  // The cell of an item's column in client coordinates; FALSE when there is no such cell.
  BOOL CellRect(int item, int column, RECT* pRect);
  // The height items are measured at: the font's, or image 0's when taller.
  int MeasureHeight();

  void Exchange(CDataExchange* pDX, int nIDC, const CCtlVal& v, int nDataMode, int nListID, const int* pItemData);
  void Exchange(CDataExchange* pDX, int nIDC, int nListID, const int* pItemData);

  // Always a window of the system class "LISTBOX".
  using CListBox::Create;
  [[nodiscard]] BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, LPVOID lpParam = nullptr) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  CWnd* ItemWindow() override { return this; }
  int OnCreate(LPCREATESTRUCT cs);
  LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonDblClk(UINT flags, CPoint pt);
  LRESULT OnSetItemHeight(WPARAM wParam, LPARAM lParam);
  LRESULT OnRecordMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnDescribeContent(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetCellRect(WPARAM wParam, LPARAM lParam);
  // The list loads and stores through its own binding whatever wParam holds.
  LRESULT OnCtlLoad(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCtlStore(WPARAM wParam, LPARAM lParam) override;
  BOOL OnSelChange();
  BOOL HasStyle(DWORD bits) const { return (GetStyle() & bits) == bits; }
  void UpdateItemHeight();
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

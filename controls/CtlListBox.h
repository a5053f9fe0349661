// The library's bound list box: an owner-drawn list whose items are divided into columns (text
// or image), bound to the text or the item data of the selected item and filled from a
// string-list resource; and the check list box, whose first column shows a check state that a
// click cycles.
#pragma once

#include "controls/CtlImplement.h"
#include "controls/CtlItemInfo.h"
#include "controls/CtlVal.h"
#include "platform/Win.h"

class CCtlImageList;
class CDataExchange;

class CCtlListBox : public CWnd {
  DECLARE_DYNAMIC(CCtlListBox)

 public:
  explicit CCtlListBox(BOOL bItemRecords = FALSE);
  ~CCtlListBox() override;

  virtual void StoreValue(CCtlVal v);
  virtual void LoadValue(CCtlVal v);
  virtual void FillItems(int nListID, const int* pItemData);
  virtual CCtlImageList* GetImageList();
  virtual CCtlImageList* SetImageList(CCtlImageList* p, BOOL bOwn);
  virtual BOOL IsItemEnabled(int index);
  virtual BOOL EnableItem(int index, BOOL b);
  virtual void* GetItemUserData(int index);
  virtual BOOL SetColumnWidths(int n, const int* table);
  virtual BOOL SetColumnAlignments(int n, const int* table);
  virtual CStringW GetColumnText(int index, int column);
  virtual LRESULT QueryItem(int code, SCtlItemInfo* info);
  virtual int GetColumnCount(SCtlItemInfo* info);
  virtual int GetColumnWidth(SCtlItemInfo* info);
  virtual int GetColumnWidthPercent(SCtlItemInfo* info);
  virtual int QueryItemEnabled(SCtlItemInfo* info);
  virtual BOOL IsImageColumn(SCtlItemInfo* info);
  virtual int GetColumnAlignment(SCtlItemInfo* info);
  virtual int GetImageWidth(SCtlItemInfo* info);
  virtual int GetImageHeight(SCtlItemInfo* info);
  virtual int GetImageIndex(SCtlItemInfo* info);
  virtual void GetCellText(SCtlItemInfo* info);
  virtual int GetCellTextLength(SCtlItemInfo* info);
  virtual void DrawRow(SCtlItemInfo* info);
  virtual void DrawCell(SCtlItemInfo* info);
  virtual int GetItemRecordSize(SCtlItemInfo* info);
  virtual void OnItemClick(UINT flags, POINT pt, int item, int column);
  virtual void OnItemDblClick(UINT flags, POINT pt, int item, int column);
  virtual SCtlItemRec* GetItemRecord(int index);
  virtual SCtlItemRec* NewItemRecord();
  virtual void DeleteItemRecord(SCtlItemRec* p);

  // The framework's owner-draw operations, reached through the parent's reflection.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);

  // nItemDataCount: the entries pItemData holds (-1 when the caller does not say); items of the
  // string list beyond them are left out rather than given data from past the table.
  void SetItemSource(int nDataMode, int nListID, const int* pItemData, int nItemDataCount = -1);
  void LoadOwnValue() { LoadValue(val); }
  void StoreOwnValue() { StoreValue(val); }
  // The item under a point of the client area and its column, -1 each when there is none.
  void HitTest(POINT pt, int* pItem, int* pColumn);
  // The height items are measured at: the font's, or image 0's when taller.
  int MeasureHeight();

  void Exchange(CDataExchange* pDX, int nIDC, const CCtlVal& v, int nDataMode, int nListID, const int* pItemData);
  void Exchange(CDataExchange* pDX, int nIDC, int nListID, const int* pItemData);

  // Always a window of the system class "LISTBOX".
  BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, LPVOID lpParam = nullptr) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  CCtlImplementSlots slots;
  CCtlVal val;
  BOOL bItemRecords;
  int nDataMode = 0;
  int nListID = 0;
  const int* pItemData = nullptr;
  int nItemDataCount = -1;
  CCtlImageList* pImageList = nullptr;
  BOOL bOwnImageList = FALSE;
  int nColumnWidths = 0;
  int* pColumnWidths = nullptr;
  int nColumnAligns = 0;
  int* pColumnAligns = nullptr;

 protected:
  int OnCreate(LPCREATESTRUCT cs);
  LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonDblClk(UINT flags, CPoint pt);
  LRESULT OnSetItemHeight(WPARAM wParam, LPARAM lParam);
  LRESULT OnRecordMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlLoad(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlStore(WPARAM wParam, LPARAM lParam);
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

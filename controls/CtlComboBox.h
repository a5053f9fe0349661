// The library's bound combo box: an owner-drawn, multi-column combo whose items come from a
// string-list resource, drawn through the item queries its subclasses refine, bound to the text
// or the item data of the selection (drop-down list) or to its text (editable combo).
#pragma once

#include "controls/CtlImplement.h"
#include "controls/CtlItemInfo.h"
#include "controls/CtlVal.h"
#include "platform/Win.h"

class CCtlImageList;
class CDataExchange;

class CCtlComboBox : public CWnd {
  DECLARE_DYNAMIC(CCtlComboBox)

 public:
  explicit CCtlComboBox(BOOL bItemRecords = FALSE);
  ~CCtlComboBox() override;

  virtual void StoreValue(CCtlVal v);
  virtual void LoadValue(CCtlVal v);
  virtual void Validate(CDataExchange* pDX) {}
  virtual void FillItems();
  virtual CCtlImageList* GetImageList();
  virtual CCtlImageList* SetImageList(CCtlImageList* list, BOOL bOwn);
  virtual BOOL IsItemEnabled(int item);
  virtual BOOL EnableItem(int item, BOOL b);
  virtual void* GetItemUserData(int item);
  virtual BOOL SetColumnWidths(int n, const int* table);
  virtual BOOL SetColumnAlignments(int n, const int* table);
  virtual CStringW GetColumnText(int item, int column);
  virtual LRESULT QueryItem(UINT code, SCtlItemInfo* info);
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
  virtual void FormatCellText(SCtlItemInfo* info);
  virtual void DrawRow(SCtlItemInfo* info);
  virtual void DrawCell(SCtlItemInfo* info);
  virtual int GetItemRecordSize(SCtlItemInfo* info);
  virtual SCtlItemRec* GetItemRecord(int item);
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
  int MeasureHeight();
  BOOL IsDropDownList() const { return (GetStyle() & 3) == 3; }

  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& v, int nDataMode, int nListID, const int* pItemData);
  void Exchange(CDataExchange* pDX, int nID, int nDataMode, int nListID, const int* pItemData);

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  CCtlImplementSlots slots;
  CCtlVal val;
  int bImmediate = 0;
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
  LRESULT OnSetItemHeight(WPARAM wParam, LPARAM lParam);
  LRESULT OnRecordMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlLoad(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlStore(WPARAM wParam, LPARAM lParam);
  BOOL OnSelChange();
  BOOL OnKillFocusNotify();
  BOOL OnEditChange();
  void UpdateItemHeight();
  DECLARE_MESSAGE_MAP()
};


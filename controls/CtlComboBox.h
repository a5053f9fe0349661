// The library's bound combo box: an owner-drawn, multi-column combo whose items come from a
// string-list resource, drawn through the item queries its subclasses refine, bound to the text
// or the item data of the selection (drop-down list) or to its text (editable combo).
#pragma once

#include "controls/CtlBound.h"
#include "controls/CtlItemInfo.h"
#include "platform/Win.h"

class CCtlImageList;
class CDataExchange;

class CCtlComboBox : public CCtlBound<CComboBox>, public CCtlItemColumns {
  DECLARE_DYNAMIC(CCtlComboBox)

 public:
  explicit CCtlComboBox(BOOL bItemRecords = FALSE);
  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);
  ~CCtlComboBox() override;

  void StoreValue(CCtlVal v) override;
  void LoadValue(CCtlVal v) override;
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
  void FormatCellText(SCtlItemInfo* info) override;
  void DrawRow(SCtlItemInfo* info) override;
  void DrawCell(SCtlItemInfo* info) override;
  virtual SCtlItemRec* GetItemRecord(int item);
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
  int MeasureHeight();
  BOOL IsDropDownList() const { return (GetStyle() & 3) == 3; }

  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& v, int nDataMode, int nListID, const int* pItemData);
  void Exchange(CDataExchange* pDX, int nID, int nDataMode, int nListID, const int* pItemData);

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  int bImmediate = 0;

 protected:
  CWnd* ItemWindow() override { return this; }
  int OnCreate(LPCREATESTRUCT cs);
  LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetItemHeight(WPARAM wParam, LPARAM lParam);
  LRESULT OnRecordMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnDescribeContent(WPARAM wParam, LPARAM lParam);
  BOOL OnSelChange();
  BOOL OnKillFocusNotify();
  BOOL OnEditChange();
  void UpdateItemHeight();
  DECLARE_MESSAGE_MAP()
};


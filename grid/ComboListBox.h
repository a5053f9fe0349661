// The drop-down list of the grid's combo editors: a top-most tool window of its own that keeps
// its items and paints them itself, with a list-box-like interface (strings, item data,
// selection, owner drawing) and a modal mouse loop, TrackPopup, in which the user picks an item.
#pragma once

#include <vector>

#include "platform/Win.h"

class CComboListBox : public CWnd {
  DECLARE_DYNAMIC(CComboListBox)

 public:
  struct SComboListDat {
    WCHAR* pszText = nullptr;  // owned copy when the list keeps strings
    DWORD_PTR dwItemData = 0;
  };

  CComboListBox() = default;
  ~CComboListBox() override;

  using CWnd::Create;
  virtual int AddString(const WCHAR* text);
  virtual BOOL Create(DWORD style);
  virtual int DeleteString(int index);
  virtual void DeleteItem(DELETEITEMSTRUCT* pItem);
  virtual int SetTopIndex(int index);
  virtual int GetCount() const { return static_cast<int>(aItems.size()); }
  virtual int GetCurSel() const { return nCurSel; }
  virtual DWORD_PTR GetItemData(int index) const;
  virtual int GetItemRect(int index, RECT* out);
  virtual void GetText(int index, CStringW& out) const;
  virtual int GetIdealHeight();
  virtual void RemoveAllItems();
  virtual void CloseUp(BOOL bAccept) { ShowWindow(SW_HIDE); }
  virtual BOOL TrackPopup();
  virtual int SelectString(int after, const WCHAR* text);
  virtual int SetCurSel(int index);
  virtual int SetItemData(int index, DWORD_PTR data);
  virtual void DrawItemAt(HDC hdc, int index);
  virtual void PaintItems(HDC hdc, const RECT* paint);
  virtual int GetItemHeight(int index);
  virtual void UpdateScrollBar();
  virtual int SelectAtPoint(POINT pt);
  virtual int CompareItem(COMPAREITEMSTRUCT* pItem);
  virtual void MeasureItem(MEASUREITEMSTRUCT* pItem) {}
  virtual void DrawItem(DRAWITEMSTRUCT* pItem);

  BOOL KeepsStrings() const;
  BOOL IsTracking() const { return bTracking; }

  HFONT hFont = nullptr;
  int nVisibleRows = 10;
  std::vector<SComboListDat> aItems;
  int nCurSel = -1;
  int nTopIndex = 0;
  int nScrollMax = -1;

 protected:
  void OnSetFocus(CWnd*) { Default(); }
  void OnKillFocus(CWnd*);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnLButtonDown(UINT, CPoint) { Default(); }
  void OnMouseMove(UINT, CPoint) { Default(); }
  LRESULT OnVScrollMsg(WPARAM wParam, LPARAM lParam);
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnEraseBkgndMsg(WPARAM, LPARAM) { return TRUE; }
  void MoveSelection(int delta);
  void FreeItem(SComboListDat& item);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL bTracking = FALSE;
};

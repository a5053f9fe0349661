// The framework's list box and combo box: CWnd wrappers of the layer's "ListBox" and "ComboBox"
// windows, and the owner-draw operations (DrawItem, MeasureItem, CompareItem, DeleteItem) that
// the parent's reflected WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM and WM_DELETEITEM reach.
#pragma once

#include "platform/framework/Wnd.h"
#include "platform/ui/ListBoxControl.h"

// What the list box and the combo box share: the owner-draw operations that the parent's
// reflected messages reach (the control draws nothing itself), and their message answers as int.
class QvOwnerDrawControl : public CWnd {
 public:
  // The defaults do nothing, so an owner-drawn control stays blank until a derived class overrides
  // this.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
  // An override writes the item's size into the structure; this default leaves the values as they
  // arrived.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {}
  // Zero means that the two items rank equal, so a sorted owner-drawn list needs an override to
  // get a meaningful order.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) { return 0; }
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  // Narrows the pointer-sized reply to int. Counts, indexes and the negative error codes survive
  // this, but item data may not, which is why the GetItemData methods call SendMessage themselves.
  int Int(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return static_cast<int>(SendMessage(message, wParam, lParam));
  }
};

// A thin wrapper: almost every method packs its arguments into one LB_ message and returns the
// window's reply unchanged, so errors come back as negative numbers and not as exceptions. The
// object keeps no copy of the items or the selection; the window holds them.
class CListBox : public QvOwnerDrawControl {
  DECLARE_DYNAMIC(CListBox)

 public:
  CListBox() = default;
  // Declaring this overload hides the inherited ones, so the using line below is needed to keep
  // them callable.
  [[nodiscard]] BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  using CWnd::Create;

  int GetCount() const { return Int(LB_GETCOUNT); }
  int GetCurSel() const { return Int(LB_GETCURSEL); }
  // An index of -1 clears the selection. LB_SETCURSEL answers -1 in that case as well, so the
  // result alone does not tell a cleared selection from a failure.
  int SetCurSel(int nSelect) { return Int(LB_SETCURSEL, static_cast<WPARAM>(nSelect)); }
  int GetSel(int nIndex) const { return Int(LB_GETSEL, static_cast<WPARAM>(nIndex)); }
  // The order is turned round for the message: the flag travels in wParam and the index in lParam,
  // where -1 keeps its sign and stands for all items.
  int SetSel(int nIndex, BOOL bSelect = TRUE) { return Int(LB_SETSEL, static_cast<WPARAM>(bSelect), nIndex); }
  int GetSelCount() const { return Int(LB_GETSELCOUNT); }
  // rgIndex must have room for nMaxItems ints, as the window writes straight into it.
  int GetSelItems(int nMaxItems, LPINT rgIndex) const {
    return Int(LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems), reinterpret_cast<LPARAM>(rgIndex));
  }
  int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
    // Both indexes share one lParam at 16 bits each, so this works only for items up to 65535;
    // 70000 would arrive as 4464.
    return Int(LB_SELITEMRANGE, static_cast<WPARAM>(bSelect), MAKELPARAM(nFirstItem, nLastItem));
  }
  int GetAnchorIndex() const { return Int(LB_GETANCHORINDEX); }
  void SetAnchorIndex(int nIndex) { Int(LB_SETANCHORINDEX, static_cast<WPARAM>(nIndex)); }
  int GetCaretIndex() const { return Int(LB_GETCARETINDEX); }
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) {
    // The message's flag has the opposite sense: TRUE sends 0, which scrolls until the item is
    // fully visible, and FALSE sends 1, which settles for partly visible.
    return Int(LB_SETCARETINDEX, static_cast<WPARAM>(nIndex), MAKELPARAM(bScroll ? 0 : 1, 0));
  }
  int GetTopIndex() const { return Int(LB_GETTOPINDEX); }
  int SetTopIndex(int nIndex) { return Int(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex)); }
  // Keeps the full pointer width, so that a pointer stored by SetItemDataPtr comes back whole. The
  // error value -1 is indistinguishable from stored data of all one bits.
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
  }
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  // The data goes out at full width; only the status reply is narrowed to int.
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return Int(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
  }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
  int GetItemRect(int nIndex, LPRECT lpRect) const {
    return Int(LB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
  }
  // The caller provides the buffer and nothing here checks its size: ask GetTextLen first and add
  // one for the terminator. The CStringW overload does this itself.
  int GetText(int nIndex, LPWSTR lpszBuffer) const {
    return Int(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer));
  }
  void GetText(int nIndex, CStringW& rString) const;
  int GetTextLen(int nIndex) const { return Int(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)); }
  int GetItemHeight(int nIndex) const { return Int(LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)); }
  // Only the low 16 bits of the height are sent. In a list whose items share one height the index
  // is expected to be 0.
  int SetItemHeight(int nIndex, UINT cyItemHeight) {
    return Int(LB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELPARAM(cyItemHeight, 0));
  }
  UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;
  // Returns the new item's index, which in a sorted list need not be the last one; use this result
  // when setting the item's data. A negative value means that nothing was added.
  int AddString(LPCWSTR lpszItem) { return Int(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)); }
  // Places the item at exactly nIndex without sorting, and -1 appends it. Using it on a sorted
  // list can therefore break the order.
  int InsertString(int nIndex, LPCWSTR lpszItem) {
    return Int(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem));
  }
  // Later items move down by one, so a loop that deletes several should run from the highest index
  // to the lowest.
  int DeleteString(UINT nIndex) { return Int(LB_DELETESTRING, nIndex); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  // Matches the beginning of an item's text, starting behind nStartAfter; pass -1 to search from
  // the first item. FindStringExact compares the whole text instead.
  int FindString(int nStartAfter, LPCWSTR lpszItem) const {
    return Int(LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem));
  }
  int FindStringExact(int nIndexStart, LPCWSTR lpszFind) const {
    return Int(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind));
  }
  // Searches as FindString does but also changes the selection when it finds a match.
  int SelectString(int nStartAfter, LPCWSTR lpszItem) {
    return Int(LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem));
  }
  int InitStorage(int nItems, UINT nBytes) { return Int(LB_INITSTORAGE, static_cast<WPARAM>(nItems), nBytes); }
  // rgTabStops must hold nTabStops ints.
  BOOL SetTabStops(int nTabStops, LPINT rgTabStops) {
    return Int(LB_SETTABSTOPS, static_cast<WPARAM>(nTabStops), reinterpret_cast<LPARAM>(rgTabStops));
  }
  int GetHorizontalExtent() const { return Int(LB_GETHORIZONTALEXTENT); }
  void SetHorizontalExtent(int cxExtent) { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cxExtent)); }

};

// The combo box counterpart of CListBox, sending CB_ messages on the same pattern. The two message
// sets have different numbers, so code must not be moved between the classes without changing the
// constants.
class CComboBox : public QvOwnerDrawControl {
  DECLARE_DYNAMIC(CComboBox)

 public:
  CComboBox() = default;
  [[nodiscard]] BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  using CWnd::Create;

  int GetCount() const { return Int(CB_GETCOUNT); }
  int GetCurSel() const { return Int(CB_GETCURSEL); }
  int SetCurSel(int nSelect) { return Int(CB_SETCURSEL, static_cast<WPARAM>(nSelect)); }
  // Start and end of the selection come packed in one value, start in the low word and end in the
  // high word: characters 2 to 5 give 0x00050002. The failure value -1 shows up as 0xFFFFFFFF.
  DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
  // Each position is cut to 16 bits. An end of -1 is sent as 0xFFFF, so (0, -1) selects the whole
  // text.
  BOOL SetEditSel(int nStartChar, int nEndChar) { return Int(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)); }
  BOOL LimitText(int nMaxChars) { return Int(CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars)); }
  // Bypasses Int for the same reason as in the list box: the data may be a pointer, which int
  // would cut.
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
  }
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return Int(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
  }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
  // The buffer must hold GetLBTextLen plus one characters; the CStringW overload sizes its own.
  int GetLBText(int nIndex, LPWSTR lpszText) const {
    return Int(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText));
  }
  void GetLBText(int nIndex, CStringW& rString) const;
  int GetLBTextLen(int nIndex) const { return Int(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)); }
  // An index of -1 addresses the selection field instead of a list item. The height travels in the
  // low word only.
  int SetItemHeight(int nIndex, UINT cyItemHeight) {
    return Int(CB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELPARAM(cyItemHeight, 0));
  }
  int GetItemHeight(int nIndex) const { return Int(CB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)); }
  int SetExtendedUI(BOOL bExtended = TRUE) { return Int(CB_SETEXTENDEDUI, static_cast<WPARAM>(bExtended)); }
  BOOL GetExtendedUI() const { return Int(CB_GETEXTENDEDUI); }
  // The reply is dropped, so a caller that must notice failure should preset the rectangle.
  void GetDroppedControlRect(LPRECT lprect) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(lprect)); }
  BOOL GetDroppedState() const { return Int(CB_GETDROPPEDSTATE); }
  int GetDroppedWidth() const { return Int(CB_GETDROPPEDWIDTH); }
  int SetDroppedWidth(UINT nWidth) { return Int(CB_SETDROPPEDWIDTH, nWidth); }
  void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt)); }
  int GetTopIndex() const { return Int(CB_GETTOPINDEX); }
  int SetTopIndex(int nIndex) { return Int(CB_SETTOPINDEX, static_cast<WPARAM>(nIndex)); }
  // As with the list box, sorting decides the position, so rely on the returned index.
  int AddString(LPCWSTR lpszString) { return Int(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)); }
  int DeleteString(UINT nIndex) { return Int(CB_DELETESTRING, nIndex); }
  int InsertString(int nIndex, LPCWSTR lpszString) {
    return Int(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszString));
  }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  // Matches beginnings of texts; -1 starts at the first item. A negative result means that none
  // was found.
  int FindString(int nStartAfter, LPCWSTR lpszString) const {
    return Int(CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString));
  }
  int FindStringExact(int nIndexStart, LPCWSTR lpszFind) const {
    return Int(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind));
  }
  // On a match this also changes the current selection, so it is no substitute for a plain search.
  int SelectString(int nStartAfter, LPCWSTR lpszString) {
    return Int(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString));
  }
  int InitStorage(int nItems, UINT nBytes) { return Int(CB_INITSTORAGE, static_cast<WPARAM>(nItems), nBytes); }
  // The window fills the caller's structure, which must stay valid during the call.
  BOOL GetComboBoxInfo(COMBOBOXINFO* pcbi) const {
    return Int(CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(pcbi));
  }

};

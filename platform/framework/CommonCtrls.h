// The framework's wrappers of the scroll bar and the common controls: CScrollBar, CSliderCtrl,
// CSpinButtonCtrl, CProgressCtrl, CTreeCtrl, CListCtrl and CImageList, thin layers over the
// controls' messages; and the control bars CControlBar, CToolBar and CReBar with the
// command-state updates (CCmdUI, ON_UPDATE_COMMAND_UI) their buttons get at idle time.
#pragma once

#include <vector>

#include "platform/framework/ModuleState.h"
#include "platform/framework/Wnd.h"
#include "platform/ui/CommonControls.h"

// Declares thin wrappers that turn method calls into Win32 messages or calls on the window handle,
// so the values they report live in the control and not in the object. Image lists are the
// exception in ownership: CImageList owns its handle and registers itself, and the tree and list
// controls use that registration to return wrappers. Button states flow from a bar's idle message
// to OnUpdateCmdUI, then through CCmdUI::DoUpdate and the target's message map to QvCmdUIThunk,
// which calls the handler; the handler's Enable or SetCheck call then reaches the button. CToolBar
// updates its own buttons, while CReBar passes the request on to the bars in its bands.
class CBitmap;
class CDC;

// Owns one image list and destroys it in the destructor. To let a list outlive the object, call
// Detach and keep the handle.
class CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)

 public:
  CImageList() = default;
  ~CImageList() override;
  // Copying is forbidden because two objects holding one handle would both destroy it, and the
  // owner map has room for one wrapper per handle.
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  // Change it through Attach, Detach or DeleteImageList. Assigning it directly would leave the
  // owner map out of step, and the tree and list controls would then return the wrong wrapper or
  // none.
  HIMAGELIST m_hImageList = nullptr;
  // Lends the handle for API calls without giving up ownership.
  operator HIMAGELIST() const { return m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  // Expects an empty wrapper. FALSE also covers a creation that failed, since Attach refuses the
  // null handle.
  [[nodiscard]] BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  // From a bitmap strip of the framework's resource module, cut into images cx wide.
  [[nodiscard]] BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    return Create(MAKEINTRESOURCEW(nBitmapID), cx, nGrow, crMask);
  }
  // The number of images follows from the width of the strip: a bitmap 64 pixels wide with cx 16
  // gives 4 images, each as high as the bitmap. Pixels of colour crMask become transparent. A
  // missing resource gives a null handle, which Attach turns into FALSE.
  [[nodiscard]] BOOL Create(LPCWSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
    return Attach(ImageList_LoadImageW(AfxGetResourceHandle(), lpszBitmapID, cx, nGrow, crMask, IMAGE_BITMAP, 0));
  }
  // Returns FALSE without taking ownership if the handle is null or a list is already held, in
  // which case the handle is still the caller's.
  BOOL Attach(HIMAGELIST hImageList);
  HIMAGELIST Detach();
  BOOL DeleteImageList();
  // The wrapper that holds the list, null when none does.
  static CImageList* FromHandlePermanent(HIMAGELIST hImageList);

  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  BOOL SetImageCount(UINT count) { return ImageList_SetImageCount(m_hImageList, count); }
  int Add(CBitmap* pbmImage, CBitmap* pbmMask);
  int Add(CBitmap* pbmImage, COLORREF crMask);
  // Images after the removed one move down by one index, so stored indexes above nImage must be
  // adjusted. An nImage of -1 removes all images.
  BOOL Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
  BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
  BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const { return ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo); }
  BOOL GetIconSize(int* cx, int* cy) const { return ImageList_GetIconSize(m_hImageList, cx, cy); }
  COLORREF SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }
  COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
};

// Works on a scroll bar that is a window of its own. SB_CTL in the calls says that m_hWnd is the
// bar itself and not a window with a built-in bar.
class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)

 public:
  using CWnd::Create;
  [[nodiscard]] BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_SCROLLBARW, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  // The leading :: is needed here and below, because inside the class the plain name would find
  // the member and not the Win32 function.
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw); }
  void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
  // Writes cbSize into the caller's structure, but fMask is the caller's to set, since it decides
  // which fields take effect. TRUE means that the pointer was not null; the position returned by
  // Win32 is dropped.
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
    if (!lpScrollInfo) return FALSE;
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    return TRUE;
  }
  // Overwrites both cbSize and fMask, so the caller chooses the fields through nMask and need not
  // prepare the structure.
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) {
    if (!lpScrollInfo) return FALSE;
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
  }
  // The largest position the bar reaches: the maximum less the page, less one.
  int GetScrollLimit();
};

// Wraps the trackbar. Positions, range and ticks are logical units that the control keeps, so each
// getter is a fresh message.
class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)

 public:
  using CWnd::Create;
  [[nodiscard]] BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(TRACKBAR_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
  // Like SetPageSize, returns the previous size.
  int SetLineSize(int nSize) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, nSize)); }
  int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
  int SetPageSize(int nSize) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, nSize)); }
  int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
  int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
  void GetRange(int& nMin, int& nMax) const {
    nMin = GetRangeMin();
    nMax = GetRangeMax();
  }
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMIN, bRedraw, nMin); }
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMAX, bRedraw, nMax); }
  // The lower limit is sent without a redraw and the upper one carries bRedraw, so a change of
  // both limits repaints at most once on request.
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) {
    SetRangeMin(nMin, FALSE);
    SetRangeMax(nMax, bRedraw);
  }
  void GetSelection(int& nMin, int& nMax) const {
    nMin = static_cast<int>(SendMessage(TBM_GETSELSTART));
    nMax = static_cast<int>(SendMessage(TBM_GETSELEND));
  }
  // The first message suppresses the redraw and the second asks for it, which avoids painting a
  // half-changed selection. The trackbar needs the TBS_ENABLESELRANGE style to have a selection.
  void SetSelection(int nMin, int nMax) {
    SendMessage(TBM_SETSELSTART, FALSE, nMin);
    SendMessage(TBM_SETSELEND, TRUE, nMax);
  }
  void ClearSel(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARSEL, bRedraw); }
  void GetChannelRect(LPRECT lprc) const { SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(lprc)); }
  void GetThumbRect(LPRECT lprc) const { SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(lprc)); }
  int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
  void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
  UINT GetNumTics() const { return static_cast<UINT>(SendMessage(TBM_GETNUMTICS)); }
  // The array belongs to the control, so it must not be freed, and it should be read before the
  // ticks change. It leaves out the first and last ticks, which GetNumTics does count.
  DWORD* GetTicArray() const { return reinterpret_cast<DWORD*>(SendMessage(TBM_GETPTICS)); }
  int GetTic(int nTic) const { return static_cast<int>(SendMessage(TBM_GETTIC, static_cast<WPARAM>(nTic))); }
  // Gives the tick's place in client coordinates, where GetTic gives its logical position.
  int GetTicPos(int nTic) const { return static_cast<int>(SendMessage(TBM_GETTICPOS, static_cast<WPARAM>(nTic))); }
  BOOL SetTic(int nTic) { return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, nTic)); }
  // Has an effect only on a trackbar with the TBS_AUTOTICKS style. A frequency of 5 marks every
  // fifth unit of the range.
  void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(nFreq)); }
  void ClearTics(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARTICS, bRedraw); }
};

// Wraps the up-down control. It has 16-bit and 32-bit forms of position and range; the 32-bit ones
// are needed for values outside -32768 to 32767.
class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)

 public:
  using CWnd::Create;
  [[nodiscard]] BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(UPDOWN_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  BOOL SetAccel(int nAccel, UDACCEL* pAccel) { return static_cast<BOOL>(SendMessage(UDM_SETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel))); }
  // Returns how many accelerators were retrieved. nAccel is the number of elements that pAccel has
  // room for.
  UINT GetAccel(int nAccel, UDACCEL* pAccel) const {
    return static_cast<UINT>(SendMessage(UDM_GETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
  }
  // Returns the previous base. The control accepts 10 and 16 and answers 0 for another value.
  int SetBase(int nBase) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(nBase))); }
  UINT GetBase() const { return static_cast<UINT>(SendMessage(UDM_GETBASE)); }
  // Returns the previous buddy. A null pWndBuddy sends a null handle, which releases the present
  // one.
  CWnd* SetBuddy(CWnd* pWndBuddy) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy ? pWndBuddy->m_hWnd : nullptr))));
  }
  CWnd* GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
  // The 16-bit position: the low word of the answer; a high word not 0 means the buddy's text
  // was no number in range.
  int SetPos(int nPos) { return static_cast<int>(static_cast<short>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(nPos), 0)))); }
  int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
  // Carries the full int. SetPos keeps only the low 16 bits, so 70000 would arrive there as 70000
  // - 65536 = 4464.
  int SetPos32(int nPos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, nPos)); }
  // lpbError, when given, receives TRUE if the position could not be read, which is the way to
  // tell a real 0 from a failure.
  int GetPos32(LPBOOL lpbError = nullptr) const { return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(lpbError))); }
  // This message wants the upper limit in the low word and the lower limit in the high word, the
  // reverse of the progress bar's. Swapping them would turn the direction of the arrows around. An
  // upper limit below the lower one is allowed and does just that.
  void SetRange(short nLower, short nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(nUpper), static_cast<WORD>(nLower))); }
  void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
  DWORD GetRange() const { return static_cast<DWORD>(SendMessage(UDM_GETRANGE)); }
  // Unpacks the combined answer in the same order that SetRange packs it. The casts to short
  // restore the sign: a high word of 0xFFFB becomes -5, where a plain conversion would give 65531.
  void GetRange(int& lower, int& upper) const {
    const DWORD r = GetRange();
    lower = static_cast<short>(HIWORD(r));
    upper = static_cast<short>(LOWORD(r));
  }
  // Both limits come back through pointers, one in each message parameter, so no packing limits
  // their size.
  void GetRange32(int& lower, int& upper) const {
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  }
};

// Wraps the progress bar. The methods that move the position return the one before the change.
class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)

 public:
  using CWnd::Create;
  [[nodiscard]] BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(PROGRESS_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  // Here the lower limit is in the low word. Limits outside the 16-bit range need SetRange32.
  void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(nLower), static_cast<WORD>(nUpper))); }
  void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
  void GetRange(int& nLower, int& nUpper) const {
    PBRANGE r{};
    // The structure receives both limits as full ints whatever the wParam is. FALSE merely selects
    // which limit the message itself returns, and that result is not used.
    SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&r));
    nLower = r.iLow;
    nUpper = r.iHigh;
  }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  int SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
  int OffsetPos(int nPos) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos))); }
  int SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
  // Advances by the step set with SetStep. A step that passes the upper limit starts over from the
  // lower one.
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
  COLORREF SetBarColor(COLORREF clrBar) { return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(clrBar))); }
  COLORREF SetBkColor(COLORREF clrNew) { return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(clrNew))); }
};

// Wraps the tree view. The longer InsertItem and SetItem overloads fill a structure for the
// pointer overloads, and the short setters pass a mask naming only what they change.
class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)

 public:
  using CWnd::Create;
  [[nodiscard]] BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TREEVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  HTREEITEM InsertItem(LPTVINSERTSTRUCTW lpInsertStruct) {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
  }
  HTREEITEM InsertItem(UINT nMask, LPCWSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                       LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
  // The mask is text alone, so the zeros passed for image, state and data are not read by the
  // control.
  HTREEITEM InsertItem(LPCWSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST) {
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
  }
  HTREEITEM InsertItem(LPCWSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent, hInsertAfter);
  }
  // Deletes the item together with its descendants, so handles kept for any of them are no longer
  // valid. DeleteAllItems relies on this by deleting TVI_ROOT.
  BOOL DeleteItem(HTREEITEM hItem) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem))); }
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  BOOL Expand(HTREEITEM hItem, UINT nCode) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem))); }
  UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
  UINT GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
  void SetIndent(UINT nIndent) { SendMessage(TVM_SETINDENT, nIndent); }
  // The previous list's wrapper (null when no wrapper holds it).
  CImageList* SetImageList(CImageList* pImageList, int nImageList) {
    return CImageList::FromHandlePermanent(reinterpret_cast<HIMAGELIST>(
        SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(nImageList), reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr))));
  }
  // Returns null both when the control has no such list and when its list has no CImageList
  // attached, so null alone does not mean that images are missing.
  CImageList* GetImageList(int nImageList) const {
    return CImageList::FromHandlePermanent(reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(nImageList))));
  }
  // The navigation methods below all go through this message, with nCode choosing the relation.
  // Null means that there is no such item. The codes that name one particular item, such as the
  // caret, need no starting item and get null.
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
  }
  HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
  HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  // The caller sets hItem and mask first. To get text it must also supply a buffer and its size.
  BOOL GetItem(TVITEMW* pItem) const { return static_cast<BOOL>(SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItem(TVITEMW* pItem) { return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItem(HTREEITEM hItem, UINT nMask, LPCWSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
               UINT nStateMask, LPARAM lParam);
  CStringW GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCWSTR lpszItem) { return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0); }
  BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
  // The text argument is null but does not clear the label, because TVIF_TEXT is not in the mask.
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0, 0);
  }
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), static_cast<LPARAM>(nStateMask)));
  }
  // nStateMask limits the change: state 0 with mask TVIS_BOLD removes bold and leaves the other
  // state bits alone.
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
  }
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData) { return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(dwData)); }
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  // FALSE if lpRect is null or the item is not visible, for example inside a collapsed parent.
  // bTextOnly chooses the label's rectangle instead of the whole row. The result is in client
  // coordinates.
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
  UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
  HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  // The caller fills in pt, in client coordinates; the control writes the flags and the item found
  // into the same structure.
  HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
  }
  // nCode decides what "select" means: the caret item, the drop highlight or the first visible
  // row. The three methods below fix one code each. A null item clears the selection or the
  // highlight.
  BOOL Select(HTREEITEM hItem, UINT nCode) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, nCode, reinterpret_cast<LPARAM>(hItem))); }
  BOOL SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
  BOOL SelectDropTarget(HTREEITEM hItem) { return Select(hItem, TVGN_DROPHILITE); }
  BOOL SelectSetFirstVisible(HTREEITEM hItem) { return Select(hItem, TVGN_FIRSTVISIBLE); }
  BOOL EnsureVisible(HTREEITEM hItem) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem))); }
  BOOL SortChildren(HTREEITEM hItem) { return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(hItem))); }
  // Returns the previous height. Passing -1 goes back to the default height.
  SHORT SetItemHeight(SHORT cyHeight) { return static_cast<SHORT>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(cyHeight))); }
  SHORT GetItemHeight() const { return static_cast<SHORT>(SendMessage(TVM_GETITEMHEIGHT)); }
  COLORREF SetBkColor(COLORREF clr) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(clr))); }
  COLORREF SetTextColor(COLORREF clr) { return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(clr))); }
};

// Wraps the list view. Rows are addressed by index, so inserting, deleting or sorting changes
// which row an index means. Data stored with SetItemData moves with its row.
class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

 public:
  using CWnd::Create;
  [[nodiscard]] BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_LISTVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int InsertColumn(int nCol, const LVCOLUMNW* pColumn) {
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn)));
  }
  int InsertColumn(int nCol, LPCWSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol))); }
  int GetColumnWidth(int nCol) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol))); }
  // The width travels in the low word, so the special value -1, LVSCW_AUTOSIZE, goes out as
  // 0xFFFF, the form the control expects.
  BOOL SetColumnWidth(int nCol, int cx) { return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(static_cast<WORD>(cx), 0))); }
  int InsertItem(const LVITEMW* pItem) { return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(pItem))); }
  // Gives the row image 0 rather than no image. In a list with an image list, its first image is
  // therefore shown.
  int InsertItem(int nItem, LPCWSTR lpszItem) { return InsertItem(nItem, lpszItem, 0); }
  int InsertItem(int nItem, LPCWSTR lpszItem, int nImage);
  // The caller sets iItem, iSubItem and mask first. SetItem takes the same fields.
  BOOL GetItem(LVITEMW* pItem) const { return static_cast<BOOL>(SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItem(const LVITEMW* pItem) { return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItemText(int nItem, int nSubItem, LPCWSTR lpszText);
  CStringW GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPWSTR lpszText, int nLen) const;
  BOOL DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  // The search begins after nItem, so -1 starts at the top. Calling it with LVNI_SELECTED and
  // feeding each result back in visits the selected rows until it returns -1.
  int GetNextItem(int nItem, int nFlags) const { return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), nFlags)); }
  UINT GetItemState(int nItem, UINT nMask) const { return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask))); }
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  // Returns the wrapper of the list set before, or null if no wrapper holds it. A list view
  // destroys its image lists along with itself unless it has LVS_SHAREIMAGELISTS, so a list that a
  // CImageList goes on owning needs that style.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType) {
    return CImageList::FromHandlePermanent(reinterpret_cast<HIMAGELIST>(SendMessage(
        LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType), reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr))));
  }
  CImageList* GetImageList(int nImageListType) const {
    return CImageList::FromHandlePermanent(reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(nImageListType))));
  }
  // The mask in wParam is 0, so dwNewStyle replaces the whole set of extended styles. To add one,
  // combine it with GetExtendedStyle. Returns the previous set.
  DWORD SetExtendedStyle(DWORD dwNewStyle) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle))); }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
};

// ---- Command-state updates ----

constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
// Takes the place of CN_COMMAND when OnCmdMsg is asked about a command's state instead of running
// it. The map entry stores it as UINT, 0xFFFFFFFF.
constexpr int CN_UPDATE_COMMAND_UI = -1;

// One command's state as its handler sets it: enabled, checked, text. The base class records
// what was set; a control bar's subclass applies it to its button.
class CCmdUI {
 public:
  virtual ~CCmdUI() = default;
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CWnd* m_pOther = nullptr;  // the bar whose button this is
  // Tells DoUpdate that the state was decided explicitly, so the automatic disabling must keep out
  // of it.
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
  // An override must call this version, or DoUpdate would not see that the command's state had
  // been set.
  virtual void Enable(BOOL bOn = TRUE) { m_bEnableChanged = TRUE, m_bEnabled = bOn; }
  virtual void SetCheck(int nCheck = 1) { m_nCheck = nCheck; }
  // Goes through the virtual SetCheck, so a subclass that overrides SetCheck gets radio items
  // without more code.
  virtual void SetRadio(BOOL bOn = TRUE) { SetCheck(bOn ? 1 : 0); }
  virtual void SetText(LPCWSTR) {}
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Asks the target's ON_UPDATE_COMMAND_UI handler; without one, and with bDisableIfNoHndler,
  // a command that has no command handler either is disabled.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
  BOOL m_bEnabled = TRUE;
  // -1 means that SetCheck has not been called on this object, as distinct from 0 for unchecked.
  int m_nCheck = -1;
};

// Adapts a handler of type void (CCmdUI*) to the uniform function type of message map entries.
// Call is instantiated once for each handler F, and the static_assert turns a wrong signature into
// a readable compile error.
struct QvCmdUIThunk {
  template <auto F>
  static BOOL Call(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(QvMsgThunks::Is<F, void(CCmdUI*)>, "handler must be void (CCmdUI*)");
    (static_cast<QvMsgThunks::C<F>*>(p)->*F)(reinterpret_cast<CCmdUI*>(a.lParam));
    // The handler returns nothing, so its having been called counts as handled. DoUpdate then
    // skips the fallback to the command handler.
    return TRUE;
  }
};
// Belongs between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP, where ThisClass names the class. The id
// appears twice because an entry holds a range of ids, here from id to id.
#define ON_UPDATE_COMMAND_UI(id, fn)                                                                          \
  {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(id), QV_MSG_COMMAND, \
   &QvCmdUIThunk::Call<&ThisClass::fn>},

// ---- Control bars ----

// Bar styles (CControlBar::m_dwStyle) and the framework's standard bar ids.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
// The four alignment bits together, 0x1000 + 0x2000 + 0x4000 + 0x8000, for use as a mask.
// CBRS_BORDER_ANY does the same for the borders.
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0040;
// The one bar style here above the low 16 bits. It has the same value as WS_DLGFRAME, so in a
// bar's dwStyle that bit is taken as the gripper and does not reach the window.
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_REBAR = 0xE804;

// Base of the bars. It holds the bar style and the pending visibility change and handles the idle
// message, while a subclass says in OnUpdateCmdUI how its contents are updated.
class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)

 public:
  DWORD m_dwStyle = 0;  // CBRS_ bar styles, apart from the window's style
  // Visibility changes waiting for the next idle update.
  enum StateFlags : UINT { delayHide = 1, delayShow = 2 };
  // Holds at most one of the two flags after DelayShow, and neither after an idle update.
  UINT m_nStateFlags = 0;
  CWnd* m_pDockBar = nullptr;  // no docking here: always null

  // Stores the value and nothing more: the window is neither restyled nor moved.
  void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
  DWORD GetBarStyle() const { return m_dwStyle; }
  BOOL IsVisible() const { return IsWindowVisible(); }
  // Updates the bar's buttons against the command target.
  virtual void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) = 0;
  // The framework's idle update: the delayed show or hide, then OnUpdateCmdUI against the bar's
  // owner window (its parent), with wParam as bDisableIfNoHndler.
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  // Records a change without making it, so several calls before the next idle update lead to at
  // most one visible change. Nothing is recorded if the bar is already in the wanted state.
  void DelayShow(BOOL bShow);

 protected:
  DECLARE_MESSAGE_MAP()
};

// A toolbar whose buttons come from a list of command ids and whose images come from one bitmap
// strip. It owns that bitmap and sets its own window size from the buttons.
class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)

 public:
  using CWnd::Create;
  using CWnd::CreateEx;
  CToolBar() = default;
  ~CToolBar() override;
  // Passes control style 0, so unlike a plain CreateEx call it does not give the bar TBSTYLE_FLAT.
  [[nodiscard]] BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, UINT nID = AFX_IDW_TOOLBAR) {
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
  }
  // The toolbar window with the control style dwCtrlStyle (TBSTYLE_ / CCS_) and the window and
  // bar styles dwStyle (WS_ and CBRS_ bits apart).
  [[nodiscard]] BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                UINT nID = AFX_IDW_TOOLBAR);
  // A toolbar resource (RT_TOOLBAR) of the framework's resource module and the bitmap of the same
  // name; FALSE when either is missing or unreadable.
  BOOL LoadToolBar(LPCWSTR lpszResourceName) { return LoadToolBarFrom(AfxGetResourceHandle(), lpszResourceName); }
  BOOL LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCEW(nIDResource)); }
  BOOL LoadBitmap(LPCWSTR lpszResourceName) { return LoadBitmapFrom(AfxGetResourceHandle(), lpszResourceName); }
  BOOL LoadToolBarFrom(HINSTANCE module, LPCWSTR lpszResourceName);
  BOOL LoadBitmapFrom(HINSTANCE module, LPCWSTR lpszResourceName);
  // Takes ownership of the bitmap even if there is no window yet or the control rejects it, so the
  // caller must not delete it afterwards. A null handle releases the present bitmap and returns
  // FALSE.
  BOOL SetBitmap(HBITMAP hbmImageWell);
  // One button per id, a separator for ID_SEPARATOR (0), images in order.
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
  // Also resizes the window: as wide as the right edge of the furthest button, at least 1, and 4
  // pixels higher than a button, so 26 for the default height of 22.
  void SetSizes(SIZE sizeButton, SIZE sizeImage);
  int CommandToIndex(UINT nIDFind) const;
  // Returns 0 for a separator and also for an index that does not exist.
  UINT GetItemID(int nIndex) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  // Style in the low word, state in the high word. A caller changing one part must pass the other
  // back to SetButtonStyle, or it would be cleared.
  UINT GetButtonStyle(int nIndex) const;
  void SetButtonStyle(int nIndex, UINT nStyle);
  // 0 before the window exists, so loops over the buttons simply do nothing then.
  int GetCount() const;
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

 protected:
  HBITMAP m_hbmImageWell = nullptr;
  SIZE m_sizeImage{16, 15};
  // 7 pixels more than the image each way, 16 + 7 = 23 and 15 + 7 = 22, the same margin
  // LoadToolBarFrom adds to the sizes it reads.
  SIZE m_sizeButton{23, 22};
};

// Reads a toolbar resource: version 1, image width and height, count, then that many command
// ids. False for anything else or a record cut short.
bool QvReadToolBarResource(const void* data, size_t size, SIZE* image, std::vector<UINT>* ids);

// Hosts other bars in bands. A bar placed in a band has the rebar as its parent, so the rebar
// hands down the command target it was given itself.
class CReBar : public CControlBar {
  DECLARE_DYNAMIC(CReBar)

 public:
  using CWnd::Create;
  [[nodiscard]] BOOL Create(CWnd* pParentWnd, DWORD dwCtrlStyle = RBS_BANDBORDERS,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
              UINT nID = AFX_IDW_REBAR);
  // Adds a band holding the bar (its window becomes the rebar's child).
  BOOL AddBar(CWnd* pBar, LPCWSTR pszText = nullptr, CBitmap* pbmp = nullptr,
              DWORD dwStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
  // Asked anew for each update, so bands added or removed in between are taken into account.
  UINT GetBandCount() const { return static_cast<UINT>(SendMessage(RB_GETBANDCOUNT)); }
  // The bands' control bars are updated against the target.
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;
};

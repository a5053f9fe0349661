// The framework's common-control wrappers and control bars (see CommonCtrls.h).
#include "platform/framework/CommonCtrls.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/base/ByteReader.h"
#include "platform/framework/Dc.h"
#include "platform/framework/ModuleState.h"
#include "platform/modules/Resources.h"

// Implements the wrapper methods that need more than a one-line message: filling item structures,
// tracking image-list ownership, building toolbars and running the idle-time button updates.
// Image-list wrappers share one process-wide map from handle to owner, guarded by a mutex, which
// Attach fills and Detach empties. A toolbar is built in a fixed order: create the window, set the
// sizes, add the buttons, then add the bitmap. At idle time a bar first applies a pending show or
// hide, then walks its buttons or bands, asking the command target about each command and sending
// the answer back to the control.
IMPLEMENT_DYNAMIC(CImageList, CObject)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CReBar, CControlBar)

// ---- CImageList ----

namespace {

// Maps each attached handle to the wrapper holding it, so that a handle returned by a control can
// be turned back into its CImageList. The lock guards the map, not the wrappers it points to.
struct ImageListMap {
  std::mutex lock;
  std::map<HIMAGELIST, CImageList*> owners;
};
// The map is allocated once and not deleted, so a CImageList with static storage can still
// unregister itself while the process is shutting down. C++ makes the first initialisation of the
// local static thread-safe.
ImageListMap& Owners() {
  static ImageListMap* m = new ImageListMap;  // lives to the end of the process
  return *m;
}

}  // namespace

CImageList::~CImageList() { DeleteImageList(); }

// Takes ownership: from here on the destructor destroys the list. A null handle is refused, which
// lets the Create methods pass a failed creation straight in, and so is a wrapper that already
// holds a list. Callers who want to reuse a wrapper call DeleteImageList or Detach first.
BOOL CImageList::Attach(HIMAGELIST hImageList) {
  if (!hImageList || m_hImageList) return FALSE;
  m_hImageList = hImageList;
  std::lock_guard<std::mutex> g(Owners().lock);
  Owners().owners[hImageList] = this;
  return TRUE;
}

// Gives the handle up to the caller, who must then destroy it. The map entry goes too, so
// FromHandlePermanent no longer finds this wrapper. An empty wrapper returns null and leaves the
// map alone.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  if (h) {
    std::lock_guard<std::mutex> g(Owners().lock);
    Owners().owners.erase(h);
  }
  m_hImageList = nullptr;
  return h;
}

BOOL CImageList::DeleteImageList() {
  // Detaching first removes the map entry before the handle dies. Otherwise a later list that
  // happened to get the same handle value could be matched to this wrapper. With nothing held the
  // result is FALSE.
  HIMAGELIST h = Detach();
  return h ? ImageList_Destroy(h) : FALSE;
}

// The pointer is looked up under the lock but returned without it, so the caller must know that
// the wrapper outlives its use. Null is not stored by Attach, so looking up null gives null.
CImageList* CImageList::FromHandlePermanent(HIMAGELIST hImageList) {
  std::lock_guard<std::mutex> g(Owners().lock);
  auto it = Owners().owners.find(hImageList);
  return it == Owners().owners.end() ? nullptr : it->second;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

// Returns the index of the first new image, or -1 on failure. The image list copies the pixels, so
// the bitmaps stay the caller's. A null pbmMask means that no mask is supplied.
int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
  return ImageList_Add(m_hImageList, pbmImage ? static_cast<HBITMAP>(pbmImage->m_hObject) : nullptr,
                       pbmMask ? static_cast<HBITMAP>(pbmMask->m_hObject) : nullptr);
}

// Builds the mask from the colour crMask instead of a second bitmap, so those pixels become
// transparent.
int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
  return ImageList_AddMasked(m_hImageList, pbmImage ? static_cast<HBITMAP>(pbmImage->m_hObject) : nullptr, crMask);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
  return ImageList_Replace(m_hImageList, nImage, pbmImage ? static_cast<HBITMAP>(pbmImage->m_hObject) : nullptr,
                           pbmMask ? static_cast<HBITMAP>(pbmMask->m_hObject) : nullptr);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
  return pDC && ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle);
}

// ---- CScrollBar ----

int CScrollBar::GetScrollLimit() {
  // Only the range and page are requested, so the position fields are not filled in. For a range
  // of 0 to 99 and a page of 10 the result is 99 - 9 = 90. A page of 0 or 1 subtracts nothing, and
  // a page larger than the range yields nMin.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(m_hWnd, SB_CTL, &si)) return 0;
  return std::max(si.nMin, si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0));
}

// ---- CTreeCtrl ----

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCWSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCTW is{};
  is.hParent = hParent;
  is.hInsertAfter = hInsertAfter;
  // nMask tells the control which of the fields below to read, so callers can pass zeros for those
  // they leave out of it.
  is.item.mask = nMask;
  // The structure's text pointer is not const because it also serves for reading text. On
  // insertion the control does not write through it.
  is.item.pszText = const_cast<LPWSTR>(lpszItem);
  is.item.iImage = nImage;
  is.item.iSelectedImage = nSelectedImage;
  is.item.state = nState;
  is.item.stateMask = nStateMask;
  is.item.lParam = lParam;
  return InsertItem(&is);
}

// Fills a TVITEMW and hands it to the pointer overload. Fields whose flag is missing from nMask
// keep their present value in the control, which is how SetItemText, SetItemImage, SetItemState
// and SetItemData each change one thing.
BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCWSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  TVITEMW item{};
  item.hItem = hItem;
  item.mask = nMask;
  item.pszText = const_cast<LPWSTR>(lpszItem);
  item.iImage = nImage;
  item.iSelectedImage = nSelectedImage;
  item.state = nState;
  item.stateMask = nStateMask;
  item.lParam = lParam;
  return SetItem(&item);
}

CStringW CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  // The size includes the terminator, so longer text is cut to 1023 characters.
  WCHAR buffer[1024] = {};
  TVITEMW item{};
  item.hItem = hItem;
  item.mask = TVIF_TEXT;
  item.pszText = buffer;
  item.cchTextMax = 1024;
  // The text is read through item.pszText rather than buffer, because a tree view may point that
  // field at text of its own instead of copying.
  if (!GetItem(&item) || !item.pszText) return CStringW();
  return CStringW(item.pszText);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
  TVITEMW item{};
  item.hItem = hItem;
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  // The structure starts zeroed, so both outputs get defined values even when the query fails. The
  // return value tells the caller whether to trust them.
  const BOOL ok = GetItem(&item);
  nImage = item.iImage;
  nSelectedImage = item.iSelectedImage;
  return ok;
}

// The query's result is dropped, so an unknown item gives 0, which looks the same as a stored
// value of 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEMW item{};
  item.hItem = hItem;
  item.mask = TVIF_PARAM;
  GetItem(&item);
  return static_cast<DWORD_PTR>(item.lParam);
}

// Reports the item's child-count field, which an application can set itself, so a nonzero answer
// need not mean that child items have been inserted yet.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  TVITEMW item{};
  item.hItem = hItem;
  item.mask = TVIF_CHILDREN;
  return GetItem(&item) && item.cChildren != 0;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
  // The rectangle is both input and output: TVM_GETITEMRECT expects the item handle in its first
  // bytes and then overwrites it with the coordinates. A null pointer must be stopped here, before
  // that handle is written.
  if (!lpRect) return FALSE;
  *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
  return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(bTextOnly), reinterpret_cast<LPARAM>(lpRect)));
}

// Wraps the point in the structure the control fills. The flags say which part of the item, or
// which side of the window, was hit. They are useful even when the returned item is null.
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  TVHITTESTINFO info{pt, 0, nullptr};
  HTREEITEM h = HitTest(&info);
  if (pFlags) *pFlags = info.flags;
  return h;
}

// ---- CListCtrl ----

int CListCtrl::InsertColumn(int nCol, LPCWSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_FMT;
  col.pszText = const_cast<LPWSTR>(lpszColumnHeading);
  col.fmt = nFormat;
  // A width or subitem of -1 means "not given": the flag stays out of the mask and the control
  // uses its default. With nWidth 80 and nSubItem -1 the mask holds text, format and width.
  if (nWidth != -1) {
    col.mask |= LVCF_WIDTH;
    col.cx = nWidth;
  }
  if (nSubItem != -1) {
    col.mask |= LVCF_SUBITEM;
    col.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &col);
}

int CListCtrl::InsertItem(int nItem, LPCWSTR lpszItem, int nImage) {
  LVITEMW item{};
  // The image flag is set unconditionally, so nImage is stored even when the caller has no
  // particular image in mind. The returned index can differ from nItem in a list that sorts
  // itself.
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = nItem;
  item.pszText = const_cast<LPWSTR>(lpszItem);
  item.iImage = nImage;
  return InsertItem(&item);
}

// This message takes the row in wParam and only the column from the structure, so neither mask nor
// iItem is set. Subitem 0 is the item's own label.
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCWSTR lpszText) {
  LVITEMW item{};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPWSTR>(lpszText);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

// Returns the number of characters copied, without the terminator. nLen counts the terminator, so
// a buffer of 10 receives at most 9 characters.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPWSTR lpszText, int nLen) const {
  LVITEMW item{};
  item.iSubItem = nSubItem;
  item.pszText = lpszText;
  item.cchTextMax = nLen;
  return static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CStringW CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // Zeroed so that it is an empty string if the control writes nothing. Text beyond 1023
  // characters is cut.
  WCHAR buffer[1024] = {};
  GetItemText(nItem, nSubItem, buffer, 1024);
  return CStringW(buffer);
}

// Only bits present in nMask change: state 0 with mask LVIS_SELECTED deselects the row and leaves
// its focus alone. The control takes an nItem of -1 as meaning every row.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEMW item{};
  item.state = nState;
  item.stateMask = nMask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  // A failed query leaves lParam as initialised, so a missing row reads as 0, just like a row
  // whose data is 0.
  GetItem(&item);
  return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  item.lParam = static_cast<LPARAM>(dwData);
  return SetItem(&item);
}

// ---- CCmdUI ----

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (!pTarget) return FALSE;
  // Cleared for each command because a bar reuses one CCmdUI for its buttons. An Enable call made
  // for the previous button must not count for this one.
  m_bEnableChanged = FALSE;
  const BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  // A handler that called Enable but let the routing report "not handled" still has its choice
  // respected, because m_bEnableChanged is then set.
  if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
    // No state handler: the command is enabled only when something handles the command itself.
    int query = 0;
    Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &query));
  }
  return handled;
}

// ---- CControlBar ----

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

void CControlBar::DelayShow(BOOL bShow) {
  // Both requests are dropped first, so the last call wins. On a hidden bar, a show followed by a
  // hide before the next idle update leaves nothing pending, since the bar is already hidden.
  m_nStateFlags &= ~(delayHide | delayShow);
  if (bShow && !IsWindowVisible()) m_nStateFlags |= delayShow;
  if (!bShow && IsWindowVisible()) m_nStateFlags |= delayHide;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  if ((m_nStateFlags & delayHide) && IsWindowVisible()) {
    ShowWindow(SW_HIDE);
  } else if ((m_nStateFlags & delayShow) && !IsWindowVisible()) {
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  // A request lasts for one idle update. The visibility test after it sees the new state, so a bar
  // just shown has its buttons updated at once and a hidden one costs no routing.
  m_nStateFlags &= ~(delayHide | delayShow);
  if (!IsWindowVisible()) return 0;
  if (CWnd* target = GetParent()) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
  return 0;
}

// ---- CToolBar ----

namespace {

// Covers the low 16 bits and CBRS_GRIPPER. For 0x50002000 the bar style is 0x2000 and the window
// gets 0x50000000. Control styles also live in the low 16 bits, so they must come in through
// dwCtrlStyle or they would be stripped.
constexpr DWORD kBarStyles = 0x0040FFFF;  // the CBRS_ bits, kept apart from the window's style

// The state of one toolbar button as its command handler sets it.
class ToolCmdUI : public CCmdUI {
 public:
  // The base call must stay: it sets m_bEnableChanged, which DoUpdate tests. The button is
  // addressed by command id, not by index.
  void Enable(BOOL bOn) override {
    CCmdUI::Enable(bOn);
    SendMessageW(m_pOther->m_hWnd, TB_ENABLEBUTTON, m_nID, MAKELONG(bOn ? TRUE : FALSE, 0));
  }
  void SetCheck(int nCheck) override {
    CCmdUI::SetCheck(nCheck);
    // Every nonzero value, including the "indeterminate" 2, shows as a checked button.
    SendMessageW(m_pOther->m_hWnd, TB_CHECKBUTTON, m_nID, MAKELONG(nCheck ? TRUE : FALSE, 0));
  }
};

}  // namespace

bool QvReadToolBarResource(const void* data, size_t size, SIZE* image, std::vector<UINT>* ids) {
  QvByteReader r(data, size);
  uint16_t version = 0, width = 0, height = 0, count = 0;
  // The header is four 16-bit values, 8 bytes, followed by 2 bytes for each id. A toolbar of 3
  // entries therefore needs 14 bytes, and any bytes after those are ignored.
  if (!r.U16(version) || version != 1 || !r.U16(width) || !r.U16(height) || !r.U16(count)) return false;
  if (width == 0 || height == 0 || width > 256 || height > 256) return false;
  std::vector<UINT> out;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t id = 0;
    if (!r.U16(id)) return false;
    out.push_back(id);
  }
  // The outputs are written after the whole record has been read, so a failure leaves the caller's
  // values untouched. Either pointer may be null.
  if (image) *image = SIZE{width, height};
  if (ids) *ids = std::move(out);
  return true;
}

CToolBar::~CToolBar() {
  if (m_hbmImageWell) DeleteObject(m_hbmImageWell);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID) {
  m_dwStyle = dwStyle & kBarStyles;
  // The three CCS_ flags stop the control from aligning, sizing and edging itself, which leaves
  // its size to SetSizes.
  const DWORD style = (dwStyle & ~kBarStyles) | dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  if (!CWnd::Create(TOOLBARCLASSNAMEW, nullptr, style, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
  // The control must learn the structure size before any button is added, since it uses it to tell
  // the TBBUTTON versions apart.
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  SetSizes(m_sizeButton, m_sizeImage);
  return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
  // Without a window the sizes are just remembered, and CreateEx applies them later.
  if (!m_hWnd) return;
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(static_cast<WORD>(sizeImage.cx), static_cast<WORD>(sizeImage.cy)));
  SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(static_cast<WORD>(sizeButton.cx), static_cast<WORD>(sizeButton.cy)));
  // The bar is as high as its buttons and as wide as they are together.
  int width = 0;
  for (int i = 0; i < GetCount(); ++i) {
    RECT r{};
    GetItemRect(i, &r);
    width = std::max(width, static_cast<int>(r.right));
  }
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, std::max(width, 1), sizeButton.cy + 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CToolBar::SetBitmap(HBITMAP hbmImageWell) {
  // The toolbar owns its bitmap and deletes the old one on replacement. Passing the same handle
  // again must not delete it, hence the comparison.
  if (m_hbmImageWell && m_hbmImageWell != hbmImageWell) DeleteObject(m_hbmImageWell);
  m_hbmImageWell = hbmImageWell;
  if (!m_hWnd || !hbmImageWell) return hbmImageWell != nullptr;
  TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(hbmImageWell)};
  return SendMessage(TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&add)) >= 0;
}

BOOL CToolBar::LoadBitmapFrom(HINSTANCE module, LPCWSTR lpszResourceName) {
  HBITMAP bitmap = LoadBitmapW(module, lpszResourceName);
  return bitmap ? SetBitmap(bitmap) : FALSE;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  if (!m_hWnd || nIDCount < 0 || (nIDCount > 0 && !lpIDArray)) return FALSE;
  while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
  // Images are numbered over real buttons only. Ids 100, 0, 101 give image 0, a separator, then
  // image 1, so the bitmap strip has no gap for separators.
  int image = 0;
  for (int i = 0; i < nIDCount; ++i) {
    TBBUTTON b{};
    b.idCommand = static_cast<int>(lpIDArray[i]);
    if (lpIDArray[i] == 0) {
      b.fsStyle = TBSTYLE_SEP;
    } else {
      b.iBitmap = image++;
      b.fsState = TBSTATE_ENABLED;
      b.fsStyle = TBSTYLE_BUTTON;
    }
    SendMessage(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
  }
  // Run again because the window's width depends on the buttons just added.
  SetSizes(m_sizeButton, m_sizeImage);
  return TRUE;
}

BOOL CToolBar::LoadToolBarFrom(HINSTANCE module, LPCWSTR lpszResourceName) {
  HRSRC found = FindResourceW(module, lpszResourceName, RT_TOOLBAR);
  HGLOBAL data = found ? LoadResource(module, found) : nullptr;
  const void* bytes = data ? LockResource(data) : nullptr;
  SIZE image{};
  std::vector<UINT> ids;
  if (!bytes || !QvReadToolBarResource(bytes, SizeofResource(module, found), &image, &ids)) return FALSE;
  // Both sizes are stored before SetButtons, which ends by applying them, and the bitmap comes
  // last because the control must know the image size before it cuts the strip. If that last step
  // fails, the result is FALSE but the new buttons remain.
  m_sizeImage = image;
  m_sizeButton = SIZE{image.cx + 7, image.cy + 7};
  if (!SetButtons(ids.data(), static_cast<int>(ids.size()))) return FALSE;
  return LoadBitmapFrom(module, lpszResourceName);
}

int CToolBar::CommandToIndex(UINT nIDFind) const { return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nIDFind)); }

UINT CToolBar::GetItemID(int nIndex) const {
  TBBUTTON b{};
  return SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b)) ? static_cast<UINT>(b.idCommand) : 0;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
  TBBUTTON b{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b))) return 0;
  // Style is in the low word and state in the high word: an enabled check button, style 0x02 and
  // state 0x04, reads as 0x00040002. SetButtonStyle unpacks the same layout.
  return static_cast<UINT>(b.fsStyle) | (static_cast<UINT>(b.fsState) << 16);
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
  TBBUTTON b{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b))) return;
  b.fsStyle = static_cast<BYTE>(nStyle & 0xFF);
  b.fsState = static_cast<BYTE>((nStyle >> 16) & 0xFF);
  // The button is replaced to change its style. Its id, image and other fields survive because b
  // was read from the control first.
  SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex));
  SendMessage(TB_INSERTBUTTONW, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
}

int CToolBar::GetCount() const { return m_hWnd ? static_cast<int>(SendMessage(TB_BUTTONCOUNT)) : 0; }

void CToolBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  ToolCmdUI state;
  state.m_pOther = this;
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    // Separators have no command to ask about and are passed over, as is a button that cannot be
    // read.
    if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)) || (b.fsStyle & TBSTYLE_SEP)) continue;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nID = static_cast<UINT>(b.idCommand);
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

// ---- CReBar ----

BOOL CReBar::Create(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  m_dwStyle = dwStyle & kBarStyles;
  return CWnd::Create(REBARCLASSNAMEW, nullptr, (dwStyle & ~kBarStyles) | dwCtrlStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CReBar::AddBar(CWnd* pBar, LPCWSTR pszText, CBitmap* pbmp, DWORD dwStyle) {
  if (!pBar || !pBar->m_hWnd || !m_hWnd) return FALSE;
  // The band's minimum size is the bar's present window size, so a toolbar should have its buttons
  // before it is added. A bar resized later does not change its band through this code.
  RECT r{};
  ::GetWindowRect(pBar->m_hWnd, &r);
  REBARBANDINFOW band{};
  band.cbSize = sizeof band;
  band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | (pszText ? RBBIM_TEXT : 0) | (pbmp ? RBBIM_BACKGROUND : 0);
  band.fStyle = dwStyle;
  band.lpText = const_cast<LPWSTR>(pszText);
  band.hwndChild = pBar->m_hWnd;
  band.cxMinChild = static_cast<UINT>(r.right - r.left);
  band.cyMinChild = static_cast<UINT>(r.bottom - r.top);
  band.hbmBack = pbmp ? static_cast<HBITMAP>(pbmp->m_hObject) : nullptr;
  // An index of -1 appends the band after the existing ones.
  return static_cast<BOOL>(SendMessage(RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band)));
}

void CReBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  const UINT count = GetBandCount();
  for (UINT i = 0; i < count; ++i) {
    REBARBANDINFOW band{};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_CHILD;
    if (!SendMessage(RB_GETBANDINFOW, i, reinterpret_cast<LPARAM>(&band)) || !band.hwndChild) continue;
    CWnd* child = CWnd::FromHandlePermanent(band.hwndChild);
    // A band may hold a plain control or a window without a wrapper. The cast then gives null and
    // the band is skipped.
    if (auto* bar = dynamic_cast<CControlBar*>(child)) bar->OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
  }
}

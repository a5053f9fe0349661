// The layer's common property sheet: a driver's sheet function called with its reasons, the
// pages it adds, and the sheet window with its tab row and buttons.
#include "platform/ui/PropertySheet.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/base/LastError.h"
#include "platform/base/Math.h"
#include "platform/gdi/Fonts.h"
#include "platform/modules/Resources.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TabControl.h"

namespace {

// The sheets alive in the process: the handle the function is given is checked against them.
std::mutex g_sheetsLock;
// Holds addresses only, so a stale handle can be looked up without touching the memory it points
// to.
std::set<const void*> g_sheets;

// The lock is given up on return, so the page callbacks that a sheet runs after this check may
// call back into ComPropSheet without a deadlock.
bool IsLiveSheet(const void* sheet) {
  std::lock_guard<std::mutex> g(g_sheetsLock);
  return g_sheets.count(sheet) != 0;
}

// Page records larger than this are refused (the platform's records are 104 bytes; callers may
// append their own data).
constexpr DWORD kMaxPageRecord = 4096;

// Layout of the sheet in dialog units.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
// The page size when no page template can be read, and the largest one a template may ask for
// (a page template is the driver's: a huge one must not make a huge window and its surface).
constexpr short kDefaultPageCx = 212, kDefaultPageCy = 188;
constexpr short kMaxPageDu = 1024;

// A negative size becomes 0 and one of 5000 becomes 1024.
short PageDu(short du) { return std::clamp<short>(du, 0, kMaxPageDu); }

// Finds the template the way the record's flags say. A template in memory comes without a size, so
// a fixed bound of 0x10000 bytes is passed; a resource brings its own size.
bool ReadPageTemplate(const PROPSHEETPAGEW& record, QvDialogTemplateInfo& info) {
  if (record.dwFlags & PSP_DLGINDIRECT)
    return record.pResource && QvReadDialogTemplate(record.pResource, 0x10000, info);
  HRSRC res = FindResourceW(record.hInstance, record.pszTemplate, RT_DIALOG);
  if (!res) return false;
  const void* data = LockResource(LoadResource(record.hInstance, res));
  return data && QvReadDialogTemplate(data, SizeofResource(record.hInstance, res), info);
}

}  // namespace

// One page, from AddPage until the sheet is destroyed. The record's text pointers are redirected
// into title and templateName, so a Page must stay at its address; the sheet holds it by pointer,
// and the list can grow without moving it. The storage is made of max_align_t so that the record
// in it is aligned.
struct QvPropertySheet::Page {
  std::vector<std::max_align_t> storage;  // the record as the sheet keeps it (its size as given)
  std::u16string title;                   // copies of what the record's pointers named
  std::u16string templateName;
  HWND window = nullptr;
  bool changed = false;
  bool released = false;
  PROPSHEETPAGEW* Record() { return reinterpret_cast<PROPSHEETPAGEW*>(storage.data()); }
  const PROPSHEETPAGEW* Record() const { return reinterpret_cast<const PROPSHEETPAGEW*>(storage.data()); }
};

// Only registers the sheet, which makes its address valid as a handle for ComPropSheet; the sheet
// function is first called in Open.
QvPropertySheet::QvPropertySheet(PFNPROPSHEETUI function, LPARAM lParamInit, HWND owner, std::u16string caption)
    : m_function(function), m_owner(owner), m_caption(std::move(caption)) {
  m_info.lParamInit = lParamInit;
  std::lock_guard<std::mutex> g(g_sheetsLock);
  g_sheets.insert(this);
}

// An open sheet ends like a cancelled one, but without PSN_QUERYCANCEL, since a page cannot refuse
// here. If the window went away without Close, the function still gets its destroy reason. The
// sheet leaves g_sheets last, so the handle still works in the calls made from here.
QvPropertySheet::~QvPropertySheet() {
  if (IsOpen()) {
    for (size_t i = 0; i < m_pages.size(); ++i)
      if (m_pages[i]->window) Notify(static_cast<int>(i), PSN_RESET, 0);
    Close(IDCANCEL);
  } else if (m_initDone && !m_destroyed) {
    ReleasePages();
    m_destroyed = true;
    Call(PROPSHEETUI_REASON_DESTROY, 0);
  } else {
    ReleasePages();
  }
  std::lock_guard<std::mutex> g(g_sheetsLock);
  g_sheets.erase(this);
}

// The same m_info goes with each reason, so what the function stores in it, such as UserData, is
// there again at the next call.
LONG QvPropertySheet::Call(WORD reason, LPARAM lParam) {
  m_info.Reason = reason;
  return m_function(&m_info, lParam);
}

// The entry the sheet function calls back through. The handle is looked up among the live sheets
// before it is dereferenced, and 0 with a last error reports a bad handle or an unknown function.
LONG_PTR QvPropertySheet::ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
  auto* sheet = static_cast<QvPropertySheet*>(static_cast<void*>(handle));
  if (!handle || !IsLiveSheet(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW: return sheet->AddPage(reinterpret_cast<const PROPSHEETPAGEW*>(lParam1));
    case CPSFUNC_SET_RESULT: sheet->m_functionResult = lParam2; return 1;
    case CPSFUNC_GET_PAGECOUNT: return static_cast<LONG_PTR>(sheet->m_pages.size());
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

// Copies the record and takes a reference on the page, which ReleasePage gives back. The result is
// the number of pages so far, so the first page gets 1 and 0 is left to mean failure.
LONG_PTR QvPropertySheet::AddPage(const PROPSHEETPAGEW* record) {
  // Pages join while the sheet is being made, before its window exists.
  if (!record || m_window || m_destroyed || record->dwSize < PROPSHEETPAGEW_V1_SIZE || record->dwSize > kMaxPageRecord ||
      !record->pszTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto page = std::make_unique<Page>();
  // A shorter, older record still gets room for the full structure, and a longer one keeps the
  // caller's data behind it. The next line rounds up to whole elements: 104 bytes take 4 elements
  // of 32.
  const size_t bytes = std::max<size_t>(record->dwSize, sizeof(PROPSHEETPAGEW));
  page->storage.resize((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
  // Only dwSize bytes are the caller's to read; the fields a short record lacks are set to zero
  // below, so they read as absent.
  std::memcpy(page->storage.data(), record, record->dwSize);
  PROPSHEETPAGEW* copy = page->Record();
  if (record->dwSize < sizeof(PROPSHEETPAGEW))
    std::memset(reinterpret_cast<BYTE*>(copy) + record->dwSize, 0, sizeof(PROPSHEETPAGEW) - record->dwSize);
  // The texts the record points to may be gone once the call returns: the sheet keeps its own.
  if (!(copy->dwFlags & PSP_DLGINDIRECT) && !IS_INTRESOURCE(copy->pszTemplate)) {
    // A small integer in place of a pointer is a resource number and must not be read as text.
    page->templateName = copy->pszTemplate;
    copy->pszTemplate = page->templateName.c_str();
  }
  if ((copy->dwFlags & PSP_USETITLE) && copy->pszTitle) {
    if (IS_INTRESOURCE(copy->pszTitle)) {
      WCHAR text[256] = {};
      // When the string cannot be loaded the title stays empty, and MakeWindow takes the
      // template's caption for the tab.
      if (LoadStringW(copy->hInstance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(copy->pszTitle)), text, 256) > 0)
        page->title = text;
    } else {
      page->title = copy->pszTitle;
    }
    copy->pszTitle = page->title.c_str();
  }
  // Both the count and the callback use the sheet's copy of the record, the same one that
  // ReleasePage passes later.
  if ((copy->dwFlags & PSP_USEREFPARENT) && copy->pcRefParent) ++*copy->pcRefParent;
  if ((copy->dwFlags & PSP_USECALLBACK) && copy->pfnCallback) copy->pfnCallback(nullptr, PSPCB_ADDREF, copy);
  m_pages.push_back(std::move(page));
  return static_cast<LONG_PTR>(m_pages.size());
}

// A sheet opens at most once: after a success m_initDone refuses a second call, after a failure
// m_destroyed does. The order is fixed: the init reason adds the pages, the header may replace the
// caption, and only then is the window made, sized by those pages.
BOOL QvPropertySheet::Open(int start) {
  if (m_initDone || m_destroyed || !m_function) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  m_info.cbSize = sizeof(PROPSHEETUI_INFO);
  m_info.Version = PROPSHEETUI_INFO_VERSION;
  m_info.hComPropSheet = static_cast<HANDLE>(static_cast<void*>(this));
  m_info.pfnComPropSheet = &QvPropertySheet::ComPropSheet;
  m_info.UserData = 0;
  m_info.Result = 0;
  // Cleared first, so that an error found after a failed init was set during that call and is not
  // a leftover.
  SetLastError(ERROR_SUCCESS);
  if (Call(PROPSHEETUI_REASON_INIT, m_info.lParamInit) <= 0) {
    // Read before ReleasePages, whose page callbacks may change the last error.
    const DWORD error = GetLastError();
    // The function refused its init, so it gets no destroy reason; pages it had already added are
    // still released.
    ReleasePages();
    m_destroyed = true;
    SetLastError(error ? error : ERROR_CANCELLED);
    return FALSE;
  }
  m_initDone = true;
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof(header);
  header.hWndParent = m_owner;
  Call(PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));
  if (header.pTitle && *header.pTitle) m_caption = header.pTitle;
  // The test for no pages comes first because std::clamp needs an upper bound of at least 0. A
  // start of 7 with three pages opens page 2.
  if (m_pages.empty() || !MakeWindow() || !Activate(std::clamp(start, 0, PageCount() - 1))) {
    if (m_window) DestroyWindow(m_window);
    m_window = nullptr;
    for (auto& p : m_pages) p->window = nullptr;
    ReleasePages();
    // Set before the call, so that the destructor does not announce the end a second time.
    m_destroyed = true;
    Call(PROPSHEETUI_REASON_DESTROY, 0);
    SetLastError(ERROR_CANCELLED);
    return FALSE;
  }
  ShowWindow(m_window, SW_SHOW);
  FocusCurrentPage();
  return TRUE;
}

void QvPropertySheet::FocusCurrentPage() {
  // The page's own focus (a page that set it in WM_INITDIALOG keeps it), else the page's first
  // tab stop, else the tab row.
  HWND page = PageWindow(m_current);
  HWND focus = GetFocus();
  if (!page || !focus || !IsChild(page, focus)) {
    HWND first = page ? GetNextDlgTabItem(page, nullptr, FALSE) : nullptr;
    // WM_NEXTDLGCTL moves the focus through the dialog code, which keeps the default button right
    // as well; a plain SetFocus would not.
    SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first ? first : m_tab), TRUE);
  }
}

BOOL QvPropertySheet::TranslateKey(MSG* msg) {
  // Ctrl+Tab and Ctrl+Page Down show the next page, Ctrl+Shift+Tab and Ctrl+Page Up the one
  // before, round the ends; the focus goes to the page shown. The rest is the dialog's keyboard.
  if (msg && msg->message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) && IsOpen() &&
      (msg->hwnd == m_window || IsChild(m_window, msg->hwnd))) {
    const int vk = static_cast<int>(msg->wParam);
    if (vk == VK_TAB || vk == VK_NEXT || vk == VK_PRIOR) {
      const bool back = vk == VK_PRIOR || (vk == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
      const int n = PageCount();
      // Adding n - 1 steps back without a negative remainder: with three pages, back from page 0
      // is (0 + 2) % 3 = 2. If the page refuses to be left, the focus stays, but the key still
      // counts as used.
      if (SelectPage((m_current + (back ? n - 1 : 1)) % n)) FocusCurrentPage();
      return TRUE;
    }
  }
  return IsDialogMessageW(m_window, msg);
}

// Builds an empty dialog, the tab row and the buttons, and then sizes the window round them. No
// page window is made here; Activate does that when a page is first shown. On failure the parts
// already made are left to Open, which destroys the window.
bool QvPropertySheet::MakeWindow() {
  // The sheet is as large as its largest page.
  short cx = 0, cy = 0;
  for (const auto& p : m_pages) {
    QvDialogTemplateInfo t;
    // An unreadable template adds nothing to the size but keeps its tab; the failure comes when
    // that page is activated.
    if (!ReadPageTemplate(*p->Record(), t)) continue;
    // Width and height are taken separately: pages of 200 by 150 and 180 by 210 give 200 by 210.
    cx = std::max(cx, PageDu(t.cx));
    cy = std::max(cy, PageDu(t.cy));
  }
  if (!cx || !cy) {
    cx = kDefaultPageCx;
    cy = kDefaultPageCy;
  }
  QvDialogTemplateInfo sheet;
  sheet.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT;
  sheet.exStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
  sheet.cx = cx;
  sheet.cy = cy;
  sheet.title = m_caption;
  sheet.hasFont = true;
  sheet.pointSize = 8;
  sheet.faceName = u"MS Shell Dlg";
  const std::vector<BYTE> bytes = QvWriteDialogTemplate(sheet);
  // m_window is set only when this returns, so SheetProc leaves messages sent during creation to
  // the dialog, apart from WM_INITDIALOG.
  m_window = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), m_owner,
                                        &QvPropertySheet::SheetProc, reinterpret_cast<LPARAM>(this));
  if (!m_window) return false;
  auto font = reinterpret_cast<WPARAM>(reinterpret_cast<HFONT>(SendMessageW(m_window, WM_GETFONT, 0, 0)));
  // Turns dialog units into pixels with the sheet's own font, so it works only once the window
  // exists.
  auto du = [this](int x, int y) {
    RECT r{0, 0, x, y};
    MapDialogRect(m_window, &r);
    return SIZE{r.right, r.bottom};
  };
  const SIZE page = du(cx, cy), margin = du(kMargin, kMargin), button = du(kButtonWidth, kButtonHeight),
             gap = du(kButtonGap, kButtonGap);
  m_tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0, 10, 10,
                          m_window, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(IDC_PSHEET_TABCONTROL)), nullptr, nullptr);
  if (!m_tab) return false;
  SendMessageW(m_tab, WM_SETFONT, font, FALSE);
  for (const auto& p : m_pages) {
    std::u16string title = p->title;
    if (title.empty()) {
      QvDialogTemplateInfo t;
      if (ReadPageTemplate(*p->Record(), t)) title = t.title;
    }
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    // Inserting at the current count appends, which keeps tab index and page index equal; Activate
    // depends on that.
    SendMessageW(m_tab, TCM_INSERTITEMW, SendMessageW(m_tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
  }
  RECT tab{margin.cx, margin.cy, margin.cx + page.cx, margin.cy + page.cy};
  // TRUE turns the wanted page area into the tab window that encloses it. That window grows up and
  // left past the margin, so it is moved back, and the second call with FALSE finds where the page
  // area then lies.
  SendMessageW(m_tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tab));
  OffsetRect(&tab, margin.cx - tab.left, margin.cy - tab.top);
  MoveWindow(m_tab, tab.left, tab.top, tab.right - tab.left, tab.bottom - tab.top, FALSE);
  m_pageArea = tab;
  SendMessageW(m_tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&m_pageArea));
  const int clientCx = tab.right + margin.cx;
  const int buttonTop = tab.bottom + gap.cy + 2;
  const int clientCy = buttonTop + button.cy + margin.cy;
  struct SButton {
    int id;
    const char16_t* text;
    DWORD style;
  };
  // The fourth button, Help, is there hidden unless a page asks for help; the others then stand
  // in its place at the right.
  const bool help = std::any_of(m_pages.begin(), m_pages.end(),
                                [](const auto& p) { return (p->Record()->dwFlags & PSP_HASHELP) != 0; });
  const SButton buttons[] = {{IDOK, u"OK", BS_DEFPUSHBUTTON},
                             {IDCANCEL, u"Cancel", BS_PUSHBUTTON},
                             {IDC_PSHEET_APPLYNOW, u"&Apply", BS_PUSHBUTTON | WS_DISABLED},
                             {IDHELP, u"&Help", BS_PUSHBUTTON | (help ? WS_VISIBLE : 0)}};
  const int shown = help ? 4 : 3;
  // Places the row so that the last shown button ends at the margin. With a client width of 400,
  // margin 10, buttons of 75 and gaps of 6, three buttons start at 400 - 10 - 225 - 12 = 153 and
  // end at 390.
  int x = clientCx - margin.cx - shown * button.cx - (shown - 1) * gap.cx;
  for (const SButton& b : buttons) {
    // Help is left out here because its own style already says whether it is visible.
    const DWORD visible = b.id == IDHELP ? 0 : WS_VISIBLE;
    HWND h = CreateWindowExW(0, u"Button", b.text, WS_CHILD | WS_TABSTOP | visible | b.style, x, buttonTop, button.cx,
                             button.cy, m_window, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(b.id)), nullptr, nullptr);
    if (!h) return false;
    SendMessageW(h, WM_SETFONT, font, FALSE);
    x += button.cx + gap.cx;
  }
  SendMessageW(m_window, DM_SETDEFID, IDOK, 0);
  // The sizes so far are of the client area; the caption and border are added before the window is
  // resized.
  RECT frame{0, 0, clientCx, clientCy};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_EXSTYLE)));
  SetWindowPos(m_window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

// Makes the page's window on first use and keeps it until the sheet closes, so what the user
// entered survives a change of page. A page never visited has no window and is passed over by
// apply, reset and sibling queries.
bool QvPropertySheet::MakePageWindow(int index) {
  Page& page = *m_pages[static_cast<size_t>(index)];
  if (page.window) return true;
  PROPSHEETPAGEW* record = page.Record();
  // A zero answer to PSPCB_CREATE refuses the page, and the activation fails.
  if ((record->dwFlags & PSP_USECALLBACK) && record->pfnCallback && !record->pfnCallback(nullptr, PSPCB_CREATE, record))
    return false;
  QvDialogTemplateInfo t;
  if (!ReadPageTemplate(*record, t)) {
    SetLastError(ERROR_INVALID_DLGITEM_TEMPLATE);
    return false;
  }
  // A page is a child control parent of the sheet, whatever its template says.
  t.style = (t.style & ~(WS_POPUP | WS_DLGFRAME | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED)) |
            WS_CHILD | DS_CONTROL | DS_3DLOOK;
  t.x = t.y = 0;
  t.cx = PageDu(t.cx);
  t.cy = PageDu(t.cy);
  const std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  // The dialog procedure gets the sheet's copy of the record as the lParam of WM_INITDIALOG,
  // including data the caller appended to it.
  HWND h = CreateDialogIndirectParamW(record->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), m_window,
                                      record->pfnDlgProc, reinterpret_cast<LPARAM>(record));
  if (!h) return false;
  page.window = h;
  // Created hidden; Activate shows it after PSN_SETACTIVE, so the page can fill its controls
  // first.
  SetWindowPos(h, HWND_TOP, m_pageArea.left, m_pageArea.top, m_pageArea.right - m_pageArea.left,
               m_pageArea.bottom - m_pageArea.top, SWP_NOACTIVATE | SWP_HIDEWINDOW);
  return true;
}

// Sends one notification and returns the page's answer. A page without a window answers 0, which
// the callers here read as no objection.
LRESULT QvPropertySheet::Notify(int index, UINT code, LPARAM lParam) {
  HWND page = m_pages[static_cast<size_t>(index)]->window;
  if (!page || !IsWindow(page)) return 0;
  PSHNOTIFY n{};
  n.hdr.hwndFrom = m_window;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lParam;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Asks the current page whether it may be left: FALSE agrees, another answer keeps it. With no
// current page nothing stands in the way.
bool QvPropertySheet::KillActive() { return m_current < 0 || Notify(m_current, PSN_KILLACTIVE, 0) == FALSE; }

// Shows a page without asking the one before; callers that need its consent run KillActive first.
// m_current changes only near the end, so a failure up to then leaves it as it was.
bool QvPropertySheet::Activate(int index) {
  if (index < 0 || index >= PageCount() || !MakePageWindow(index)) return false;
  Notify(index, PSN_SETACTIVE, 0);
  // The page may have closed the sheet while it handled the notification; its window is then gone
  // and nothing may be shown.
  if (!IsOpen() && m_window == nullptr) return false;
  for (int i = 0; i < PageCount(); ++i)
    if (i != index && m_pages[static_cast<size_t>(i)]->window) ShowWindow(m_pages[static_cast<size_t>(i)]->window, SW_HIDE);
  ShowWindow(m_pages[static_cast<size_t>(index)]->window, SW_SHOW);
  m_current = index;
  // After a click the tab row already stands at this index; it has to be moved only when the
  // change came from code or the keyboard.
  if (SendMessageW(m_tab, TCM_GETCURSEL, 0, 0) != index) SendMessageW(m_tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  return true;
}

// Choosing the current page again succeeds without notifying it. When the new page cannot be made,
// the old one has already agreed to go, so it is activated again and FALSE is returned.
BOOL QvPropertySheet::SelectPage(int index) {
  if (!IsOpen() || index < 0 || index >= PageCount()) return FALSE;
  if (index == m_current) return TRUE;
  if (!KillActive()) return FALSE;
  const int old = m_current;
  if (Activate(index)) return TRUE;
  if (old >= 0) Activate(old);
  return FALSE;
}

void QvPropertySheet::OnPageChanged(HWND pageWindow, bool changed) {
  int index = IndexOf(pageWindow);
  // A handle that belongs to no page counts for the current page.
  if (index < 0) index = m_current;
  if (index < 0) return;
  m_pages[static_cast<size_t>(index)]->changed = changed;
  // Apply stays enabled while at least one page is still changed, so one page taking back its
  // change does not disable it for the others.
  const bool any = std::any_of(m_pages.begin(), m_pages.end(), [](const auto& p) { return p->changed; });
  EnableWindow(GetDlgItem(m_window, IDC_PSHEET_APPLYNOW), any);
}

// Commits the pages for OK (ok is true) or Apply. The current page must first agree to be left,
// which is its chance to check its input; then each page with a window is asked in order until one
// refuses.
BOOL QvPropertySheet::ApplyAll(bool ok) {
  if (!IsOpen() || !KillActive()) return FALSE;
  for (int i = 0; i < PageCount(); ++i) {
    if (!m_pages[static_cast<size_t>(i)]->window) continue;
    const LRESULT r = Notify(i, PSN_APPLY, ok ? TRUE : FALSE);
    // A page may close the sheet from its handler, so this is checked before the answer is used.
    if (!IsOpen()) return FALSE;
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return FALSE;
    // The refusing page is brought to the front. With three open pages and page 1 refusing, page 0
    // has already applied, page 2 is not asked, and the changed flags stay set.
    if (r == PSNRET_INVALID) {
      if (i != m_current) Activate(i);
      return FALSE;
    }
  }
  for (auto& p : m_pages) p->changed = false;
  EnableWindow(GetDlgItem(m_window, IDC_PSHEET_APPLYNOW), FALSE);
  // After Apply the current page is active again, as after a change of page.
  if (!ok && m_current >= 0) Notify(m_current, PSN_SETACTIVE, 0);
  return TRUE;
}

int QvPropertySheet::IndexOf(HWND pageWindow) const {
  // A null handle is never matched, as it would otherwise find the first page whose window is not
  // made yet.
  for (int i = 0; i < PageCount(); ++i)
    if (pageWindow && m_pages[static_cast<size_t>(i)]->window == pageWindow) return i;
  return -1;
}

LRESULT QvPropertySheet::QuerySiblings(WPARAM wParam, LPARAM lParam) {
  // Every page that has a window, in order, until one answers.
  for (int i = 0; i < PageCount() && IsOpen(); ++i) {
    // The handle is read afresh each round, because a page's handler may have closed the sheet or
    // destroyed a window.
    HWND page = m_pages[static_cast<size_t>(i)]->window;
    if (!page || !IsWindow(page)) continue;
    if (const LRESULT r = SendMessageW(page, PSM_QUERYSIBLINGS, wParam, lParam)) return r;
  }
  return 0;
}

void QvPropertySheet::SetTitle(WPARAM style, LPARAM text) {
  std::u16string title;
  if (IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(text))) {
    WCHAR buffer[256] = {};
    // A resource number is looked up in the module of the first page; if nothing loads the title
    // is empty.
    HINSTANCE instance = m_pages.empty() ? nullptr : m_pages.front()->Record()->hInstance;
    if (LoadStringW(instance, static_cast<UINT>(text), buffer, 256) > 0) title = buffer;
  } else {
    title = reinterpret_cast<LPCWSTR>(text);
  }
  if (style & PSH_PROPTITLE) title += u" Properties";
  m_caption = title;
  SetWindowTextW(m_window, title.c_str());
}

void QvPropertySheet::CancelToClose() {
  // What was applied cannot be taken back: OK reads "Close" and Cancel is disabled.
  SetDlgItemTextW(m_window, IDOK, u"Close");
  EnableWindow(GetDlgItem(m_window, IDCANCEL), FALSE);
}

BOOL QvPropertySheet::PressOK() {
  if (!ApplyAll(true)) return FALSE;
  Close(IDOK);
  return TRUE;
}

BOOL QvPropertySheet::PressApply() { return ApplyAll(false); }

// Only the current page can refuse, by a nonzero answer. After that no answer matters: each page
// with a window gets PSN_RESET while all of them still exist, and then the sheet closes.
BOOL QvPropertySheet::PressCancel() {
  if (!IsOpen()) return FALSE;
  if (m_current >= 0 && Notify(m_current, PSN_QUERYCANCEL, 0)) return FALSE;
  for (int i = 0; i < PageCount(); ++i)
    if (m_pages[static_cast<size_t>(i)]->window) Notify(i, PSN_RESET, 0);
  Close(IDCANCEL);
  return TRUE;
}

// The common end of OK, Cancel and a stopped modal loop. The result is stored first because
// DoModal reads it once its loop has seen the sheet closed.
void QvPropertySheet::Close(INT_PTR result) {
  m_closeResult = result;
  // The handle moves to a local and the members are cleared before a window is destroyed. Messages
  // sent during the teardown then find the sheet closed: IsOpen is false, and SheetProc ignores a
  // dialog that is not m_window.
  HWND window = m_window;
  m_window = nullptr;
  m_tab = nullptr;
  m_current = -1;
  // The pages go in their order, each window destroyed and its page released before the next
  // page's window goes; then the sheet's window, then the function hears that the sheet is gone.
  for (auto& p : m_pages) {
    if (p->window && IsWindow(p->window)) DestroyWindow(p->window);
    p->window = nullptr;
    ReleasePage(*p);
  }
  if (window && IsWindow(window)) DestroyWindow(window);
  for (auto& p : m_pages) p->window = nullptr;
  ReleasePages();
  if (m_initDone && !m_destroyed) {
    // Set before the call, so that a nested Close does not repeat the destroy reason. The function
    // gets TRUE only when the sheet ended with OK.
    m_destroyed = true;
    Call(PROPSHEETUI_REASON_DESTROY, result == IDOK ? TRUE : FALSE);
  }
}

// Gives back what AddPage took. The flag is set before the callback runs, so the overlapping paths
// through Close, Open and the destructor release a page only once.
void QvPropertySheet::ReleasePage(Page& p) {
  if (p.released) return;
  p.released = true;
  PROPSHEETPAGEW* record = p.Record();
  if ((record->dwFlags & PSP_USECALLBACK) && record->pfnCallback) record->pfnCallback(nullptr, PSPCB_RELEASE, record);
  if ((record->dwFlags & PSP_USEREFPARENT) && record->pcRefParent) --*record->pcRefParent;
}

void QvPropertySheet::ReleasePages() {
  for (auto& p : m_pages) ReleasePage(*p);
}

// Returns IDOK or IDCANCEL, or -1 when the sheet did not open. It runs its own message loop, so
// the caller's stack stays in place until the sheet has closed.
INT_PTR QvPropertySheet::DoModal(int start) {
  HWND owner = m_owner ? GetAncestor(m_owner, GA_ROOT) : nullptr;
  // An owner that was already disabled is not touched, so it stays disabled afterwards.
  const bool disable = owner && IsWindowEnabled(owner);
  if (disable) EnableWindow(owner, FALSE);
  INT_PTR result = -1;
  if (Open(start)) {
    QvModalIdleState idle;
    const QvMessageFilter filter = [this](MSG* msg) { return TranslateKey(msg); };
    while (IsOpen()) {
      const QvPumpStep step = QvPumpOneMessage(filter);
      // The quit message ends the loop with the sheet still open; it is closed as cancelled below.
      if (step == QvPumpStep::kQuit) break;
      // While messages keep coming, the idle step is put off; the loop condition checks after each
      // one whether it closed the sheet.
      if (step == QvPumpStep::kDispatched) continue;
      QvModalLoopIdle(m_window, &idle);
      // Nobody is left to answer a sheet that refuses Cancel: it ends as cancelled.
      if (IsOpen() && QvDialogHasEnded(m_window, nullptr)) Close(IDCANCEL);
    }
    if (IsOpen()) Close(IDCANCEL);
    result = m_closeResult;
  }
  if (disable && IsWindow(owner)) EnableWindow(owner, TRUE);
  return result;
}

// IsWindow also catches a window that was destroyed without going through Close, when m_window is
// still set.
bool QvPropertySheet::IsOpen() const { return m_window && IsWindow(m_window); }
HWND QvPropertySheet::Window() const { return IsOpen() ? m_window : nullptr; }
int QvPropertySheet::PageCount() const { return static_cast<int>(m_pages.size()); }
int QvPropertySheet::CurrentPage() const { return IsOpen() ? m_current : -1; }

HWND QvPropertySheet::PageWindow(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return m_pages[static_cast<size_t>(index)]->window;
}

// Points at the sheet's own copy, so its text pointers may differ from those in the record that
// was added.
const PROPSHEETPAGEW* QvPropertySheet::PageRecord(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return m_pages[static_cast<size_t>(index)]->Record();
}

// Holds only a title given with PSP_USETITLE; it is empty when the tab shows the template's
// caption.
std::u16string QvPropertySheet::PageTitle(int index) const {
  if (index < 0 || index >= PageCount()) return {};
  return m_pages[static_cast<size_t>(index)]->title;
}

bool QvPropertySheet::IsApplyEnabled() const {
  HWND apply = IsOpen() ? GetDlgItem(m_window, IDC_PSHEET_APPLYNOW) : nullptr;
  return apply && IsWindowEnabled(apply);
}

// Routes the sheet window's messages to the object, whose address arrives with WM_INITDIALOG and
// is kept in DWLP_USER. The FALSE returned there leaves the focus alone, since Open sets it once a
// page exists.
INT_PTR CALLBACK QvPropertySheet::SheetProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return FALSE;
  }
  auto* sheet = reinterpret_cast<QvPropertySheet*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!sheet || sheet->m_window != dialog) return FALSE;
  // A dialog procedure returns only whether it handled the message; the value the sender sees has
  // to go through DWLP_MSGRESULT.
  auto answer = [dialog](LRESULT r) {
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, r);
    return TRUE;
  };
  switch (message) {
    case WM_COMMAND:
      // BN_CLICKED is 0, so the IDOK and IDCANCEL commands that the dialog keyboard sends for
      // Enter and Esc pass this test as well.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK: sheet->PressOK(); return TRUE;
        case IDCANCEL: sheet->PressCancel(); return TRUE;
        case IDC_PSHEET_APPLYNOW: sheet->PressApply(); return TRUE;
        case IDHELP:
          if (sheet->m_current >= 0) sheet->Notify(sheet->m_current, PSN_HELP, 0);
          return TRUE;
        default: return FALSE;
      }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->hwndFrom != sheet->m_tab) return FALSE;
      // The tab row reads TRUE as a refusal, so the page's consent is turned round.
      if (header->code == TCN_SELCHANGING) return answer(sheet->KillActive() ? FALSE : TRUE);
      if (header->code == TCN_SELCHANGE) {
        const int old = sheet->m_current;
        const int want = static_cast<int>(SendMessageW(sheet->m_tab, TCM_GETCURSEL, 0, 0));
        // The old page already agreed at TCN_SELCHANGING, so this calls Activate; SelectPage would
        // ask it a second time. If the new page fails, activating the old one also moves the tab
        // back.
        if (!sheet->Activate(want) && sheet->IsOpen() && old >= 0) sheet->Activate(old);
        return answer(0);
      }
      return FALSE;
    }
    case PSM_CHANGED: sheet->OnPageChanged(reinterpret_cast<HWND>(wParam), true); return answer(0);
    case PSM_UNCHANGED: sheet->OnPageChanged(reinterpret_cast<HWND>(wParam), false); return answer(0);
    case PSM_SETCURSEL: return answer(sheet->SelectPage(static_cast<int>(wParam)));
    case PSM_GETCURRENTPAGEHWND:
      return answer(reinterpret_cast<LRESULT>(sheet->PageWindow(sheet->m_current)));
    case PSM_QUERYSIBLINGS: return answer(sheet->QuerySiblings(wParam, lParam));
    case PSM_GETTABCONTROL: return answer(reinterpret_cast<LRESULT>(sheet->m_tab));
    case PSM_HWNDTOINDEX: return answer(sheet->IndexOf(reinterpret_cast<HWND>(wParam)));
    case PSM_INDEXTOHWND: return answer(reinterpret_cast<LRESULT>(sheet->PageWindow(static_cast<int>(wParam))));
    case PSM_SETTITLEW: sheet->SetTitle(wParam, lParam); return answer(0);
    case PSM_APPLY: return answer(sheet->PressApply());
    case PSM_CANCELTOCLOSE: sheet->CancelToClose(); return answer(0);
    case PSM_PRESSBUTTON:
      if (wParam == PSBTN_OK) sheet->PressOK();
      else if (wParam == PSBTN_APPLYNOW) sheet->PressApply();
      else if (wParam == PSBTN_CANCEL) sheet->PressCancel();
      return answer(0);
    default: return FALSE;
  }
}

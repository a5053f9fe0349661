// Window classes and windows: registration, creation and destruction in the platform's message
// order, the parent / owner / child structure, window longs, text, properties, the default
// window procedure, and the object windows of earlier layer versions.
#include "platform/ui/Window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/base/LastError.h"
#include "platform/ui/WindowState.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/WindowDC.h"

namespace qvui {

namespace {

// One process-wide table set. The windows map holds the owning reference to each Wnd from
// CreateWindowExW until Unlink, keyed by the handle's numeric value. Parent, owner and child links
// elsewhere are plain handles, looked up here on each use, so a stale one yields null instead of a
// dangling pointer.
struct Registry {
  std::unordered_map<uintptr_t, std::shared_ptr<Wnd>> windows;
  std::map<std::u16string, std::shared_ptr<WndClass>> classes;  // by folded name
  // Handles start just above the desktop's constant 0x10000 and go up by 2 (0x10002, 0x10004,
  // ...), so the first window already differs from null and from the desktop.
  uintptr_t next = 0x10002;
  ATOM nextAtom = 0xC000;
  // Z-order with the topmost window at the front; creation and SetParent insert at the front.
  std::vector<HWND> topLevel;
  QvCreateWindowHook createHook = nullptr;
};

Registry& Reg() {
  static Registry* r = new Registry;  // outlives every static user
  return *r;
}

}  // namespace

// Recursive because holders call helpers that lock again: SetParent holds it while SiblingsOf goes
// through Find. A plain mutex would deadlock there.
std::recursive_mutex& Lock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

// Returns a counted reference, so a caller can go on using the Wnd after a message handler has
// destroyed the window and Unlink has dropped it from the map. Leaves the last error alone, which
// suits the "is it still there" checks made after sending messages.
std::shared_ptr<Wnd> Find(HWND window) {
  if (!window) return nullptr;
  std::lock_guard<std::recursive_mutex> g(Lock());
  auto it = Reg().windows.find(reinterpret_cast<uintptr_t>(window));
  return it == Reg().windows.end() ? nullptr : it->second;
}

std::shared_ptr<Wnd> FindOrFail(HWND window) {
  std::shared_ptr<Wnd> w = Find(window);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

std::vector<HWND>& TopLevel() { return Reg().topLevel; }

// The list that holds w itself: its parent's children, or the top-level list when there is no
// parent or the parent no longer resolves. The result refers to live storage inside the parent's
// Wnd, so hold Lock() while using it, and fetch it before changing w.parent.
std::vector<HWND>& SiblingsOf(Wnd& w) {
  if (w.parent) {
    if (auto p = Find(w.parent)) return p->children;
  }
  return Reg().topLevel;
}

// Makes the lookup key for class and property names, which is why "Button" and "BUTTON" meet in
// one entry. WndClass keeps the spelling it was registered with for GetClassNameW.
std::u16string FoldCase(const std::u16string& s) {
  std::u16string r(s);
  for (auto& c : r) c = QvFoldCase(c);
  return r;
}

// The do-while lets 0 come out as "0" rather than as an empty string.
std::u16string Decimal(unsigned v) {
  std::u16string r;
  do {
    r.insert(r.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v);
  return r;
}

// Stops at the first non-digit and gives 0 when there are no digits. The bound is tested before
// each multiplication, so the result stays at or below 65535 * 10 + 9 and cannot overflow.
unsigned ParseDecimal(const char16_t* s) {
  unsigned v = 0;
  for (; *s >= u'0' && *s <= u'9' && v < 0x10000; ++s) v = v * 10 + static_cast<unsigned>(*s - u'0');
  return v;
}

// Turns a class argument into a name. An atom that belongs to a registered class gives that
// class's name; an unknown atom n gives "#n", from which RegisterClassExW reads n back as the new
// class's atom. So atom 500 becomes "#500" and then 500 again.
std::u16string NameOf(LPCWSTR nameOrAtom) {
  if (!nameOrAtom) return {};
  if (IS_INTRESOURCE(nameOrAtom)) {
    const WORD atom = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
    std::lock_guard<std::recursive_mutex> g(Lock());
    for (auto& [key, cls] : Reg().classes)
      if (cls->atom == atom) return cls->name;
    return u"#" + Decimal(atom);
  }
  return std::u16string(nameOrAtom);
}

// Calls the window's procedure directly, reading w->proc at the time of the call, so a subclass
// installed by one message already receives the next. It needs only the Wnd, not a registry
// lookup. Callers do not hold Lock() here, since the procedure can run any code.
LRESULT SendMessageToProc(const std::shared_ptr<Wnd>& w, UINT message, WPARAM wParam, LPARAM lParam) {
  ThreadState& t = Current();
  ++t.sendDepth;
  const LRESULT r = CallWindowProcW(w->proc, w->handle, message, wParam, lParam);
  --t.sendDepth;
  return r;
}

// The instance stays null, so a style with CS_GLOBALCLASS marks the class as a system one that
// UnregisterClassW refuses to remove. The result is dropped: if the name is already registered,
// the existing class stays.
void RegisterSystemClass(LPCWSTR name, WNDPROC proc, UINT style, int wndExtra, HCURSOR cursor) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = wndExtra;
  wc.hCursor = cursor;
  wc.lpszClassName = name;
  (void)RegisterClassExW(&wc);
}

// Runs on the first class lookup. Code called from here must not look up a class or create a
// window, because FindClass would enter the same call_once again and block; RegisterClassExW keeps
// to this by going through NameOf instead.
void RegisterSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterDialogClass();
    RegisterButtonAndStatic();
    RegisterEditControls();
    RegisterListAndCombo();
    RegisterCommonControls();
  });
}

namespace {

// System classes are registered before Lock() is taken. With the order reversed, one thread could
// hold the lock while waiting for the once-flag as another, inside the registration, waits for the
// lock. A null name counts as atom 0.
std::shared_ptr<WndClass> FindClass(LPCWSTR name) {
  RegisterSystemClasses();
  std::lock_guard<std::recursive_mutex> g(Lock());
  if (IS_INTRESOURCE(name)) {
    const WORD atom = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& [key, cls] : Reg().classes)
      if (cls->atom == atom) return cls;
    return nullptr;
  }
  auto it = Reg().classes.find(FoldCase(name));
  return it == Reg().classes.end() ? nullptr : it->second;
}

// Only child windows without WS_EX_NOPARENTNOTIFY report. The id is cut to 16 bits to fit the high
// word beside the event. The parent's handler may destroy the child, so callers check the handle
// again afterwards.
void SendParentNotify(const std::shared_ptr<Wnd>& w, UINT event) {
  if (!(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !w->parent) return;
  SendMessageW(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<WORD>(w->id)),
               reinterpret_cast<LPARAM>(w->handle));
}

// From here on the handle is dead: Find returns null, while references already held still work.
// The sibling list is cleaned before the map entry goes, and the class count drops last, which is
// what lets UnregisterClassW succeed after the last window.
void Unlink(const std::shared_ptr<Wnd>& w) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  std::vector<HWND>& list = SiblingsOf(*w);
  list.erase(std::remove(list.begin(), list.end(), w->handle), list.end());
  Reg().windows.erase(reinterpret_cast<uintptr_t>(w->handle));
  if (w->cls) --w->cls->windows;
}

// Parent first, then children. The list is copied after the parent's handler has run, and each
// handle is looked up again, so handlers may destroy or move children during the walk.
void SendDestroy(HWND window) {
  auto w = Find(window);
  if (!w) return;
  SendMessageToProc(w, WM_DESTROY, 0, 0);
  std::vector<HWND> children = w->children;
  for (HWND c : children) SendDestroy(c);
}

// Children first, the reverse of SendDestroy. The handle still resolves during WM_NCDESTROY, so a
// procedure can read its properties and attachments one last time; Unlink must therefore come
// after the message.
void SendNcDestroy(HWND window) {
  auto w = Find(window);
  if (!w) return;
  std::vector<HWND> children = w->children;
  for (HWND c : children) SendNcDestroy(c);
  KillTimersOf(window);
  ForgetWindow(window);
  SendMessageToProc(w, WM_NCDESTROY, 0, 0);
  Unlink(w);
  // Dropped here and not with the last Wnd reference, so an attached object does not live on
  // merely because some caller still holds the Wnd. A destructor that runs now finds the handle
  // already invalid.
  w->attachments = {};
}

// Flags the whole subtree before any destroy message goes out. DestroyWindow returns at once for a
// flagged window, so a handler that destroys its own children does not start a second teardown
// inside the first.
void MarkDestroying(const std::shared_ptr<Wnd>& w) {
  w->destroying = true;
  for (HWND c : w->children)
    if (auto cw = Find(c)) MarkDestroying(cw);
}

}  // namespace

}  // namespace qvui

using namespace qvui;

// ---- Classes ----

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // Both extra sizes must lie within 0 to 40000, and cbSize must match exactly, so a caller that
  // forgets to set it is refused.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 ||
      wc->cbClsExtra < 0 || wc->cbWndExtra > 40000 || wc->cbClsExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto cls = std::make_shared<WndClass>();
  cls->name = NameOf(wc->lpszClassName);
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->clsExtra = wc->cbClsExtra;
  cls->wndExtra = wc->cbWndExtra;
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  // Both conditions are needed: a global class registered with an instance remains removable.
  cls->system = wc->hInstance == nullptr && (wc->style & CS_GLOBALCLASS);
  cls->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  std::lock_guard<std::recursive_mutex> g(Lock());
  Registry& r = Reg();
  const std::u16string key = FoldCase(cls->name);
  // Names share one space whatever the instance, so a second registration fails even from another
  // module. An atom passed as the name resolves through NameOf first and collides in the same way.
  if (r.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // A class named "#n" takes the atom n, as the system's own classes do.
  if (cls->name.size() > 1 && cls->name[0] == u'#') {
    cls->atom = static_cast<ATOM>(ParseDecimal(cls->name.c_str() + 1));
  } else {
    cls->atom = r.nextAtom++;
  }
  r.classes.emplace(key, cls);
  return cls->atom;
}

// Fills in cbSize, which the extended call checks, and leaves the small icon null. The initialiser
// is positional and must follow the member order of WNDCLASSEXW.
ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  std::shared_ptr<WndClass> cls = FindClass(className);
  if (!cls || cls->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // The count is raised in CreateWindowExW and lowered in Unlink, so a window still inside
  // WM_NCDESTROY keeps its class registered.
  if (cls->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(Lock());
  Reg().classes.erase(FoldCase(cls->name));
  return TRUE;
}

// The menu name comes back null, as WndClass does not keep it, and the class name is the caller's
// own pointer, not a copy. The atom serves as the non-zero success value.
BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc) {
  std::shared_ptr<WndClass> cls = FindClass(className);
  if (!cls || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = WNDCLASSEXW{sizeof(WNDCLASSEXW), cls->style, cls->proc, cls->clsExtra, cls->wndExtra, cls->instance,
                    cls->icon, cls->cursor, cls->background, nullptr, className, nullptr};
  return cls->atom;
}

int GetClassNameW(HWND window, LPWSTR name, int count) {
  auto w = FindOrFail(window);
  if (!w) return 0;
  if (!name || count <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The count includes the terminator: "Button" with a count of 4 gives "But" and returns 3.
  const int n = std::min(static_cast<int>(w->cls->name.size()), count - 1);
  std::copy_n(w->cls->name.data(), n, name);
  name[n] = 0;
  return n;
}

ULONG_PTR GetClassLongPtrW(HWND window, int index) {
  auto w = FindOrFail(window);
  if (!w) return 0;
  switch (index) {
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(w->cls->proc);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(w->cls->wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(w->cls->clsExtra);
    case GCL_STYLE: return w->cls->style;
    case GCW_ATOM: return w->cls->atom;
    default: break;
  }
  // Non-negative indexes are byte offsets, and the whole value must fit. With 16 extra bytes and
  // 8-byte values, offset 8 is the last one accepted; 9 would need 17 bytes. memcpy allows offsets
  // that are not aligned.
  if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= w->cls->extra.size()) {
    ULONG_PTR v;
    std::memcpy(&v, w->cls->extra.data() + index, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// ---- Creation and destruction ----

QvCreateWindowHook QvSetCreateWindowHook(QvCreateWindowHook hook) {
  // There is one hook at a time. The previous one is returned so that the new one can call it or
  // put it back; null switches the hook off.
  std::lock_guard<std::recursive_mutex> g(Lock());
  QvCreateWindowHook old = Reg().createHook;
  Reg().createHook = hook;
  return old;
}

// Builds and links the Wnd first, then runs the message sequence: limits, WM_NCCREATE,
// WM_NCCALCSIZE, WM_CREATE, size and move, parent notification, show. Any handler may destroy the
// window, so the handle is looked up again at the later stages; the local reference keeps w
// readable meanwhile. Null means that creation failed or that the window did not survive it.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  std::shared_ptr<WndClass> cls = className ? FindClass(className) : nullptr;
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A message-only window is treated as having no parent, so it joins the top-level list, and
  // asking for one with WS_CHILD fails below.
  if (parent == HWND_MESSAGE) parent = nullptr;
  std::shared_ptr<Wnd> parentWnd;
  if (parent) {
    parentWnd = FindOrFail(parent);
    if (!parentWnd) return nullptr;
  } else if (style & WS_CHILD) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  const bool child = (style & WS_CHILD) != 0;
  if (!child) {
    // A default x also replaces y, and a default width also replaces the height, whatever was
    // passed for them.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
      width = 640;
      height = 480;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
  }

  auto w = std::make_shared<Wnd>();
  w->cls = cls;
  w->proc = cls->proc;
  // The stored style says hidden until ShowWindow runs at the very end, so handlers called during
  // creation see an invisible window. The CREATESTRUCT still carries the style as requested.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->instance = instance;
  w->thread = GetCurrentThreadId();
  w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
  if (child) {
    w->parent = parent;
    // For a child the menu argument is its control id, as GetDlgItem later looks for it.
    w->id = static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(menu));
  } else if (parent) {
    // The owner is the top-level window above the given parent, so passing a control here makes
    // its dialog the owner.
    w->owner = GetAncestor(parent, GA_ROOT);
  }
  // Top-level windows go above their siblings; children below theirs, so that the order of
  // creation is the tab order of a dialog.
  QvCreateWindowHook hook;
  {
    // The window must be registered before the first message, as handlers look their handle up.
    // The lock ends before the hook and the messages run, so foreign code does not run under it.
    std::lock_guard<std::recursive_mutex> g(Lock());
    Registry& r = Reg();
    w->handle = reinterpret_cast<HWND>(r.next);
    r.next += 2;
    r.windows.emplace(reinterpret_cast<uintptr_t>(w->handle), w);
    ++cls->windows;
    if (child) {
      parentWnd->children.push_back(w->handle);
    } else {
      r.topLevel.insert(r.topLevel.begin(), w->handle);
    }
    hook = r.createHook;
  }
  HWND h = w->handle;

  // The initialiser follows the member order of CREATESTRUCT: height before width and y before x.
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  if (hook) hook(h, &cs);

  // This message arrives before WM_NCCREATE, so a procedure must cope with it before it has set up
  // any state. All top-level windows are asked, but only those with WS_THICKFRAME are clamped.
  // std::clamp requires the handler to leave each minimum no larger than its maximum.
  if ((style & WS_THICKFRAME) || !child) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessageToProc(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (style & WS_THICKFRAME) {
      cs.cx = std::clamp(cs.cx, static_cast<int>(mmi.ptMinTrackSize.x), static_cast<int>(mmi.ptMaxTrackSize.x));
      cs.cy = std::clamp(cs.cy, static_cast<int>(mmi.ptMinTrackSize.y), static_cast<int>(mmi.ptMaxTrackSize.y));
    }
  }
  // Negative sizes become empty: x = 10 with a width of -5 gives left and right both 10. The
  // rectangle is fixed before WM_NCCREATE, so a handler that edits the CREATESTRUCT afterwards no
  // longer moves the window.
  w->rect = RECT{cs.x, cs.y, cs.x + std::max(cs.cx, 0), cs.y + std::max(cs.cy, 0)};
  w->client = w->rect;

  // A refusal here sends WM_NCDESTROY but no WM_DESTROY, since WM_CREATE has not been sent. The
  // subtree is flagged first so that a DestroyWindow call from the handler does nothing.
  if (!SendMessageToProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    MarkDestroying(w);
    SendNcDestroy(h);
    return nullptr;
  }
  // With wParam FALSE the message carries one plain RECT: the window rectangle goes in and the
  // client rectangle comes out. Until then the client area equals the whole window.
  RECT client = w->rect;
  SendMessageToProc(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  w->client = client;
  // Unlike a refused WM_NCCREATE, -1 here takes the full path through DestroyWindow, so the
  // procedure hears both WM_DESTROY and WM_NCDESTROY.
  if (SendMessageToProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!Find(h)) return nullptr;  // destroyed during its own creation
  // Both messages describe the client area, not the outer rectangle.
  if (!w->gotPosChanged) {
    SendMessageToProc(w, WM_SIZE, SIZE_RESTORED,
                      MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    SendMessageToProc(w, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
  }
  SendParentNotify(w, WM_CREATE);
  if (!Find(h)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return Find(h) ? h : nullptr;
}

// Tears down in a fixed order: owned windows, parent notification, hiding, focus and activation
// and capture, then the two message passes. A window already being destroyed answers TRUE at once,
// which makes nested calls from handlers harmless.
BOOL DestroyWindow(HWND window) {
  auto w = FindOrFail(window);
  if (!w) return FALSE;
  if (w->destroying) return TRUE;
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    // Only handles are gathered under the lock; the destruction follows after it is released,
    // because it sends messages and changes the very map being walked. Each owned window takes its
    // own owned windows along by recursion.
    std::lock_guard<std::recursive_mutex> g(Lock());
    for (auto& [key, other] : Reg().windows)
      if (other->owner == window && !other->destroying) owned.push_back(other->handle);
  }
  for (HWND o : owned) DestroyWindow(o);
  SendParentNotify(w, WM_DESTROY);
  if (w->style & WS_VISIBLE)
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The parent's handler and the hiding may already have destroyed this window, in which case
  // nothing is left to do.
  if (!Find(window) || w->destroying) return TRUE;
  MarkDestroying(w);
  // Focus, capture and activation leave the windows before they hear WM_DESTROY.
  ThreadState& t = Current();
  // Focus inside a child goes to its parent unless that is being destroyed too; for a top-level
  // window it is cleared.
  if (t.focus && (t.focus == window || IsChild(window, t.focus))) {
    HWND to = (w->style & WS_CHILD) ? w->parent : nullptr;
    auto p = Find(to);
    SetFocus(p && !p->destroying ? to : nullptr);
  }
  // Activation passes to the owner only when that exists and is enabled. The last line clears the
  // field if SetActiveWindow left it unchanged, so the thread state does not keep a dead handle.
  if (t.active == window) {
    HWND next = w->owner && IsWindow(w->owner) && IsWindowEnabled(w->owner) ? w->owner : nullptr;
    SetActiveWindow(next);
    if (t.active == window) t.active = nullptr;
  }
  if (t.capture && (t.capture == window || IsChild(window, t.capture))) ReleaseCapture();
  // The whole tree hears WM_DESTROY before any of it hears WM_NCDESTROY. For A with a child B the
  // order is A destroy, B destroy, B nc-destroy, A nc-destroy.
  SendDestroy(window);
  SendNcDestroy(window);
  return TRUE;
}

BOOL IsWindow(HWND window) { return Find(window) ? TRUE : FALSE; }

// True for descendants at any depth, but not for the window itself. The climb stops at the first
// window without WS_CHILD, so ownership does not count.
BOOL IsChild(HWND parent, HWND window) {
  auto w = Find(window);
  while (w && (w->style & WS_CHILD) && w->parent) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

// WS_CHILD is tested first, then WS_POPUP. An overlapped window gives null even when it has an
// owner; GetWindow with GW_OWNER reports that one.
HWND GetParent(HWND window) {
  auto w = FindOrFail(window);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

// Only relinks: the styles stay as they are and no message is sent. The window goes to the front
// of its new list, while creation appends children at the back. A null new parent moves it to the
// top-level list.
HWND SetParent(HWND child, HWND newParent) {
  auto w = FindOrFail(child);
  if (!w) return nullptr;
  std::shared_ptr<Wnd> p;
  if (newParent) {
    p = FindOrFail(newParent);
    if (!p) return nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(Lock());
  HWND old = w->parent;
  // Must be fetched before w->parent changes, since SiblingsOf follows that field to find the old
  // list.
  std::vector<HWND>& from = SiblingsOf(*w);
  from.erase(std::remove(from.begin(), from.end(), child), from.end());
  w->parent = newParent;
  if (p) {
    p->children.insert(p->children.begin(), child);
  } else {
    Reg().topLevel.insert(Reg().topLevel.begin(), child);
  }
  // A window without a parent reports the desktop, which leaves null to mean failure.
  return old ? old : GetDesktopWindow();
}

HWND GetAncestor(HWND window, UINT flags) {
  auto w = FindOrFail(window);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return (w->style & WS_CHILD) ? w->parent : GetDesktopWindow();
    case GA_ROOT:
      while ((w->style & WS_CHILD) && w->parent) w = Find(w->parent);
      return w->handle;
    // Climbs to the root, then along the owners. CreateWindowExW stores root windows as owners, so
    // the second climb need not look at parents. If an owner no longer resolves, the window's own
    // root is the answer.
    case GA_ROOTOWNER: {
      HWND root = GetAncestor(window, GA_ROOT);
      auto r = Find(root);
      while (r && r->owner) r = Find(r->owner);
      return r ? r->handle : root;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetDesktopWindow() {
  // The desktop is no window of this process; its handle is a constant that no call accepts.
  return reinterpret_cast<HWND>(0x10000);
}

// Siblings run from top to bottom, so next means further back. In the list A, B, C the previous of
// B is A and the next of C is null. Children are appended at creation, so the up-down control's
// UDS_AUTOBUDDY lookup in WM_CREATE finds the sibling created just before it.
HWND GetWindow(HWND window, UINT command) {
  auto w = FindOrFail(window);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> g(Lock());
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (command == GW_OWNER) return w->owner;
  std::vector<HWND>& list = SiblingsOf(*w);
  auto it = std::find(list.begin(), list.end(), window);
  switch (command) {
    case GW_HWNDFIRST: return list.empty() ? nullptr : list.front();
    case GW_HWNDLAST: return list.empty() ? nullptr : list.back();
    case GW_HWNDNEXT: return it == list.end() || it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() || it == list.end() ? nullptr : *(it - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetTopWindow(HWND window) {
  if (!window) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    return Reg().topLevel.empty() ? nullptr : Reg().topLevel.front();
  }
  return GetWindow(window, GW_CHILD);
}

// Searches direct children only, in list order, so the first of several with the same id wins.
HWND GetDlgItem(HWND dialog, int id) {
  auto w = FindOrFail(dialog);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    auto cw = Find(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  auto w = FindOrFail(window);
  if (!w) return 0;
  if (!(w->style & WS_CHILD)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(w->id);
}

// Every window here belongs to this process, so the process id is a fixed non-zero value; the
// thread is the one that created the window.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  auto w = FindOrFail(window);
  if (!w) return 0;
  if (processId) *processId = 1;
  return w->thread;
}

// ---- Window longs ----

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  auto w = FindOrFail(window);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    // The cast to LONG sign-extends: a style with WS_POPUP (0x80000000) comes back negative where
    // LONG_PTR has 64 bits. Convert it to DWORD before comparing.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: break;
  }
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Returns the previous value; 0 can mean failure or simply that the old value was 0. Offsets from
// 0 up address the extra bytes, with the same fit rule as in GetWindowLongPtrW.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  auto w = FindOrFail(window);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      // With a null procedure CallWindowProcW would answer 0 to every message, so it is refused.
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // Takes effect from the next message. The up-down control subclasses its buddy this way,
      // storing the old procedure as a property before the swap so that BuddyProc can chain to it
      // at once.
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      if (w->style & WS_CHILD) {
        old = reinterpret_cast<LONG_PTR>(SetParent(window, reinterpret_cast<HWND>(value)));
      } else {
        old = reinterpret_cast<LONG_PTR>(w->owner);
        w->owner = reinterpret_cast<HWND>(value);
      }
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      // What gets stored is ss.styleNew, which the WM_STYLECHANGING handler may have altered, not
      // necessarily the value passed in. No rectangle is recomputed here.
      DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
      STYLESTRUCT ss{field, static_cast<DWORD>(value)};
      old = static_cast<LONG>(field);
      SendMessageToProc(w, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      field = ss.styleNew;
      SendMessageToProc(w, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      return old;
    }
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    default: break;
  }
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG GetWindowLongW(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrW(window, index)); }

// Extra bytes are handled apart because only 4 may be touched; the pointer-sized setter would
// overwrite the LONG after it on 64-bit. With 8 extra bytes, offset 4 is valid and changes bytes 4
// to 7 only.
LONG SetWindowLongW(HWND window, int index, LONG value) {
  if (index >= 0) {
    auto w = FindOrFail(window);
    if (!w) return 0;
    if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG old;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// ---- Text and properties ----

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  // Goes through WM_SETTEXT so that a control with its own text storage can answer; null is sent
  // as an empty string.
  if (!FindOrFail(window)) return FALSE;
  return static_cast<BOOL>(SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
}

int GetWindowTextW(HWND window, LPWSTR text, int count) {
  // Terminated before anything can fail, so a usable buffer holds an empty string even for a bad
  // handle.
  if (text && count > 0) text[0] = 0;
  if (!FindOrFail(window) || !text || count <= 0) return 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(text)));
}

// The terminator is not counted, so a buffer needs one character more, as the up-down control's
// ReadBuddy allocates.
int GetWindowTextLengthW(HWND window) {
  if (!FindOrFail(window)) return 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int count) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    if (text && count > 0) text[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, text, count));
}

namespace {

// Atoms and strings share one key space: atom 5 and the string "#5" name the same property.
std::u16string PropName(LPCWSTR name) {
  if (IS_INTRESOURCE(name))
    return u"#" + Decimal(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
  return FoldCase(name);
}

}  // namespace

// Setting an existing name replaces its value in place. The handle is stored as given and stays
// the caller's to free, also when it is replaced or the window goes.
BOOL SetPropW(HWND window, LPCWSTR name, HANDLE data) {
  auto w = FindOrFail(window);
  if (!w || !name) return FALSE;
  const std::u16string key = PropName(name);
  for (auto& p : w->props)
    if (p.first == key) {
      p.second = data;
      return TRUE;
    }
  w->props.emplace_back(key, data);
  return TRUE;
}

// Null means no window, no such property or a stored null. A missing window does not set the last
// error, unlike in SetPropW.
HANDLE GetPropW(HWND window, LPCWSTR name) {
  auto w = Find(window);
  if (!w || !name) return nullptr;
  const std::u16string key = PropName(name);
  for (auto& p : w->props)
    if (p.first == key) return p.second;
  return nullptr;
}

HANDLE RemovePropW(HWND window, LPCWSTR name) {
  auto w = Find(window);
  if (!w || !name) return nullptr;
  const std::u16string key = PropName(name);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (it->first == key) {
      HANDLE h = it->second;
      w->props.erase(it);
      return h;
    }
  return nullptr;
}

// The shared reference keeps the object alive for the caller even if the window is destroyed
// meanwhile. The type is erased, so whoever reads a slot must cast to the type that was put there.
std::shared_ptr<void> QvGetWindowAttachment(HWND window, int slot) {
  auto w = Find(window);
  if (!w || slot < 0 || slot >= QV_ATTACH_SLOTS) return nullptr;
  return w->attachments[static_cast<size_t>(slot)];
}

// Replaces the slot's reference and so releases the former object if nothing else holds it; null
// empties the slot.
BOOL QvSetWindowAttachment(HWND window, int slot, std::shared_ptr<void> value) {
  auto w = FindOrFail(window);
  if (!w || slot < 0 || slot >= QV_ATTACH_SLOTS) return FALSE;
  w->attachments[static_cast<size_t>(slot)] = std::move(value);
  return TRUE;
}

// ---- Window procedures ----

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(window, message, wParam, lParam);
}

namespace {

// Goes from the most specific answer to the least: client area, scroll bars, caption, and the
// border for whatever remains.
LRESULT DefHitTest(const std::shared_ptr<Wnd>& w, POINT screen) {
  RECT wr;
  GetWindowRect(w->handle, &wr);
  if (!PtInRect(&wr, screen)) return HTNOWHERE;
  POINT c = screen;
  ScreenToClient(w->handle, &c);
  RECT cr;
  GetClientRect(w->handle, &cr);
  if (PtInRect(&cr, c)) return HTCLIENT;
  if (const int bar = WindowScrollBarHitTest(w->handle, screen)) return bar;
  const RECT f = FrameOf(w->style, w->exStyle);
  const int captionTop = wr.top + (w->style & WS_THICKFRAME ? GetSystemMetrics(SM_CYFRAME) : GetSystemMetrics(SM_CYDLGFRAME));
  // WS_CAPTION consists of two bits, so both must be set; a plain border has just one. With the
  // window's top at 100, a frame of 4 and f.top of 27, the caption covers y from 104 to 126.
  if ((w->style & WS_CAPTION) == WS_CAPTION && screen.y >= captionTop && screen.y < wr.top + f.top) return HTCAPTION;
  return HTBORDER;
}

}  // namespace

// The default behaviour that procedures fall back on, working on the text, styles and rectangles
// kept in Wnd. The local reference keeps w valid through cases such as WM_CLOSE that destroy the
// window.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = Find(window);
  if (!w) return 0;
  switch (message) {
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: return -1;  // the list box takes its default action
    // Sets the initial text, so a procedure that does not forward this message starts with none.
    // The TRUE matters: 0 would make CreateWindowExW abandon the window.
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      RECT* r = reinterpret_cast<RECT*>(lParam);  // also rgrc[0] of NCCALCSIZE_PARAMS
      if (!r) return 0;
      const RECT f = FrameOf(w->style, w->exStyle);
      r->left += f.left;
      r->top += f.top;
      // Keeps a window smaller than its frame from getting an inverted client area: with a width
      // of 10 and frame sides of 4 and 8, left is 4 and right becomes 4, not 2.
      r->right = std::max(r->left, r->right - f.right);
      r->bottom = std::max(r->top, r->bottom - f.bottom);
      return 0;
    }
    case WM_NCHITTEST: return DefHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETREDRAW:
      // As the platform does it: drawing is switched off by clearing WS_VISIBLE, and on by
      // setting it, whether or not the window was visible before.
      if (wParam) {
        w->style |= WS_VISIBLE;
        InvalidateRect(window, nullptr, TRUE);
      } else {
        w->style &= ~WS_VISIBLE;
      }
      return 0;
    case WM_SETTEXT:
      w->text = lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam counts the terminator: "Hello" with 4 gives "Hel" and returns 3.
      const size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
      std::copy_n(w->text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // Applies the same tracking limits as at creation, but only when the size is to change.
      // Top-level windows without WS_THICKFRAME are asked and not clamped.
      if (wp && !(wp->flags & SWP_NOSIZE) && ((w->style & WS_THICKFRAME) || !(w->style & WS_CHILD))) {
        MINMAXINFO mmi{};
        mmi.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (w->style & WS_THICKFRAME) {
          wp->cx = std::clamp(wp->cx, static_cast<int>(mmi.ptMinTrackSize.x), static_cast<int>(mmi.ptMaxTrackSize.x));
          wp->cy = std::clamp(wp->cy, static_cast<int>(mmi.ptMinTrackSize.y), static_cast<int>(mmi.ptMaxTrackSize.y));
        }
      }
      return 0;
    }
    // WM_MOVE and WM_SIZE originate here, so a procedure that keeps this message to itself does
    // not get them from it. A set flag bit suppresses its message; with both bits clear, the move
    // comes before the size.
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      if (!(wp->flags & 0x1000 /* client moved */) ) {
        SendMessageW(window, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
      }
      if (!(wp->flags & 0x0800 /* client sized */)) {
        SendMessageW(window, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
      }
      return 0;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_ACTIVATE:
      // A non-zero high word means the window is minimised, and then it does not take the focus.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(window);
      return 0;
    case WM_MOUSEACTIVATE:
      // The parent is asked first and its non-zero answer stands. If each level forwards to this
      // default, the climb ends at a window without a parent, which answers MA_ACTIVATE.
      if ((w->style & WS_CHILD) && w->parent) {
        const LRESULT r = SendMessageW(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR:
      // An ancestor that answers non-zero has set the cursor, and the children below leave it
      // alone.
      if ((w->style & WS_CHILD) && w->parent && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      return FALSE;
    case WM_RBUTTONUP: {
      // The message gives client coordinates, while WM_CONTEXTMENU carries screen ones.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(window, &p);
      SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // The menu key or Shift+F10. An lParam of -1 tells the receiver that the keyboard asked, so
      // there is no mouse position.
      if (wParam == static_cast<WPARAM>(VK_APPS) ||
          (wParam == static_cast<WPARAM>(VK_F10) && (GetKeyState(VK_SHIFT) & 0x8000)))
        SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), static_cast<LPARAM>(-1));
      return 0;
    case WM_CONTEXTMENU:
    case WM_HELP:
      // Climbs the parents until one handles it or a window that is not a child is reached.
      if ((w->style & WS_CHILD) && w->parent) return SendMessageW(w->parent, message, wParam, lParam);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty begin and end pair validates the update region; without it the window would go
      // on being asked to paint.
      if (BeginPaint(window, &ps)) EndPaint(window, &ps);
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // Window text on the window colour for edits and lists, on the face colour for the rest.
      const bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
      const int back = field ? COLOR_WINDOW : message == WM_CTLCOLORSCROLLBAR ? COLOR_SCROLLBAR : COLOR_BTNFACE;
      if (wParam) {
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(back));
      }
      // This is a shared system brush, which the receiver must not delete.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
    }
    case WM_ERASEBKGND: {
      // The class's background brush over the client area.
      if (!w->cls->background || !wParam) return 0;
      RECT client{};
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, w->cls->background);
      return 1;
    }
    case WM_NCACTIVATE: return TRUE;
    case 0x00A1:  // WM_NCLBUTTONDOWN
    case 0x00A3:  // WM_NCLBUTTONDBLCLK
      WindowScrollBarButtonDown(window, static_cast<int>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off because the system uses them itself. Going through
      // WM_CLOSE gives the procedure the chance to refuse.
      if ((wParam & 0xFFF0) == 0xF060) SendMessageW(window, WM_CLOSE, 0, 0);  // SC_CLOSE
      return 0;
    default: return 0;
  }
}

// ---- Object windows ----

namespace {

// The object is attached only after CreateWindowExW returns, so creation messages take the default
// path. Later ones go to OnMessage, except the three named here. The local reference keeps the
// object alive even when OnMessage destroys its own window.
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto object = std::static_pointer_cast<QvWindow>(QvGetWindowAttachment(window, QV_ATTACH_OBJECT));
  if (!object || message == WM_NCCREATE || message == WM_NCCALCSIZE || message == WM_NCDESTROY)
    return DefWindowProcW(window, message, wParam, lParam);
  return object->OnMessage(message, wParam, lParam);
}

}  // namespace

HWND QvCreateWindowObject(std::shared_ptr<QvWindow> window) {
  // The static initialiser registers the class once, on the first call, even with several threads.
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = ObjectWindowProc;
    wc.lpszClassName = u"QvObjectWindow";
    return RegisterClassExW(&wc);
  }();
  HWND h = CreateWindowExW(0, MAKEINTATOM(atom), nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!h) return nullptr;
  // From here the window shares ownership of the object, until SendNcDestroy clears the
  // attachments.
  QvSetWindowAttachment(h, QV_ATTACH_OBJECT, std::move(window));
  // Such windows start visible and enabled without taking the activation.
  if (auto w = Find(h)) w->style |= WS_VISIBLE;
  return h;
}

// Checks with Find first, so a handle that is already gone is accepted quietly and leaves the last
// error unchanged.
void QvDestroyWindowObject(HWND window) {
  if (Find(window)) DestroyWindow(window);
}

std::shared_ptr<QvWindow> QvLookupWindow(HWND window) {
  return std::static_pointer_cast<QvWindow>(QvGetWindowAttachment(window, QV_ATTACH_OBJECT));
}

// ---- The list item store ----

LRESULT QvListBoxWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // One store answers both message families; combo_ matters only for the error value and for
  // LB_SETCURSEL's answer. items_ and data_ run in parallel and must change together, and
  // selection_ is an index into them, or -1 for none.
  const LRESULT err = combo_ ? CB_ERR : LB_ERR;
  const auto text = reinterpret_cast<LPCWSTR>(lParam);
  // A negative wParam becomes a huge value, so the plain bounds tests below reject it too.
  const size_t index = static_cast<size_t>(wParam);
  switch (message) {
    case LB_ADDSTRING:
    case CB_ADDSTRING:
      items_.emplace_back(text);
      data_.push_back(0);
      return static_cast<LRESULT>(items_.size() - 1);
    case LB_INSERTSTRING:
    case CB_INSERTSTRING: {
      // A negative index or one past the end appends: with 3 items, 7 becomes 3.
      const size_t at = static_cast<intptr_t>(wParam) < 0 || index > items_.size() ? items_.size() : index;
      items_.insert(items_.begin() + static_cast<ptrdiff_t>(at), CStringW(text));
      data_.insert(data_.begin() + static_cast<ptrdiff_t>(at), 0);
      // Keeps the same item selected: with item 2 selected, inserting at 1 or 2 moves the
      // selection to 3, and inserting at 3 leaves it.
      if (selection_ >= static_cast<int>(at)) ++selection_;
      return static_cast<LRESULT>(at);
    }
    case LB_DELETESTRING:
    case CB_DELETESTRING:
      if (index >= items_.size()) return err;
      items_.erase(items_.begin() + static_cast<ptrdiff_t>(index));
      data_.erase(data_.begin() + static_cast<ptrdiff_t>(index));
      // Deleting the selected item leaves nothing selected; deleting one before it shifts the
      // index down.
      if (selection_ == static_cast<int>(index)) {
        selection_ = -1;
      } else if (selection_ > static_cast<int>(index)) {
        --selection_;
      }
      return static_cast<LRESULT>(items_.size());
    case LB_RESETCONTENT:
    case CB_RESETCONTENT:
      items_.clear();
      data_.clear();
      selection_ = -1;
      return 0;
    case LB_GETCOUNT:
    case CB_GETCOUNT:
      return static_cast<LRESULT>(items_.size());
    case LB_GETTEXTLEN:
    case CB_GETLBTEXTLEN:
      return index < items_.size() ? items_[index].GetLength() : err;
    case LB_GETTEXT:
    case CB_GETLBTEXT:
      if (index >= items_.size() || !lParam) return err;
      // Copies without a limit, so the caller must provide the length from LB_GETTEXTLEN plus one
      // for the terminator.
      lstrcpyW(reinterpret_cast<LPWSTR>(lParam), items_[index]);
      return items_[index].GetLength();
    case LB_GETITEMDATA:
    case CB_GETITEMDATA:
      return index < items_.size() ? data_[index] : err;
    case LB_SETITEMDATA:
    case CB_SETITEMDATA:
      if (index >= items_.size()) return err;
      data_[index] = lParam;
      return 0;
    case LB_GETCURSEL:
    case CB_GETCURSEL:
      return selection_;
    case LB_SETCURSEL:
    case CB_SETCURSEL:
      // Both cases clear the selection. Only a negative index sent to a list box counts as a
      // request and answers 0; an index past the end, or either case in a combo, answers the error
      // value.
      if (static_cast<intptr_t>(wParam) < 0 || index >= items_.size()) {
        selection_ = -1;
        return static_cast<intptr_t>(wParam) < 0 && !combo_ ? 0 : err;
      }
      selection_ = static_cast<int>(index);
      return selection_;
    case LB_FINDSTRINGEXACT:
    case CB_FINDSTRINGEXACT: {
      if (!text) return err;
      const size_t n = items_.size();
      // The search starts after the given item and wraps round to it last: with 4 items and wParam
      // 2 the order is 3, 0, 1, 2. A negative or too large index starts at 0. An empty list skips
      // the loop, so the modulo is not reached with n = 0.
      const size_t start = static_cast<intptr_t>(wParam) < 0 || index >= n ? 0 : index + 1;
      for (size_t k = 0; k < n; ++k) {
        const size_t i = (start + k) % n;
        if (items_[i].CompareNoCase(text) == 0) return static_cast<LRESULT>(i);
      }
      return err;
    }
    default:
      return 0;
  }
}

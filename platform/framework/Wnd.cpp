// Command targets, message maps and CWnd.
#include "platform/framework/Wnd.h"

#include <memory>
#include <mutex>
#include <unordered_map>

// Ties window handles to C++ objects and turns window messages into handler calls. A window joins
// through SubclassWindow, called directly or by the creation hook, which records the object in a
// process-wide, mutex-guarded map and points the window at AfxWndProc. From there a message runs
// through WindowProc and OnWndMsg to a map entry's thunk, and whatever no handler takes goes to
// DefWindowProc. WM_NCDESTROY undoes the tie. The object under creation and the message in
// dispatch are kept per thread, so creation and dispatch on different threads don't mix.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

// ---- Message maps ----

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root table holds just the terminator, and its null base function is what ends each walk up
  // the maps.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Derived tables are searched before base tables, and within a table the earlier entry wins. The
// null pfn of the terminator ends a table, so an entry without a thunk would hide those after it.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT kind, UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (e->nKind != kind || e->nMessage != message) continue;
      switch (kind) {
        case QV_MSG_COMMAND:
        case QV_MSG_NOTIFY:
          // The id range includes both ends: an entry for 100 to 109 takes 100, 105 and 109.
          // Single-id entries store the same id twice.
          if (e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
          break;
        case QV_MSG_REFLECT_COMMAND:
        case QV_MSG_REFLECT_NOTIFY:
          // Reflected entries carry no id, because the object searched is already the control that
          // sent the message.
          if (e->nCode == code) return e;
          break;
        default: return e;
      }
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // The high word tells the two forms apart. A notification code of -2 arrives as 0x004EFFFE, with
  // WM_NOTIFY (0x004E) on top, while a plain command code leaves the high word 0.
  if (HIWORD(static_cast<UINT>(nCode)) == WM_NOTIFY) {
    auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(QV_MSG_NOTIFY, WM_NOTIFY, notify->pNMHDR->code, nID);
    if (!e) {
      // Entries keep the whole code; the notify form carries its low word.
      for (const AFX_MSGMAP* map = GetMessageMap(); map && !e; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* x = map->lpEntries; x->pfn; ++x)
          if (x->nKind == QV_MSG_NOTIFY && LOWORD(x->nCode) == LOWORD(static_cast<UINT>(nCode)) && nID >= x->nID &&
              nID <= x->nLastID) {
            // The break leaves only the inner loop; the outer one stops because e is now set.
            e = x;
            break;
          }
    }
    if (!e) return FALSE;
    QvMsgArgs a{WM_NOTIFY, 0, reinterpret_cast<LPARAM>(notify->pNMHDR), notify->pResult, nID};
    return e->pfn(this, a);
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(QV_MSG_COMMAND, WM_COMMAND, static_cast<UINT>(nCode), nID);
  if (!e) return FALSE;
  if (pHandlerInfo) return TRUE;  // only asked whether there is a handler
  // Thunks may write through pResult, so it must point somewhere even though a command's result is
  // dropped here.
  LRESULT ignored = 0;
  // The extra record (a command-state update's CCmdUI) travels to the handler in lParam.
  QvMsgArgs a{WM_COMMAND, 0, reinterpret_cast<LPARAM>(pExtra), &ignored, nID};
  return e->pfn(this, a);
}

// ---- The handle map ----

namespace {

// One lock guards both maps. It is not recursive, so code holding it must not call
// FromHandlePermanent, Detach or a CWnd destructor that would look up its handle.
struct HandleMap {
  std::mutex lock;
  std::unordered_map<HWND, CWnd*> permanent;
  std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
};

HandleMap& Map() {
  // Allocated once and never freed, so CWnd objects destroyed during static destruction can still
  // reach the map.
  static HandleMap* m = new HandleMap;
  return *m;
}

thread_local CWnd* t_wndInit = nullptr;  // the object whose window is being created
// Points at a MSG on the stack of the running AfxWndProc, so it is valid only until that call
// returns.
thread_local const MSG* t_current = nullptr;

void CreateHook(HWND hWnd, CREATESTRUCTW*) {
  CWnd* p = t_wndInit;
  if (!p) return;
  // Cleared before subclassing, so that a window created while this one is still being made is not
  // attached to the same object.
  t_wndInit = nullptr;
  p->SubclassWindow(hWnd);
}

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    QvSetCreateWindowHook(&CreateHook);
    QvSetMessageLoopIdleHook(&CWnd::DeleteTempMap);
  });
}

// Installs the hooks during static initialization. CreateEx and AfxHookWindowCreate call Install
// as well, for windows made by initializers that run earlier.
const bool g_installed = (Install(), true);

}  // namespace

void AfxHookWindowCreate(CWnd* pWnd) {
  Install();
  t_wndInit = pWnd;
}

// Call this after the creation attempt: if the hook never ran, the pointer would otherwise stay
// set and catch the next window made on this thread.
void AfxUnhookWindowCreate() { t_wndInit = nullptr; }

CWnd::~CWnd() {
  // Only the object registered for the handle destroys the window. Temporary objects and
  // short-lived wrappers merely name it.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    // The window goes with its object; the derived parts are gone already, so only this
    // class's handling runs.
    ::DestroyWindow(m_hWnd);
    if (m_hWnd) Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  if (!hWnd) return nullptr;
  HandleMap& m = Map();
  std::lock_guard<std::mutex> g(m.lock);
  auto it = m.permanent.find(hWnd);
  return it == m.permanent.end() ? nullptr : it->second;
}

// The result may be a temporary object, which lives until the next DeleteTempMap or until another
// object attaches to the handle, so callers must not store it.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd || !::IsWindow(hWnd)) return nullptr;
  // This takes and releases the lock itself, so it has to come before the lock below.
  if (CWnd* p = FromHandlePermanent(hWnd)) return p;
  HandleMap& m = Map();
  std::lock_guard<std::mutex> g(m.lock);
  auto& slot = m.temporary[hWnd];
  if (!slot) {
    slot = std::make_unique<CWnd>(hWnd);
    slot->m_nFlags |= WF_TEMPORARY;
  }
  return slot.get();
}

void CWnd::DeleteTempMap() {
  // The map is swapped out under the lock and its objects die after the lock is released, when
  // doomed goes out of scope.
  std::unordered_map<HWND, std::unique_ptr<CWnd>> doomed;
  {
    HandleMap& m = Map();
    std::lock_guard<std::mutex> g(m.lock);
    doomed.swap(m.temporary);
  }
  // With a null handle the destructor skips its map lookup and leaves the window alone.
  for (auto& [h, p] : doomed) p->m_hWnd = nullptr;
}

BOOL CWnd::Attach(HWND hWndNew) {
  // An object holds at most one window, and the check below gives a window at most one permanent
  // object.
  if (!hWndNew || m_hWnd) return FALSE;
  HandleMap& m = Map();
  std::lock_guard<std::mutex> g(m.lock);
  if (m.permanent.count(hWndNew)) return FALSE;
  m.permanent[hWndNew] = this;
  auto it = m.temporary.find(hWndNew);
  if (it != m.temporary.end()) {
    // Clearing the handle keeps the temporary object's destructor from taking the lock already
    // held here, which would deadlock.
    it->second->m_hWnd = nullptr;
    m.temporary.erase(it);
  }
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    HandleMap& m = Map();
    std::lock_guard<std::mutex> g(m.lock);
    auto it = m.permanent.find(h);
    // An object that only names the handle must not remove the entry of the one that owns it. The
    // window procedure is left as it is; UnsubclassWindow restores it.
    if (it != m.permanent.end() && it->second == this) m.permanent.erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // Attaching comes first because AfxWndProc finds its object by handle; a message arriving before
  // that would get only the system default.
  if (!::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // If the window already used AfxWndProc, saving it as the previous procedure would make
  // DefWindowProc call back into it without end.
  if (old != &AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (!pParent) return FALSE;
  HWND item = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
  return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  // With no saved procedure the window keeps AfxWndProc, which passes messages to the system
  // default once no object is attached.
  if (m_pfnSuper) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  Install();
  // The structure lists height before width and y before x. PreCreateWindow may change any field,
  // and the creation call below uses the changed values.
  CREATESTRUCT cs{lpParam, nullptr, nIDorHMenu, hWndParent, nHeight, nWidth, y, x, static_cast<LONG>(dwStyle),
                  lpszWindowName, lpszClassName, dwExStyle};
  if (!PreCreateWindow(cs)) {
    // A refused creation ends in PostNcDestroy just as a destroyed window does, so an override
    // that deletes the object there works in both cases. Nothing may touch the object afterwards.
    PostNcDestroy();
    return FALSE;
  }
  t_wndInit = this;
  HWND h = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                             cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  t_wndInit = nullptr;
  return h ? TRUE : FALSE;
}

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, LPVOID lpParam) {
  // The rectangle becomes position and size: left 10 and right 110 give x 10 and width 100. For a
  // child window the menu argument carries the control id.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  // Read beforehand, since PostNcDestroy of a permanent object may delete it during the call
  // below.
  const bool temporary = (m_nFlags & WF_TEMPORARY) != 0;
  const BOOL r = ::DestroyWindow(h);
  if (temporary) m_hWnd = nullptr;
  return r;
}

// ---- Dispatch ----

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* p = CWnd::FromHandlePermanent(hWnd);
  if (!p) return ::DefWindowProcW(hWnd, message, wParam, lParam);
  MSG current{hWnd, message, wParam, lParam, 0, POINT{0, 0}, 0};
  // Dispatch nests when a handler sends another message, so the outer message is saved and put
  // back afterwards.
  const MSG* saved = t_current;
  t_current = &current;
  const LRESULT r = p->WindowProc(message, wParam, lParam);
  t_current = saved;
  // The handler may have detached or deleted the object, so p is used again only if the map still
  // holds it.
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == p) {
    if (p->m_pfnSuper) SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(p->m_pfnSuper));
    p->m_pfnSuper = nullptr;
    p->Detach();
    // Must stay last, because an override may delete the object.
    p->PostNcDestroy();
  }
  return r;
}

const MSG* CWnd::GetCurrentMessage() { return t_current; }

// Repeats the message with its original parameters, whatever the handler changed in its own
// copies. Outside a dispatch it returns 0.
LRESULT CWnd::Default() {
  const MSG* m = t_current;
  return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

namespace {

// The control a child notification comes from.
HWND ChildOf(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: return lParam ? reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_DELETEITEM: return lParam ? reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_COMPAREITEM: return lParam ? reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_MEASUREITEM:
      // This structure carries no window handle, only the control's id, so the control is looked
      // up in the parent.
      return lParam ? ::GetDlgItem(parent, static_cast<int>(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlID)) : nullptr;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<HWND>(lParam);
    case WM_PARENTNOTIFY:
      // For the other events lParam holds mouse coordinates, not a window handle.
      if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY) return reinterpret_cast<HWND>(lParam);
      return nullptr;
    default: return nullptr;
  }
}

}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT lResult = 0;
  BOOL handled = FALSE;
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      lResult = 1;
      handled = TRUE;
    }
  } else if (message == WM_NOTIFY) {
    handled = OnNotify(wParam, lParam, &lResult);
  } else {
    if (HWND child = ChildOf(m_hWnd, message, wParam, lParam)) {
      // The child's object gets the first chance; if it declines, this window's own map is
      // searched.
      if (ReflectLastMsg(child, message, wParam, lParam, &lResult)) handled = TRUE;
    }
    if (!handled) {
      if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(QV_MSG_WINDOW, message, 0, 0)) {
        QvMsgArgs a{message, wParam, lParam, &lResult, 0};
        handled = e->pfn(this, a);
      }
    }
  }
  if (pResult) *pResult = lResult;
  return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT nID = LOWORD(wParam);
  const int nCode = HIWORD(wParam);
  auto control = reinterpret_cast<HWND>(lParam);
  // A control's notification goes to the control's own object first.
  if (control && ReflectLastMsg(control, WM_COMMAND, wParam, lParam)) return TRUE;
  // Menus and accelerators have no control handle. An accelerator has 1 in the high word, so the
  // code is replaced by CN_COMMAND to match ON_COMMAND entries. BN_CLICKED is also 0, so those
  // entries answer button clicks too.
  return OnCmdMsg(nID, control ? nCode : CN_COMMAND, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return FALSE;
  if (header->hwndFrom && ReflectLastMsg(header->hwndFrom, WM_NOTIFY, header->idFrom, lParam, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, header};
  return OnCmdMsg(static_cast<UINT>(header->idFrom), MAKELONG(header->code, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Looks only for permanent objects: a temporary one is a plain CWnd, whose map has no entries.
  CWnd* child = FromHandlePermanent(hWndChild);
  if (!child) return FALSE;
  return child->OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Adding the base keeps reflected entries apart from the control's own messages: WM_COMMAND,
// 0x0111, is looked up as 0xBD11. A handler that returns FALSE leaves the message to the parent.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT ignored = 0;
  if (!pResult) pResult = &ignored;
  if (message == WM_COMMAND) {
    const AFX_MSGMAP_ENTRY* e =
        FindMessageEntry(QV_MSG_REFLECT_COMMAND, WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
    if (!e) return FALSE;
    QvMsgArgs a{WM_COMMAND, wParam, lParam, pResult, LOWORD(wParam)};
    return e->pfn(this, a);
  }
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(QV_MSG_REFLECT_NOTIFY, WM_REFLECT_BASE + WM_NOTIFY, header->code, 0);
    if (!e) return FALSE;
    QvMsgArgs a{WM_NOTIFY, wParam, lParam, pResult, static_cast<UINT>(header->idFrom)};
    return e->pfn(this, a);
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(QV_MSG_REFLECT, WM_REFLECT_BASE + message, 0, 0);
  if (!e) return FALSE;
  QvMsgArgs a{message, wParam, lParam, pResult, 0};
  return e->pfn(this, a);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(MSG* pMsg) {
  // GetParent returns the owner for a popup, so the WS_CHILD test ends the walk at the top-level
  // window instead of passing on to its owner. A thread message without a window is not offered to
  // anyone.
  for (HWND h = pMsg->hwnd; h; h = (GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : nullptr) {
    CWnd* p = FromHandlePermanent(h);
    if (p && p->PreTranslateMessage(pMsg)) return TRUE;
  }
  return FALSE;
}

namespace {
const QvMessageFilter& PreTranslateFilter() {
  static const QvMessageFilter filter = [](MSG* msg) { return CWnd::WalkPreTranslateTree(msg); };
  return filter;
}
}  // namespace

int AfxPumpMessages() {
  const int n = QvPumpMessages(PreTranslateFilter());
  // The temporary objects go even where no window of the framework installed the idle hook.
  CWnd::DeleteTempMap();
  return n;
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// Only records the result and clears the flag; RunModalLoop leaves when it next tests
// ContinueModal.
void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  m_nFlags &= ~WF_CONTINUEMODAL;
}

int CWnd::RunModalLoop(DWORD) {
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  QvModalIdleState idleSteps;
  HWND self = m_hWnd;
  INT_PTR ended = 0;
  // The handle is tested through a local copy because a dispatched message may destroy the window
  // and clear m_hWnd. The object itself must outlive the loop, which returns its m_nModalResult.
  while (::IsWindow(self) && ContinueModal()) {
    if (QvDialogHasEnded(self, &ended)) {
      EndModalLoop(static_cast<int>(ended));
      break;
    }
    const QvPumpStep step = QvPumpOneMessage(PreTranslateFilter());
    if (step == QvPumpStep::kQuit) break;
    // Going straight round tests the end conditions after each message and leaves idle work for
    // when none was dispatched.
    if (step == QvPumpStep::kDispatched) continue;
    QvModalLoopIdle(self, &idleSteps);
  }
  if (::IsWindow(self)) m_nFlags &= ~WF_MODALLOOP;
  return m_nModalResult;
}

// ---- Window operations ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) const {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    ::SendMessageW(c, message, wParam, lParam);
    // The child may have been destroyed by the message. The wrapper is not in the handle map, so
    // its destructor leaves the window alone.
    if (bDeep && ::IsWindow(c)) CWnd(c).SendMessageToDescendants(message, wParam, lParam, TRUE);
  }
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  const DWORD style = GetStyle();
  // Removal comes first, so a bit in both masks ends up set: style 6, remove 2, add 8 gives 12.
  const DWORD now = (style & ~dwRemove) | dwAdd;
  if (now == style) return FALSE;
  SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG>(now));
  // Position, size, order and activation stay untouched; the call only applies the caller's flags,
  // such as SWP_FRAMECHANGED.
  if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  const DWORD style = GetExStyle();
  const DWORD now = (style & ~dwRemove) | dwAdd;
  if (now == style) return FALSE;
  SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(now));
  if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

void CWnd::GetWindowText(CStringW& rString) const {
  const int n = ::GetWindowTextLengthW(m_hWnd);
  // One extra character for the terminator: a length of 5 needs a buffer of 6.
  std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
  const int got = ::GetWindowTextW(m_hWnd, buffer.data(), n + 1);
  // Uses the count actually copied, since the reported length can be larger than the text.
  rString = CStringW(buffer.data(), got);
}

int CWnd::GetDlgItemText(int nID, CStringW& rString) const {
  // Emptied first, so a missing item yields an empty string along with 0.
  rString.Empty();
  CWnd* item = GetDlgItem(nID);
  if (!item) return 0;
  item->GetWindowText(rString);
  return rString.GetLength();
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // A null window here means HWND_TOP, unless nFlags contains SWP_NOZORDER.
  return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

// A RECT is laid out as two points, top left and bottom right, hence the count of 2. The null
// window stands for the screen.
void CWnd::ClientToScreen(LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2); }
void CWnd::ScreenToClient(LPRECT lpRect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2); }

// CWnd's own map is empty: windows without entries answer through their default procedure.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

// The framework's window classes: command targets with message maps, and CWnd with its handle
// map (permanent and temporary objects), subclassing, message dispatch through the maps from the
// most derived class up, command routing, reflection of child notifications to the child, and
// pre-translation of queued messages.
//
// A message map is one table per class. Each entry names its handler through a template thunk
// that checks the handler's signature at compile time and calls it through the class's own
// member pointer, so a wrong signature does not build.
#pragma once

#include <type_traits>

#include "platform/framework/Geometry.h"
#include "platform/framework/Object.h"
#include "platform/text/String.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"

class CCmdTarget;
class CWnd;

// What a handler thunk is given.
struct QvMsgArgs {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT* pResult;
  UINT nID;
};
typedef BOOL (*QvMsgThunk)(CCmdTarget* target, QvMsgArgs& args);

// Kinds of map entries.
constexpr UINT QV_MSG_WINDOW = 1;           // a window message, by message
constexpr UINT QV_MSG_COMMAND = 2;          // WM_COMMAND by notification code and id range
constexpr UINT QV_MSG_NOTIFY = 3;           // WM_NOTIFY by code and id range
constexpr UINT QV_MSG_REFLECT_COMMAND = 4;  // a command reflected to the control that sent it
constexpr UINT QV_MSG_REFLECT_NOTIFY = 5;   // a notification reflected to the control
constexpr UINT QV_MSG_REFLECT = 6;          // another child message reflected to the control

// Reflected messages are dispatched as WM_REFLECT_BASE + the message.
constexpr UINT WM_REFLECT_BASE = 0xBC00;
constexpr UINT CN_COMMAND = 0;

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  UINT nKind;
  QvMsgThunk pfn;
};
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};
// The notify record of OnCmdMsg for WM_NOTIFY (nCode = MAKELONG(code, WM_NOTIFY)).
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

template <class M>
struct QvMemberOf;
template <class C, class R, class... A>
struct QvMemberOf<R (C::*)(A...)> {
  using Class = C;
  using Sig = R(A...);
};

// The handler thunks; each checks its handler's signature.
struct QvMsgThunks {
  template <auto F>
  using C = typename QvMemberOf<decltype(F)>::Class;
  template <auto F, class Sig>
  static constexpr bool Is = std::is_same_v<typename QvMemberOf<decltype(F)>::Sig, Sig>;

  template <auto F>
  static BOOL Message(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(Is<F, LRESULT(WPARAM, LPARAM)>, "handler must be LRESULT (WPARAM, LPARAM)");
    *a.pResult = (static_cast<C<F>*>(p)->*F)(a.wParam, a.lParam);
    return TRUE;
  }
  template <auto F>
  static BOOL Void(CCmdTarget* p, QvMsgArgs&) {
    static_assert(Is<F, void()>, "handler must be void ()");
    (static_cast<C<F>*>(p)->*F)();
    return TRUE;
  }
  template <auto F>
  static BOOL Bool(CCmdTarget* p, QvMsgArgs&) {
    static_assert(Is<F, BOOL()>, "handler must be BOOL ()");
    return (static_cast<C<F>*>(p)->*F)();
  }
  template <auto F>
  static BOOL Range(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(Is<F, void(UINT)>, "handler must be void (UINT)");
    (static_cast<C<F>*>(p)->*F)(a.nID);
    return TRUE;
  }
  template <auto F>
  static BOOL Notify(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(Is<F, void(NMHDR*, LRESULT*)>, "handler must be void (NMHDR*, LRESULT*)");
    (static_cast<C<F>*>(p)->*F)(reinterpret_cast<NMHDR*>(a.lParam), a.pResult);
    return TRUE;
  }
  template <auto F>
  static BOOL NotifyEx(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(Is<F, BOOL(NMHDR*, LRESULT*)>, "handler must be BOOL (NMHDR*, LRESULT*)");
    return (static_cast<C<F>*>(p)->*F)(reinterpret_cast<NMHDR*>(a.lParam), a.pResult);
  }
  template <auto F>
  static BOOL Create(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(Is<F, int(LPCREATESTRUCT)>, "handler must be int (LPCREATESTRUCT)");
    *a.pResult = (static_cast<C<F>*>(p)->*F)(reinterpret_cast<LPCREATESTRUCT>(a.lParam));
    return TRUE;
  }
  template <auto F>
  static BOOL Size(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(Is<F, void(UINT, int, int)>, "handler must be void (UINT, int, int)");
    (static_cast<C<F>*>(p)->*F)(static_cast<UINT>(a.wParam), LOWORD(a.lParam), HIWORD(a.lParam));
    return TRUE;
  }
  template <auto F>
  static BOOL Timer(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(Is<F, void(UINT_PTR)>, "handler must be void (UINT_PTR)");
    (static_cast<C<F>*>(p)->*F)(a.wParam);
    return TRUE;
  }
  template <auto F>
  static BOOL Focus(CCmdTarget* p, QvMsgArgs& a);  // void (CWnd*), defined below CWnd
  template <auto F>
  static BOOL Enable(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(Is<F, void(BOOL)>, "handler must be void (BOOL)");
    (static_cast<C<F>*>(p)->*F)(static_cast<BOOL>(a.wParam));
    return TRUE;
  }
  template <auto F>
  static BOOL Key(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(Is<F, void(UINT, UINT, UINT)>, "handler must be void (UINT, UINT, UINT)");
    (static_cast<C<F>*>(p)->*F)(static_cast<UINT>(a.wParam), LOWORD(a.lParam), HIWORD(a.lParam));
    return TRUE;
  }
  // Mouse messages: the key flags and the client point, its coordinates signed.
  template <auto F>
  static BOOL Mouse(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(Is<F, void(UINT, CPoint)>, "handler must be void (UINT, CPoint)");
    (static_cast<C<F>*>(p)->*F)(static_cast<UINT>(a.wParam), CPoint(static_cast<short>(LOWORD(a.lParam)),
                                                                      static_cast<short>(HIWORD(a.lParam))));
    return TRUE;
  }
  template <auto F>
  static BOOL ContextMenu(CCmdTarget* p, QvMsgArgs& a);  // void (CWnd*, CPoint), defined below CWnd
  template <auto F>
  static BOOL DlgCode(CCmdTarget* p, QvMsgArgs& a) {
    static_assert(Is<F, UINT()>, "handler must be UINT ()");
    *a.pResult = (static_cast<C<F>*>(p)->*F)();
    return TRUE;
  }
};

#define DECLARE_MESSAGE_MAP()                     \
 protected:                                       \
  static const AFX_MSGMAP* GetThisMessageMap();   \
  const AFX_MSGMAP* GetMessageMap() const override;

// The opening of a map's own function: its class and base class, then its entries.
#define QV_BEGIN_MAP_ENTRIES(theClass, baseClass)     \
  using ThisClass [[maybe_unused]] = theClass;        \
  using TheBaseClass = baseClass;                     \
  static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                     \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                               \
    QV_BEGIN_MAP_ENTRIES(theClass, baseClass)

// The map of every instance of a class template with one type parameter `param`: theClass and
// baseClass name the instance and its base in terms of it (CThing<T>, CBase<T>).
#define BEGIN_TEMPLATE_MESSAGE_MAP(param, theClass, baseClass)                    \
  template <class param>                                                          \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  template <class param>                                                          \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                               \
    QV_BEGIN_MAP_ENTRIES(theClass, baseClass)

#define END_MESSAGE_MAP()                                                                      \
  { 0, 0, 0, 0, 0, nullptr }                                                                   \
  }                                                                                            \
  ;                                                                                            \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                          \
  }

#define QV_THUNK(kind, fn) &QvMsgThunks::kind<&ThisClass::fn>
#define ON_MESSAGE(msg, fn) {static_cast<UINT>(msg), 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Message, fn)},
#define ON_COMMAND(id, fn) {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), QV_MSG_COMMAND, QV_THUNK(Void, fn)},
#define ON_COMMAND_RANGE(id, idLast, fn) \
  {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), QV_MSG_COMMAND, QV_THUNK(Range, fn)},
#define ON_CONTROL(code, id, fn) \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), QV_MSG_COMMAND, QV_THUNK(Void, fn)},
#define ON_CONTROL_RANGE(code, id, idLast, fn) \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), QV_MSG_COMMAND, QV_THUNK(Range, fn)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_NOTIFY(code, id, fn) \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), QV_MSG_NOTIFY, QV_THUNK(Notify, fn)},
#define ON_CONTROL_REFLECT(code, fn) \
  {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, QV_MSG_REFLECT_COMMAND, QV_THUNK(Void, fn)},
#define ON_CONTROL_REFLECT_EX(code, fn) \
  {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, QV_MSG_REFLECT_COMMAND, QV_THUNK(Bool, fn)},
#define ON_NOTIFY_REFLECT(code, fn) \
  {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, QV_MSG_REFLECT_NOTIFY, QV_THUNK(Notify, fn)},
#define ON_NOTIFY_REFLECT_EX(code, fn) \
  {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, QV_MSG_REFLECT_NOTIFY, QV_THUNK(NotifyEx, fn)},
// Any other child message (WM_DRAWITEM, WM_HSCROLL, WM_CTLCOLOR...) reflected to the control.
#define ON_MESSAGE_REFLECT(msg, fn) {WM_REFLECT_BASE + static_cast<UINT>(msg), 0, 0, 0, QV_MSG_REFLECT, QV_THUNK(Message, fn)},
#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Create, OnCreate)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Void, OnDestroy)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Void, OnClose)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Void, OnPaint)},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Size, OnSize)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Timer, OnTimer)},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Focus, OnSetFocus)},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Focus, OnKillFocus)},
#define ON_WM_ENABLE() {WM_ENABLE, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Enable, OnEnable)},
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Key, OnKeyDown)},
#define ON_WM_CHAR() {WM_CHAR, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Key, OnChar)},
#define ON_WM_GETDLGCODE() {WM_GETDLGCODE, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(DlgCode, OnGetDlgCode)},
#define ON_WM_MOUSEMOVE() {WM_MOUSEMOVE, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Mouse, OnMouseMove)},
#define ON_WM_LBUTTONDOWN() {WM_LBUTTONDOWN, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Mouse, OnLButtonDown)},
#define ON_WM_LBUTTONUP() {WM_LBUTTONUP, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Mouse, OnLButtonUp)},
#define ON_WM_LBUTTONDBLCLK() {WM_LBUTTONDBLCLK, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Mouse, OnLButtonDblClk)},
#define ON_WM_RBUTTONDOWN() {WM_RBUTTONDOWN, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Mouse, OnRButtonDown)},
#define ON_WM_RBUTTONUP() {WM_RBUTTONUP, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(Mouse, OnRButtonUp)},
#define ON_WM_CONTEXTMENU() {WM_CONTEXTMENU, 0, 0, 0, QV_MSG_WINDOW, QV_THUNK(ContextMenu, OnContextMenu)},

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget() = default;
  // Finds the command or notification handler of nID and nCode (CN_COMMAND or a control's
  // notification code; MAKELONG(code, WM_NOTIFY) with an AFX_NOTIFY for WM_NOTIFY) in the
  // maps from this class up, and calls it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The first entry of that kind and message (and code and id, where the kind has them) in the
  // maps from this class up; null when there is none.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT kind, UINT message, UINT code, UINT id) const;
};

// Window flags of CWnd::m_nFlags.
constexpr UINT WF_CONTINUEMODAL = 0x0001;
constexpr UINT WF_MODALLOOP = 0x0002;
constexpr UINT WF_TEMPORARY = 0x0004;

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)

 public:
  CWnd() = default;
  explicit CWnd(HWND hWnd) : m_hWnd(hWnd) {}
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The handle map.
  static CWnd* FromHandle(HWND hWnd);           // a temporary object for a window without one
  static CWnd* FromHandlePermanent(HWND hWnd);  // null unless a permanent object holds it
  static void DeleteTempMap();                  // frees the temporary objects (at idle)
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  [[nodiscard]] virtual BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                        int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  [[nodiscard]] virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                      UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PostNcDestroy() {}

  // Dispatch.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Offers a child's notification to the child's own object first; TRUE when it took it.
  static BOOL ReflectLastMsg(HWND hWndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult = nullptr);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Offers a queued message to PreTranslateMessage of its window and each parent up to the top.
  static BOOL WalkPreTranslateTree(MSG* pMsg);
  // The default handling of the message being dispatched now.
  LRESULT Default();
  static const MSG* GetCurrentMessage();
  int RunModalLoop(DWORD dwFlags = 0);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int nResult);

  // Window operations.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE) const;
  CWnd* GetDlgItem(int nID) const;
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  int SetDlgCtrlID(int nID) { return static_cast<int>(SetWindowLongPtrW(m_hWnd, GWLP_ID, nID)); }
  CWnd* GetParent() const;
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetTopWindow() const { return GetWindow(GW_CHILD); }
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const { return GetWindow(nFlag); }
  BOOL IsChild(const CWnd* pWnd) const { return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd); }
  DWORD GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
  BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  void SetWindowText(LPCWSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }
  void GetWindowText(CStringW& rString) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
  }
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) {
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
  }
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
  void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
  void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
  void ScreenToClient(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
  }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
  void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
  }
  BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
  void SetDlgItemText(int nID, LPCWSTR lpszString) { ::SetDlgItemTextW(m_hWnd, nID, lpszString); }
  int GetDlgItemText(int nID, CStringW& rString) const;
  void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
  UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }

  UINT m_nFlags = 0;
  WNDPROC m_pfnSuper = nullptr;  // the window procedure the object's window had before

 protected:
  DECLARE_MESSAGE_MAP()
  int m_nModalResult = 0;
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend struct QvFrameworkAccess;
};

template <auto F>
BOOL QvMsgThunks::Focus(CCmdTarget* p, QvMsgArgs& a) {
  static_assert(Is<F, void(CWnd*)>, "handler must be void (CWnd*)");
  (static_cast<C<F>*>(p)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(a.wParam)));
  return TRUE;
}

template <auto F>
BOOL QvMsgThunks::ContextMenu(CCmdTarget* p, QvMsgArgs& a) {
  static_assert(Is<F, void(CWnd*, CPoint)>, "handler must be void (CWnd*, CPoint)");
  // The point is in screen coordinates; (-1, -1) means the menu was asked for from the keyboard.
  (static_cast<C<F>*>(p)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(a.wParam)),
                              CPoint(static_cast<short>(LOWORD(a.lParam)), static_cast<short>(HIWORD(a.lParam))));
  return TRUE;
}

// The object that the next window made on this thread is attached to (and subclassed) before
// its first message.
void AfxHookWindowCreate(CWnd* pWnd);
void AfxUnhookWindowCreate();

// The framework's window procedure: every window with a permanent object is subclassed to it.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog procedure of the framework's dialogs.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the messages now in the thread's queue as the framework's loop does (PreTranslateMessage
// first), then its idle work; answers the number of messages dispatched.
int AfxPumpMessages();

// The framework object of class T for a window, while this lives: the window's own object when
// that is a T, else a T attached to the window here and detached again however the holder leaves
// (an object of the framework destroys the window it still holds when it goes). Empty when the
// handle names no window or the window's own object is of another class.
template <class T>
class QvWindowObject {
 public:
  explicit QvWindowObject(HWND window) {
    CWnd* own = CWnd::FromHandlePermanent(window);
    m_object = dynamic_cast<T*>(own);
    if (!own && ::IsWindow(window) && m_temporary.Attach(window)) m_object = &m_temporary;
  }
  ~QvWindowObject() {
    if (m_object == &m_temporary) m_temporary.Detach();
  }
  QvWindowObject(const QvWindowObject&) = delete;
  QvWindowObject& operator=(const QvWindowObject&) = delete;

  explicit operator bool() const { return m_object != nullptr; }
  T& operator*() const { return *m_object; }
  T* operator->() const { return m_object; }

 private:
  T m_temporary;
  T* m_object = nullptr;
};

// The per-window chain of message hooks: every window class of the control library holds a
// CCtlImplementSlots whose hooks are offered each message before and after the window's own
// handling, and shares one dispatch (CtlDispatchWndMsg) in its OnWndMsg.
#pragma once

#include "controls/CtlMessages.h"
#include "platform/Win.h"

class CCtlImplementSlots;

// The base of every hook.
class CCtlImplement {
 public:
  CCtlImplement(CWnd** ppOwnerRef, CCtlImplementSlots* pChain) : ppOwner(ppOwnerRef), pSlots(pChain) {}
  virtual ~CCtlImplement() = default;
  CCtlImplement(const CCtlImplement&) = delete;
  CCtlImplement& operator=(const CCtlImplement&) = delete;

  // Offered each message before the window's handling; TRUE when handled (the answer is what
  // was written through pResult). The base answers the four hook messages.
  virtual BOOL PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Offered each message after the window's handling; does nothing here.
  virtual void PostHandle(UINT msg, WPARAM wParam, LPARAM lParam, BOOL bHandled, LRESULT* pResult) {}
  // Sends the owner's current message (as the chain holds it now) to pTarget.
  virtual LRESULT ForwardMessage(CWnd* pTarget);
  virtual int GetKind() { return 0; }

  CWnd* Owner() const { return ppOwner ? *ppOwner : nullptr; }

  int bEnabled = 1;
  int nValue = 0;
  CWnd** ppOwner;
  CCtlImplementSlots* pSlots;
};

class CCtlImplementSlots : public CTypedPtrArray<CPtrArray, CCtlImplement*> {
 public:
  CCtlImplementSlots() = default;
  ~CCtlImplementSlots() override;  // deletes every hook
  CCtlImplementSlots(const CCtlImplementSlots&) = delete;
  CCtlImplementSlots& operator=(const CCtlImplementSlots&) = delete;

  // The enabled hooks in order until one handles the message.
  virtual BOOL PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Every enabled hook, whatever the handled flag.
  virtual void PostHandle(UINT msg, WPARAM wParam, LPARAM lParam, BOOL bHandled, LRESULT* pResult);

  // Appends the standard hooks: the child layout hook (bChild TRUE: the window is laid out by
  // its parent) or the parent layout hook (it lays out its children), then the context help.
  void AddStandard(BOOL bChild);

  CWnd* pOwner = nullptr;
  UINT nMsg = 0;
  WPARAM wCurParam = 0;
  LPARAM lCurParam = 0;
};

// What a library window that holds a chain offers generically (the fast dialog attaches layout
// hooks to its controls through it).
class CCtlChainHolder {
 public:
  virtual ~CCtlChainHolder() = default;
  virtual CCtlImplementSlots* CtlSlots() = 0;
};
// The chain of a library window; null for another window.
inline CCtlImplementSlots* CtlChainOf(CWnd* pWnd) {
  auto* holder = dynamic_cast<CCtlChainHolder*>(pWnd);
  return holder ? holder->CtlSlots() : nullptr;
}

// Writes one line to the standard error stream: the window, the message and what the exception
// says. A handler's failure is not lost although the window procedure answers on.
void CtlLogDispatchException(HWND hWnd, UINT message, const CException& e);

// The dispatch of one message by a library window that holds a chain: the hooks first, then
// the framework's handling of the window's base class and, when that did not handle it, the
// default window procedure; then the hooks again. Always handled towards the framework. A
// framework exception raised by a handler ends there (the answer is 0, and the exception is
// logged): none leaves the window procedure.
template <class Base>
BOOL CtlDispatchWndMsg(Base* self, CCtlImplementSlots& slots, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* pResult) {
  slots.nMsg = message;
  slots.wCurParam = wParam;
  slots.lCurParam = lParam;
  try {
    if (slots.PreHandle(message, wParam, lParam, pResult)) return TRUE;
    const BOOL handled = self->Base::OnWndMsg(message, wParam, lParam, pResult);
    if (!handled) *pResult = self->DefWindowProc(message, wParam, lParam);
    slots.PostHandle(message, wParam, lParam, handled, pResult);
  } catch (const CException& e) {
    CtlLogDispatchException(self->m_hWnd, message, e);
    *pResult = 0;
  }
  return TRUE;
}

// The hook chain, its base hook, and the data-change notice.
#include "controls/CtlImplement.h"

#include <cstdio>
#include <string>

// Offers a window's messages to its chain of hooks before and after the window's own handling, and
// sends or posts the data-change notice. In the first round a hook that answers TRUE ends the
// offer; the second round reaches each enabled hook. The base hook itself answers four messages
// about its enabled flag and value.
BOOL CCtlImplement::PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const bool mine = wParam == static_cast<WPARAM>(static_cast<INT_PTR>(GetKind()));
  switch (msg) {
    case WM_CTL_IMPLOFF: bEnabled = 0; return TRUE;
    case WM_CTL_IMPLON:
      if (mine) bEnabled = lParam != 0 ? 1 : 0;
      return TRUE;
    case WM_CTL_IMPLGET:
      if (mine && pResult) *pResult = nValue;
      return TRUE;
    case WM_CTL_IMPLSET:
      if (mine) nValue = static_cast<int>(static_cast<uint32_t>(lParam));
      return TRUE;
    default: return FALSE;
  }
}

LRESULT CCtlImplement::ForwardMessage(CWnd* pTarget) {
  if (!pTarget || !pSlots) return 0;
  // The dispatch stores these fields before it calls the hooks, so forwarding belongs inside a
  // hook's handling of a message.
  return pTarget->SendMessage(pSlots->nMsg, pSlots->wCurParam, pSlots->lCurParam);
}

CCtlImplementSlots::~CCtlImplementSlots() {
  // The chain owns its hooks, which must therefore be allocated with new; RemoveAll drops just the
  // pointers.
  for (INT_PTR i = 0; i < GetSize(); ++i) delete GetAt(i);
  RemoveAll();
}

BOOL CCtlImplementSlots::PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  for (INT_PTR i = 0; i < GetSize(); ++i) {
    CCtlImplement* hook = GetAt(i);
    if (hook && hook->bEnabled && hook->PreHandle(msg, wParam, lParam, pResult)) return TRUE;
  }
  return FALSE;
}

void CCtlImplementSlots::PostHandle(UINT msg, WPARAM wParam, LPARAM lParam, BOOL bHandled, LRESULT* pResult) {
  for (INT_PTR i = 0; i < GetSize(); ++i) {
    CCtlImplement* hook = GetAt(i);
    if (hook && hook->bEnabled) hook->PostHandle(msg, wParam, lParam, bHandled, pResult);
  }
}

BOOL CtlPostDataChanged(CWnd* pControl, WPARAM origin) {
  if (!pControl || !pControl->m_hWnd) return FALSE;
  HWND parent = ::GetParent(pControl->m_hWnd);
  if (!parent) return FALSE;
  // Posting lets the control finish its own handling first. The handle travels instead of the
  // object, which may be gone by then.
  return ::PostMessageW(parent, WM_CTL_DATACHANGED, origin, reinterpret_cast<LPARAM>(pControl->m_hWnd));
}

LRESULT CtlSendDataChanged(CWnd* pTarget, CWnd* pControl, WPARAM origin) {
  if (!pTarget || !pTarget->m_hWnd) return 0;
  return pTarget->SendMessage(WM_CTL_DATACHANGED, origin, reinterpret_cast<LPARAM>(pControl ? pControl->m_hWnd : nullptr));
}

// Null when no permanent object is attached to the handle, so callers must test the result.
CWnd* CtlDataChangedSource(LPARAM lParam) { return CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam)); }

void CtlLogDispatchException(HWND hWnd, UINT message, const CException& e) {
  WCHAR text[256] = {};
  const std::string what = e.GetErrorMessage(text, 256) ? CStringW(text).ToUtf8() : std::string(e.what());
  std::fprintf(stderr, "control library: window %p, message 0x%04x: exception ended the handling: %s\n",
               static_cast<void*>(hWnd), message, what.c_str());
}

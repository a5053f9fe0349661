// Window services of the control library.
#include "util/WindowHelpers.h"

#include <cstring>

BOOL IsKindOfByName(const CRuntimeClass* pClass, LPCSTR name) {
  if (!name) return FALSE;
  for (const CRuntimeClass* c = pClass; c; c = c->m_pBaseClass)
    if (c->m_lpszClassName && std::strcmp(c->m_lpszClassName, name) == 0) return TRUE;
  return FALSE;
}

void SendMessageToChildren(CWnd* pParent, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!pParent || !pParent->m_hWnd) return;
  // The next sibling is taken before the send, so a child that goes away on the message does
  // not end the walk.
  for (HWND child = ::GetWindow(pParent->m_hWnd, GW_CHILD); child;) {
    HWND next = ::GetWindow(child, GW_HWNDNEXT);
    ::SendMessageW(child, msg, wParam, lParam);
    child = next;
  }
}

void ShowEnableControl(BOOL show, BOOL enable, CWnd* control, CWnd* label) {
  for (CWnd* w : {control, label}) {
    if (!w || !w->m_hWnd) continue;
    w->ShowWindow(show ? SW_SHOW : SW_HIDE);
    w->EnableWindow(show && enable ? TRUE : FALSE);
  }
}

void CtlAttachDlgItem(CDataExchange* pDX, int nID, CWnd* pControl) {
  if (!pDX || !pControl || pControl->m_hWnd) return;
  HWND item = pDX->m_pDlgWnd ? ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nID) : nullptr;
  if (!item || !pControl->SubclassWindow(item)) AfxThrowNotSupportedException();
}

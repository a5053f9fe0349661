// Helpers the bound controls share.
#include "controls/CtlBound.h"

CStringW CtlWindowText(HWND hWnd) {
  CStringW text;
  if (CWnd* w = CWnd::FromHandle(hWnd)) w->GetWindowText(text);
  return text;
}

void CtlSetTextIfChanged(HWND hWnd, const CStringW& text) {
  if (CtlWindowText(hWnd).Compare(text) != 0) ::SetWindowTextW(hWnd, text);
}

BOOL CtlCreateSystemControl(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc, LPCWSTR className, LPCWSTR text,
                            DWORD dwExStyle, DWORD dwStyle, bool useOwnStyle) {
  const DWORD style = useOwnStyle ? dwStyle : dat.dwStyle;
  return dat.pWnd->CreateEx(dwExStyle, className, text ? text : u"", style, rc.left, rc.top, rc.right - rc.left,
                            rc.bottom - rc.top, pParent->m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(dat.nID)));
}

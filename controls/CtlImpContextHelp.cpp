// The context-help hook.
#include "controls/CtlImpContextHelp.h"

#include "controls/CtlFactory.h"

// Answers a right click with the help topic of the control under the mouse. PreHandle keeps the
// help id, which other windows read and set by message, and hands a context-menu request to
// ShowHelp. That asks the chosen window for its id and the page or dialog for the help file before
// it calls WinHelp. When ShowHelp gives FALSE, the message goes on to later hooks and the window's
// own handling.
BOOL CCtlImpContextHelp::PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (msg) {
    case WM_CONTEXTMENU: {
      CWnd* owner = Owner();
      const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return ShowHelp(owner ? owner->m_hWnd : nullptr, pt);
    }
    case WM_CTL_GETHELPID:
      if (pResult) *pResult = m_nHelpID;
      return TRUE;
    case WM_CTL_SETHELPID:
      m_nHelpID = static_cast<int>(static_cast<INT_PTR>(wParam));
      return TRUE;
    default: return CCtlImplement::PreHandle(msg, wParam, lParam, pResult);
  }
}

namespace {

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

}  // namespace

BOOL CCtlImpContextHelp::ShowHelp(HWND, CPoint ptScreen) {
  CWnd* owner = Owner();
  if (!owner || !owner->m_hWnd) return FALSE;
  // An edit shows its own context menu (cut, copy, paste).
  WCHAR cls[16] = {};
  ::GetClassNameW(owner->m_hWnd, cls, 16);
  // The first test follows the object's class chain and the second reads the window class, so an
  // edit wrapped in a plain CWnd is caught too.
  if (IsCtlKindOfName(owner, "CEdit") || CStringW(cls).CompareNoCase(u"Edit") == 0) return FALSE;

  const bool ownerIsDialog = owner->IsKindOf(RUNTIME_CLASS(CDialog));
  HWND target = owner->m_hWnd;
  if (ownerIsDialog) {
    // The innermost visible child under the point: a later child replaces the choice when it
    // lies inside it (a static inside its group box).
    HWND chosen = nullptr;
    RECT chosenRect{};
    for (HWND w = ::GetWindow(owner->m_hWnd, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
      if (!(::GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE)) continue;
      RECT r{};
      ::GetWindowRect(w, &r);
      if (!::PtInRect(&r, ptScreen)) continue;
      if (!chosen || Inside(r, chosenRect)) {
        chosen = w;
        chosenRect = r;
      }
    }
    // With no visible child under the point, the dialog itself is asked for its id.
    if (chosen) target = chosen;
  }
  const LRESULT helpID = ::SendMessageW(target, WM_CTL_GETHELPID, 0, 0);

  WCHAR file[1024] = {};
  HWND askFile = ownerIsDialog ? owner->m_hWnd : ::GetParent(owner->m_hWnd);
  if (askFile) ::SendMessageW(askFile, WM_CTL_GETHELPFILE, 1024, reinterpret_cast<LPARAM>(file));
  file[1023] = 0;
  if (helpID <= 0 || file[0] == 0) return FALSE;

  // WinHelp reads pairs of control id and help id up to a pair of zeros.
  const DWORD pairs[4] = {static_cast<DWORD>(::GetDlgCtrlID(target)), static_cast<DWORD>(helpID), 0, 0};
  ::WinHelpW(::GetParent(target), file, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pairs));
  return TRUE;
}

// The dialog rebar and its toolbar.
#include "controls/CtlDlgReBar.h"

#include "util/WindowHelpers.h"

// Puts a toolbar on a rebar inside a dialog and keeps its buttons' states current without a frame
// window. Each bar handles the idle update message itself and picks its own command target: the
// toolbar the nearest library dialog above it, the rebar its top-level window.
IMPLEMENT_DYNCREATE(CCtlDlgToolBar, CToolBar)
IMPLEMENT_DYNCREATE(CCtlDlgReBar, CReBar)

BEGIN_MESSAGE_MAP(CCtlDlgToolBar, CToolBar)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CCtlDlgReBar, CReBar)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

LRESULT CCtlDlgToolBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  // This handler does not call the base one, so it carries out a pending delayed hide or show
  // itself. Doing so before the visibility test lets a bar shown just now get its button states in
  // the same pass.
  if ((m_nStateFlags & delayHide) && IsWindowVisible()) {
    ShowWindow(SW_HIDE);
  } else if ((m_nStateFlags & delayShow) && !IsWindowVisible()) {
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  m_nStateFlags &= ~(delayHide | delayShow);
  if (!IsWindowVisible() || (m_pDockBar && !m_pDockBar->IsWindowVisible())) return 0;
  // The command states come from the nearest library dialog among the ancestors.
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
    // Ancestors without a permanent object give null and are passed over.
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (w && IsKindOfByName(w->GetRuntimeClass(), "CCtlDialog")) {
      OnUpdateCmdUI(w, static_cast<BOOL>(wParam));
      break;
    }
  }
  return 0;
}

LRESULT CCtlDlgReBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
  CControlBar::OnIdleUpdateCmdUI(wParam, lParam);
  // The bands against the application's main window: the top-level window holding the rebar.
  HWND root = ::GetAncestor(m_hWnd, GA_ROOT);
  if (CWnd* main = root ? CWnd::FromHandlePermanent(root) : nullptr) OnUpdateCmdUI(main, static_cast<BOOL>(wParam));
  return 0;
}

BOOL CCtlDlgReBar::Create(CWnd* pParent, UINT nID, LPCWSTR pszToolBar) {
  if (!CReBar::Create(pParent, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, nID))
    return FALSE;
  if (!pszToolBar) return TRUE;
  m_toolBar = std::make_unique<CCtlDlgToolBar>();
  if (!m_toolBar->CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR))
    return FALSE;
  m_toolBar->LoadToolBar(pszToolBar);
  m_toolBar->SetBarStyle(m_toolBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
  // The band is added once the buttons are loaded, so it can be sized from them. The gripper style
  // shows a grip even on a single band.
  AddBar(m_toolBar.get(), nullptr, nullptr, RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
  return TRUE;
}

BOOL CCtlDlgReBar::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT&) {
  auto* self = static_cast<CCtlDlgReBar*>(dat.pWnd);
  // The text id names the toolbar resource; 0 becomes a null name, which makes a rebar without a
  // toolbar.
  return self->Create(pParent, dat.nID, MAKEINTRESOURCEW(LOWORD(static_cast<UINT>(dat.nTextID))));
}

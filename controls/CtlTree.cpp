// The library's tree and list-view controls.
#include "controls/CtlTree.h"

namespace {

// The factory's creation of a tree or list view: the window with the descriptor's style, then an
// extended style of exactly the sunken client edge, whatever the creation gave it.
template <class Control>
BOOL CreateViewControl(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc, LPCWSTR className) {
  auto* self = static_cast<Control*>(dat.pWnd);
  self->val = dat.val;
  if (!CtlCreateSystemControl(pParent, dat, rc, className, u"")) return FALSE;
  SetWindowLongPtrW(self->m_hWnd, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  return TRUE;
}

}  // namespace

IMPLEMENT_DYNCREATE(CCtlTree, CTreeCtrl)
IMPLEMENT_DYNCREATE(CCtlList, CListCtrl)

BOOL CCtlTree::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  return CreateViewControl<CCtlTree>(pParent, dat, rc, WC_TREEVIEWW);
}

void CCtlTree::Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding) {
  val = binding;
  if (!m_hWnd) CtlAttachDlgItem(pDX, nID, this);
}

BOOL CCtlList::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  return CreateViewControl<CCtlList>(pParent, dat, rc, WC_LISTVIEWW);
}

void CCtlList::Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding) {
  val = binding;
  if (!m_hWnd) CtlAttachDlgItem(pDX, nID, this);
}

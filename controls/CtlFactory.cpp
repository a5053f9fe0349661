// The control factory and its class table.
#include "controls/CtlFactory.h"
#include "controls/CtlGridFactory.h"

#include <cctype>

#include "controls/CtlBitmap.h"
#include "controls/CtlButton.h"
#include "controls/CtlComboBox.h"
#include "controls/CtlDib.h"
#include "controls/CtlDlgReBar.h"
#include "controls/CtlListBox.h"
#include "controls/CtlTree.h"
#include "controls/CtlDialog.h"
#include "controls/CtlEdit.h"
#include "controls/CtlMessages.h"
#include "controls/CtlSlider.h"
#include "controls/CtlSpin.h"

SCtlCreateDat::SCtlCreateDat(CWnd* wnd, const CCtlVal& binding, DWORD style, UINT id, LONGLONG leftRef, int leftEdge,
                             int leftOffset, LONGLONG topRef, int topEdge, int topOffset, LONGLONG rightRef, int rightEdge,
                             int rightOffset, LONGLONG bottomRef, int bottomEdge, int bottomOffset, int textID, int helpID,
                             INT_PTR param0, INT_PTR param1, INT_PTR param2, INT_PTR param3, INT_PTR param4,
                             INT_PTR param5)
    : pWnd(wnd),
      val(binding),
      dwStyle(style),
      nID(id),
      edges{{leftRef, leftEdge, leftOffset},
            {topRef, topEdge, topOffset},
            {rightRef, rightEdge, rightOffset},
            {bottomRef, bottomEdge, bottomOffset}},
      nTextID(textID),
      nHelpID(helpID),
      aParam{param0, param1, param2, param3, param4, param5} {}

namespace {

// The grid stands above this library: it registers how its windows are made (every grid does,
// when it is constructed). Until then a grid row fails.
CtlFactoryCreateFn g_pfnCreateGrid = nullptr;
BOOL CreateGrid(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  return g_pfnCreateGrid ? g_pfnCreateGrid(pParent, dat, rc) : FALSE;
}

// In the order the classes are tested. A row without a function names a class that is
// recognised but cannot be made here; its creation fails.
const SCtlFactoryRow kFactoryRows[] = {
    {"CCtlBitmap", &CCtlBitmap::CtlCreate},
    {"CCtlButton", &CCtlButton::CtlCreate},
    {"CCtlCheckBox", &CCtlCheckBox::CtlCreate},
    {"CCtlComboBox", &CCtlComboBox::CtlCreate},
    {"CCtlDib", &CCtlDib::CtlCreate},
    {"CCtlDlgReBar", &CCtlDlgReBar::CtlCreate},
    {"CCtlEdit", &CCtlEdit::CtlCreate},
    {"CCtlEditHistory", &CCtlEditHistory::CtlCreate},
    {"CCtlGrid", &CreateGrid},
    {"CCtlList", &CCtlList::CtlCreate},
    {"CCtlListBox", &CCtlListBox::CtlCreate},
    {"CCtlPanel", &CCtlPanel::CtlCreate},
    {"CCtlProgress", &CCtlProgress::CtlCreate},
    // Derived from the grid, whose row comes first: never reached.
    {"CCtlPropertyGrid", &CreateGrid},
    {"CCtlRadioButton", &CCtlRadioButton::CtlCreate},
    {"CCtlRichEdit", &CCtlRichEdit::CtlCreate},
    {"CCtlScrollBar", &CCtlScrollBar::CtlCreate},
    {"CCtlSlider", &CCtlSlider::CtlCreate},
    {"CCtlSpin", &CCtlSpin::CtlCreate},
    {"CCtlStatic", &CCtlStatic::CtlCreate},
    {"CCtlTree", &CCtlTree::CtlCreate},
};

bool SameNameIgnoringCase(LPCSTR a, LPCSTR b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

}  // namespace

void CtlSetGridFactory(CtlFactoryCreateFn pfnCreate) { g_pfnCreateGrid = pfnCreate; }

const SCtlFactoryRow* CtlFactoryTable(size_t* pCount) {
  if (pCount) *pCount = sizeof(kFactoryRows) / sizeof(kFactoryRows[0]);
  return kFactoryRows;
}

BOOL IsCtlKindOfName(const CWnd* pWnd, LPCSTR className) {
  if (!pWnd || !className) return FALSE;
  for (const CRuntimeClass* c = pWnd->GetRuntimeClass(); c; c = c->m_pBaseClass)
    if (SameNameIgnoringCase(c->m_lpszClassName, className)) return TRUE;
  return FALSE;
}

BOOL IsCtlKindOf(const CWnd* pWnd, const CRuntimeClass* pClass) {
  return pClass ? IsCtlKindOfName(pWnd, pClass->m_lpszClassName) : FALSE;
}

CRect GetWindowRectInParent(CWnd* pWnd, CWnd* pRef) {
  CRect r;
  if (!pWnd || !pWnd->m_hWnd) return r;
  pWnd->GetWindowRect(&r);
  HWND ref = pRef ? pRef->m_hWnd : ::GetParent(pWnd->m_hWnd);
  if (ref) ::MapWindowPoints(nullptr, ref, reinterpret_cast<LPPOINT>(&r), 2);
  return r;
}

CStringW CtlLoadCaption(int nTextID) {
  CStringW text;
  if (nTextID > 0) text.LoadString(static_cast<UINT>(nTextID));
  return text;
}

BOOL CreateCtlControl(CWnd* pParent, SCtlCreateDat& dat) {
  if (!pParent || !pParent->m_hWnd || !dat.pWnd) return FALSE;
  const RECT rc{0, 0, 1, 1};
  size_t count = 0;
  const SCtlFactoryRow* rows = CtlFactoryTable(&count);
  BOOL created = FALSE;
  for (size_t i = 0; i < count; ++i) {
    if (!IsCtlKindOfName(dat.pWnd, rows[i].pszClassName)) continue;
    if (rows[i].pfnCreate) {
      // A framework exception while making the window (a missing resource, memory) is a
      // failed creation, not an exception through the caller's dialog code.
      try {
        created = rows[i].pfnCreate(pParent, dat, rc) && dat.pWnd->m_hWnd;
      } catch (const CException&) {
        // The creation hook may still name the object, and a half-made window gets nothing.
        AfxUnhookWindowCreate();
        if (dat.pWnd->m_hWnd) dat.pWnd->DestroyWindow();
        created = FALSE;
      }
    }
    break;
  }
  if (!created) return FALSE;
  dat.pWnd->SendMessage(WM_SETFONT, static_cast<WPARAM>(pParent->SendMessage(WM_GETFONT)), TRUE);
  dat.pWnd->SendMessage(WM_CTL_SETLAYOUT, 0, reinterpret_cast<LPARAM>(dat.edges));
  dat.pWnd->SendMessage(WM_CTL_SETHELPID, static_cast<WPARAM>(static_cast<INT_PTR>(dat.nHelpID)));
  return TRUE;
}

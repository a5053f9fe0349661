// The framework's list box and combo box.
#include "platform/framework/ListBoxCtrls.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace {

CStringW TextOf(const CWnd& control, UINT lengthMessage, UINT textMessage, int index) {
  CStringW text;
  const LRESULT n = control.SendMessage(lengthMessage, static_cast<WPARAM>(index));
  if (n < 0) return text;
  // A list without strings answers its item data in place of a text: leave room for it.
  LPWSTR buffer = text.GetBuffer(static_cast<int>(std::max<LRESULT>(n, sizeof(ULONG_PTR))) + 1);
  const LRESULT got = control.SendMessage(textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  text.ReleaseBuffer(got < 0 ? 0 : static_cast<int>(std::min(got, n)));
  return text;
}

}  // namespace

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CStringW& rString) const {
  rString = TextOf(*this, LB_GETTEXTLEN, LB_GETTEXT, nIndex);
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
  const LRESULT r = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
  bOutside = HIWORD(r) != 0;
  return LOWORD(r);
}

// A reflected owner-draw message goes to the control's own operation.
BOOL QvOwnerDrawControl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = TRUE;
  switch (lParam ? message : 0) {
    case WM_DRAWITEM: DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    case WM_MEASUREITEM: MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
    case WM_COMPAREITEM: result = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)); break;
    case WM_DELETEITEM: DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
    default: return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  }
  if (pResult) *pResult = result;
  return TRUE;
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CStringW& rString) const {
  rString = TextOf(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex);
}

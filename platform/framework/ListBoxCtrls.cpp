// The framework's list box and combo box.
#include "platform/framework/ListBoxCtrls.h"

#include <algorithm>

// Gives the two controls their class records, window creation and the operations that need more
// than one forwarded message. Both controls share two helpers, which take the differing parts as
// parameters: one turns an owner-draw message into a call on the control, the other fetches an
// item's text in two steps, length first and then characters. The class records name CWnd as the
// direct base, since the shared class between them declares no record of its own.
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace {

// Hands a reflected owner-draw message to the control's own operation; false for the others.
template <class Control>
BOOL OwnerDrawToControl(Control& control, UINT message, LPARAM lParam, LRESULT* pResult) {
  // Every operation below reads a structure through lParam, so a null one is left unhandled.
  if (!lParam) return FALSE;
  LRESULT result = 0;
  switch (message) {
    case WM_DRAWITEM: control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); result = TRUE; break;
    case WM_MEASUREITEM: control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); result = TRUE; break;
    // The comparison's own value is the answer, because the sender needs the sort order and not
    // just a sign that the message was handled.
    case WM_COMPAREITEM: result = control.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)); break;
    case WM_DELETEITEM: control.DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); result = TRUE; break;
    default: return FALSE;
  }
  if (pResult) *pResult = result;
  return TRUE;
}

// Returns an empty text when the index is refused. A text of 3 characters asks for max(3, 8) + 1 =
// 9 characters of buffer in a 64-bit build, the extra one being for the terminator.
CStringW TextOf(const CWnd& control, UINT lengthMessage, UINT textMessage, int index) {
  CStringW text;
  const LRESULT n = control.SendMessage(lengthMessage, static_cast<WPARAM>(index));
  if (n < 0) return text;
  // A list without strings answers its item data in place of a text: leave room for it.
  LPWSTR buffer = text.GetBuffer(static_cast<int>(std::max<LRESULT>(n, sizeof(ULONG_PTR))) + 1);
  const LRESULT got = control.SendMessage(textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  // The length is given explicitly, capped at the announced one, so the string never depends on
  // finding a terminator in the buffer; a failed fetch yields length 0.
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
  // Both coordinates are packed into 16 bits each, and the reply is packed too: the item index in
  // the low word and the outside flag in the high word.
  const LRESULT r = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
  bOutside = HIWORD(r) != 0;
  return LOWORD(r);
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (OwnerDrawToControl(*this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CStringW& rString) const {
  rString = TextOf(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex);
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (OwnerDrawToControl(*this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

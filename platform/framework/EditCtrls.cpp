// The framework's button, static, edit and rich edit wrappers.
#include "platform/framework/EditCtrls.h"

#include <algorithm>
#include <vector>

// Creates the button, static, edit and rich edit windows and holds the calls too long for the
// header. Each Create passes its window class name to CWnd::Create. For buttons and statics,
// OnChildNotify looks for a message map entry for the reflected message, and DrawReflected then
// chooses between DrawItem and CWnd's own handling. The edit functions convert between message
// parameters and plain integers, points and buffers.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

namespace {

// The parent's WM_DRAWITEM, reflected to an owner-drawn control, goes to its DrawItem unless
// the control's class maps the reflected message itself. TRUE when DrawItem took it.
template <class Control>
BOOL DrawReflected(Control* control, bool mapped, UINT message, LPARAM lParam, LRESULT* pResult) {
  // FALSE here sends the caller on to CWnd::OnChildNotify, which is how a mapped handler takes
  // precedence over DrawItem.
  if (message != WM_DRAWITEM || mapped || !lParam) return FALSE;
  control->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (pResult) *pResult = TRUE;
  return TRUE;
}

}  // namespace

BOOL CButton::Create(LPCWSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Reflected messages are looked up at their number plus WM_REFLECT_BASE, so they can't be
  // confused with the same message sent to the button itself.
  const bool mapped = FindMessageEntry(QV_MSG_REFLECT, WM_REFLECT_BASE + message, 0, 0) != nullptr;
  return DrawReflected(this, mapped, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CStatic::Create(LPCWSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"Static", lpszText, dwStyle, rect, pParentWnd, nID);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const bool mapped = FindMessageEntry(QV_MSG_REFLECT, WM_REFLECT_BASE + message, 0, 0) != nullptr;
  return DrawReflected(this, mapped, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"Edit", nullptr, dwStyle, rect, pParentWnd, nID);
}

// The control writes both positions through the pointers as full DWORDs, so they aren't cut to 16
// bits as in the packed GetSel.
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  DWORD start = 0, end = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  nStartChar = static_cast<int>(start);
  nEndChar = static_cast<int>(end);
}

// EM_SETSEL doesn't scroll, so bringing the caret into view takes a second message. Start 0 with
// end -1 selects all the text.
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), static_cast<LPARAM>(nEndChar));
  if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}

int CEdit::GetLine(int nIndex, LPWSTR lpszBuffer, int nMaxLength) const {
  if (!lpszBuffer || nMaxLength <= 0) return 0;
  // EM_GETLINE takes its room in the buffer's first unit, so it needs at least one.
  std::vector<WCHAR> room(static_cast<size_t>(std::max(nMaxLength, 1)));
  // The size has to fit one 16-bit unit: a nMaxLength of 70000 is passed as 65535.
  room[0] = static_cast<WCHAR>(std::min(nMaxLength, 0xFFFF));
  const int n = static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(room.data())));
  // Copies just the characters received, so the rest of the caller's buffer keeps its contents,
  // the unit holding the size never shows up there, and an empty line changes nothing.
  std::copy_n(room.data(), n, lpszBuffer);
  return n;
}

int CEdit::GetLine(int nIndex, LPWSTR lpszBuffer) const {
  return lpszBuffer ? static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)))
                    : 0;
}

CPoint CEdit::PosFromChar(UINT nChar) const {
  const LRESULT r = SendMessage(EM_POSFROMCHAR, nChar);
  // The coordinates are signed, since a character scrolled out of view can lie left of or above
  // the client area: a low word of 0xFFF6 means x = -10.
  return CPoint(static_cast<short>(LOWORD(r)), static_cast<short>(HIWORD(r)));
}

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(RICHEDIT_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
  CHARRANGE cr{};
  GetSel(cr);
  nStartChar = cr.cpMin;
  nEndChar = cr.cpMax;
}

// Positions go in a CHARRANGE, whose end is exclusive: 2 and 5 select three characters, 0 and -1
// everything.
int CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
  CHARRANGE cr{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
  return SetSel(cr);
}

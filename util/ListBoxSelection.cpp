// The remembered selection of a list box.
#include "util/ListBoxSelection.h"

#include <vector>

namespace {

// An owner-drawn list keeps texts only with LBS_HASSTRINGS; without them, the "text" is item
// data, and the selection is known by data and index alone.
bool KeepsTexts(CWnd* list) {
  const DWORD style = list->GetStyle();
  return !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
}

}  // namespace

void CListBoxSelection::Save() {
  m_nIndex = -1;
  m_strText.Empty();
  m_nItemData = 0;
  if (!m_pListBox || !m_pListBox->m_hWnd) return;
  const LRESULT sel = m_pListBox->SendMessage(LB_GETCURSEL);
  if (sel < 0) return;
  m_nIndex = static_cast<int>(sel);
  if (KeepsTexts(m_pListBox)) {
    const LRESULT len = m_pListBox->SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(sel));
    if (len >= 0) {
      std::vector<WCHAR> text(static_cast<size_t>(len) + 1, 0);
      m_pListBox->SendMessage(LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text.data()));
      m_strText = text.data();
    }
  }
  m_nItemData = m_pListBox->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(sel));
}

void CListBoxSelection::Restore(BOOL bSelectOne) {
  if (!m_pListBox || !m_pListBox->m_hWnd) return;
  CWnd& list = *m_pListBox;
  list.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(-1));
  const LRESULT count = list.SendMessage(LB_GETCOUNT);
  if (m_nIndex >= 0) {
    // The first item that begins with the saved text (letter case ignored); an empty text would
    // match the first item whatever it is, so it matches nothing.
    LRESULT found = LB_ERR;
    if (!m_strText.IsEmpty() && KeepsTexts(m_pListBox))
      found = list.SendMessage(LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_strText.GetString()));
    for (LRESULT i = 0; found < 0 && m_nItemData != 0 && i < count; ++i)
      if (list.SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)) == m_nItemData) found = i;
    if (found < 0 && m_nIndex < count) found = m_nIndex;
    if (found >= 0) list.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(found));
  }
  if (bSelectOne && list.SendMessage(LB_GETCURSEL) < 0 && count > 0)
    list.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(m_nIndex < count ? 0 : count - 1));
}

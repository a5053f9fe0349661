// The remembered selection of a list box.
#include "util/ListBoxSelection.h"

#include <vector>

void CListBoxSelection::Save() {
  m_nIndex = -1;
  m_strText.Empty();
  m_nItemData = 0;
  if (!m_pListBox || !m_pListBox->m_hWnd) return;
  const LRESULT sel = m_pListBox->SendMessage(LB_GETCURSEL);
  if (sel < 0) return;
  m_nIndex = static_cast<int>(sel);
  const LRESULT len = m_pListBox->SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(sel));
  if (len >= 0) {
    std::vector<WCHAR> text(static_cast<size_t>(len) + 1, 0);
    m_pListBox->SendMessage(LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text.data()));
    m_strText = text.data();
  }
  m_nItemData = m_pListBox->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(sel));
}

void CListBoxSelection::Restore(BOOL bSelectOne) {
  if (!m_pListBox || !m_pListBox->m_hWnd) return;
  const LRESULT count = m_pListBox->SendMessage(LB_GETCOUNT);
  LRESULT found = LB_ERR;
  if (m_nIndex >= 0) {
    if (!m_strText.IsEmpty())
      found = m_pListBox->SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(m_strText.GetString()));
    for (LRESULT i = 0; found < 0 && i < count; ++i)
      if (m_pListBox->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)) == m_nItemData) found = i;
    if (found < 0 && m_nIndex < count) found = m_nIndex;
  }
  if (found >= 0) m_pListBox->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(found));
  if (bSelectOne && m_pListBox->SendMessage(LB_GETCURSEL) < 0 && count > 0) m_pListBox->SendMessage(LB_SETCURSEL, 0);
}

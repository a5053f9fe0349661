// The remembered selection of a list box (index, text, item data), put back after the list was
// refilled.
#pragma once

#include "platform/Win.h"

class CListBoxSelection {
 public:
  explicit CListBoxSelection(CWnd* pListBox) : m_pListBox(pListBox) {}
  void Save();
  // Selects by the saved text, else by the saved item data, else by the saved index; with
  // bSelectOne, selects the first entry when still nothing is selected.
  void Restore(BOOL bSelectOne);

  int m_nIndex = -1;
  CStringW m_strText;
  LPARAM m_nItemData = 0;

 private:
  CWnd* m_pListBox;
};

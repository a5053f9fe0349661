// The remembered selection of a list box (index, text, item data), put back after the list was
// refilled.
#pragma once

#include "platform/Win.h"

class CListBoxSelection {
 public:
  explicit CListBoxSelection(CWnd* pListBox) : m_pListBox(pListBox) {}
  void Save();
  // Clears the selection, then selects the first item that begins with the saved text (case
  // ignored), else the first with the saved item data (when there was any), else the saved
  // index. With bSelectOne, when still nothing is selected: the first item, or the last when
  // the list is now shorter than the saved index.
  void Restore(BOOL bSelectOne);

  int m_nIndex = -1;
  CStringW m_strText;
  LPARAM m_nItemData = 0;

 private:
  CWnd* m_pListBox;
};

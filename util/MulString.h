// An ordered list of wide strings kept end to end in one growing buffer: split from one text at
// a separator, loaded from a string resource whose first character is its separator, or built
// item by item.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Win.h"

class CMulString : public CObject {
  DECLARE_DYNAMIC(CMulString)

 public:
  CMulString();
  // separator >= 0: its low 16 bits are the separator; < 0: the text's first character is.
  CMulString(LPCWSTR text, int separator);
  CMulString(UINT stringId, HINSTANCE module);
  ~CMulString() override;
  CMulString(const CMulString& other);
  CMulString& operator=(const CMulString& other);

  void SetText(LPCWSTR text, int separator);
  BOOL LoadString(UINT stringId, HINSTANCE module);
  // Appends count characters of text (count < 0: up to its NUL). The text may lie in this
  // list's own buffer.
  void Add(LPCWSTR text, int64_t count = -1);
  // Item index, NUL-terminated, valid until the list changes. The index must be below the count.
  LPCWSTR GetAt(int index) const { return m_items[index]; }
  int64_t GetItemLength(int index) const { return m_lengths[index]; }
  int GetCount() const { return m_count; }
  void Clear();
  void Copy(const CMulString& other);
  // The string-resource form: the separator before every item.
  CStringW Join(WCHAR separator) const;
  // Fills a list box or combo box (LB_ADDSTRING / CB_ADDSTRING), emptying it first when asked.
  BOOL FillListBox(HWND listBox, BOOL emptyFirst) const;
  BOOL FillComboBox(HWND comboBox, BOOL emptyFirst) const;

  uint64_t Capacity() const { return m_capacity; }
  int TableCapacity() const { return m_tableCapacity; }

 private:
  void GrowBuffer(uint64_t needed);
  void GrowTables(int needed);

  std::unique_ptr<WCHAR[]> m_buffer;
  uint64_t m_used = 0;
  uint64_t m_capacity = 0;
  std::unique_ptr<WCHAR*[]> m_items;
  std::unique_ptr<int64_t[]> m_lengths;
  int m_count = 0;
  int m_tableCapacity = 0;
};

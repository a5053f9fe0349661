// Build-date text, kind tests by name and window helpers.
#include "util/WindowHelpers.h"

#include <cstring>
#include <ctime>
#include <vector>

BOOL ParseDateText(LONGLONG* time, LPCWSTR text) {
  static const char16_t* const kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                            u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!time || !text) return FALSE;
  WCHAR word[32] = {};
  int day = 0, year = 0;
  if (swscanf(text, u"%31s %i %i", word, &day, &year) != 3) return FALSE;
  int month = 0;
  for (int i = 0; i < 12 && !month; ++i)
    if (CStringW(word).CompareNoCase(kMonths[i]) == 0) month = i + 1;
  if (!month || year < 1970 || year > 3000 || day < 1 || day > kDays[month - 1]) return FALSE;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return FALSE;
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_isdst = -1;
  *time = QvLocalTmToUnix(local);
  return TRUE;
}

BOOL IsKindOfByName(const CRuntimeClass* pClass, LPCSTR name) {
  if (!name) return FALSE;
  for (; pClass; pClass = pClass->m_pBaseClass)
    if (pClass->m_lpszClassName && std::strcmp(pClass->m_lpszClassName, name) == 0) return TRUE;
  return FALSE;
}

void SendMessageToChildren(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
  for (HWND child : children)
    if (IsWindow(child)) SendMessageW(child, message, wParam, lParam);
}

void ShowEnableControl(BOOL show, BOOL enable, HWND control, HWND label) {
  for (HWND window : {label, control}) {
    if (!window) continue;
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    EnableWindow(window, show && enable);
  }
}

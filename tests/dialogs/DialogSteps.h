// What a user does to a dialog in the dialog tests, and its picture: a click on a control, text
// typed into an edit and left, whether a control is shown and enabled, and the picture of a
// window written where QV_UI_PICTURES names (nothing without it).
#pragma once

#include <cstdlib>
#include <string>

#include "controls/CtlMessages.h"
#include "platform/Win.h"

namespace dlgtest {

inline void Click(CWnd* dlg, int id) { QvInjectClick(dlg->GetDlgItem(id)->m_hWnd); }
inline bool Shown(CWnd* dlg, int id) { return (dlg->GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; }
inline bool Enabled(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
// The edit's text as a user leaves it: set, marked modified, stored into its binding.
inline CWnd* Type(CWnd* dlg, int id, const char16_t* text) {
  CWnd* edit = dlg->GetDlgItem(id);
  edit->SetWindowText(text);
  edit->SendMessage(EM_SETMODIFY, TRUE, 0);
  edit->SendMessage(WM_CTL_STORE, 0, 0);
  return edit;
}
inline CStringW Text(CWnd* dlg, int id) {
  CStringW text;
  dlg->GetDlgItem(id)->GetWindowText(text);
  return text;
}
inline void Picture(CWnd* w, const char* name) {
  if (const char* d = std::getenv("QV_UI_PICTURES")) QvRenderWindow(w->m_hWnd, (std::string(d) + "/" + name).c_str());
}

}  // namespace dlgtest

// Context help of a library window: a right click shows the help topic of the control under
// the mouse (the help id the factory gave it) from the help file the page or dialog names.
#pragma once

#include "controls/CtlImplement.h"

class CCtlImpContextHelp : public CCtlImplement {
 public:
  using CCtlImplement::CCtlImplement;
  BOOL PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // Shows the help of the control at the screen point; FALSE (the window's own context menu
  // then runs) for an edit, a target without a positive help id, or no help file.
  virtual BOOL ShowHelp(HWND hWnd, CPoint ptScreen);

  int m_nHelpID = 0;
};

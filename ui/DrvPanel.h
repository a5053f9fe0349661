// The base of every setting panel of the driver: a library panel that keeps the device, creates
// its children disabled on a read-only device and answers the font query with the library's
// dialog font.
#pragma once

#include <initializer_list>

#include "controls/CtlDialog.h"
#include "platform/Win.h"

class CDev;

class CDrvPanel : public CCtlPanel {
  DECLARE_DYNAMIC(CDrvPanel)

 public:
  explicit CDrvPanel(CDev* device);

  // The child, disabled when the device is read-only, created with the panel as parent.
  [[nodiscard]] BOOL AddControl(SCtlCreateDat& dat);
  // Each child of the table in order; one that cannot be made leaves the others made, and the
  // answer is FALSE.
  template <size_t N>
  [[nodiscard]] BOOL AddControls(SCtlCreateDat (&dats)[N]) {
    return CtlMakeEach(dats, [this](SCtlCreateDat& dat) { return AddControl(dat); });
  }
  // The panel's child id for an offset (main control +1, label +2, further controls +3 to +5).
  UINT ChildId(int offset) const { return static_cast<UINT>(m_nControlID + offset); }

  // Shows or hides the control and its label together; never enables on a read-only device.
  virtual void EnableControl(BOOL show, BOOL enable, CWnd* control, CWnd* label);
  // Enables each listed child that is disabled (the list may end with 0), and the panel itself
  // first when it is disabled.
  virtual void ForceEnableControls(std::initializer_list<int> ids);

  CDev* GetDevice() const { return m_pDevice; }
  // FALSE when the panel could not make one of its children (the others are made).
  BOOL ControlsMade() const { return m_bControlsMade; }

 protected:
  CDev* m_pDevice;  // not owned
  BOOL m_bControlsMade = TRUE;  // set by each panel's OnInitDialog

  LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

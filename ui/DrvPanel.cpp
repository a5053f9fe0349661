// The driver's panel base.
#include "ui/DrvPanel.h"

#include "driver/Dev.h"
#include "util/LibraryFont.h"
#include "util/WindowHelpers.h"

// Carries the device's read-only state to a panel's children, both when they are created and when
// they are later enabled; a null device counts as writable.
IMPLEMENT_DYNAMIC(CDrvPanel, CCtlPanel)

BEGIN_MESSAGE_MAP(CDrvPanel, CCtlPanel)
  ON_MESSAGE(WM_GETFONT, OnGetFont)
END_MESSAGE_MAP()

CDrvPanel::CDrvPanel(CDev* device) : m_pDevice(device) {}

BOOL CDrvPanel::AddControl(SCtlCreateDat& dat) {
  if (m_pDevice && m_pDevice->bReadOnly) dat.dwStyle |= WS_DISABLED;
  return CreateControl(dat);
}

void CDrvPanel::EnableControl(BOOL show, BOOL enable, CWnd* control, CWnd* label) {
  ShowEnableControl(show, m_pDevice && m_pDevice->bReadOnly ? FALSE : enable, control, label);
}

// Does not look at bReadOnly, so the listed children become usable on a read-only device too.
void CDrvPanel::ForceEnableControls(std::initializer_list<int> ids) { EnableDlgItems(this, ids); }

LRESULT CDrvPanel::OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(GetLibraryFontHandle()); }

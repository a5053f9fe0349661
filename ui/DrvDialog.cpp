// The driver's dialog bases.
#include "ui/DrvDialog.h"

#include "controls/CtlMessages.h"
#include "driver/Dev.h"
#include "ui/DrvLayout.h"
#include "util/LibraryFont.h"
#include "util/WindowHelpers.h"

// Carries a dialog from its modal start to its finished controls: DoModal insists on a parent
// window, then OnInitDialog has CreateControls make the children, sends a size message and hands
// over to the library base. AddControl and EnableControl both consult the device's read-only flag,
// which ForceEnableControls leaves aside. CDrvFastDialog differs in queuing descriptors beforehand
// and creating them all in that one step.
IMPLEMENT_DYNAMIC(CDrvDialog, CCtlDialog)
IMPLEMENT_DYNAMIC(CDrvFastDialog, CDrvDialog)

void DrvCopyHelpFilePath(CDev* device, WPARAM capacity, LPARAM buffer) {
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  if (!out || capacity == 0) return;
  // Written first, so a missing device or a path that is too long leaves an empty text.
  out[0] = 0;
  if (!device) return;
  CStringW path;
  device->GetHelpFilePath(path);
  const size_t length = static_cast<size_t>(path.GetLength());
  // The terminating null counts too: a path of 259 characters needs a capacity of 260.
  if (length + 1 > capacity) return;
  for (size_t i = 0; i < length; ++i) out[i] = path[static_cast<int>(i)];
  out[length] = 0;
}

CStringW DrvFirstFreeName(UINT formatId, int count, const std::function<bool(const CStringW&)>& taken) {
  CStringW format;
  format.LoadString(formatId);
  CStringW name;
  // With two names in use, numbers 1 to 3 are tried. Should `taken` refuse them all, the last one
  // tried is returned.
  for (int n = 1; n <= count + 1; ++n) {
    name.Format(format.GetString(), n);
    if (!taken(name)) break;
  }
  return name;
}

BEGIN_MESSAGE_MAP(CDrvDialog, CCtlDialog)
  ON_MESSAGE(WM_CTL_GETHELPFILE, OnGetHelpFile)
  ON_MESSAGE(WM_GETFONT, OnGetFont)
END_MESSAGE_MAP()

CDrvDialog::CDrvDialog(CDev* device, DWORD dwStyle, CSize size, UINT nTitleID, CWnd* pParent)
    : CCtlDialog(dwStyle, size, nTitleID, pParent), m_pDevice(device) {}

BOOL CDrvDialog::AddControl(SCtlCreateDat& dat) {
  if (m_pDevice && m_pDevice->bReadOnly) dat.dwStyle |= WS_DISABLED;
  return CreateControl(dat);
}

INT_PTR CDrvDialog::DoModal() {
  if (!m_pParentWnd || !m_pParentWnd->m_hWnd) return -1;
  return CCtlDialog::DoModal();
}

BOOL CDrvDialog::OnInitDialog() {
  m_slots.AddStandard(FALSE);
  m_bControlsMade = CreateControls();
  CRect client;
  GetClientRect(&client);
  // Sent by hand after the controls exist, so the size handling runs with them in place.
  SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width(), client.Height()));
  return CCtlDialog::OnInitDialog();
}

void CDrvDialog::OnBeforeLoad() {
  if (m_pDevice) m_pDevice->ValidateDevMode();
  CCtlDialog::OnBeforeLoad();
}

void CDrvDialog::OnDataChanged(CWnd* pSender) {
  CCtlDialog::OnDataChanged(pSender);
  LoadControls();
}

BOOL CDrvDialog::CreateControls() { return TRUE; }

void CDrvDialog::EnableControl(BOOL show, BOOL enable, CWnd* control, CWnd* label) {
  ShowEnableControl(show, m_pDevice && m_pDevice->bReadOnly ? FALSE : enable, control, label);
}

void CDrvDialog::ForceEnableControls(std::initializer_list<int> ids) { EnableDlgItems(this, ids); }

LRESULT CDrvDialog::OnGetHelpFile(WPARAM wParam, LPARAM lParam) {
  DrvCopyHelpFilePath(m_pDevice, wParam, lParam);
  return 0;
}

LRESULT CDrvDialog::OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(GetLibraryFontHandle()); }

// ---- CDrvFastDialog ----

CDrvFastDialog::CDrvFastDialog(CDev* device, CSize size, UINT nTitleID, CWnd* pParent)
    : CDrvDialog(device, drvlayout::kDrvDialogStyle, size, nTitleID, pParent) {}

BOOL CDrvFastDialog::CreateControls() {
  BOOL made = TRUE;
  static const char* const kLaidOut[] = {"CCtlButton", "CCtlEdit", "CCtlRadioButton", "CCtlStatic"};
  for (SCtlCreateDat& dat : m_controls) {
    for (const char* name : kLaidOut) {
      if (!IsCtlKindOfName(dat.pWnd, name)) continue;
      if (CCtlImplementSlots* chain = CtlChainOf(dat.pWnd)) chain->AddStandard(TRUE);
      // Stops at the first match, so a control that is a kind of several listed classes gets the
      // hooks once.
      break;
    }
    // The class name is needed: this class's own AddControl hides the base's and would append to
    // m_controls while the loop walks it, creating nothing.
    made = CDrvDialog::AddControl(dat) && made;
  }
  return made;
}

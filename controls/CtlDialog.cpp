// The dialog, fast dialog, property page and panel bases.
#include "controls/CtlDialog.h"

#include <cstring>

#include "controls/CtlImpDynLocation.h"
#include "controls/CtlEdit.h"
#include "controls/CtlMessages.h"
#include "resources/ResourceIds.h"
#include "util/DialogUnits.h"
#include "util/MsgBox.h"
#include "util/WindowHelpers.h"

// Runs the life of a dialog, page or panel: the template is filled in memory or taken from a
// resource, the window is created, and OnInitDialog loads the bound controls once they exist.
// Loads and stores travel down through WM_CTL_LOAD and WM_CTL_STORE, with panels handing them on
// to their own children. Change notices climb from a panel to its parent, and a dialog or page
// spreads them to its other panels, with m_bInNotice stopping the echo. Leaving by OK or by
// switching pages first stores the focused control and then looks for a refused number edit.
IMPLEMENT_DYNAMIC(CCtlDialog, CDialog)
IMPLEMENT_DYNAMIC(CCtlFastDialog, CCtlDialog)
IMPLEMENT_DYNAMIC(CCtlPropertyPage, CPropertyPage)
IMPLEMENT_DYNAMIC(CCtlPanel, CDialog)

void InitCtlDlgTemplate(SCtlDlgTemplate& t, DWORD dwStyle, CSize size) {
  // Clearing everything also sets the item count to 0 and the menu, class and title words to 0,
  // which stand for no menu, the standard dialog class and an empty title.
  t = SCtlDlgTemplate{};
  // DS_SETFONT makes the system read the point size and face name behind the title; without it
  // both would be ignored.
  t.header.style = dwStyle | DS_SETFONT;
  t.header.cx = static_cast<short>(size.cx);
  t.header.cy = static_cast<short>(size.cy);
  t.pointSize = 8;
  static const char16_t kFace[] = u"MS Shell Dlg";
  std::memcpy(t.faceName, kFace, sizeof(kFace));
}

namespace {

// The bodies the three bases share.

}  // namespace

// With wParam 0 a bound control uses its own binding.
void CtlSendToChildren(CWnd* pParent, UINT msg) { SendMessageToChildren(pParent, msg, 0, 0); }

void CtlMakeArialFont(CWnd* self, HFONT& arial) {
  // A second call starts from the Arial font made before, so size and the other attributes carry
  // over.
  HFONT base = arial ? arial : reinterpret_cast<HFONT>(self->SendMessage(WM_GETFONT));
  if (!base) return;
  LOGFONTW lf{};
  if (!::GetObjectW(base, sizeof(lf), &lf)) return;
  lf.lfWeight = FW_NORMAL;
  static const char16_t kArial[] = u"Arial";
  std::memset(lf.lfFaceName, 0, sizeof(lf.lfFaceName));
  std::memcpy(lf.lfFaceName, kArial, sizeof(kArial));
  HFONT made = ::CreateFontIndirectW(&lf);
  if (!made) return;
  HFONT previous = arial;
  arial = made;
  // The window must have the new font before the old one is deleted, or it would be left drawing
  // with a dead handle. A font that came from WM_GETFONT is not deleted, as only the one held in
  // arial belongs to the caller.
  self->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  if (previous) ::DeleteObject(previous);
}

namespace {

// A dialog's or page's handling of a change notice: its own reaction, then the notice to
// every child dialog (the panels) but the sender. The flag drops the notices the panels send
// back while this runs.
template <class Self>
LRESULT PassNoticeDown(Self* self, LPARAM lParam) {
  // A panel answers a notice by sending it to its parent again; without this test the two would
  // call each other endlessly.
  if (self->m_bInNotice) return 0;
  self->m_bInNotice = 1;
  self->OnDataChanged(CtlDataChangedSource(lParam));
  const HWND sender = reinterpret_cast<HWND>(lParam);
  for (HWND child = ::GetWindow(self->m_hWnd, GW_CHILD); child;) {
    // Fetched before the message goes out, since the child's handler may destroy or move its
    // window.
    HWND next = ::GetWindow(child, GW_HWNDNEXT);
    CWnd* object = CWnd::FromHandlePermanent(child);
    if (child != sender && object && object->IsKindOf(RUNTIME_CLASS(CDialog)))
      ::SendMessageW(child, WM_CTL_DATACHANGED, 0, lParam);
    child = next;
  }
  self->m_bInNotice = 0;
  return 0;
}

// Enter ends a dialog without moving the focus, so the focused control has not stored what was
// typed into it yet: it (and each library window between it and the dialog) stores now.
void StoreFocusedControl(CWnd* self) {
  HWND focus = ::GetFocus();
  if (!focus || !self->m_hWnd || !::IsChild(self->m_hWnd, focus)) return;
  // Goes from the inside out. For an edit inside a panel the edit stores first, then the panel
  // stores all its children; windows without a permanent framework object, such as the inner edit
  // of a combo, are passed over.
  for (HWND w = focus; w && w != self->m_hWnd; w = ::GetParent(w))
    if (CWnd::FromHandlePermanent(w)) ::SendMessageW(w, WM_CTL_STORE, 0, 0);
}

}  // namespace

// ---- CCtlDialog ----

BEGIN_MESSAGE_MAP(CCtlDialog, CDialog)
  ON_MESSAGE(WM_GETMINMAXINFO, OnGetMinMaxInfo)
  ON_MESSAGE(WM_CTL_DATACHANGED, OnCtlDataChanged)
END_MESSAGE_MAP()

CCtlDialog::CCtlDialog() { m_slots.pOwner = this; }
CCtlDialog::CCtlDialog(LPCWSTR lpszTemplateName, CWnd* pParent) : CCtlWindowBase(lpszTemplateName, pParent) {
  m_slots.pOwner = this;
}
CCtlDialog::CCtlDialog(UINT nIDTemplate, CWnd* pParent) : CCtlWindowBase(nIDTemplate, pParent) { m_slots.pOwner = this; }
// InitModalIndirect keeps only the pointer and the template is read when the dialog is run, which
// is why it lives in a member. The title is kept apart because the template's own is empty.
CCtlDialog::CCtlDialog(DWORD dwStyle, CSize size, LPCWSTR title, CWnd* pParent) {
  m_slots.pOwner = this;
  InitCtlDlgTemplate(m_template, dwStyle, size);
  m_strTitle = title ? title : u"";
  InitModalIndirect(&m_template.header, pParent);
}
CCtlDialog::CCtlDialog(DWORD dwStyle, CSize size, UINT nTitleID, CWnd* pParent)
    : CCtlDialog(dwStyle, size, CtlLoadCaption(static_cast<int>(nTitleID)), pParent) {}

BOOL CCtlDialog::Create(DWORD dwStyle, CSize size, LPCWSTR title, CWnd* pParent) {
  InitCtlDlgTemplate(m_template, dwStyle, size);
  // Has to be set before CreateIndirect, which runs OnInitDialog before it returns.
  m_strTitle = title ? title : u"";
  return CreateIndirect(&m_template.header, pParent);
}

BOOL CCtlDialog::Create(DWORD dwStyle, CSize size, UINT nTitleID, CWnd* pParent) {
  return Create(dwStyle, size, CtlLoadCaption(static_cast<int>(nTitleID)), pParent);
}

// The base call comes before the load because its data exchange attaches the control objects to
// their windows. A derived class that creates controls has to do so before calling this, or load
// them itself.
BOOL CCtlDialog::OnInitDialog() {
  if (!m_strTitle.IsEmpty()) SetWindowText(m_strTitle);
  const BOOL result = CDialog::OnInitDialog();
  LoadControls();
  return result;
}

BOOL CCtlDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDOK) {
    // The store comes before the search, so that text typed just before Enter is judged as well.
    StoreFocusedControl(this);
    // A number edit whose value was refused keeps the dialog open: the user is told why and put
    // back into the edit; the dialog's own OK is not reached.
    if (CCtlEdit* edit = CtlFindRefusedEdit(m_hWnd)) {
      CtlReportRefusedEdit(edit);
      return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CCtlDialog::OnGetMinMaxInfo(WPARAM, LPARAM lParam) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  if (!info) return 0;
  // The limit applies to the whole window including frame and caption, not to the client area.
  RECT r{0, 0, m_nMinWidth, m_nMinHeight};
  DialogUnitsToPixels(this, &r);
  info->ptMinTrackSize = POINT{r.right - r.left, r.bottom - r.top};
  return 0;
}

LRESULT CCtlDialog::OnCtlDataChanged(WPARAM, LPARAM lParam) { return PassNoticeDown(this, lParam); }

// ---- CCtlFastDialog ----

CCtlFastDialog::CCtlFastDialog(CSize size, UINT nTitleID, CWnd* pParent)
    : CCtlDialog(0x94c80000u, size, nTitleID, pParent) {}

// TRUE adds the hook for a control that is laid out, FALSE the one for the window that contains
// it. A null chain is ignored.
void CCtlFastDialog::AttachLayout(CCtlImplementSlots* pChain, BOOL bChild) {
  if (!pChain) return;
  if (bChild)
    pChain->Add(new CCtlImpDynLocationChd(&pChain->pOwner, pChain));
  else
    pChain->Add(new CCtlImpDynLocationPar(&pChain->pOwner, pChain));
}

// The dialog's own layout hook goes in first, and each control gets its hook before its window is
// created. Descriptors must be in m_controls by then; those added later are not created here.
BOOL CCtlFastDialog::CreateControls() {
  AttachLayout(&m_slots, FALSE);
  for (SCtlCreateDat& dat : m_controls) {
    static const char* const kLaidOut[] = {"CCtlButton", "CCtlEdit", "CCtlRadioButton", "CCtlStatic"};
    for (const char* name : kLaidOut) {
      if (!IsCtlKindOfName(dat.pWnd, name)) continue;
      // The library's controls expose their chain under this name; a control of another
      // class keeps the factory's rectangle.
      if (auto* chain = CtlChainOf(dat.pWnd)) AttachLayout(chain, TRUE);
      break;
    }
    CreateControl(dat);
  }
  return TRUE;
}

BOOL CCtlFastDialog::OnInitDialog() {
  CreateControls();
  CRect client;
  GetClientRect(&client);
  // The controls have only just been made, so a size message is sent by hand to let the layout see
  // them: a client area of 300 x 200 travels as low word 300 and high word 200. Values are loaded
  // after that.
  SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width(), client.Height()));
  return CCtlDialog::OnInitDialog();
}

// ---- CCtlPropertyPage ----

BEGIN_MESSAGE_MAP(CCtlPropertyPage, CPropertyPage)
  ON_MESSAGE(WM_CTL_DATACHANGED, OnCtlDataChanged)
END_MESSAGE_MAP()

CCtlPropertyPage::CCtlPropertyPage() { m_slots.pOwner = this; }
CCtlPropertyPage::CCtlPropertyPage(LPCWSTR lpszTemplateName, UINT nIDCaption)
    : CCtlWindowBase(lpszTemplateName, nIDCaption) {
  m_slots.pOwner = this;
}
CCtlPropertyPage::CCtlPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CCtlWindowBase(nIDTemplate, nIDCaption) {
  m_slots.pOwner = this;
}
// m_psp points into m_template and m_strTitle, so the page object must stay where it is and its
// title unchanged until the sheet has created the page.
CCtlPropertyPage::CCtlPropertyPage(CSize size, LPCWSTR title) {
  m_slots.pOwner = this;
  InitCtlDlgTemplate(m_template, WS_CHILD, size);
  m_strTitle = title ? title : u"";
  m_lpDialogTemplate = &m_template.header;
  m_psp.dwFlags |= PSP_DLGINDIRECT | PSP_USETITLE;
  m_psp.pResource = &m_template.header;
  m_psp.pszTitle = m_strTitle;
}
CCtlPropertyPage::CCtlPropertyPage(CSize size, UINT nTitleID)
    : CCtlPropertyPage(size, CtlLoadCaption(static_cast<int>(nTitleID))) {}

// No title is set here, unlike in CCtlDialog, because the sheet takes it from m_psp.
BOOL CCtlPropertyPage::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  LoadControls();
  return result;
}

// FALSE keeps the page active. The refused edit is looked for before the base call, whose data
// exchange would otherwise already run.
BOOL CCtlPropertyPage::OnKillActive() {
  StoreFocusedControl(this);
  // A number edit holding text that is no number, or a number beyond its range, keeps the page:
  // the user is told and put back into the edit, and nothing of it is stored.
  if (CCtlEdit* edit = CtlFindRefusedEdit(m_hWnd)) {
    CtlReportRefusedEdit(edit);
    return FALSE;
  }
  return CPropertyPage::OnKillActive();
}

LRESULT CCtlPropertyPage::OnCtlDataChanged(WPARAM, LPARAM lParam) { return PassNoticeDown(this, lParam); }

// ---- CCtlPanel ----

BEGIN_MESSAGE_MAP(CCtlPanel, CDialog)
  ON_MESSAGE(WM_CTL_DATACHANGED, OnCtlDataChanged)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_MESSAGE(WM_CTL_GETHELPFILE, OnCtlGetHelpFile)
END_MESSAGE_MAP()

CCtlPanel::CCtlPanel() { m_slots.pOwner = this; }

// The parameters, control id and help id are stored before the window is made because OnInitDialog
// runs inside CreateIndirect and may need them. The template has no font part, so dwStyle must not
// contain DS_SETFONT. The panel starts at 1 x 1 unit and has to be sized afterwards.
BOOL CCtlPanel::CreateInMemory(DWORD dwStyle, UINT nID, int nHelpID, CWnd* pParent, INT_PTR aParam0, INT_PTR aParam1,
                               INT_PTR aParam2, INT_PTR aParam3, INT_PTR aParam4, INT_PTR aParam5) {
  const INT_PTR params[6] = {aParam0, aParam1, aParam2, aParam3, aParam4, aParam5};
  std::memcpy(aParam, params, sizeof(aParam));
  m_nControlID = static_cast<int>(nID);
  m_nHelpID = nHelpID;
  m_panelTemplate = SPanelTemplate{};
  m_panelTemplate.header.style = dwStyle;
  m_panelTemplate.header.cx = 1;
  m_panelTemplate.header.cy = 1;
  if (!CreateIndirect(&m_panelTemplate.header, pParent)) return FALSE;
  // The template carries no id, so until here the window does not answer to nID; code in
  // OnInitDialog has to use m_nControlID.
  SetDlgCtrlID(static_cast<int>(nID));
  return TRUE;
}

BOOL CCtlPanel::CreateFromTemplate(UINT nIDTemplate, int nID, CWnd* pParent, UINT nPlaceholderID) {
  CRect place;
  bool placed = false;
  if (nPlaceholderID && pParent) {
    if (CWnd* placeholder = pParent->GetDlgItem(static_cast<int>(nPlaceholderID))) {
      // The rectangle must be read while the placeholder still exists. Destroying it before the
      // panel is created also frees its id, which the panel may take over.
      place = GetWindowRectInParent(placeholder, pParent);
      placeholder->DestroyWindow();
      placed = true;
    }
  }
  m_nControlID = nID;
  if (!Create(nIDTemplate, pParent)) return FALSE;
  SetDlgCtrlID(nID);
  // Without a placeholder the panel keeps the position and size of its resource.
  if (placed) SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

// The factory's rectangle is not used. The binding is copied first, as creation already loads the
// controls.
BOOL CCtlPanel::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT&) {
  auto* panel = static_cast<CCtlPanel*>(dat.pWnd);
  panel->val = dat.val;
  return panel->CreateInMemory(dat.dwStyle, dat.nID, dat.nHelpID, pParent, dat.aParam[0], dat.aParam[1], dat.aParam[2],
                               dat.aParam[3], dat.aParam[4], dat.aParam[5]);
}

// A panel loads itself here and again whenever its parent loads, so OnBeforeLoad and OnAfterLoad
// must tolerate repeated calls.
BOOL CCtlPanel::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  LoadControls();
  return result;
}

// The parent hears of one change twice, first with the panel as sender and then with the original
// one. A dialog or page skips only a direct child that is the sender, so the second round also
// comes back to this panel.
LRESULT CCtlPanel::OnCtlDataChanged(WPARAM wParam, LPARAM lParam) {
  OnDataChanged(CtlDataChangedSource(lParam));
  if (HWND parent = ::GetParent(m_hWnd)) {
    ::SendMessageW(parent, WM_CTL_DATACHANGED, 0, reinterpret_cast<LPARAM>(m_hWnd));
    ::SendMessageW(parent, WM_CTL_DATACHANGED, wParam, lParam);
  }
  return 0;
}

// A parent's load reaches direct children only, so the panel carries it on to its own. A binding
// passed in wParam is not used.
LRESULT CCtlPanel::OnCtlLoad(WPARAM, LPARAM) {
  LoadControls();
  return 0;
}

LRESULT CCtlPanel::OnCtlStore(WPARAM, LPARAM) {
  StoreControls();
  return 0;
}

// The question climbs from parent to parent; a panel without one answers 0.
LRESULT CCtlPanel::OnCtlGetHelpFile(WPARAM wParam, LPARAM lParam) {
  HWND parent = ::GetParent(m_hWnd);
  return parent ? ::SendMessageW(parent, WM_CTL_GETHELPFILE, wParam, lParam) : 0;
}

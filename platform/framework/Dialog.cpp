// CDialog, data exchange and CPropertyPage.
#include "platform/framework/Dialog.h"

#include "platform/framework/Exceptions.h"
#include "platform/framework/ModuleState.h"
#include "platform/framework/PropertyPage.h"
#include "platform/modules/Resources.h"
#include "platform/ui/MessageBox.h"

// Runs dialogs and property sheet pages over windows made from dialog templates. Modal and
// modeless dialogs both go through CreateDlgIndirect; DoModal adds a loop of its own and disables
// the owner meanwhile. The object is hooked to its window during creation, so that AfxDlgProc can
// find it and call OnInitDialog, which fills the controls through UpdateData. OK runs the same
// exchange in the other direction, and a failed validation travels as a CUserException from Fail
// to UpdateData. Pages get their data moved by the sheet's notifications instead, which OnNotify
// turns into virtual calls.
IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

void CDataExchange::Fail() {
  if (m_hWndLastControl && ::IsWindow(m_hWndLastControl)) ::SetFocus(m_hWndLastControl);
  AfxThrowUserException();
}

// Throws if the dialog has no control with this ID. The control is remembered before its data is
// looked at, so that a later Fail can put the focus on it.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  if (!h) AfxThrowNotSupportedException();
  m_hWndLastControl = h;
  return h;
}

// Answers FALSE to everything but WM_INITDIALOG, which leaves those messages to the default dialog
// handling. OnInitDialog's result goes back to the system: TRUE lets it set the focus to the
// default control, FALSE keeps the focus the dialog chose.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
  return dialog ? dialog->OnInitDialog() : TRUE;
}

// Keeps the pointer and makes no copy, so the template must stay valid until DoModal has created
// the window.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd, void*) {
  m_lpDialogTemplate = lpDialogTemplate;
  m_pParentWnd = pParentWnd;
  return lpDialogTemplate != nullptr;
}

LPCDLGTEMPLATEW CDialog::LoadTemplate() const {
  // A template given in memory wins over a resource name.
  if (m_lpDialogTemplate) return m_lpDialogTemplate;
  if (!m_lpszTemplateName) return nullptr;
  HINSTANCE inst = m_hInstResource;
  HRSRC res = FindResourceW(inst, m_lpszTemplateName, RT_DIALOG);
  if (!res) return nullptr;
  return static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(inst, res)));
}

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
  if (!lpDialogTemplate) return FALSE;
  // WM_INITDIALOG arrives before the create call returns, and AfxDlgProc looks the object up by
  // handle then. Hooking afterwards would be too late for OnInitDialog to be called.
  AfxHookWindowCreate(this);
  HWND h = ::CreateDialogIndirectParamW(hInst, lpDialogTemplate, pParentWnd ? pParentWnd->m_hWnd : nullptr, AfxDlgProc, 0);
  AfxUnhookWindowCreate();
  return h != nullptr;
}

// Creates a modeless window and makes it modal by disabling the owner and running a message loop.
// Returns the result given to EndDialog, or -1 when there is no template or the window can't be
// created.
INT_PTR CDialog::DoModal() {
  LPCDLGTEMPLATEW t = LoadTemplate();
  if (!t) return -1;
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  // The parent may be a child window, so its top-level ancestor is the one to disable.
  HWND owner = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
  // Remembers whether this call does the disabling. An owner that was already disabled, say by an
  // outer modal dialog, stays disabled afterwards.
  const bool disabled = owner && ::IsWindowEnabled(owner);
  if (disabled) ::EnableWindow(owner, FALSE);
  m_nModalResult = -1;
  // Set before creation, because OnInitDialog may already call EndDialog. If the flag is gone
  // after creation, the dialog is neither shown nor run.
  m_nFlags |= WF_CONTINUEMODAL;
  if (CreateDlgIndirect(t, m_pParentWnd, m_hInstResource)) {
    if (m_nFlags & WF_CONTINUEMODAL) {
      ShowWindow(SW_SHOWNORMAL);
      RunModalLoop();
    }
    if (m_hWnd) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  // The owner is enabled before the dialog is destroyed. Were it still disabled then, the system
  // would have to pass activation to some other window.
  if (disabled && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  if (owner && ::IsWindow(owner) && ::IsWindowVisible(owner)) ::SetActiveWindow(owner);
  if (m_hWnd) DestroyWindow();
  m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
  return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_lpszTemplateName = MAKEINTRESOURCEW(nIDTemplate);
  m_pParentWnd = pParentWnd;
  return CreateDlgIndirect(LoadTemplate(), pParentWnd, m_hInstResource);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd, void*) {
  m_pParentWnd = pParentWnd;
  return CreateDlgIndirect(lpDialogTemplate, pParentWnd, m_hInstResource);
}

void CDialog::EndDialog(int nResult) {
  // Either flag means a DoModal is in progress: WF_CONTINUEMODAL covers the time before the loop
  // starts, such as OnInitDialog.
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed validation leaves the dialog open, with the focus where Fail put it.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// TRUE moves data from the controls to the members, FALSE the other way. Only CUserException
// becomes a FALSE result; other exceptions pass to the caller. Nothing is rolled back, so members
// exchanged before the failure keep their new values.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

// Passes only keyboard messages for this dialog or its descendants to IsDialogMessage, which
// handles Tab, the arrows, Enter and Esc.
BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (!m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

// The ID is in the low word, with DC_HASDEFID in the high word: a default button IDOK (1) gives
// 0x534B0001. Zero means no default button.
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }
void CDialog::SetDefID(UINT nID) { SendMessage(DM_SETDEFID, nID); }
// With a zero lParam, WM_NEXTDLGCTL reads wParam as a direction: 0 for next, 1 for previous.
// GotoDlgCtrl passes TRUE, which makes wParam a window handle.
void CDialog::NextDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), TRUE);
}

// ---- Property pages ----

namespace {

// Runs just before the sheet creates the page's window, the moment to hook the page object to it.
// A zero result for PSPCB_CREATE would stop the page from being created.
UINT CALLBACK PageCallback(HWND, UINT message, PROPSHEETPAGEW* psp) {
  if (message == PSPCB_CREATE && psp) AfxHookWindowCreate(reinterpret_cast<CPropertyPage*>(psp->lParam));
  return 1;
}

}  // namespace

// The record points back into this object: lParam is the page itself and pszTitle is the text of
// m_strCaption. The page must therefore stay at its address, and its caption unchanged, while a
// sheet uses the record. Without a caption ID, or if the string doesn't load, PSP_USETITLE stays
// off and the title comes from the template.
void CPropertyPage::CommonConstruct(LPCWSTR lpszTemplateName, UINT nIDCaption) {
  m_lpszTemplateName = lpszTemplateName;
  m_psp = PROPSHEETPAGEW{};
  m_psp.dwSize = sizeof(PROPSHEETPAGEW);
  m_psp.dwFlags = PSP_USECALLBACK;
  m_psp.hInstance = m_hInstResource;
  m_psp.pszTemplate = lpszTemplateName;
  m_psp.pfnDlgProc = AfxDlgProc;
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  m_psp.pfnCallback = PageCallback;
  if (nIDCaption) {
    WCHAR caption[256];
    if (LoadStringW(m_hInstResource, nIDCaption, caption, 256) > 0) {
      m_strCaption = caption;
      m_psp.pszTitle = m_strCaption;
      m_psp.dwFlags |= PSP_USETITLE;
    }
  }
}

BOOL CPropertyPage::OnSetActive() {
  // OnInitDialog has just filled the controls on the first activation, so only later ones refresh
  // them from the members.
  if (m_bFirstSetActive) {
    m_bFirstSetActive = FALSE;
  } else {
    UpdateData(FALSE);
  }
  return TRUE;
}

// Stores and validates on leaving the page; FALSE keeps the page active.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  m_bChanged = FALSE;
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
// Empty overrides: CDialog's versions would call EndDialog on the page, while closing is up to the
// sheet.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }

void CPropertyPage::SetModified(BOOL bChanged) {
  m_bChanged = bChanged;
  if (CWnd* sheet = GetParent()) sheet->SendMessage(bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd));
}

// Translates the virtuals' answers into the sheet's codes, whose sense differs by notification.
// For example, failed validation makes OnKillActive return FALSE, so r is TRUE and the sheet stays
// on the page. A null header counts as code 0 and goes to CDialog.
BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  LRESULT r = 0;
  switch (header ? header->code : 0) {
    case PSN_SETACTIVE: r = OnSetActive() ? 0 : -1; break;
    case PSN_KILLACTIVE: r = OnKillActive() ? FALSE : TRUE; break;
    case PSN_APPLY: r = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; break;
    case PSN_RESET: OnReset(); break;
    case PSN_QUERYCANCEL: r = OnQueryCancel() ? FALSE : TRUE; break;
    default: return CDialog::OnNotify(wParam, lParam, pResult);
  }
  *pResult = r;
  // A dialog procedure's return value only says whether the message was handled; the sheet reads
  // the actual answer from DWLP_MSGRESULT.
  SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, r);
  return TRUE;
}

// Bypasses CDialog's version, so the page doesn't run IsDialogMessage on its own keys.
BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

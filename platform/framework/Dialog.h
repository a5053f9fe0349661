// The framework's dialogs: CDialog, modal (DoModal, from a resource or an in-memory template)
// or modeless (Create, CreateIndirect), with data exchange, OK and Cancel; and the property page
// CPropertyPage with its page record and its activation, apply and reset notifications.
#pragma once

#include "platform/framework/ModuleState.h"
#include "platform/framework/Wnd.h"

class CDialog;

// Data exchange between a dialog's controls and its members.
class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // Remembers the control that failed validation (its focus is restored) and ends the exchange.
  [[noreturn]] void Fail();
  HWND PrepareCtrl(int nIDC);
  HWND m_hWndLastControl = nullptr;
};

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  // The resources are those of the module that makes the dialog (its resource handle then).
  CDialog() : m_hInstResource(AfxGetResourceHandle()) {}
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
      : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd),
        m_hInstResource(AfxGetResourceHandle()) {}
  explicit CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr)
      : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd), m_hInstResource(AfxGetResourceHandle()) {}
  using CWnd::Create;

  BOOL InitModalIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);
  virtual INT_PTR DoModal();
  [[nodiscard]] BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  [[nodiscard]] BOOL CreateIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  DWORD GetDefID() const;
  void SetDefID(UINT nID);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

  LPCWSTR m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  LPCDLGTEMPLATEW m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;
  HINSTANCE m_hInstResource = nullptr;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX) {}
  // Makes the window from a template; the dialog's object is attached before WM_INITDIALOG.
  [[nodiscard]] BOOL CreateDlgIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst);
  LPCDLGTEMPLATEW LoadTemplate() const;
  DECLARE_MESSAGE_MAP()
  friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
};

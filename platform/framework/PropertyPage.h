// Property pages: CPropertyPage, a dialog made from a sheet's page record
// (platform/ui/PropertyPageRecord.h) that answers the sheet's activation, apply and reset
// notifications.
#pragma once

#include "platform/framework/Dialog.h"
#include "platform/ui/PropertyPageRecord.h"

// Builds a dialog page from a template given by number or by name, with all constructors ending in
// CommonConstruct. The page record, caption and change flag live in the object, and the virtual
// handlers let a derived page respond to its sheet.
class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  CPropertyPage() { CommonConstruct(nullptr, 0); }
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0) { Construct(nIDTemplate, nIDCaption); }
  explicit CPropertyPage(LPCWSTR lpszTemplateName, UINT nIDCaption = 0) { CommonConstruct(lpszTemplateName, nIDCaption); }
  void Construct(UINT nIDTemplate, UINT nIDCaption = 0) {
    // The number is carried inside a pointer-typed value, so it must never be read as a string.
    CommonConstruct(MAKEINTRESOURCEW(nIDTemplate), nIDCaption);
    // Only pages made from a number get a help id here.
    m_nIDHelp = nIDTemplate;
  }

  // Zeroed before any constructor body runs, so CommonConstruct starts from an empty record.
  PROPSHEETPAGEW m_psp{};

  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  virtual void OnReset();
  void OnOK() override;
  void OnCancel() override;
  virtual BOOL OnQueryCancel();
  void SetModified(BOOL bChanged = TRUE);
  BOOL IsModified() const { return m_bChanged; }

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void CommonConstruct(LPCWSTR lpszTemplateName, UINT nIDCaption);
  BOOL m_bFirstSetActive = TRUE;
  BOOL m_bChanged = FALSE;
  CStringW m_strCaption;
};

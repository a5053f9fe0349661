// The window bases of the library: the dialog CCtlDialog (and CCtlFastDialog, which collects
// descriptors first), the property page CCtlPropertyPage and the panel CCtlPanel, a child
// dialog that groups a few controls. Each builds its template in memory, holds a hook chain,
// makes its controls with the factory, loads every bound control when it initialises and passes
// change notices between its controls, panels and itself.
#pragma once

#include <vector>

#include "controls/CtlFactory.h"
#include "controls/CtlImplement.h"
#include "platform/Win.h"

// A dialog template with no items, followed by the font part (8 points, "MS Shell Dlg").
#pragma pack(push, 2)
struct SCtlDlgTemplate {
  DLGTEMPLATE header;
  WORD menu;
  WORD windowClass;
  WORD title;
  WORD pointSize;
  WCHAR faceName[32];
};
#pragma pack(pop)
static_assert(sizeof(SCtlDlgTemplate) == 90 && offsetof(SCtlDlgTemplate, menu) == 18 &&
              offsetof(SCtlDlgTemplate, pointSize) == 24 && offsetof(SCtlDlgTemplate, faceName) == 26);

// Fills the template: style with DS_SETFONT, the size in dialog units, no items.
void InitCtlDlgTemplate(SCtlDlgTemplate& t, DWORD dwStyle, CSize size);

class CCtlDialog : public CDialog {
  DECLARE_DYNAMIC(CCtlDialog)

 public:
  CCtlDialog();
  CCtlDialog(LPCWSTR lpszTemplateName, CWnd* pParent);
  CCtlDialog(UINT nIDTemplate, CWnd* pParent);
  CCtlDialog(DWORD dwStyle, CSize size, LPCWSTR title, CWnd* pParent);
  CCtlDialog(DWORD dwStyle, CSize size, UINT nTitleID, CWnd* pParent);
  ~CCtlDialog() override;

  using CDialog::Create;
  BOOL Create(DWORD dwStyle, CSize size, LPCWSTR title, CWnd* pParent);
  BOOL Create(DWORD dwStyle, CSize size, UINT nTitleID, CWnd* pParent);
  BOOL CreateControl(SCtlCreateDat& dat) { return CreateCtlControl(this, dat); }
  template <class... Rest>
  BOOL CreateControl(CWnd* pWnd, const CCtlVal& val, DWORD dwStyle, UINT nID, Rest... rest) {
    SCtlCreateDat dat(pWnd, val, dwStyle, nID, rest...);
    return CreateControl(dat);
  }
  void UseArialFont();
  // The minimum tracking size in dialog units (0 x 0 until set).
  void SetMinimumSize(int cx, int cy) { m_nMinWidth = cx, m_nMinHeight = cy; }

  virtual void LoadControls();
  virtual void StoreControls();
  virtual void OnBeforeLoad() {}
  virtual void OnAfterLoad() {}
  virtual void OnDataChanged(CWnd* pSender) {}

  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  CCtlImplementSlots m_slots;
  int m_nMinWidth = 0;
  int m_nMinHeight = 0;
  HFONT m_hArialFont = nullptr;
  SCtlDlgTemplate m_template{};
  CStringW m_strTitle;
  int m_bInNotice = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnGetMinMaxInfo(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlDataChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CCtlFastDialog : public CCtlDialog {
  DECLARE_DYNAMIC(CCtlFastDialog)

 public:
  CCtlFastDialog(CSize size, UINT nTitleID, CWnd* pParent);

  virtual void AddControl(const SCtlCreateDat& dat) { m_controls.push_back(dat); }
  virtual BOOL CreateControls();
  virtual void AttachLayout(CCtlImplementSlots* pChain, BOOL bChild);

  BOOL OnInitDialog() override;

  std::vector<SCtlCreateDat> m_controls;
};

class CCtlPropertyPage : public CPropertyPage {
  DECLARE_DYNAMIC(CCtlPropertyPage)

 public:
  CCtlPropertyPage();
  CCtlPropertyPage(LPCWSTR lpszTemplateName, UINT nIDCaption);
  CCtlPropertyPage(UINT nIDTemplate, UINT nIDCaption);
  CCtlPropertyPage(CSize size, LPCWSTR title);
  CCtlPropertyPage(CSize size, UINT nTitleID);
  ~CCtlPropertyPage() override;

  BOOL CreateControl(SCtlCreateDat& dat) { return CreateCtlControl(this, dat); }
  template <class... Rest>
  BOOL CreateControl(CWnd* pWnd, const CCtlVal& val, DWORD dwStyle, UINT nID, Rest... rest) {
    SCtlCreateDat dat(pWnd, val, dwStyle, nID, rest...);
    return CreateControl(dat);
  }
  void UseArialFont();

  virtual void LoadControls();
  virtual void StoreControls();
  virtual void OnBeforeLoad() {}
  virtual void OnAfterLoad() {}
  virtual void OnDataChanged(CWnd* pSender) {}

  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  CCtlImplementSlots m_slots;
  HFONT m_hArialFont = nullptr;
  SCtlDlgTemplate m_template{};
  CStringW m_strTitle;
  int m_bInNotice = 0;

 protected:
  LRESULT OnCtlDataChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CCtlPanel : public CDialog {
  DECLARE_DYNAMIC(CCtlPanel)

 public:
  CCtlPanel();
  ~CCtlPanel() override;

  // A child panel from an in-memory template (1 x 1 dialog unit, no font part); its id is nID.
  virtual BOOL CreateInMemory(DWORD dwStyle, UINT nID, int nHelpID, CWnd* pParent, INT_PTR aParam0 = 0,
                              INT_PTR aParam1 = 0, INT_PTR aParam2 = 0, INT_PTR aParam3 = 0, INT_PTR aParam4 = 0,
                              INT_PTR aParam5 = 0);
  // A child panel from a dialog resource, put in the place of the placeholder child when given.
  virtual BOOL CreateFromTemplate(UINT nIDTemplate, int nID, CWnd* pParent, UINT nPlaceholderID = 0);
  BOOL CreateControl(SCtlCreateDat& dat) { return CreateCtlControl(this, dat); }
  template <class... Rest>
  BOOL CreateControl(CWnd* pWnd, const CCtlVal& binding, DWORD dwStyle, UINT nID, Rest... rest) {
    SCtlCreateDat dat(pWnd, binding, dwStyle, nID, rest...);
    return CreateControl(dat);
  }
  void UseArialFont();

  virtual void LoadControls();
  virtual void StoreControls();
  virtual void OnBeforeLoad() {}
  virtual void OnAfterLoad() {}
  virtual void OnDataChanged(CWnd* pSender) {}

  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  // The factory's row.
  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

  CCtlImplementSlots m_slots;
  CCtlVal val;
  INT_PTR aParam[6] = {0, 0, 0, 0, 0, 0};
  int m_nControlID = 0;
  int m_nHelpID = 0;
  HFONT m_hArialFont = nullptr;

 protected:
  LRESULT OnCtlDataChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlLoad(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlStore(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlGetHelpFile(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  struct SPanelTemplate {
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
  };
  alignas(4) SPanelTemplate m_panelTemplate{};
};

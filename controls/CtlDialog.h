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
// Sends the message (wParam and lParam 0) to every direct child in window order.
void CtlSendToChildren(CWnd* pParent, UINT msg);
// Makes a normal-weight Arial copy of `arial` (or of the window's font when there is none yet),
// gives it to the window and deletes the one it replaces.
void CtlMakeArialFont(CWnd* pWnd, HFONT& arial);

// What the dialog, page and panel bases share: the hook chain, control creation by the factory,
// loading and storing every child, the Arial font and the library's dispatch.
template <class Base>
class CCtlWindowBase : public Base, public CCtlChainHolder {
 public:
  using Base::Base;
  ~CCtlWindowBase() override {
    if (m_hArialFont) ::DeleteObject(m_hArialFont);
  }
  CCtlImplementSlots* CtlSlots() override { return &m_slots; }

  BOOL CreateControl(SCtlCreateDat& dat) { return CreateCtlControl(this, dat); }
  // The same from the descriptor's fields, in the order of its constructor.
  template <class... Rest>
  BOOL CreateControl(CWnd* pWnd, const CCtlVal& binding, DWORD dwStyle, UINT nID, Rest... rest) {
    SCtlCreateDat dat(pWnd, binding, dwStyle, nID, rest...);
    return CreateControl(dat);
  }
  // Replaces the window's font (or the Arial font made before) by a normal-weight Arial copy.
  void UseArialFont() { CtlMakeArialFont(this, m_hArialFont); }

  // OnBeforeLoad, WM_CTL_LOAD to every direct child in window order, OnAfterLoad.
  virtual void LoadControls() {
    OnBeforeLoad();
    CtlSendToChildren(this, WM_CTL_LOAD);
    OnAfterLoad();
  }
  virtual void StoreControls() { CtlSendToChildren(this, WM_CTL_STORE); }
  virtual void OnBeforeLoad() {}
  virtual void OnAfterLoad() {}
  // Called for every change notice with the control or panel that raised it.
  virtual void OnDataChanged(CWnd* pSender) {}

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    return CtlDispatchWndMsg<Base>(this, m_slots, message, wParam, lParam, pResult);
  }

  CCtlImplementSlots m_slots;
  HFONT m_hArialFont = nullptr;
};

class CCtlDialog : public CCtlWindowBase<CDialog> {
  DECLARE_DYNAMIC(CCtlDialog)

 public:
  CCtlDialog();
  CCtlDialog(LPCWSTR lpszTemplateName, CWnd* pParent);
  CCtlDialog(UINT nIDTemplate, CWnd* pParent);
  CCtlDialog(DWORD dwStyle, CSize size, LPCWSTR title, CWnd* pParent);
  CCtlDialog(DWORD dwStyle, CSize size, UINT nTitleID, CWnd* pParent);

  using CDialog::Create;
  BOOL Create(DWORD dwStyle, CSize size, LPCWSTR title, CWnd* pParent);
  BOOL Create(DWORD dwStyle, CSize size, UINT nTitleID, CWnd* pParent);
  // The minimum tracking size in dialog units (0 x 0 until set).
  void SetMinimumSize(int cx, int cy) { m_nMinWidth = cx, m_nMinHeight = cy; }

  BOOL OnInitDialog() override;

  int m_nMinWidth = 0;
  int m_nMinHeight = 0;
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

class CCtlPropertyPage : public CCtlWindowBase<CPropertyPage> {
  DECLARE_DYNAMIC(CCtlPropertyPage)

 public:
  CCtlPropertyPage();
  CCtlPropertyPage(LPCWSTR lpszTemplateName, UINT nIDCaption);
  CCtlPropertyPage(UINT nIDTemplate, UINT nIDCaption);
  CCtlPropertyPage(CSize size, LPCWSTR title);
  CCtlPropertyPage(CSize size, UINT nTitleID);

  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;

  SCtlDlgTemplate m_template{};
  CStringW m_strTitle;
  int m_bInNotice = 0;

 protected:
  LRESULT OnCtlDataChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CCtlPanel : public CCtlWindowBase<CDialog> {
  DECLARE_DYNAMIC(CCtlPanel)

 public:
  CCtlPanel();

  // A child panel from an in-memory template (1 x 1 dialog unit, no font part); its id is nID.
  virtual BOOL CreateInMemory(DWORD dwStyle, UINT nID, int nHelpID, CWnd* pParent, INT_PTR aParam0 = 0,
                              INT_PTR aParam1 = 0, INT_PTR aParam2 = 0, INT_PTR aParam3 = 0, INT_PTR aParam4 = 0,
                              INT_PTR aParam5 = 0);
  // A child panel from a dialog resource, put in the place of the placeholder child when given.
  virtual BOOL CreateFromTemplate(UINT nIDTemplate, int nID, CWnd* pParent, UINT nPlaceholderID = 0);

  BOOL OnInitDialog() override;

  // The factory's row.
  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

  CCtlVal val;
  INT_PTR aParam[6] = {0, 0, 0, 0, 0, 0};
  int m_nControlID = 0;
  int m_nHelpID = 0;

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

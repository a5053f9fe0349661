// The bases of every modal dialog of the driver: CDrvDialog keeps the device it works for,
// creates its controls in one overridable step (disabled on a read-only device), validates the
// device mode before every reload and reloads every control after any change. CDrvFastDialog
// collects its control descriptors first and creates them together when the window is made.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "controls/CtlDialog.h"
#include "platform/Win.h"

class CDev;

// Copies the device's help-file path into the caller's buffer of `capacity` characters. A path
// that does not fit whole gives an empty text: a cut path would name another file.
void DrvCopyHelpFilePath(CDev* device, WPARAM capacity, LPARAM buffer);

// The format of the string resource (one integer conversion) with the first n = 1, 2, ... for
// which `taken` answers false; at most count + 1 numbers are tried, so with `count` names in use
// one is always free.
CStringW DrvFirstFreeName(UINT formatId, int count, const std::function<bool(const CStringW&)>& taken);

// Hands each font family of the screen to the dialog's member, in the enumeration's order until
// the member answers FALSE.
template <class TDialog>
void DrvEnumScreenFontFamilies(TDialog& dialog, BOOL (TDialog::*member)(const LOGFONTW*, const TEXTMETRICW*, DWORD)) {
  struct SCall {
    TDialog* dialog;
    BOOL (TDialog::*member)(const LOGFONTW*, const TEXTMETRICW*, DWORD);
  } call{&dialog, member};
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesW(
      screen, nullptr,
      [](const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM data) -> int {
        const auto* c = reinterpret_cast<const SCall*>(data);
        return (c->dialog->*c->member)(lf, tm, type);
      },
      reinterpret_cast<LPARAM>(&call));
  ReleaseDC(nullptr, screen);
}

class CDrvDialog : public CCtlDialog {
  DECLARE_DYNAMIC(CDrvDialog)

 public:
  // An in-memory dialog of that style, size (dialog units) and title string for the parent.
  CDrvDialog(CDev* device, DWORD dwStyle, CSize size, UINT nTitleID, CWnd* pParent);

  // The control, disabled when the device is read-only, created with the dialog as parent.
  [[nodiscard]] BOOL AddControl(SCtlCreateDat& dat);
  // Each control of the table in order; one that cannot be made leaves the others made, and the
  // answer is FALSE.
  template <size_t N>
  [[nodiscard]] BOOL AddControls(SCtlCreateDat (&dats)[N]) {
    return CtlMakeEach(dats, [this](SCtlCreateDat& dat) { return AddControl(dat); });
  }
  // The same, then every control shows its value and Cancel stays usable on a read-only device;
  // FALSE, with nothing loaded, when a control could not be made.
  template <size_t N>
  [[nodiscard]] BOOL AddControlsAndLoad(SCtlCreateDat (&dats)[N]) {
    if (!AddControls(dats)) return FALSE;
    LoadControls();
    ForceEnableControls({IDCANCEL});
    return TRUE;
  }

  // IDOK, IDCANCEL, or -1 when the dialog cannot be made (a parent window is required).
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnBeforeLoad() override;
  void OnDataChanged(CWnd* pSender) override;

  // Makes the dialog's controls; the base makes none. FALSE when one could not be made.
  virtual BOOL CreateControls();
  // Shows or hides the control and its label together; never enables on a read-only device.
  virtual void EnableControl(BOOL show, BOOL enable, CWnd* control, CWnd* label);
  // Enables each listed child that is disabled (the list may end with 0); the one way to make a
  // control usable on a read-only device.
  virtual void ForceEnableControls(std::initializer_list<int> ids);

  CDev* GetDevice() const { return m_pDevice; }
  // FALSE when CreateControls could not make one of the controls (the others are made).
  BOOL ControlsMade() const { return m_bControlsMade; }

 protected:
  CDev* m_pDevice;  // not owned: the page or device that opens the dialog outlives it
  BOOL m_bControlsMade = TRUE;

  LRESULT OnGetHelpFile(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CDrvFastDialog : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvFastDialog)

 public:
  CDrvFastDialog(CDev* device, CSize size, UINT nTitleID, CWnd* pParent);

  // Keeps a copy of the descriptor; the control is made with the dialog's window. The caller
  // keeps the control object alive for the dialog's life.
  void AddControl(const SCtlCreateDat& dat) { m_controls.push_back(dat); }
  // Buttons, edits, radio buttons and statics get the child layout hooks; the others keep the
  // factory's rectangle. Each is created read-only aware.
  BOOL CreateControls() override;

  std::vector<SCtlCreateDat> m_controls;
};

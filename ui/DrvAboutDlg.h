// The about boxes: which driver, model and printer the user works with. The large box has a
// picture and a bold caption; the simple box is text only; the engine-bound device's box adds
// the printer-language engine's family and product version.
#pragma once

#include "controls/CtlButton.h"
#include "controls/CtlDib.h"
#include "ui/DrvDialog.h"
#include "ui/DrvSimplePanels.h"

class CDevVX;

// The version line's two texts: the model's version word as "%i.%u%u" (0x0123 gives 1.23) and
// the module's build date as "%Y.%m.%d"; the line is the format with both.
CStringW DrvFormatAboutVersion(const CStringW& format, WORD version, LPCWSTR buildDate);
// The module's build date, month abbreviation, day and year, as the compiler fixed it.
LPCWSTR DrvModuleBuildDate();

class CDrvAboutDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvAboutDlg)

 public:
  CDrvAboutDlg(CDev* device, CWnd* pParent);
  ~CDrvAboutDlg() override;

  BOOL CreateControls() override;
  void OnOK() override;
  void OnCancel() override;
  void FormatVersion();

  CCtlDecorStatic caption;  // IDC_ABOUT_CAPTION
  CCtlDib picture;          // IDC_ABOUT_PICTURE
  CCtlDecorStatic title;    // IDC_ABOUT_TITLE
  CCtlDecorStatic version;  // IDC_ABOUT_VERSION
  CCtlDecorStatic third;    // IDC_ABOUT_THIRD
  CCtlButton ok;            // IDOK
  HFONT hBoldFont = nullptr;
  CStringW strVersionFormat;
  void* pBusy = nullptr;  // while set, the box does not close; nothing sets it

 protected:
  void OnPaint();
  LRESULT OnClose(WPARAM, LPARAM);
  LRESULT OnTimer(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

class CDrvSimpleAboutDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvSimpleAboutDlg)

 public:
  CDrvSimpleAboutDlg(CDev* device, CWnd* pParent);

  BOOL CreateControls() override;
  void OnOK() override;
  void OnCancel() override;
  void FormatVersion();

  CCtlDecorStatic title;    // IDC_ABOUT_TITLE
  CCtlDecorStatic caption;  // IDC_ABOUT_CAPTION
  CCtlDecorStatic version;  // IDC_ABOUT_VERSION
  CCtlDecorStatic third;    // IDC_ABOUT_THIRD
  CCtlButton ok;            // IDOK
  CStringW strVersionFormat;
  void* pBusy = nullptr;

 protected:
  LRESULT OnClose(WPARAM, LPARAM);
  LRESULT OnTimer(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// The simple box of the engine-bound device's pages, with the engine's family and version.
class CDrvAboutDlgXX : public CDrvSimpleAboutDlg {
  DECLARE_DYNAMIC(CDrvAboutDlgXX)

 public:
  CDrvAboutDlgXX(CDevVX* device, CWnd* pParent);
  BOOL CreateControls() override;

  CDevVX* pDeviceVX;  // the same device, not owned
};

// The layer's common property sheet, headless (the page record and the notifications are in
// platform/ui/PropertyPageRecord.h). A sheet calls a driver's sheet function with the reasons in the platform's order (INIT, then
// GET_INFO_HEADER; at the end DESTROY), adds the pages the function gives it, and shows them in
// a dialog with a tab row and OK, Cancel and Apply. A page's callback hears PSPCB_ADDREF when
// the page joins, PSPCB_CREATE before its window is made from its template (the first time the
// page is shown) and PSPCB_RELEASE when the sheet has closed, before the function's DESTROY.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/SheetInterface.h"
#include "platform/ui/PropertyPageRecord.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"

// The last error of a sheet that did not open because its function or its pages gave up.
constexpr DWORD ERROR_CANCELLED = 1223;

// Messages of a page to its sheet, and of a program to a sheet.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
constexpr UINT PSM_QUERYSIBLINGS = WM_USER + 108;
constexpr UINT PSM_APPLY = WM_USER + 110;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr UINT PSM_SETTITLEW = WM_USER + 120;
constexpr UINT PSM_HWNDTOINDEX = WM_USER + 129;
constexpr UINT PSM_INDEXTOHWND = WM_USER + 130;
// PSM_SETTITLEW's wParam: the title is "<text> Properties".
constexpr WPARAM PSH_PROPTITLE = 0x00000001;
constexpr WPARAM PSBTN_OK = 3;
constexpr WPARAM PSBTN_APPLYNOW = 4;
constexpr WPARAM PSBTN_CANCEL = 5;
// The sheet's own controls.
constexpr int IDC_PSHEET_TABCONTROL = 0x3020;
constexpr int IDC_PSHEET_APPLYNOW = 0x3021;
// The smallest page record a sheet takes (the fields up to pcRefParent).
constexpr DWORD PROPSHEETPAGEW_V1_SIZE = offsetof(PROPSHEETPAGEW, pszHeaderTitle);

// One sheet of a driver's sheet function. Modeless (Open, then the calls a user's clicks make)
// or modal (DoModal). Every call runs on the thread that made the sheet.
class QvPropertySheet {
 public:
  // The function, the header it is given as lParamInit, the owner window and the caption the
  // sheet has unless the function gives its own title.
  QvPropertySheet(PFNPROPSHEETUI function, LPARAM lParamInit, HWND owner, std::u16string caption);
  // A sheet still open is cancelled.
  ~QvPropertySheet();
  QvPropertySheet(const QvPropertySheet&) = delete;
  QvPropertySheet& operator=(const QvPropertySheet&) = delete;

  // INIT and GET_INFO_HEADER, then the sheet window with page `start` shown. FALSE when the
  // function refused INIT (the last error is the function's, or ERROR_CANCELLED), gave no page,
  // or the first page cannot be made (each added page is released, and DESTROY follows a
  // successful INIT).
  BOOL Open(int start = 0);
  // Open, then the sheet's own loop until it closes: IDOK or IDCANCEL, -1 when it did not open.
  INT_PTR DoModal(int start = 0);

  bool IsOpen() const;
  HWND Window() const;
  int PageCount() const;
  int CurrentPage() const;
  // The page's window (null until it was first shown, and after the sheet closed).
  HWND PageWindow(int index) const;
  // The sheet's copy of the page record (what the page's WM_INITDIALOG carries).
  const PROPSHEETPAGEW* PageRecord(int index) const;
  std::u16string PageTitle(int index) const;
  // As a click on the tab: KILLACTIVE to the current page (a refusal keeps it), then the page's
  // window (made when first shown) and SETACTIVE. FALSE when the page did not become current.
  BOOL SelectPage(int index);
  bool IsApplyEnabled() const;
  // The buttons, as clicked. OK: KILLACTIVE to the current page, APPLY (lParam TRUE) to every
  // page that has a window, then the sheet closes. Apply: the same without closing (lParam
  // FALSE), then SETACTIVE to the current page again. Cancel: QUERYCANCEL to the current page, RESET to every page that has a window, close.
  // FALSE when a page refused and the sheet stays open.
  BOOL PressOK();
  BOOL PressApply();
  BOOL PressCancel();
  // How the sheet closed: IDOK or IDCANCEL (0 while open).
  INT_PTR CloseResult() const { return m_closeResult; }
  // What the function set with CPSFUNC_SET_RESULT (CPSUI_CANCEL when nothing).
  LONG_PTR FunctionResult() const { return m_functionResult; }

 private:
  struct Page;
  static LONG_PTR ComPropSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2);
  static INT_PTR CALLBACK SheetProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  LONG Call(WORD reason, LPARAM lParam);
  LONG_PTR AddPage(const PROPSHEETPAGEW* record);
  bool MakeWindow();
  bool MakePageWindow(int index);
  LRESULT Notify(int index, UINT code, LPARAM lParam);
  bool KillActive();
  bool Activate(int index);
  BOOL ApplyAll(bool ok);
  void Close(INT_PTR result);
  void ReleasePage(Page& page);
  void ReleasePages();
  void OnPageChanged(HWND page, bool changed);
  int IndexOf(HWND page) const;
  LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);
  void SetTitle(WPARAM style, LPARAM text);
  void CancelToClose();
  // The first focus of the page shown.
  void FocusCurrentPage();
  // The modal loop's filter: the sheet's page keys, then the dialog's keyboard interface.
  BOOL TranslateKey(MSG* msg);

  PFNPROPSHEETUI m_function;
  PROPSHEETUI_INFO m_info{};
  HWND m_owner;
  std::u16string m_caption;
  std::vector<std::unique_ptr<Page>> m_pages;
  HWND m_window = nullptr;
  HWND m_tab = nullptr;
  RECT m_pageArea{};
  int m_current = -1;
  bool m_initDone = false;
  bool m_destroyed = false;
  bool m_inInit = false;
  INT_PTR m_closeResult = 0;
  LONG_PTR m_functionResult = CPSUI_CANCEL;
};

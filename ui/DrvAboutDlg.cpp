// The about boxes.
#include "ui/DrvAboutDlg.h"

#include <ctime>
#include <initializer_list>

#include "driver/Dev.h"
#include "driver/ModelDescriptor.h"
#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"
#include "platform/base/Clock.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"
#include "util/DialogUnits.h"
#include "util/WindowHelpers.h"

// Builds the about boxes in a fixed order: the windows are made first, then the printer's name and
// the version are formatted into them, and last the controls are enabled, since a read-only device
// has them created disabled. CDrvAboutDlgXX lets the simple box do all this and then extends the
// texts it reads back from the windows, so the base step has to come first. While pBusy is set,
// OK, Cancel and WM_CLOSE leave a box open.
IMPLEMENT_DYNAMIC(CDrvAboutDlg, CDrvDialog)
IMPLEMENT_DYNAMIC(CDrvSimpleAboutDlg, CDrvDialog)
IMPLEMENT_DYNAMIC(CDrvAboutDlgXX, CDrvSimpleAboutDlg)

namespace {

using namespace drvlayout;

// The empty u"" literal joins with the narrow __DATE__ literal and makes the whole a char16_t
// string. The date is the day this source was compiled, so a build that reuses the old object file
// keeps the old date.
const char16_t kBuildDate[] = u"" __DATE__;

// Both CreateControls call this before the first AddControl, so the hooks are already on the
// control objects when their windows are made.
void AttachChildHooks(std::initializer_list<CWnd*> controls) {
  for (CWnd* w : controls) CtlChainOf(w)->AddStandard(TRUE);
}

// The string used as a format with the printer's name as its one argument.
CStringW WithPrinterName(UINT id, const CStringW& printer) {
  CStringW format, text;
  // The printer's name goes in as an argument and not as part of the format, so a percent sign in
  // it is shown as it stands.
  format.LoadString(id);
  text.Format(format, static_cast<LPCWSTR>(printer));
  return text;
}

// The title and the caption line take the printer's name.
void FormatNames(CDrvDialog* dlg, CDev* dev, CWnd* caption) {
  // The library dialog sets its title from m_strTitle after the controls are made.
  dlg->m_strTitle = WithPrinterName(IDS_ABOUT_TITLE, dev->strPrinterName);
  dlg->SetWindowText(dlg->m_strTitle);
  caption->SetWindowText(WithPrinterName(IDS_ABOUT_PRINTER, dev->strPrinterName));
}

}  // namespace

LPCWSTR DrvModuleBuildDate() { return kBuildDate; }

// Each hex digit of the low byte is printed on its own, which keeps a zero in the middle: 0x0105
// gives 1, 0 and 5, so "1.05".
CStringW DrvFormatAboutVersion(const CStringW& format, WORD v, LPCWSTR buildDate) {
  CStringW number, date, line;
  number.Format(u"%i.%u%u", v >> 8, (v >> 4) & 0xFu, v & 0xFu);
  LONGLONG when = 0;
  struct tm local {};
  // A date that cannot be read or converted leaves its text empty, and the line still shows the
  // version. The tm fields count years from 1900 and months from 0, so 124 and 0 print as 2024.01.
  if (ParseDateText(&when, buildDate) && QvUnixToLocalTm(when, &local))
    date.Format(u"%04d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // The format must take exactly two strings, number first and date second. The casts are needed
  // because a variable argument list has to receive plain pointers.
  line.Format(format, static_cast<LPCWSTR>(number), static_cast<LPCWSTR>(date));
  return line;
}

// ---- CDrvAboutDlg ----

BEGIN_MESSAGE_MAP(CDrvAboutDlg, CDrvDialog)
  ON_WM_PAINT()
  ON_MESSAGE(WM_CLOSE, OnClose)
  ON_MESSAGE(WM_TIMER, OnTimer)
END_MESSAGE_MAP()

CDrvAboutDlg::CDrvAboutDlg(CDev* device, CWnd* pParent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(300, 236), IDS_ABOUT_TITLE, pParent) {
  picture.bStretch = 1;
  picture.bKeepAspect = 1;
  picture.rcMargins = RECT{5, 5, 5, 5};
  picture.crBack = 0xFFFFFF;
}

CDrvAboutDlg::~CDrvAboutDlg() {
  // WM_SETFONT does not hand the font over to the control, so the dialog has to delete it.
  if (hBoldFont) ::DeleteObject(hBoldFont);
}

BOOL CDrvAboutDlg::CreateControls() {
  BOOL made = TRUE;
  AttachChildHooks({static_cast<CWnd*>(&caption), &picture, &title, &version, &third, &ok});
  SCtlCreateDat d1 = SCtlCreateDat::Of(&caption).Style(kCentredLabelStyle).Id(IDC_ABOUT_CAPTION).Text(IDS_ABOUT_PRINTER)
      .Help(IDH_ABOUT_BOX).Left(P, L, 7).Top(P, T, 7).Right(P, R, -7).Bottom(S, T, 50);
  // AddControl stands left of the && so that it runs even after an earlier failure; the other way
  // round, one failed control would keep all later ones from being made.
  made = AddControl(d1) && made;
  SCtlCreateDat d2 = SCtlCreateDat::Of(&picture).Style(kPictureStyle).Id(IDC_ABOUT_PICTURE).Text(IDB_ABOUT)
      .Help(IDH_ABOUT_BOX).Left(P, L, 7).Top(PREV, B, 7).Right(P, R, -7).Bottom(S, T, 70);
  made = AddControl(d2) && made;
  SCtlCreateDat d3 = SCtlCreateDat::Of(&title).Style(kCentredLabelStyle).Id(IDC_ABOUT_TITLE)
      .Text(IDS_ABOUT_PRODUCT_LINE).Help(IDH_ABOUT_BOX).Left(P, L, 7).Top(PREV, B, 7).Right(P, R, -7).Bottom(S, T, 30);
  made = AddControl(d3) && made;
  SCtlCreateDat d4 = SCtlCreateDat::Of(&version).Style(kCentredLabelStyle).Id(IDC_ABOUT_VERSION).Text(IDS_ABOUT_VERSION)
      .Help(IDH_ABOUT_BOX).Left(P, L, 7).Top(PREV, B, 7).Right(P, R, -7).Bottom(S, T, 10);
  made = AddControl(d4) && made;
  SCtlCreateDat d5 = SCtlCreateDat::Of(&third).Style(kCentredLabelStyle).Id(IDC_ABOUT_THIRD).Text(IDS_ABOUT_ENGINE_NOTE)
      .Help(IDH_ABOUT_BOX).Left(P, L, 7).Top(PREV, B, 7).Right(P, R, -7).Bottom(S, T, 10);
  made = AddControl(d5) && made;
  SCtlCreateDat d6 = SCtlCreateDat::Of(&ok).Style(kDefButtonStyle).Id(IDOK).Text(IDS_OK).Help(IDH_OK)
      .Left(C, 0, 0).Top(S, B, -14).Right(S, L, 50).Bottom(P, B, -7);
  made = AddControl(d6) && made;

  // This needs the caption's window, which was created with the raw format string as its text.
  FormatNames(this, m_pDevice, &caption);
  RECT height{0, 0, 0, 26};
  DialogUnitsToPixels(this, &height);
  LOGFONTW lf{};
  // A positive lfHeight asks for the height of the character cell; a negative one would mean the
  // character height without internal leading. The 26 dialog units were turned into pixels above,
  // so the caption scales with the dialog.
  lf.lfHeight = height.bottom;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = ANSI_CHARSET;
  // Six characters: the five letters and the terminating null.
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 6);
  // Frees the font of an earlier run, so the member holds at most one for the destructor to
  // delete.
  if (hBoldFont) ::DeleteObject(hBoldFont);
  hBoldFont = ::CreateFontIndirectW(&lf);
  if (hBoldFont && caption.m_hWnd) caption.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hBoldFont), TRUE);
  // Kept apart from the label, whose own text is overwritten by the finished line; FormatVersion
  // can then run again from the unchanged format.
  strVersionFormat.LoadString(IDS_ABOUT_VERSION);
  FormatVersion();
  // Without this, a read-only device would leave OK disabled and the texts greyed.
  ForceEnableControls({IDC_ABOUT_CAPTION, IDC_ABOUT_TITLE, IDC_ABOUT_VERSION, IDC_ABOUT_THIRD, IDOK});
  return made;
}

void CDrvAboutDlg::FormatVersion() {
  if (version.m_hWnd)
    version.SetWindowText(DrvFormatAboutVersion(strVersionFormat, m_pDevice->pModel->wDriverVersion, kBuildDate));
}

void CDrvAboutDlg::OnOK() {
  if (!pBusy) CDrvDialog::OnOK();
}
void CDrvAboutDlg::OnCancel() {
  if (!pBusy) CDrvDialog::OnCancel();
}

void CDrvAboutDlg::OnPaint() {
  CPaintDC dc(m_hWnd);
  RECT client{};
  GetClientRect(&client);
  // An opaque ExtTextOut with no characters just fills the rectangle with the background colour,
  // so no brush is needed. The previous colour is put back afterwards.
  const COLORREF old = ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
  ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, u"", 0, nullptr);
  ::SetBkColor(dc, old);
}

// Returns 0 without passing the message on, so a busy box ignores the close request.
LRESULT CDrvAboutDlg::OnClose(WPARAM, LPARAM) {
  if (!pBusy) OnCancel();
  return 0;
}

LRESULT CDrvAboutDlg::OnTimer(WPARAM, LPARAM) {
  // Stops timer 1 at its first tick, which makes the enabling of OK a one-time step.
  KillTimer(1);
  if (ok.m_hWnd) ok.EnableWindow(TRUE);
  return 0;
}

// ---- CDrvSimpleAboutDlg ----

BEGIN_MESSAGE_MAP(CDrvSimpleAboutDlg, CDrvDialog)
  ON_MESSAGE(WM_CLOSE, OnClose)
  ON_MESSAGE(WM_TIMER, OnTimer)
END_MESSAGE_MAP()

CDrvSimpleAboutDlg::CDrvSimpleAboutDlg(CDev* device, CWnd* pParent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(260, 120), IDS_ABOUT_TITLE, pParent) {}

BOOL CDrvSimpleAboutDlg::CreateControls() {
  BOOL made = TRUE;
  AttachChildHooks({static_cast<CWnd*>(&title), &caption, &version, &third, &ok});
  // Only this first label sets the side margins; the labels after it take their left and right
  // edges from PREV, so a changed margin here carries down the column.
  SCtlCreateDat d1 = SCtlCreateDat::Of(&title).Style(kLabelStyle).Id(IDC_ABOUT_TITLE).Text(IDS_ABOUT_PRODUCT)
      .Help(IDH_ABOUT_BOX).Left(P, L, 7).Top(P, T, 7).Right(P, R, -7).Bottom(S, T, 30);
  made = AddControl(d1) && made;
  SCtlCreateDat d2 = SCtlCreateDat::Of(&caption).Style(kLabelStyle).Id(IDC_ABOUT_CAPTION).Text(IDS_ABOUT_PRINTER)
      .Help(IDH_ABOUT_BOX).Left(PREV, L, 0).Top(PREV, B, 7).Right(PREV, R, 0).Bottom(S, T, 10);
  made = AddControl(d2) && made;
  SCtlCreateDat d3 = SCtlCreateDat::Of(&version).Style(kLabelStyle).Id(IDC_ABOUT_VERSION).Text(IDS_ABOUT_VERSION)
      .Help(IDH_ABOUT_BOX).Left(PREV, L, 0).Top(PREV, B, 7).Right(PREV, R, 0).Bottom(S, T, 20);
  made = AddControl(d3) && made;
  SCtlCreateDat d4 = SCtlCreateDat::Of(&third).Style(kLabelStyle).Id(IDC_ABOUT_THIRD).Text(IDS_ABOUT_COPYRIGHT)
      .Help(IDH_ABOUT_BOX).Left(PREV, L, 0).Top(PREV, B, 7).Right(PREV, R, 0).Bottom(S, T, 10);
  made = AddControl(d4) && made;
  SCtlCreateDat d5 = SCtlCreateDat::Of(&ok).Style(kDefButtonStyle).Id(IDOK).Text(IDS_OK).Help(IDH_OK)
      .Left(S, R, -50).Top(S, B, -14).Right(P, R, -7).Bottom(P, B, -7);
  made = AddControl(d5) && made;
  // As in the large box, the names and the version replace the raw formats only once the labels
  // exist.
  FormatNames(this, m_pDevice, &caption);
  strVersionFormat.LoadString(IDS_ABOUT_VERSION);
  FormatVersion();
  ForceEnableControls({IDC_ABOUT_TITLE, IDC_ABOUT_CAPTION, IDC_ABOUT_VERSION, IDC_ABOUT_THIRD, IDOK});
  return made;
}

void CDrvSimpleAboutDlg::FormatVersion() {
  if (version.m_hWnd)
    version.SetWindowText(DrvFormatAboutVersion(strVersionFormat, m_pDevice->pModel->wDriverVersion, kBuildDate));
}

void CDrvSimpleAboutDlg::OnOK() {
  if (!pBusy) CDrvDialog::OnOK();
}
void CDrvSimpleAboutDlg::OnCancel() {
  if (!pBusy) CDrvDialog::OnCancel();
}

LRESULT CDrvSimpleAboutDlg::OnClose(WPARAM, LPARAM) {
  if (!pBusy) OnCancel();
  return 0;
}

LRESULT CDrvSimpleAboutDlg::OnTimer(WPARAM, LPARAM) {
  KillTimer(1);
  if (ok.m_hWnd) ok.EnableWindow(TRUE);
  return 0;
}

// ---- CDrvAboutDlgXX ----

CDrvAboutDlgXX::CDrvAboutDlgXX(CDevVX* device, CWnd* pParent) : CDrvSimpleAboutDlg(device, pParent), pDeviceVX(device) {}

BOOL CDrvAboutDlgXX::CreateControls() {
  BOOL made = TRUE;
  // If the simple box lacks a control, the box keeps that box's texts and reports the failure.
  if (!CDrvSimpleAboutDlg::CreateControls()) return FALSE;
  CStringW captionText;
  caption.GetWindowText(captionText);
  // The title names what the caption line names, once: "About Printer: P" (the title format
  // with the caption line's text in place of the printer's name).
  m_strTitle = WithPrinterName(IDS_ABOUT_TITLE, captionText);
  SetWindowText(m_strTitle);
  CStringW text;
  text.LoadString(IDS_ABOUT_PRODUCT_LINE);
  title.SetWindowText(text);
  CStringW line;
  // Reads the line the base's FormatVersion has just written. Calling FormatVersion again later
  // would drop the engine part added below.
  version.GetWindowText(line);
  // The fixed-value engine and a module without version information have no product version:
  // the line then names the family alone.
  const VS_FIXEDFILEINFO* info = pDeviceVX->pEngine ? pDeviceVX->pEngine->GetVersionInfo() : nullptr;
  CStringW engine;
  if (info)
    engine.Format(u"    (%s: %u.%u.%u)", static_cast<LPCWSTR>(pDeviceVX->strFamily), HIWORD(info->dwProductVersionMS),
                  LOWORD(info->dwProductVersionMS), LOWORD(info->dwProductVersionLS));
  else
    engine.Format(u"    (%s)", static_cast<LPCWSTR>(pDeviceVX->strFamily));
  version.SetWindowText(line + engine);
  text.LoadString(IDS_ABOUT_ENGINE_NOTE);
  third.SetWindowText(text);
  return made;
}

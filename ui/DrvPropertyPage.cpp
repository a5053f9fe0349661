// The property-page objects of the driver's sheets.
#include "ui/DrvPropertyPage.h"

#include "abi/JobErrors.h"
#include "controls/CtlBitmap.h"
#include "controls/CtlButton.h"
#include "controls/CtlMessages.h"
#include "controls/CtlPropListBox.h"
#include "controls/CtlVal.h"
#include "driver/DataFiles.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrinterDataAccess.h"
#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"
#include "platform/spooler/PrinterDC.h"
#include "platform/spooler/Spooler.h"
#include "resources/ResourceIds.h"
#include "spool/Halftone.h"
#include "ui/DrvAboutDlg.h"
#include "ui/CtlDrvPropListBox.h"
#include "ui/CtlObjectLists.h"
#include "ui/DrvDialog.h"
#include "ui/DrvExecAfterPrint.h"
#include "ui/DrvLayout.h"
#include "ui/DrvMultiFormatMode.h"
#include "ui/DrvOrientation.h"
#include "ui/DrvSelectLabel.h"
#include "ui/DrvSelectLabelSize.h"
#include "ui/DrvSimplePanels.h"
#include "ui/HelpIds.h"
#include "util/LibraryFont.h"
#include "util/MulString.h"
#include "util/WindowHelpers.h"

// Builds the property pages of the driver's sheets and carries the user's edits into the device
// mode. OnInitDialog calls BuildPage, whose Add calls fill a create record and pass the window
// object to AddOwned, which makes the page its owner. Many controls are bound directly to
// device-mode fields, so after a change the controls are reloaded and a comparison with the last
// snapshot decides whether Apply is enabled. The VX page chooses its layout by page id and adds
// the engine's setup dialog, a test print and the clearing of downloaded fonts. The order of the
// Add calls matters, because an edge can refer to the control made just before.
IMPLEMENT_DYNAMIC(CDrvPropertyPage, CCtlPropertyPage)
IMPLEMENT_DYNAMIC(CDrvPropertyPageVX, CDrvPropertyPage)

namespace {

using namespace drvlayout;

// The choice each entry of the length-unit list stands for.
constexpr int kUnitChoices[] = {1, 2, 3};

// A control of a page with its four edges as the page's factories are given them; the window
// object comes with AddOwned.
SCtlCreateDat Placed(const CCtlVal& binding, DWORD dwStyle, UINT nID, const SCtlEdge& left, const SCtlEdge& top,
                     const SCtlEdge& right, const SCtlEdge& bottom) {
  SCtlCreateDat dat = SCtlCreateDat::Of(nullptr).Bound(binding).Style(dwStyle).Id(nID);
  dat.edges[CTL_EDGE_LEFT] = left;
  dat.edges[CTL_EDGE_TOP] = top;
  dat.edges[CTL_EDGE_RIGHT] = right;
  dat.edges[CTL_EDGE_BOTTOM] = bottom;
  return dat;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDrvPropertyPage, CCtlPropertyPage)
  ON_MESSAGE(WM_CTL_GETHELPFILE, OnGetHelpFile)
  ON_MESSAGE(WM_GETFONT, OnGetFontMessage)
  ON_BN_CLICKED(IDC_FONT_MAPPING, OnFontMapping)
  ON_BN_CLICKED(IDC_FONT_CARTRIDGES, OnFontCartridges)
  ON_BN_CLICKED(IDC_INSTALL_CARTRIDGE, OnInstallCartridge)
  ON_BN_CLICKED(IDC_SOFT_FONTS, OnSoftFonts)
  ON_BN_CLICKED(IDC_BARCODE_FONTS, OnBarcodeFonts)
  ON_BN_CLICKED(IDC_COUNTER_FONTS, OnCounterFonts)
  ON_BN_CLICKED(IDC_DATE_FONTS, OnDateFonts)
  ON_BN_CLICKED(IDC_PICTURES, OnPictures)
  ON_BN_CLICKED(IDC_FORMATS, OnFormats)
  ON_BN_CLICKED(IDC_PRINTER_COMMAND, OnPrinterCommand)
  ON_BN_CLICKED(IDC_MEDIA_DATABASE, OnMediaDatabase)
  ON_BN_CLICKED(IDC_CUSTOM_CODES, OnCustomCode)
  ON_BN_CLICKED(IDC_LABEL_ADJUST, OnLabelAdjust)
  ON_BN_CLICKED(IDC_TAILOR_PROFILE, OnTailorProfile)
  ON_BN_CLICKED(IDC_TAILOR_CODES, OnTailorCodes)
  ON_BN_CLICKED(IDC_SEPARATOR_PAGE, OnSeparatorPage)
  ON_BN_CLICKED(IDC_ABOUT, OnAbout)
END_MESSAGE_MAP()

CDrvPropertyPage::CDrvPropertyPage(CDev* device, int pageId, int printerPage)
    : m_pDevice(device), m_nPageId(pageId), m_bPrinterPage(printerPage) {}

// The controls go first (each through its own destructor), then the library page.
CDrvPropertyPage::~CDrvPropertyPage() { m_controls.clear(); }

HFONT CDrvPropertyPage::OnGetFont() { return GetLibraryFontHandle(); }

LRESULT CDrvPropertyPage::OnGetFontMessage(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(OnGetFont()); }

// The path is delivered through the two message parameters; the result is 0 in each case and tells
// the sender nothing.
LRESULT CDrvPropertyPage::OnGetHelpFile(WPARAM wParam, LPARAM lParam) {
  DrvCopyHelpFilePath(m_pDevice, wParam, lParam);
  return 0;
}

// The children must exist before the size message and before the library's own OnInitDialog, so
// BuildPage runs first. A failed build does not stop the page from opening: it is only recorded in
// m_bControlsMade.
BOOL CDrvPropertyPage::OnInitDialog() {
  m_slots.AddStandard(FALSE);
  UseArialFont();
  m_bControlsMade = BuildPage();
  CRect client;
  GetClientRect(&client);
  // The size message is sent by hand with the present client size, so the page's size handling
  // runs once with all children in place.
  SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width(), client.Height()));
  const BOOL result = CCtlPropertyPage::OnInitDialog();
  // This first snapshot is the baseline. It is taken last, so that nothing done during
  // initialisation counts later as a change by the user.
  TakeDevModeSnapshot();
  return result;
}

// Finishes the device mode for the sheet: it marks the device as changed, validates, and then
// derives the 16-bit copies of three lengths from the validated values. Without a device there is
// nothing to do.
void CDrvPropertyPage::OnOK() {
  if (!m_pDevice) return;
  m_pDevice->bChanged = 1;
  // A value typed just before OK or Apply is stored as the edit loses the focus, after the last
  // validation: what the sheet hands back is validated once more.
  m_pDevice->ValidateDevMode();
  SDrvPrivateDevMode& priv = *DevModePrivate(m_pDevice->pDevMode.get());
  // Divides by ten with rounding and limits the result to 16 bits. For example 1234 gives 123 and
  // 1235 gives 124, while 400000 gives 40000, which is stored as 32767. Without the limit the cast
  // would wrap to a wrong sign or size.
  auto mirror = [](int32_t hundredths) {
    const int tenths = MulDiv(hundredths, 1, 10);
    return static_cast<int16_t>(tenths < -32768 ? -32768 : tenths > 32767 ? 32767 : tenths);
  };
  // The mirrors are written after the validation; taken earlier, they could differ from the full
  // values beside them.
  priv.sLabelGap10 = mirror(priv.nLabelGap);
  priv.sPrintOffsetX10 = mirror(priv.nPrintOffsetX);
  priv.sPrintOffsetY10 = mirror(priv.nPrintOffsetY);
}

// Saves the soft-font, format and picture lists when at least one of them is unsaved, then lets
// the library apply the page. A failed save is reported but does not hold back the library's part.
BOOL CDrvPropertyPage::OnApply() {
  if (m_pDevice && m_pDevice->pPrnProp) {
    SPrnProp& prop = *m_pDevice->pPrnProp;
    if (!prop.SoftFonts.bSaved || !prop.Formats.bSaved || !prop.Pictures.bSaved) {
      // Each list that is not saved says so (a clash, or the store's failure); the sheet goes on.
      DWORD error = 0;
      // Emptied first, so that a text found after the saves can only come from these saves and not
      // from an earlier Apply.
      m_pDevice->strSaveConflict.Empty();
      {
        // The inner block ends the life of the access object before a report is shown, so it is
        // not held open while a message waits for the user.
        CPrinterDataAccess access(*m_pDevice, TRUE);
        // All three save methods run, whichever flag was clear and even if one fails. Only the
        // first error is kept, and it is read directly after the failing call, before the next
        // save can overwrite it.
        for (BOOL (CDev::*save)() : {&CDev::SaveSoftFontList, &CDev::SaveFormatList, &CDev::SavePictureList})
          if (!(m_pDevice->*save)() && !error) error = GetLastError();
      }
      // A conflict text takes precedence over an error code, so at most one report appears for
      // each Apply.
      if (!m_pDevice->strSaveConflict.IsEmpty()) ReportSaveConflict(*m_pDevice);
      else if (error) ReportSaveFailure(error);
    }
  }
  return CCtlPropertyPage::OnApply();
}

// The units come first, because the controls loaded next show their lengths in the current units.
// Another page may have changed the unit or any other value since this page was last active, so
// everything is loaded again.
BOOL CDrvPropertyPage::OnSetActive() {
  ApplyUnitSetting(nullptr);
  LoadControls();
  // The halftone panel exists only on a page that made it; its absence means there is no preview
  // to draw.
  if (GetDlgItem(IDC_HALFTONE)) UpdateHalftonePreview(nullptr);
  TakeDevModeSnapshot();  // what the other pages changed is theirs
  return CCtlPropertyPage::OnSetActive();
}

// Validation precedes the library's part, so that a control loaded afterwards shows the corrected
// value rather than the one that was typed.
void CDrvPropertyPage::OnBeforeLoad() {
  if (m_pDevice) m_pDevice->ValidateDevMode();
  CCtlPropertyPage::OnBeforeLoad();
}

// Answers a change in a control, or a command's notice when pSender is null. Everything is
// reloaded, since correcting one value can alter others. The snapshot is the left operand of the
// final test, so it is renewed even for a null sender; with the operands swapped, the command's
// change would be counted again at the next notice.
void CDrvPropertyPage::OnDataChanged(CWnd* pSender) {
  // A sender without a window has no id; 0 then skips the preview and unit steps below.
  const int id = pSender && pSender->m_hWnd ? pSender->GetDlgCtrlID() : 0;
  if (id == IDC_HALFTONE || id == IDC_BRIGHTNESS) UpdateHalftonePreview(pSender);
  // Must stay ahead of LoadControls, so that the reload already shows the lengths in the newly
  // chosen unit.
  if (id == IDC_LENGTH_UNIT) ApplyUnitSetting(pSender);
  CCtlPropertyPage::OnDataChanged(pSender);
  LoadControls();
  // A change the validation kept (or a notice of a command, which names no control) enables the
  // sheet's Apply until the next Apply; a control that stored what it showed changes nothing.
  if (TakeDevModeSnapshot() || !pSender) SetModified(TRUE);
}

namespace {

// The printer settings a save writes, as one text: a change of any of them is a change the
// sheet's Apply saves, as a changed device-mode byte is.
CStringW SettingsText(const SPrnProp& p) {
  // The text is only compared with an earlier one and is never parsed back. A setting that is
  // saved but not listed here would not enable Apply when it alone changes.
  CStringW text;
  for (int v : {p.InitializeMode, p.bInitialize, p.ResolutionIdx, p.bHasCutter, p.MemoryCard, p.bHasRfIdProgrammer,
                p.bRoundPageSizeUp, p.bUseCodeTailoring, p.bEditCodeTailoring, p.bSimulatedJobCut,
                p.bEventLogPrintSuccess, static_cast<int>(p.TextEscapeChar), static_cast<int>(p.DocPropImmuneFields),
                static_cast<int>(p.DocPropExtraImmuneFields), p.ExecuteAfterPrint}) {
    CStringW number;
    // The separator keeps neighbouring values apart: 1 followed by 23 and 12 followed by 3 would
    // otherwise both read 123 and hide a change.
    number.Format(u"%d\x1", v);
    text += number;
  }
  for (const CStringW* s : {&p.DiagLogFileName, &p.DiagOutputFileName, &p.SeparatorPage, &p.ExeFilePath, &p.ExeArgs})
    text += *s + u"\x1";
  return text;
}

}  // namespace

// Compares the device mode and the printer settings with the last snapshot and stores the new
// state. It answers true only for a difference from an earlier snapshot: the first call has
// nothing to compare with and answers false, as does a page without a device mode.
bool CDrvPropertyPage::TakeDevModeSnapshot() {
  if (!m_pDevice || !m_pDevice->pDevMode) return false;
  const auto* dm = reinterpret_cast<const BYTE*>(m_pDevice->pDevMode.get());
  const DEVMODEW* pub = DevModePublic(m_pDevice->pDevMode.get());
  // Copies the public part and the driver's private part that follows it. With dmSize 220 and
  // dmDriverExtra 1000 that is 1220 bytes, so both sizes must describe the real block.
  const std::vector<BYTE> now(dm, dm + pub->dmSize + pub->dmDriverExtra);
  const CStringW settings = m_pDevice->pPrnProp ? SettingsText(*m_pDevice->pPrnProp) : CStringW();
  const bool first = !m_bSnapshotTaken;
  m_bSnapshotTaken = true;
  // With no difference the stored copies already equal the present state, so they need no update.
  if (!first && now == m_shownDevMode && settings == m_shownSettings) return false;
  m_shownDevMode = now;
  m_shownSettings = settings;
  return !first;
}

// Sets the library's global length and speed units from the device mode's choice. The result is
// the choice itself, or 0 without a device mode; the sender is not used.
int CDrvPropertyPage::ApplyUnitSetting(CWnd*) {
  if (!m_pDevice || !m_pDevice->pDevMode) return 0;
  const int choice = DevModePrivate(m_pDevice->pDevMode.get())->nLengthUnit;
  struct SUnits {
    int length, speed, lengthDecimals, speedDecimals;
  };
  // One row for each choice, in order: choice 2 takes kUnits[1], which gives length unit 2 with 3
  // decimals and speed unit 7 with 0 decimals. A new choice needs a row here, a wider range test
  // below and an entry in kUnitChoices.
  static const SUnits kUnits[] = {{1, 6, 2, -1}, {2, 7, 3, 0}, {3, 8, 3, 0}};
  // An unknown choice leaves the current units as they are and guards the table index, which would
  // be -1 for choice 0.
  if (choice < 1 || choice > 3) return choice;
  const SUnits& u = kUnits[choice - 1];
  // These arrays are global, so the change reaches whatever else reads them and not just this
  // page.
  g_ctlCurUnit[CTL_UNIT_LENGTH] = u.length;
  g_ctlCurUnit[CTL_UNIT_SPEED] = u.speed;
  g_ctlUnitDecimals[CTL_UNIT_LENGTH] = u.lengthDecimals;
  g_ctlUnitDecimals[CTL_UNIT_SPEED] = u.speedDecimals;
  return choice;
}

// Renders the sample again with the present device-mode settings. The cast gives null on a page
// without a preview, and the method then does nothing. The sender is not used.
void CDrvPropertyPage::UpdateHalftonePreview(CWnd*) {
  auto* preview = dynamic_cast<CCtlHalftoneBitmap*>(GetDlgItem(IDC_HALFTONE_PREVIEW));
  if (!preview || !m_pDevice || !m_pDevice->pDevMode) return;
  auto params = std::make_unique<SHalftoneParams>();
  // The three steps share one parameter block and must keep this order: the block is initialised,
  // the tone curves are added to it, and only then is the bitmap rendered with it.
  m_pDevice->InitHalftone(params.get());
  m_pDevice->BuildToneCurves(params.get());
  m_pDevice->HalftoneBitmap(params.get(), preview->source, preview->display);
  params.reset();
  preview->Invalidate(TRUE);
}

// The base page has no children of its own, which counts as a success; a derived page overrides
// this to build its layout.
BOOL CDrvPropertyPage::BuildPage() { return TRUE; }

// A read-only device turns enable into FALSE but leaves show alone, so a control can still be
// shown or hidden there.
void CDrvPropertyPage::EnableControl(BOOL show, BOOL enable, CWnd* control, CWnd* label) {
  ShowEnableControl(show, m_pDevice && m_pDevice->bReadOnly ? FALSE : enable, control, label);
}

// Goes past the read-only rule of AddControl and EnableControl. The pages call it after their
// children are made, for buttons that must stay usable on a read-only device.
void CDrvPropertyPage::ForceEnableControls(std::initializer_list<int> ids) { EnableDlgItems(this, ids); }

// The style bit is written into the caller's record, so a record used again keeps WS_DISABLED.
BOOL CDrvPropertyPage::AddControl(SCtlCreateDat& dat) {
  if (m_pDevice && m_pDevice->bReadOnly) dat.dwStyle |= WS_DISABLED;
  return CreateControl(dat);
}

// Every factory ends here. The page takes ownership before the window is created, so an object
// whose creation fails still stays in m_controls and is freed with the page. The raw pointer
// remains valid as the container grows, because only the owning pointers move.
BOOL CDrvPropertyPage::AddOwned(std::unique_ptr<CWnd> control, SCtlCreateDat& dat) {
  CWnd* object = control.get();
  m_controls.push_back(std::move(control));
  // An object without a handler chain gives null here and needs no standard handlers.
  if (CCtlImplementSlots* chain = CtlChainOf(object)) chain->AddStandard(TRUE);
  dat.pWnd = object;
  if (!AddControl(dat)) return FALSE;
  // A panel makes its children when its window is made; one it could not make fails it too.
  const auto* panel = dynamic_cast<const CDrvPanel*>(object);
  // The cast gives null for a plain control, for which creating the window was enough.
  return !panel || panel->ControlsMade();
}

// ---- The factories ----

BOOL CDrvPropertyPage::AddLayoutAnchor(SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom) {
  // Makes a hidden button with id -1, which the user never sees. It gives the next control
  // something to refer to with a CTL_REF_PREV edge before any visible control exists.
  SCtlCreateDat dat = Placed(CCtlVal(), kHiddenChildStyle, static_cast<UINT>(-1), left, top, right, bottom);
  return AddOwned(std::make_unique<CCtlButton>(), dat);
}

BOOL CDrvPropertyPage::AddButton(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                 SCtlEdge right, SCtlEdge bottom) {
  // A button holds no value, so its binding is empty; what it does comes from the message-map
  // entry for nID.
  SCtlCreateDat dat = Placed(CCtlVal(), dwStyle, nID, left, top, right, bottom).Text(nTextID).Help(nHelpID);
  return AddOwned(std::make_unique<CCtlButton>(), dat);
}

// The style argument is ignored and kPictureStyle is used instead. The sample is loaded into the
// object before AddOwned creates its window.
BOOL CDrvPropertyPage::AddHalftoneBitmap(const CCtlVal& binding, UINT nID, int nDibID, int nHelpID, DWORD,
                                         SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom) {
  auto preview = std::make_unique<CCtlHalftoneBitmap>();
  preview->LoadDib(static_cast<UINT>(nDibID));
  SCtlCreateDat dat = Placed(binding, kPictureStyle, nID, left, top, right, bottom).Help(nHelpID);
  return AddOwned(std::move(preview), dat);
}

BOOL CDrvPropertyPage::AddCheckBox(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                   SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth) {
  // Params is positional: text id first, then label width. The factories below follow the same
  // pattern with longer lists, so the order must match what the panel reads.
  SCtlCreateDat dat = Placed(binding, dwStyle, nID, left, top, right, bottom).Help(nHelpID)
      .Params({nTextID, nLabelWidth});
  return AddOwned(std::make_unique<CDrvCheckBox>(m_pDevice), dat);
}

// The item table and the combo box class travel as addresses inside integer parameters, so the
// table is passed by pointer and not entry by entry. Without a table the count is forced to 0,
// whatever the caller gave.
BOOL CDrvPropertyPage::AddTextOptions(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                      SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth,
                                      int nListID, const int* pItemData, const CRuntimeClass* pComboClass,
                                      int nItemDataCount) {
  SCtlCreateDat dat = Placed(binding, dwStyle, nID, left, top, right, bottom).Help(nHelpID)
      .Params({nTextID, nLabelWidth, nListID, reinterpret_cast<INT_PTR>(pItemData),
               reinterpret_cast<INT_PTR>(pComboClass), pItemData ? nItemDataCount : 0});
  return AddOwned(std::make_unique<CDrvTextOptions>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddEdit(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left,
                               SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth, int nEditWidth,
                               BOOL bSpin, int nMin, int nMax) {
  // Six positional values: text, label width, edit width, the spin flag, and the lower and upper
  // limits.
  SCtlCreateDat dat = Placed(binding, dwStyle, nID, left, top, right, bottom).Help(nHelpID)
      .Params({nTextID, nLabelWidth, nEditWidth, bSpin, nMin, nMax});
  return AddOwned(std::make_unique<CDrvEdit>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddSlider(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                 SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth) {
  SCtlCreateDat dat = Placed(binding, dwStyle, nID, left, top, right, bottom).Help(nHelpID)
      .Params({nTextID, nLabelWidth});
  return AddOwned(std::make_unique<CDrvSlider>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddSelectLabelSizeNoGap(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                               SCtlEdge right, SCtlEdge bottom) {
  SCtlCreateDat dat = Placed(CCtlVal(), dwStyle, nID, left, top, right, bottom).Help(nHelpID);
  return AddOwned(std::make_unique<CDrvSelectLabelSizeNoGap>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddOrientation(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                      SCtlEdge right, SCtlEdge bottom) {
  SCtlCreateDat dat = Placed(CCtlVal(), dwStyle, nID, left, top, right, bottom).Help(nHelpID);
  return AddOwned(std::make_unique<CDrvOrientation>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddHalfTone(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top, SCtlEdge right,
                                   SCtlEdge bottom) {
  SCtlCreateDat dat = Placed(CCtlVal(), dwStyle, nID, left, top, right, bottom).Help(nHelpID);
  return AddOwned(std::make_unique<CDrvHalfTone>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddTrueType(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top, SCtlEdge right,
                                   SCtlEdge bottom) {
  SCtlCreateDat dat = Placed(CCtlVal(), dwStyle, nID, left, top, right, bottom).Help(nHelpID);
  return AddOwned(std::make_unique<CDrvTrueType>(m_pDevice), dat);
}

// Makes the unit list on top of AddTextOptions. Without a device mode the list is still made, but
// with an empty binding. The values in kUnitChoices are the ones ApplyUnitSetting accepts, so the
// two must change together.
BOOL CDrvPropertyPage::AddUnits(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                SCtlEdge right, SCtlEdge bottom, int nLabelWidth) {
  CCtlVal binding;
  if (m_pDevice && m_pDevice->pDevMode) {
    // The field is a packed 32-bit value; the binding reads and writes its bytes.
    void* field = &DevModePrivate(m_pDevice->pDevMode.get())->nLengthUnit;
    binding = CCtlVal(static_cast<DWORD*>(field));
  }
  return AddTextOptions(binding, nID, nTextID, nHelpID, dwStyle, left, top, right, bottom, nLabelWidth,
                        IDS_LENGTH_UNITS, kUnitChoices, nullptr, static_cast<int>(std::size(kUnitChoices)));
}

// Shared body for panels that take only the device in their constructor; the binding stays empty
// because no single value belongs to such a panel. The definition is in this source file, so the
// instantiations must be made here too, as the small factories below do.
template <class TPanel>
BOOL CDrvPropertyPage::AddDevicePanel(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top, SCtlEdge right,
                                      SCtlEdge bottom) {
  SCtlCreateDat dat = Placed(CCtlVal(), dwStyle, nID, left, top, right, bottom).Help(nHelpID);
  return AddOwned(std::make_unique<TPanel>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddStatic(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                 SCtlEdge right, SCtlEdge bottom) {
  SCtlCreateDat dat = Placed(CCtlVal(), dwStyle, nID, left, top, right, bottom).Text(nTextID).Help(nHelpID);
  return AddOwned(std::make_unique<CCtlStatic>(), dat);
}

// Ignores the style argument as AddHalftoneBitmap does. The bitmap id travels in the record's text
// field and the number of images in Params.
BOOL CDrvPropertyPage::AddBitmap(const CCtlVal& binding, UINT nID, int nBitmapID, int nHelpID, DWORD, SCtlEdge left,
                                 SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nImages) {
  SCtlCreateDat dat = Placed(binding, kPictureStyle, nID, left, top, right, bottom).Text(nBitmapID)
      .Help(nHelpID).Params({nImages});
  return AddOwned(std::make_unique<CCtlBitmap>(), dat);
}

BOOL CDrvPropertyPage::AddEditTextOptions(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                          SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom,
                                          int nLabelWidth, int nListID, const int* pItemData,
                                          const CRuntimeClass* pComboClass) {
  // The same leading five parameters as in AddTextOptions, but without an entry count.
  SCtlCreateDat dat = Placed(binding, dwStyle, nID, left, top, right, bottom).Help(nHelpID)
      .Params({nTextID, nLabelWidth, nListID, reinterpret_cast<INT_PTR>(pItemData),
               reinterpret_cast<INT_PTR>(pComboClass)});
  return AddOwned(std::make_unique<CDrvEditTextOptions>(m_pDevice), dat);
}

// pOption is handed over as a bare address, so its type is not checked here; the caller must pass
// what the panel expects.
BOOL CDrvPropertyPage::AddEditWithOption(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                         SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom,
                                         int nLabelWidth, int nEditWidth, void* pOption, int nOptionWidth) {
  SCtlCreateDat dat = Placed(binding, dwStyle, nID, left, top, right, bottom).Help(nHelpID)
      .Params({nTextID, nLabelWidth, nEditWidth, reinterpret_cast<INT_PTR>(pOption), nOptionWidth});
  return AddOwned(std::make_unique<CDrvEditWithOption>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddSelectLabel(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                      SCtlEdge right, SCtlEdge bottom) {
  return AddDevicePanel<CDrvSelectLabel>(nID, nHelpID, dwStyle, left, top, right, bottom);
}

BOOL CDrvPropertyPage::AddSelectLabelSize(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                          SCtlEdge right, SCtlEdge bottom) {
  return AddDevicePanel<CDrvSelectLabelSize>(nID, nHelpID, dwStyle, left, top, right, bottom);
}

BOOL CDrvPropertyPage::AddCorrection(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top, SCtlEdge right,
                                     SCtlEdge bottom) {
  return AddDevicePanel<CDrvCorrection>(nID, nHelpID, dwStyle, left, top, right, bottom);
}

BOOL CDrvPropertyPage::AddMultiFormatMode(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                          SCtlEdge right, SCtlEdge bottom) {
  return AddDevicePanel<CDrvMultiFormatMode>(nID, nHelpID, dwStyle, left, top, right, bottom);
}

BOOL CDrvPropertyPage::AddPropListBox(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                      SCtlEdge right, SCtlEdge bottom) {
  // This list box and the next one are constructed without the device, unlike the panels.
  SCtlCreateDat dat = Placed(CCtlVal(), dwStyle, nID, left, top, right, bottom).Help(nHelpID);
  return AddOwned(std::make_unique<CCtlPropListBox>(), dat);
}

BOOL CDrvPropertyPage::AddDrvPropListBox(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                         SCtlEdge right, SCtlEdge bottom) {
  SCtlCreateDat dat = Placed(CCtlVal(), dwStyle, nID, left, top, right, bottom).Help(nHelpID);
  return AddOwned(std::make_unique<CCtlDrvPropListBox>(), dat);
}

BOOL CDrvPropertyPage::AddExecAfterPrint(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                         SCtlEdge right, SCtlEdge bottom) {
  return AddDevicePanel<CDrvExecAfterPrint>(nID, nHelpID, dwStyle, left, top, right, bottom);
}

// Offers the model's resolutions and binds the choice to the public dmPrintQuality field. It fails
// when the device, its model or its device mode is absent, since all three are read here.
BOOL CDrvPropertyPage::AddResolution(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                     SCtlEdge right, SCtlEdge bottom, int nLabelWidth) {
  if (!m_pDevice || !m_pDevice->pModel || !m_pDevice->pDevMode) return FALSE;
  const SModelDescriptor& model = *m_pDevice->pModel;
  // The page owns this table, so the address given to the list below stays valid after the method
  // returns. Nothing may be added to a table once its address has been handed out, as that could
  // move its contents.
  std::vector<int>& ids = m_itemTables.emplace_back();
  // A model without a resolution table yields an empty list and a count of 0 instead of a failure.
  for (int i = 0; model.pResolutions && i < model.nResolutions; ++i) ids.push_back(model.pResolutions[i].nId);
  DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  return AddTextOptions(CCtlVal(&dm->dmPrintQuality), nID, nTextID, nHelpID, dwStyle, left, top, right, bottom,
                        nLabelWidth, model.nResolutionTextList, ids.data(), nullptr, static_cast<int>(ids.size()));
}

// Works as AddResolution does, but uses the model's own value table directly, so no copy is kept
// in m_itemTables. The list uses its own combo box class.
BOOL CDrvPropertyPage::AddMediaType(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                    SCtlEdge right, SCtlEdge bottom, int nLabelWidth) {
  if (!m_pDevice || !m_pDevice->pModel || !m_pDevice->pDevMode) return FALSE;
  const SModelDescriptor& model = *m_pDevice->pModel;
  void* field = &DevModePrivate(m_pDevice->pDevMode.get())->nMediaType;
  return AddTextOptions(CCtlVal(static_cast<DWORD*>(field)), nID, nTextID, nHelpID, dwStyle, left, top, right, bottom,
                        nLabelWidth, model.nMediaTypeTextList, model.MediaTypes.pList,
                        RUNTIME_CLASS(CCtlMediaTypeComboBox), model.MediaTypes.pList ? model.MediaTypes.nCount : 0);
}

// ---- CDrvPropertyPageVX ----

namespace {

constexpr SCtlEdge Edge(LONGLONG ref, int edge, int offset) { return SCtlEdge{ref, edge, offset}; }
// Puts a control directly under the one before it, without a gap; most stacked rows of the pages
// use it as their top edge.
constexpr SCtlEdge kPrevBottom = {CTL_REF_PREV, CTL_EDGE_BOTTOM, 0};
constexpr SCtlEdge kPreferred = {CTL_REF_PREFSIZE, 50, 999};  // minimum 50, maximum 999

// The media-type choices of the model configuration's label page.
constexpr int kMediaTypeValues[] = {1, 0};
// Runs parallel to kMediaTypeValues: the first name stands for 1 and the second for 0. Both arrays
// need the same length, and BuildLabelPage passes that length as 2.
constexpr LPCWSTR kMediaTypeNames[] = {u"MediaTypeUICombo", u"MediaTypeUINone"};

// Gives a device-mode field the pointer type its binding needs. The way through void* switches off
// the compiler's type check, so the caller must make sure that T has the size of the field; a
// larger T would write over the neighbouring fields.
template <class T>
T* AsBinding(auto& packedField) {
  return static_cast<T*>(static_cast<void*>(&packedField));
}

}  // namespace

BEGIN_MESSAGE_MAP(CDrvPropertyPageVX, CDrvPropertyPage)
  ON_BN_CLICKED(IDC_PRINTER_SETUP, OnSetupEngine)
  ON_BN_CLICKED(IDC_TEST_PRINT, OnTestPrint)
  ON_BN_CLICKED(IDC_ABOUT, OnAbout)
  ON_BN_CLICKED(IDC_DELETE_DOWNLOADED_FONTS, OnDeleteDownloadedFonts)
END_MESSAGE_MAP()

CDrvPropertyPageVX::CDrvPropertyPageVX(CDevVX* device, int pageId, int printerPage)
    : CDrvPropertyPage(device, pageId, printerPage), m_pDeviceVX(device) {}

CDrvPropertyPageVX::~CDrvPropertyPageVX() = default;

// Chooses the layout by page id. The test at the top lets the build methods use the device, the
// model and the device mode without checking them again. An unknown id answers FALSE, which
// OnInitDialog stores in m_bControlsMade.
BOOL CDrvPropertyPageVX::BuildPage() {
  if (!m_pDeviceVX || !m_pDeviceVX->pModel || !m_pDeviceVX->pDevMode) return FALSE;
  switch (m_nPageId) {
    case 100: return BuildPrinterSettingsPage();
    case 300: return BuildLabelPage();
    case 400: return BuildGraphicsPage();
    case 500: return BuildFontsPage();
    case 600: return BuildMultiFormatPage();  // no page list holds it: no sheet shows it
    case 700: return BuildAdvancedPage();
    default: return FALSE;
  }
}

// Stacks a column of buttons, some of them dependent on the configuration or the model. In each
// step the Add call stands left of "&& made": after a failure the remaining controls are still
// made, and the failure is kept in the result. Swapping the operands would skip all later
// controls.
BOOL CDrvPropertyPageVX::BuildPrinterSettingsPage() {
  BOOL made = TRUE;
  CDevVX& dev = *m_pDeviceVX;
  // These edges take their place from the control before: the same left side, and a top 7 units
  // under its bottom. A button that is left out therefore leaves no hole.
  const SCtlEdge prevLeft = Edge(CTL_REF_PREV, CTL_EDGE_LEFT, 0), below = Edge(CTL_REF_PREV, CTL_EDGE_BOTTOM, 7);
  const SCtlEdge prevRight = Edge(CTL_REF_PREV, CTL_EDGE_RIGHT, 0);
  made = AddLayoutAnchor(kParentLeft7, kParentTop7, kParentRight7, Height(0)) && made;
  // Only this button sets the width, 150 units from its own left edge; the next ones copy the
  // right edge of their predecessor. When it is not shown, the next button takes its right edge
  // from the anchor instead.
  if (dev.pConfig->GetInt(u"UI/PrinterProperties/PrinterSettings/FontMapping/bShow", 1))
    made = AddButton(IDC_FONT_MAPPING, IDS_FONT_MAPPING_BUTTON, IDH_FONT_MAPPING, kButtonStyle, prevLeft, below,
                     Edge(CTL_REF_SELF, CTL_EDGE_LEFT, 150), Height(14)) && made;
  if (dev.pModel->bBarcodeFonts)
    made = AddButton(IDC_BARCODE_FONTS, IDS_BARCODE_FONTS_BUTTON, IDH_BARCODE_FONTS, kButtonStyle, prevLeft, below,
                     prevRight, Height(14)) && made;
  if (dev.pModel->bDateFonts)
    made = AddButton(IDC_DATE_FONTS, IDS_DATE_FONTS_BUTTON, 0, kButtonStyle, prevLeft, below, prevRight,
                     Height(14)) && made;
  made = AddButton(IDC_SEPARATOR_PAGE, IDS_SEPARATOR_PAGE_BUTTON, 0, kButtonStyle, prevLeft, below, prevRight,
                   Height(14)) && made;
  // Placed from the bottom up: the bottom edge is fixed to the page and the top lies 14 units
  // above it, independent of the column.
  made = AddButton(IDC_ABOUT, IDS_ABOUT_BUTTON, IDH_ABOUT, kButtonStyle, kPreferred,
                   Edge(CTL_REF_SELF, CTL_EDGE_BOTTOM, -14), kParentRight7, kParentBottom7) && made;
  // On a read-only device AddControl has disabled every button, so these are enabled again
  // afterwards. The date-fonts and separator-page buttons are not listed and stay disabled there.
  ForceEnableControls({IDC_FONT_MAPPING, IDC_BARCODE_FONTS, IDC_ABOUT});
  return made;
}

BOOL CDrvPropertyPageVX::BuildLabelPage() {
  BOOL made = TRUE;
  CDevVX& dev = *m_pDeviceVX;
  made = AddLayoutAnchor(kParentLeft7, kParentTop7, kParentRight7, Height(0)) && made;
  // The paper-support row is made only when the setting reads as 1, which is also the default.
  if (dev.pConfig->GetEnum(u"UI/DocumentProperties/Label/MediaType", 1, 2, kMediaTypeValues, kMediaTypeNames) == 1)
    made = AddPaperSupport(IDC_PAPER_SUPPORT, IDS_MEDIA_HANDLING, IDH_PAPER_SUPPORT, kPanelStyle, kParentLeft7,
                           kPrevBottom, kParentRight7, Height(18)) && made;
  made = AddSelectLabelSizeNoGap(IDC_LABEL_SIZE, IDH_LABEL_SIZE, kPanelStyle, kParentLeft7, kPrevBottom, kParentRight7,
                                 Height(48)) && made;
  made = AddOrientation(IDC_ORIENTATION, IDH_ORIENTATION, kPanelStyle, kParentLeft7, kPrevBottom, kParentRight7,
                        Height(42)) && made;
  if (dev.pConfig->GetInt(u"UI/DocumentProperties/Label/Copies/bShow", 1)) {
    // For the RZV family, compared without regard to case, the same field is labelled as a
    // quantity instead of copies.
    const int text = dev.strFamily.CompareNoCase(u"RZV") == 0 ? IDS_QUANTITY : IDS_COPIES;
    DEVMODEW& dm = *DevModePublic(dev.pDevMode);
    // Edits dmCopies in place, with a spin button and the range from 1 to the model's maximum.
    made = AddEdit(CCtlVal(&dm.dmCopies), IDC_COPIES, text, IDH_COPIES, kPanelStyle, kParentLeft7, kPrevBottom,
                   kParentRight7, Height(18), 100, 60, TRUE, 1, dev.pModel->nMaxCopies) && made;
  }
  const SCtlEdge aboveBottom = Edge(CTL_REF_SELF, CTL_EDGE_BOTTOM, -14);
  made = AddButton(IDC_PRINTER_SETUP, IDS_PRINTER_SETUP_BUTTON, IDH_PRINTER_SETUP, kButtonStyle, kParentLeft7,
                   aboveBottom, kPreferred, kParentBottom7) && made;
  // Hidden unless the configuration turns it on. It must directly follow the setup button, since
  // its left, top and bottom edges come from the previous control.
  if (dev.pConfig->GetInt(u"UI/DocumentProperties/Label/TestPrint/bShow", 0))
    made = AddButton(IDC_TEST_PRINT, IDS_TEST_PRINT, 0, kButtonStyle, Edge(CTL_REF_PREV, CTL_EDGE_RIGHT, 7),
                     Edge(CTL_REF_PREV, CTL_EDGE_TOP, 0), kPreferred, Edge(CTL_REF_PREV, CTL_EDGE_BOTTOM, 0)) && made;
  made = AddButton(IDC_ABOUT, IDS_ABOUT_BUTTON, IDH_ABOUT, kButtonStyle, kPreferred, aboveBottom, kParentRight7,
                   kParentBottom7) && made;
  ForceEnableControls({IDC_MEDIA_DATABASE, IDC_LABEL_ADJUST, IDC_ABOUT});
  return made;
}

// The preview is only a picture; its content comes from UpdateHalftonePreview, which runs when the
// page becomes active and when the halftone panel or the brightness slider changes. Both ids must
// stay as OnDataChanged tests them.
BOOL CDrvPropertyPageVX::BuildGraphicsPage() {
  BOOL made = TRUE;
  CDevVX& dev = *m_pDeviceVX;
  made = AddHalftoneBitmap(CCtlVal(), IDC_HALFTONE_PREVIEW, IDB_HALFTONE_SAMPLE, IDH_HALFTONE_PREVIEW,
                           kPictureStyle, kParentLeft7, kParentTop7, kParentRight7,
                           Height(IsJapaneseDialogFont() ? 110 : 120)) && made;
  made = AddHalfTone(IDC_HALFTONE, IDH_HALFTONE, kPanelStyle, kParentLeft7, kPrevBottom, kParentRight7,
                     Height(60)) && made;
  made = AddSlider(CCtlVal(AsBinding<int>(DevModePrivate(dev.pDevMode)->nBrightness)), IDC_BRIGHTNESS, IDS_BRIGHTNESS,
                   IDH_BRIGHTNESS, kPanelStyle, kParentLeft7, kPrevBottom, kParentRight7, Height(22), 100) && made;
  return made;
}

BOOL CDrvPropertyPageVX::BuildFontsPage() {
  BOOL made = TRUE;
  made = AddTrueType(IDC_TRUETYPE, IDH_TRUETYPE, kPanelStyle, kParentLeft7, kParentTop7, kParentRight7,
                     Height(126)) && made;
  return made;
}

// The unit list is fixed; the other rows depend on the configuration and are left out by default.
// The box for TrueType as graphics is bound to a member of the page and not to the device mode, so
// OnBeforeLoad has to carry its value across.
BOOL CDrvPropertyPageVX::BuildAdvancedPage() {
  BOOL made = TRUE;
  CDevVX& dev = *m_pDeviceVX;
  SDrvPrivateDevMode& priv = *DevModePrivate(dev.pDevMode);
  made = AddUnits(IDC_LENGTH_UNIT, IDS_UNITS, IDH_LENGTH_UNIT, kPanelStyle, kParentLeft7, kParentTop7, kParentRight7,
                  Height(18), 100) && made;
  if (dev.pConfig->GetInt(u"Graphics/bCanOptimize", 0))
    made = AddCheckBox(CCtlVal(AsBinding<DWORD>(priv.bOptimizeGraphics)), IDC_OPTIMIZE_GRAPHICS, IDS_OPTIMIZE_GRAPHICS,
                       IDH_OPTIMIZE_GRAPHICS, kPanelStyle, kParentLeft7, kPrevBottom, kParentRight7, Height(18),
                       100) && made;
  // The box's value has a defined content whether or not the box is made.
  m_bTrueTypeAsGraphics = DevModePublic(dev.pDevMode)->dmTTOption == 1;
  // Remembers what the box last showed. OnBeforeLoad compares against it to tell a click by the
  // user from a change made elsewhere.
  m_bTrueTypeShown = m_bTrueTypeAsGraphics;
  if (dev.pConfig->GetInt(u"UI/DocumentProperties/Advanced/TruTypeAsGraphics/bShow", 0)) {
    // The result is also kept by itself, because OnBeforeLoad may let the box decide only when the
    // box exists.
    m_bTrueTypeBoxBuilt = AddCheckBox(CCtlVal(&m_bTrueTypeAsGraphics), IDC_TRUETYPE_AS_GRAPHICS,
                                      IDS_TRUETYPE_AS_GRAPHICS, IDH_TRUETYPE_AS_GRAPHICS, kPanelStyle, kParentLeft7,
                                      kPrevBottom, kParentRight7, Height(28), 100);
    made = m_bTrueTypeBoxBuilt && made;
  }
  if (dev.pConfig->GetInt(u"UI/DocumentProperties/Advanced/TrueTypeDownloadManagement/bShow", 0)) {
    const auto& modes = dev.pModel->TTDownloadModes;
    made = AddTextOptions(CCtlVal(AsBinding<DWORD>(priv.nTrueTypeDownload)), IDC_TRUETYPE_DOWNLOAD,
                          IDS_TRUETYPE_DOWNLOAD, IDH_TRUETYPE_DOWNLOAD, kPanelStyle, kParentLeft7, kPrevBottom,
                          kParentRight7, Height(18), 100, modes.nItemTextId, modes.pList, nullptr,
                          modes.pList ? modes.nCount : 0) && made;
    // Takes its left and right edges from the download list just above and sits 3 units under it,
    // so the two must be made together and in this order.
    made = AddButton(IDC_DELETE_DOWNLOADED_FONTS, IDS_DELETE_DOWNLOADED_FONTS, IDH_DELETE_DOWNLOADED_FONTS,
                     kButtonStyle, Edge(CTL_REF_PREV, CTL_EDGE_LEFT, 0), Edge(CTL_REF_PREV, CTL_EDGE_BOTTOM, 3),
                     Edge(CTL_REF_PREV, CTL_EDGE_RIGHT, 0), Height(14)) && made;
  }
  return made;
}

BOOL CDrvPropertyPageVX::BuildMultiFormatPage() {
  return AddMultiFormatMode(IDC_MULTI_FORMAT_MODE, IDH_MULTI_FORMAT_MODE, kPanelStyle, kParentLeft7, kParentTop7,
                            kParentRight7, Height(120));
}

// Keeps the page's box and dmTTOption in step; whichever changed since the last load wins. With
// dmTTOption 3 the box shows 0; a tick makes value 1, which differs, so dmTTOption becomes 1. If
// another page sets dmTTOption to 1 instead, value still equals what was shown, and the box is set
// to 1.
void CDrvPropertyPageVX::OnBeforeLoad() {
  CDrvPropertyPage::OnBeforeLoad();
  // Only page 700 sets the box's members up, so no other page may write dmTTOption from them.
  if (m_nPageId != 700 || !m_pDeviceVX || !m_pDeviceVX->pDevMode) return;
  DEVMODEW& dm = *DevModePublic(m_pDeviceVX->pDevMode);
  const int value = m_bTrueTypeAsGraphics ? 1 : 0;
  if (m_bTrueTypeBoxBuilt && value != m_bTrueTypeShown)
    dm.dmTTOption = static_cast<short>(value ? 1 : 3);  // the box was changed: it decides
  else
    m_bTrueTypeAsGraphics = dm.dmTTOption == 1;  // the box follows what another page chose
  // Must come last in both cases; otherwise the same click would count as new at the next load and
  // override a later choice from another page.
  m_bTrueTypeShown = m_bTrueTypeAsGraphics;
}

// Makes a list that offers only the values the model supports. It is created without a text list
// or item table and filled here, because the supported values need not cover all the texts. A
// model without values, or whose first value is 0, gets no control, and that counts as a success.
BOOL CDrvPropertyPageVX::AddPaperSupport(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                         SCtlEdge right, SCtlEdge bottom) {
  const auto& supports = m_pDeviceVX->pModel->PaperSupports;
  if (supports.nCount < 1 || !supports.pList || supports.pList[0] == 0) return TRUE;  // nothing to make
  SDrvPrivateDevMode& priv = *DevModePrivate(m_pDeviceVX->pDevMode);
  if (!AddTextOptions(CCtlVal(AsBinding<DWORD>(priv.nPaperSupport)), nID, nTextID, nHelpID, dwStyle, left, top, right,
                      bottom, 100, 0, nullptr, nullptr))
    return FALSE;
  // AddOwned has just appended the new panel, so it is the last entry; no other control may be
  // added between the two steps.
  auto* panel = dynamic_cast<CDrvTextOptions*>(m_controls.back().get());
  CCtlComboBox* combo = panel ? panel->GetComboBox() : nullptr;
  // The list can be filled only when the combo box and its window exist.
  if (!combo || !combo->m_hWnd) return FALSE;
  CMulString texts(static_cast<UINT>(supports.nItemTextId), nullptr);
  // Drawing is off while the list is refilled, so it does not flicker. It has to be turned on
  // again after the loop, with a repaint for what was held back.
  combo->SendMessage(WM_SETREDRAW, FALSE);
  combo->ResetContent();
  for (int i = 0; i < supports.nCount; ++i) {
    // The value is itself the zero-based index of its text: value 3 shows the fourth text. Its
    // position in the box can differ, for the values 1 and 3 take rows 0 and 1.
    const int v = supports.pList[i];
    if (v < 0 || v >= texts.GetCount()) continue;  // a value without a text is left out
    const int at = combo->AddString(texts.GetAt(v));
    // The value is stored at the row AddString reports, which need not be the last one in a sorted
    // box; a negative result means that the entry was not added.
    if (at >= 0) combo->SetItemData(at, static_cast<DWORD_PTR>(v));
  }
  combo->SendMessage(WM_SETREDRAW, TRUE);
  combo->Invalidate(TRUE);
  // Clearing the box also cleared its selection, so the panel loads the stored value again now
  // that the entries exist.
  panel->LoadControls();
  return TRUE;
}

// Lets the user edit the settings in the engine's own dialog. The dialog works on a converted
// copy, and only result 1 brings that copy back, so with any other result the device mode stays as
// it was.
void CDrvPropertyPageVX::OnSetupEngine() {
  CDevVX& dev = *m_pDeviceVX;
  if (!dev.pEngine || !dev.pDevMode) return;
  std::vector<BYTE> engineDevMode = dev.MakeEngineDevMode();
  SEngineDeviceInfo info{};
  // Opening the context registers it for the device, its event callback and the printer names.
  const HENGINECTX handle = dev.OpenEngineContext(engineDevMode.data(), info, u"LPT1");
  // Nothing has been opened at this point, so there is nothing to close.
  if (!handle) return;
  dev.SetEngineCountry(handle, m_hWnd);
  const CStringW printer = dev.strPrinterName;
  // The length counts characters without the terminator. The local string keeps the text alive for
  // the call.
  dev.pEngine->EscapeW(handle, 8220, printer.GetLength(), printer.GetString(), nullptr);
  const int result = dev.pEngine->SetupDlgW(handle, m_hWnd, m_hWnd,
                                            reinterpret_cast<SEngineDevMode*>(engineDevMode.data()), dev.strModel,
                                            u"LPT1");
  // The conversion back is done while the context is still open; the close follows for every
  // result, so no way out of the dialog leaves the context behind.
  if (result == 1) dev.EngineDevModeToDevMode(engineDevMode.data(), dev.pDevMode);
  dev.CloseEngineContext(handle);
  if (result != 1) return;
  // The order matters: the paper limits are queried again for the new settings, the device mode is
  // validated next, and the controls are loaded last so that they show the validated values.
  dev.QueryPaperLimits(0);
  dev.ValidateDevMode();
  LoadControls();
  // What the engine's dialog changed is the sheet's to apply: Apply is enabled.
  SetModified(TRUE);
}

namespace {

// What became of a job once its document ended: FALSE with the cause when the spooler marked it
// failed or deleted (the job's status text, else its error code).
BOOL JobOutcome(const CStringW& printerName, DWORD jobId, CStringW& cause) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  // When the printer cannot be opened, the outcome is unknown and counts as printed, since the
  // spooler had already accepted the document.
  if (!::OpenPrinterW(const_cast<LPWSTR>(printerName.GetString()), &printer, &defaults)) return TRUE;
  DWORD needed = 0;
  ::GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  // The first call, made without a buffer, only reports the size needed. That size covers the
  // structure and the strings behind it; the minimum keeps the buffer large enough for the
  // structure even when no size was reported.
  std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(JOB_INFO_1W)));
  BOOL ok = TRUE;
  // A job that has already left the queue cannot be read; the call then fails and the answer stays
  // TRUE.
  if (::GetJobW(printer, jobId, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
    const auto* job = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
    // Only these two flags count as a failure; a job that is merely waiting, paused or out of
    // paper still answers TRUE.
    if (job->Status & (JOB_STATUS_ERROR | JOB_STATUS_DELETED)) {
      ok = FALSE;
      // The spooler's own text is preferred. It lies inside the buffer, so it is copied into cause
      // before the buffer goes. With both flags set and no text, the error wording wins over the
      // deleted one.
      if (job->pStatus && *job->pStatus)
        cause = job->pStatus;
      else
        cause.Format(u"the job was %s", (job->Status & JOB_STATUS_ERROR) ? u"not printed" : u"deleted");
    }
  }
  ::ClosePrinter(printer);
  return ok;
}

}  // namespace

// Prints one line through GDI and reports the result in a message box. It fails in one of three
// ways: no device context, a document that could not be completed, or a job the spooler marked as
// failed. Each path leaves either an error code or a cause text for the message.
void CDrvPropertyPageVX::OnTestPrint() {
  CDevVX& dev = *m_pDeviceVX;
  bool printed = false;
  DWORD error = ERROR_SUCCESS;
  CStringW cause;
  // The printer's own defaults, not the sheet's working device mode.
  if (HDC dc = ::CreateDCW(u"WINSPOOL", dev.strPrinterName, nullptr, nullptr)) {
    DOCINFOW doc{};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = u"Test Print";
    // A positive result is the job's id, which JobOutcome needs later; zero or less means that no
    // document was started.
    const int job = ::StartDocW(dc, &doc);
    if (job > 0) {
      // From here on each call stands left of "&& ok", so it runs even after an earlier failure
      // while the failure is remembered. The page and the document are thus always ended once the
      // document has started.
      bool ok = ::StartPage(dc) > 0;
      HFONT font = ::CreateFontW(60, 0, 0, 0, 0, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"Arial");
      // If the font could not be made, the text is drawn in the font the context already has.
      HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
      ok = ::TextOutW(dc, 10, 10, u"Test page", 9) && ok;
      // The old font goes back first, because a font must not be deleted while it is selected into
      // a device context.
      if (old) ::SelectObject(dc, old);
      if (font) ::DeleteObject(font);
      ok = ::EndPage(dc) > 0 && ok;
      printed = ::EndDoc(dc) > 0 && ok;
      if (!printed) error = ::GetLastError();
      // The spooler took the document: what the printer got is the job's outcome.
      if (printed) printed = JobOutcome(dev.strPrinterName, static_cast<DWORD>(job), cause);
    } else {
      // Read before the context is deleted, as that call could replace the error code.
      error = ::GetLastError();
    }
    ::DeleteDC(dc);
  } else {
    error = ::GetLastError();
  }
  // A text from JobOutcome is kept. Otherwise the error code supplies the text, and a code of 0
  // becomes ERROR_GEN_FAILURE, so that the message does not report success as the cause of a
  // failure.
  if (!printed && cause.IsEmpty()) cause = CStringW::FromUtf8(QvJobErrorText(error ? error : static_cast<DWORD>(ERROR_GEN_FAILURE)));
  CStringW text, caption, format;
  if (printed) {
    text.LoadString(IDS_TEST_PRINT_SENT);
  } else {
    format.LoadString(IDS_TEST_PRINT_FAILED);
    // The resource text is itself the format and receives the cause as its one string argument, so
    // each translation must hold exactly one matching placeholder.
    text.Format(format, cause.GetString());
  }
  caption.LoadString(IDS_TEST_PRINT);
  ::MessageBoxW(m_hWnd, text, caption, MB_OK | (printed ? MB_ICONINFORMATION : MB_ICONERROR));
}

// The VX message map is searched before the base page's map, so its entry for IDC_ABOUT is the one
// that answers on these pages. The dialog is modal and lives on the stack until it is closed.
void CDrvPropertyPageVX::OnAbout() {
  CDrvAboutDlgXX dialog(m_pDeviceVX, this);
  dialog.DoModal();
}

// Forgets which fonts were downloaded, both in the loaded settings and in the file that records
// them. The file is removed at once and does not wait for Apply.
void CDrvPropertyPageVX::OnDeleteDownloadedFonts() {
  if (!m_pDeviceVX) return;
  if (m_pDeviceVX->pPrnProp) m_pDeviceVX->pPrnProp->DownloadedFonts.clear();
  CStringW path;
  m_pDeviceVX->GetDownloadedFontsPath(path);
  // The result is not used, so a file that does not exist makes no difference; an empty path means
  // there is no file to remove.
  if (!path.IsEmpty()) ::DeleteFileW(path);
}

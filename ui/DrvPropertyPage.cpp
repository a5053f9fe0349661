// The property-page objects of the driver's sheets.
#include "ui/DrvPropertyPage.h"

#include "controls/CtlButton.h"
#include "controls/CtlMessages.h"
#include "controls/CtlVal.h"
#include "driver/DrvPrivateDevMode.h"
#include "engine/DevVX.h"
#include "ui/DrvDialog.h"
#include "ui/DrvSimplePanels.h"
#include "util/LibraryFont.h"
#include "util/WindowHelpers.h"

IMPLEMENT_DYNAMIC(CDrvPropertyPage, CCtlPropertyPage)
IMPLEMENT_DYNAMIC(CDrvPropertyPageVX, CDrvPropertyPage)

namespace {

// The string list of the length units and the choice each entry stands for.
constexpr int kUnitListId = 46;
constexpr int kUnitChoices[] = {1, 2, 3};

// The length-unit choice of the advanced page.
constexpr int kLengthUnitId = 710;

SCtlCreateDat Descriptor(CWnd* control, const CCtlVal& binding, DWORD dwStyle, UINT nID, const SCtlEdge& left,
                         const SCtlEdge& top, const SCtlEdge& right, const SCtlEdge& bottom, int nTextID, int nHelpID,
                         INT_PTR p0 = 0, INT_PTR p1 = 0, INT_PTR p2 = 0, INT_PTR p3 = 0, INT_PTR p4 = 0,
                         INT_PTR p5 = 0) {
  return SCtlCreateDat(control, binding, dwStyle, nID, left.nRef, left.nEdge, left.nOffset, top.nRef, top.nEdge,
                       top.nOffset, right.nRef, right.nEdge, right.nOffset, bottom.nRef, bottom.nEdge, bottom.nOffset,
                       nTextID, nHelpID, p0, p1, p2, p3, p4, p5);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDrvPropertyPage, CCtlPropertyPage)
  ON_MESSAGE(WM_CTL_GETHELPFILE, OnGetHelpFile)
  ON_MESSAGE(WM_GETFONT, OnGetFontMessage)
END_MESSAGE_MAP()

CDrvPropertyPage::CDrvPropertyPage(CDev* device, int pageId, int printerPage)
    : m_pDevice(device), m_nPageId(pageId), m_bPrinterPage(printerPage) {}

// The controls go first (each through its own destructor), then the library page.
CDrvPropertyPage::~CDrvPropertyPage() { m_controls.clear(); }

HFONT CDrvPropertyPage::OnGetFont() { return GetLibraryFontHandle(); }

LRESULT CDrvPropertyPage::OnGetFontMessage(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(OnGetFont()); }

LRESULT CDrvPropertyPage::OnGetHelpFile(WPARAM wParam, LPARAM lParam) {
  DrvCopyHelpFilePath(m_pDevice, wParam, lParam);
  return 0;
}

BOOL CDrvPropertyPage::OnInitDialog() {
  m_slots.AddStandard(FALSE);
  UseArialFont();
  BuildPage();
  CRect client;
  GetClientRect(&client);
  SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width(), client.Height()));
  return CCtlPropertyPage::OnInitDialog();
}

void CDrvPropertyPage::OnOK() {
  if (!m_pDevice) return;
  m_pDevice->bChanged = 1;
  SDrvPrivateDevMode& priv = *DevModePrivate(m_pDevice->pDevMode.get());
  auto mirror = [](int32_t hundredths) {
    const int tenths = MulDiv(hundredths, 1, 10);
    return static_cast<int16_t>(tenths < -32768 ? -32768 : tenths > 32767 ? 32767 : tenths);
  };
  priv.sLabelGap10 = mirror(priv.nLabelGap);
  priv.sPrintOffsetX10 = mirror(priv.nPrintOffsetX);
  priv.sPrintOffsetY10 = mirror(priv.nPrintOffsetY);
}

BOOL CDrvPropertyPage::OnApply() {
  if (m_pDevice && m_pDevice->pPrnProp) {
    SPrnProp& prop = *m_pDevice->pPrnProp;
    if (!prop.SoftFonts.bSaved || !prop.Formats.bSaved || !prop.Pictures.bSaved) {
      m_pDevice->WinBeginAccessRegistry(TRUE);
      m_pDevice->SaveSoftFontList();
      m_pDevice->SaveFormatList();
      m_pDevice->SavePictureList();
      m_pDevice->WinEndAccessRegistry();
    }
  }
  return CCtlPropertyPage::OnApply();
}

BOOL CDrvPropertyPage::OnSetActive() {
  ApplyUnitSetting(nullptr);
  LoadControls();
  // The halftone preview is refreshed by the page that has it (a later part of the driver).
  return CCtlPropertyPage::OnSetActive();
}

void CDrvPropertyPage::OnBeforeLoad() {
  if (m_pDevice) m_pDevice->ValidateDevMode();
  CCtlPropertyPage::OnBeforeLoad();
}

void CDrvPropertyPage::OnDataChanged(CWnd* pSender) {
  if (pSender && pSender->m_hWnd && pSender->GetDlgCtrlID() == kLengthUnitId) ApplyUnitSetting(pSender);
  CCtlPropertyPage::OnDataChanged(pSender);
  LoadControls();
}

int CDrvPropertyPage::ApplyUnitSetting(CWnd*) {
  if (!m_pDevice || !m_pDevice->pDevMode) return 0;
  const int choice = DevModePrivate(m_pDevice->pDevMode.get())->nLengthUnit;
  struct SUnits {
    int length, speed, lengthDecimals, speedDecimals;
  };
  static const SUnits kUnits[] = {{1, 6, 2, -1}, {2, 7, 3, 0}, {3, 8, 3, 0}};
  if (choice < 1 || choice > 3) return choice;
  const SUnits& u = kUnits[choice - 1];
  g_ctlCurUnit[CTL_UNIT_LENGTH] = u.length;
  g_ctlCurUnit[CTL_UNIT_SPEED] = u.speed;
  g_ctlUnitDecimals[CTL_UNIT_LENGTH] = u.lengthDecimals;
  g_ctlUnitDecimals[CTL_UNIT_SPEED] = u.speedDecimals;
  return choice;
}

BOOL CDrvPropertyPage::BuildPage() { return TRUE; }

void CDrvPropertyPage::EnableControl(BOOL show, BOOL enable, CWnd* control, CWnd* label) {
  ShowEnableControl(show, m_pDevice && m_pDevice->bReadOnly ? FALSE : enable, control, label);
}

void CDrvPropertyPage::ForceEnableControls(std::initializer_list<int> ids) { EnableDlgItems(this, ids); }

BOOL CDrvPropertyPage::AddControl(SCtlCreateDat& dat) {
  if (m_pDevice && m_pDevice->bReadOnly) dat.dwStyle |= WS_DISABLED;
  return CreateControl(dat);
}

BOOL CDrvPropertyPage::AddOwned(std::unique_ptr<CWnd> control, SCtlCreateDat& dat) {
  CWnd* object = control.get();
  m_controls.push_back(std::move(control));
  if (CCtlImplementSlots* chain = CtlChainOf(object)) chain->AddStandard(TRUE);
  dat.pWnd = object;
  return AddControl(dat);
}

// ---- The factories ----

BOOL CDrvPropertyPage::AddLayoutAnchor(SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom) {
  SCtlCreateDat dat = Descriptor(nullptr, CCtlVal(), 0x48000000u, static_cast<UINT>(-1), left, top, right, bottom, 0, 0);
  return AddOwned(std::make_unique<CCtlButton>(), dat);
}

BOOL CDrvPropertyPage::AddButton(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                 SCtlEdge right, SCtlEdge bottom) {
  SCtlCreateDat dat = Descriptor(nullptr, CCtlVal(), dwStyle, nID, left, top, right, bottom, nTextID, nHelpID);
  return AddOwned(std::make_unique<CCtlButton>(), dat);
}

BOOL CDrvPropertyPage::AddCheckBox(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                   SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth) {
  SCtlCreateDat dat = Descriptor(nullptr, binding, dwStyle, nID, left, top, right, bottom, 0, nHelpID, nTextID, nLabelWidth);
  return AddOwned(std::make_unique<CDrvCheckBox>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddTextOptions(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                      SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth,
                                      int nListID, const int* pItemData, const CRuntimeClass* pComboClass,
                                      int nItemDataCount) {
  SCtlCreateDat dat = Descriptor(nullptr, binding, dwStyle, nID, left, top, right, bottom, 0, nHelpID, nTextID,
                                 nLabelWidth, nListID, reinterpret_cast<INT_PTR>(pItemData),
                                 reinterpret_cast<INT_PTR>(pComboClass), pItemData ? nItemDataCount : 0);
  return AddOwned(std::make_unique<CDrvTextOptions>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddEdit(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left,
                               SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth, int nEditWidth,
                               BOOL bSpin, int nMin, int nMax) {
  SCtlCreateDat dat = Descriptor(nullptr, binding, dwStyle, nID, left, top, right, bottom, 0, nHelpID, nTextID,
                                 nLabelWidth, nEditWidth, bSpin, nMin, nMax);
  return AddOwned(std::make_unique<CDrvEdit>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddSlider(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                 SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth) {
  SCtlCreateDat dat = Descriptor(nullptr, binding, dwStyle, nID, left, top, right, bottom, 0, nHelpID, nTextID, nLabelWidth);
  return AddOwned(std::make_unique<CDrvSlider>(m_pDevice), dat);
}

BOOL CDrvPropertyPage::AddUnits(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                SCtlEdge right, SCtlEdge bottom, int nLabelWidth) {
  CCtlVal binding;
  if (m_pDevice && m_pDevice->pDevMode) {
    // The field is a packed 32-bit value; the binding reads and writes its bytes.
    void* field = &DevModePrivate(m_pDevice->pDevMode.get())->nLengthUnit;
    binding = CCtlVal(static_cast<DWORD*>(field));
  }
  return AddTextOptions(binding, nID, nTextID, nHelpID, dwStyle, left, top, right, bottom, nLabelWidth, kUnitListId,
                        kUnitChoices, nullptr, static_cast<int>(std::size(kUnitChoices)));
}

// ---- CDrvPropertyPageVX ----

CDrvPropertyPageVX::CDrvPropertyPageVX(CDevVX* device, int pageId, int printerPage)
    : CDrvPropertyPage(device, pageId, printerPage), m_pDeviceVX(device) {}

CDrvPropertyPageVX::~CDrvPropertyPageVX() = default;

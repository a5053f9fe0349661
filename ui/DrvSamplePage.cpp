// The demo's sample page.
#include "ui/DrvSamplePage.h"

#include "controls/CtlPropListBox.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "ui/CtlDrvPropListBox.h"
#include "ui/DevModeBinding.h"

IMPLEMENT_DYNAMIC(CDrvSamplePage, CDrvPropertyPageVX)

namespace {

constexpr int kSamplePageId = 600;
constexpr DWORD kPanelStyle = 0x50000400u;
constexpr DWORD kListStyle = 0x50A10151u;  // bordered, scrolling, owner-drawn, notifying, any height

constexpr SCtlEdge kLeftColumnLeft{CTL_REF_PARENT, CTL_EDGE_LEFT, 7};
constexpr SCtlEdge kLeftColumnRight{CTL_REF_PERMILLE, -22, 500};  // half of the width less the margins and the gap
constexpr SCtlEdge kRightColumnLeft{CTL_REF_PERMILLE, -22, 500};
constexpr SCtlEdge kRightColumnRight{CTL_REF_PARENT, CTL_EDGE_RIGHT, -7};
constexpr SCtlEdge kBelowPrevious{CTL_REF_PREV, CTL_EDGE_BOTTOM, 7};
constexpr SCtlEdge Height(int h) { return SCtlEdge{CTL_REF_SELF, CTL_EDGE_TOP, h}; }

// Texts of the resource module the rows are labelled with.
constexpr int kCopiesText = 31;
constexpr int kOptimizeGraphicsText = 213;
constexpr int kLabelGapText = 194;
constexpr int kOffsetXText = 196;
constexpr int kOffsetYText = 198;

}  // namespace

CDrvSamplePage::CDrvSamplePage(CDevVX* device) : CDrvPropertyPageVX(device, kSamplePageId, 0) {}

BOOL CDrvSamplePage::BuildPage() {
  BOOL made = CDrvPropertyPageVX::BuildPage();  // page 600: the multi-format-mode panel, 510
  const SCtlEdge belowTop{510, CTL_EDGE_BOTTOM, 7};
  made = AddExecAfterPrint(520, 0, kPanelStyle, kLeftColumnLeft, belowTop, kLeftColumnRight, Height(64)) && made;
  made = AddPropListBox(521, 0, kListStyle, kLeftColumnLeft, kBelowPrevious, kLeftColumnRight, Height(42)) && made;
  made = AddDrvPropListBox(522, 0, kListStyle, kLeftColumnLeft, kBelowPrevious, kLeftColumnRight, Height(48)) && made;
  made = AddSelectLabel(530, 212, kPanelStyle, kRightColumnLeft, belowTop, kRightColumnRight, Height(60)) && made;
  made = AddSelectLabelSize(531, 216, kPanelStyle, kRightColumnLeft, kBelowPrevious, kRightColumnRight, Height(60)) &&
         made;
  made = AddCorrection(532, 130, kPanelStyle, kRightColumnLeft, kBelowPrevious, kRightColumnRight, Height(44)) && made;

  DEVMODEW& dm = *DevModePublic(m_pDevice->pDevMode.get());
  SDrvPrivateDevMode& priv = *DevModePrivate(m_pDevice->pDevMode.get());
  if (auto* list = dynamic_cast<CCtlPropListBox*>(GetDlgItem(521))) {
    list->AddEditItem(kCopiesText, CCtlVal(&dm.dmCopies), 0, nullptr);
    list->AddCheckItem(kOptimizeGraphicsText, BindDevModeField(priv.bOptimizeGraphics), 0, nullptr);
  }
  if (auto* list = dynamic_cast<CCtlDrvPropListBox*>(GetDlgItem(522))) {
    list->AddEditItem(kLabelGapText, BindDevModeField(priv.nLabelGap, 2, CTL_UNIT_LENGTH), 0, &m_checks[0]);
    list->AddEditItem(kOffsetXText, BindDevModeField(priv.nPrintOffsetX, 2, CTL_UNIT_LENGTH), 0, &m_checks[1]);
    list->AddEditItem(kOffsetYText, BindDevModeField(priv.nPrintOffsetY, 2, CTL_UNIT_LENGTH), 0, &m_checks[2]);
  }
  return made;
}

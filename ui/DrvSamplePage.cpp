// The demo's sample page.
#include "ui/DrvSamplePage.h"

#include "controls/CtlPropListBox.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "resources/ResourceIds.h"
#include "ui/CtlDrvPropListBox.h"
#include "ui/DevModeBinding.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"

// Builds a page that shows setting panels and two property lists side by side on top of the
// controls of a stored page resource. The constructor passes the page id to the base class, and
// BuildPage lets the base make its controls before it adds the rest, since the added ones are
// placed relative to those. The list rows are bound directly to fields of the device's current
// device mode.
IMPLEMENT_DYNAMIC(CDrvSamplePage, CDrvPropertyPageVX)

namespace {

using namespace drvlayout;

constexpr int kSamplePageId = 600;

// Two columns within the page's margins: each half of the width less the margins and the gap.
constexpr SCtlEdge kLeftColumnLeft = kParentLeft7;
constexpr SCtlEdge kLeftColumnRight{PM, -22, 500};
constexpr SCtlEdge kRightColumnLeft{PM, -22, 500};
constexpr SCtlEdge kRightColumnRight = kParentRight7;
constexpr SCtlEdge kBelowPrevious{PREV, B, 7};

}  // namespace

CDrvSamplePage::CDrvSamplePage(CDevVX* device) : CDrvPropertyPageVX(device, kSamplePageId, 0) {}

BOOL CDrvSamplePage::BuildPage() {
  BOOL made = CDrvPropertyPageVX::BuildPage();  // page 600: the multi-format-mode panel
  const SCtlEdge belowTop{IDC_MULTI_FORMAT_MODE, CTL_EDGE_BOTTOM, 7};
  // Each Add call stands to the left of && so that it still runs after an earlier failure; with
  // made first, one failed control would stop all the later ones from being made.
  made = AddExecAfterPrint(IDC_EXEC_AFTER_PRINT, 0, kPanelStyle, kLeftColumnLeft, belowTop, kLeftColumnRight,
                           Height(64)) && made;
  made = AddPropListBox(IDC_SAMPLE_PROPERTIES, 0, kPropListStyle, kLeftColumnLeft, kBelowPrevious, kLeftColumnRight,
                        Height(42)) && made;
  made = AddDrvPropListBox(IDC_SAMPLE_DRV_PROPERTIES, 0, kPropListStyle, kLeftColumnLeft, kBelowPrevious,
                           kLeftColumnRight, Height(48)) && made;
  // The right column goes back to belowTop instead of the previous control, so both columns start
  // at the same height.
  made = AddSelectLabel(IDC_SELECT_LABEL, IDH_SELECT_LABEL, kPanelStyle, kRightColumnLeft, belowTop, kRightColumnRight,
                        Height(60)) && made;
  made = AddSelectLabelSize(IDC_SELECT_LABEL_SIZE, IDH_SELECT_LABEL_SIZE, kPanelStyle, kRightColumnLeft, kBelowPrevious,
                            kRightColumnRight, Height(60)) && made;
  made = AddCorrection(IDC_CORRECTION, IDH_CORRECTION, kPanelStyle, kRightColumnLeft, kBelowPrevious, kRightColumnRight,
                       Height(44)) && made;

  DEVMODEW& dm = *DevModePublic(m_pDevice->pDevMode.get());
  SDrvPrivateDevMode& priv = *DevModePrivate(m_pDevice->pDevMode.get());
  // The cast gives null when the list could not be made, and its rows are then skipped.
  if (auto* list = dynamic_cast<CCtlPropListBox*>(GetDlgItem(IDC_SAMPLE_PROPERTIES))) {
    list->AddEditItem(IDS_COPIES, CCtlVal(&dm.dmCopies), 0, nullptr);
    list->AddCheckItem(IDS_OPTIMIZE_GRAPHICS, BindDevModeField(priv.bOptimizeGraphics), 0, nullptr);
  }
  if (auto* list = dynamic_cast<CCtlDrvPropListBox*>(GetDlgItem(IDC_SAMPLE_DRV_PROPERTIES))) {
    list->AddEditItem(IDS_LABEL_GAP_PARAMETER, BindDevModeField(priv.nLabelGap, 2, CTL_UNIT_LENGTH), 0, &m_checks[0]);
    list->AddEditItem(IDS_OFFSET_X_PARAMETER, BindDevModeField(priv.nPrintOffsetX, 2, CTL_UNIT_LENGTH), 0, &m_checks[1]);
    list->AddEditItem(IDS_OFFSET_Y_PARAMETER, BindDevModeField(priv.nPrintOffsetY, 2, CTL_UNIT_LENGTH), 0, &m_checks[2]);
  }
  return made;
}

// The property-page objects of the driver's sheets.
#include "ui/DrvPropertyPage.h"

#include "driver/DrvPrivateDevMode.h"
#include "engine/DevVX.h"

IMPLEMENT_DYNAMIC(CDrvPropertyPage, CCtlPropertyPage)
IMPLEMENT_DYNAMIC(CDrvPropertyPageVX, CDrvPropertyPage)

CDrvPropertyPage::CDrvPropertyPage(CDev* device, int pageId, int printerPage)
    : m_pDevice(device), m_nPageId(pageId), m_bPrinterPage(printerPage) {}

CDrvPropertyPage::~CDrvPropertyPage() = default;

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

CDrvPropertyPageVX::CDrvPropertyPageVX(CDevVX* device, int pageId, int printerPage)
    : CDrvPropertyPage(device, pageId, printerPage), m_pDeviceVX(device) {}

CDrvPropertyPageVX::~CDrvPropertyPageVX() = default;

// The property-page objects of the driver's sheets: the base keeps the device, the page id and
// whether it is a printer page; the engine-bound device's pages keep the device again as an
// engine-bound device. The page builds its window and controls when the sheet creates it.
#pragma once

#include "controls/CtlDialog.h"
#include "platform/Win.h"

class CDev;
class CDevVX;

class CDrvPropertyPage : public CCtlPropertyPage {
  DECLARE_DYNAMIC(CDrvPropertyPage)

 public:
  CDrvPropertyPage(CDev* device, int pageId, int printerPage);
  ~CDrvPropertyPage() override;
  CDrvPropertyPage(const CDrvPropertyPage&) = delete;
  CDrvPropertyPage& operator=(const CDrvPropertyPage&) = delete;

  // The sheet's page procedure calls it when the page window is created.
  BOOL CallInitDialog() { return OnInitDialog(); }

  // The page's settings are accepted: the device is marked changed (the sheet's end saves the
  // printer settings or hands back the device mode), and the 0.1 mm mirrors of the label gap
  // and the print offsets are refreshed from their 0.01 mm values.
  void OnOK() override;

  CDev* GetDevice() const { return m_pDevice; }
  int GetPageId() const { return m_nPageId; }
  int IsPrinterPage() const { return m_bPrinterPage; }

 protected:
  CDev* m_pDevice;  // not owned
  int m_nPageId;
  int m_bPrinterPage;
};

class CDrvPropertyPageVX : public CDrvPropertyPage {
  DECLARE_DYNAMIC(CDrvPropertyPageVX)

 public:
  CDrvPropertyPageVX(CDevVX* device, int pageId, int printerPage);
  ~CDrvPropertyPageVX() override;

  CDevVX* GetDeviceVX() const { return m_pDeviceVX; }

 protected:
  CDevVX* m_pDeviceVX;  // not owned
};

// A fixture for the panels that bind the base device's own device mode: the resource module, a
// host dialog, the device with its default device mode and the public and private parts of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/support/TestSupport.h"
#include "ui/DrvPanel.h"

namespace uitest {

// Creates the panel the descriptor names as a child of the host, lays the host out and loads the
// panel from its values.
inline BOOL PlacePanel(ctltest::CHostDialog& host, CDrvPanel* panel, SCtlCreateDat& d) {
  if (!CreateCtlControl(&host, d)) return FALSE;
  CRect client;
  host.GetClientRect(&client);
  host.SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width(), client.Height()));
  panel->SendMessage(WM_CTL_LOAD);
  return TRUE;
}

class CPanelOnDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(300, 200));
    dev = qvtest::MakeBaseDevice();
    dev->SetDefaultDevMode();
    dm = DevModePublic(dev->pDevMode.get());
    priv = DevModePrivate(dev->pDevMode.get());
  }
  void TearDown() override { host.DestroyWindow(); }

  // The panel as a child of the host across its width, laid out and loaded from its values.
  BOOL MakePanel(CDrvPanel* panel, UINT id, int height, int helpId) {
    panel->m_slots.AddStandard(TRUE);
    SCtlCreateDat d = SCtlCreateDat::Of(panel).Style(0x50000000).Id(id).Help(helpId)
        .Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 7).Top(CTL_REF_PARENT, CTL_EDGE_TOP, 7)
        .Right(CTL_REF_PARENT, CTL_EDGE_RIGHT, -7).Bottom(CTL_REF_SELF, CTL_EDGE_TOP, height);
    return PlacePanel(host, panel, d);
  }
  // Writes a picture of the host when QV_UI_PICTURES names a folder.
  void Picture(const char* name) {
    if (const char* dir = std::getenv("QV_UI_PICTURES")) QvRenderWindow(host.m_hWnd, (std::string(dir) + "/" + name).c_str());
  }

  qvtest::ResourceModule resources;
  ctltest::CHostDialog host;
  std::unique_ptr<CDev> dev;
  DEVMODEW* dm = nullptr;
  SDrvPrivateDevMode* priv = nullptr;
};

}  // namespace uitest

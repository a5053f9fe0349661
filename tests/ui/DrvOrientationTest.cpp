// The orientation, halftone and TrueType panels on the device's own device mode: clicks store
// the choices, the orientation picture follows them, the halftone patterns are offered only for
// the patterned method (never on a read-only device), and the halftone preview's sample rendered
// through the device's halftoning changes with the method and the brightness.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "controls/CtlBitmap.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "resources/ResourceIds.h"
#include "spool/Halftone.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/DrvPanelOnDevice.h"
#include "ui/DrvLayout.h"
#include "ui/DrvOrientation.h"

namespace {

using namespace drvlayout;

class ChoicePanels : public uitest::CPanelOnDeviceTest {
 protected:
  BOOL Make(CDrvPanel* panel, UINT id, int height) { return MakePanel(panel, id, height, 198); }
  // A click on the child: it stores its value, and its change notice reaches the panel.
  static void Click(CWnd* panel, int id) {
    panel->GetDlgItem(id)->SendMessage(BM_CLICK);
    AfxPumpMessages();
    panel->SendMessage(WM_CTL_LOAD);
  }
  static bool Checked(CWnd* panel, int id) { return panel->GetDlgItem(id)->SendMessage(BM_GETCHECK) == BST_CHECKED; }
};

TEST_F(ChoicePanels, TheOrientationPictureFollowsTheChoices) {
  dm->dmOrientation = 1;
  priv->bRotate180 = 0;
  CDrvOrientation panel(dev.get());
  ASSERT_TRUE(Make(&panel, IDC_ORIENTATION, 40));
  EXPECT_TRUE(Checked(&panel, IDC_PORTRAIT));
  EXPECT_TRUE(Checked(&panel, IDC_UPRIGHT));
  EXPECT_EQ(panel.picture.nStripID, 130);
  EXPECT_EQ(panel.picture.images.GetImageCount(), 4);
  struct Step {
    int click;
    short orientation;
    int rotate, picture;
  } steps[] = {
      {IDC_LANDSCAPE, 2, 0, 1},  // landscape
      {IDC_TURNED, 2, 1, 3},     // landscape turned
      {IDC_PORTRAIT, 1, 1, 2},   // portrait turned
      {IDC_UPRIGHT, 1, 0, 0},    // portrait
  };
  for (const Step& s : steps) {
    Click(&panel, s.click);
    EXPECT_EQ(dm->dmOrientation, s.orientation) << s.click;
    EXPECT_EQ(priv->bRotate180, s.rotate) << s.click;
    EXPECT_EQ(panel.nPicture, s.picture) << s.click;
    HDC dc = QvCreateRecordingDC(200, 100);
    panel.picture.DrawPicture(dc);
    const auto draws = qvtest::CallsStarting(dc, "ImageList_Draw");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].rfind("ImageList_Draw(" + std::to_string(s.picture) + ",", 0), 0u) << draws[0];
    DeleteDC(dc);
  }
  Click(&panel, IDC_TURNED);
  Picture("orientation.png");
  // The picture takes the right 60 units less 7 of the panel, 7 in from its top and bottom.
  const RECT pic = ctltest::DluRect(&panel.picture);
  RECT client{};
  panel.GetClientRect(&client);
  PixelsToDialogUnits(&panel, &client);
  EXPECT_EQ(pic.right, client.right - 7);
  EXPECT_EQ(pic.right - pic.left, 60);
  EXPECT_EQ(pic.top, 7);
}

TEST_F(ChoicePanels, PatternsAreOfferedOnlyForThePatternedMethod) {
  dm->dmDitherType = 1;
  priv->nHalftonePattern = 2;
  constexpr int kPatterns[] = {IDC_PATTERN_CLUSTERED, IDC_PATTERN_SMALL, IDC_PATTERN_DISPERSED};
  CDrvHalfTone panel(dev.get());
  ASSERT_TRUE(Make(&panel, IDC_HALFTONE, 62));
  for (int id : kPatterns) {
    EXPECT_FALSE(panel.GetDlgItem(id)->IsWindowEnabled()) << id;
    EXPECT_TRUE(panel.GetDlgItem(id)->IsWindowVisible()) << id;
  }
  EXPECT_TRUE(Checked(&panel, IDC_PATTERN_SMALL));  // the stored pattern still shows
  Click(&panel, IDC_HALFTONE_PATTERN);
  EXPECT_EQ(dm->dmDitherType, 3u);
  for (int id : kPatterns) EXPECT_TRUE(panel.GetDlgItem(id)->IsWindowEnabled()) << id;
  Click(&panel, IDC_PATTERN_DISPERSED);
  EXPECT_EQ(priv->nHalftonePattern, 3);
  Picture("halftone.png");
  Click(&panel, IDC_HALFTONE_DIFFUSION);
  EXPECT_EQ(dm->dmDitherType, 5u);
  EXPECT_FALSE(panel.GetDlgItem(IDC_PATTERN_CLUSTERED)->IsWindowEnabled());

  // Read-only: disabled even for the patterned method.
  dev->bReadOnly = TRUE;
  dm->dmDitherType = 3;
  CDrvHalfTone locked(dev.get());
  ASSERT_TRUE(Make(&locked, 440, 62));
  locked.SendMessage(WM_CTL_DATACHANGED);
  for (int id : {IDC_HALFTONE_THRESHOLD, IDC_HALFTONE_PATTERN, IDC_PATTERN_CLUSTERED, IDC_PATTERN_SMALL,
                 IDC_PATTERN_DISPERSED})
    EXPECT_FALSE(locked.GetDlgItem(id)->IsWindowEnabled()) << id;
}

TEST_F(ChoicePanels, TheTrueTypeChoiceIsStored) {
  dm->dmTTOption = 1;
  CDrvTrueType panel(dev.get());
  ASSERT_TRUE(Make(&panel, IDC_TRUETYPE, 136));
  EXPECT_TRUE(Checked(&panel, IDC_TRUETYPE_GRAPHICS));
  Click(&panel, IDC_TRUETYPE_DOWNLOAD_REST);
  EXPECT_EQ(dm->dmTTOption, 1027);
  Click(&panel, IDC_TRUETYPE_MAPPED);
  EXPECT_EQ(dm->dmTTOption, 3);
  EXPECT_TRUE(Checked(&panel, IDC_TRUETYPE_MAPPED));
  EXPECT_FALSE(Checked(&panel, IDC_TRUETYPE_DOWNLOAD_REST));
  // Each explanation lies under its radio and carries its help.
  const RECT radio = ctltest::DluRect(panel.GetDlgItem(IDC_TRUETYPE_MAPPED)),
             text = ctltest::DluRect(panel.GetDlgItem(IDC_TRUETYPE_MAPPED_TEXT));
  EXPECT_EQ(text.top, radio.bottom);
  EXPECT_EQ(text.bottom - text.top, 20);
  EXPECT_EQ(panel.GetDlgItem(IDC_TRUETYPE_MAPPED_TEXT)->SendMessage(WM_CTL_GETHELPID), 237);
  Picture("truetype.png");
}

// The black share of a 1-bit picture.
double Darkness(const CDibImage& t) {
  int black = 0;
  for (int y = 0; y < t.GetHeight(); ++y)
    for (int x = 0; x < t.GetWidth(); ++x) black += t.GetPixel(y, x) == 0;
  return static_cast<double>(black) / (t.GetWidth() * t.GetHeight());
}

TEST_F(ChoicePanels, ThePreviewChangesWithTheMethodAndTheBrightness) {
  CCtlHalftoneBitmap preview;
  ASSERT_TRUE(preview.LoadDib(140));
  SCtlCreateDat d = SCtlCreateDat::Of(&preview).Style(0x58020000).Id(IDC_HALFTONE_PREVIEW)
      .Left(P, 0, 0).Top(P, 1, 0).Right(P, 2, 0).Bottom(P, 3, 0);
  ASSERT_TRUE(CreateCtlControl(&host, d));
  preview.SetWindowPos(nullptr, 0, 0, 180, 96, SWP_NOZORDER | SWP_NOMOVE);
  ASSERT_EQ(preview.display.GetWidth(), 180);
  // As the graphics page renders it.
  auto render = [&](DWORD method, int pattern, int brightness) {
    dm->dmDitherType = method;
    priv->nHalftonePattern = pattern;
    priv->nBrightness = brightness;
    SHalftoneParams p;
    dev->InitHalftone(&p);
    dev->BuildToneCurves(&p);
    EXPECT_EQ(dev->HalftoneBitmap(&p, preview.source, preview.display), 1);
    std::vector<DWORD> pixels;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 180; ++x) pixels.push_back(preview.display.GetPixel(y, x));
    return pixels;
  };
  const auto coarse = render(1, 1, 0), pattern1 = render(3, 1, 0), pattern3 = render(3, 3, 0),
             diffusion = render(5, 1, 0);
  EXPECT_NE(coarse, pattern1);
  EXPECT_NE(pattern1, pattern3);
  EXPECT_NE(pattern1, diffusion);
  render(3, 1, -60);
  const double dark = Darkness(preview.display);
  render(3, 1, 60);
  const double light = Darkness(preview.display);
  EXPECT_GT(dark, light + 0.1);
  // The sample has greys from black to white: neither extreme is flat.
  render(5, 1, 0);
  EXPECT_GT(Darkness(preview.display), 0.2);
  EXPECT_LT(Darkness(preview.display), 0.8);
  preview.Invalidate(TRUE);
  Picture("preview-diffusion.png");
  render(3, 1, 0);
  preview.Invalidate(TRUE);
  Picture("preview-pattern1.png");
  preview.DestroyWindow();

  // Without its sample (a missing "DIB" resource) the page's rendering does nothing and the
  // preview stays blank.
  CCtlHalftoneBitmap blank;
  EXPECT_FALSE(blank.LoadDib(4321));
  SCtlCreateDat b = SCtlCreateDat::Of(&blank).Style(0x58020000).Id(411)
      .Left(P, 0, 0).Top(P, 1, 0).Right(P, 2, 0).Bottom(P, 3, 0);
  ASSERT_TRUE(CreateCtlControl(&host, b));
  blank.SetWindowPos(nullptr, 0, 0, 60, 30, SWP_NOZORDER | SWP_NOMOVE);
  SHalftoneParams p;
  dev->InitHalftone(&p);
  dev->BuildToneCurves(&p);
  EXPECT_EQ(dev->HalftoneBitmap(&p, blank.source, blank.display), 0);
  EXPECT_EQ(Darkness(blank.display), 0.0);
  blank.DestroyWindow();
}

}  // namespace

// The bitmap picture and the halftone preview: which image of the strip the bound value shows
// and where, what an unknown value or a missing strip leaves, the factory's strip, the preview's
// grey sample from the resource module (and a missing one), its size-following display picture
// and its frame.
#include <gtest/gtest.h>

#include "controls/CtlBitmap.h"
#include "controls/CtlFactory.h"
#include "tests/controls/CtlItemTestWindows.h"

namespace {

class BitmapPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(parent.Make());
  }
  void TearDown() override { parent.DestroyWindow(); }
  // Made by the factory with the orientation strip (4 images of 32 x 32), then sized.
  void Make(CCtlBitmap& w, int width, int height, int strip = 130) {
    SCtlCreateDat dat = SCtlCreateDat::Of(&w).Bound(CCtlVal(&value)).Style(WS_CHILD | WS_VISIBLE).Id(356).Text(strip)
        .Help(198).Params({4}).Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0).Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0)
        .Right(CTL_REF_PARENT, CTL_EDGE_RIGHT, 0).Bottom(CTL_REF_PARENT, CTL_EDGE_BOTTOM, 0);
    ASSERT_TRUE(CreateCtlControl(&parent, dat));
    w.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
  }
  std::vector<std::string> Draws(CCtlBitmap& w) {
    HDC dc = QvCreateRecordingDC(200, 200);
    w.DrawPicture(dc);
    auto calls = qvtest::CallsStarting(dc, "ImageList_Draw");
    DeleteDC(dc);
    return calls;
  }
  qvtest::ResourceModule resources;
  qvtest::CNoticeParent parent;
  short value = 3;
};

TEST_F(BitmapPicture, TheBoundValueChoosesTheImageAndTheSizeItsPlace) {
  struct Case {
    int width, height;
    short value;
    const char* draw;  // the expected call's start, or null for none
  } cases[] = {
      {100, 40, 3, "ImageList_Draw(3, 34, 4,"},   // s = 1: centred
      {100, 100, 3, "ImageList_Draw(3, 2, 2,"},   // s = 3: left of and above the centre
      {100, 100, 1, "ImageList_Draw(1, 2, 2,"},   // another value, another image
      {20, 20, 0, "ImageList_Draw(0, -6, -6,"},   // smaller than the image: s is still 1
      {100, 40, 4, nullptr},                       // past the strip's last image
      {100, 40, -1, nullptr},
  };
  CCtlBitmap pic;
  Make(pic, 100, 40);
  EXPECT_EQ(pic.nStripID, 130);
  EXPECT_EQ(pic.images.GetImageCount(), 4);
  for (const Case& c : cases) {
    pic.SetWindowPos(nullptr, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOMOVE);
    value = c.value;
    const auto calls = Draws(pic);
    if (!c.draw) {
      EXPECT_TRUE(calls.empty()) << c.value;
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << c.value;
    EXPECT_EQ(calls[0].rfind(c.draw, 0), 0u) << calls[0];
  }
  // The same strip again changes nothing; the image pixels are those of the strip (the page's
  // top-left black frame corner of image 0 at (6, 2) when drawn at (0, 0) with s = 1).
  pic.SetImageStrip(130, 4);
  EXPECT_EQ(pic.images.GetImageCount(), 4);
  pic.SetWindowPos(nullptr, 0, 0, 32, 32, SWP_NOZORDER | SWP_NOMOVE);
  value = 0;
  HDC dc = QvCreateRecordingDC(32, 32);
  RECT all{0, 0, 32, 32};
  HBRUSH grey = CreateSolidBrush(RGB(10, 20, 30));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  pic.DrawPicture(dc);
  EXPECT_EQ(GetPixel(dc, 6, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));  // the transparent colour left the background
  DeleteDC(dc);
  pic.DestroyWindow();
}

TEST_F(BitmapPicture, AStripThatCannotBeLoadedLeavesTheControlBlank) {
  CCtlBitmap pic;
  Make(pic, 100, 40, 4321);
  EXPECT_EQ(pic.nStripID, 4321);
  EXPECT_EQ(pic.images.GetSafeHandle(), nullptr);
  EXPECT_TRUE(Draws(pic).empty());
  // The background is the parent's dialog brush.
  HDC dc = QvCreateRecordingDC(100, 40);
  EXPECT_EQ(pic.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)), 1);
  const auto fills = qvtest::CallsStarting(dc, "PatBlt");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rfind("PatBlt(0, 0, 100, 40", 0), 0u) << fills[0];
  DeleteDC(dc);
  // It stores nothing into its variable.
  value = 2;
  pic.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(value, 2);
  pic.DestroyWindow();
}

TEST_F(BitmapPicture, ThePreviewReadsItsSampleAndAMissingOneLeavesItBlank) {
  CCtlHalftoneBitmap preview;
  EXPECT_TRUE(preview.LoadDib(140));
  ASSERT_FALSE(preview.source.IsEmpty());
  EXPECT_EQ(preview.source.GetWidth(), 240);
  EXPECT_EQ(preview.source.GetHeight(), 128);
  EXPECT_EQ(preview.source.GetBitCount(), 8);
  CCtlHalftoneBitmap missing;
  EXPECT_FALSE(missing.LoadDib(4321));  // no exception either
  EXPECT_TRUE(missing.source.IsEmpty());

  // Not sized yet: nothing is drawn, not even the frame.
  HDC dc = QvCreateRecordingDC(200, 200);
  preview.DrawPreview(dc);
  EXPECT_TRUE(QvRecordedCalls(dc).empty());

  // Made by the factory it follows its size with a white 1-bit display picture.
  SCtlCreateDat dat = SCtlCreateDat::Of(&preview).Style(0x58020000).Id(410).Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0)
      .Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0).Right(CTL_REF_PARENT, CTL_EDGE_RIGHT, 0)
      .Bottom(CTL_REF_PARENT, CTL_EDGE_BOTTOM, 0);
  ASSERT_TRUE(CreateCtlControl(&parent, dat));
  preview.SetWindowPos(nullptr, 0, 0, 120, 60, SWP_NOZORDER | SWP_NOMOVE);
  ASSERT_FALSE(preview.display.IsEmpty());
  EXPECT_EQ(preview.display.GetWidth(), 120);
  EXPECT_EQ(preview.display.GetHeight(), 60);
  EXPECT_EQ(preview.display.GetBitCount(), 1);
  EXPECT_EQ(preview.display.GetPixelColor(0, 0), RGB(255, 255, 255));
  QvClearRecordedCalls(dc);
  preview.DrawPreview(dc);
  const auto draws = qvtest::CallsStarting(dc, "StretchDIBits");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].rfind("StretchDIBits(1, 1, 120, 60", 0), 0u) << draws[0];
  EXPECT_EQ(qvtest::CallsStarting(dc, "DrawEdge").size(), 2u);
  DeleteDC(dc);
  preview.DestroyWindow();
}

}  // namespace

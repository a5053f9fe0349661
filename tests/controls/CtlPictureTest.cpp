// The picture controls: where the DIB picture is drawn (scaled with or without its aspect
// ratio, inside margins, or at its own size), what a missing bitmap resource leaves, and the
// background from the parent's dialog brush or the control's own colour.
#include <gtest/gtest.h>

#include "controls/CtlDib.h"
#include "controls/CtlFactory.h"
#include "tests/controls/CtlItemTestWindows.h"

namespace {

class Picture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(parent.Make()); }
  void TearDown() override { parent.DestroyWindow(); }
  void Make(CWnd& w, int width, int height) {
    ASSERT_TRUE(w.Create(CtlPictureWindowClass(), u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, &parent, 10));
  }
  qvtest::CNoticeParent parent;
};

TEST_F(Picture, TheDibIsPlacedByItsSettings) {
  CCtlDib dib;
  Make(dib, 100, 100);
  EXPECT_EQ(dib.GetImageRect(), CRect(0, 0, 0, 0));  // no picture yet
  ASSERT_TRUE(dib.image.Create(200, 100, 24, 0));
  struct Case {
    int stretch, aspect;
    RECT margins;
    RECT expected;
  } cases[] = {
      {1, 1, {0, 0, 0, 0}, {0, 25, 100, 75}},     // the defaults: the width fits, centred
      {1, 1, {10, 0, 10, 20}, {10, 20, 90, 60}},  // inside the margins
      {1, 0, {0, 0, 0, 0}, {0, 0, 100, 100}},     // stretched over the whole area
      {0, 1, {0, 0, 0, 0}, {-50, 0, 150, 100}},   // its own size, centred
  };
  for (const Case& c : cases) {
    dib.bStretch = c.stretch;
    dib.bKeepAspect = c.aspect;
    dib.rcMargins = c.margins;
    EXPECT_EQ(dib.GetImageRect(), CRect(c.expected)) << c.stretch << c.aspect;
  }
  HDC dc = QvCreateRecordingDC(100, 100);
  dib.bStretch = 1;
  dib.bKeepAspect = 1;
  dib.rcMargins = RECT{0, 0, 0, 0};
  dib.DrawPicture(dc);
  const auto calls = qvtest::CallsStarting(dc, "StretchDIBits");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("StretchDIBits(0, 25, 100, 50", 0), 0u) << calls[0];
  DeleteDC(dc);
  dib.DestroyWindow();
}

TEST_F(Picture, AMissingBitmapLeavesAnEmptyPictureAndOnlyTheBackground) {
  qvtest::ResourceModule resources;
  ASSERT_TRUE(resources.Ok());
  CCtlDib dib;
  Make(dib, 50, 40);
  EXPECT_FALSE(dib.LoadBitmapResource(4321));  // no such resource: no exception either
  EXPECT_TRUE(dib.image.IsEmpty());
  // Made by the factory with a bitmap that does not exist: the window is made, the picture empty.
  CCtlDib made;
  SCtlCreateDat dat = SCtlCreateDat::Of(&made).Style(WS_CHILD | WS_VISIBLE).Id(11).Text(4321)
      .Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0).Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0)
      .Right(CTL_REF_PARENT, CTL_EDGE_RIGHT, 0).Bottom(CTL_REF_PARENT, CTL_EDGE_BOTTOM, 0);
  ASSERT_TRUE(CreateCtlControl(&parent, dat));
  EXPECT_TRUE(made.image.IsEmpty());
  made.DestroyWindow();
  HDC dc = QvCreateRecordingDC(50, 40);
  dib.DrawPicture(dc);
  EXPECT_TRUE(qvtest::CallsStarting(dc, "StretchDIBits").empty());

  // The background: the parent's dialog brush by default, the control's own colour when set.
  QvClearRecordedCalls(dc);
  dib.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc));
  const auto fills = qvtest::CallsStarting(dc, "PatBlt");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rfind("PatBlt(0, 0, 50, 40", 0), 0u) << fills[0];
  dib.crBack = RGB(1, 2, 3);
  QvClearRecordedCalls(dc);
  EXPECT_EQ(dib.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)), 1);
  const auto own = qvtest::CallsStarting(dc, "FillRect");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_NE(own[0].find("{0,0,50,40}"), std::string::npos) << own[0];
  EXPECT_NE(own[0].find("brush#010203"), std::string::npos) << own[0];
  DeleteDC(dc);
  dib.DestroyWindow();
}

}  // namespace

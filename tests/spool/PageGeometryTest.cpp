// The job page geometry: printable sizes in dots, rotations and the page origin by orientation.
#include <gtest/gtest.h>

#include <memory>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"

namespace {

constexpr size_t kDevModeSize = kPublicDevModeSize + sizeof(SDrvPrivateDevMode);
// 8 dots per millimetre on both axes.
constexpr SResolutionEntry kRes8[] = {{0, 0, 100, 100, 8, 8, 1}};

std::unique_ptr<CDev> MakeDev(int deviceRotation) {
  auto model = std::make_unique<SModelDescriptor>();
  model->nDevModeSize = static_cast<int32_t>(kDevModeSize);
  model->pResolutions = kRes8;
  model->nResolutions = 1;
  model->nHeadWidth = 100000;
  model->nMaxPrintableLength = 1000000;
  model->nRotation = deviceRotation;
  return std::make_unique<CDev>(std::move(model), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(kDevModeSize));
}

TEST(PageGeometryTest, SizesRotationsAndOrigin) {
  struct Case {
    short orientation;
    int rotate180, deviceRotation;
    short widthTenthMm, lengthTenthMm;
    int offsetX, offsetY;  // 0.01 mm
    SIZE size;
    int pageRotation;
    POINT origin;
  };
  const Case cases[] = {
      {1, 0, 0, 1000, 500, 0, 0, {800, 400}, 0, {0, 0}},
      {2, 0, 0, 1000, 500, 0, 0, {400, 800}, 3, {0, 0}},         // landscape swaps the dots
      {2, 0, 3, 1000, 500, 0, 0, {400, 800}, 0, {0, 0}},         // device rotation 3: relative 0
      {3, 0, 0, 1000, 500, 0, 0, {800, 400}, 3, {0, 0}},         // other values turn, only 2 swaps
      {1, 0, 0, 1000, 500, 100, 200, {800, 400}, 0, {8, -16}},   // portrait (x, -y)
      {2, 0, 0, 1000, 500, 100, 200, {400, 800}, 3, {-16, -8}},  // landscape (-y, -x)
      {1, 1, 0, 1000, 500, 100, 200, {800, 400}, 2, {-8, 16}},   // portrait turned (-x, y)
      {2, 1, 0, 1000, 500, 100, 200, {400, 800}, 1, {16, 8}},    // landscape turned (y, x)
      {1, 1, 1, 1000, 500, 0, 0, {800, 400}, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    auto dev = MakeDev(c.deviceRotation);
    DEVMODEW* dm = DevModePublic(dev->pDevMode.get());
    dm->dmOrientation = c.orientation;
    dm->dmPaperWidth = c.widthTenthMm;
    dm->dmPaperLength = c.lengthTenthMm;
    DevModePrivate(dev->pDevMode.get())->bRotate180 = c.rotate180;
    DevModePrivate(dev->pDevMode.get())->nPrintOffsetX = c.offsetX;
    DevModePrivate(dev->pDevMode.get())->nPrintOffsetY = c.offsetY;
    ASSERT_EQ(dev->SetupPageGeometry(), 1);
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " turned " << c.rotate180 << " device "
                                    << c.deviceRotation);
    EXPECT_EQ(dev->PrintableSize.cx, c.size.cx);
    EXPECT_EQ(dev->PrintableSize.cy, c.size.cy);
    EXPECT_EQ(dev->PrintableRect.right, c.size.cx);
    EXPECT_EQ(dev->PrintableRect.bottom, c.size.cy);
    EXPECT_EQ(dev->PrintableSizeMm.cx, c.widthTenthMm * 10);  // never swapped
    EXPECT_EQ(dev->nPageRotation, c.pageRotation);
    EXPECT_EQ(dev->PageOrigin.x, c.origin.x);
    EXPECT_EQ(dev->PageOrigin.y, c.origin.y);
  }
}

TEST(PageGeometryTest, MarginsShrinkThePrintableSize) {
  auto dev = MakeDev(0);
  dev->pModel->nHeadWidth = 8000;  // 80 mm head, centred paper of 100 mm: 10 mm cut each side
  DEVMODEW* dm = DevModePublic(dev->pDevMode.get());
  dm->dmOrientation = 1;
  dm->dmPaperWidth = 1000;
  dm->dmPaperLength = 500;
  dev->pModel->nMaxPrintableLength = 3000;  // CustMaxPrintableCy of 30 mm under a 50 mm label
  dev->SetupPageGeometry();
  EXPECT_EQ(dev->PrintableSizeMm.cx, 8000);
  EXPECT_EQ(dev->PrintableSize.cx, 640);
  EXPECT_EQ(dev->PrintableSize.cy, 240);
  // The sides they cut are named by what cut them.
  EXPECT_EQ(dev->PrintableEdges[2].nKind, CDev::kEdgeHeadWidth);
  EXPECT_EQ(dev->PrintableEdges[2].nValue, 8000);
  EXPECT_EQ(dev->PrintableEdges[3].nKind, CDev::kEdgePrintableLength);
  EXPECT_EQ(dev->PrintableEdges[3].nValue, 3000);
  EXPECT_EQ(dev->PrintableEdges[0].nKind, CDev::kEdgeLabel);
}

// What the printer prints of a label narrows the printable area, in the page's orientation: a
// field at x prints at x - shift, y + top, and only within the print width and the length. Each
// narrowed side keeps what narrowed it, for the refusal to name.
TEST(PageGeometryTest, ThePrintWidthLabelShiftAndTopNarrowThePrintableArea) {
  using E = CDev::EPrintableEdge;
  struct Case {
    const char* what;
    short orientation;
    int width, length, shiftLeft, shiftDown;
    RECT area;
    E edges[4];  // left, top, right, bottom
  };
  const E L = CDev::kEdgeLabel;
  const Case cases[] = {
      {"the whole label", 1, 800, 400, 0, 0, {0, 0, 800, 400}, {L, L, L, L}},
      {"a print width of 600", 1, 600, 400, 0, 0, {0, 0, 600, 400}, {L, L, CDev::kEdgePrintWidth, L}},
      {"a wider print width", 1, 1200, 400, 0, 0, {0, 0, 800, 400}, {L, L, L, L}},
      {"shifted left by 30", 1, 800, 400, 30, 0, {30, 0, 800, 400}, {CDev::kEdgeLabelShift, L, L, L}},
      {"shifted right by 30", 1, 800, 400, -30, 0, {0, 0, 770, 400}, {L, L, CDev::kEdgeLabelShift, L}},
      {"width and shift", 1, 600, 400, 30, 0, {30, 0, 630, 400}, {CDev::kEdgeLabelShift, L, CDev::kEdgePrintWidth, L}},
      {"moved down by 20", 1, 800, 400, 0, 20, {0, 0, 800, 380}, {L, L, L, CDev::kEdgeLabelTop}},
      {"moved up by 20", 1, 800, 400, 0, -20, {0, 20, 800, 400}, {L, CDev::kEdgeLabelTop, L, L}},
      // A shift past the whole label leaves nothing: every side is the shift's.
      {"shifted left past the label", 1, 800, 400, 9999, 0, {0, 0, 0, 0},
       {CDev::kEdgeLabelShift, CDev::kEdgeLabelShift, CDev::kEdgeLabelShift, CDev::kEdgeLabelShift}},
      // Landscape: the printer's width runs down the page (page rotation 3).
      {"a print width of 300, landscape", 2, 300, 400, 0, 0, {0, 500, 400, 800}, {L, CDev::kEdgePrintWidth, L, L}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dev = MakeDev(0);
    DEVMODEW* dm = DevModePublic(dev->pDevMode.get());
    dm->dmOrientation = c.orientation;
    dm->dmPaperWidth = 1000;
    dm->dmPaperLength = 500;
    ASSERT_EQ(dev->SetupPageGeometry(), 1);
    dev->LimitPrintableArea(c.width, c.length, c.shiftLeft, c.shiftDown);
    EXPECT_EQ(dev->PrintableRect.left, c.area.left);
    EXPECT_EQ(dev->PrintableRect.top, c.area.top);
    EXPECT_EQ(dev->PrintableRect.right, c.area.right);
    EXPECT_EQ(dev->PrintableRect.bottom, c.area.bottom);
    for (int side = 0; side < 4; ++side) EXPECT_EQ(dev->PrintableEdges[side].nKind, c.edges[side]) << side;
    // The first dot past each side is refused; the area itself is not.
    EXPECT_TRUE(dev->RequireOnPrintableArea(c.area, u"the test item"));
    const RECT& a = c.area;
    for (const RECT past : {RECT{a.left - 1, a.top, a.right, a.bottom}, RECT{a.left, a.top - 1, a.right, a.bottom},
                            RECT{a.left, a.top, a.right + 1, a.bottom}, RECT{a.left, a.top, a.right, a.bottom + 1}}) {
      dev->dwJobError = 0;
      EXPECT_FALSE(dev->RequireOnPrintableArea(past, u"the test item"));
      EXPECT_EQ(dev->dwJobError, static_cast<DWORD>(QV_ERROR_OFF_LABEL));
    }
  }
}

TEST(PageGeometryTest, OffsetRectToPage) {
  auto dev = MakeDev(0);
  dev->PageOrigin = POINT{5, -3};
  RECT r{0, 10, 10, 20};
  EXPECT_TRUE(dev->OffsetRectToPage(r, FALSE));
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 7);
  RECT u{0, 10, 10, 20};
  EXPECT_TRUE(dev->OffsetRectToPage(u, TRUE));
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.top, 7);
  EXPECT_EQ(u.right, 15);
  EXPECT_EQ(u.bottom, 20);
}

}  // namespace

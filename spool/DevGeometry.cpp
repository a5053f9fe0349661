// The job's page geometry: printable size and rectangle in dots, the rotation from page to
// printer orientation, and the page origin that moves every object by the print offsets.
#include <algorithm>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"

int CDev::GetPageRotation() {
  const DEVMODEW* dm = DevModePublic(pDevMode.get());
  const SDrvPrivateDevMode* priv = DevModePrivate(pDevMode.get());
  const int turned = static_cast<int32_t>(priv->bRotate180) != 0 ? 2 : 0;
  const int orientation = dm->dmOrientation == 1 ? 0 : 3;
  return (turned + orientation) % 4;
}

int CDev::SetupPageGeometry() {
  const DEVMODEW* dm = DevModePublic(pDevMode.get());
  const SDrvPrivateDevMode* priv = DevModePrivate(pDevMode.get());

  JustifyPaper(PaperMargins);
  PrintableSizeMm.cx = dm->dmPaperWidth * 10 - PaperMargins.left - PaperMargins.right;
  PrintableSizeMm.cy = dm->dmPaperLength * 10 - PaperMargins.top - PaperMargins.bottom;
  PrintableSize.cx = MmToDots(PrintableSizeMm.cx, 1);
  PrintableSize.cy = MmToDots(PrintableSizeMm.cy, 0);
  // Only landscape proper swaps the sizes; any orientation other than portrait turns the page.
  if (dm->dmOrientation == 2) std::swap(PrintableSize.cx, PrintableSize.cy);
  PrintableRect = RECT{0, 0, PrintableSize.cx, PrintableSize.cy};

  const int pageRotation = GetPageRotation();
  nDeviceRotation = GetDeviceRotation();
  nPageRotation = ((pageRotation - nDeviceRotation) % 4 + 4) % 4;

  PrintOriginMm = POINT{0, 0};
  GetPrintOriginOffset(PrintOriginMm);
  PrintOrigin = POINT{MmToDots(PrintOriginMm.x, 1), MmToDots(PrintOriginMm.y, 0)};

  PrintOffsetMm = POINT{static_cast<int32_t>(priv->nPrintOffsetX) - PrintOriginMm.x,
                        static_cast<int32_t>(priv->nPrintOffsetY) - PrintOriginMm.y};
  PageOrigin = POINT{MmToDots(PrintOffsetMm.x, 1), MmToDots(PrintOffsetMm.y, 0)};
  if (pageRotation % 2 == 1) std::swap(PageOrigin.x, PageOrigin.y);
  if (pageRotation == 2 || pageRotation == 3) PageOrigin.x = -PageOrigin.x;
  if (pageRotation == 0 || pageRotation == 3) PageOrigin.y = -PageOrigin.y;

  // The paper justification cut the paper to the print head's width or the printable length.
  for (SPrintableEdge& e : PrintableEdges) e = SPrintableEdge{};
  const bool landscape = dm->dmOrientation == 2;
  if (PaperMargins.left + PaperMargins.right > 0)
    PrintableEdges[landscape ? 3 : 2] = SPrintableEdge{kEdgeHeadWidth, pModel->nHeadWidth};
  if (PaperMargins.top + PaperMargins.bottom > 0)
    PrintableEdges[landscape ? 2 : 3] = SPrintableEdge{kEdgePrintableLength, pModel->nMaxPrintableLength};
  AdjustPrintableRect(PrintableRect);
  PaperOffset = POINT{MmToDots(PaperOffsetMm.x, 1), MmToDots(PaperOffsetMm.y, 0)};
  return 1;
}

BOOL CDev::OffsetRectToPage(RECT& rect, BOOL unionWithOld) {
  const RECT before = rect;
  rect.left += PageOrigin.x;
  rect.right += PageOrigin.x;
  rect.top += PageOrigin.y;
  rect.bottom += PageOrigin.y;
  if (!unionWithOld) return TRUE;
  // The union as the platform forms it: an empty rectangle adds nothing.
  auto empty = [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; };
  const RECT moved = rect;
  if (empty(before) && empty(moved)) {
    rect = RECT{};
    return FALSE;
  }
  if (empty(before)) return TRUE;
  if (empty(moved)) {
    rect = before;
    return TRUE;
  }
  rect = RECT{std::min(before.left, moved.left), std::min(before.top, moved.top), std::max(before.right, moved.right),
              std::max(before.bottom, moved.bottom)};
  return TRUE;
}

// Lines through the engine: horizontal and vertical lines are filled black rectangles
// (D_PatBlt), boxes are rectangle outlines drawn with a pen of the line's width (D_Output), after
// which the default pen is selected again. The engine draws no diagonals.
#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"
#include "spool/EscapeRecords.h"

int CDevVX::DeviceLine(RECT& rect, int kind, int width, int, int, int value) {
  if (!pEngine || !hJob) return 0;
  switch (kind) {
    case LINE_HORIZONTAL:
    case LINE_VERTICAL: {
      POINT position = {rect.left, rect.top};
      SIZE size = {rect.right - rect.left, rect.bottom - rect.top};
      return pEngine->PatBlt(hJob, &position, &size, static_cast<int>(BLACKNESS)) >= 0 ? 1 : 0;
    }
    case LINE_BOX: {
      const SEnginePen pen = {0, width, width, value};
      pEngine->SelectPen(hJob, &pen);
      // The pen is centred on the outline: the rectangle moves inwards by half the width.
      const int h = width / 2;
      rect = RECT{rect.left + h, rect.top + h, rect.right - (width - h), rect.bottom - (width - h)};
      POINT points[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
      const int answer = pEngine->Output(hJob, ENGINE_OS_RECTANGLE, 2, points, 1);
      SelectDefaultPen();
      return answer >= 0 ? 1 : 0;
    }
    default:
      return 0;
  }
}

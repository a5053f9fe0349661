// The library's image list made from one bitmap strip: a row of equally wide pictures in one
// bitmap resource of the module's resources, with a mask colour taken from the strip.
#pragma once

#include "platform/Win.h"
#include "platform/framework/CommonCtrls.h"

class CCtlImageList : public CImageList {
 public:
  BOOL CreateStrip(UINT nBitmapID, int nImages) { return CreateStripByName(MAKEINTRESOURCEW(nBitmapID), nImages); }
  // FALSE (no images) for a strip that cannot be loaded or a count below 1.
  BOOL CreateStripByName(LPCWSTR name, int nImages);
  // Draws image nImage with its top-left corner at pt, its masked pixels left alone.
  void DrawImage(HDC hDC, int nImage, POINT pt);
};

// Image lists from bitmap strips.
#include "controls/CtlImageList.h"

BOOL CCtlImageList::CreateStripByName(LPCWSTR name, int nImages) {
  // A strip of no images has no image width.
  if (nImages < 1 || !name) return FALSE;
  HINSTANCE module = AfxGetResourceHandle();
  HBITMAP strip = ::LoadBitmapW(module, name);
  if (!strip) return FALSE;
  BITMAP info{};
  const bool measured = ::GetObjectW(strip, sizeof(info), &info) != 0;
  COLORREF mask = 0xFFFFFF;
  if (measured && info.bmWidth % nImages != 0) {
    // The columns left over after the images hold the transparent colour.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, strip);
    mask = ::GetPixel(dc, info.bmWidth - 1, 0);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
  }
  ::DeleteObject(strip);
  const int cx = measured ? info.bmWidth / nImages : 0;
  if (cx < 1) return FALSE;
  DeleteImageList();
  HIMAGELIST list = ::ImageList_LoadImageW(module, name, cx, 0, mask, IMAGE_BITMAP, 0);
  return list && Attach(list);
}

void CCtlImageList::DrawImage(HDC hDC, int nImage, POINT pt) {
  if (m_hImageList) ::ImageList_Draw(m_hImageList, nImage, hDC, pt.x, pt.y, ILD_TRANSPARENT);
}

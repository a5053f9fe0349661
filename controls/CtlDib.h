// The DIB picture: one device-independent bitmap read from a bitmap resource, scaled into the
// window (keeping its aspect ratio unless told otherwise) inside margins, over the parent's
// dialog background or a colour of its own.
#pragma once

#include "controls/CtlImplement.h"
#include "platform/Win.h"
#include "util/DibImage.h"

class CDataExchange;

class CCtlDib : public CWnd {
  DECLARE_DYNCREATE(CCtlDib)

 public:
  CCtlDib();

  // Reads the bitmap resource nID of the framework's resource module, once: a second call while
  // a picture is held changes nothing. A resource that is missing or does not read as a bitmap
  // leaves the picture empty (the control then shows only its background); FALSE then.
  BOOL LoadBitmapResource(UINT nID);
  // Where the picture is drawn: (0, 0, 0, 0) without one.
  virtual CRect GetImageRect();
  // Draws the picture into GetImageRect on the context, as WM_PAINT does (nothing without one).
  void DrawPicture(HDC dc);

  void Exchange(CDataExchange* pDX, int nID, UINT nBitmapID);
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  CCtlImplementSlots slots;
  int bStretch = 1;
  int bKeepAspect = 1;
  RECT rcMargins{0, 0, 0, 0};
  COLORREF crBack = static_cast<COLORREF>(-1);
  CDibImage image;

 protected:
  void OnPaint();
  LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// The class of the picture controls' windows: a plain child window with the default window
// procedure, registered on first use.
LPCWSTR CtlPictureWindowClass();

// Fills the window's client area with its parent's dialog background brush (WM_CTLCOLORDLG);
// nothing is filled when the parent gives none. Answers 1 (background erased).
LRESULT CtlEraseWithParentBrush(CWnd* pWnd, HDC dc);

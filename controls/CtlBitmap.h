// The bitmap picture: one image of a bitmap strip, chosen by the bound value, drawn at its own
// size (or stretched over the control) over the parent's dialog background; and its subclass
// the halftone preview, which shows a 1-bit picture its page renders from a grey sample.
#pragma once

#include "controls/CtlBound.h"
#include "controls/CtlImageList.h"
#include "platform/Win.h"
#include "util/DibImage.h"

class CDataExchange;

class CCtlBitmap : public CCtlBound<CWnd> {
  DECLARE_DYNCREATE(CCtlBitmap)

 public:
  // Loads strip nID of nImages images when nID differs from the strip shown; an unchanged id
  // does nothing. A strip that cannot be loaded leaves the control blank.
  void SetImageStrip(int nID, int nImages);
  // A bound binding repaints the control; the picture is always the one val chooses.
  void LoadValue(CCtlVal binding) override;
  LRESULT OnCtlLoad(WPARAM wParam, LPARAM lParam) override;
  // The control stores nothing.
  LRESULT OnCtlStore(WPARAM, LPARAM) override { return 0; }
  // Draws the chosen image on the context as WM_PAINT does (nothing without a strip or for a
  // value that is no image of it).
  void DrawPicture(HDC dc);

  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding, int nStripID, int nImages);
  // The factory's creation: a plain child window with the binding copied; the strip nTextID of
  // aParam[0] images when nTextID is not 0.
  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

  int bStretch = 0;
  CCtlImageList images;
  int nStripID = 0;

 protected:
  void OnPaint();
  LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CCtlHalftoneBitmap : public CCtlBitmap {
  DECLARE_DYNCREATE(CCtlHalftoneBitmap)

 public:
  // Reads the "DIB" resource nID of the framework's resource module (stored with its file
  // header) into the source picture. A missing or unreadable resource leaves the source empty
  // and answers FALSE: the preview then stays blank.
  BOOL LoadDib(UINT nID);
  // Draws the display picture one pixel inside the client area and the double sunken frame
  // over it, as WM_PAINT does; nothing while there is no display picture.
  void DrawPreview(HDC dc);

  CDibImage source;   // the grey sample
  CDibImage display;  // the 1-bit picture of the client area's size, rendered by the page

 protected:
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

// The bitmap picture and the halftone preview.
#include "controls/CtlBitmap.h"

#include "controls/CtlDib.h"
#include "util/ResFile.h"

// Paints one image of a strip, picked by the bound value, and in the subclass a framed halftone
// preview. The value is not cached: a load only invalidates, and DrawPicture reads val at each
// paint. The preview inherits the erase, load and store handlers, but its own message map entry
// for WM_PAINT is found first and shows display instead. LoadDib fills source and OnSize keeps
// display at the client size; the page renders one into the other.
IMPLEMENT_DYNCREATE(CCtlBitmap, CWnd)
IMPLEMENT_DYNCREATE(CCtlHalftoneBitmap, CCtlBitmap)

BEGIN_MESSAGE_MAP(CCtlBitmap, CWnd)
  ON_WM_PAINT()
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
END_MESSAGE_MAP()

BOOL CCtlBitmap::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  auto* self = static_cast<CCtlBitmap*>(dat.pWnd);
  self->val = dat.val;
  if (!CtlCreateSystemControl(pParent, dat, rc, CtlPictureWindowClass(), u"")) return FALSE;
  if (dat.nTextID != 0) self->SetImageStrip(dat.nTextID, static_cast<int>(dat.aParam[0]));
  return TRUE;
}

void CCtlBitmap::SetImageStrip(int nID, int nImages) {
  if (nID == nStripID) return;
  // Recorded before the load, so a strip that failed to load is not tried again until another id
  // comes.
  nStripID = nID;
  images.DeleteImageList();
  images.CreateStrip(static_cast<UINT>(nID), nImages);
}

void CCtlBitmap::LoadValue(CCtlVal binding) {
  if (binding.IsBound() && m_hWnd) Invalidate(TRUE);
}

LRESULT CCtlBitmap::OnCtlLoad(WPARAM wParam, LPARAM) {
  LoadValue(wParam ? *reinterpret_cast<const CCtlVal*>(wParam) : val);
  return 0;
}

void CCtlBitmap::DrawPicture(HDC dc) {
  if (!images.GetSafeHandle() || !val.IsBound()) return;
  short index = 0;
  val.GetShort(&index);
  if (index < 0 || index >= images.GetImageCount()) return;
  int w = 0, h = 0;
  if (!images.GetIconSize(&w, &h) || w <= 0 || h <= 0) return;
  RECT client{};
  GetClientRect(&client);
  if (bStretch) {
    HDC mem = ::CreateCompatibleDC(dc);
    // Made from dc, not mem: a new memory context holds a monochrome bitmap, and a bitmap
    // compatible with it would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    images.DrawImage(mem, index, POINT{0, 0});
    ::StretchBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, mem, 0, 0, w, h, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
    return;
  }
  // The scale only moves the image (it stays at its own size): centred for a scale of 1.
  int s = std::min((client.right - client.left) / w, (client.bottom - client.top) / h);
  // An image larger than the control gives 0, which would put its corner at the centre; with 1, an
  // image 40 wide in a client 30 wide starts at -5 and is cut equally on both sides.
  if (s < 1) s = 1;
  images.DrawImage(dc, index,
                   POINT{(client.left + client.right - s * w) / 2, (client.top + client.bottom - s * h) / 2});
}

void CCtlBitmap::OnPaint() {
  CPaintDC dc(m_hWnd);
  DrawPicture(dc);
}

LRESULT CCtlBitmap::OnEraseBkgnd(WPARAM wParam, LPARAM) {
  return CtlEraseWithParentBrush(this, reinterpret_cast<HDC>(wParam));
}

void CCtlBitmap::Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding, int nStrip, int nImages) {
  val = binding;
  if (!m_hWnd) {
    CtlAttachDlgItem(pDX, nID, this);
    return;
  }
  if (pDX && !pDX->m_bSaveAndValidate) {
    SetImageStrip(nStrip, nImages);
    Invalidate(TRUE);
  }
}

// ---- CCtlHalftoneBitmap ----

BEGIN_MESSAGE_MAP(CCtlHalftoneBitmap, CCtlBitmap)
  ON_WM_PAINT()
  ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CCtlHalftoneBitmap::LoadDib(UINT nID) {
  // Opened without the throwing constructor: a missing sample must leave a blank preview, not
  // send a file exception through the page's creation or a window procedure.
  CResFile file;
  if (!file.Open(u"DIB", MAKEINTRESOURCEW(nID))) {
    source.Free();
    return FALSE;
  }
  return source.Read(file, TRUE);
}

void CCtlHalftoneBitmap::OnSize(UINT nType, int cx, int cy) {
  // A repeated size keeps the picture already rendered; a zero size leaves display empty, and
  // DrawPreview then draws nothing.
  if (display.IsEmpty() || display.GetWidth() != cx || display.GetHeight() != cy) {
    display.Free();
    // The page renders into it; until then it shows white rather than whatever the block held.
    if (cx > 0 && cy > 0 && display.Create(cx, cy, 1, 2)) {
      display.SetBlackWhitePalette();
      display.Fill(0xFF);
    }
  }
  Default();
}

void CCtlHalftoneBitmap::DrawPreview(HDC dc) {
  if (display.IsEmpty()) return;
  // Drawn first, because the frame's two one-pixel edges must cover the picture's outermost
  // pixels.
  display.Draw(dc, POINT{1, 1}, display.GetSize());
  RECT r{};
  GetClientRect(&r);
  ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  ::InflateRect(&r, -1, -1);
  ::DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT);
}

void CCtlHalftoneBitmap::OnPaint() {
  CPaintDC dc(m_hWnd);
  DrawPreview(dc);
}

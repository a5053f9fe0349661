// The DIB picture control.
#include "controls/CtlDib.h"

#include "controls/CtlBound.h"
#include "util/DialogUnits.h"
#include "util/ResFile.h"
#include "util/WindowHelpers.h"

// Shows one bitmap resource in a child window. Creation or a dialog exchange supplies the window
// and the resource id, and the picture is read once into image. Painting asks GetImageRect for the
// target each time, so changed margins or stretch flags count from the next paint on. Erasing is a
// separate step that fills the whole client area, with crBack or the parent's brush.
IMPLEMENT_DYNCREATE(CCtlDib, CWnd)

BEGIN_MESSAGE_MAP(CCtlDib, CWnd)
  ON_WM_PAINT()
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

CCtlDib::CCtlDib() { slots.pOwner = this; }

BOOL CCtlDib::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return CtlDispatchWndMsg<CWnd>(this, slots, message, wParam, lParam, pResult);
}

BOOL CCtlDib::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  auto* self = static_cast<CCtlDib*>(dat.pWnd);
  if (!CtlCreateSystemControl(pParent, dat, rc, CtlPictureWindowClass(), u"")) return FALSE;
  // The text id field carries the bitmap's resource id here, 0 meaning no picture. A failed load
  // still leaves a created, empty control.
  if (dat.nTextID != 0) self->LoadBitmapResource(static_cast<UINT>(dat.nTextID));
  return TRUE;
}

BOOL CCtlDib::LoadBitmapResource(UINT nID) {
  if (!image.IsEmpty()) return TRUE;
  // Opened without the throwing constructor: a missing picture must not take the factory or a
  // window procedure down with a file exception; it shows an empty picture.
  CResFile file;
  if (!file.Open(RT_BITMAP, MAKEINTRESOURCEW(nID))) return FALSE;
  return image.Read(file, FALSE);
}

CRect CCtlDib::GetImageRect() {
  if (image.IsEmpty()) return CRect(0, 0, 0, 0);
  CRect inner;
  GetClientRect(&inner);
  inner.left += rcMargins.left;
  inner.top += rcMargins.top;
  inner.right -= rcMargins.right;
  inner.bottom -= rcMargins.bottom;
  SIZE size = image.GetSize();
  if (bStretch) {
    const SIZE box{inner.Width(), inner.Height()};
    if (bKeepAspect)
      ScaleSizeToFit(&size, size, box);
    else
      size = box;
  }
  // The far edges are derived from the size, so rounding the centre never alters width or height.
  // Without bStretch, a 200 x 100 client with margins of 10 and a 50 x 40 picture has its centre
  // at (100, 50) and gives (75, 30, 125, 70).
  const int cx = (inner.left + inner.right) / 2;
  const int cy = (inner.top + inner.bottom) / 2;
  const int left = cx - size.cx / 2;
  const int top = cy - size.cy / 2;
  return CRect(left, top, left + size.cx, top + size.cy);
}

void CCtlDib::DrawPicture(HDC dc) {
  if (image.IsEmpty()) return;
  const CRect r = GetImageRect();
  image.Draw(dc, POINT{r.left, r.top}, SIZE{r.Width(), r.Height()});
}

void CCtlDib::OnPaint() {
  // The default procedure validates the update region; returning without that would make WM_PAINT
  // come again and again.
  if (image.IsEmpty()) {
    Default();
    return;
  }
  CPaintDC dc(m_hWnd);
  DrawPicture(dc);
}

// The class is process-wide, but this code may be loaded again (a driver module unloaded and
// reloaded): a class a former load registered is the same class, not a failure.
LPCWSTR CtlPictureWindowClass() {
  // Only success is remembered: a failed registration is tried again on the next call.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvCtlPicture";
    registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  return registered ? u"QvCtlPicture" : nullptr;
}

LRESULT CtlEraseWithParentBrush(CWnd* pWnd, HDC dc) {
  CWnd* parent = pWnd->GetParent();
  auto brush = reinterpret_cast<HBRUSH>(parent ? parent->SendMessage(WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                                                     reinterpret_cast<LPARAM>(pWnd->m_hWnd))
                                               : 0);
  if (!brush) return 1;
  RECT client{};
  pWnd->GetClientRect(&client);
  // The brush remains the parent's, so it is selected out afterwards but not deleted.
  HGDIOBJ old = SelectObject(dc, brush);
  PatBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, PATCOPY);
  SelectObject(dc, old);
  return 1;
}

LRESULT CCtlDib::OnEraseBkgnd(WPARAM wParam, LPARAM) {
  auto dc = reinterpret_cast<HDC>(wParam);
  // RGB leaves the top byte 0, so no colour made with it equals this all-bits-set marker.
  if (crBack == static_cast<COLORREF>(-1)) return CtlEraseWithParentBrush(this, dc);
  RECT client{};
  GetClientRect(&client);
  HBRUSH brush = CreateSolidBrush(crBack);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  return 1;
}

void CCtlDib::Exchange(CDataExchange* pDX, int nID, UINT nBitmapID) {
  // Only the first exchange attaches the window. The picture is not user data, so a saving
  // exchange loads nothing.
  if (!m_hWnd) CtlAttachDlgItem(pDX, nID, this);
  if (pDX && !pDX->m_bSaveAndValidate) LoadBitmapResource(nBitmapID);
}

// The framework's drawing wrappers: ownership of handles, selection answering the previous
// object, the paint and client contexts of a window, the filled and 3-D rectangles, and the
// rectangle and point values.
#include <gtest/gtest.h>

#include "platform/Win.h"

namespace {

TEST(FrameworkDc, WrappersOwnWhatTheyCreateAndSelectionAnswersThePrevious) {
  CDC dc;
  ASSERT_TRUE(dc.Attach(QvCreateSurfaceDC(8, 4)));
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* old = dc.SelectObject(&red);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->m_hObject, GetStockObject(BLACK_PEN));  // a temporary wrapper of the stock pen
  EXPECT_EQ(dc.SelectObject(old), &red);                 // the owning wrapper comes back
  HPEN handle = red;
  red.DeleteObject();
  EXPECT_EQ(GetObjectType(handle), 0u);
  {
    CBrush face;
    ASSERT_TRUE(face.CreateSysColorBrush(COLOR_BTNFACE));
  }  // a shared system brush is not deleted with its wrapper
  EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_BTNFACE)), static_cast<DWORD>(OBJ_BRUSH));
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(80, u"MS Shell Dlg"));
  LOGFONTW lf{};
  font.GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 dpi

  dc.FillSolidRect(0, 0, 8, 4, RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(7, 3), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255));  // left as it was
  dc.Draw3dRect(0, 0, 4, 3, RGB(255, 255, 255), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(0, 2), RGB(0, 0, 0));  // the bottom line takes the corner
  EXPECT_EQ(dc.GetPixel(3, 0), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetTextExtent(u"", 0).cx, 0);
  CGdiObject::DeleteTempMap();
}

LRESULT CALLBACK PaintProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    CPaintDC dc(w);
    dc.FillSolidRect(&dc.m_ps.rcPaint, RGB(0, 0, 255));
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

TEST(FrameworkDc, PaintAndClientContextsOfAWindow) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PaintProc;
  wc.lpszClassName = u"QvDcTest";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND w = CreateWindowExW(0, u"QvDcTest", u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  UpdateWindow(w);
  std::shared_ptr<QvSurface> surface = QvWindowSurface(w);
  EXPECT_EQ(surface->Get(9, 9), RGB(0, 0, 255));
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  {
    CClientDC client(w);
    client.SetPixel(2, 2, RGB(7, 7, 7));
  }
  EXPECT_EQ(surface->Get(2, 2), RGB(7, 7, 7));
  DestroyWindow(w);
}

// A framework window that paints through the contexts made from itself.
class CPaintedWnd : public CWnd {
 public:
  void OnPaint() {
    CPaintDC dc(this);
    paintRect = dc.m_ps.rcPaint;
    dc.FillSolidRect(&dc.m_ps.rcPaint, RGB(0, 128, 0));
  }
  RECT paintRect{};
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPaintedWnd, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(FrameworkDc, ContextsMadeFromAFrameworkWindow) {
  CPaintedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 12, 8, nullptr, nullptr));
  RECT part{2, 1, 5, 4};
  ValidateRect(wnd.m_hWnd, nullptr);
  InvalidateRect(wnd.m_hWnd, &part, FALSE);
  UpdateWindow(wnd.m_hWnd);
  EXPECT_EQ(wnd.paintRect.left, 2);
  EXPECT_EQ(wnd.paintRect.bottom, 4);
  std::shared_ptr<QvSurface> surface = QvWindowSurface(wnd.m_hWnd);
  EXPECT_EQ(surface->Get(2, 1), RGB(0, 128, 0));
  EXPECT_NE(surface->Get(5, 4), RGB(0, 128, 0));  // outside the update rectangle
  EXPECT_FALSE(GetUpdateRect(wnd.m_hWnd, nullptr, FALSE));  // EndPaint validated it
  {
    CClientDC client(&wnd);
    ASSERT_NE(client.GetSafeHdc(), nullptr);
    client.SetPixel(11, 7, RGB(9, 8, 7));
  }
  EXPECT_EQ(surface->Get(11, 7), RGB(9, 8, 7));
  // Without a window there is no paint context.
  CPaintDC none(static_cast<CWnd*>(nullptr));
  EXPECT_EQ(none.GetSafeHdc(), nullptr);
  wnd.DestroyWindow();
}

TEST(FrameworkGeometry, RectanglesAndPoints) {
  CRect r(10, 20, 30, 60);
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.CenterPoint(), CPoint(20, 40));
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(30, 20)));  // the right edge is outside
  CRect i;
  EXPECT_FALSE(i.IntersectRect(r, CRect(30, 0, 40, 10)));
  EXPECT_TRUE(i.IsRectNull());
  EXPECT_TRUE(i.UnionRect(CRect(), r));
  EXPECT_EQ(i, r);
  r.DeflateRect(2, 3);
  EXPECT_EQ(r, CRect(12, 23, 28, 57));
  EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
}

}  // namespace

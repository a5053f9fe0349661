// What the grid tests share: the resource module as the library's, a top-level library dialog
// that hosts a grid made by the control factory at a size in pixels, and input helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/CtlDialog.h"
#include "controls/CtlFactory.h"
#include "grid/CtlGrid.h"
#include "grid/CtlGridHandlers.h"
#include "tests/support/TestSupport.h"

namespace gridtest {

class ResourceModule {
 public:
  ResourceModule()
      : module_(LoadLibraryW(QvPathFromLinux(qvtest::DriverDir() + "/qvR_LM11.DLL"))), previous_(AfxGetResourceHandle()) {
    AfxSetResourceHandle(module_);
  }
  ~ResourceModule() {
    AfxSetResourceHandle(previous_);
    if (module_) FreeLibrary(module_);
  }
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;
  bool Ok() const { return module_ != nullptr; }

 private:
  HMODULE module_;
  HINSTANCE previous_;
};

class CHost : public CCtlDialog {
 public:
  BOOL Make(int w, int h) { return Create(WS_POPUP | WS_VISIBLE, CSize(w, h), u"Grid host", nullptr); }
};

inline void Pump() { AfxPumpMessages(); }

// Sizes the grid's window so that its client area is w x h pixels (its scroll bars come and go
// with its contents: call it again after filling).
inline void Fit(CWnd& grid, int w, int h) {
  for (int i = 0; i < 3; ++i) {
    RECT win{}, client{};
    grid.GetWindowRect(&win);
    grid.GetClientRect(&client);
    grid.MoveWindow(0, 0, win.right - win.left + w - client.right, win.bottom - win.top + h - client.bottom);
  }
}

// A grid of the factory at (0, 0, w, h) pixels of the host's client area.
inline bool Place(CHost& host, CCtlGrid& grid, int w, int h, DWORD style = WS_VSCROLL | WS_HSCROLL) {
  SCtlCreateDat d = SCtlCreateDat::Of(&grid).Style(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style).Id(100)
      .Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0).Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0)
      .Right(CTL_REF_SELF, CTL_EDGE_LEFT, 10).Bottom(CTL_REF_SELF, CTL_EDGE_TOP, 10);
  if (!CreateCtlControl(&host, d)) return false;
  Fit(grid, w, h);
  return true;
}

// A grid of rows x cols with the fixed first row and column, column widths in pixels.
inline void Fill(CCtlGrid& grid, int rows, int cols, int width = 60, int height = 20) {
  grid.SetProportional(FALSE);
  grid.AppendRows(rows);
  grid.AppendCols(cols);
  for (int c = 0; c < cols; ++c) grid.SetColWidth(c, width);
  for (int r = 0; r < rows; ++r) grid.SetRowHeight(r, height);
}

// A client point of the grid in screen coordinates.
inline POINT Screen(CWnd& w, int x, int y) {
  POINT p{x, y};
  w.ClientToScreen(&p);
  return p;
}
inline void Click(CWnd& w, int x, int y) {
  QvInjectMouse(WM_MOUSEMOVE, Screen(w, x, y));
  QvInjectMouse(WM_LBUTTONDOWN, Screen(w, x, y));
  QvInjectMouse(WM_LBUTTONUP, Screen(w, x, y));
  Pump();
}
inline void Key(int vk) {
  QvInjectKeyPress(vk);
  Pump();
}
inline void TypeText(const char16_t* text) {
  for (const char16_t* c = text; *c; ++c) QvInjectChar(*c);
  Pump();
}

inline SCtlGridHandlerArgs HandlerArgs(INT_PTR s0, INT_PTR s1 = 0, INT_PTR s2 = 0, INT_PTR s3 = 0, INT_PTR s4 = 0, INT_PTR s5 = 0) {
  SCtlGridHandlerArgs s;
  s.v[0] = s0, s.v[1] = s1, s.v[2] = s2, s.v[3] = s3, s.v[4] = s4, s.v[5] = s5;
  return s;
}

// A host dialog with a grid of the factory, w x h pixels.
class GridFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(400, 300));
  }
  void TearDown() override {
    host.DestroyWindow();
    Pump();
  }
  ResourceModule resources;
  CHost host;
};

}  // namespace gridtest

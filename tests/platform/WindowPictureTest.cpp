// Window contexts and pictures of windows: BeginPaint and EndPaint with the update rectangle and
// the background, GetDC and GetWindowDC at their origins, and the picture and JSON tree of the
// sample dialog, the same bytes on every render.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "platform/Win.h"
#include "tools/qvprint/SampleDialog.h"
#include "tests/support/TestSupport.h"

namespace {

// A top-level window of a class with a background brush and a paint handler that fills a
// rectangle and records what BeginPaint answered.
struct Painted {
  static inline RECT lastPaint{};
  static inline BOOL lastErase = FALSE;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      lastPaint = ps.rcPaint;
      lastErase = ps.fErase;
      RECT r{0, 0, 4, 4};
      FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(w, &ps);
      return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
  }
  Painted() {
    static const ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
      wc.lpszClassName = u"QvPaintedTest";
      return RegisterClassExW(&wc);
    }();
    window = CreateWindowExW(0, MAKEINTATOM(atom), u"Painted", WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 100, 40, 30,
                             nullptr, nullptr, nullptr, nullptr);
  }
  ~Painted() { DestroyWindow(window); }
  HWND window;
};

TEST(WindowContexts, PaintingErasesAndDrawsAtTheClientOrigin) {
  Painted p;
  ASSERT_NE(p.window, nullptr);
  std::shared_ptr<QvSurface> surface = QvWindowSurface(p.window);
  ASSERT_EQ(surface->Width(), 40);
  ValidateRect(p.window, nullptr);  // shown at creation: all of it was invalid
  surface->Fill(RGB(9, 9, 9));
  RECT part{10, 5, 20, 15};
  InvalidateRect(p.window, &part, TRUE);
  UpdateWindow(p.window);
  EXPECT_EQ(Painted::lastPaint.left, 10);
  EXPECT_EQ(Painted::lastErase, FALSE);  // the class brush erased it
  // The border is one pixel: client (0, 0) is surface (1, 1). Only the update rectangle was
  // erased, and the black square falls outside it.
  EXPECT_EQ(surface->Get(1 + 10, 1 + 5), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(surface->Get(1 + 9, 1 + 5), RGB(9, 9, 9));
  EXPECT_EQ(surface->Get(1, 1), RGB(9, 9, 9));
  EXPECT_FALSE(GetUpdateRect(p.window, nullptr, FALSE));
  // GetDC draws at the client origin, GetWindowDC at the window's.
  HDC client = GetDC(p.window), whole = GetWindowDC(p.window);
  SetPixel(client, 0, 0, RGB(1, 2, 3));
  SetPixel(whole, 0, 0, RGB(4, 5, 6));
  EXPECT_EQ(surface->Get(1, 1), RGB(1, 2, 3));
  EXPECT_EQ(surface->Get(0, 0), RGB(4, 5, 6));
  EXPECT_EQ(GetPixel(client, 38, 0), CLR_INVALID);  // past the client area
  EXPECT_EQ(ReleaseDC(p.window, client), 1);
  EXPECT_EQ(ReleaseDC(nullptr, whole), 0);  // released for its own window only
  EXPECT_EQ(ReleaseDC(p.window, whole), 1);
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5555))), nullptr);
}

TEST(WindowPictures, TheSampleDialogRendersTheSameBytesWithItsTree) {
  const std::vector<BYTE> bytes = qvsample::SampleDialogTemplate();
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  qvsample::FillSampleDialog(dialog);
  ShowWindow(dialog, SW_SHOW);
  qvtest::TempDir dir;
  ASSERT_TRUE(QvRenderWindow(dialog, dir.File("a.png").c_str()));
  ASSERT_TRUE(QvRenderWindow(dialog, dir.File("b.png").c_str()));
  const std::string a = qvtest::ReadFile(dir.File("a.png"));
  EXPECT_EQ(a, qvtest::ReadFile(dir.File("b.png")));
  EXPECT_EQ(a.find("tIME"), std::string::npos);
  const auto tree = nlohmann::json::parse(qvtest::ReadFile(dir.File("a.json")));
  // The pinned base units of "MS Shell Dlg" 8 points (Liberation Sans), and the dialog's size.
  SIZE units{};
  ASSERT_TRUE(QvGetDialogBaseUnits(dialog, &units));
  EXPECT_EQ(tree["baseUnits"], nlohmann::json::array({units.cx, units.cy}));
  EXPECT_EQ(units.cx, 6);
  EXPECT_EQ(units.cy, 12);
  RECT client{};
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, MulDiv(252, units.cx, 4));
  EXPECT_EQ(client.bottom, MulDiv(217, units.cy, 8));
  EXPECT_EQ(tree["class"], "#32770");
  EXPECT_EQ(tree["text"], "Sample dialog");
  QvDialogTemplateInfo info;
  ASSERT_TRUE(QvReadDialogTemplate(bytes.data(), bytes.size(), info, nullptr));
  ASSERT_EQ(tree["children"].size(), info.items.size());
  nlohmann::json ok;
  for (const auto& child : tree["children"])
    if (child["id"] == IDOK) ok = child;
  EXPECT_EQ(ok["class"], "Button");
  EXPECT_EQ(ok["id"], IDOK);
  EXPECT_EQ(ok["text"], "OK");
  EXPECT_EQ(ok["dialogUnits"], nlohmann::json::array({131, 196, 181, 210}));
  EXPECT_EQ(tree["children"][0]["text"], "Print method");
  // The picture: the caption bar in the caption colour, the client area in the face colour.
  std::shared_ptr<QvSurface> surface = QvWindowSurface(dialog);
  EXPECT_EQ(surface->Get(surface->Width() / 2, 5), GetSysColor(COLOR_ACTIVECAPTION));
  POINT o{0, 0};
  ClientToScreen(dialog, &o);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  EXPECT_EQ(surface->Get(o.x - frame.left + 1, o.y - frame.top + 1), GetSysColor(COLOR_BTNFACE));
  EXPECT_FALSE(QvRenderWindow(dialog, "/nonexistent-folder/x.png"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  DestroyWindow(dialog);
  EXPECT_FALSE(QvRenderWindow(dialog, dir.File("c.png").c_str()));
  // People look at it: the picture goes to the build's output folder too.
  const std::string out = std::string(QV_BINARY_DIR) + "/out";
  std::filesystem::create_directories(out);
  qvtest::WriteFile(out + "/sample-dialog.png", a);
  qvtest::WriteFile(out + "/sample-dialog.json", qvtest::ReadFile(dir.File("a.json")));
}

}  // namespace

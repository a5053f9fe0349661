// Dialog units of a window's font, their conversion both ways, and fitting a size into a box.
#include <gtest/gtest.h>

#include "util/DialogUnits.h"
#include "util/LibraryFont.h"

namespace {

class DialogUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { DestroyWindow(window_); }
  HWND window_ = nullptr;
};

TEST_F(DialogUnits, WindowWithoutFontUsesTheSystemUnits) {
  SIZE base{};
  GetFontBaseUnits(window_, &base);
  const LONG system = GetDialogBaseUnits();
  EXPECT_EQ(base.cx, LOWORD(system));
  EXPECT_EQ(base.cy, HIWORD(system));
}

TEST_F(DialogUnits, FontUnitsConvertBothWays) {
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(GetLibraryFontHandle()), 0);
  SIZE base{};
  GetFontBaseUnits(window_, &base);
  EXPECT_EQ(base.cy, GetLibraryTextMetrics()->tmHeight);
  ASSERT_GT(base.cx, 0);
  // The rounded average of the 46-letter sample, measured here independently.
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, GetLibraryFontHandle());
  SIZE extent{};
  GetTextExtentPoint32W(screen, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrst", 46, &extent);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(base.cx, (extent.cx + 23) / 46);

  RECT page{-4, 8, 252, 217};
  DialogUnitsToPixels(window_, &page);
  EXPECT_EQ(page.left, MulDiv(-4, base.cx, 4));
  EXPECT_EQ(page.top, base.cy);
  EXPECT_EQ(page.right, MulDiv(252, base.cx, 4));
  EXPECT_EQ(page.bottom, MulDiv(217, base.cy, 8));
  RECT back{0, 0, 4 * base.cx, 8 * base.cy};
  PixelsToDialogUnits(window_, &back);
  EXPECT_EQ(back.right, 16);
  EXPECT_EQ(back.bottom, 64);
}

TEST(ScaleSizeToFit, LargestSizeOfTheSourceRatio) {
  const struct {
    SIZE source, box, out;
  } cases[] = {
      {{200, 100}, {50, 50}, {50, 25}},
      {{100, 200}, {50, 50}, {25, 50}},
      {{100, 100}, {40, 60}, {40, 40}},
      {{100, 50}, {40, 20}, {40, 20}},  // the box's own ratio: the box itself
      {{3, 1}, {100, 100}, {100, 33}},
      {{0, 10}, {40, 20}, {0, 0}},      // no area, no ratio
      {{100000, 100000}, {70000, 60000}, {60000, 60000}},
  };
  for (const auto& c : cases) {
    SIZE out{-1, -1};
    ScaleSizeToFit(&out, c.source, c.box);
    EXPECT_EQ(out.cx, c.out.cx) << c.source.cx << "x" << c.source.cy;
    EXPECT_EQ(out.cy, c.out.cy) << c.source.cx << "x" << c.source.cy;
  }
}

}  // namespace

// Image lists from bitmap strips: the image width and the transparent colour a strip gives, and
// the strips that are refused.
#include <gtest/gtest.h>

#include <string>

#include "controls/CtlImageList.h"

namespace {

const std::string kTestModule = std::string(QV_TEST_MODULE_DIR) + "/TestMod.DLL";

class ImageStrips : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryW(QvPathFromLinux(kTestModule));
    ASSERT_NE(module, nullptr);
    previous = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
  }
  void TearDown() override {
    AfxSetResourceHandle(previous);
    FreeLibrary(module);
  }
  // The colour at (x, y) after drawing image i transparently on a grey surface.
  COLORREF DrawnPixel(CCtlImageList& list, int i, int x, int y) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP surface = ::CreateBitmap(16, 16, 1, 32, nullptr);
    HGDIOBJ old = ::SelectObject(dc, surface);
    RECT all{0, 0, 16, 16};
    HBRUSH grey = ::CreateSolidBrush(RGB(128, 128, 128));
    ::FillRect(dc, &all, grey);
    list.DrawImage(dc, i, POINT{0, 0});
    const COLORREF c = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteObject(grey);
    ::DeleteObject(surface);
    ::DeleteDC(dc);
    return c;
  }
  HMODULE module = nullptr;
  HINSTANCE previous = nullptr;
};

TEST_F(ImageStrips, TheLeftOverColumnGivesTheTransparentColour) {
  CCtlImageList list;
  ASSERT_TRUE(list.CreateStripByName(u"STRIP33", 4));
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list.m_hImageList, &cx, &cy);
  EXPECT_EQ(cx, 8);
  EXPECT_EQ(cy, 2);
  EXPECT_EQ(ImageList_GetImageCount(list.m_hImageList), 4);
  EXPECT_EQ(DrawnPixel(list, 0, 0, 0), RGB(128, 128, 128));  // magenta is transparent
  EXPECT_EQ(DrawnPixel(list, 0, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(DrawnPixel(list, 3, 1, 1), RGB(255, 255, 255));  // white is not
}

TEST_F(ImageStrips, AnEvenStripUsesWhiteAsTheTransparentColour) {
  CCtlImageList list;
  ASSERT_TRUE(list.CreateStripByName(u"STRIP32", 4));
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list.m_hImageList, &cx, &cy);
  EXPECT_EQ(cx, 8);
  EXPECT_EQ(DrawnPixel(list, 1, 0, 0), RGB(128, 128, 128));
  EXPECT_EQ(DrawnPixel(list, 1, 1, 0), RGB(0, 255, 0));
}

TEST_F(ImageStrips, MissingStripsAndCountsBelowOneAreRefused) {
  CCtlImageList list;
  EXPECT_FALSE(list.CreateStripByName(u"NO_SUCH_STRIP", 4));
  EXPECT_FALSE(list.CreateStripByName(u"STRIP32", 0));
  EXPECT_FALSE(list.CreateStripByName(u"STRIP32", -2));
  EXPECT_FALSE(list.CreateStripByName(u"STRIP32", 64));  // narrower than one pixel an image
  EXPECT_FALSE(list.CreateStrip(4711, 2));
  EXPECT_EQ(list.m_hImageList, nullptr);
  // Drawing an empty list draws nothing.
  EXPECT_EQ(DrawnPixel(list, 0, 0, 0), RGB(128, 128, 128));
}

}  // namespace

// Image lists and the bitmaps their strips come from: cutting a strip into images, masks from a
// mask bitmap or a mask colour, the drawing styles checked pixel by pixel, and the packed-bitmap
// reader with well-formed and malformed inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

// A 32-bit bitmap whose pixel (x, y) is colour(x, y).
template <class F>
HBITMAP MakeBitmap(int w, int h, F colour) {
  std::vector<uint32_t> px(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y * w + x)] = QvPixelOf(colour(x, y));
  return CreateBitmap(w, h, 1, 32, px.data());
}

// A strip of 33 x 2 pixels: four 8-pixel images in shades of green, each with a white pixel at
// its left column, and a left-over column of blue.
HBITMAP Strip() {
  return MakeBitmap(33, 2, [](int x, int) {
    if (x == 32) return kBlue;
    if (x % 8 == 0) return kWhite;
    return RGB(0, static_cast<BYTE>(40 * (x / 8 + 1)), 0);
  });
}

TEST(ImageLists, StripsAreCutIntoWholeImages) {
  EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
  EXPECT_EQ(ImageList_Create(16, -1, ILC_COLOR32, 1, 1), nullptr);
  HIMAGELIST list = ImageList_Create(8, 2, ILC_COLOR32 | ILC_MASK, 4, 4);
  ASSERT_NE(list, nullptr);
  HBITMAP strip = Strip();
  EXPECT_EQ(ImageList_AddMasked(list, strip, kWhite), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 4);  // the left-over column is no image
  EXPECT_EQ(ImageList_Add(list, strip, nullptr), 4);
  EXPECT_EQ(ImageList_GetImageCount(list), 8);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 8);
  EXPECT_EQ(cy, 2);
  HBITMAP narrow = MakeBitmap(5, 2, [](int, int) { return kRed; });
  EXPECT_EQ(ImageList_Add(list, narrow, nullptr), -1);  // narrower than one image
  EXPECT_TRUE(ImageList_Remove(list, 1));
  EXPECT_EQ(ImageList_GetImageCount(list), 7);
  EXPECT_FALSE(ImageList_Remove(list, 7));
  EXPECT_FALSE(ImageList_Replace(list, 9, strip, nullptr));
  EXPECT_TRUE(ImageList_Remove(list, -1));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  DeleteObject(strip);
  DeleteObject(narrow);
}

TEST(ImageLists, ImageInfoHandsOutTheImagesAndTheirMask) {
  HIMAGELIST list = ImageList_Create(8, 2, ILC_COLOR32 | ILC_MASK, 4, 4);
  HBITMAP strip = Strip();
  ImageList_AddMasked(list, strip, kWhite);
  IMAGEINFO info{};
  ASSERT_TRUE(ImageList_GetImageInfo(list, 2, &info));
  EXPECT_EQ(info.rcImage.left, 16);
  ASSERT_NE(info.hbmImage, nullptr);
  ASSERT_NE(info.hbmMask, nullptr);
  // The mask is white where the background shows through (the white column of each image),
  // black where the image covers it; the image strip holds the pixels.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, info.hbmMask);
  EXPECT_EQ(GetPixel(dc, 16, 0), kWhite);
  EXPECT_EQ(GetPixel(dc, 17, 1), RGB(0, 0, 0));
  SelectObject(dc, info.hbmImage);
  EXPECT_EQ(GetPixel(dc, 17, 1), RGB(0, 120, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  // Without ILC_MASK there is no mask.
  HIMAGELIST plain = ImageList_Create(8, 2, ILC_COLOR32, 4, 4);
  ImageList_Add(plain, strip, nullptr);
  IMAGEINFO none{};
  ASSERT_TRUE(ImageList_GetImageInfo(plain, 0, &none));
  EXPECT_NE(none.hbmImage, nullptr);
  EXPECT_EQ(none.hbmMask, nullptr);
  ImageList_Destroy(plain);
  ImageList_Destroy(list);
  DeleteObject(strip);
}

TEST(ImageLists, DrawingStylesTreatTheMaskedPixels) {
  HIMAGELIST list = ImageList_Create(8, 2, ILC_COLOR32 | ILC_MASK, 4, 4);
  HBITMAP strip = Strip();
  ImageList_AddMasked(list, strip, kWhite);
  HDC dc = QvCreateSurfaceDC(20, 4, kBlue);
  struct Case {
    UINT style;
    COLORREF back;
    COLORREF masked;  // what the white (masked) pixel of image 1 becomes
    COLORREF solid;   // what its green pixel becomes
  } cases[] = {
      {ILD_TRANSPARENT, CLR_NONE, kBlue, RGB(0, 80, 0)},
      {ILD_NORMAL, CLR_NONE, kBlue, RGB(0, 80, 0)},  // no background colour: drawn transparently
      {ILD_NORMAL, kRed, kRed, RGB(0, 80, 0)},
      {ILD_TRANSPARENT, kRed, kBlue, RGB(0, 80, 0)},
      {ILD_MASK, CLR_NONE, kWhite, RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    RECT all{0, 0, 20, 4};
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    ImageList_SetBkColor(list, c.back);
    ASSERT_TRUE(ImageList_Draw(list, 1, dc, 3, 1, c.style));
    EXPECT_EQ(GetPixel(dc, 3, 1), c.masked) << c.style;
    EXPECT_EQ(GetPixel(dc, 4, 1), c.solid) << c.style;
    EXPECT_EQ(GetPixel(dc, 11, 1), kBlue);  // nothing beyond the image's width
  }
  EXPECT_FALSE(ImageList_Draw(list, 4, dc, 0, 0, ILD_NORMAL));
  // A list without masks draws every pixel.
  HIMAGELIST plain = ImageList_Create(8, 2, ILC_COLOR32, 1, 1);
  ImageList_AddMasked(plain, strip, kWhite);
  ImageList_Draw(plain, 0, dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
  DeleteDC(dc);
  ImageList_Destroy(list);
  ImageList_Destroy(plain);
  DeleteObject(strip);
}

// ---- Packed bitmaps ----

std::string Header(int w, int h, int bits, unsigned colours, unsigned compression = 0) {
  std::string s(40, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&s[at], &v, 2); };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(w));
  put32(8, static_cast<uint32_t>(h));
  put16(12, 1);
  put16(14, static_cast<uint16_t>(bits));
  put32(16, compression);
  put32(32, colours);
  return s;
}

// A 2 x 2 8-bit bitmap, bottom-up: the first stored row (red, white) is the bottom one.
std::string EightBit() {
  std::string s = Header(2, 2, 8, 2);
  s += std::string("\x00\x00\xFF\x00\xFF\xFF\xFF\x00", 8);  // red, white
  s += std::string("\x00\x01\x00\x00\x01\x01\x00\x00", 8);
  return s;
}

TEST(PackedBitmaps, WellFormedOnesBecomeBitmaps) {
  const std::string dib = EightBit();
  HBITMAP bitmap = QvBitmapFromPackedDib(dib.data(), dib.size());
  ASSERT_NE(bitmap, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 1), kRed);
  EXPECT_EQ(GetPixel(dc, 1, 1), kWhite);
  EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(dc, 1, 0), kWhite);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

TEST(PackedBitmaps, MalformedOnesAreRefused) {
  const std::string good = EightBit();
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header cut short", good.substr(0, 20)},
      {"colour table cut short", good.substr(0, 44)},
      {"bits cut short", good.substr(0, good.size() - 1)},
      {"no width", Header(0, 2, 8, 2) + good.substr(40)},
      {"three bits a pixel", Header(2, 2, 3, 2) + good.substr(40)},
      {"run-length compressed", Header(2, 2, 8, 2, 1) + good.substr(40)},
      {"too many colours", Header(2, 2, 8, 300) + good.substr(40)},
      {"unknown header size", std::string("\x07\x00\x00\x00", 4) + good.substr(4)},
      {"huge", Header(100000, 100000, 32, 0)},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(QvBitmapFromPackedDib(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
  }
}

TEST(PackedBitmaps, StripsLoadFromBitmapFiles) {
  qvtest::TempDir dir;
  // A 17 x 1 strip file: two 8-pixel images and a top-left pixel of the mask colour.
  std::string dib = Header(17, 1, 24, 0);
  for (int x = 0; x < 17; ++x) dib += x == 0 || x == 9 ? std::string("\x00\xFF\x00", 3) : std::string("\x00\x00\xFF", 3);
  dib += std::string(1, '\0');  // rows are whole double words
  std::string file = "BM" + std::string(12, '\0');
  const uint32_t size = static_cast<uint32_t>(14 + dib.size()), off = 54;
  std::memcpy(&file[2], &size, 4);
  std::memcpy(&file[10], &off, 4);
  qvtest::WriteFile(dir.File("strip.bmp"), file + dib);
  std::u16string path;
  for (char c : dir.File("strip.bmp")) path.push_back(static_cast<char16_t>(c));
  HIMAGELIST list = ImageList_LoadImageW(nullptr, path.c_str(), 8, 1, CLR_DEFAULT, IMAGE_BITMAP, LR_LOADFROMFILE);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  HDC dc = QvCreateSurfaceDC(8, 1, kBlue);
  ImageList_Draw(list, 1, dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dc, 1, 0), kBlue);  // the green mask pixel of image 1
  DeleteDC(dc);
  ImageList_Destroy(list);
  // A strip narrower than one image, a missing file and a bad type are refused.
  EXPECT_EQ(ImageList_LoadImageW(nullptr, path.c_str(), 18, 1, CLR_NONE, IMAGE_BITMAP, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(ImageList_LoadImageW(nullptr, path.c_str(), 0, 1, CLR_NONE, IMAGE_BITMAP, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(ImageList_LoadImageW(nullptr, u"/no/such/file.bmp", 8, 1, CLR_NONE, IMAGE_BITMAP, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  qvtest::WriteFile(dir.File("cut.bmp"), (file + dib).substr(0, 60));
  std::u16string cut;
  for (char c : dir.File("cut.bmp")) cut.push_back(static_cast<char16_t>(c));
  EXPECT_EQ(LoadImageW(nullptr, cut.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadBitmapW(nullptr, u"NO_SUCH_BITMAP"), nullptr);
}

}  // namespace

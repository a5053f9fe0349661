// The graphics objects of the layer: the line DDA's points, StretchDIBits onto a surface
// (stretching, mirroring, clipping, colour depths, raster operations), palettes and the GDI
// handle table, and the clipboard's ownership of its data.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/Win.h"
#include "platform/base/GlobalMemory.h"
#include "platform/gdi/Clipboard.h"
#include "platform/gdi/Gdi.h"

namespace {

// The callback captures nothing and reaches the vector through the data argument. The vector is a
// local, so the points must all be reported before LineDDA returns.
std::vector<POINT> Line(int x0, int y0, int x1, int y1) {
  std::vector<POINT> points;
  EXPECT_TRUE(LineDDA(
      x0, y0, x1, y1,
      [](int x, int y, LPARAM data) {
        reinterpret_cast<std::vector<POINT>*>(data)->push_back({x, y});
      },
      reinterpret_cast<LPARAM>(&points)));
  return points;
}

// Turns the points into pairs, which compare with ==, as EXPECT_EQ needs.
std::vector<std::pair<int, int>> Pairs(const std::vector<POINT>& points) {
  std::vector<std::pair<int, int>> out;
  for (const POINT& p : points) out.push_back({p.x, p.y});
  return out;
}

TEST(LineDDA, ReportsEveryPointButTheEnd) {
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Pairs(Line(0, 0, 4, 0)), (P{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(Pairs(Line(0, 0, 0, -3)), (P{{0, 0}, {0, -1}, {0, -2}}));
  EXPECT_EQ(Pairs(Line(0, 0, 3, 3)), (P{{0, 0}, {1, 1}, {2, 2}}));
  // y rises by half a dot per step: 0, 0.5, 1, 1.5 become 0, 1, 1, 2.
  EXPECT_EQ(Pairs(Line(0, 0, 4, 2)), (P{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));
  // Going left, y is 5, 4.75, 4.5, 4.25 and becomes 5, 5, 4, 4. The half goes to 4 here and went
  // up in the line before, so halves round towards the end point.
  EXPECT_EQ(Pairs(Line(5, 5, 1, 4)), (P{{5, 5}, {4, 5}, {3, 4}, {2, 4}}));
  EXPECT_TRUE(Line(2, 2, 2, 2).empty());
  // Starts at the lowest int, where careless arithmetic on the coordinates would overflow.
  EXPECT_EQ(Line(INT32_MIN, 0, INT32_MIN + 3, 0).size(), 3u);
  EXPECT_FALSE(LineDDA(0, 0, 1, 1, nullptr, 0));
}

// A bitmap header with its colour table, and rows, in one buffer as StretchDIBits takes them.
struct Dib {
  // A negative height means that the rows are stored top-down; a positive one, bottom-up. The rows
  // start as zeros, and the tests fill them in afterwards.
  Dib(int w, int h, int bits, std::vector<RGBQUAD> colors) : header(sizeof(BITMAPINFOHEADER) + 4 * colors.size()) {
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof(BITMAPINFOHEADER);
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = static_cast<WORD>(bits);
    bi.biClrUsed = static_cast<DWORD>(colors.size());
    std::memcpy(header.data(), &bi, sizeof(bi));
    if (!colors.empty()) std::memcpy(header.data() + sizeof(bi), colors.data(), 4 * colors.size());
    // Rows are padded to whole groups of 4 bytes: 2 pixels at 24 bits are 48 bits, (48 + 31) / 32
    // = 2 groups, so 8 bytes.
    stride = ((w * bits + 31) / 32) * 4;
    rows.assign(static_cast<size_t>(stride) * (h < 0 ? -h : h), 0);
  }
  // Points into the header vector, so it is valid only while this object lives.
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
  std::vector<BYTE> header;
  int stride;
  std::vector<BYTE> rows;
};

TEST(StretchDIBits, DrawsStretchedMirroredAndClipped) {
  // 2 x 2 at 24 bits, bottom-up: stored row 0 is the bottom line.
  Dib dib(2, 2, 24, {});
  // Takes a stored row, counted from the bottom here, and writes the bytes in the order blue,
  // green, red.
  auto put = [&](int row, int x, COLORREF c) {
    BYTE* p = dib.rows.data() + row * dib.stride + 3 * x;
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
  };
  const COLORREF a = RGB(1, 0, 0), b = RGB(2, 0, 0), c = RGB(3, 0, 0), d = RGB(4, 0, 0);
  put(1, 0, a);  // top left
  put(1, 1, b);
  put(0, 0, c);
  put(0, 1, d);
  HDC dc = QvCreateSurfaceDC(4, 4, RGB(9, 9, 9));
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  // The answer counts source lines, so it is 2 although 4 lines are painted. Each source pixel
  // covers a block of 2 by 2.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, dib.rows.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetPixel(dc, 0, 0), a);
  EXPECT_EQ(GetPixel(dc, 3, 0), b);
  EXPECT_EQ(GetPixel(dc, 1, 3), c);
  EXPECT_EQ(GetPixel(dc, 3, 3), d);
  // Mirrored in x, partly off the surface.
  ASSERT_GT(StretchDIBits(dc, 3, -1, -2, 2, 0, 0, 2, 2, dib.rows.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
  // A width of -2 from x = 3 covers columns 2 and 1, in reverse. The top line falls at y = -1 and
  // is clipped, so only the bottom line c, d shows, as d, c.
  EXPECT_EQ(GetPixel(dc, 1, 0), d);
  EXPECT_EQ(GetPixel(dc, 2, 0), c);
  // The surface has columns 0 to 3, so x = 4 lies outside it.
  EXPECT_EQ(GetPixel(dc, 4, 0), CLR_INVALID);
  // Raster operations.
  ASSERT_GT(StretchDIBits(dc, 0, 0, 1, 1, 0, 1, 1, 1, dib.rows.data(), dib.Info(), DIB_RGB_COLORS, NOTSRCCOPY), 0);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(254, 255, 255));
  ASSERT_GT(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, dib.rows.data(), dib.Info(), DIB_RGB_COLORS, SRCAND), 0);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(2, 0, 0));  // 254 & 3
  // An unknown raster operation and palette-index colours are both refused with 0 lines.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, dib.rows.data(), dib.Info(), DIB_RGB_COLORS, 0x12345678u), 0);
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, dib.rows.data(), dib.Info(), DIB_PAL_COLORS, SRCCOPY), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, dib.rows.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(StretchDIBits, ReadsEveryColourDepth) {
  // An RGBQUAD lists blue, green, red and a spare byte, so red has its 255 in third place.
  const RGBQUAD black{0, 0, 0, 0}, red{0, 0, 255, 0}, green{0, 255, 0, 0};
  struct Case {
    int bits;
    std::vector<RGBQUAD> colors;
    // Small pixels are packed from the high bits down: 0x40 is 0, 1, 0 at 1 bit, and 0x12 0x70 is
    // 1, 2, 7 at 4 bits. At 16 bits the low byte comes first: 0x00 0x7C is 0x7C00, five full red
    // bits, which widen to 255.
    std::vector<BYTE> row;  // one row of 3 pixels
    COLORREF want[3];
  } cases[] = {
      {1, {black, red}, {0x40}, {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 0)}},
      {4, {black, red, green}, {0x12, 0x70}, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 0)}},  // 7: past the table
      {8, {black, red, green}, {2, 1, 0}, {RGB(0, 255, 0), RGB(255, 0, 0), RGB(0, 0, 0)}},
      {16, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}},
      {24, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {RGB(3, 2, 1), RGB(6, 5, 4), RGB(9, 8, 7)}},
      {32, {}, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}, {RGB(3, 2, 1), RGB(6, 5, 4), RGB(9, 8, 7)}},
  };
  for (const Case& c : cases) {
    Dib dib(3, -1, c.bits, c.colors);  // top-down
    // The row may be shorter than the stride, and the padding stays zero: 9 bytes of 12 at 24
    // bits.
    std::memcpy(dib.rows.data(), c.row.data(), c.row.size());
    HDC dc = QvCreateSurfaceDC(3, 1);
    ASSERT_EQ(StretchDIBits(dc, 0, 0, 3, 1, 0, 0, 3, 1, dib.rows.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 1);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(dc, x, 0), c.want[x]) << c.bits << " bits, pixel " << x;
    DeleteDC(dc);
  }
  Dib rle(3, 1, 8, {black});
  BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(rle.header.data());
  // Only the compression field differs from a bitmap that would be drawn, so the 0 below comes
  // from it.
  h->biCompression = BI_RLE8;
  HDC dc = QvCreateSurfaceDC(3, 1);
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 1, 0, 0, 3, 1, rle.rows.data(), rle.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
  DeleteDC(dc);
}

TEST(GdiObjects, PalettesAndHandles) {
  // Laid out like a LOGPALETTE, which itself declares room for only one entry, so that three can
  // follow the header.
  struct {
    WORD version, count;
    PALETTEENTRY entries[3];
  } record = {0x300, 3, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}};
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&record));
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(GetObjectType(palette), static_cast<DWORD>(OBJ_PAL));
  PALETTEENTRY e[3] = {};
  // Five entries are asked for from index 1, but only 1 and 2 exist. They land at the start of the
  // buffer, so e[1] is the palette's last entry.
  EXPECT_EQ(GetPaletteEntries(palette, 1, 5, e), 2u);
  EXPECT_EQ(e[1].peRed, 7);
  EXPECT_EQ(GetPaletteEntries(palette, 3, 1, e), 0u);
  HDC dc = QvCreateSurfaceDC(1, 1);
  EXPECT_FALSE(DeleteObject(dc));  // contexts go through DeleteDC
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_FALSE(DeleteObject(palette));
  EXPECT_EQ(GetObjectType(palette), 0u);
  EXPECT_FALSE(CloseHandle(palette));  // not a kernel handle
  // Any later creation from this record must fail, as 0x300 is the version that is accepted above.
  record.version = 0x200;
  EXPECT_EQ(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&record)), nullptr);
  EXPECT_EQ(QvCreateSurfaceDC(-1, 1), nullptr);
  EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

// A top-level window that counts WM_SYSCOLORCHANGE.
LRESULT CALLBACK SchemeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The user data must point to a live int before a colour change is announced. Messages that
  // arrive while the window is being created do not touch it.
  if (m == WM_SYSCOLORCHANGE) ++*reinterpret_cast<int*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  return DefWindowProcW(w, m, wp, lp);
}

TEST(GdiObjects, SetSysColorsChangesTheSchemeItsBrushesAndTellsTheWindows) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = SchemeProc;
  wc.lpszClassName = u"QvSchemeTest";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND window = CreateWindowExW(0, u"QvSchemeTest", u"", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  int changes = 0;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&changes));

  // The scheme outlives this test, so the old colours are kept and put back at the end.
  const COLORREF face = GetSysColor(COLOR_BTNFACE), text = GetSysColor(COLOR_WINDOWTEXT);
  HBRUSH faceBrush = GetSysColorBrush(COLOR_BTNFACE);
  // The high byte of a colour is dropped; an index that names no colour is passed over.
  const INT indices[] = {COLOR_BTNFACE, 999, -1, COLOR_WINDOWTEXT};
  const COLORREF colours[] = {0xFF123456u, RGB(9, 9, 9), RGB(9, 9, 9), RGB(1, 2, 3)};
  ASSERT_TRUE(SetSysColors(4, indices, colours));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x123456u);
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(999), 0u);
  // One message for the whole call, not one for each colour.
  EXPECT_EQ(changes, 1);
  // The same brush handle paints in the new colour.
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), faceBrush);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectW(faceBrush, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, 0x123456u);
  HDC dc = QvCreateSurfaceDC(2, 2);
  RECT all{0, 0, 2, 2};
  FillRect(dc, &all, faceBrush);
  EXPECT_EQ(GetPixel(dc, 1, 1), 0x123456u);
  // A system colour's index plus one can be passed in place of a brush; the one keeps index 0
  // apart from a null brush.
  FillRect(dc, &all, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOWTEXT + 1)));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(1, 2, 3));
  DeleteDC(dc);

  EXPECT_TRUE(SetSysColors(0, nullptr, nullptr));
  EXPECT_FALSE(SetSysColors(1, nullptr, colours));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetSysColors(-1, indices, colours));
  const INT back[] = {COLOR_BTNFACE, COLOR_WINDOWTEXT};
  const COLORREF saved[] = {face, text};
  ASSERT_TRUE(SetSysColors(2, back, saved));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), face);
  // Three calls succeeded: the first change, the empty one and the restoring one. The two refused
  // calls announced nothing.
  EXPECT_EQ(changes, 3);  // the empty change was announced too
  // The window goes before the counter it points to leaves scope.
  DestroyWindow(window);
}

TEST(Clipboard, OwnsItsDataAndBelongsToOneThreadAtATime) {
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  EXPECT_FALSE(CloseClipboard());
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  // Once set, these blocks belong to the clipboard, so the test does not free them itself.
  HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 4);
  HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 8);
  EXPECT_EQ(SetClipboardData(CF_DIB, first), first);
  EXPECT_EQ(SetClipboardData(CF_DIB, second), second);  // the first is freed
  // A size of 0 shows that the handle no longer names a block.
  EXPECT_EQ(GlobalSize(first), 0u);
  EXPECT_EQ(GetClipboardData(CF_DIB), second);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(SetClipboardData(0, nullptr), nullptr);
  EXPECT_EQ(CountClipboardFormats(), 1);

  // Another thread can neither open nor read it meanwhile.
  BOOL opened = TRUE;
  // Both results start as the opposite of what is expected, so the checks pass only if the thread
  // wrote them.
  HANDLE read = reinterpret_cast<HANDLE>(1);
  // The thread is joined at once, so its two results are complete before they are read.
  std::thread([&] {
    opened = OpenClipboard(nullptr);
    read = GetClipboardData(CF_DIB);
  }).join();
  EXPECT_FALSE(opened);
  EXPECT_EQ(read, nullptr);
  ASSERT_TRUE(CloseClipboard());
  // Closing keeps the contents, and asking for a format does not need the clipboard open.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));

  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GlobalSize(second), 0u);  // freed with the clipboard's contents
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_TRUE(CloseClipboard());
}

}  // namespace

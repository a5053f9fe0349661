// Drawing on the layer's surfaces: lines and shapes, edges and frame controls, text laid out by
// DrawTextW, clipping with every region mode, the raster operations, bitmaps and DIB sections,
// the context's state, the recording context and the PNG pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "tests/support/TestSupport.h"

namespace {

// A white test surface for one test.
struct Canvas {
  // The canvas owns its context and is meant to be a local variable: a copy would delete the same
  // context a second time.
  Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) : dc(QvCreateSurfaceDC(w, h, fill)), w(w), h(h) {}
  ~Canvas() { DeleteDC(dc); }
  // The surface as rows of characters: '.' for the background, '#' for `ink`, '?' otherwise.
  std::vector<std::string> Rows(COLORREF ink, COLORREF back = RGB(255, 255, 255)) const {
    std::vector<std::string> out;
    for (int y = 0; y < h; ++y) {
      std::string row;
      for (int x = 0; x < w; ++x) {
        // GetPixel works in logical coordinates and answers CLR_INVALID outside the clipping
        // region, which would show as '?'. A test that moved the origin or set a clip must undo
        // both before it reads the rows.
        const COLORREF c = GetPixel(dc, x, y);
        row += c == back ? '.' : c == ink ? '#' : '?';
      }
      out.push_back(row);
    }
    return out;
  }
  // The columns that hold any pixel other than the background.
  std::pair<int, int> InkColumns(COLORREF back = RGB(255, 255, 255)) const {
    // Both columns are inclusive, and a blank surface gives {-1, -1}. The inner loop stops at the
    // first inked pixel of a column, since one is enough to count it.
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y)
        if (GetPixel(dc, x, y) != back) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
  int InkRows(COLORREF back = RGB(255, 255, 255)) const {
    int rows = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (GetPixel(dc, x, y) != back) {
          ++rows;
          break;
        }
    return rows;
  }
  HDC dc;
  int w, h;
};

using Rows = std::vector<std::string>;
const COLORREF kBlack = RGB(0, 0, 0);

// A font of the pinned face selected into a context for one scope.
struct Font {
  // The previous font is kept in `old` so that scopes can follow one another on the same context.
  // A negative height asks for the character height without the internal leading.
  Font(HDC dc, int height, const char16_t* face = u"Liberation Sans") : dc(dc) {
    font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    old = SelectObject(dc, font);
  }
  // The font leaves the context before it is deleted, as a selected object must not be. Declare a
  // Font after its Canvas: locals are destroyed in reverse order, so the context still exists
  // here.
  ~Font() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
  HDC dc;
  HFONT font;
  HGDIOBJ old;
};

TEST(GdiDrawLines, PensDrawTheirPixelsAndLeaveTheEndPoint) {
  // The end point stays blank, so a line from x = 0 to x = 5 covers columns 0 to 4. In the shallow
  // row y grows by a third per column and is rounded: 0, 0, 1, 1, 1, 2. The wide pen reaches one
  // pixel around the centres 1 to 3, which gives columns 0 to 4 and rows 0 to 2.
  struct Case {
    const char* name;
    int style, width;
    POINT from, to;
    Rows want;
  } cases[] = {
      {"horizontal", PS_SOLID, 0, {0, 1}, {5, 1}, {"......", "#####.", "......", "......"}},
      {"diagonal", PS_SOLID, 1, {0, 0}, {4, 4}, {"#.....", ".#....", "..#...", "...#.."}},
      {"shallow", PS_SOLID, 1, {0, 0}, {6, 2}, {"##....", "..###.", ".....#", "......"}},
      {"backwards", PS_SOLID, 1, {5, 2}, {0, 2}, {"......", "......", ".#####", "......"}},
      {"dotted: three on, three off", PS_DOT, 1, {0, 0}, {6, 0}, {"###...", "......", "......", "......"}},
      {"wide: a square pen", PS_SOLID, 3, {1, 1}, {4, 1}, {"#####.", "#####.", "#####.", "......"}},
      {"null pen", PS_NULL, 1, {0, 0}, {6, 0}, {"......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    Canvas canvas(6, 4);
    HPEN pen = CreatePen(c.style, c.width, kBlack);
    HGDIOBJ old = SelectObject(canvas.dc, pen);
    // With an opaque background the gaps of a dotted pen are painted in the background colour;
    // transparent leaves the surface as it was.
    SetBkMode(canvas.dc, TRANSPARENT);
    MoveToEx(canvas.dc, c.from.x, c.from.y, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc, c.to.x, c.to.y));
    EXPECT_EQ(canvas.Rows(kBlack), c.want) << c.name;
    POINT at{};
    GetCurrentPositionEx(canvas.dc, &at);
    // The position moves to the end point although that pixel was not drawn, so a following LineTo
    // starts with it and joined lines draw no pixel twice.
    EXPECT_EQ(at.x, c.to.x) << c.name;
    SelectObject(canvas.dc, old);
    DeleteObject(pen);
  }
}

TEST(GdiDrawShapes, RectanglesEllipsesAndPolygonsFillInsideTheirEdges) {
  const COLORREF red = RGB(255, 0, 0);
  // The drawing functions may leave a stock pen selected, because the canvas is thrown away after
  // its row and stock objects are not deleted.
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
    Rows want;  // '#' black, '?' the red brush
  } cases[] = {
      {"rectangle: black frame, red inside", [](HDC dc) { Rectangle(dc, 0, 0, 5, 4); },
       {"#####.", "#???#.", "#???#.", "#####."}},
      {"rectangle without a pen: one less right and bottom",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, 0, 0, 5, 3);
       },
       {"????..", "????..", "......", "......"}},
      {"ellipse", [](HDC dc) { Ellipse(dc, 0, 0, 6, 4); }, {".####.", "#????#", "#????#", ".####."}},
      {"triangle, filled by pixel centres",
       [](HDC dc) {
         // Without a pen the result is the fill alone. The centre of row 0 lies at y = 0.5, where
         // the slanted side is at x = 6 * (1 - 0.5 / 4) = 5.25, so the centres 0.5 to 4.5 are
         // inside: five pixels. The next rows end at 3.75, 2.25 and 0.75 and get four, two and
         // one.
         SelectObject(dc, GetStockObject(NULL_PEN));
         const POINT p[] = {{0, 0}, {6, 0}, {0, 4}};
         Polygon(dc, p, 3);
       },
       {"?????.", "????..", "??....", "?....."}},
      {"frame rect and fill rect with a system colour",
       [](HDC dc) {
         // FrameRect draws its one-pixel border with the brush it is given, not with the selected
         // pen.
         RECT r{0, 0, 4, 3};
         FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         RECT in{1, 1, 3, 2};
         // A system colour index plus one may stand in for a brush handle; the one keeps index 0
         // apart from a null handle. The window colour is white, so the inside shows as '.'.
         FillRect(dc, &in, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
       },
       {"####..", "#..#..", "####..", "......"}},
  };
  for (const Case& c : cases) {
    Canvas canvas(6, 4);
    HBRUSH brush = CreateSolidBrush(red);
    HGDIOBJ old = SelectObject(canvas.dc, brush);
    c.draw(canvas.dc);
    Rows got = canvas.Rows(kBlack);
    // Rows() gives '?' to anything that is neither black nor white. This pass turns a '?' that is
    // not exactly red into '!', so a wrong fill colour fails the comparison.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        if (GetPixel(canvas.dc, x, y) != red && got[y][x] == '?') got[y][x] = '!';
    EXPECT_EQ(got, c.want) << c.name;
    // The brush has to leave the context before it can be deleted.
    SelectObject(canvas.dc, old);
    DeleteObject(brush);
  }
}

TEST(GdiDrawEdges, EdgesTakeTheSchemeColoursOnTheirSides) {
  const COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
  const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), white = RGB(255, 255, 255);
  // The two outer and two inner colours follow the two one-pixel lines of an edge. The top-right
  // corner has the outer colour of the right side, not of the top one. Without BF_MIDDLE the
  // inside keeps the white of the canvas.
  struct Case {
    const char* name;
    UINT edge, flags;
    // Pixels on the diagonal from the top left, then the bottom-right corner and top-right corner.
    COLORREF outerTL, innerTL, middle, outerBR, innerBR, topRight;
  } cases[] = {
      {"raised", EDGE_RAISED, BF_RECT | BF_MIDDLE, light, hi, face, dark, shadow, dark},
      {"sunken", EDGE_SUNKEN, BF_RECT | BF_MIDDLE, shadow, dark, face, hi, light, hi},
      {"etched, no middle", EDGE_ETCHED, BF_RECT, shadow, hi, white, hi, shadow, hi},
      {"flat", EDGE_RAISED, BF_RECT | BF_FLAT | BF_MIDDLE, shadow, face, face, shadow, face, shadow},
  };
  for (const Case& c : cases) {
    Canvas canvas(6, 6);
    RECT r{0, 0, 6, 6};
    // BF_ADJUST shrinks the rectangle by the two lines on each side, so {0,0,6,6} becomes
    // {2,2,4,4}; the checks of left and bottom below rely on it.
    ASSERT_TRUE(DrawEdge(canvas.dc, &r, c.edge, c.flags | BF_ADJUST)) << c.name;
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), c.outerTL) << c.name;
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), c.innerTL) << c.name;
    EXPECT_EQ(GetPixel(canvas.dc, 2, 2), c.middle) << c.name;
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), c.outerBR) << c.name;
    EXPECT_EQ(GetPixel(canvas.dc, 4, 4), c.innerBR) << c.name;
    EXPECT_EQ(GetPixel(canvas.dc, 5, 0), c.topRight) << c.name;
    EXPECT_EQ(r.left, 2) << c.name;
    EXPECT_EQ(r.bottom, 4) << c.name;
  }
  // Only the chosen sides.
  Canvas canvas(4, 4);
  RECT r{0, 0, 4, 4};
  // A single outer line on two sides: the right one starts at the very top and the bottom one at
  // the very left, while the opposite corner stays white.
  DrawEdge(canvas.dc, &r, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), white);
  EXPECT_EQ(GetPixel(canvas.dc, 3, 0), dark);
  EXPECT_EQ(GetPixel(canvas.dc, 0, 3), dark);
  EXPECT_FALSE(DrawEdge(canvas.dc, nullptr, EDGE_RAISED, BF_RECT));
}

TEST(GdiDrawEdges, FrameControlsShowTheirStates) {
  const COLORREF window = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_BTNFACE);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), shadow = GetSysColor(COLOR_BTNSHADOW);
  // A row looks at a single pixel whose colour tells the states apart. At (6, 6) a check box has
  // the window colour when empty, the text colour when ticked and the shadow colour when ticked
  // but disabled.
  struct Case {
    const char* name;
    UINT type, state;
    POINT at;
    COLORREF want;
  } cases[] = {
      // A 13-pixel check box in a 13 x 13 cell: the inside starts at 2, the tick crosses (6, 6).
      {"check box, unchecked", DFC_BUTTON, DFCS_BUTTONCHECK, {6, 6}, window},
      {"check box, checked", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, {6, 6}, text},
      {"check box, checked and disabled", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, {6, 6}, shadow},
      {"check box, pushed", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_PUSHED, {3, 3}, face},
      {"check box, its sunken edge", DFC_BUTTON, DFCS_BUTTONCHECK, {0, 0}, shadow},
      {"radio, checked: the dot", DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED, {6, 6}, text},
      {"radio, unchecked", DFC_BUTTON, DFCS_BUTTONRADIO, {6, 6}, window},
      {"push button face", DFC_BUTTON, DFCS_BUTTONPUSH, {6, 6}, face},
      {"push button, pushed: dark frame", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED, {0, 6}, GetSysColor(COLOR_3DDKSHADOW)},
      {"scroll arrow: its tip", DFC_SCROLL, DFCS_SCROLLDOWN, {6, 7}, GetSysColor(COLOR_BTNTEXT)},
      {"combo button: a down arrow", DFC_SCROLL, DFCS_SCROLLCOMBOBOX, {6, 7}, GetSysColor(COLOR_BTNTEXT)},
      {"disabled arrow", DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE, {6, 7}, GetSysColor(COLOR_GRAYTEXT)},
  };
  for (const Case& c : cases) {
    Canvas canvas(13, 13);
    RECT r{0, 0, 13, 13};
    ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, c.type, c.state)) << c.name;
    EXPECT_EQ(GetPixel(canvas.dc, c.at.x, c.at.y), c.want) << c.name;
  }
  Canvas canvas(13, 13);
  RECT r{0, 0, 13, 13};
  // An unknown control type is refused.
  EXPECT_FALSE(DrawFrameControl(canvas.dc, &r, 99, 0));
}

TEST(GdiDrawEdges, AFocusRectangleDrawnTwiceIsGone) {
  Canvas canvas(5, 4);
  RECT r{0, 0, 5, 4};
  // The border pixels with an even x + y are inverted, such as (2, 0) and (1, 3), so white turns
  // black and a second call turns it back. Callers can thus remove the rectangle without
  // repainting what lies under it, provided they pass the same coordinates.
  DrawFocusRect(canvas.dc, &r);
  EXPECT_EQ(canvas.Rows(kBlack), (Rows{"#.#.#", ".....", "#...#", ".#.#."}));
  DrawFocusRect(canvas.dc, &r);
  EXPECT_EQ(canvas.Rows(kBlack), (Rows{".....", ".....", ".....", "....."}));
}

TEST(GdiDrawText, DrawnTextIsExactlyAsWideAsItsExtent) {
  Canvas canvas(200, 30);
  Font font(canvas.dc, -13);
  const char16_t* texts[] = {u"Label width", u"WWW iii", u"Ärger 12,5 mm"};
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  for (const char16_t* t : texts) {
    SIZE extent{};
    const int n = static_cast<int>(std::char_traits<char16_t>::length(t));
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, t, n, &extent));
    RECT all{0, 0, 200, 30};
    // The canvas is shared by the texts, so the previous one has to be wiped before its columns
    // could be mistaken for this one's.
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // In the opaque mode the text's cell is the background colour: exactly the extent wide.
    ASSERT_TRUE(TextOutW(canvas.dc, 10, 2, t, n));
    // Row 2 is the top row of the cell, and any colour but white counts. The cell should fill
    // columns 10 to 10 + cx - 1, hence the + 1 in the width below.
    int blueLeft = -1, blueRight = -1;
    for (int x = 0; x < 200; ++x)
      if (GetPixel(canvas.dc, x, 2) != RGB(255, 255, 255)) {
        if (blueLeft < 0) blueLeft = x;
        blueRight = x;
      }
    EXPECT_EQ(blueLeft, 10);
    EXPECT_EQ(blueRight - blueLeft + 1, extent.cx);
    // The ink stays within the cell, in both modes.
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(canvas.dc, TRANSPARENT);
    TextOutW(canvas.dc, 10, 2, t, n);
    SetBkMode(canvas.dc, OPAQUE);
    const auto ink = canvas.InkColumns();
    EXPECT_GE(ink.first, 10);
    // The bound allows one column past the cell's last one. The next check, more than half the
    // extent, makes sure that a real piece of text was drawn.
    EXPECT_LE(ink.second, 10 + extent.cx);
    EXPECT_GT(ink.second - ink.first, extent.cx / 2);
  }
}

TEST(GdiDrawText, WordBreakTakesTheLastBlankThatFitsInTheDialogFaces) {
  // The lines a user would see: as many whole words as fit the width, measured in the pinned
  // face; the faces dialogs ask for by name wrap the same.
  Canvas canvas(400, 200);
  const std::u16string text = u"Send the test label to the printer's port twice";
  std::vector<std::u16string> words;
  // find gives npos after the last word, and min turns that into the end of the text. The position
  // then becomes size + 1 and ends the loop, so the last word is taken once.
  for (size_t at = 0; at <= text.size();) {
    const size_t blank = std::min(text.find(u' ', at), text.size());
    words.push_back(text.substr(at, blank - at));
    at = blank + 1;
  }
  for (const char16_t* face : {u"MS Shell Dlg", u"Tahoma", u"MS Sans Serif", u"Microsoft Sans Serif", u"Segoe UI"}) {
    for (int width = 40; width <= 260; width += 7) {
      // The expected count comes from an independent greedy layout: words are added to the line
      // while its measured extent fits the width.
      int expectedLines = 0;
      {
        // The inner scope takes this font out of the context before the face under test is
        // selected.
        Font pinned(canvas.dc, -11, u"Liberation Sans");
        auto extent = [&](const std::u16string& t) {
          SIZE sz{};
          GetTextExtentPoint32W(canvas.dc, t.c_str(), static_cast<int>(t.size()), &sz);
          return static_cast<int>(sz.cx);
        };
        std::u16string line;
        for (const std::u16string& word : words) {
          const std::u16string longer = line.empty() ? word : line + u" " + word;
          // An empty line accepts its word whatever the width, so a word that is too long gets a
          // line of its own rather than an empty line before it.
          if (!line.empty() && extent(longer) > width) {
            ++expectedLines;
            line = word;
          } else {
            line = longer;
          }
        }
        // The loop counts a line when the next one begins, so the last line is added here.
        ++expectedLines;
      }
      Font asked(canvas.dc, -11, face);
      TEXTMETRICW tm{};
      GetTextMetricsW(canvas.dc, &tm);
      RECT r{0, 0, width, 200};
      // DT_CALCRECT measures without drawing and the return value is the height of the text, so
      // dividing by the line height gives the number of lines.
      const int height = DrawTextW(canvas.dc, text.c_str(), -1, &r, DT_WORDBREAK | DT_CALCRECT);
      EXPECT_EQ(height / tm.tmHeight, expectedLines) << width << " " << std::string(face, face + lstrlenW(face));
    }
  }
}

TEST(GdiDrawText, DrawTextWrapsAlignsAndCuts) {
  Canvas canvas(120, 80);
  Font font(canvas.dc, -12);
  SetBkMode(canvas.dc, TRANSPARENT);
  TEXTMETRICW tm{};
  GetTextMetricsW(canvas.dc, &tm);
  auto extent = [&](const char16_t* t) {
    SIZE s{};
    GetTextExtentPoint32W(canvas.dc, t, static_cast<int>(std::char_traits<char16_t>::length(t)), &s);
    return static_cast<int>(s.cx);
  };
  // A wantLines of 0 means the number depends on the font. Such a row is checked for more than one
  // line and for a right edge within the width.
  struct Case {
    const char* name;
    const char16_t* text;
    UINT format;
    int width;
    int wantLines;
    int wantRight;  // DT_CALCRECT's right edge from the left, -1: the widest line's extent
  } cases[] = {
      {"one line", u"Speed", DT_SINGLELINE, 120, 1, -1},
      {"breaks at line ends", u"Top\r\nMiddle\nBottom", 0, 120, 3, -1},
      {"single line ignores them", u"Top\r\nBottom", DT_SINGLELINE, 120, 1, -1},
      {"word break to the width", u"print the label twice", DT_WORDBREAK, 60, 0, -1},
      {"a long word keeps its line", u"Darkness", DT_WORDBREAK, 10, 1, -1},
      {"no break without the flag", u"print the label twice", 0, 60, 1, -1},
      {"prefix taken out", u"&Print", DT_SINGLELINE, 120, 1, -1},
  };
  for (const Case& c : cases) {
    RECT r{0, 0, c.width, 80};
    const int height = DrawTextW(canvas.dc, c.text, -1, &r, c.format | DT_CALCRECT);
    if (c.wantLines > 0) EXPECT_EQ(height, c.wantLines * tm.tmHeight) << c.name;
    // The rectangle starts at 0, so its new bottom equals the returned height.
    EXPECT_EQ(r.bottom, height) << c.name;
    EXPECT_EQ(r.left, 0) << c.name;
    if (c.wantLines == 0) {
      // Wrapped lines each fit, and there is more than one.
      EXPECT_GT(height, tm.tmHeight) << c.name;
      EXPECT_LE(r.right, c.width) << c.name;
    }
  }
  // The prefix does not count; "&&" is one "&".
  RECT r{0, 0, 120, 80};
  DrawTextW(canvas.dc, u"&Print", -1, &r, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(r.right, extent(u"Print"));
  r = RECT{0, 0, 120, 80};
  DrawTextW(canvas.dc, u"A&&B", -1, &r, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(r.right, extent(u"A&B"));
  r = RECT{0, 0, 120, 80};
  // With DT_NOPREFIX both characters of "&&" are text and count towards the width.
  DrawTextW(canvas.dc, u"A&&B", -1, &r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(r.right, extent(u"A&&B"));

  // Alignment: right-aligned text ends at the right edge, centred text is centred, the
  // vertically centred line sits in the middle.
  struct Place {
    // The left and top values are the first pixel of the text's cell. For "bottom" that is 80 less
    // the line height, so the cell ends with the surface.
    const char* name;
    UINT format;
    int wantLeft;
    int wantTop;
  } places[] = {
      {"left, top", DT_SINGLELINE, 0, 0},
      {"right", DT_SINGLELINE | DT_RIGHT, 120 - extent(u"Width"), 0},
      {"centre", DT_SINGLELINE | DT_CENTER, (120 - extent(u"Width")) / 2, 0},
      {"vertical centre", DT_SINGLELINE | DT_VCENTER, 0, (80 - tm.tmHeight) / 2},
      {"bottom", DT_SINGLELINE | DT_BOTTOM, 0, 80 - tm.tmHeight},
  };
  for (const Place& p : places) {
    RECT all{0, 0, 120, 80};
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    RECT box{0, 0, 120, 80};
    const int height = DrawTextW(canvas.dc, u"Width", -1, &box, p.format);
    // For DT_VCENTER and DT_BOTTOM the result is the distance from the top of the rectangle to the
    // bottom of the text, otherwise the height of the text. The bottom row therefore gives 80
    // whatever the font's height.
    EXPECT_EQ(height, p.wantTop + tm.tmHeight - ((p.format & (DT_VCENTER | DT_BOTTOM)) ? 0 : p.wantTop)) << p.name;
    // The cell of the line in the background colour shows where it went.
    EXPECT_EQ(GetPixel(canvas.dc, p.wantLeft, p.wantTop), RGB(0, 0, 255)) << p.name;
    // The neighbours of the cell must still be white, which pins its edges to the pixel. They are
    // checked where they lie on the canvas; right-aligned text has no column after it.
    if (p.wantLeft > 0) EXPECT_EQ(GetPixel(canvas.dc, p.wantLeft - 1, p.wantTop), RGB(255, 255, 255)) << p.name;
    if (p.wantTop > 0) EXPECT_EQ(GetPixel(canvas.dc, p.wantLeft, p.wantTop - 1), RGB(255, 255, 255)) << p.name;
    if (p.wantLeft + extent(u"Width") < 120)
      EXPECT_EQ(GetPixel(canvas.dc, p.wantLeft + extent(u"Width"), p.wantTop), RGB(255, 255, 255)) << p.name;
  }
  SetBkMode(canvas.dc, TRANSPARENT);

  // An end ellipsis keeps what fits before "...", within the width.
  RECT cut{0, 0, 50, 20};
  DrawTextW(canvas.dc, u"Thermal transfer", -1, &cut, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_LE(cut.right, 50);
  // Wider than the dots alone, so at least some of the text was kept in front of them.
  EXPECT_GT(cut.right, extent(u"..."));
  // Clipped to the rectangle unless DT_NOCLIP.
  RECT all{0, 0, 120, 80};
  FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT small{0, 0, 10, 20};
  // The clipped call has to come first: once the unclipped one has put ink past column 9, the
  // upper bound could no longer be tested on this surface.
  DrawTextW(canvas.dc, u"Wide text", -1, &small, DT_SINGLELINE);
  EXPECT_LE(canvas.InkColumns().second, 9);
  DrawTextW(canvas.dc, u"Wide text", -1, &small, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(canvas.InkColumns().second, 9);
  // The prefix underline is drawn under its character, one row below the baseline.
  FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT line{0, 0, 120, 20};
  DrawTextW(canvas.dc, u"&_", -1, &line, DT_SINGLELINE);  // nothing else on that row but the underline
  EXPECT_EQ(GetPixel(canvas.dc, 1, tm.tmAscent + 1), kBlack);
  // Errors.
  EXPECT_EQ(DrawTextW(canvas.dc, u"x", -1, nullptr, 0), 0);
  // The rectangle is valid here, so the null context is the one reason to fail, and the error code
  // is read before another call can replace it.
  EXPECT_EQ(DrawTextW(nullptr, u"x", -1, &line, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GdiDrawText, ExtTextOutFillsAndClipsToItsRectangle) {
  Canvas canvas(60, 20);
  Font font(canvas.dc, -12);
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  // The transparent mode shows that the fill comes from ETO_OPAQUE: the blue must reach the corner
  // of the cell although the text itself paints no background.
  SetBkMode(canvas.dc, TRANSPARENT);
  RECT cell{5, 2, 25, 18};
  ASSERT_TRUE(ExtTextOutW(canvas.dc, 5, 2, ETO_OPAQUE | ETO_CLIPPED, &cell, u"WWWWWWWW", 8, nullptr));
  EXPECT_EQ(GetPixel(canvas.dc, 24, 17), RGB(0, 0, 255));  // filled to the corner
  EXPECT_EQ(GetPixel(canvas.dc, 25, 10), RGB(255, 255, 255));
  for (int x = 25; x < 60; ++x)
    for (int y = 0; y < 20; ++y) ASSERT_EQ(GetPixel(canvas.dc, x, y), RGB(255, 255, 255)) << x << "," << y;
  // Right alignment ends the text at x.
  Canvas other(60, 20);
  Font f2(other.dc, -12);
  SetBkColor(other.dc, RGB(0, 0, 255));
  // With TA_RIGHT the x of 50 is the exclusive right edge, so the cell covers the columns from 50
  // - cx to 49. The background mode is left opaque here to make the cell visible.
  SetTextAlign(other.dc, TA_RIGHT);
  SIZE s{};
  GetTextExtentPoint32W(other.dc, u"Ab", 2, &s);
  ExtTextOutW(other.dc, 50, 0, 0, nullptr, u"Ab", 2, nullptr);
  EXPECT_EQ(GetPixel(other.dc, 49, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(other.dc, 50, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(other.dc, 50 - s.cx, 0), RGB(0, 0, 255));
  // A null text with a length of 3 is an error.
  EXPECT_FALSE(ExtTextOutW(other.dc, 0, 0, 0, nullptr, nullptr, 3, nullptr));
}

TEST(GdiDrawClipping, EachRegionModeClipsTheFill) {
  // Two overlapping squares: a = [0,4) x [0,2), b = [2,6) x [0,2).
  struct Case {
    int mode;
    const char* want;  // the first row after filling the whole surface
  } cases[] = {
      {RGN_AND, "..##.."}, {RGN_OR, "######"}, {RGN_XOR, "##..##"}, {RGN_DIFF, "##...."}, {RGN_COPY, "####.."},
  };
  for (const Case& c : cases) {
    Canvas canvas(6, 2);
    // CombineRgn writes into a region that already exists, so the target is created empty first.
    HRGN a = CreateRectRgn(0, 0, 4, 2), b = CreateRectRgn(2, 0, 6, 2), d = CreateRectRgn(0, 0, 0, 0);
    const int kind = CombineRgn(d, a, b, c.mode);
    // Exclusive-or leaves [0,2) and [4,6), two separate rectangles and so a complex region. The
    // other modes give one rectangle, for example [0,2) for the difference.
    EXPECT_EQ(kind, c.mode == RGN_XOR ? COMPLEXREGION : SIMPLEREGION) << c.mode;
    EXPECT_EQ(SelectClipRgn(canvas.dc, d), kind);
    RECT all{0, 0, 6, 2};
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // GetPixel answers only inside the clipping region.
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), c.want[0] == '#' ? kBlack : CLR_INVALID) << c.mode;
    // The clip has to go before Rows() reads the surface, or the pixels outside it would come back
    // as CLR_INVALID.
    SelectClipRgn(canvas.dc, nullptr);
    EXPECT_EQ(canvas.Rows(kBlack)[0], c.want) << c.mode;
    EXPECT_EQ(canvas.Rows(kBlack)[1], c.want) << c.mode;
    DeleteObject(a), DeleteObject(b), DeleteObject(d);
  }
  // The same pixels make equal regions, whichever way they were put together.
  HRGN x = CreateRectRgn(0, 0, 4, 4), y = CreateRectRgn(0, 0, 0, 0), top = CreateRectRgn(0, 0, 4, 2),
       bottom = CreateRectRgn(0, 2, 4, 4);
  CombineRgn(y, top, bottom, RGN_OR);
  EXPECT_TRUE(EqualRgn(x, y));
  RECT box{};
  EXPECT_EQ(GetRgnBox(y, &box), SIMPLEREGION);
  EXPECT_EQ(box.bottom, 4);
  // A union needs its second source, and 9 is no combining mode. Both calls report ERROR; a region
  // minus itself is a valid result that happens to be empty.
  EXPECT_EQ(CombineRgn(y, x, nullptr, RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(y, x, x, 9), ERROR);
  EXPECT_EQ(CombineRgn(y, x, x, RGN_DIFF), NULLREGION);
  DeleteObject(x), DeleteObject(y), DeleteObject(top), DeleteObject(bottom);

  // Rectangle clipping in logical coordinates, with the origins.
  Canvas canvas(6, 2);
  // From here on device x is logical x + 1. The clip becomes device [1,5) without [2,3), which
  // leaves columns 1, 3 and 4.
  SetViewportOrgEx(canvas.dc, 1, 0, nullptr);
  EXPECT_EQ(IntersectClipRect(canvas.dc, 0, 0, 4, 2), SIMPLEREGION);  // device [1, 5)
  EXPECT_EQ(ExcludeClipRect(canvas.dc, 1, 0, 2, 2), COMPLEXREGION);   // device [2, 3) out
  // Starts at -1 so that the fill covers the whole surface, device 0 to 6, and the clip alone
  // decides what turns black.
  RECT all{-1, 0, 5, 2};
  FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT clipBox{};
  EXPECT_EQ(GetClipBox(canvas.dc, &clipBox), COMPLEXREGION);
  // The box comes back in logical coordinates: device 1 to 5 is 0 to 4 here. It spans the hole,
  // which is why PtVisible is asked about the hole separately.
  EXPECT_EQ(clipBox.left, 0);
  EXPECT_EQ(clipBox.right, 4);
  EXPECT_FALSE(PtVisible(canvas.dc, 1, 0));
  EXPECT_TRUE(PtVisible(canvas.dc, 2, 0));
  SelectClipRgn(canvas.dc, nullptr);
  EXPECT_TRUE(PtVisible(canvas.dc, 1, 0));
  // Rows() reads in logical coordinates, so the origin must be back at 0 for its columns to match
  // the surface.
  SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
  EXPECT_EQ(canvas.Rows(kBlack)[0], ".#.##.");
}

TEST(GdiDrawBlits, RasterOperationsCombineExactly) {
  // The pattern, source and destination colours differ in all three channels, so an operation that
  // mixes up its operands gives a wrong colour.
  const COLORREF p = RGB(0xF0, 0x0F, 0xAA), s = RGB(0xCC, 0x33, 0x55), d = RGB(0xAA, 0x55, 0xFF);
  // Applies the byte function to each channel on its own and puts the colour together again. For
  // SRCAND the red channel is 0xCC & 0xAA = 0x88. The casts to BYTE matter for the inverting
  // functions, since ~ works on an int.
  auto op = [](COLORREF a, COLORREF b, auto f) {
    return RGB(f(GetRValue(a), GetRValue(b)), f(GetGValue(a), GetGValue(b)), f(GetBValue(a), GetBValue(b)));
  };
  struct Case {
    const char* name;
    DWORD rop;
    COLORREF want;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, s},
      {"SRCAND", SRCAND, op(s, d, [](BYTE a, BYTE b) { return static_cast<BYTE>(a & b); })},
      {"SRCPAINT", SRCPAINT, op(s, d, [](BYTE a, BYTE b) { return static_cast<BYTE>(a | b); })},
      {"SRCINVERT", SRCINVERT, op(s, d, [](BYTE a, BYTE b) { return static_cast<BYTE>(a ^ b); })},
      {"NOTSRCCOPY", NOTSRCCOPY, op(s, s, [](BYTE a, BYTE) { return static_cast<BYTE>(~a); })},
      {"PATCOPY", PATCOPY, p},
      {"PATINVERT", PATINVERT, op(p, d, [](BYTE a, BYTE b) { return static_cast<BYTE>(a ^ b); })},
      {"DSTINVERT", DSTINVERT, op(d, d, [](BYTE a, BYTE) { return static_cast<BYTE>(~a); })},
      {"MERGECOPY", MERGECOPY, op(p, s, [](BYTE a, BYTE b) { return static_cast<BYTE>(a & b); })},
      {"BLACKNESS", BLACKNESS, RGB(0, 0, 0)},
      {"WHITENESS", WHITENESS, RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    // The destination is two pixels wide and the block covers the right one, so the left one shows
    // whether the operation stayed inside.
    Canvas dest(2, 1, d), source(2, 1, s);
    HBRUSH brush = CreateSolidBrush(p);
    HGDIOBJ old = SelectObject(dest.dc, brush);
    ASSERT_TRUE(BitBlt(dest.dc, 1, 0, 1, 1, source.dc, 0, 0, c.rop)) << c.name;
    EXPECT_EQ(GetPixel(dest.dc, 1, 0), c.want) << c.name;
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), d) << c.name;  // outside the block
    SelectObject(dest.dc, old);
    DeleteObject(brush);
  }
  Canvas dest(1, 1);
  EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));  // a source operation without a source
  // PatBlt has no source context, so an operation that needs one is refused.
  EXPECT_FALSE(PatBlt(dest.dc, 0, 0, 1, 1, SRCCOPY));
  EXPECT_FALSE(PatBlt(dest.dc, 0, 0, 1, 1, 0x12345678u));
}

TEST(GdiDrawBlits, MonochromeBitmapsTakeTheTextAndBackgroundColours) {
  // A 4 x 1 monochrome bitmap 1010 (1 = white) selected into a memory context.
  const BYTE bits[2] = {0xA0, 0};
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_NE(SelectObject(memory, mono), nullptr);
  // A bitmap that is selected into a context cannot be deleted. The call fails and the bitmap
  // stays usable, as the blits below need.
  EXPECT_FALSE(DeleteObject(mono));  // selected
  Canvas dest(4, 1);
  SetTextColor(dest.dc, RGB(255, 0, 0));
  SetBkColor(dest.dc, RGB(0, 255, 0));
  ASSERT_TRUE(BitBlt(dest.dc, 0, 0, 4, 1, memory, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(0, 255, 0));  // 1: background colour
  EXPECT_EQ(GetPixel(dest.dc, 1, 0), RGB(255, 0, 0));  // 0: text colour
  // Colour to monochrome: the source's background colour becomes white, the rest black.
  SetBkColor(dest.dc, RGB(255, 0, 0));
  ASSERT_TRUE(BitBlt(memory, 0, 0, 4, 1, dest.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(memory, 1, 0), RGB(255, 255, 255));
  // Stretched and mirrored.
  Canvas wide(8, 1);
  // A width of -8 from x = 8 runs to the left over columns 7 to 0, two for each source pixel.
  // Source pixel 0 lands on 7 and 6, and source pixel 1 on 5 and 4.
  ASSERT_TRUE(StretchBlt(wide.dc, 8, 0, -8, 1, dest.dc, 0, 0, 4, 1, SRCCOPY));  // [0, 8) mirrored
  EXPECT_EQ(GetPixel(wide.dc, 7, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(wide.dc, 5, 0), RGB(255, 0, 0));
  // Putting the default bitmap back releases the monochrome one, so the deletion that failed above
  // now succeeds.
  SelectObject(memory, QvDefaultBitmap());
  DeleteDC(memory);
  EXPECT_TRUE(DeleteObject(mono));
}

TEST(GdiDrawBitmaps, DibSectionsAndCompatibleBitmapsShowTheirPixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = 2;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  ASSERT_NE(bits, nullptr);
  // The memory holds 0x00RRGGBB while a COLORREF has red in its lowest byte, so the three bytes
  // differ to expose a swap. With a positive height the first row in memory is the lowest on the
  // surface, here y = 1.
  static_cast<uint32_t*>(bits)[0] = 0x00112233;  // the bottom row's first pixel
  HDC memory = CreateCompatibleDC(nullptr);
  SelectObject(memory, dib);
  EXPECT_EQ(GetPixel(memory, 0, 1), RGB(0x11, 0x22, 0x33));
  SetPixel(memory, 2, 0, RGB(1, 2, 3));
  // Pixel (2, 0) is in the top row, the second in memory: 1 * 3 + 2 = 5. The write is visible
  // through the pointer because the context draws straight into the section's memory.
  EXPECT_EQ(static_cast<uint32_t*>(bits)[5], 0x00010203u);
  DIBSECTION ds{};
  // The size passed in chooses the answer: room for a DIBSECTION gives the full description, room
  // for a BITMAP the first part alone. The result is the number of bytes filled in.
  EXPECT_EQ(GetObjectW(dib, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  BITMAP bm{};
  EXPECT_EQ(GetObjectW(dib, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmBitsPixel, 32);
  info.bmiHeader.biBitCount = 24;
  // 24 bits per pixel is refused. The pointer still held the first section's address, so finding
  // it null shows that a failure clears it.
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);

  // A compatible bitmap of a colour context is colour; of a new memory context monochrome.
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 2, 2);
  // A new memory context starts with a one-bit bitmap selected, and the compatible bitmap takes
  // its depth from that.
  HBITMAP monoBitmap = CreateCompatibleBitmap(CreateCompatibleDC(nullptr), 2, 2);
  GetObjectW(colour, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  GetObjectW(monoBitmap, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  ReleaseDC(nullptr, screen);
  SelectObject(memory, QvDefaultBitmap());
  DeleteDC(memory);
  DeleteObject(dib), DeleteObject(colour), DeleteObject(monoBitmap);
}

TEST(GdiDrawState, SaveAndRestoreBringBackColoursOriginsObjectsAndClipping) {
  Canvas canvas(4, 1);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SetTextColor(canvas.dc, RGB(1, 1, 1));
  // SaveDC returns the number of states now saved, which RestoreDC accepts later as an absolute
  // level.
  const int level = SaveDC(canvas.dc);
  EXPECT_EQ(level, 1);
  SelectObject(canvas.dc, red);
  SetTextColor(canvas.dc, RGB(2, 2, 2));
  SetViewportOrgEx(canvas.dc, 2, 0, nullptr);
  // The origin has already moved by 2, so logical [0,1) is device column 2, the one pixel that may
  // still be drawn.
  IntersectClipRect(canvas.dc, 0, 0, 1, 1);
  EXPECT_EQ(SaveDC(canvas.dc), 2);
  SetPixel(canvas.dc, 0, 0, kBlack);  // device (2, 0)
  EXPECT_EQ(GetPixel(canvas.dc, 1, 0), CLR_INVALID);  // clipped away
  // -1 takes back the latest save, which was made after the changes, so the pen, colour, origin
  // and clip are still the changed ones. The next call returns to the state before them.
  EXPECT_TRUE(RestoreDC(canvas.dc, -1));
  EXPECT_TRUE(RestoreDC(canvas.dc, level));
  EXPECT_FALSE(RestoreDC(canvas.dc, 1));  // gone now
  EXPECT_EQ(GetTextColor(canvas.dc), RGB(1, 1, 1));
  // The red pen was selected after the first save, so restoring brought the stock pen back. That
  // also frees the red pen for the deletion below.
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(canvas.Rows(kBlack)[0], "..#.");
  EXPECT_EQ(GetPixel(canvas.dc, 3, 0), RGB(255, 255, 255));  // no origin, no clipping
  POINT origin{};
  GetViewportOrgEx(canvas.dc, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_TRUE(DeleteObject(red));

  // Stock objects stay, the system colours are fixed.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  // An unknown index gives colour 0, which cannot be told from black. The brush lookup below
  // returns null for the same index and can be tested.
  EXPECT_EQ(GetSysColor(99), 0u);
  LOGBRUSH lb{};
  EXPECT_EQ(GetObjectW(GetSysColorBrush(COLOR_HIGHLIGHT), sizeof(lb), &lb), static_cast<int>(sizeof(LOGBRUSH)));
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
  EXPECT_EQ(SaveDC(nullptr), 0);
}

TEST(GdiDrawRecording, TheRecordingContextKeepsEveryCallWithItsArguments) {
  HDC dc = QvCreateRecordingDC(60, 16);
  ASSERT_NE(dc, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(0, 120, 215));
  RECT cell{0, 0, 60, 16};
  FillRect(dc, &cell, brush);
  // Reading a pixel leaves no entry: the list expected below has none for this call.
  EXPECT_EQ(GetPixel(dc, 30, 15), RGB(0, 120, 215));  // it draws as well
  SetTextColor(dc, RGB(255, 255, 255));
  ExtTextOutW(dc, 2, 1, ETO_OPAQUE | ETO_CLIPPED, &cell, u"Name", 4, nullptr);
  DrawFocusRect(dc, &cell);
  // The entries must match in order and in text. A brush is written as red, green, blue in hex,
  // while a text colour is the plain decimal COLORREF: 0xFFFFFF is 16777215. The 6 is ETO_OPAQUE
  // (2) with ETO_CLIPPED (4), and rectangles are left, top, right, bottom.
  const std::vector<std::string> want = {
      "FillRect({0,0,60,16}, brush#0078D7)",
      "SetTextColor(16777215)",
      "ExtTextOutW(2, 1, 6, {0,0,60,16}, \"Name\")",
      "DrawFocusRect({0,0,60,16})",
  };
  EXPECT_EQ(QvRecordedCalls(dc), want);
  QvClearRecordedCalls(dc);
  EXPECT_TRUE(QvRecordedCalls(dc).empty());
  DeleteDC(dc);
  DeleteObject(brush);
}

TEST(GdiDrawPictures, PngPicturesAreTheSameBytesForTheSamePixels) {
  qvtest::TempDir temp;
  const std::string dir = temp.Path();
  // Each call builds its own surface and font, so equal files show that neither the drawing nor
  // the encoder carries anything over from the first picture to the second.
  auto render = [&](const std::string& path) {
    Canvas canvas(64, 32, GetSysColor(COLOR_BTNFACE));
    Font font(canvas.dc, -11);
    RECT r{4, 4, 60, 28};
    DrawEdge(canvas.dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    SetBkMode(canvas.dc, TRANSPARENT);
    DrawTextW(canvas.dc, u"&OK", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    EXPECT_TRUE(QvWriteDCPng(canvas.dc, path.c_str()));
  };
  render(dir + "/a.png");
  render(dir + "/b.png");
  const std::string a = qvtest::ReadFile(dir + "/a.png"), b = qvtest::ReadFile(dir + "/b.png");
  ASSERT_GT(a.size(), 8u);
  // A PNG file starts with an eight-byte signature whose first byte is 0x89; the letters follow
  // it.
  EXPECT_EQ(a.substr(1, 3), "PNG");
  EXPECT_EQ(a, b);
  // A tIME chunk stores the time of the last change, which would make files of equal pixels differ
  // from one second to the next.
  EXPECT_EQ(a.find("tIME"), std::string::npos);
  Canvas canvas(1, 1);
  // The folder does not exist, so the file cannot be created. The call must report that through
  // its result and the error code.
  EXPECT_FALSE(QvWriteDCPng(canvas.dc, "/nonexistent-folder/x.png"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
}

}  // namespace

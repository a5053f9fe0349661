// The layer's font functions over the installed DejaVu faces: device contexts and their
// capabilities, face choice and fallback, metrics consistent across GetTextMetricsW,
// GetCharWidthW, GetCharABCWidthsW and GetTextExtentPoint32W, enumeration, font-file data, and
// the errors for bad handles and arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Win.h"
#include "platform/gdi/Fonts.h"

namespace {

// A screen context for one test.
struct ScreenDC {
  // Tests declare their ScreenDC before any Selected on it. Locals are destroyed in reverse order,
  // so the fonts put back their predecessors while the context is still held, and the release
  // comes last.
  ScreenDC() : dc(GetDC(nullptr)) {}
  ~ScreenDC() { ReleaseDC(nullptr, dc); }
  HDC dc;
};

// A font made from a face, height and weight, selected into a context for one scope.
struct Selected {
  // Creates the font and selects it at once, keeping the object that was selected before. Several
  // of these may nest on one context, provided they end in reverse order, because each puts back
  // what it found.
  Selected(HDC dc, const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0, LONG width = 0)
      : dc(dc) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    // Copies at most LF_FACESIZE - 1 characters and a NUL, so a longer name is cut to fit the
    // record.
    lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    font = CreateFontIndirectW(&lf);
    old = SelectObject(dc, font);
  }
  ~Selected() {
    // The old font goes back first, so that the new one is no longer in use by the context when it
    // is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
  }
  // Measures whatever font the context holds now, not this object's own font. With two Selected on
  // one context, ask the earlier one for its metrics before the later one is made.
  TEXTMETRICW Metrics() const {
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(dc, &tm));
    return tm;
  }
  std::u16string Face() const {
    // The array starts as zeros, so a failed call gives an empty string rather than stray
    // characters.
    WCHAR name[LF_FACESIZE] = {};
    EXPECT_GT(GetTextFaceW(dc, LF_FACESIZE, name), 0);
    return name;
  }
  int Width(WCHAR ch) const {
    // Starts at -1, so a call that fails without writing returns a width that stands out from a
    // real advance.
    int w = -1;
    EXPECT_TRUE(GetCharWidthW(dc, ch, ch, &w));
    return w;
  }
  HDC dc;
  HFONT font;
  HGDIOBJ old;
};

// A value the tests rely on being no live handle. It stands in as a bad context and, cast, as a
// bad object to select.
const HDC kBadDC = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x7777));

TEST(GdiFontsContexts, ScreenAndMemoryContextsReportTheirCapabilities) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetObjectType(screen), static_cast<DWORD>(OBJ_DC));
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), QV_SCREEN_WIDTH);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), QV_SCREEN_HEIGHT);
  // 1920 / 96 is 20 inches, and 20 * 25.4 is 508 millimetres. The number therefore holds only for
  // a screen 1920 dots wide.
  EXPECT_EQ(GetDeviceCaps(screen, HORZSIZE), 508);  // 1920 dots at 96 per inch
  // An index that names no capability answers 0.
  EXPECT_EQ(GetDeviceCaps(screen, 12345), 0);

  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(GetObjectType(memory), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSY), 96);
  EXPECT_EQ(ReleaseDC(nullptr, memory), 0);  // only GetDC's contexts are released
  // The two resolutions differ from each other and from the default 96, so a copy that swapped the
  // axes or fell back to the default would fail below.
  ASSERT_TRUE(QvSetDeviceCaps(memory, LOGPIXELSX, 203));
  ASSERT_TRUE(QvSetDeviceCaps(memory, LOGPIXELSY, 300));
  // A compatible context takes the resolutions of the context it is made from; the one made from
  // null above had 96.
  HDC copy = CreateCompatibleDC(memory);
  EXPECT_EQ(GetDeviceCaps(copy, LOGPIXELSX), 203);
  EXPECT_EQ(GetDeviceCaps(copy, LOGPIXELSY), 300);
  EXPECT_TRUE(DeleteDC(copy));
  EXPECT_TRUE(DeleteDC(memory));

  // A surface context made elsewhere in the layer answers its own size.
  HDC surface = QvCreateSurfaceDC(40, 30);
  EXPECT_EQ(GetDeviceCaps(surface, HORZRES), 40);
  EXPECT_EQ(GetDeviceCaps(surface, VERTRES), 30);
  EXPECT_TRUE(DeleteDC(surface));

  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  // The first release ended the handle, so the second finds nothing to release and answers 0.
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);

  // Clears the thread's error code, so that the code read below can only come from this GetDC.
  SetLastError(0);
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4321))), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(GdiFontsSelection, SelectObjectAnswersThePreviousFont) {
  ScreenDC s;
  HGDIOBJ initial = GetCurrentObject(s.dc, OBJ_FONT);
  ASSERT_NE(initial, nullptr);
  EXPECT_EQ(GetObjectType(initial), static_cast<DWORD>(OBJ_FONT));
  TEXTMETRICW base{};
  EXPECT_TRUE(GetTextMetricsW(s.dc, &base));  // the default font measures too
  EXPECT_GT(base.tmHeight, 0);

  LOGFONTW lf{};
  lf.lfHeight = -20;
  lstrcpynW(lf.lfFaceName, u"DejaVu Sans", LF_FACESIZE);
  HFONT a = CreateFontIndirectW(&lf);
  // The same record is reused for the second font. Creation has already copied it, so the first
  // font keeps its height of 20, which is measured at the end of the test.
  lf.lfHeight = -40;
  HFONT b = CreateFontIndirectW(&lf);
  // The answers form a chain: selecting a gives back the initial font, selecting b gives back a,
  // and selecting the initial font again gives back b.
  EXPECT_EQ(SelectObject(s.dc, a), initial);
  EXPECT_EQ(SelectObject(s.dc, b), reinterpret_cast<HGDIOBJ>(a));
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_FONT), reinterpret_cast<HGDIOBJ>(b));
  EXPECT_EQ(SelectObject(s.dc, initial), reinterpret_cast<HGDIOBJ>(b));

  // GetObjectW gives the record back.
  LOGFONTW back{};
  EXPECT_EQ(GetObjectW(b, sizeof(back), &back), static_cast<int>(sizeof(LOGFONTW)));
  EXPECT_EQ(back.lfHeight, -40);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"DejaVu Sans");
  // With a null buffer the answer is the number of bytes the record needs.
  EXPECT_EQ(GetObjectW(b, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));

  // A font deleted while selected keeps measuring until it is replaced.
  SelectObject(s.dc, a);
  EXPECT_TRUE(DeleteObject(a));
  TEXTMETRICW tm{};
  EXPECT_TRUE(GetTextMetricsW(s.dc, &tm));
  // Height less internal leading is the em height, so 20 shows that the context still measures
  // with the deleted font, not with a default one.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
  // Replaces the deleted font before the context is released.
  SelectObject(s.dc, initial);
  EXPECT_TRUE(DeleteObject(b));
}

TEST(GdiFontsFaces, ChoosesTheNamedFaceAndFallsBackToSans) {
  ScreenDC s;
  struct Case {
    const char16_t* request;
    LONG weight;
    BYTE italic;
    const char16_t* face;
  };
  // Requested names match without regard to case, while the expected face is spelled as the font
  // itself spells it: "dejavu sans mono" comes back as "DejaVu Sans Mono".
  const Case cases[] = {
      {u"DejaVu Sans", FW_NORMAL, 0, u"DejaVu Sans"},
      {u"dejavu sans mono", FW_NORMAL, 0, u"DejaVu Sans Mono"},
      {u"DejaVu Sans", FW_BOLD, 0, u"DejaVu Sans"},
      {u"DejaVu Sans", FW_NORMAL, 1, u"DejaVu Sans"},
      {u"DejaVu Serif", FW_BOLD, 0, u"DejaVu Serif"},
      // The faces that dialogs and pages ask for by name are the one pinned metric-compatible face.
      {u"MS Shell Dlg", FW_NORMAL, 0, u"Liberation Sans"},
      {u"Arial", FW_BOLD, 0, u"Liberation Sans"},
      {u"Tahoma", FW_NORMAL, 0, u"Liberation Sans"},
      {u"MS Sans Serif", FW_NORMAL, 0, u"Liberation Sans"},
      {u"microsoft sans serif", FW_NORMAL, 0, u"Liberation Sans"},
      {u"Segoe UI", FW_NORMAL, 1, u"Liberation Sans"},
  };
  for (const Case& c : cases) {
    Selected f(s.dc, c.request, -24, c.weight, c.italic);
    // Adds the row's index to a failure message, since the faces alone do not tell the rows apart.
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(f.Face(), c.face);
    const TEXTMETRICW tm = f.Metrics();
    // The metrics must carry the weight and slant that were asked for, also where the face was
    // replaced by another, as with Segoe UI in italic.
    EXPECT_EQ(tm.tmWeight, c.weight);
    EXPECT_EQ(tm.tmItalic, c.italic);
  }

  // An unknown face gives another face, reported as it is: the default sans, variable pitch.
  Selected unknown(s.dc, u"Qv No Such Face", -24);
  const std::u16string chosen = unknown.Face();
  EXPECT_FALSE(chosen.empty());
  EXPECT_NE(QvCompareNoCase(chosen.c_str(), u"Qv No Such Face"), 0);
  // Despite its name, TMPF_FIXED_PITCH is set when the pitch is variable and clear when it is
  // fixed.
  EXPECT_TRUE(unknown.Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH);

  // The name's length with the NUL, and a short buffer cut with a NUL.
  Selected sans(s.dc, u"DejaVu Sans", -24);
  // "DejaVu Sans" has 11 characters, and the NUL makes 12.
  EXPECT_EQ(GetTextFaceW(s.dc, 0, nullptr), 12);
  WCHAR shortName[5];
  // Five places hold four letters and the NUL, and the answer counts all five.
  EXPECT_EQ(GetTextFaceW(s.dc, 5, shortName), 5);
  EXPECT_EQ(std::u16string(shortName), u"Deja");
}

TEST(GdiFontsMetrics, HeightsFollowTheSignOfLfHeight) {
  ScreenDC s;
  for (const char16_t* face : {u"DejaVu Sans", u"DejaVu Sans Mono"}) {
    // Runs from 8 dots, where rounding weighs most, up to 2048, the em size of these faces in
    // design units.
    for (LONG h : {8, 13, 16, 33, 100, 2048}) {
      SCOPED_TRACE(h);
      // Each font is measured in a block of its own, so the first is deselected and deleted before
      // the second is selected.
      TEXTMETRICW em, cell;
      {
        Selected f(s.dc, face, -h);
        em = f.Metrics();
      }
      {
        Selected f(s.dc, face, h);
        cell = f.Metrics();
      }
      // A negative height is the em height: the cell less the internal leading.
      EXPECT_EQ(em.tmHeight - em.tmInternalLeading, h);
      // Ascent and descent must add up to the height after rounding too. DejaVu Sans at an em of
      // 2048 has 1901 + 483 = 2384, of which 2384 - 2048 = 336 is internal leading.
      EXPECT_EQ(em.tmHeight, em.tmAscent + em.tmDescent);
      // A positive height is the cell height, smaller than the same em height's cell.
      EXPECT_EQ(cell.tmHeight, h);
      EXPECT_EQ(cell.tmHeight, cell.tmAscent + cell.tmDescent);
      // The same number asked for as a cell height must also hold the internal leading, so its em
      // is smaller: at 2048 the cell is 2048 dots high, against 2384 for the em height.
      EXPECT_LE(cell.tmHeight, em.tmHeight);
      EXPECT_GT(em.tmAscent, em.tmDescent);
      EXPECT_EQ(em.tmDigitizedAspectY, 96);
    }
  }
  // DejaVu Sans at its em size of 2048: the design metrics themselves.
  Selected units(s.dc, u"DejaVu Sans", -2048);
  const TEXTMETRICW tm = units.Metrics();
  // One design unit is one dot at this size, so scaling rounds nothing and the numbers can be
  // compared exactly.
  EXPECT_EQ(tm.tmAscent, 1901);
  EXPECT_EQ(tm.tmDescent, 483);
  EXPECT_EQ(units.Width(u'A'), 1401);

  // Height 0 is 12 points at the context's resolution: 16 dots at 96, 50 at 300.
  TEXTMETRICW dflt, twelve;
  {
    // 12 points are 12/72 of an inch: 12 * 96 / 72 = 16 and 12 * 300 / 72 = 50.
    Selected f(s.dc, u"DejaVu Sans", 0);
    dflt = f.Metrics();
  }
  {
    Selected f(s.dc, u"DejaVu Sans", -16);
    twelve = f.Metrics();
  }
  // Compares the whole records, so a difference in any field between height 0 and height -16
  // fails.
  EXPECT_EQ(std::memcmp(&dflt, &twelve, sizeof(TEXTMETRICW)), 0);
  HDC printer = CreateCompatibleDC(nullptr);
  // Only the vertical resolution changes, as that is the one a default height is worked out from.
  QvSetDeviceCaps(printer, LOGPIXELSY, 300);
  {
    Selected f(printer, u"DejaVu Sans", 0);
    const TEXTMETRICW at300 = f.Metrics();
    EXPECT_EQ(at300.tmHeight - at300.tmInternalLeading, 50);
  }
  DeleteDC(printer);

  // A width asks for that average character width.
  Selected narrow(s.dc, u"DejaVu Sans", -40, FW_NORMAL, 0, 7);
  EXPECT_EQ(narrow.Metrics().tmAveCharWidth, 7);
  // The requested width squeezes the characters sideways and leaves the em height at 40.
  EXPECT_EQ(narrow.Metrics().tmHeight - narrow.Metrics().tmInternalLeading, 40);
}

TEST(GdiFontsMetrics, WidthsExtentsAndAbcAgree) {
  ScreenDC s;
  for (const char16_t* face : {u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Serif"}) {
    // Two em heights and one cell height, so both ways of sizing go through the same checks.
    for (LONG h : {-11, -24, 37}) {
      Selected f(s.dc, face, h);
      const TEXTMETRICW tm = f.Metrics();
      // The first mapped character may be the space or the one after it; both are accepted.
      EXPECT_GE(tm.tmFirstChar, 0x20);
      EXPECT_LE(tm.tmFirstChar, 0x21);
      EXPECT_GT(tm.tmLastChar, 0x2000);
      // The range includes both ends: 0x20 to 0x7E is 95 characters, which is 0x7F - 0x20. A
      // smaller buffer would be overrun by the two calls below.
      std::vector<int> widths(0x7F - 0x20);
      ASSERT_TRUE(GetCharWidthW(s.dc, 0x20, 0x7E, widths.data()));
      std::vector<ABC> abc(widths.size());
      ASSERT_TRUE(GetCharABCWidthsW(s.dc, 0x20, 0x7E, abc.data()));
      int minW = widths[0], maxW = widths[0];
      for (size_t i = 0; i < widths.size(); ++i) {
        EXPECT_EQ(widths[i], f.Width(static_cast<WCHAR>(0x20 + i)));  // a range and one at a time agree
        // abcB is unsigned while abcA and abcC may be negative, so it is cast to keep the sum
        // signed. For example, -1 + 6 + 0 gives an advance of 5.
        EXPECT_EQ(abc[i].abcA + static_cast<int>(abc[i].abcB) + abc[i].abcC, widths[i]);
        // Holds for the space too, which has no outline: its black part is reported as at least
        // one dot.
        EXPECT_GE(abc[i].abcB, 1u);
        EXPECT_LE(widths[i], tm.tmMaxCharWidth);
        minW = std::min(minW, widths[i]);
        maxW = std::max(maxW, widths[i]);
      }
      // The average need not equal any one width, but it must lie between the narrowest and the
      // widest of these characters.
      EXPECT_GE(tm.tmAveCharWidth, minW);
      EXPECT_LE(tm.tmAveCharWidth, maxW);

      const std::u16string text = u"Hello, World 0123";
      SIZE extent{};
      ASSERT_TRUE(GetTextExtentPoint32W(s.dc, text.c_str(), static_cast<int>(text.size()), &extent));
      int sum = 0;
      // The table starts at the space, so 'H', 0x48, is found at index 0x28. The text must stay
      // within 0x20 to 0x7E or the index leaves the table.
      for (WCHAR c : text) sum += widths[c - 0x20];
      // The extent is the plain sum of the advances, with no kerning between pairs.
      EXPECT_EQ(extent.cx, sum);
      EXPECT_EQ(extent.cy, tm.tmHeight);
      // A count of 0 succeeds: the width is 0 but the height is still that of the font.
      ASSERT_TRUE(GetTextExtentPoint32W(s.dc, text.c_str(), 0, &extent));
      EXPECT_EQ(extent.cx, 0);
      EXPECT_EQ(extent.cy, tm.tmHeight);
    }
  }
}

TEST(GdiFontsMetrics, PitchFlagIsSetForVariablePitchOnly) {
  ScreenDC s;
  {
    Selected mono(s.dc, u"DejaVu Sans Mono", -20);
    const TEXTMETRICW tm = mono.Metrics();
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    // The high four bits hold the font family and the low four the pitch flags, so each part is
    // masked out before it is compared.
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_MODERN);
    EXPECT_EQ(mono.Width(u'i'), mono.Width(u'W'));
    // With a fixed pitch each advance is the same, so the average must equal any one of them
    // exactly.
    EXPECT_EQ(mono.Width(u'i'), tm.tmAveCharWidth);
  }
  Selected sans(s.dc, u"DejaVu Sans", -20);
  const TEXTMETRICW tm = sans.Metrics();
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, TMPF_FIXED_PITCH);
  EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE), TMPF_VECTOR | TMPF_TRUETYPE);
  EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
  EXPECT_LT(sans.Width(u'i'), sans.Width(u'W'));
}

// Copies of what the callback was given, so the tests can look at the records after the
// enumeration has returned.
struct Enumerated {
  std::u16string face;
  std::u16string style;
  DWORD type;
  NEWTEXTMETRICW ntm;
};

// Reads the two records as the larger ones they begin, so it may only serve enumerations that pass
// an ENUMLOGFONTW and a NEWTEXTMETRICW. The last argument must point to a vector of Enumerated;
// the error cases pass 0, which works only as long as the callback is not reached. Returning 1
// asks for the next font.
int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM data) {
  const auto* elf = reinterpret_cast<const ENUMLOGFONTW*>(lf);
  reinterpret_cast<std::vector<Enumerated>*>(data)->push_back(
      {lf->lfFaceName, elf->elfStyle, type, *reinterpret_cast<const NEWTEXTMETRICW*>(tm)});
  return 1;
}

TEST(GdiFontsEnumeration, FamiliesStylesAndStop) {
  ScreenDC s;
  std::vector<Enumerated> all;
  EXPECT_EQ(EnumFontFamiliesW(s.dc, nullptr, Collect, reinterpret_cast<LPARAM>(&all)), 1);
  int sans = 0, mono = 0;
  for (const auto& e : all) {
    sans += e.face == u"DejaVu Sans";
    mono += e.face == u"DejaVu Sans Mono";
  }
  EXPECT_EQ(sans, 1);  // one call per family
  EXPECT_EQ(mono, 1);

  std::vector<Enumerated> styles;
  // With a family name the callback gets that family's styles, one call each, instead of one call
  // per family.
  EnumFontFamiliesW(s.dc, u"dejavu sans", Collect, reinterpret_cast<LPARAM>(&styles));
  ASSERT_GE(styles.size(), 2u);
  bool bold = false;
  for (const auto& e : styles) {
    EXPECT_EQ(e.face, u"DejaVu Sans");
    EXPECT_EQ(e.type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
    EXPECT_EQ(e.ntm.ntmSizeEM, 2048u);
    // These fields are in the font's design units, whatever size is selected: 1901 + 483 = 2384
    // for an em of 2048.
    EXPECT_EQ(e.ntm.ntmCellHeight, 1901u + 483u);
    bold |= (e.ntm.ntmFlags & NTM_BOLD) != 0;
  }
  EXPECT_TRUE(bold);
  EXPECT_TRUE(styles[0].ntm.ntmFlags & NTM_REGULAR);  // the regular style comes first
  EXPECT_EQ(styles[0].ntm.tmPitchAndFamily & TMPF_FIXED_PITCH, TMPF_FIXED_PITCH);

  // The callback's 0 stops the enumeration and is the answer.
  int calls = 0;
  // Captures nothing, since only such a lambda converts to a plain callback pointer; the counter
  // travels through the data argument.
  auto stop = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
    ++*reinterpret_cast<int*>(data);
    return 0;
  };
  EXPECT_EQ(EnumFontFamiliesW(s.dc, nullptr, stop, reinterpret_cast<LPARAM>(&calls)), 0);
  EXPECT_EQ(calls, 1);

  std::vector<Enumerated> none;
  // No match is not a failure. The callback is not called and the answer is still 1, unlike the 0
  // that a bad argument gives.
  EXPECT_EQ(EnumFontFamiliesW(s.dc, u"Qv No Such Face", Collect, reinterpret_cast<LPARAM>(&none)), 1);
  EXPECT_TRUE(none.empty());

  // The extended form: the character set filters, the records carry the script.
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, u"DejaVu Sans Mono", LF_FACESIZE);
  std::vector<std::u16string> scripts;
  // Needs the extended records, which only EnumFontFamiliesExW is asked for here; the script name
  // lies past the end of the plain ones.
  auto script = [](const LOGFONTW* font, const TEXTMETRICW* tm, DWORD, LPARAM data) -> int {
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
    const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEXW*>(tm);
    EXPECT_EQ(ntm->ntmTm.ntmSizeEM, 2048u);
    reinterpret_cast<std::vector<std::u16string>*>(data)->push_back(elf->elfScript);
    return 1;
  };
  EnumFontFamiliesExW(s.dc, &lf, script, reinterpret_cast<LPARAM>(&scripts), 0);
  ASSERT_FALSE(scripts.empty());
  EXPECT_EQ(scripts[0], u"Western");
  scripts.clear();
  // The face stays the same and only the character set changes, so an empty result shows that the
  // set filters.
  lf.lfCharSet = SYMBOL_CHARSET;
  EnumFontFamiliesExW(s.dc, &lf, script, reinterpret_cast<LPARAM>(&scripts), 0);
  EXPECT_TRUE(scripts.empty());
}

TEST(GdiFontsData, ReadsTheWholeFileInPiecesAndSingleTables) {
  ScreenDC s;
  Selected f(s.dc, u"DejaVu Sans", -2048);
  // A table tag of 0 means the whole file, and a null buffer asks for the size only.
  const DWORD size = GetFontData(s.dc, 0, 0, nullptr, 0);
  ASSERT_NE(size, GDI_ERROR);
  ASSERT_GT(size, 100000u);

  std::vector<BYTE> whole(size);
  ASSERT_EQ(GetFontData(s.dc, 0, 0, whole.data(), size), size);
  EXPECT_EQ(whole[0], 0);  // sfnt version 1.0
  EXPECT_EQ(whole[1], 1);
  // Read in 2048-byte pieces until the answer is 0, as a download loop does.
  std::vector<BYTE> pieces;
  BYTE block[2048];
  DWORD offset = 0;
  for (;;) {
    const DWORD n = GetFontData(s.dc, 0, offset, block, sizeof(block));
    // Must come before the bytes are used: GDI_ERROR is the largest DWORD, and as a count it would
    // send the insert far past the block.
    ASSERT_NE(n, GDI_ERROR);
    // Reading exactly at the end answers 0, while one byte further is an error, as checked below.
    // A file of 5000 bytes would come as 2048, 2048, 904 and then 0.
    if (n == 0) break;
    pieces.insert(pieces.end(), block, block + n);
    offset += n;
  }
  EXPECT_EQ(pieces, whole);
  SetLastError(0);
  EXPECT_EQ(GetFontData(s.dc, 0, size + 1, block, sizeof(block)), GDI_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // One table by its tag, first character in the low byte: "head" with its magic number.
  const DWORD head = 'h' | ('e' << 8) | ('a' << 16) | (static_cast<DWORD>('d') << 24);
  EXPECT_EQ(GetFontData(s.dc, head, 0, nullptr, 0), 54u);
  BYTE table[54];
  ASSERT_EQ(GetFontData(s.dc, head, 0, table, sizeof(table)), 54u);
  // Font files store the high byte first, so bytes 12 to 15 are joined with the first one highest.
  EXPECT_EQ((table[12] << 24) | (table[13] << 16) | (table[14] << 8) | table[15], 0x5F0F3CF5);
  const DWORD missing = 'z' | ('z' << 8) | ('z' << 16) | (static_cast<DWORD>('z') << 24);
  EXPECT_EQ(GetFontData(s.dc, missing, 0, nullptr, 0), GDI_ERROR);
}

TEST(GdiFontsErrors, BadHandlesAndArgumentsFailWithThePlatformsErrors) {
  ScreenDC s;
  Selected f(s.dc, u"DejaVu Sans", -12);
  TEXTMETRICW tm;
  int widths[4];
  ABC abc[4];
  SIZE size;
  WCHAR name[LF_FACESIZE];
  HPALETTE palette = nullptr;
  {
    LOGPALETTE lp{};
    // A LOGPALETTE has room for one entry, so a count of 1 needs no larger buffer. The palette is
    // a live object of a kind that SelectObject does not take.
    lp.palVersion = QV_LOGPALETTE_VERSION;
    lp.palNumEntries = 1;
    palette = CreatePalette(&lp);
  }
  struct Case {
    const char* what;
    // Answers true when the call reports failure. The functions signal it differently, by FALSE,
    // 0, null or GDI_ERROR, and the wrapper evens that out.
    std::function<bool()> fails;
    DWORD error;
  };
  // A dead handle gives the handle error, and a bad argument with a live context gives the
  // parameter error. A live palette given to SelectObject counts as a bad argument, a dead object
  // as a bad handle.
  const Case cases[] = {
      {"metrics, bad context", [&] { return !GetTextMetricsW(kBadDC, &tm); }, ERROR_INVALID_HANDLE},
      {"metrics, null record", [&] { return !GetTextMetricsW(s.dc, nullptr); }, ERROR_INVALID_PARAMETER},
      {"face, bad context", [&] { return GetTextFaceW(kBadDC, LF_FACESIZE, name) == 0; }, ERROR_INVALID_HANDLE},
      {"face, no room", [&] { return GetTextFaceW(s.dc, 0, name) == 0; }, ERROR_INVALID_PARAMETER},
      {"widths, bad context", [&] { return !GetCharWidthW(kBadDC, 65, 66, widths); }, ERROR_INVALID_HANDLE},
      {"widths, reversed range", [&] { return !GetCharWidthW(s.dc, 66, 65, widths); }, ERROR_INVALID_PARAMETER},
      {"widths, null buffer", [&] { return !GetCharWidth32W(s.dc, 65, 66, nullptr); }, ERROR_INVALID_PARAMETER},
      {"abc, bad context", [&] { return !GetCharABCWidthsW(kBadDC, 65, 66, abc); }, ERROR_INVALID_HANDLE},
      {"abc, reversed range", [&] { return !GetCharABCWidthsW(s.dc, 66, 65, abc); }, ERROR_INVALID_PARAMETER},
      {"extent, bad context", [&] { return !GetTextExtentPoint32W(kBadDC, u"A", 1, &size); }, ERROR_INVALID_HANDLE},
      {"extent, negative count", [&] { return !GetTextExtentPoint32W(s.dc, u"A", -1, &size); },
       ERROR_INVALID_PARAMETER},
      {"extent, null text", [&] { return !GetTextExtentPoint32W(s.dc, nullptr, 1, &size); },
       ERROR_INVALID_PARAMETER},
      {"data, bad context", [&] { return GetFontData(kBadDC, 0, 0, nullptr, 0) == GDI_ERROR; },
       ERROR_INVALID_HANDLE},
      {"enumeration, bad context", [&] { return EnumFontFamiliesW(kBadDC, nullptr, Collect, 0) == 0; },
       ERROR_INVALID_HANDLE},
      {"enumeration, no callback", [&] { return EnumFontFamiliesW(s.dc, nullptr, nullptr, 0) == 0; },
       ERROR_INVALID_PARAMETER},
      {"enumeration, no record", [&] { return EnumFontFamiliesExW(s.dc, nullptr, Collect, 0, 0) == 0; },
       ERROR_INVALID_PARAMETER},
      {"caps, bad context", [&] { return GetDeviceCaps(kBadDC, LOGPIXELSX) == 0; }, ERROR_INVALID_HANDLE},
      {"font, null record", [&] { return CreateFontIndirectW(nullptr) == nullptr; }, ERROR_INVALID_PARAMETER},
      {"select, bad context", [&] { return SelectObject(kBadDC, f.font) == nullptr; }, ERROR_INVALID_HANDLE},
      {"select, bad object", [&] { return SelectObject(s.dc, reinterpret_cast<HGDIOBJ>(kBadDC)) == nullptr; },
       ERROR_INVALID_HANDLE},
      {"select, a palette", [&] { return SelectObject(s.dc, palette) == nullptr; }, ERROR_INVALID_PARAMETER},
      {"compatible, bad context", [&] { return CreateCompatibleDC(kBadDC) == nullptr; }, ERROR_INVALID_HANDLE},
      {"object, bad handle", [&] { return GetObjectW(kBadDC, sizeof(LOGFONTW), name) == 0; }, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a call that failed but set no error could pass on the code left by the row
    // before.
    SetLastError(0);
    EXPECT_TRUE(c.fails());
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The failed calls left the selection alone.
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_FONT), reinterpret_cast<HGDIOBJ>(f.font));
  DeleteObject(palette);
}

// A font file of the tests' own, added to the process: its design values come out exactly.
TEST(GdiFontsPrivate, AddedFileIsChosenMeasuredAndForgotten) {
  // The leading empty u"" makes the joined literals one char16_t string, so QV_SOURCE_DIR must be
  // a string literal.
  const std::u16string file = u"" QV_SOURCE_DIR "/tests/fuzz/seeds/gdi_font_file/minimal.ttf";
  ScreenDC s;
  EXPECT_EQ(AddFontResourceExW(u"/nonexistent/qv.ttf", FR_PRIVATE, nullptr), 0);
  // The answer is the number of fonts added. The rest of the test depends on it, so a failure
  // stops here.
  ASSERT_EQ(AddFontResourceExW(file.c_str(), FR_PRIVATE, nullptr), 1);
  {
    std::vector<Enumerated> styles;
    EnumFontFamiliesW(s.dc, u"Qv Seed", Collect, reinterpret_cast<LPARAM>(&styles));
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0].ntm.ntmSizeEM, 1000u);
    EXPECT_EQ(styles[0].ntm.ntmCellHeight, 1000u);
    EXPECT_EQ(styles[0].ntm.ntmAvgWidth, 450u);

    // The em is 1000 units, so a height of -1000 gives one dot per unit and the metrics come out
    // unrounded. The name is found in lower case as well.
    Selected f(s.dc, u"qv seed", -1000);
    EXPECT_EQ(f.Face(), u"Qv Seed");
    const TEXTMETRICW tm = f.Metrics();
    EXPECT_EQ(tm.tmAscent, 800);
    EXPECT_EQ(tm.tmDescent, 200);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmExternalLeading, 90);
    EXPECT_EQ(tm.tmAveCharWidth, 450);
    EXPECT_EQ(tm.tmMaxCharWidth, 600);
    EXPECT_EQ(tm.tmFirstChar, 0x20);
    EXPECT_EQ(tm.tmLastChar, 0x41);
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
    ABC abc[2];
    ASSERT_TRUE(GetCharABCWidthsW(s.dc, u'A', u'B', abc));
    EXPECT_EQ(abc[0].abcA, 50);  // the outline from 50 to 550 in an advance of 600
    // 550 - 50 = 500 is the outline's width, and 600 - 550 = 50 remains on the right.
    EXPECT_EQ(abc[0].abcB, 500u);
    EXPECT_EQ(abc[0].abcC, 50);
    int widths[3];
    ASSERT_TRUE(GetCharWidthW(s.dc, u'@', u'B', widths));
    EXPECT_EQ(widths[0], 500);  // unmapped characters take the default glyph's advance
    EXPECT_EQ(widths[1], 600);
    EXPECT_EQ(widths[2], 500);
    // With a table tag of 0 this is the size of the added file itself.
    EXPECT_EQ(GetFontData(s.dc, 0, 0, nullptr, 0), 648u);
  }
  // The block above has ended, so its font is deselected and deleted before the file is removed.
  // One addition is undone by one removal, and a second finds nothing.
  EXPECT_TRUE(RemoveFontResourceExW(file.c_str(), FR_PRIVATE, nullptr));
  EXPECT_FALSE(RemoveFontResourceExW(file.c_str(), FR_PRIVATE, nullptr));
  std::vector<Enumerated> gone;
  EnumFontFamiliesW(s.dc, u"Qv Seed", Collect, reinterpret_cast<LPARAM>(&gone));
  EXPECT_TRUE(gone.empty());
  // The name that was found before now gets a replacement face.
  Selected fallback(s.dc, u"Qv Seed", -20);
  EXPECT_NE(fallback.Face(), u"Qv Seed");
}

TEST(GdiFontsThreads, ConcurrentMeasuringAgrees) {
  // Makes its own context and font on each call, so the threads share no handles, only what the
  // layer keeps behind them.
  auto measure = [](const char16_t* face, LONG height) {
    ScreenDC s;
    Selected f(s.dc, face, height);
    SIZE extent{};
    EXPECT_TRUE(GetTextExtentPoint32W(s.dc, u"Label 42", 8, &extent));
    return std::make_pair(f.Metrics().tmHeight, extent.cx);
  };
  // The expected results are measured on this thread before the others start.
  const auto sans = measure(u"DejaVu Sans", -30);
  const auto mono = measure(u"DejaVu Sans Mono", 25);
  std::vector<std::thread> threads;
  // Each thread counts in an element of its own, so no lock is needed.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The thread's number is captured by value, because the loop changes t while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        // Taking turns between two faces and sizes would show a thread being given the other
        // font's measurements.
        if (measure(u"DejaVu Sans", -30) != sans) ++wrong[t];
        if (measure(u"DejaVu Sans Mono", 25) != mono) ++wrong[t];
      }
    });
  }
  // The counts may be read only after the joins.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace

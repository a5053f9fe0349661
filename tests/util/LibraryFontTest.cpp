// The library's dialog font: its face, height and metrics, made once; decipoints to pixels.
#include <gtest/gtest.h>

#include <string>

#include "util/LibraryFont.h"

namespace {

// The handle is cached: a second request must return the same object, so callers share one font
// and must not delete it themselves.
TEST(LibraryFont, EightPointShellDialogFontMadeOnce) {
  HFONT font = GetLibraryFontHandle();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(GetLibraryFontHandle(), font);
  LOGFONTW logFont{};
  // For a font, GetObjectW returns the number of bytes it copied, so anything but the full size
  // means the handle is no font or the record is incomplete.
  ASSERT_EQ(GetObjectW(font, sizeof logFont, &logFont), static_cast<int>(sizeof logFont));
  EXPECT_EQ(std::u16string(logFont.lfFaceName), u"MS Shell Dlg");
  EXPECT_EQ(logFont.lfHeight, -11);  // -80 decipoints at 96 dpi, rounded
  const TEXTMETRICW* metrics = GetLibraryTextMetrics();
  ASSERT_NE(metrics, nullptr);
  EXPECT_GE(metrics->tmHeight, 11);
  EXPECT_NE(metrics->tmCharSet, SHIFTJIS_CHARSET);
}

TEST(LibraryFont, TheFrameworkFontIsReleasedAndMadeAgain) {
  HFONT font = GetLibraryFontHandle();
  ASSERT_EQ(GetLibraryFont(), &g_libraryFont);
  EXPECT_EQ(static_cast<HFONT>(*GetLibraryFont()), font);
  // The handle value is kept across the release so that the old object can be looked up
  // afterwards.
  ReleaseLibraryFont();
  EXPECT_EQ(g_libraryFont.m_hObject, nullptr);
  EXPECT_EQ(GetObjectType(font), 0u) << "the font went back to the graphics objects";
  ReleaseLibraryFont();  // twice is harmless
  EXPECT_NE(GetLibraryFontHandle(), nullptr);
}

TEST(LibraryFont, DecipointsToScreenPixels) {
  const struct {
    SIZE in, out;
  } cases[] = {{{720, 720}, {96, 96}}, {{-80, -100}, {-11, -13}}, {{0, 1}, {0, 0}}, {{4, 3}, {1, 0}}};
  // Pixels are decipoints x 96 / 720, rounded to nearest: -100 gives -13.33 and so -13, 4 gives
  // 0.53 and so 1, 3 gives 0.4 and so 0.
  for (const auto& c : cases) {
    const SIZE got = DecipointsToPixels(c.in);
    EXPECT_EQ(got.cx, c.out.cx) << c.in.cx;
    EXPECT_EQ(got.cy, c.out.cy) << c.in.cy;
  }
}

}  // namespace

// The text converters between the device's wide text and the engine's ANSI text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/LmString.h"

namespace {

TEST(LmStringTest, WideToAnsiAndBack) {
  struct Case {
    const char16_t* wide;
    std::string ansi;
    const char16_t* back;  // the wide text the ANSI text gives again
  };
  const std::vector<Case> cases = {
      {nullptr, "", u""},
      {u"", "", u""},
      {u"ZPL TL203", "ZPL TL203", u"ZPL TL203"},
      {u"Caf\u00E9 \u20AC \u00FF", "Caf\xE9 \x80 \xFF", u"Caf\u00E9 \u20AC \u00FF"},
      // Characters outside the code page become the default character.
      {u"a\u4E2Db\u0394", "a?b?", u"a?b?"},
  };
  for (const Case& c : cases) {
    CLmString lm(c.wide);
    ASSERT_NE(lm.Get(), nullptr);
    EXPECT_EQ(std::string(lm.Get()), c.ansi);
    EXPECT_EQ(lm.GetLength(), static_cast<int>(c.ansi.size()));
    CDevString dev(lm.Get());
    ASSERT_NE(dev.Get(), nullptr);
    EXPECT_EQ(std::u16string(dev.Get()), std::u16string(c.back));
  }
  CDevString none(static_cast<LPCSTR>(nullptr));
  EXPECT_EQ(std::u16string(none.Get()), u"");
  CLmString cut(u"abcdef", 3);
  EXPECT_EQ(std::string(cut.Get()), "abc");
}

// A fixed-size answer is read up to its first NUL, or whole when it has none.
TEST(LmStringTest, BoundedBufferNeedsNoTerminator) {
  const std::string full(256, 'Z');
  CDevString whole(full.data(), full.size());
  EXPECT_EQ(whole.GetLength(), 256);
  EXPECT_EQ(std::u16string(whole.Get()), std::u16string(256, u'Z'));

  const char withNul[8] = {'Z', 'P', 'L', 0, 'x', 'x', 'x', 'x'};
  CDevString part(withNul, sizeof withNul);
  EXPECT_EQ(std::u16string(part.Get()), u"ZPL");
  CDevString empty(static_cast<const void*>(nullptr), 10);
  EXPECT_EQ(empty.GetLength(), 0);
}

}  // namespace

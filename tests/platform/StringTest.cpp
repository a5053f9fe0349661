#include <gtest/gtest.h>

#include "platform/text/String.h"

TEST(CStringW, ConcatenatesAndSplits) {
  CStringW s(u"abc");
  s += u"def";
  EXPECT_EQ(s.Mid(2, 3), CStringW(u"cde"));
  EXPECT_EQ(s.CompareNoCase(u"ABCDEF"), 0);
}

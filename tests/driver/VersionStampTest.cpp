// Version-stamp comparison and the resource-module name rule.
#include <gtest/gtest.h>

#include "driver/App.h"
#include "driver/VersionStamp.h"

namespace {

// Checks when two version stamps count as the same build, and how a resource module's path is
// derived from the driver module's path. The stamp cases each change one field in a copy of the
// common stamp and compare it in both directions, so the shared record itself stays untouched.
SVersionStamp Copy(const SVersionStamp& s) { return s; }

// The two records carry different 36-character identifiers and still match, so the identifier
// takes no part in the comparison.
TEST(VersionStamp, BuildRecordsMatchAndDifferOnlyInIdentifier) {
  const SVersionStamp& common = GetCommonVersionStamp();
  const SVersionStamp& app = GetApplicationVersionStamp();
  EXPECT_NE(std::string(common.szId), std::string(app.szId));
  EXPECT_EQ(std::string(common.szId).size(), 36u);
  EXPECT_EQ(common.dwVersion, 0x100u);
  EXPECT_EQ(common.dwSize, 496u);
  EXPECT_EQ(std::u16string(common.szPlatform), u"WINNT");
  EXPECT_EQ(std::u16string(common.szMaker), u"QV");
  EXPECT_TRUE(VersionStampsMatch(common, app));
}

// The smaller of the two sizes bounds the comparison, and it must be at least 40. At 40 a changed
// maker goes unseen; at 240 the size field itself is compared with 496 and differs.
TEST(VersionStamp, ComparisonRules) {
  const SVersionStamp base = GetCommonVersionStamp();
  struct Case {
    const char* what;
    void (*change)(SVersionStamp& app);
    BOOL match;
  } cases[] = {
      {"identifier only", [](SVersionStamp& s) { s.szId[0] = 'z'; }, TRUE},
      {"variant word", [](SVersionStamp& s) { s.szVariant[0] = u'X'; }, FALSE},
      {"reserved tail", [](SVersionStamp& s) { s.reserved[255] = 1; }, FALSE},
      // The size field lies inside the compared bytes, so only a size below 48 can hide a difference.
      {"tail beyond a smaller size", [](SVersionStamp& s) { s.dwSize = 44; s.reserved[0] = 7; }, TRUE},
      {"another size field", [](SVersionStamp& s) { s.dwSize = 240; }, FALSE},
      {"size below 40", [](SVersionStamp& s) { s.dwSize = 39; }, FALSE},
      {"size above the record", [](SVersionStamp& s) { s.dwSize = 0xFFFFFFFF; }, FALSE},
      {"size exactly 40", [](SVersionStamp& s) { s.dwSize = 40; s.szMaker[0] = u'Z'; }, TRUE},
  };
  for (const Case& c : cases) {
    SVersionStamp app = Copy(base);
    c.change(app);
    EXPECT_EQ(VersionStampsMatch(base, app), c.match) << c.what;
    // Swapping the arguments must not matter, whichever side holds the smaller size.
    EXPECT_EQ(VersionStampsMatch(app, base), c.match) << c.what << " (swapped)";
  }
}

// The third and fourth characters of the file name become "R_", so "abcd" gives "abR_". A file
// name under four characters gives an empty path, and dots or short names in the folder part have
// no influence.
TEST(VersionStamp, ResourceModulePath) {
  struct Case {
    const char16_t* module;
    const char16_t* resource;
  } cases[] = {
      {u"C:\\drivers\\qvPDLM11.DLL", u"C:\\drivers\\qvR_LM11.DLL"},
      {u"qvPDLM11.DLL", u"qvR_LM11.DLL"},
      {u"Z:\\a.b\\abcd", u"Z:\\a.b\\abR_"},
      {u"C:\\x\\abc", u""},
      {u"C:\\x\\", u""},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CQvPD__App::MakeResourceModulePath(c.module), CStringW(c.resource)) << CStringW(c.module).ToUtf8();
}

}  // namespace

// The texts the driver takes from its resource module: every string id the driver uses is there,
// and the item lists hold one item per value they are shown for.
#include <gtest/gtest.h>

#include <string>

#include "platform/Win.h"
#include "tests/support/TestSupport.h"
#include "util/MulString.h"

namespace {

class DriverStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(QvPathFromLinux(qvtest::DriverDir() + "/qvR_LM11.DLL"));
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  CStringW Load(UINT id) {
    WCHAR text[1024] = {};
    const int n = LoadStringW(module_, id, text, 1024);
    return CStringW(text, n);
  }
  HMODULE module_ = nullptr;
};

TEST_F(DriverStrings, EveryIdTheDriverUsesIsThere) {
  // Page titles, the raw job's name, the label parameters of the graphics module, tailor-code
  // profiles, item lists, the date lists, the language code, the barcode type names and the date
  // introducer.
  std::vector<UINT> ids = {2, 13, 14, 15, 162, 186, 194, 196, 198, 464, 519, 520, 521, 523, 524, 532, 612, 614, 620, 721, 724, 737, 738, 739, 740, 762};
  // The pages' buttons and settings, the panels' labels and choices, the test print's outcome,
  // the dialogs' OK and Cancel and the about boxes' lines.
  for (UINT id : {10, 29, 30, 31, 46, 47, 213, 401, 611, 613, 621, 703, 704, 705, 706, 719, 720, 722, 723, 22, 23, 24,
                  25, 26, 63, 64, 97, 98, 99, 101, 128, 130, 131, 595, 718, 775})
    ids.push_back(id);
  for (UINT id = 32; id <= 45; ++id) ids.push_back(id);
  for (UINT id = 627; id <= 692; ++id) ids.push_back(id);  // barcode types 1-66
  for (UINT id = 763; id <= 769; ++id) ids.push_back(id);  // barcode types 67-73
  // The printer-object dialogs: buttons, soft fonts, cartridges and mapping, the cartridge
  // install, barcode, counter and date fonts (with the predefined formats 741-761), label
  // adjustment, the separator page and the dialogs' own messages.
  for (UINT id : {62u, 63u, 64u, 65u, 66u, 67u, 68u, 69u, 70u, 71u, 72u, 73u, 74u, 75u, 76u, 90u, 91u, 92u, 164u, 308u,
                  309u, 398u, 399u, 400u, 402u, 403u, 404u, 405u, 406u, 407u, 408u, 411u, 412u, 448u, 534u, 535u,
                  607u, 608u, 707u, 708u, 709u, 710u})
    ids.push_back(id);
  for (UINT id = 433; id <= 445; ++id) ids.push_back(id);
  for (UINT id = 693; id <= 701; ++id) ids.push_back(id);
  for (UINT id = 725; id <= 736; ++id) ids.push_back(id);
  for (UINT id = 741; id <= 761; ++id) ids.push_back(id);
  for (UINT id = 780; id <= 793; ++id) ids.push_back(id);
  for (UINT id : ids) EXPECT_FALSE(Load(id).IsEmpty()) << id;
  // The country of the engine is the first letter of the language code counted from 'A'.
  const CStringW language = Load(614);
  ASSERT_FALSE(language.IsEmpty());
  EXPECT_GE(language[0], u'A');
  EXPECT_LE(language[0], u'Z');
}

TEST_F(DriverStrings, ItemListsHoldAnItemPerValue) {
  struct Case {
    UINT id;
    int items;
  } cases[] = {{612, 17}, {620, 17}, {721, 3},  // paper supports 0-16 (two families), TrueType modes 1-3
               {724, 7},                         // date offset units 0-6
               {439, 9}, {441, 4}, {443, 9}, {445, 2},  // the barcode parameters' item-data tables
               {448, 4}};                        // the soft-font styles
  for (const Case& c : cases) {
    CMulString list(c.id, module_);
    EXPECT_EQ(list.GetCount(), c.items) << c.id;
    for (int i = 0; i < list.GetCount(); ++i) EXPECT_NE(list.GetAt(i)[0], 0) << c.id << " item " << i;
  }
  // A missing id gives an empty list, and the load still answers TRUE.
  CMulString missing;
  missing.Add(u"old", -1);
  EXPECT_TRUE(missing.LoadString(0xFFF3, module_));
  EXPECT_EQ(missing.GetCount(), 0);
}

}  // namespace

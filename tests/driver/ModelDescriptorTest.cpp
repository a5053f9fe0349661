// The static model descriptor and the copies devices own.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "driver/ModelDescriptor.h"

namespace {

// Pins the values GetModelDescriptor("XX") hands out, then checks that each caller gets a record
// it can change without affecting later callers. The last test makes the same call from sixteen
// threads at once, where a half-filled record would show up as a wrong head width.
TEST(ModelDescriptor, StaticValuesOfModelXX) {
  auto m = GetModelDescriptor("XX");
  EXPECT_EQ(std::string(m->DevType, 6), "LM11XX");
  EXPECT_EQ(m->wDriverVersion, 0x103);
  EXPECT_EQ(m->wPrivateVersion, 0x101);
  EXPECT_EQ(m->nDevModeSize, 4836);
  EXPECT_EQ(CStringW(m->pszTechnology), CStringW(u"Raster Printer"));
  EXPECT_EQ(CStringW(m->pszCustomPaperName), CStringW(u"Driver custom size"));
  EXPECT_EQ(m->nCustomPaperIndex, 256);
  ASSERT_EQ(m->nResolutions, 1);
  const SResolutionEntry& r = m->pResolutions[0];
  EXPECT_EQ(r.nId, 203);
  // Units are hundredths of a millimetre: 4 dots per 50 units turns 1000 (10 mm) into 1000 * 4 /
  // 50 = 80 dots.
  EXPECT_EQ(r.nUnitsX, 50);
  EXPECT_EQ(r.nDotsX, 4);
  EXPECT_EQ(r.bRound, 1);
  EXPECT_EQ(m->nJustification, -1);
  EXPECT_EQ(m->nMaxPaperLength, 54600);
  EXPECT_EQ(m->nSplitCost1, 128);
  EXPECT_EQ(m->nSplitCost4, 32);
  EXPECT_EQ(m->bLineKinds[2], 0);
  EXPECT_EQ(m->szCounterMaxValue, CStringW(u"9999999999"));
  EXPECT_EQ(m->PaperSupports.nCount, 1);
  EXPECT_EQ(m->PaperSupports.pList[0], 0);
  EXPECT_EQ(m->PaperSupports.nItemTextId, 612);
  EXPECT_EQ(m->PrintMethods.nDefault, 2);
  EXPECT_EQ(m->MediaTypes.nDefault, 2);
  EXPECT_EQ(m->ExtraList1.nDefault, 1);
  EXPECT_EQ(m->nCounterCapacity, 0x7FFFFFFF);
  EXPECT_TRUE(m->szSeparatorPrefix.IsEmpty());
}

TEST(ModelDescriptor, CopiesAreIndependentValues) {
  auto a = GetModelDescriptor("XX");
  a->szCounterMaxValue = u"1";
  a->nHeadWidth = 1;
  // Fetched after a was changed, so an edit leaking into the shared values would show here.
  auto b = GetModelDescriptor("XX");
  EXPECT_EQ(b->szCounterMaxValue, CStringW(u"9999999999"));
  EXPECT_EQ(b->nHeadWidth, 10400);
  SModelDescriptor c;
  c = *a;
  EXPECT_EQ(c.szCounterMaxValue, CStringW(u"1"));
  EXPECT_EQ(c.pResolutions, a->pResolutions);  // pointers copy as pointers
}

TEST(ModelDescriptor, FirstCallsOnManyThreadsSeeOneFilledRecord) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes its own element without a lock or reallocation.
  std::vector<int> widths(16);
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&widths, i] { widths[static_cast<size_t>(i)] = GetModelDescriptor("XX")->nHeadWidth; });
  // Joining first makes every write visible to the checks below.
  for (auto& t : threads) t.join();
  for (int w : widths) EXPECT_EQ(w, 10400);
}

}  // namespace

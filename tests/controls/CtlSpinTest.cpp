// The spin button made by the factory: its start position from the binding, its range and
// buddy, and the parameter that keeps its defaults.
#include <gtest/gtest.h>

#include "controls/CtlEdit.h"
#include "controls/CtlSpin.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/support/TestSupport.h"


namespace {

// The spins and their buddy edits live on the shared field host.
class Spins : public ctltest::FieldHost {};

TEST_F(Spins, ASpinStartsAtItsBoundValueWithItsBuddy) {
  CCtlEdit buddy;
  ASSERT_TRUE(Make(&buddy, CCtlVal(), 0, 20));
  int seven = 7, big = 70000;
  CCtlSpin bound, unbound, wide, defaults;
  ASSERT_TRUE(Make(&bound, CCtlVal(&seven), 0, 21, 0, 10, 20));
  ASSERT_TRUE(Make(&unbound, CCtlVal(), 0, 22, 0, 10, 99));
  ASSERT_TRUE(Make(&wide, CCtlVal(&big), 0, 23, 0, 100000));
  ASSERT_TRUE(Make(&defaults, CCtlVal(&seven), 0, 24, CTL_PARAM_KEEP_DEFAULTS, 10));
  EXPECT_EQ(bound.SendMessage(UDM_GETPOS32), 7);
  EXPECT_EQ(reinterpret_cast<HWND>(bound.SendMessage(UDM_GETBUDDY)), buddy.m_hWnd);
  EXPECT_EQ(unbound.SendMessage(UDM_GETPOS32), 0);
  EXPECT_EQ(unbound.SendMessage(UDM_GETBUDDY), 0);  // no child has id 99
  // Positions and ranges keep 32 bits: 70000 is not cut to 4464.
  EXPECT_EQ(wide.SendMessage(UDM_GETPOS32), 70000);
  int lo = -1, hi = -1;
  defaults.SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_NE(hi, 10);
  // The spin answers no load or store.
  seven = 3;
  bound.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(bound.SendMessage(UDM_GETPOS32), 7);
}

}  // namespace

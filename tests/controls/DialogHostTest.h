// The set-up the dialog tests share: the build's resource module, a host window for the dialogs,
// and the message-box log and the idle script left empty by each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/Win.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"

namespace qvtest {

template <class Base = ::testing::Test>
class DialogHostTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(400, 300));
    QvClearMessageBoxLog();
  }
  void TearDown() override {
    QvClearIdleScript();
    host.DestroyWindow();
    Base::TearDown();
  }
  ResourceModule resources;
  ctltest::CHostDialog host;
};

}  // namespace qvtest

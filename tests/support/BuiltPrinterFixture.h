// A test fixture with a printer of the build's driver, opened for the test: jobs of the real
// module and engine run on it, and StartPortDocument starts the RAW document on its handle
// through which a device's writes reach the port file.
#pragma once

#include <gtest/gtest.h>

#include "platform/Win.h"
#include "tests/support/TestSupport.h"

namespace qvtest {

class BuiltPrinterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer_.Ok());
    handle_ = printer_.Open();
    ASSERT_TRUE(handle_);
  }
  void TearDown() override {
    if (handle_) ClosePrinter(handle_);
  }
  void StartPortDocument() {
    WCHAR name[] = u"job", raw[] = u"RAW";
    DOC_INFO_1W doc = {name, nullptr, raw};
    ASSERT_NE(StartDocPrinterW(handle_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  }

  TestPrinter printer_{TestPrinter::BuiltDriver()};
  HANDLE handle_ = nullptr;
};

}  // namespace qvtest

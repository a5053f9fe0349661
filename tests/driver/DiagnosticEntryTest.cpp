// The module's diagnostic entry point, called as qvprint calls it: through the installed module's
// export, with the buffer protocol and the errors of a printer that does not open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/BuiltPrinterFixture.h"
#include "tests/support/TestSupport.h"

namespace {

typedef BOOL (*DescribeProc)(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed);

class DiagnosticEntry : public qvtest::BuiltPrinterFixture {
 protected:
  void SetUp() override {
    BuiltPrinterFixture::SetUp();
    module_ = LoadLibraryW(QvPathFromLinux(qvtest::DriverDir() + "/qvPDLM11.DLL"));
    ASSERT_NE(module_, nullptr);
    describe_ = reinterpret_cast<DescribeProc>(GetProcAddress(module_, "QvDrvDescribePrinter"));
    ASSERT_NE(describe_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    BuiltPrinterFixture::TearDown();
  }
  HMODULE module_ = nullptr;
  DescribeProc describe_ = nullptr;
};

TEST_F(DiagnosticEntry, DescribesThePrinterThroughTheExport) {
  DWORD needed = 0;
  EXPECT_FALSE(describe_(printer_.Name(), nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_GT(needed, 1u);
  std::vector<char> text(needed);
  DWORD again = 0;
  EXPECT_FALSE(describe_(printer_.Name(), text.data(), needed - 1, &again));  // one byte short
  EXPECT_EQ(again, needed);
  ASSERT_TRUE(describe_(printer_.Name(), text.data(), needed, &again));
  const std::string out(text.data());
  EXPECT_EQ(out.size() + 1, needed);
  EXPECT_EQ(out.rfind("Printer: Labels\nFamily: ZPL\n", 0), 0u) << out;
  EXPECT_NE(out.find("\nDevice fonts: "), std::string::npos) << out;

  WCHAR nobody[] = u"Nobody";
  EXPECT_FALSE(describe_(nobody, text.data(), needed, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_FALSE(describe_(nullptr, text.data(), needed, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace

// Loading the printer-interface module: start-up takes its texts from the companion resource
// module, and a build whose version stamps differ refuses to load.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Win.h"
#include "resources/ModuleIds.h"
#include "util/FileName.h"
#include "tests/support/TestSupport.h"

namespace {

CStringW ModuleIn(const std::string& folder) { return QvPathFromLinux(folder + "/qvPDLM11.DLL"); }

TEST(ModuleLoad, StartsWithItsResourceModule) {
  QvClearMessageBoxLog();
  HMODULE module = LoadLibraryW(ModuleIn(qvtest::DriverDir()));
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_TRUE(QvMessageBoxLog().empty());

  WCHAR path[1024];
  DWORD n = GetModuleFileNameW(module, path, 1024);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(CFileName(path).GetFileName(), CStringW(u"qvPDLM11.DLL"));

  // Start-up loaded qvR_LM11.DLL from the same folder, and pinned the module itself.
  HMODULE resources = GetModuleHandleW(u"qvR_LM11.DLL");
  ASSERT_NE(resources, nullptr);
  WCHAR resPath[1024];
  GetModuleFileNameW(resources, resPath, 1024);
  EXPECT_EQ(CFileName(resPath).GetDriveDir(), CFileName(path).GetDriveDir());
  WCHAR text[64];
  EXPECT_GT(LoadStringW(resources, 1, text, 64), 0);

  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleW(u"qvPDLM11.DLL"), module);  // the module's own reference keeps it
}

// Without its resource module beside it the module still starts: nothing is shown, and no
// resource module is loaded from that folder.
TEST(ModuleLoad, StartsWithoutItsResourceModule) {
  qvtest::TempDir alone;
  std::filesystem::copy_file(qvtest::DriverDir() + "/qvPDLM11.DLL", alone.Path() + "/qvPDLM11.DLL");
  QvClearMessageBoxLog();
  HMODULE module = LoadLibraryW(ModuleIn(alone.Path()));
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_TRUE(QvMessageBoxLog().empty());
  EXPECT_EQ(GetModuleHandleW(QvPathFromLinux(alone.Path() + "/qvR_LM11.DLL")), nullptr);
  FreeLibrary(module);
}

TEST(ModuleLoad, VersionStampMismatchRefusesToLoad) {
  QvClearMessageBoxLog();
  SetLastError(0);
  HMODULE module = LoadLibraryW(ModuleIn(std::string(QV_TEST_MODULE_DIR) + "/mismatch"));
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  auto log = QvMessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].owner, nullptr);
  EXPECT_EQ(log[0].text, u"Internal Printer Driver Error\nVersion Stamp Mismatch");
  EXPECT_EQ(log[0].caption, u"wamu Driver");
  EXPECT_EQ(log[0].type & 0xF, static_cast<UINT>(MB_OK));
}

}  // namespace

// The module carries the blank page template and the grid's cursors that its windows use.
TEST(ModuleLoad, CarriesThePageTemplateAndCursors) {
  HMODULE module = LoadLibraryW(ModuleIn(qvtest::DriverDir()));
  ASSERT_NE(module, nullptr);
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(IDD_PAGE), RT_DIALOG);
  ASSERT_NE(res, nullptr);
  QvDialogTemplateInfo page;
  ASSERT_TRUE(QvReadDialogTemplate(LockResource(LoadResource(module, res)), SizeofResource(module, res), page));
  EXPECT_EQ(page.cx, 252);
  EXPECT_EQ(page.cy, 217);
  EXPECT_TRUE(page.style & WS_CHILD);
  EXPECT_EQ(page.faceName, u"MS Shell Dlg");
  EXPECT_TRUE(page.items.empty());
  EXPECT_NE(LoadCursorW(module, u"IDC_QVLIB1_RESIZEROW"), nullptr);
  EXPECT_NE(LoadCursorW(module, u"IDC_QVLIB1_RESIZECOL"), nullptr);
  EXPECT_EQ(LoadCursorW(module, u"IDC_NONE"), nullptr);
  FreeLibrary(module);
}

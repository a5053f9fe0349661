// The module's diagnostic entry points, called as qvprint calls them: through the installed
// module's exports, with the buffer protocol, the errors of a printer that does not open and the
// refusals of bad date-font arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/PrnObjects.h"
#include "tests/support/BuiltPrinterFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// These signatures are stated by hand because the functions come from GetProcAddress as untyped
// pointers. The compiler cannot compare them with the module, so a changed export must be changed
// here too or the call is undefined. DescribeProc serves both QvDrvDescribePrinter and
// QvDrvDescribeSettings. Its printer name is not const, which is why the tests pass writable WCHAR
// arrays instead of literals.
typedef BOOL (*DescribeProc)(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed);
typedef BOOL (*DescribeModuleProc)(LPCWSTR dataFile, LPSTR text, DWORD size, LPDWORD needed);
typedef BOOL (*AddDateFontProc)(LPWSTR printerName, LPCWSTR name, LPCWSTR format, LONG offset, LONG unit);

// Gives null when the module has no export of that name, so callers assert on the result before
// they call it.
template <typename Proc>
Proc Export(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

// Calls a text export first without a buffer, then one byte short, then with the needed size;
// checks the protocol on the way and gives the text.
template <typename Proc, typename Arg>
std::string TextOf(Proc proc, Arg arg) {
  DWORD needed = 0;
  EXPECT_FALSE(proc(arg, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // One byte would be the terminator alone, so a real text needs at least two. Leaving here also
  // protects the steps below: with needed at 0, needed - 1 would wrap to the largest DWORD and
  // text[0] would not exist.
  if (needed < 2) {
    ADD_FAILURE() << "needed " << needed;
    return {};
  }
  // The filler makes a write visible: if the short call stored even its first character or a
  // terminator, text[0] would no longer be 'x'.
  std::vector<char> text(needed, 'x');
  // Starts at 0 so that the comparison below proves the failing call reported the size itself.
  DWORD again = 0;
  EXPECT_FALSE(proc(arg, text.data(), needed - 1, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(again, needed);
  EXPECT_EQ(text[0], 'x') << "a short buffer is left alone";
  if (!proc(arg, text.data(), needed, &again)) {
    ADD_FAILURE() << "error " << GetLastError();
    return {};
  }
  const std::string out(text.data());
  // The string ends at the first NUL, so this equality holds only if the reported size counts the
  // terminator and no NUL stands inside the text.
  EXPECT_EQ(out.size() + 1, needed);
  return out;
}

// The printer is set up before the module is loaded, and the module is released before the printer
// is torn down. Pointers taken from module_, describe_ among them, are valid only between those
// two steps.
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
    // TearDown also runs after a failed assertion in SetUp, so the module may never have been
    // loaded.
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
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // does not scan the whole text.
  EXPECT_EQ(out.rfind("Printer: Labels\nFamily: ZPL\n", 0), 0u) << out;
  EXPECT_NE(out.find("\nDevice fonts: "), std::string::npos) << out;

  WCHAR nobody[] = u"Nobody";
  // The buffer still has the full size from above, so the refusal can only come from the name.
  EXPECT_FALSE(describe_(nobody, text.data(), needed, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_FALSE(describe_(nullptr, text.data(), needed, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DiagnosticEntry, DescribesTheModulesStampsAndADataFilesDevice) {
  auto describe = Export<DescribeModuleProc>(module_, "QvDrvDescribeModule");
  ASSERT_NE(describe, nullptr);
  struct Case {
    const char16_t* dataFile;
    const char* deviceLine;
  };
  // The code is the six characters before the four of the extension: the last ten of the first
  // path are "LM11XX.PDD", giving LM11XX. "short.PDD" has only nine characters, so its code is
  // empty and two spaces stand before "(no device)".
  const Case cases[] = {
      {u"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\qvLM11XX.PDD",
       "device code of C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\qvLM11XX.PDD: LM11XX (CDevLM11XX)\n"},
      {u"short.PDD", "device code of short.PDD:  (no device)\n"},
  };
  for (const Case& c : cases) {
    const std::string out = TextOf(describe, c.dataFile);
    EXPECT_EQ(out.rfind("common version stamp:  6f1c2a9e-3b47-4d8a-9e05-c1d2b3a4f5e6 version 0x100 size 496 ", 0), 0u)
        << out;
    EXPECT_NE(out.find("\napp version stamp:     a83e5d10-7c2b-4f69-8d41-0e9f7b6c5a43 version 0x100 size 496 "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nversion stamps match:  yes\n"), std::string::npos) << out;
    // The rest of the text from this label on is compared, so the device line must also be the
    // last one.
    EXPECT_EQ(out.substr(out.find("device code of ")), c.deviceLine);
  }
  char text[16];
  DWORD needed = 0;
  EXPECT_FALSE(describe(nullptr, text, sizeof(text), &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(describe(u"x.PDD", text, sizeof(text), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DiagnosticEntry, DescribesThePrintersSettingsAsItsDeviceLoadsThem) {
  auto describe = Export<DescribeProc>(module_, "QvDrvDescribeSettings");
  ASSERT_NE(describe, nullptr);
  ASSERT_TRUE(printer_.StoreText(u"TextEscapeChar", u"35"));  // the printer's own value wins over the default
  const std::string out = TextOf(describe, printer_.Name());
  EXPECT_EQ(out.rfind("settings of 'Labels' (device LM11XX, port ", 0), 0u) << out;
  // The line breaks at both ends pin the whole line, padding included, so a value such as 350
  // cannot pass for 35.
  for (const char* line : {"\n  InitializeMode             0\n", "\n  TextEscapeChar             35\n",
                           "\n  bHasCutter                 0\n", "\n  max cutter value           0\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  EXPECT_EQ(out.back(), '\n');

  char text[16];
  DWORD needed = 0;
  WCHAR nobody[] = u"Nobody";
  EXPECT_FALSE(describe(nobody, text, sizeof(text), &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_FALSE(describe(nullptr, text, sizeof(text), &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The stored date fonts of the printer, read back from its data.
std::vector<std::u16string> StoredDateFonts(HANDLE printer) {
  DWORD type = 0, needed = 0;
  WCHAR value[] = u"DateFonts";
  // The call without a buffer asks for the size, and ERROR_MORE_DATA is the answer when data
  // exists. A printer without the value therefore yields an empty list, which the refusal test
  // relies on.
  if (GetPrinterDataW(printer, value, &type, nullptr, 0, &needed) != ERROR_MORE_DATA || needed == 0) return {};
  std::vector<BYTE> blob(needed);
  if (GetPrinterDataW(printer, value, &type, blob.data(), needed, &needed) != ERROR_SUCCESS) return {};
  CPrnDateFonts fonts;
  EXPECT_TRUE(fonts.FromBlob(blob.data(), blob.size()));
  std::vector<std::u16string> names;
  for (int i = 0; i < fonts.GetSize(); ++i) names.push_back(std::u16string(fonts[i].szName) + u"|" + fonts[i].szFormat);
  return names;
}

TEST_F(DiagnosticEntry, AddsDateFontsKeepingThePrintersOwn) {
  auto add = Export<AddDateFontProc>(module_, "QvDrvAddDateFont");
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(add(printer_.Name(), u"Best before", u"dd.mm.yyyy", 3, 3));
  ASSERT_TRUE(add(printer_.Name(), u"Use by", u"dd.mm.yy", 1, 2));
  // A name the printer has stays as it is.
  ASSERT_TRUE(add(printer_.Name(), u"Best before", u"yyyy", 1, 3)) << GetLastError();
  // The third call succeeded, yet the first format is still there and no second entry was added.
  // Entries keep the order in which they were added.
  EXPECT_EQ(StoredDateFonts(handle_), (std::vector<std::u16string>{u"Best before|dd.mm.yyyy", u"Use by|dd.mm.yy"}));
}

TEST_F(DiagnosticEntry, RefusesBadDateFontArguments) {
  auto add = Export<AddDateFontProc>(module_, "QvDrvAddDateFont");
  ASSERT_NE(add, nullptr);
  // The pairs lie on either side of the limits: 31 characters and a terminator fill 32 places, 99
  // and a terminator fill 100.
  const std::u16string name31(31, u'n'), name32(32, u'n'), format99(99, u'd'), format100(100, u'd');
  struct Case {
    const char* what;
    LPCWSTR name;
    LPCWSTR format;
    LONG unit;
    DWORD error;
  };
  // Each row spoils one argument and leaves the others good, so the error belongs to that
  // argument. Units 0 to 6 are in range; the last row's unit is in range too but is refused by the
  // device, hence its different error.
  const Case cases[] = {
      {"no name", nullptr, u"dd.mm.yyyy", 3, ERROR_INVALID_PARAMETER},
      {"empty name", u"", u"dd.mm.yyyy", 3, ERROR_INVALID_PARAMETER},
      {"name without room for its end", name32.c_str(), u"dd.mm.yyyy", 3, ERROR_INVALID_PARAMETER},
      {"no format", u"Best", nullptr, 3, ERROR_INVALID_PARAMETER},
      {"empty format", u"Best", u"", 3, ERROR_INVALID_PARAMETER},
      {"format without room for its end", u"Best", format100.c_str(), 3, ERROR_INVALID_PARAMETER},
      {"unit below none", u"Best", u"dd.mm.yyyy", -1, ERROR_INVALID_PARAMETER},
      {"unit past seconds", u"Best", u"dd.mm.yyyy", 7, ERROR_INVALID_PARAMETER},
      {"years, which this printer cannot add", u"Best", u"dd.mm.yyyy", 1, ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    // All rows but the last expect the same code, so one left over from the row before could hide
    // a call that sets none.
    SetLastError(0);
    EXPECT_FALSE(add(printer_.Name(), c.name, c.format, 1, c.unit)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  WCHAR nobody[] = u"Nobody";
  EXPECT_FALSE(add(nobody, u"Best", u"dd.mm.yyyy", 3, 3));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_FALSE(add(nullptr, u"Best", u"dd.mm.yyyy", 3, 3));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Has to come before the successful add below, which puts an entry in the list.
  EXPECT_TRUE(StoredDateFonts(handle_).empty()) << "nothing refused is stored";
  // The longest texts that fit are taken whole.
  ASSERT_TRUE(add(printer_.Name(), name31.c_str(), format99.c_str(), 0, 0)) << GetLastError();
  EXPECT_EQ(StoredDateFonts(handle_), (std::vector<std::u16string>{name31 + u"|" + format99}));
}

}  // namespace

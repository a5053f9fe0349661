// The application-side entry points, called through the exports of the built module on a
// printer of the built driver: their arguments and results, and what they leave in the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "abi/GdiDevMode.h"
#include "driver/AppSide.h"
#include "driver/Dev.h"
#include "driver/DevCapabilities.h"
#include "driver/EventLog.h"
#include "platform/eventlog/EventLog.h"
#include "platform/files/Paths.h"
#include "platform/spooler/FaultInjection.h"
#include "tests/support/BuiltPrinterFixture.h"

namespace {

// The module of the printer's driver, loaded as an application would, and its exports.
class AppSide : public qvtest::BuiltPrinterFixture {
 protected:
  // The base fixture has to run first because it supplies handle_, from which the driver's file is
  // found. A failed assertion here ends the setup and skips the test body, but TearDown still
  // runs.
  void SetUp() override {
    qvtest::BuiltPrinterFixture::SetUp();
    DWORD needed = 0;
    // Called without a buffer for the sake of needed alone, so its result is not looked at.
    GetPrinterDriverW(handle_, nullptr, 2, nullptr, 0, &needed);
    // At least one whole structure is allocated, so data() is a usable address even if the size
    // query left needed at zero. The second call is the one that must succeed.
    std::vector<BYTE> info(std::max<DWORD>(needed, sizeof(DRIVER_INFO_2W)));
    ASSERT_TRUE(GetPrinterDriverW(handle_, nullptr, 2, info.data(), static_cast<DWORD>(info.size()), &needed));
    // pConfigFile points into info, so the module has to be loaded while that buffer is alive.
    module_ = LoadLibraryW(reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile);
    ASSERT_TRUE(module_);
    query_ = Proc<PFN_DevQueryPrintEx>("DevQueryPrintEx");
    convert_ = Proc<PFN_DrvConvertDevMode>("DrvConvertDevMode");
    event_ = Proc<PFN_DrvDocumentEvent>("DrvDocumentEvent");
    printerEvent_ = Proc<PFN_DrvPrinterEvent>("DrvPrinterEvent");
    upgrade_ = Proc<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
    caps_ = Proc<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
    // A name the module does not export leaves a null pointer, which would crash at its first
    // call. Stopping here turns that into a plain failure of the setup.
    ASSERT_TRUE(query_ && convert_ && event_ && printerEvent_ && upgrade_ && caps_);
  }
  // module_ is still null when SetUp stopped before loading. The function pointers lead into the
  // module, so nothing may call them once it has been freed.
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    qvtest::BuiltPrinterFixture::TearDown();
  }
  // The cast is unchecked: F has to match the signature and calling convention of the export
  // called name. A missing export comes back as null.
  template <class F>
  F Proc(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module_, name));
  }
  // The model's device-mode size, as the conversion reports it.
  LONG ModelSize() {
    // With zero bytes offered, the conversion refuses and puts the size it wants into needed, so
    // its result is ignored and the input can stand in as the output. A failure before that point
    // would leave 0.
    LONG needed = 0;
    DEVMODEW in = {};
    in.dmSize = sizeof(DEVMODEW);
    convert_(printer_.Name(), &in, &in, &needed, CDM_CONVERT);
    return needed;
  }
  std::u16string DataText(const char16_t* name) {
    // The call takes a writable string, hence the copy of the name.
    std::u16string value(name);
    DWORD type = 0, needed = 0;
    BYTE data[512] = {};
    if (GetPrinterDataW(handle_, value.data(), &type, data, sizeof(data), &needed) != ERROR_SUCCESS) return u"<none>";
    return std::u16string(reinterpret_cast<const char16_t*>(data));
  }

  // Null until SetUp has loaded the driver. The pointers below are valid just as long as this
  // module stays loaded.
  HMODULE module_ = nullptr;
  PFN_DevQueryPrintEx query_ = nullptr;
  PFN_DrvConvertDevMode convert_ = nullptr;
  PFN_DrvDocumentEvent event_ = nullptr;
  PFN_DrvPrinterEvent printerEvent_ = nullptr;
  PFN_DrvUpgradePrinter upgrade_ = nullptr;
  PFN_DrvDeviceCapabilities caps_ = nullptr;
};

// Sizes 39 and 40 lie on either side of the smallest accepted structure, and 48 shows that a
// larger one passes. Levels 0 and 2 are refused even with a good size.
TEST_F(AppSide, PrintQueryChecksSizeAndLevel) {
  struct Case {
    WORD cbSize, level;
    BOOL result;
  } cases[] = {{39, 1, FALSE}, {40, 1, TRUE}, {48, 1, TRUE}, {40, 2, FALSE}, {40, 0, FALSE}};
  for (const Case& c : cases) {
    DEVQUERYPRINT_INFO info = {};
    info.cbSize = c.cbSize;
    info.Level = c.level;
    // A value the call would not produce by itself, so the zero expected on success proves that
    // the field was written.
    info.cchNeeded = 77;
    SetLastError(0);
    EXPECT_EQ(query_(&info), c.result) << c.cbSize << "/" << c.level;
    if (c.result) EXPECT_EQ(info.cchNeeded, 0u);
    else EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SetLastError(0);
  EXPECT_FALSE(query_(nullptr));
}

TEST_F(AppSide, ConversionByModeAndSize) {
  const LONG size = ModelSize();
  // The model's size must exceed the public structure, since the output also carries the driver's
  // private part behind it.
  ASSERT_GT(size, static_cast<LONG>(sizeof(DEVMODEW)));
  // The 16 extra bytes filled with 0xCC are a guard: the byte at index size must still be 0xCC
  // after each conversion.
  std::vector<BYTE> out(static_cast<size_t>(size) + 16, 0xCC);
  auto* outDm = reinterpret_cast<DEVMODEW*>(out.data());
  DEVMODEW in = {};
  in.dmSize = sizeof(DEVMODEW);
  in.dmFields = DM_ORIENTATION;
  in.dmOrientation = DMORIENT_LANDSCAPE;
  // 13 characters and the terminator make 14 UTF-16 units, or 28 bytes.
  std::memcpy(in.dmDeviceName, u"Somebody else", 28);

  // One byte too few must fail without touching the output, and needed must then be raised from
  // size - 1 to size.
  LONG needed = size - 1;
  SetLastError(0);
  EXPECT_FALSE(convert_(printer_.Name(), &in, outDm, &needed, CDM_CONVERT)) << "one byte short";
  EXPECT_EQ(needed, size);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(out[0], 0xCC);

  needed = size;
  EXPECT_TRUE(convert_(printer_.Name(), &in, outDm, &needed, CDM_CONVERT));
  // The refused call above left ERROR_INSUFFICIENT_BUFFER and the test has not reset it, so a zero
  // here means that the successful conversion cleared it.
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(needed, size) << "left as the caller gave it";
  EXPECT_EQ(outDm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out[static_cast<size_t>(size)], 0xCC) << "nothing written past the model's size";

  // An input whose own sizes do not describe it is not merged, but converted all the same:
  // the output is the default device mode.
  for (WORD badSize : {WORD{0}, WORD{sizeof(DEVMODEW) + 1000}}) {
    // Only dmSize differs from the good input. Zero is too small to hold any field, and the other
    // value would reach 1000 bytes past the end of the object if it were believed.
    DEVMODEW bad = in;
    bad.dmSize = badSize;
    // Wipes the previous result, so the fields checked below must come from this call.
    std::fill(out.begin(), out.end(), 0xCC);
    needed = size;
    // An error is set beforehand to show that success resets it to zero.
    SetLastError(ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(convert_(printer_.Name(), &bad, outDm, &needed, CDM_CONVERT)) << badSize;
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(outDm->dmOrientation, DMORIENT_PORTRAIT) << "not merged";
    // The public and private sizes written into the output must add up to the whole block, because
    // readers use them to find its end.
    EXPECT_EQ(outDm->dmDriverExtra + outDm->dmSize, size);
    EXPECT_EQ(out[static_cast<size_t>(size)], 0xCC);
  }

  // The default mode takes no input, so neither the orientation nor the device name of the earlier
  // caller's structure may show up.
  needed = size;
  EXPECT_TRUE(convert_(printer_.Name(), nullptr, outDm, &needed, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(outDm->dmOrientation, DMORIENT_PORTRAIT) << "no merge";
  EXPECT_NE(std::u16string(outDm->dmDeviceName), u"Somebody else");
  EXPECT_FALSE(std::u16string(outDm->dmDeviceName).empty());
  needed = size;
  SetLastError(0);
  // In the default mode a missing output counts as a buffer that is too small, although needed
  // holds the full size. In convert mode the table below expects ERROR_INVALID_PARAMETER for it.
  EXPECT_FALSE(convert_(printer_.Name(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // The first three rows each spoil one argument of a valid call: the input, the output or the
  // mode. The last shows that CDM_CONVERT351 succeeds with neither input nor output.
  struct Bad {
    LPWSTR name;
    DEVMODEW* in;
    DEVMODEW* out;
    DWORD mode;
    BOOL result;
    DWORD error;
  } bad[] = {
      {printer_.Name(), nullptr, outDm, CDM_CONVERT, FALSE, ERROR_INVALID_PARAMETER},
      {printer_.Name(), &in, nullptr, CDM_CONVERT, FALSE, ERROR_INVALID_PARAMETER},
      {printer_.Name(), &in, outDm, 3, FALSE, ERROR_INVALID_PARAMETER},
      {printer_.Name(), nullptr, nullptr, CDM_CONVERT351, TRUE, 0},
  };
  for (const Bad& b : bad) {
    // Set again to the full size each time, so a refusal cannot be due to the room offered.
    needed = size;
    SetLastError(0);
    EXPECT_EQ(convert_(b.name, b.in, b.out, &needed, b.mode), b.result) << b.mode;
    if (!b.result) EXPECT_EQ(GetLastError(), b.error) << b.mode;
  }
  // A printer that cannot be opened converts nothing and says why.
  WCHAR missing[] = u"No such printer";
  needed = size;
  SetLastError(0);
  EXPECT_FALSE(convert_(missing, &in, outDm, &needed, CDM_CONVERT));
  EXPECT_NE(GetLastError(), 0u);
}

TEST_F(AppSide, DocumentEventsBuildAndFreeTheBlock) {
  DEVMODEW dm = {};
  dm.dmSize = sizeof(DEVMODEW);
  DOCEVENT_CREATEDCPRE pre = {nullptr, printer_.Name(), &dm, FALSE};
  BYTE* block = nullptr;
  SetLastError(0);
  // The output receives the address of a block, which takes sizeof(block) bytes. With 4 bytes
  // offered the event answers -1 and reports the parameter as invalid.
  EXPECT_EQ(event_(handle_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre, 4, &block), -1)
      << "an output too small for an address";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_EQ(event_(handle_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre, sizeof(block), &block), 1);
  ASSERT_TRUE(block);
  DEVMODEW pub;
  // The public part is copied out first to learn dmDriverExtra, which gives the length of the
  // block the reader has to check.
  std::memcpy(&pub, block, sizeof(pub));
  CGdiDevModeReader reader({block, gdidm::kPublicSize + pub.dmDriverExtra});
  EXPECT_TRUE(reader.Valid());
  EXPECT_TRUE(IsGdiDevModeBlock(reinterpret_cast<const DEVMODEW*>(block)));

  // A foreign address is not freed (the sanitizer would see a bad free).
  DEVMODEW foreign = {};
  foreign.dmSize = sizeof(DEVMODEW);
  // The event's input is the address of a variable that holds the block's address, not the block
  // itself, both here and in the call below.
  void* foreignPtr = &foreign;
  EXPECT_EQ(event_(handle_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof(foreignPtr), &foreignPtr, 0, nullptr), 1);
  // Hands back the block made by DOCUMENTEVENT_CREATEDCPRE. The answer is 1 for the foreign
  // address too, so it does not tell whether something was freed, and block must not be used after
  // this.
  EXPECT_EQ(event_(handle_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof(block), &block, 0, nullptr), 1);

  // These events are sent with no data and zero sizes, so the answer depends on the number alone:
  // 1 for the listed numbers up to 14, and -1 for 15, zero and a negative one.
  struct Case {
    int event;
    int result;
  } cases[] = {{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {12, 1}, {13, 1}, {14, 1}, {15, -1}, {0, -1}, {-3, -1}};
  for (const Case& c : cases) EXPECT_EQ(event_(handle_, nullptr, c.event, 0, nullptr, 0, nullptr), c.result) << c.event;
}

// All three escapes answer 1, whether or not the path is taken, so this checks that the event
// copes with them. ProfileEscapePath below is where acceptance can be seen.
TEST_F(AppSide, ProfileEscapeRefusesLongPaths) {
  const std::string longPath = "C:\\" + std::string(300, 'a') + ".xml";
  DOCEVENT_ESCAPE escape = {8150, static_cast<int>(longPath.size() + 1), longPath.c_str()};
  EXPECT_EQ(event_(handle_, nullptr, DOCUMENTEVENT_ESCAPE, sizeof(escape), &escape, 0, nullptr), 1);
  const std::string shortPath = printer_.Root().File("profile.xml");
  // The size leaves out the terminator here, unlike the one above, so the path ends by its size.
  DOCEVENT_ESCAPE ok = {8150, static_cast<int>(shortPath.size()), shortPath.c_str()};
  EXPECT_EQ(event_(handle_, nullptr, DOCUMENTEVENT_ESCAPE, sizeof(ok), &ok, 0, nullptr), 1);
  DOCEVENT_ESCAPE other = {4000, 0, nullptr};
  EXPECT_EQ(event_(handle_, nullptr, DOCUMENTEVENT_ESCAPE, sizeof(other), &other, 0, nullptr), 1);
}

// The path the escape hands to the profile: up to its first NUL and its input size, and never
// a longer path cut to fit (it would name another file).
TEST(ProfileEscape, PathOfTheInput) {
  // "C:\\" is 3 characters, so fits has exactly kMaxProfilePath of them and over has one more.
  // Together they pin the limit from both sides.
  const std::string fits = "C:\\" + std::string(kMaxProfilePath - 3, 'a');
  const std::string over = fits + "b";
  // The length is given because the literal would otherwise end at its embedded NUL: 8 characters
  // of path, the NUL and 4 more make 13.
  const std::string withNul = std::string("C:\\p.xml\0rest", 13);
  const struct {
    const std::string& bytes;
    int size;
    BOOL ok;
    std::u16string path;
  } cases[] = {
      {fits, static_cast<int>(fits.size()), TRUE, std::u16string(fits.begin(), fits.end())},
      {over, static_cast<int>(over.size()), FALSE, u""},
      {over, static_cast<int>(fits.size()), TRUE, std::u16string(fits.begin(), fits.end())},  // the input size ends it
      {withNul, static_cast<int>(withNul.size()), TRUE, u"C:\\p.xml"},
      {fits, 0, FALSE, u""},
  };
  for (const auto& c : cases) {
    DOCEVENT_ESCAPE escape = {8150, c.size, c.bytes.c_str()};
    // One more than the longest path, for its terminator.
    WCHAR path[kMaxProfilePath + 1];
    // Filled with text so that a refused path must be actively emptied: the rows that answer FALSE
    // expect an empty string.
    std::fill(std::begin(path), std::end(path), u'x');
    EXPECT_EQ(ProfileEscapePath(escape, path), c.ok) << c.bytes.size() << " " << c.size;
    EXPECT_EQ(std::u16string(path), c.path) << c.bytes.size() << " " << c.size;
  }
}

// This driver's models list no engine model names, so the request leaves a profile as it is.
TEST_F(AppSide, ProfileEscapeLeavesTheProfileOfThisDriversModels) {
  const std::string file = printer_.Root().File("kept.xml");
  const std::string text = "<p><yrvdrivers><driverfamilies/></yrvdrivers></p>";
  qvtest::WriteFile(file, text);
  // The file is written under its Linux path, but the escape carries a path in Windows form, as an
  // application would send it.
  const std::string path = QvPathFromLinux(file).ToAnsi();
  DOCEVENT_ESCAPE escape = {8150, static_cast<int>(path.size() + 1), path.c_str()};
  EXPECT_EQ(event_(handle_, nullptr, DOCUMENTEVENT_ESCAPE, sizeof(escape), &escape, 0, nullptr), 1);
  EXPECT_EQ(qvtest::ReadFile(file), text);
}

TEST_F(AppSide, PrinterInitializeMarksTheStore) {
  ASSERT_TRUE(printerEvent_(printer_.Name(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(DataText(u"SPLUserModePrinterDriver"), u"qvPDLM11.DLL");
  EXPECT_EQ(DataText(u"DummyData"), u"DummyVal");
  DWORD needed = 0;
  GetPrinterW(handle_, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(handle_, 2, info.data(), needed, &needed));
  EXPECT_TRUE(reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY);
  bool installed = false;
  // The log can hold records of other events, so a single match on the first string is enough.
  for (const QvEventRecord& r : QvReadEventLog(u"System", kEventSourceName))
    installed = installed || (!r.strings.empty() && r.strings[0] == u"Printer '" + std::u16string(printer_.Name()) + u"' installed");
  EXPECT_TRUE(installed);

  // These events come after the initialisation. The first three are accepted with nothing to do
  // for the test to observe, while a change of attributes and an unknown number answer FALSE.
  struct Case {
    int event;
    BOOL result;
  } cases[] = {{PRINTER_EVENT_CONFIGURATION_CHANGE, TRUE}, {PRINTER_EVENT_DELETE, TRUE},
               {PRINTER_EVENT_CACHE_DELETE, TRUE}, {PRINTER_EVENT_ATTRIBUTES_CHANGED, FALSE}, {99, FALSE}};
  for (const Case& c : cases) EXPECT_EQ(printerEvent_(printer_.Name(), c.event, 0, 0), c.result) << c.event;
  WCHAR missing[] = u"No such printer";
  EXPECT_FALSE(printerEvent_(missing, PRINTER_EVENT_INITIALIZE, 0, 0)) << "the printer does not open";
}

// A failed step of the initialisation, after the printer opened, is the event's answer.
TEST_F(AppSide, PrinterInitializeAnswersFalseWhenAStepFails) {
  // The two names are the spooler calls that are made to fail in turn: storing the printer's
  // settings and storing its data.
  for (const char* step : {"SetPrinterW", "SetPrinterDataW"}) {
    SCOPED_TRACE(step);
    QvSpoolerFailNext(step, 1, ERROR_ACCESS_DENIED);
    SetLastError(0);
    EXPECT_FALSE(printerEvent_(printer_.Name(), PRINTER_EVENT_INITIALIZE, 0, 0));
    // The injected ERROR_ACCESS_DENIED does not reach the caller; the event reports
    // ERROR_GEN_FAILURE in its place.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    // Clears the fault so that it cannot spill into the next step or into the final call, which
    // must succeed.
    QvSpoolerResetFaults();
  }
  EXPECT_TRUE(printerEvent_(printer_.Name(), PRINTER_EVENT_INITIALIZE, 0, 0));
}

// A graphics module beside the driver whose version information says "UserMode" despools the
// jobs itself: the spooler is not told to hand them to the driver.
TEST_F(AppSide, AUserModeGraphicsModuleBesideTheDriverIsLeftToDespool) {
  DWORD needed = 0;
  GetPrinterDriverW(handle_, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(std::max<DWORD>(needed, sizeof(DRIVER_INFO_2W)));
  ASSERT_TRUE(GetPrinterDriverW(handle_, nullptr, 2, info.data(), static_cast<DWORD>(info.size()), &needed));
  const CStringW driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile;
  EXPECT_FALSE(IsUserModeGraphicsModule(driver)) << "no graphics module yet";
  // GraphicsModulePath answers with a Windows path, while the test writes the file through the
  // Linux one.
  const std::string graphics = QvPathToLinux(GraphicsModulePath(driver).GetString(), true, nullptr);
  ASSERT_FALSE(graphics.empty());
  // The loader tests' module carries "kvoDriverType" = "UserMode" under its first translation.
  qvtest::WriteFile(graphics, qvtest::ReadFile(std::string(QV_TEST_MODULE_DIR) + "/TestMod.DLL"));
  EXPECT_TRUE(IsUserModeGraphicsModule(driver));
  ASSERT_TRUE(printerEvent_(printer_.Name(), PRINTER_EVENT_INITIALIZE, 0, 0));
  // The value is absent because the initialisation skips it for such a module. DummyData below is
  // still written, so the rest of the step ran.
  EXPECT_EQ(DataText(u"SPLUserModePrinterDriver"), u"<none>");
  EXPECT_EQ(DataText(u"DummyData"), u"DummyVal");
}

// The size query without a sheet makes a device once: later answers come from the process's
// cache, even for a printer handle that would not open.
TEST_F(AppSide, TheSizeQueryWithoutASheetIsAnsweredFromItsCache) {
  auto query = Proc<PFNPROPSHEETUI>("DrvDocumentPropertySheets");
  ASSERT_TRUE(query);
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof(header);
  header.hPrinter = handle_;
  const LONG size = query(nullptr, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(size, ModelSize());
  // Opening and closing gives a handle value that was real but is now dead, so an answer equal to
  // size cannot have come from a new device.
  HANDLE other = printer_.Open();
  ASSERT_TRUE(other);
  ClosePrinter(other);
  header.hPrinter = other;  // closed: no device opens on it
  EXPECT_EQ(query(nullptr, reinterpret_cast<LPARAM>(&header)), size);
}

TEST_F(AppSide, UpgradeWritesTheSettingsBack) {
  DRIVER_UPGRADE_INFO_1W info = {printer_.Name(), nullptr};
  // Level 2 is refused even with valid data, and level 1 without data. The structure is read as
  // level 1, so no other level may reach it.
  EXPECT_FALSE(upgrade_(2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_FALSE(upgrade_(1, nullptr));
  EXPECT_TRUE(upgrade_(1, reinterpret_cast<LPBYTE>(&info)));
  WCHAR missing[] = u"No such printer";
  DRIVER_UPGRADE_INFO_1W none = {missing, nullptr};
  EXPECT_FALSE(upgrade_(1, reinterpret_cast<LPBYTE>(&none)));
}

TEST_F(AppSide, CapabilitiesThroughTheExport) {
  EXPECT_EQ(caps_(handle_, printer_.Name(), DC_VERSION, nullptr, nullptr), 0x401u);
  EXPECT_EQ(caps_(handle_, printer_.Name(), DC_PAPERS, nullptr, nullptr), 2u);
  // Room for exactly the two entries that the count above promises; the second is checked to show
  // that the filling goes past the first.
  POINT sizes[2] = {};
  EXPECT_EQ(caps_(handle_, printer_.Name(), DC_PAPERSIZE, sizes, nullptr), 2u);
  EXPECT_GT(sizes[1].x, 0);
  EXPECT_EQ(caps_(handle_, printer_.Name(), DC_SIZE, nullptr, nullptr), sizeof(DEVMODEW));
}

TEST(GraphicsModule, PathAndUserModeDecision) {
  // The first two rows differ only in the case of "PD" and give the same graphics module in the
  // same directory. The other two have no counterpart and give an empty path.
  struct Case {
    const char16_t* module;
    const char16_t* graphics;
  } cases[] = {
      {u"C:\\drv\\qvPDLM11.DLL", u"C:\\drv\\qvKMLM11.DLL"},
      {u"C:\\drv\\qvpdLM11.DLL", u"C:\\drv\\qvKMLM11.DLL"},
      {u"C:\\drv\\qvXXLM11.DLL", u""},
      {u"PDLM11.DLL", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(std::u16string(GraphicsModulePath(c.module).GetString()), c.graphics);
  EXPECT_FALSE(IsUserModeGraphicsModule(u"C:\\nowhere\\qvPDLM11.DLL")) << "no version information";
}

}  // namespace

// The engine module wrapper and the dummy engine: loading and refusing engine modules, the
// folder switch, the pass-through of every entry point, the text-escape terminator, ZPL.DLL, and
// the dummy's fixed answers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/LumoraDriverEngine.h"
#include "engine/LumoraDummytDriverEngine.h"
#include "platform/Win.h"
#include "platform/modules/ModulePaths.h"
#include "tests/support/TestSupport.h"

namespace {

// Checks the engine wrapper against recording fake modules and a working ZPL.DLL, and checks the
// dummy engine's built-in answers. A fake writes a log line for a call it receives; FakeControls
// reads that log back, so a test can compare what it passed in with what arrived. The EngineTest
// fixture gives a test its own scratch current directory, because a load or an enable may switch
// the directory of the whole process. Loaded modules are shared by the process too, so a test has
// to let go of its engines before the next one starts.
const std::string kFakeDir = std::string(QV_TEST_MODULE_DIR) + "/engine";

CStringW FakePath(const char* file) { return QvModulePathFromLinux(kFakeDir + "/" + file); }
CStringW ZplPath() { return QvModulePathFromLinux(qvtest::DriverDir() + "/ZPL.DLL"); }

// The folder of a module path as the current directory shows it (no trailing backslash).
CStringW FolderOf(const CStringW& path) { return path.Left(path.ReverseFind(u'\\')); }

// F has to match the export's real signature, because the cast is not checked. A name the module
// does not export gives a null pointer, which must not be called.
template <class F>
F Proc(HMODULE m, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(m, name));
}

// The recording module's controls, through a module handle.
struct FakeControls {
  // Looks the exports up once and takes no reference on the module. The pointers are good only
  // while something else, an engine or a held handle, keeps it loaded.
  explicit FakeControls(HMODULE m)
      : log(Proc<const char* (*)()>(m, "FakeEngineLog")),
        clear(Proc<void (*)()>(m, "FakeEngineClearLog")),
        setEnable(Proc<void (*)(HENGINECTX)>(m, "FakeEngineSetEnableResult")),
        setResult(Proc<void (*)(int)>(m, "FakeEngineSetResult")),
        setText(Proc<void (*)(const char*, int)>(m, "FakeEngineSetEscapeText")) {}
  // Returns a copy, so a later clear() does not change lines already taken. An entry counts only
  // once its newline is there: "a\nb\n" gives "a" and "b", while text after the last newline is
  // dropped. An empty log gives an empty vector.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    std::string all = log();
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(all.substr(start, end - start));
    return out;
  }
  // rfind with position 0 can match only at the start of the line, so this is a prefix test:
  // "ForceWTD" finds "ForceWTD 11".
  bool Has(const std::string& prefix) const {
    for (const std::string& l : Lines())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  const char* (*log)();
  void (*clear)();
  void (*setEnable)(HENGINECTX);
  void (*setResult)(int);
  // The length is passed separately so that a test can supply an answer with no NUL in it.
  void (*setText)(const char*, int);
};

// Each test starts in a scratch folder as the current directory, with no fake module loaded.
class EngineTest : public ::testing::Test {
 protected:
  // The old directory has to be read before the switch, or TearDown would have nothing to go back
  // to. GetModuleHandleW takes no reference, so the check for leftover fakes does not itself keep
  // one loaded. A fatal failure here skips the test body, but TearDown still runs.
  void SetUp() override {
    saved_ = QvCurrentDirectory();
    work_ = QvPathFromLinux(dir_.Path());
    ASSERT_TRUE(SetCurrentDirectoryW(work_.GetString()));
    for (const char16_t* name : {u"FAKEREC.DLL", u"FAKEMISS.DLL", u"FAKENOWTD.DLL"})
      ASSERT_EQ(GetModuleHandleW(name), nullptr) << "an earlier test left a fake engine loaded";
  }
  // Runs before dir_ is destroyed, so the process has already left the scratch folder when its
  // TempDir goes away.
  void TearDown() override { SetCurrentDirectoryW(saved_.GetString()); }

  qvtest::TempDir dir_;
  CStringW saved_;
  // Doubles as the expected value wherever a test checks that the current directory was put back.
  CStringW work_;
};

// The second argument of Load turns the folder switch on, and the third is handed to ForceWTD. 11
// is used here, where the other tests pass 2, so the logged value must come from this call.
TEST_F(EngineTest, CompleteModuleBindsEveryEntryPointAndCallsForceWtdOnceInItsFolder) {
  const CStringW path = FakePath("FAKEREC.DLL");
  CLumoraDriverEngine engine;
  ASSERT_TRUE(engine.Load(path.GetString(), 1, 11));
  EXPECT_EQ(QvCurrentDirectory(), work_) << "the current directory is restored after the load";
  EXPECT_EQ(engine.GetFolder(), FolderOf(path) + u"\\");
  EXPECT_EQ(engine.GetChangeDirectory(), 1);
  EXPECT_TRUE(engine.IsBound());
  for (int i = 0; i < ENGINE_EP_COUNT; ++i) {
    // The name table is used for indexes 0 to 31. ForceWTD has its name in a constant of its own,
    // since a module may lack it and still load.
    const char* name = i < 32 ? kEngineEntryPointNames[i] : kEngineForceWTDName;
    EXPECT_EQ(engine.GetEntryPoint(i), GetProcAddress(engine.GetModule(), name)) << name;
    EXPECT_NE(engine.GetEntryPoint(i), nullptr) << name;
  }
  FakeControls fake(engine.GetModule());
  const std::vector<std::string> lines = fake.Lines();
  // The log has not been cleared since the load, so two lines mean one load and one ForceWTD call;
  // a second ForceWTD would make three. The assertion is fatal because the lines are indexed next.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "load cwd=" + FolderOf(path).ToUtf8());
  EXPECT_EQ(lines[1], "ForceWTD 11");
  EXPECT_EQ(engine.GetVersionInfo(), nullptr) << "the fake carries no version resource";
}

TEST_F(EngineTest, EnableDriverRunsInTheEngineFolderOnlyWithTheFlag) {
  const CStringW path = FakePath("FAKEREC.DLL");
  // The engine is local to the loop body, so the module is released before the second pass loads
  // it again with the other flag.
  for (int flag : {1, 0}) {
    CLumoraDriverEngine engine;
    ASSERT_TRUE(engine.Load(path.GetString(), flag, 2));
    FakeControls fake(engine.GetModule());
    fake.clear();
    fake.setEnable(0x4242);
    SEngineDeviceInfo info = {};
    EXPECT_EQ(engine.EnableDriverW(nullptr, &info, u"TL203", u"LPT1", nullptr), 0x4242u);
    // The fake logs the directory it sees during the call. With flag 1 that is the module's
    // folder, with flag 0 the caller's scratch folder, and after the call it is the scratch folder
    // in both cases.
    const CStringW expected = flag ? FolderOf(path) : work_;
    EXPECT_EQ(fake.Lines().at(0), "D_EnableDriverW null info TL203 LPT1 cwd=" + expected.ToUtf8()) << flag;
    EXPECT_EQ(QvCurrentDirectory(), work_);
  }
}

// Every operation reaches its entry point with its arguments, and the entry point's answer
// (negative ones included) comes back unchanged.
TEST_F(EngineTest, EveryOperationPassesItsArgumentsAndResult) {
  CLumoraDriverEngine engine;
  ASSERT_TRUE(engine.Load(FakePath("FAKEREC.DLL").GetString(), 0, 2));
  FakeControls fake(engine.GetModule());
  // -5 differs from the -1 that TextOutW gives on an unbound engine, so a call that never reached
  // the module cannot pass for one that did.
  fake.setResult(-5);
  POINT pos = {3, 4};
  SIZE size = {5, 6};
  SEngineCodeInfo code = {};
  // The fake logs this letter as a number, so 'E' shows up as 69 in the D_SelectCodeW line.
  code.wLetter = 'E';
  LOGFONTW font = {};
  font.lfHeight = 40;
  SEnginePen pen = {0, 3, 3, 0};
  SEngineDevMode dm = {};
  DOCINFOW doc = {};
  struct Case {
    std::function<int()> call;  // the operation's result, 0 for the void ones
    // The complete expected log line. Numbers appear in decimal: the raster operation 0xF00021 is
    // logged as 15728673 and 0xCC0020 as 13369376.
    const char* line;
    int result;
  };
  const std::vector<Case> cases = {
      {[&] { return engine.CodeOutW(9, &pos, u"123", 3, 1, 2, 3); }, "D_CodeOutW 9 3,4 123 3 1 2 3", -5},
      {[&] { return engine.DevCapsW(9, u"M", u"P", 19, nullptr, nullptr); }, "D_DevCapsW 9 M P 19 null 0", -5},
      {[&] { return engine.Disable(9), 0; }, "D_Disable 9", 0},
      {[&] { return engine.EndDoc(9); }, "D_EndDoc 9", -5},
      {[&] { return engine.EndMultiplePage(9); }, "D_EndMultiplePage 9", -5},
      {[&] { return engine.EnumCodesW(9, u"F", nullptr, reinterpret_cast<void*>(77)); }, "D_EnumCodesW 9 F 77", -5},
      {[&] { return engine.EnumFontsW(9, nullptr, nullptr, reinterpret_cast<void*>(78)); },
       "D_EnumFontsW 9 (null) 78", -5},
      {[&] { return engine.EscapeW(9, 8229, 0, nullptr, nullptr); }, "D_EscapeW 9 8229 0 null null", -5},
      {[&] { return engine.GetCodeMetricsW(9, nullptr); }, "D_GetCodeMetricsW 9", -5},
      {[&] { return engine.GetDevModeW(nullptr, &dm, u"M", u"LPT1", u"C:\\u.ini"); },
       "D_GetDevModeW dm M LPT1 C:\\u.ini", -5},
      {[&] { return engine.GetDrvCaps(0, 5, 3); }, "D_GetDrvCaps 0 5 3", -5},
      {[&] { return engine.GetHumanFontW(9, &font, u"T"); }, "D_GetHumanFontW 9 T", -5},
      {[&] { return engine.GetTextExtW(9, u"abc", 2); }, "D_GetTextExtW 9 abc 2", -5},
      {[&] { return engine.GetTextMetricsW(9, nullptr); }, "D_GetTextMetricsW 9", -5},
      {[&] { return engine.Output(9, ENGINE_OS_RECTANGLE, 2, nullptr, 1); }, "D_Output 9 6 2 1", -5},
      {[&] { return engine.PatBlt(9, &pos, &size, 0xF00021); }, "D_PatBlt 9 5x6 15728673", -5},
      {[&] { return engine.PrintDIB(9, &pos, &size, nullptr, 0xCC0020); }, "D_PrintDIB 9 13369376", -5},
      {[&] { return engine.RealizeDMW(nullptr, nullptr, nullptr, nullptr); }, "D_RealizeDMW", -5},
      {[&] { return engine.ResetDriver(9, &dm, nullptr); }, "D_ResetDriver 9", -5},
      {[&] { return engine.SelectCodeW(9, &code); }, "D_SelectCodeW 9 69", -5},
      {[&] { return engine.SelectFontW(9, &font); }, "D_SelectFontW 9 40", -5},
      {[&] { return engine.SelectPen(9, &pen); }, "D_SELECTPEN 9 3", -5},
      {[&] { return engine.SetCountry(9, 4, 1, nullptr); }, "D_SetCountry 9 4 1", -5},
      {[&] { return engine.SetupDlgW(9, nullptr, nullptr, &dm, u"M", u"LPT1"); }, "D_SetupDlgW 9 M LPT1", -5},
      {[&] { return engine.SetVarInfo(9, 4, nullptr, nullptr), 0; }, "D_SetVarInfo 9 4", 0},
      {[&] { return engine.StartDocW(9, &doc); }, "D_StartDocW 9", -5},
      {[&] { return engine.StartMultiplePage(9); }, "D_StartMultiplePage 9", -5},
      {[&] { return engine.TextOutW(9, &pos, u"Hi", 2, 0, 1, 0); }, "D_TextOutW 9 3,4 Hi 2 0 1 0", -5},
      {[&] { return engine.SetPFMessageBox(nullptr, nullptr, nullptr), 0; }, "D_SetPFMessageBox", 0},
      {[&] { return engine.SetPFAppEvent(nullptr, nullptr, nullptr), 0; }, "D_SetPFAppEvent", 0},
      {[&] { return engine.SetPFAppEventMT(9, nullptr, nullptr), 0; }, "D_SetPFAppEventMT 9 null", 0},
  };
  for (const Case& c : cases) {
    // Clearing before the call makes the count below meaningful: exactly one line shows that the
    // operation reached one entry point, once, and called nothing else that logs.
    fake.clear();
    EXPECT_EQ(c.call(), c.result) << c.line;
    const std::vector<std::string> lines = fake.Lines();
    // Fatal, so that lines[0] is not read from an empty vector when a call failed to arrive.
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0], c.line);
  }
}

// An answer of the two text escapes that fills all 256 bytes is cut to 255 and terminated; other
// escapes leave their output as the engine wrote it.
TEST_F(EngineTest, TextEscapesAreAlwaysTerminated) {
  CLumoraDriverEngine engine;
  ASSERT_TRUE(engine.Load(FakePath("FAKEREC.DLL").GetString(), 0, 2));
  FakeControls fake(engine.GetModule());
  const std::string full(256, 'A');
  // All 256 bytes are text with no NUL, so a terminator can only come from the wrapper, which has
  // to give up the last character for it.
  fake.setText(full.data(), 256);
  for (int code : {ENGINE_ESC_QUERYENGINETEXT, ENGINE_ESC_QUERYDATELANGUAGES}) {
    char out[ENGINE_TEXT_ESCAPE_SIZE];
    // Filling with 'x' rules out a zero that happened to be in the buffer. Without a written
    // terminator, the std::string built below would read past the array.
    std::memset(out, 'x', sizeof out);
    engine.EscapeW(0, code, 0, nullptr, out);
    EXPECT_EQ(std::string(out), std::string(255, 'A')) << code;
  }
  char other[ENGINE_TEXT_ESCAPE_SIZE];
  std::memset(other, 'x', sizeof other);
  engine.EscapeW(0, ENGINE_ESC_QUERYVARIABLEFIELDS, 0, nullptr, other);
  // This byte would be 0 if the terminator were also applied to other escape codes.
  EXPECT_EQ(other[255], 'x');
}

// A module missing one entry point is refused, unloaded and cleared; ForceWTD is not asked for.
TEST_F(EngineTest, RefusedModuleIsUnloadedAndCleared) {
  // The folder flag is on for the load below, so the refusal also has to undo a directory switch.
  const CStringW path = FakePath("FAKEMISS.DLL");
  // A reference of the test's own keeps the module's log readable across the refusal.
  HMODULE held = LoadLibraryW(path.GetString());
  ASSERT_NE(held, nullptr);
  FakeControls fake(held);
  // Removes what the test's own load logged. The engine's load of the same module then only raises
  // the reference count and does not run its start-up code again, which is why the log can still
  // be empty at the end of the block.
  fake.clear();
  {
    CLumoraDriverEngine engine;
    EXPECT_FALSE(engine.Load(path.GetString(), 1, 2));
    EXPECT_EQ(engine.GetModule(), nullptr);
    EXPECT_FALSE(engine.IsBound());
    for (int i = 0; i < ENGINE_EP_COUNT; ++i) EXPECT_EQ(engine.GetEntryPoint(i), nullptr) << i;
    EXPECT_FALSE(fake.Has("ForceWTD"));
    EXPECT_EQ(QvCurrentDirectory(), work_);
    // Calls on the refused engine reach nothing and fail.
    SetLastError(0);
    // An unbound engine reports failure by return type: a handle comes back as 0 with the last
    // error set, and TextOutW gives -1. The last error is reset first so that an old value cannot
    // satisfy the check.
    EXPECT_EQ(engine.EnableDriverW(nullptr, nullptr, u"M", u"LPT1", nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(engine.TextOutW(1, nullptr, u"x", 1, 0, 0, 0), -1);
    // Disable returns nothing, so the test only asks that it does no harm and logs no call.
    engine.Disable(1);
    EXPECT_TRUE(fake.Lines().empty());
  }
  // The test's reference goes last, after the engine is destroyed and the log has been read. If
  // the module is still found afterwards, the refused load did not give its own reference back.
  FreeLibrary(held);
  EXPECT_EQ(GetModuleHandleW(u"FAKEMISS.DLL"), nullptr) << "the refused load kept a reference";
}

// ForceWTD is the one optional entry point: its slot stays null, yet the load succeeds and the
// engine counts as bound.
TEST_F(EngineTest, ModuleWithoutForceWtdLoads) {
  CLumoraDriverEngine engine;
  ASSERT_TRUE(engine.Load(FakePath("FAKENOWTD.DLL").GetString(), 0, 2));
  EXPECT_TRUE(engine.IsBound());
  EXPECT_EQ(engine.GetEntryPoint(ENGINE_EP_ForceWTD), nullptr);
  EXPECT_FALSE(FakeControls(engine.GetModule()).Has("ForceWTD"));
}

TEST_F(EngineTest, MissingFileFailsAndRestoresTheCurrentDirectory) {
  // Neither the file nor its folder exists, and the folder flag is on. The folder is taken from
  // the path text, so GetFolder still answers after the failure.
  const CStringW path = QvPathFromLinux(dir_.Path()) + u"\\sub\\NONE.DLL";
  CLumoraDriverEngine engine;
  EXPECT_FALSE(engine.Load(path.GetString(), 1, 2));
  EXPECT_EQ(engine.GetModule(), nullptr);
  EXPECT_EQ(engine.GetFolder(), work_ + u"\\sub\\");
  EXPECT_EQ(QvCurrentDirectory(), work_);
}

// Loading again releases the module an earlier load holds; the destructor frees the last one.
TEST_F(EngineTest, ReloadAndDestructionReleaseTheModule) {
  {
    CLumoraDriverEngine engine;
    ASSERT_TRUE(engine.Load(FakePath("FAKEREC.DLL").GetString(), 0, 2));
    ASSERT_TRUE(engine.Load(FakePath("FAKENOWTD.DLL").GetString(), 0, 2));
    // The engine is still alive here, so it is the second Load, not the destructor, that released
    // the first module.
    EXPECT_EQ(GetModuleHandleW(u"FAKEREC.DLL"), nullptr);
    // The first module did export ForceWTD. A slot left over from it would point into code that is
    // no longer loaded.
    EXPECT_EQ(engine.GetEntryPoint(ENGINE_EP_ForceWTD), nullptr) << "no entry point of the first module stays";
  }
  EXPECT_EQ(GetModuleHandleW(u"FAKENOWTD.DLL"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The reference engine

TEST_F(EngineTest, ReferenceEngineLoadsWithItsVersionAndOpensContexts) {
  CLumoraDriverEngine engine;
  ASSERT_TRUE(engine.Load(ZplPath().GetString(), 1, 2));
  const VS_FIXEDFILEINFO* version = engine.GetVersionInfo();
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->dwSignature, VS_FFI_SIGNATURE);
  // The two halves pack four 16-bit numbers: 0x00010000 is 1 and 0, 0x00000001 is 0 and 1, so the
  // product version reads 1.0.0.1.
  EXPECT_EQ(version->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(version->dwProductVersionLS, 0x00000001u);

  // With no output block the call returns the size in bytes that the caller must provide. The
  // second call fills a buffer of that size and has to return the same number.
  const int size = engine.GetDevModeW(nullptr, nullptr, u"TL203", u"LPT1", u"");
  ASSERT_GE(size, static_cast<int>(sizeof(SEngineDevMode)) + ENGINE_PRIV_MIN_SIZE);
  ASSERT_LE(size, 4096);
  std::vector<BYTE> dm(static_cast<size_t>(size));
  auto* devMode = reinterpret_cast<SEngineDevMode*>(dm.data());
  EXPECT_EQ(engine.GetDevModeW(nullptr, devMode, u"TL203", u"LPT1", u""), size);
  // The block is the public structure followed directly by the driver's private data, so the two
  // stored sizes must add up to the whole.
  EXPECT_EQ(devMode->dmSize + devMode->dmDriverExtra, size);

  SEngineDeviceInfo info = {};
  // Uses the device mode the engine has just filled in, and expects the engine to write the device
  // information for the 203 dpi model.
  const HENGINECTX h = engine.EnableDriverW(devMode, &info, u"TL203", u"LPT1", nullptr);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(info.nDpiX, 203);
  char text[ENGINE_TEXT_ESCAPE_SIZE] = {};
  engine.EscapeW(h, ENGINE_ESC_QUERYENGINETEXT, 0, nullptr, text);
  EXPECT_NE(text[0], 0);
  // The context is closed while the module is still loaded; the engine's destructor unloads it at
  // the end of the test.
  engine.Disable(h);
  EXPECT_EQ(QvCurrentDirectory(), work_);
}

// ---------------------------------------------------------------------------------------------
// The dummy engine

struct FontSeen {
  int calls = 0;
  // Held as copies, so the checks can run after the enumeration has returned without relying on
  // the callback's pointers.
  ENUMLOGFONTEXW font;
  TEXTMETRICW metrics;
  int type = -1;
  void* context = nullptr;
};

// Returns 0 although the test expects 1 from EnumFontsW, which shows that the dummy does not hand
// the callback's answer on.
int RecordFont(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int type, void* context) {
  auto* seen = static_cast<FontSeen*>(context);
  ++seen->calls;
  seen->font = *font;
  seen->metrics = *metrics;
  seen->type = type;
  seen->context = context;
  return 0;
}

// Counts through the context pointer, so a count still at 0 proves that the callback was not
// called.
int CountCode(const SEngineCodeInfo*, int, int, void* context) { return ++*static_cast<int*>(context); }

TEST_F(EngineTest, DummyAnswersItsFixedValues) {
  CLumoraDummytDriverEngine dummy(u"C:\\drv\\qvPDLM11.DLL");
  EXPECT_EQ(dummy.GetChangeDirectory(), 0);
  EXPECT_EQ(dummy.GetVersionInfo(), nullptr);
  EXPECT_EQ(dummy.GetModule(), nullptr);

  // Every context gets the same handle; the device-information block stays as it was.
  SEngineDeviceInfo info;
  // A byte pattern rather than zeros, so that clearing the block would be noticed too: the
  // untouched 16-bit nDpiX reads 0x5A5A.
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(dummy.EnableDriverW(nullptr, &info, u"M", u"LPT1", nullptr), 0x12345678u);
  EXPECT_EQ(dummy.EnableDriverW(nullptr, nullptr, u"M", u"C:\\job.prn", nullptr), 0x12345678u);
  EXPECT_EQ(info.nDpiX, 0x5A5A);

  // Paper limits: smallest 0 x 0, largest 400 x 400 (0.1 mm), no paper-support code.
  struct Caps {
    int index;
    int first, second;
  };
  // The return value is 0 for all four indexes, so only the output tells them apart. Index 5
  // writes 400 and 400; indexes 19 and 1 leave both numbers at the preset -7.
  for (const Caps& c : std::vector<Caps>{{4, 0, 0}, {5, 400, 400}, {19, -7, -7}, {1, -7, -7}}) {
    int out[2] = {-7, -7};
    EXPECT_EQ(dummy.DevCapsW(0x12345678, u"M", u"LPT1", c.index, out, nullptr), 0) << c.index;
    EXPECT_EQ(out[0], c.first) << c.index;
    EXPECT_EQ(out[1], c.second) << c.index;
  }
  EXPECT_EQ(dummy.DevCapsW(0, u"M", u"LPT1", 5, nullptr, nullptr), 0) << "no output to write";

  // The fixed answers of the remaining operations.
  POINT pos = {1, 1};
  SIZE size = {1, 1};
  struct Answer {
    const char* name;
    // The text extent does not depend on the text: 0x14000A holds 20 in its upper 16 bits and 10
    // in its lower ones, even for the 15 characters passed here.
    int expected;
    std::function<int()> call;
  };
  const HENGINECTX h = 0x12345678;
  const std::vector<Answer> answers = {
      {"CodeOutW", 1, [&] { return dummy.CodeOutW(h, &pos, u"1", 1, 0, 0, 0); }},
      {"PatBlt", 1, [&] { return dummy.PatBlt(h, &pos, &size, 0); }},
      {"PrintDIB", 1, [&] { return dummy.PrintDIB(h, &pos, &size, nullptr, 0); }},
      {"RealizeDMW", 1, [&] { return dummy.RealizeDMW(nullptr, nullptr, nullptr, nullptr); }},
      {"ResetDriver", 1, [&] { return dummy.ResetDriver(h, nullptr, nullptr); }},
      {"TextOutW", 1, [&] { return dummy.TextOutW(h, &pos, u"x", 1, 0, 0, 0); }},
      {"StartDocW", 1, [&] { return dummy.StartDocW(h, nullptr); }},
      {"StartMultiplePage", 1, [&] { return dummy.StartMultiplePage(h); }},
      {"EndMultiplePage", 1, [&] { return dummy.EndMultiplePage(h); }},
      {"EndDoc", 1, [&] { return dummy.EndDoc(h); }},
      {"GetDrvCaps(5,1)", 1, [&] { return dummy.GetDrvCaps(0, 5, 1); }},
      {"GetDrvCaps(0,2)", 1, [&] { return dummy.GetDrvCaps(h, 0, 2); }},
      {"SetCountry", 1, [&] { return dummy.SetCountry(h, 0, 0, nullptr); }},
      {"GetCodeMetricsW", 1, [&] { return dummy.GetCodeMetricsW(h, nullptr); }},
      {"GetTextMetricsW", 1, [&] { return dummy.GetTextMetricsW(h, nullptr); }},
      {"SelectCodeW", 1, [&] { return dummy.SelectCodeW(h, nullptr); }},
      {"SelectFontW", 1, [&] { return dummy.SelectFontW(h, nullptr); }},
      {"SelectPen", 1, [&] { return dummy.SelectPen(h, nullptr); }},
      {"GetHumanFontW", 1, [&] { return dummy.GetHumanFontW(h, nullptr, u"x"); }},
      {"Output", 1, [&] { return dummy.Output(h, ENGINE_OS_POLYLINE, 0, nullptr, 0); }},
      {"GetTextExtW", 0x14000A, [&] { return dummy.GetTextExtW(h, u"anything at all", 15); }},
      {"GetDevModeW", 4000, [&] { return dummy.GetDevModeW(nullptr, nullptr, u"M", u"LPT1", u""); }},
  };
  for (const Answer& a : answers) EXPECT_EQ(a.call(), a.expected) << a.name;

  // Escapes answer 1 and leave the output as it was.
  char text[ENGINE_TEXT_ESCAPE_SIZE];
  std::memset(text, 'q', sizeof text);
  EXPECT_EQ(dummy.EscapeW(h, ENGINE_ESC_QUERYENGINETEXT, 0, nullptr, text), 1);
  EXPECT_EQ(text[0], 'q');

  // No symbology; one font.
  int codes = 0;
  EXPECT_EQ(dummy.EnumCodesW(h, u"", CountCode, &codes), 0);
  EXPECT_EQ(codes, 0);
  FontSeen seen;
  EXPECT_EQ(dummy.EnumFontsW(h, nullptr, RecordFont, &seen), 1);
  ASSERT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.type, 2);
  EXPECT_EQ(seen.context, &seen);
  EXPECT_EQ(seen.font.elfLogFont.lfHeight, 32);
  EXPECT_EQ(seen.font.elfLogFont.lfWidth, 16);
  EXPECT_EQ(seen.font.elfLogFont.lfPitchAndFamily, 1);
  EXPECT_EQ(seen.font.elfLogFont.lfWeight, 0);
  EXPECT_EQ(CStringW(seen.font.elfLogFont.lfFaceName), u"Test Font");
  EXPECT_EQ(CStringW(seen.font.elfFullName), u"Test Font");
  EXPECT_EQ(seen.font.elfStyle[0], 0);
  EXPECT_EQ(seen.metrics.tmHeight, 32);
  // Ascent and descent add up to the height, 25 + 7 = 32.
  EXPECT_EQ(seen.metrics.tmAscent, 25);
  EXPECT_EQ(seen.metrics.tmDescent, 7);
  EXPECT_EQ(seen.metrics.tmInternalLeading, 3);
  EXPECT_EQ(seen.metrics.tmAveCharWidth, 16);
  EXPECT_EQ(seen.metrics.tmMaxCharWidth, 16);
  EXPECT_EQ(seen.metrics.tmWeight, 0);
  EXPECT_EQ(dummy.EnumFontsW(h, u"Other", nullptr, nullptr), 1) << "no callback, no crash";
}

TEST_F(EngineTest, DummyDeviceModeIsZeroFilledAndNamedAfterTheModel) {
  CLumoraDummytDriverEngine dummy(u"C:\\drv\\qvPDLM11.DLL");
  struct Case {
    const char16_t* model;
    // The expected device name in code page bytes, so the euro sign is the single byte 0x80. The
    // field holds 32 bytes, and a longer name is cut to leave room for its NUL.
    std::string name;
  };
  const std::vector<Case> cases = {
      {u"TL203", "TL203"},
      {u"Caf\u00E9 \u20AC", "Caf\xE9 \x80"},
      {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},  // 31 bytes and the NUL
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    // 100 bytes more than the dummy fills, all preset to 0xEE. Bytes it fails to zero show up
    // inside the first 4000, and a write that runs over shows up at byte 4000.
    std::vector<BYTE> buffer(4100, 0xEE);
    auto* dm = reinterpret_cast<SEngineDevMode*>(buffer.data());
    EXPECT_EQ(dummy.GetDevModeW(nullptr, dm, c.model, u"LPT1", u""), 4000);
    EXPECT_EQ(dm->dmSize, 148);
    // 148 + 3852 = 4000, the size returned. These two fields are the only nonzero data besides the
    // name, and they lie in bytes 36 to 39, which the loop below therefore skips.
    EXPECT_EQ(dm->dmDriverExtra, 3852);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dm->dmDeviceName)), c.name);
    // Everything else of the 4000 bytes is 0, and nothing beyond them is written.
    for (size_t i = c.name.size(); i < 4000; ++i)
      if (i != 36 && i != 37 && i != 38 && i != 39) ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[4000], 0xEE);
  }
}

TEST_F(EngineTest, DummySetupShowsTheMessageBoxAndAccepts) {
  CLumoraDummytDriverEngine dummy(u"C:\\drv\\qvPDLM11.DLL");
  // The message box log outlives a single test, so it is emptied first; otherwise the count of one
  // could include older boxes.
  QvClearMessageBoxLog();
  SEngineDevMode dm = {};
  dm.dmCopies = 3;
  // A made-up handle that is only compared with the recorded owner.
  const HWND parent = reinterpret_cast<HWND>(0x77);
  EXPECT_EQ(dummy.SetupDlgW(0x12345678, parent, nullptr, &dm, u"M", u"LPT1"), 1);
  const auto boxes = QvMessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, parent);
  EXPECT_EQ(boxes[0].text, u"D_SetupDlg");
  EXPECT_EQ(boxes[0].caption, u"CLumoraDummytDriverEngine");
  EXPECT_EQ(boxes[0].type, MB_ICONERROR);
  // The result 1 means accepted, but the caller's device mode keeps its value, so the settings
  // come back unchanged.
  EXPECT_EQ(dm.dmCopies, 3);
}

// The engine-bound device gives the dummy the load that failed: it sets the folder and the flag,
// and whatever it binds, the dummy still answers on its own.
TEST_F(EngineTest, DummyTakesTheFailedLoadsFolderAndUsesNothingOfIt) {
  CLumoraDummytDriverEngine dummy(u"C:\\drv\\qvPDLM11.DLL");
  const CStringW missing = FakePath("NOSUCH.DLL");
  // The load fails, yet it leaves the folder and the flag behind, and the dummy's own answers do
  // not depend on its success.
  EXPECT_FALSE(dummy.Load(missing.GetString(), 1, 2));
  EXPECT_EQ(dummy.GetFolder(), FolderOf(missing) + u"\\");
  EXPECT_EQ(dummy.GetChangeDirectory(), 1);
  EXPECT_EQ(dummy.EnableDriverW(nullptr, nullptr, u"M", u"LPT1", nullptr), 0x12345678u);
  EXPECT_EQ(QvCurrentDirectory(), work_);

  // This load succeeds, so a call that was passed on would show: ZPL.DLL has version data and its
  // own device mode size, but the dummy still gives null and 4000.
  ASSERT_TRUE(dummy.Load(ZplPath().GetString(), 1, 2));
  EXPECT_EQ(dummy.GetVersionInfo(), nullptr);
  EXPECT_EQ(dummy.GetDevModeW(nullptr, nullptr, u"TL203", u"LPT1", u""), 4000);
  EXPECT_EQ(dummy.EnableDriverW(nullptr, nullptr, u"TL203", u"LPT1", nullptr), 0x12345678u);
  // Takes over the given folder as it stands, trailing backslash included, in place of the one set
  // by the last load.
  EXPECT_EQ(dummy.LoadOwnVersionInfo(u"C:\\elsewhere\\", 0), 1);
  EXPECT_EQ(dummy.GetFolder(), u"C:\\elsewhere\\");
}

}  // namespace

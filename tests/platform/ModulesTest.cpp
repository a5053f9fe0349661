// The module loader: attach and detach, reference counts, exports, built-in modules, file
// names, and refusal of files that are no modules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/modules/ModulePaths.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kTestModule = std::string(QV_TEST_MODULE_DIR) + "/TestMod.DLL";

CStringW Platform(const std::string& linuxPath) { return QvModulePathFromLinux(linuxPath); }

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

template <class F>
F Proc(HMODULE m, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(m, name));
}

// Each test starts with the test module unloaded and its log empty.
class ModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = dir_.File("testmod.log");
    setenv("QV_TESTMOD_LOG", log_.c_str(), 1);
    unsetenv("QV_TESTMOD_FAIL");
    unsetenv("QV_TESTMOD_LOAD");
    ASSERT_EQ(GetModuleHandleW(Platform(kTestModule)), nullptr) << "an earlier test left TestMod.DLL loaded";
  }
  void TearDown() override {
    while (HMODULE h = GetModuleHandleW(Platform(kTestModule))) FreeLibrary(h);
    unsetenv("QV_TESTMOD_LOG");
    unsetenv("QV_TESTMOD_FAIL");
    unsetenv("QV_TESTMOD_LOAD");
  }

  qvtest::TempDir dir_;
  std::string log_;
};

TEST_F(ModulesTest, AttachPinsItselfAndLastFreeDetaches) {
  HMODULE h = LoadLibraryW(Platform(kTestModule));
  ASSERT_NE(h, nullptr) << GetLastError();
  // The entry ran with the module's own handle, and its self-load during attach gave it back.
  EXPECT_EQ(Lines(log_), (std::vector<std::string>{"attach", "self-load same handle"}));
  EXPECT_EQ(Proc<HINSTANCE (*)()>(h, "TestModInstance")(), h);
  EXPECT_EQ(Proc<int (*)(int, int)>(h, "TestModAdd")(2, 3), 5);

  // A second load of the same file, however spelt, only counts.
  const std::string other = kTestModule.substr(0, kTestModule.rfind('/')) + "/./TestMod.DLL";
  EXPECT_EQ(LoadLibraryW(Platform(other)), h);
  EXPECT_EQ(LoadLibraryW(u"testmod.dll"), h);  // a loaded module by file name, any case
  EXPECT_EQ(LoadLibraryW(u"TESTMOD"), h);      // ".DLL" is the default extension
  EXPECT_EQ(GetModuleHandleW(u"TestMod.DLL"), h);

  // Four loads by the test and the module's own: the fifth free detaches.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(FreeLibrary(h));
    EXPECT_EQ(GetModuleHandleW(Platform(kTestModule)), h);
  }
  EXPECT_EQ(Lines(log_).size(), 2u);
  ASSERT_TRUE(FreeLibrary(h));
  EXPECT_EQ(Lines(log_).back(), "detach");
  EXPECT_EQ(GetModuleHandleW(Platform(kTestModule)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  // The handle is stale now.
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(h, "TestModAdd"), nullptr);
}

TEST_F(ModulesTest, RefusedAttachUnloadsTheModule) {
  setenv("QV_TESTMOD_FAIL", "1", 1);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(Platform(kTestModule)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  // Start-up undid itself (ExitInstance), and its pin went with the module.
  EXPECT_EQ(Lines(log_), (std::vector<std::string>{"attach", "self-load same handle", "detach"}));
  EXPECT_EQ(GetModuleHandleW(Platform(kTestModule)), nullptr);

  unsetenv("QV_TESTMOD_FAIL");
  HMODULE h = LoadLibraryW(Platform(kTestModule));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Lines(log_).size(), 5u);
}

TEST_F(ModulesTest, ModuleLoadedDuringAttachIsFreedAtDetach) {
  const std::string resources = qvtest::DriverDir() + "/qvR_LM11.DLL";
  setenv("QV_TESTMOD_LOAD", Platform(resources).ToUtf8().c_str(), 1);
  ASSERT_EQ(GetModuleHandleW(Platform(resources)), nullptr);
  HMODULE h = LoadLibraryW(Platform(kTestModule));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Lines(log_).back(), "loaded other");
  EXPECT_NE(GetModuleHandleW(Platform(resources)), nullptr);
  FreeLibrary(h);
  FreeLibrary(h);
  EXPECT_EQ(GetModuleHandleW(Platform(resources)), nullptr);
}

TEST_F(ModulesTest, ModulesStillAttachedAtExitAreDetached) {
  EXPECT_EXIT(
      {
        if (!LoadLibraryW(Platform(kTestModule))) std::_Exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Lines(log_), (std::vector<std::string>{"attach", "self-load same handle", "detach"}));
}

TEST_F(ModulesTest, GetProcAddressFindsOnlyOwnExports) {
  HMODULE h = LoadLibraryW(Platform(kTestModule));
  ASSERT_NE(h, nullptr);
  struct Case {
    HMODULE module;
    LPCSTR name;
    DWORD error;
  } cases[] = {
      {h, "NoSuchFunction", ERROR_PROC_NOT_FOUND},
      {h, "GetLastError", ERROR_PROC_NOT_FOUND},  // exported by the platform layer it links
      {h, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1)), ERROR_PROC_NOT_FOUND},  // ordinal
      {h, nullptr, ERROR_PROC_NOT_FOUND},
      {nullptr, "TestModAdd", ERROR_MOD_NOT_FOUND},
      {reinterpret_cast<HMODULE>(&cases), "TestModAdd", ERROR_MOD_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_NE(GetProcAddress(h, QV_DLLMAIN_SYMBOL), nullptr);
  FreeLibrary(h);
  FreeLibrary(h);
}

TEST_F(ModulesTest, DataFileLoadMapsNoCode) {
  HMODULE data = LoadLibraryExW(Platform(kTestModule), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(Lines(log_).empty());  // no attach
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(data, "TestModAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetModuleHandleW(Platform(kTestModule)), nullptr);  // not a loaded module

  // Loaded for real, the module is a different one; a data-file load then shares it.
  HMODULE code = LoadLibraryW(Platform(kTestModule));
  ASSERT_NE(code, nullptr);
  EXPECT_NE(code, data);
  EXPECT_EQ(LoadLibraryExW(Platform(kTestModule), nullptr, LOAD_LIBRARY_AS_DATAFILE), code);
  EXPECT_TRUE(FreeLibrary(data));
  for (int i = 0; i < 3; ++i) FreeLibrary(code);
  EXPECT_EQ(GetModuleHandleW(Platform(kTestModule)), nullptr);
}

TEST_F(ModulesTest, FilesThatAreNoModulesAreRefused) {
  qvtest::TempDir dir;
  std::string elfHeader = qvtest::ReadFile(kTestModule).substr(0, 64);
  std::string otherMachine = elfHeader;
  otherMachine[18] = 40;  // ARM
  std::string relocatable = qvtest::ReadFile(kTestModule);
  relocatable[16] = 1;  // ET_REL
  // Cut-off modules: their segments run past the end of the file, where the loader's reads
  // would end the process.
  const std::string whole = qvtest::ReadFile(kTestModule);
  std::string segmentsPast = whole;
  segmentsPast[36] = 1;  // the program headers 4 GiB beyond where they are
  struct Case {
    const char* file;
    std::string bytes;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {"text.dll", "just some text\n", 0, ERROR_BAD_FORMAT},
      {"empty.dll", "", 0, ERROR_BAD_FORMAT},
      {"header.dll", elfHeader, 0, ERROR_BAD_FORMAT},  // sections and segments cut off
      {"arm.dll", otherMachine, 0, ERROR_BAD_FORMAT},
      {"rel.dll", relocatable, 0, ERROR_BAD_FORMAT},
      {"short.dll", whole.substr(0, qvtest::ElfSegmentsEnd(whole) - 1), 0, ERROR_BAD_FORMAT},
      {"start.dll", whole.substr(0, 4096), 0, ERROR_BAD_FORMAT},
      {"phoff.dll", segmentsPast, 0, ERROR_BAD_FORMAT},
      {"text2.dll", "MZ and more", LOAD_LIBRARY_AS_DATAFILE, ERROR_BAD_FORMAT},
  };
  for (const Case& c : cases) {
    qvtest::WriteFile(dir.File(c.file), c.bytes);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(Platform(dir.File(c.file)), nullptr, c.flags), nullptr) << c.file;
    EXPECT_EQ(GetLastError(), c.error) << c.file;
  }
  struct NameCase {
    LPCWSTR name;
    DWORD error;
  } names[] = {
      {u"", ERROR_MOD_NOT_FOUND},
      {u"NoSuchModule.dll", ERROR_MOD_NOT_FOUND},
      {u"Z:\\no\\such\\folder\\x.dll", ERROR_MOD_NOT_FOUND},
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const NameCase& n : names) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(n.name), nullptr);
    EXPECT_EQ(GetLastError(), n.error);
  }
  // A folder is no module either.
  EXPECT_EQ(LoadLibraryW(Platform(dir.Path())), nullptr);
}

// A bare file name is looked for in the current directory, then in the system directory; the
// current directory wins, and names match ignoring case.
TEST_F(ModulesTest, BareNamesSearchCurrentThenSystemDirectory) {
  qvtest::TempDir root, cwd;
  const std::string oldRoot = QvSystemRootLinux();
  const CStringW oldCwd = QvCurrentDirectory();
  QvSetSystemRoot(root.Path());
  DWORD err = 0;
  const std::string system = QvPathToLinux(QvStandardFolder(QvFolder::System), false, &err);
  ASSERT_FALSE(system.empty());
  const std::string module = qvtest::ReadFile(kTestModule);
  qvtest::WriteFile(system + "/SysOnly.DLL", module);
  qvtest::WriteFile(system + "/Both.DLL", module);
  qvtest::WriteFile(cwd.File("Both.DLL"), module);
  ASSERT_EQ(QvSetCurrentDirectory(Platform(cwd.Path())), 0u);

  struct Case {
    LPCWSTR name;
    std::string expected;  // Linux folder of the file loaded
  } cases[] = {
      {u"sysonly.dll", system},
      {u"SYSONLY", system},
      {u"both.dll", cwd.Path()},
  };
  for (const Case& c : cases) {
    HMODULE h = LoadLibraryW(c.name);
    ASSERT_NE(h, nullptr) << CStringW(c.name).ToUtf8() << " " << GetLastError();
    WCHAR path[1024];
    ASSERT_GT(GetModuleFileNameW(h, path, 1024), 0u);
    EXPECT_EQ(CStringW(path).Left(CStringW(path).ReverseFind(u'\\')), Platform(c.expected));
    FreeLibrary(h);
    FreeLibrary(h);
  }
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"Nowhere.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  QvSetCurrentDirectory(oldCwd);
  QvSetSystemRoot(oldRoot);
}

INT_PTR BuiltinHello() { return 42; }
FARPROC BuiltinLookup(LPCSTR name) {
  return std::string(name) == "Hello" ? reinterpret_cast<FARPROC>(&BuiltinHello) : nullptr;
}

TEST_F(ModulesTest, BuiltinModulesAreFoundByFileNameIgnoringCase) {
  // Registrations last for the process: a fresh name on every run.
  static int run = 0;
  CStringW name;
  name.Format(u"qvtest-builtin%d.drv", ++run);
  CStringW upper = name;
  upper.MakeUpper();
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(name), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  QvRegisterBuiltinModule(name, &BuiltinLookup);
  HMODULE h = LoadLibraryW(upper);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LoadLibraryW(name), h);
  EXPECT_EQ(GetModuleHandleW(upper), h);
  FARPROC hello = GetProcAddress(h, "Hello");
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello(), 42);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "Goodbye"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  WCHAR path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(h, path, MAX_PATH), 0u);
  EXPECT_EQ(CStringW(path).Right(name.GetLength()), name);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleHandleW(name), nullptr);
}

TEST_F(ModulesTest, GetModuleFileNameFollowsTheBufferProtocol) {
  HMODULE h = LoadLibraryW(Platform(kTestModule));
  ASSERT_NE(h, nullptr);
  const CStringW full = Platform(kTestModule);
  const DWORD len = static_cast<DWORD>(full.GetLength());
  struct Case {
    DWORD size;
    DWORD result;
    DWORD error;  // 0: last error untouched
    DWORD copied;
  } cases[] = {
      {len + 10, len, 0, len},
      {len + 1, len, 0, len},
      {len, len, ERROR_INSUFFICIENT_BUFFER, len - 1},
      {1, 1, ERROR_INSUFFICIENT_BUFFER, 0},
      {0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
  };
  for (const Case& c : cases) {
    std::vector<WCHAR> buf(len + 16, u'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(h, buf.data(), c.size), c.result) << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.size;
    if (c.size == 0) {
      EXPECT_EQ(buf[0], u'#');
      continue;
    }
    EXPECT_EQ(CStringW(buf.data()), full.Left(static_cast<int>(c.copied))) << c.size;
  }

  // Null is the program, in platform form.
  WCHAR self[1024];
  DWORD n = GetModuleFileNameW(nullptr, self, 1024);
  ASSERT_GT(n, 0u);
  char exe[4096];
  ssize_t k = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(k, 0);
  EXPECT_EQ(CStringW(self), Platform(std::string(exe, static_cast<size_t>(k))));
  EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(nullptr));
  FreeLibrary(h);
  FreeLibrary(h);
}

}  // namespace

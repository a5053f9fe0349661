// Shared test fixtures: a temporary system root, the build's driver folder, scripted platform state.
#pragma once

#include <memory>
#include <string>

#include "platform/text/String.h"

namespace qvtest {

// A fresh temporary folder, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The build's driver folder (module files) as a Linux path.
std::string DriverDir();
std::string SourceDir();
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Waits until the file exists (and holds `containing`, when not empty), woken by the changes of
// its folder rather than by polling; false when timeoutMs passed first. The bound is for a test
// that goes wrong, never a time goal.
bool WaitForFile(const std::string& path, int timeoutMs, const std::string& containing = {});
// Where the file bytes of the last segment of a 64-bit ELF object end (0 when there is no
// program header table): a module cut short of it cannot be loaded.
size_t ElfSegmentsEnd(const std::string& elf);

}  // namespace qvtest

class CDev;

namespace qvtest {

// A base device (no engine) of model "XX", as the model class would make it, not opened.
std::unique_ptr<CDev> MakeBaseDevice();

// A temporary system root holding one driver and one printer on a file: port, administered by
// "admin", who runs the test. The store is closed again when the object goes.
class TestPrinter {
 public:
  struct Options {
    std::u16string printer = u"Labels";
    std::u16string driver = u"qvLM11 test driver";
    std::u16string dataFile = u"qvLM11XX.LMD";
    std::u16string driverPath = u"qvPDLM11.DLL";
    // Installs the build's driver folder (module, engine and model files) as qvprint install
    // does, and puts the printer on the driver of this model file instead of a bare record.
    std::u16string builtModelFile;
  };
  // A printer named `printer` on the build's driver of the 203 dpi ZPL model.
  static Options BuiltDriver(std::u16string printer = u"Labels");
  TestPrinter();
  explicit TestPrinter(Options options);
  ~TestPrinter();
  TestPrinter(const TestPrinter&) = delete;
  TestPrinter& operator=(const TestPrinter&) = delete;

  bool Ok() const { return ok_; }
  const TempDir& Root() const { return root_; }
  const Options& Settings() const { return options_; }
  LPWSTR Name() { return options_.printer.data(); }
  std::string PortFile() const { return root_.File("out.prn"); }
  // Opens the printer with the given access (0: the default, use access); null on failure.
  HANDLE Open(DWORD access = 0);
  // Writes one printer-data value as an administrator would.
  bool Store(LPCWSTR value, DWORD type, const void* data, DWORD size);
  bool StoreText(LPCWSTR value, const std::u16string& text);

 private:
  TempDir root_;
  Options options_;
  bool ok_ = false;
};

}  // namespace qvtest

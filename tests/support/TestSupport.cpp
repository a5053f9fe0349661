// Shared test fixtures.
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace qvtest {

// Gives tests their files, a wait for a file to change, and a printer set up under a temporary
// root. TestPrinter sets the root, closes the store, sets the user and then installs, in that
// order; a failed setup shows in Ok(), which a test should check before using the printer. Its
// destructor resets the faults and the user and closes the store. That state belongs to the whole
// process, so two TestPrinters alive at once would disturb each other. ElfSegmentsEnd takes the
// greatest file offset plus file size among the program headers.
size_t ElfSegmentsEnd(const std::string& elf) {
  // Bytes past the end count as 0, so a file cut short can be examined without reading outside it.
  auto le = [&](size_t at, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n && at + i < elf.size(); ++i) v |= uint64_t{static_cast<uint8_t>(elf[at + i])} << (8 * i);
    return v;
  };
  if (elf.size() < 64) return 0;
  const uint64_t phoff = le(32, 8), phnum = le(56, 2);
  uint64_t end = 0;
  // A 64-bit program header is 56 bytes, with the file offset at 8 and the file size at 32: 0x1000
  // and 0x200 end at 0x1200.
  for (uint64_t i = 0; i < phnum; ++i) end = std::max(end, le(phoff + i * 56 + 8, 8) + le(phoff + i * 56 + 32, 8));
  return static_cast<size_t>(end);
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
  // path.
  std::string tmpl = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error code the removal does not throw on a file system error, which in a destructor
  // would end the program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string DriverDir() { return QV_DRIVER_DIR; }
std::string SourceDir() { return QV_SOURCE_DIR; }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as empty, the same as one without content.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool WaitForFile(const std::string& path, int timeoutMs, const std::string& containing) {
  auto there = [&] {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    return containing.empty() || ReadFile(path).find(containing) != std::string::npos;
  };
  // Non-blocking, so that the loop emptying the queue ends when no events are left.
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) throw std::runtime_error("inotify_init1 failed");
  // The folder is watched because the file may not exist yet. A bare file name has no parent here,
  // and the watch then fails.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // Watched before the first look, so that no change between the two is missed.
  const bool watched =
      inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB) >= 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool found = there();
  while (!found && watched) {
    // Worked out anew each turn, so other changes in the folder do not lengthen the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char events[4096];
    // The queue is emptied before looking again, so a change that comes after the look wakes the
    // next poll.
    while (read(fd, events, sizeof events) > 0) {
    }
    found = there();
  }
  close(fd);
  // A last look finds a file that came just as the time ran out.
  return found || there();
}

}  // namespace qvtest

#include "platform/Win.h"
#include "platform/store/Store.h"
#include "driver/Dev.h"
#include "tools/qvprint/Qvprint.h"

namespace qvtest {

std::unique_ptr<CDev> MakeBaseDevice() {
  auto model = GetModelDescriptor("XX");
  // Read before model is moved away in the next statement.
  const size_t size = static_cast<size_t>(model->nDevModeSize);
  return std::make_unique<CDev>(std::move(model), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(size));
}

TestPrinter::TestPrinter() : TestPrinter(Options()) {}

TestPrinter::Options TestPrinter::BuiltDriver(std::u16string printer) {
  Options o;
  o.printer = std::move(printer);
  o.builtModelFile = u"QVLM11XX_ZPL_TL203.LMD";
  return o;
}

TestPrinter::TestPrinter(Options options) : options_(std::move(options)) {
  QvSetSystemRoot(root_.Path());
  QvStore::Instance().Close();
  QvSetCurrentUser(u"admin");
  if (!options_.builtModelFile.empty()) {
    // A match replaces the driver name in the options, and without one the preset name stays.
    try {
      for (const SInstalledModel& m : InstallDriver(DriverDir()))
        if (QvCompareNoCase(m.modelFile.c_str(), options_.builtModelFile.c_str()) == 0) options_.driver = m.driverName;
    } catch (...) {
      // ok_ is still false here, so a failed install is seen through Ok() and not as an exception.
      return;
    }
    QvPrinterSetup p;
    p.name = options_.printer;
    p.port = CStringW::FromUtf8("file:" + PortFile()).Str();
    p.driver = options_.driver;
    p.administrators = {u"admin"};
    ok_ = QvAddPrinter(p);
    return;
  }
  QvDriverSetup d;
  d.name = options_.driver;
  d.driverPath = options_.driverPath;
  d.dataFile = options_.dataFile;
  d.configFile = u"qvPDLM11.DLL";
  QvPrinterSetup p;
  p.name = options_.printer;
  p.port = CStringW::FromUtf8("file:" + PortFile()).Str();
  p.driver = options_.driver;
  p.administrators = {u"admin"};
  // The printer is added only once its driver is registered.
  ok_ = QvAddPrinterDriver(d) && QvAddPrinter(p);
}

TestPrinter::~TestPrinter() {
  QvSpoolerResetFaults();
  QvSetCurrentUser(nullptr);
  // root_ is destroyed after this body, so the store is closed while its folder still exists.
  QvStore::Instance().Close();
}

HANDLE TestPrinter::Open(DWORD access) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  // An access of 0 passes no defaults at all. The caller closes the handle it gets.
  if (!OpenPrinterW(Name(), &h, access ? &defaults : nullptr)) return nullptr;
  return h;
}

bool TestPrinter::Store(LPCWSTR value, DWORD type, const void* data, DWORD size) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  if (!h) return false;
  const DWORD rc = SetPrinterDataW(h, const_cast<LPWSTR>(value), type,
                                   static_cast<LPBYTE>(const_cast<void*>(data)), size);
  ClosePrinter(h);
  return rc == ERROR_SUCCESS;
}

bool TestPrinter::StoreText(LPCWSTR value, const std::u16string& text) {
  // The size is in bytes and includes the NUL: "abc" gives (3 + 1) * 2 = 8.
  return Store(value, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
}

}  // namespace qvtest

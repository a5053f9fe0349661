// Tests of the spooler on a real store: buffer protocols, access rules and identities, printer
// data, forms, raw jobs on file, device and loopback TCP ports, scripted faults, the built-in
// modules and two processes writing one printer's data at once.
#include "platform/spooler/Spooler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/files/Paths.h"
#include "platform/modules/Modules.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Port.h"
#include "platform/store/Store.h"
#include "tests/support/FakePrinter.h"
#include "tests/support/LoopbackResolver.h"
#include "tests/support/TestSupport.h"

namespace {

const char16_t kPrinter[] = u"Label Printer \u00C4";
const char16_t kDriver[] = u"qv Label Driver";

std::u16string U(const std::string& s) { return CStringW::FromUtf8(s).Str(); }
LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(s); }
LPWSTR W(const std::u16string& s) { return const_cast<LPWSTR>(s.c_str()); }

// Closes a printer handle when it goes.
struct Printer {
  HANDLE h = nullptr;
  Printer() = default;
  Printer(const Printer&) = delete;
  ~Printer() {
    if (h) ClosePrinter(h);
  }
};

// A TCP listener on 127.0.0.1 that takes one connection and reads it to its end. Every wait is
// bounded, so a broken spooler fails the test instead of hanging it.
class Listener {
 public:
  explicit Listener(bool drops = false) : drops_(drops) {
    fd_ = qvtest::ListenOnLoopback(&port_, 1);
    thread_ = std::thread([this] { Serve(); });
  }
  ~Listener() {
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  uint16_t Port() const { return port_; }
  std::u16string Name() const { return U("socket://127.0.0.1:" + std::to_string(port_)); }
  // In the dropping mode: the connection is reset from now on.
  void Drop() { drop_.set_value(); }
  // Waits for the connection to end and returns what arrived.
  std::string Received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  void Serve() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return;
    int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    if (drops_) {
      drop_.get_future().wait_for(std::chrono::seconds(5));
      linger l{1, 0};  // reset the connection
      setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
      close(c);
      return;
    }
    char buf[4096];
    for (int rounds = 0; rounds < 10000; ++rounds) {
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, 5000) != 1) break;
      ssize_t n = read(c, buf, sizeof(buf));
      if (n <= 0) break;
      received_.append(buf, static_cast<size_t>(n));
    }
    close(c);
  }
  int fd_ = -1;
  uint16_t port_ = 0;
  bool drops_;
  std::promise<void> drop_;
  std::thread thread_;
  std::string received_;
};

// A loopback port where nothing listens.
uint16_t ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvSetSystemRoot(root_.Path());
    QvStore::Instance().Close();
    QvSetCurrentUser(u"admin");
    QvDriverSetup d;
    d.name = kDriver;
    d.driverPath = u"qvKMLM11.DLL";
    d.dataFile = u"qvLM11XX.PDD";
    d.configFile = u"qvPDLM11.DLL";
    d.helpFile = u"qvLM11.HLP";
    d.dependentFiles = {u"qvR_LM11.DLL", u"ABLM11XX_RZV_MODEL_2.lmd"};
    ASSERT_TRUE(QvAddPrinterDriver(d));
    ASSERT_TRUE(AddPrinter(kPrinter, FilePort()));
  }
  void TearDown() override {
    QvSpoolerResetFaults();
    QvSetDespooler(nullptr);
    QvSetCurrentUser(nullptr);
    QvStore::Instance().Close();
  }
  static BOOL AddPrinter(const std::u16string& name, const std::u16string& port) {
    QvPrinterSetup p;
    p.name = name;
    p.port = port;
    p.driver = kDriver;
    p.administrators = {u"admin"};
    return QvAddPrinter(p);
  }
  std::u16string FilePort() const { return U("file:" + root_.File("out.prn")); }
  static bool Open(Printer& p, DWORD access, const char16_t* name = kPrinter) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    return OpenPrinterW(W(name), &p.h, &defaults) != FALSE;
  }
  // Starts a spooled document (kept for the driver) on the open printer; answers its job id.
  static DWORD StartSpooled(Printer& p, const char16_t* document) {
    DOC_INFO_1W doc{W(document), nullptr, W(u"NT EMF 1.008")};
    return StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc));
  }
  // Runs one raw job with the given chunks; FALSE when any call fails.
  static BOOL PrintRaw(HANDLE h, const std::vector<std::string>& chunks, LPCWSTR output = nullptr) {
    DOC_INFO_1W doc{W(u"Doc"), const_cast<LPWSTR>(output), W(u"RAW")};
    if (!StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc))) return FALSE;
    StartPagePrinter(h);
    for (const auto& chunk : chunks) {
      DWORD written = 0;
      if (!WritePrinter(h, const_cast<char*>(chunk.data()), static_cast<DWORD>(chunk.size()), &written) ||
          written != chunk.size())
        return FALSE;
    }
    EndPagePrinter(h);
    return EndDocPrinter(h);
  }
  qvtest::TempDir root_;
};

// Every information call: a size query, a buffer one byte too small (nothing written), and the
// exact size (nothing written beyond it).
TEST_F(SpoolerTest, InformationCallsFollowTheBufferProtocol) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  using Call = std::function<BOOL(BYTE*, DWORD, DWORD*)>;
  const std::vector<std::pair<const char*, Call>> calls = {
      {"GetPrinterW 1", [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(p.h, 1, b, n, need); }},
      {"GetPrinterW 2", [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(p.h, 2, b, n, need); }},
      {"GetPrinterW 4", [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(p.h, 4, b, n, need); }},
      {"GetPrinterDriverW 1", [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(p.h, nullptr, 1, b, n, need); }},
      {"GetPrinterDriverW 2", [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(p.h, nullptr, 2, b, n, need); }},
      {"GetPrinterDriverW 3", [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(p.h, nullptr, 3, b, n, need); }},
      {"GetFormW", [&](BYTE* b, DWORD n, DWORD* need) { return GetFormW(p.h, W(u"a4"), 1, b, n, need); }},
      {"GetPrinterDriverDirectoryW",
       [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, n, need); }},
      {"EnumFormsW",
       [&](BYTE* b, DWORD n, DWORD* need) {
         DWORD count = 0;
         return EnumFormsW(p.h, 1, b, n, need, &count);
       }},
  };
  for (const auto& [what, call] : calls) {
    SCOPED_TRACE(what);
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GT(needed, 0u);
    std::vector<BYTE> buf(needed + 32, 0xCD);
    DWORD again = 0;
    EXPECT_FALSE(call(buf.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](BYTE b) { return b == 0xCD; }));
    EXPECT_TRUE(call(buf.data(), needed, &again));
    EXPECT_TRUE(std::all_of(buf.begin() + needed, buf.end(), [](BYTE b) { return b == 0xCD; }));
  }
}

TEST_F(SpoolerTest, PrinterInformationLevelTwoPacksItsTextsAndDeviceModeInTheBuffer) {
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = 8;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  std::vector<BYTE> devMode(sizeof(dm) + 8, 0x5A);
  std::memcpy(devMode.data(), &dm, sizeof(dm));
  QvPrinterSetup printerSetup;
  printerSetup.name = u"With DevMode";
  printerSetup.port = u"/dev/null";
  printerSetup.driver = kDriver;
  printerSetup.comment = u"the comment";
  printerSetup.devMode = devMode;
  ASSERT_TRUE(QvAddPrinter(printerSetup));

  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ, u"with devmode"));  // names ignore case
  DWORD needed = 0;
  GetPrinterW(p.h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(p.h, 2, buf.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  auto inside = [&](const void* ptr) {
    return ptr >= buf.data() + sizeof(PRINTER_INFO_2W) && ptr < buf.data() + buf.size();
  };
  EXPECT_EQ(info->pServerName, nullptr);
  for (LPWSTR s : {info->pPrinterName, info->pPortName, info->pDriverName, info->pComment, info->pDatatype})
    EXPECT_TRUE(inside(s));
  EXPECT_EQ(std::u16string(info->pPrinterName), u"With DevMode");
  EXPECT_EQ(std::u16string(info->pPortName), u"/dev/null");
  EXPECT_EQ(std::u16string(info->pDriverName), kDriver);
  EXPECT_EQ(std::u16string(info->pComment), u"the comment");
  EXPECT_EQ(std::u16string(info->pDatatype), u"RAW");
  EXPECT_EQ(std::u16string(info->pPrintProcessor), u"winprint");
  ASSERT_TRUE(inside(info->pDevMode));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(info->pDevMode) % 4, 0u);
  EXPECT_EQ(std::memcmp(info->pDevMode, devMode.data(), devMode.size()), 0);
  EXPECT_EQ(info->Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));

  // A printer without a device mode has none.
  Printer q;
  ASSERT_TRUE(Open(q, PRINTER_READ));
  GetPrinterW(q.h, 2, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetPrinterW(q.h, 2, buf.data(), needed, &needed));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode, nullptr);
}

TEST_F(SpoolerTest, DriverInformationGivesFullPathsAndTheDependentFileList) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  DWORD needed = 0;
  GetPrinterDriverW(p.h, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(p.h, nullptr, 3, buf.data(), needed, &needed));
  auto* d = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  const std::u16string folder = u"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\";
  EXPECT_EQ(d->cVersion, 3u);
  EXPECT_EQ(std::u16string(d->pName), kDriver);
  EXPECT_EQ(std::u16string(d->pEnvironment), u"Windows x64");
  EXPECT_EQ(std::u16string(d->pDataFile), folder + u"qvLM11XX.PDD");
  EXPECT_EQ(std::u16string(d->pConfigFile), folder + u"qvPDLM11.DLL");
  std::vector<std::u16string> deps;
  for (LPCWSTR f = d->pDependentFiles; *f; f += qv_wcslen(f) + 1) deps.push_back(f);
  EXPECT_EQ(deps, (std::vector<std::u16string>{folder + u"qvR_LM11.DLL", folder + u"ABLM11XX_RZV_MODEL_2.lmd"}));
  EXPECT_EQ(d->pMonitorName, nullptr);

  // The driver folder exists on disk for installers.
  BYTE dir[512];
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, dir, sizeof(dir), &needed));
  EXPECT_EQ(std::u16string(reinterpret_cast<LPCWSTR>(dir)), u"C:\\Windows\\System32\\spool\\DRIVERS\\x64");
  EXPECT_FALSE(QvPathToLinux(reinterpret_cast<LPCWSTR>(dir), false, nullptr).empty());

  struct Bad {
    const char16_t* env;
    DWORD level;
    DWORD error;
  } bad[] = {{u"Windows NT x86", 2, ERROR_UNKNOWN_PRINTER_DRIVER},
             {u"Windows 3.1", 2, ERROR_INVALID_ENVIRONMENT},
             {nullptr, 4, ERROR_INVALID_LEVEL}};
  for (const Bad& b : bad) {
    EXPECT_FALSE(GetPrinterDriverW(p.h, const_cast<LPWSTR>(b.env), b.level, buf.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), b.error);
  }
}

TEST_F(SpoolerTest, FullAccessOnlyForAdministratorsReadAccessForEveryone) {
  Printer admin;
  ASSERT_TRUE(Open(admin, PRINTER_ALL_ACCESS));
  QvSetCurrentUser(u"mallory");
  for (DWORD access : {static_cast<DWORD>(PRINTER_ALL_ACCESS), static_cast<DWORD>(PRINTER_ACCESS_ADMINISTER),
                       0x10000000u /* generic all */}) {
    Printer denied;
    SetLastError(0);
    EXPECT_FALSE(Open(denied, access));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(denied.h, nullptr);
  }
  Printer reader;
  ASSERT_TRUE(Open(reader, PRINTER_READ));
  EXPECT_EQ(GetPrinterDataW(reader.h, W(u"Missing"), nullptr, nullptr, 0, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // With read access printer data can be read but not changed, whatever its name.
  BYTE value[] = {'1', 0, 0, 0};
  ASSERT_EQ(SetPrinterDataW(admin.h, W(u"bHasCutter"), REG_SZ, value, 4), ERROR_SUCCESS);
  DWORD type = 0, needed = 0;
  BYTE out[8];
  EXPECT_EQ(GetPrinterDataW(reader.h, W(u"bHasCutter"), &type, out, sizeof(out), &needed), ERROR_SUCCESS);
  for (const char16_t* name : {u"bHasCutter", u"ExeFilePath", u"ExeArgs", u"SeparatorPage", u"DiagLogFileName",
                               u"DiagOutputFileName"}) {
    SCOPED_TRACE(std::string(CStringW(name).ToUtf8()));
    EXPECT_EQ(SetPrinterDataW(reader.h, W(name), REG_SZ, value, 4), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(DeletePrinterDataW(reader.h, W(name)), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(GetPrinterDataW(admin.h, W(u"ExeFilePath"), &type, out, sizeof(out), &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Changing the printer needs administer access too.
  EXPECT_FALSE(SetPrinterW(reader.h, 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Only an administrator changes the access list, which may name several users; names
  // compare exactly, as Linux user names do.
  EXPECT_FALSE(QvSetPrinterAdministrators(kPrinter, {u"mallory"}));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  QvSetCurrentUser(u"admin");
  ASSERT_TRUE(QvSetPrinterAdministrators(kPrinter, {u"admin", u"MALLORY"}));
  QvSetCurrentUser(u"mallory");
  Printer caseDiffers;
  EXPECT_FALSE(Open(caseDiffers, PRINTER_ALL_ACCESS));
  QvSetCurrentUser(u"admin");
  ASSERT_TRUE(QvSetPrinterAdministrators(kPrinter, {u"admin", u"mallory"}));
  QvSetCurrentUser(u"mallory");
  Printer granted;
  EXPECT_TRUE(Open(granted, PRINTER_ALL_ACCESS));
}

// The server's own operations need its administrator right (the user who made the store, and
// root); deleting a printer needs the printer's too. Others are refused and nothing changes.
TEST_F(SpoolerTest, OnlyAdministratorsAddDeleteAndInstall) {
  QvPrinterSetup printer;
  printer.name = u"Elsewhere";
  printer.port = U("file:" + root_.File("elsewhere.prn"));
  printer.driver = kDriver;
  QvDriverSetup driver;
  driver.name = u"Other Driver";
  driver.driverPath = u"a.dll";
  driver.dataFile = u"a.pdd";
  driver.configFile = u"a.dll";
  for (const char16_t* who : {u"mallory", u"Admin", u"ADMIN", u"root "}) {
    SCOPED_TRACE(CStringW(who).ToUtf8());
    QvSetCurrentUser(who);
    SetLastError(0);
    EXPECT_FALSE(QvDeletePrinter(kPrinter));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(QvAddPrinter(printer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(QvAddPrinterDriver(driver));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(QvDeletePrinterDriver(kDriver, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(QvSetServerAdministrators({who}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    Printer server;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    EXPECT_FALSE(OpenPrinterW(nullptr, &server.h, &defaults));
  }
  QvSetCurrentUser(u"admin");
  EXPECT_EQ(QvEnumPrinterNames(), std::vector<std::u16string>{kPrinter});
  EXPECT_EQ(QvGetPrinterAdministrators(kPrinter), std::vector<std::u16string>{u"admin"});

  // A server administrator who does not administer the printer may not delete it.
  ASSERT_TRUE(QvSetServerAdministrators({u"admin", u"operator"}));
  QvSetCurrentUser(u"operator");
  ASSERT_TRUE(QvAddPrinter(printer));
  EXPECT_FALSE(QvDeletePrinter(kPrinter));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(QvDeletePrinter(u"Elsewhere"));
  QvSetCurrentUser(u"admin");
  EXPECT_TRUE(QvDeletePrinter(kPrinter));
  EXPECT_TRUE(QvEnumPrinterNames().empty());
}

// The printer-data bracket of a driver running in the spooler for a client: reverting to the
// printer itself grants full access, impersonating the client again takes it away.
TEST_F(SpoolerTest, RevertToPrinterSelfGrantsFullAccessOnlyWhereTheSpoolerServesAClient) {
  QvSetCurrentUser(u"mallory");
  {
    // An application's thread: reverting changes nothing.
    HANDLE token = RevertToPrinterSelf();
    ASSERT_NE(token, nullptr);
    Printer p;
    EXPECT_FALSE(Open(p, PRINTER_ALL_ACCESS));
    EXPECT_TRUE(ImpersonatePrinterClient(token));
    EXPECT_FALSE(ImpersonatePrinterClient(token));  // the token is gone
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  {
    QvSpoolerClientScope serving(u"mallory");
    EXPECT_EQ(QvThreadUser(), u"mallory");
    HANDLE token = RevertToPrinterSelf();
    EXPECT_EQ(QvThreadUser(), QV_PRINTER_SELF_USER);
    Printer self;
    EXPECT_TRUE(Open(self, PRINTER_ALL_ACCESS));
    BYTE v[] = {'x', 0};
    EXPECT_EQ(SetPrinterDataW(self.h, W(u"SeparatorPage"), REG_SZ, v, 2), ERROR_SUCCESS);
    ASSERT_TRUE(ImpersonatePrinterClient(token));
    EXPECT_EQ(QvThreadUser(), u"mallory");
    Printer client;
    EXPECT_FALSE(Open(client, PRINTER_ALL_ACCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  // An exception inside the scope still gives the thread its own identity back.
  try {
    QvSpoolerClientScope serving(u"someone");
    RevertToPrinterSelf();  // never impersonated again
    throw std::runtime_error("out");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(QvThreadUser(), u"mallory");
  EXPECT_FALSE(QvThreadIsPrinterSelf());
}

TEST_F(SpoolerTest, OpenPrinterRefusesUnknownPrintersAndBadDefaults) {
  Printer p;
  EXPECT_FALSE(Open(p, PRINTER_READ, u"No Such Printer"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  PRINTER_DEFAULTSW badType{W(u"TEXT"), nullptr, PRINTER_READ};
  EXPECT_FALSE(OpenPrinterW(W(kPrinter), &p.h, &badType));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));
  DEVMODEW tiny{};
  tiny.dmSize = 10;
  PRINTER_DEFAULTSW badMode{nullptr, &tiny, PRINTER_READ};
  EXPECT_FALSE(OpenPrinterW(W(kPrinter), &p.h, &badMode));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(OpenPrinterW(W(kPrinter), nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // No defaults: use access.
  ASSERT_TRUE(OpenPrinterW(W(kPrinter), &p.h, nullptr));
  EXPECT_FALSE(SetPrinterW(p.h, 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(ClosePrinter(p.h));
  EXPECT_FALSE(ClosePrinter(p.h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  p.h = nullptr;
}

TEST_F(SpoolerTest, PrinterDataValuesAreTypedAndFollowTheirBufferProtocol) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_ALL_ACCESS));
  const char16_t text[] = u"DummyVal";
  const DWORD number = 7;
  const BYTE blob[] = {1, 2, 3, 0, 5};
  ASSERT_EQ(SetPrinterDataW(p.h, W(u"DummyData"), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text)), sizeof(text)),
            ERROR_SUCCESS);
  ASSERT_EQ(SetPrinterDataW(p.h, W(u"Count"), REG_DWORD, reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&number)), 4),
            ERROR_SUCCESS);
  ASSERT_EQ(SetPrinterDataW(p.h, W(u"Blob"), REG_BINARY, const_cast<BYTE*>(blob), sizeof(blob)), ERROR_SUCCESS);
  ASSERT_EQ(SetPrinterDataW(p.h, W(u"Empty"), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(u"")), 2),
            ERROR_SUCCESS);
  struct Case {
    const char16_t* name;
    DWORD type;
    const void* data;
    DWORD size;
  } cases[] = {{u"dummydata", REG_SZ, text, sizeof(text)},
               {u"COUNT", REG_DWORD, &number, 4},
               {u"Blob", REG_BINARY, blob, sizeof(blob)},
               {u"Empty", REG_SZ, u"", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringW(c.name).ToUtf8());
    DWORD type = 0, needed = 0;
    // A first call without a buffer announces type and size.
    EXPECT_EQ(GetPrinterDataW(p.h, W(c.name), &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(needed, c.size);
    std::vector<BYTE> buf(c.size + 4, 0xCD);
    EXPECT_EQ(GetPrinterDataW(p.h, W(c.name), &type, buf.data(), c.size - 1, &needed), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(buf[0], 0xCD);
    EXPECT_EQ(GetPrinterDataW(p.h, W(c.name), &type, buf.data(), static_cast<DWORD>(buf.size()), &needed), ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(buf.data(), c.data, c.size), 0);
  }
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(p.h, W(u"Nothing"), &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(SetPrinterDataW(p.h, W(u"Count"), REG_DWORD, const_cast<BYTE*>(blob), 2), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DeletePrinterDataW(p.h, W(u"blob")), ERROR_SUCCESS);
  EXPECT_EQ(DeletePrinterDataW(p.h, W(u"blob")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Values are listed in the order first written.
  std::vector<std::u16string> names;
  for (const auto& v : QvEnumPrinterData(kPrinter)) names.push_back(v.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"DummyData", u"Count", u"Empty"}));
  EXPECT_EQ(GetPrinterDataW(reinterpret_cast<HANDLE>(0x4444), W(u"Count"), &type, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SpoolerTest, SetPrinterWritesBackLevelTwoAndChecksIt) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_ALL_ACCESS));
  DWORD needed = 0;
  GetPrinterW(p.h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(p.h, 2, buf.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  info->Attributes |= PRINTER_ATTRIBUTE_RAW_ONLY;
  ASSERT_TRUE(SetPrinterW(p.h, 2, buf.data(), 0));

  std::vector<BYTE> again(needed + 64);
  ASSERT_TRUE(GetPrinterW(p.h, 2, again.data(), static_cast<DWORD>(again.size()), &needed));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(again.data())->Attributes,
            static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY));

  struct Bad {
    const char* what;
    std::function<void(PRINTER_INFO_2W&)> change;
    DWORD error;
  } bad[] = {
      {"port", [](PRINTER_INFO_2W& i) { i.pPortName = W(u"LPT9:"); }, ERROR_UNKNOWN_PORT},
      {"driver", [](PRINTER_INFO_2W& i) { i.pDriverName = W(u"Other Driver"); }, ERROR_UNKNOWN_PRINTER_DRIVER},
      {"name", [](PRINTER_INFO_2W& i) { i.pPrinterName = W(u"a,b"); }, ERROR_INVALID_PRINTER_NAME},
      {"datatype", [](PRINTER_INFO_2W& i) { i.pDatatype = W(u"TEXT"); }, ERROR_INVALID_DATATYPE},
      {"priority", [](PRINTER_INFO_2W& i) { i.Priority = 100; }, ERROR_INVALID_PRIORITY},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    std::vector<BYTE> copy = buf;
    b.change(*reinterpret_cast<PRINTER_INFO_2W*>(copy.data()));
    EXPECT_FALSE(SetPrinterW(p.h, 2, copy.data(), 0));
    EXPECT_EQ(GetLastError(), b.error);
  }
  // Pausing shows in the status.
  ASSERT_TRUE(SetPrinterW(p.h, 0, nullptr, PRINTER_CONTROL_PAUSE));
  ASSERT_TRUE(GetPrinterW(p.h, 2, again.data(), static_cast<DWORD>(again.size()), &needed));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(again.data())->Status, static_cast<DWORD>(PRINTER_STATUS_PAUSED));
}

TEST_F(SpoolerTest, FormsAreSharedNamedSizes) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_ALL_ACCESS));
  FORM_INFO_1W form{FORM_USER, W(u"Label 100x50"), {100000, 50000}, {2000, 2000, 98000, 48000}};
  ASSERT_TRUE(AddFormW(p.h, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_FALSE(AddFormW(p.h, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

  BYTE buf[1064];
  DWORD needed = 0;
  ASSERT_TRUE(GetFormW(p.h, W(u"LABEL 100X50"), 1, buf, sizeof(buf), &needed));
  auto* got = reinterpret_cast<FORM_INFO_1W*>(buf);
  EXPECT_EQ(std::u16string(got->pName), u"Label 100x50");
  EXPECT_EQ(got->Size.cx, 100000);
  EXPECT_EQ(got->ImageableArea.right, 98000);

  form.Size = {120000, 50000};
  ASSERT_TRUE(SetFormW(p.h, W(u"label 100x50"), 1, reinterpret_cast<LPBYTE>(&form)));
  ASSERT_TRUE(GetFormW(p.h, W(u"Label 100x50"), 1, buf, sizeof(buf), &needed));
  EXPECT_EQ(got->Size.cx, 120000);

  struct Bad {
    FORM_INFO_1W form;
    DWORD error;
  } bad[] = {
      {{FORM_USER, W(u""), {1000, 1000}, {0, 0, 1000, 1000}}, ERROR_INVALID_FORM_NAME},
      {{FORM_USER, W(u"Zero"), {0, 1000}, {0, 0, 0, 1000}}, ERROR_INVALID_FORM_SIZE},
      {{FORM_USER, W(u"Outside"), {1000, 1000}, {0, 0, 1001, 1000}}, ERROR_INVALID_FORM_SIZE},
      {{FORM_USER, W(u"Inverted"), {1000, 1000}, {500, 0, 400, 1000}}, ERROR_INVALID_FORM_SIZE},
      {{FORM_BUILTIN, W(u"Builtin"), {1000, 1000}, {0, 0, 1000, 1000}}, ERROR_INVALID_PARAMETER},
  };
  for (Bad& b : bad) {
    EXPECT_FALSE(AddFormW(p.h, 1, reinterpret_cast<LPBYTE>(&b.form)));
    EXPECT_EQ(GetLastError(), b.error);
  }
  EXPECT_FALSE(GetFormW(p.h, W(u"No Such Form"), 1, buf, sizeof(buf), &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
  // The built-in forms stay as they are.
  EXPECT_FALSE(SetFormW(p.h, W(u"A4"), 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_FALSE(DeleteFormW(p.h, W(u"Letter")));

  DWORD count = 0;
  EnumFormsW(p.h, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> all(needed);
  ASSERT_TRUE(EnumFormsW(p.h, 1, all.data(), needed, &needed, &count));
  bool listed = false;
  for (DWORD i = 0; i < count; ++i)
    listed |= std::u16string(reinterpret_cast<FORM_INFO_1W*>(all.data())[i].pName) == u"Label 100x50";
  EXPECT_TRUE(listed);
  EXPECT_GE(count, 5u);

  // Without administer access forms can be read, not changed.
  QvSetCurrentUser(u"mallory");
  Printer reader;
  ASSERT_TRUE(Open(reader, PRINTER_READ));
  EXPECT_TRUE(GetFormW(reader.h, W(u"Label 100x50"), 1, buf, sizeof(buf), &needed));
  EXPECT_FALSE(DeleteFormW(reader.h, W(u"Label 100x50")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(SpoolerTest, RawJobsAppendToAFilePortAndAreRecorded) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));  // printing needs no more than use access
  ASSERT_TRUE(PrintRaw(p.h, {"^XA", "", "^FDhello^FS", "^XZ"}));
  ASSERT_TRUE(PrintRaw(p.h, {"second"}));
  EXPECT_EQ(qvtest::ReadFile(root_.File("out.prn")), "^XA^FDhello^FS^XZsecond");
  auto jobs = QvEnumJobs(kPrinter);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].document, u"Doc");
  EXPECT_EQ(jobs[0].user, u"admin");
  EXPECT_EQ(jobs[0].bytes, 17u);
  EXPECT_EQ(jobs[0].pages, 1u);
  EXPECT_TRUE(jobs[0].status & JOB_STATUS_PRINTED);
  EXPECT_LT(jobs[0].id, jobs[1].id);
  // One job by id is the same record; an unknown id is no job.
  QvJobInfo one;
  ASSERT_TRUE(QvGetJob(jobs[1].id, one));
  EXPECT_EQ(one.id, jobs[1].id);
  EXPECT_EQ(one.printer, jobs[1].printer);
  EXPECT_EQ(one.bytes, 6u);
  EXPECT_EQ(one.status, jobs[1].status);
  EXPECT_FALSE(QvGetJob(jobs[1].id + 100, one));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The platform's level 1 record of a job: its size asked first, then the job as printed; a
  // job that is not there is refused.
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(p.h, jobs[0].id, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> record(needed);
  ASSERT_TRUE(GetJobW(p.h, jobs[0].id, 1, record.data(), needed, &needed));
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(record.data());
  EXPECT_EQ(info->JobId, jobs[0].id);
  EXPECT_EQ(std::u16string(info->pDocument), u"Doc");
  EXPECT_TRUE(info->Status & JOB_STATUS_PRINTED);
  EXPECT_EQ(info->pStatus, nullptr);
  EXPECT_FALSE(GetJobW(p.h, jobs[1].id + 100, 1, record.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetJobW(p.h, jobs[0].id, 2, record.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));

  // Outside a document nothing can be written.
  DWORD written = 99;
  char byte = 'x';
  EXPECT_FALSE(WritePrinter(p.h, &byte, 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(EndDocPrinter(p.h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
}

TEST_F(SpoolerTest, RawJobsReachALoopbackTcpPort) {
  Listener listener;
  ASSERT_TRUE(AddPrinter(u"Network", listener.Name()));
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ, u"Network"));
  std::string big(300000, 'z');  // more than a socket buffer takes at once
  ASSERT_TRUE(PrintRaw(p.h, {"^XA", big, "^XZ"}));
  EXPECT_EQ(listener.Received(), "^XA" + big + "^XZ");
}

TEST_F(SpoolerTest, UnreachablePortsFailTheJobWithAnError) {
  QvSpoolerSetPortTimeouts(2000, 2000);
  // Host names are answered on the machine: the unknown one sends no query anywhere.
  qvtest::LoopbackResolverScope resolver;
  qvtest::LoopbackResolverScope::Asked().clear();
  struct Case {
    std::u16string port;
    DWORD error;
  } cases[] = {
      {U("socket://127.0.0.1:" + std::to_string(ClosedPort())), ERROR_CONNECTION_REFUSED},
      {U("file:" + root_.File("missing/folder/out.prn")), ERROR_PATH_NOT_FOUND},
      {U(root_.File("no-such-device")), ERROR_FILE_NOT_FOUND},
      {u"socket://no-such-host.invalid", ERROR_BAD_NETPATH},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringW(c.port).ToUtf8());
    std::u16string name = u"Unreachable " + std::u16string(1, u'A' + n++);
    ASSERT_TRUE(AddPrinter(name, c.port));
    Printer p;
    ASSERT_TRUE(Open(p, PRINTER_READ, name.c_str()));
    DOC_INFO_1W doc{W(u"Doc"), nullptr, nullptr};
    SetLastError(0);
    EXPECT_EQ(StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_TRUE(QvEnumJobs(name.c_str()).empty());
  }
  // A document's output file other than the port is a port of its own; a bad one fails.
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  DOC_INFO_1W doc{W(u"Doc"), W(u"LPT1:"), nullptr};
  EXPECT_EQ(StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
  std::u16string other = U("file:" + root_.File("other.prn"));
  ASSERT_TRUE(PrintRaw(p.h, {"elsewhere"}, other.c_str()));
  EXPECT_EQ(qvtest::ReadFile(root_.File("other.prn")), "elsewhere");
  EXPECT_EQ(qvtest::LoopbackResolverScope::Asked(), (std::vector<std::string>{"127.0.0.1", "no-such-host.invalid"}));
}

// A socket port's lock is its printer's address and port, whatever name reached it.
TEST(PortLocks, EveryNameOfOneAddressTakesTheSameLock) {
  qvtest::LoopbackResolverScope resolver;
  const auto lockOf = [](const char16_t* name) {
    QvPort::Address a;
    EXPECT_TRUE(QvPort::Parse(name, a));
    std::vector<QvPort::Endpoint> endpoints;
    EXPECT_EQ(QvPort::Resolve(a, endpoints), ERROR_SUCCESS);
    return endpoints.empty() ? std::string() : QvPort::LockFileName(endpoints[0]);
  };
  EXPECT_EQ(lockOf(u"socket://127.0.0.1:9100"), "socket-127.0.0.1-9100.lock");
  EXPECT_EQ(lockOf(u"socket://127.1"), "socket-127.0.0.1-9100.lock");
  EXPECT_EQ(lockOf(u"socket://localhost:9100"), "socket-127.0.0.1-9100.lock");
  EXPECT_EQ(lockOf(u"socket://[::ffff:127.0.0.1]:9100"), "socket-127.0.0.1-9100.lock");
  EXPECT_EQ(lockOf(u"socket://[::1]:9101"), "socket-__1-9101.lock");
  EXPECT_NE(lockOf(u"socket://127.0.0.2:9100"), lockOf(u"socket://127.0.0.1:9100"));
  EXPECT_EQ(QvPort::LockFolder().rfind("/", 0), 0u);
}

// Opens the port on another thread and waits for it a bounded time: a port that hangs (on a
// FIFO under its lock's name) fails with ERROR_TIMEOUT instead of hanging the test.
std::unique_ptr<QvPort> OpenWithin(const QvPort::Address& address, const QvPort::Timeouts& timeouts, DWORD* error) {
  struct SResult {
    std::mutex lock;
    std::condition_variable done;
    bool ended = false;
    std::unique_ptr<QvPort> port;
    DWORD error = 0;
  };
  auto result = std::make_shared<SResult>();
  std::thread([result, address, timeouts] {
    DWORD e = 0;
    std::unique_ptr<QvPort> port = QvPort::Open(address, timeouts, {}, &e);
    std::lock_guard<std::mutex> g(result->lock);
    result->port = std::move(port);
    result->error = e;
    result->ended = true;
    result->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> g(result->lock);
  if (!result->done.wait_for(g, std::chrono::seconds(60), [&] { return result->ended; })) {
    *error = ERROR_TIMEOUT;
    return nullptr;
  }
  *error = result->error;
  return std::move(result->port);
}

// A file under a lock's name that the spooler did not make (one nobody may read, a link, a FIFO,
// one with a second name, another mode) is replaced by a fresh lock file, renamed over it, and
// what a link named stays as it was; a folder there, a lock folder that is a link, or another
// user's file that this user may not replace in the shared folder blocks the port, and the
// failure names it. (Other users' jobs failed as access denied, root's as a write fault, a FIFO
// hung them, and a folder was taken for a lock.)
// A lock folder of a test's own, in a folder open to its owner and readable by others, and a
// printer on the loopback address whose lock file it holds.
class PortLockFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    QvPort::SetLockFolder(folder);
    std::vector<QvPort::Endpoint> endpoints;
    ASSERT_EQ(QvPort::Resolve(address, endpoints), ERROR_SUCCESS);
    lock = folder + "/" + QvPort::LockFileName(endpoints[0]);
    timeouts.lockMs = 10000;
  }
  void TearDown() override { QvPort::SetLockFolder(""); }
  qvtest::TempDir dir;
  std::string folder = dir.File("locks");
  qvtest::FakePrinter printer;
  QvPort::Address address{QvPort::Kind::Socket, "127.0.0.1", printer.Port(), ""};
  std::string lock;
  QvPort::Timeouts timeouts;
};

TEST_F(PortLockFolder, ALockFileTheSpoolerDidNotMakeIsReplacedOrNamed) {
  DWORD error = 0;
  ASSERT_TRUE(OpenWithin(address, timeouts, &error)) << error;  // makes the folder
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01777u);

  const std::string target = dir.File("target");  // what a link names
  qvtest::WriteFile(target, "keep");
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  const auto file = [&](mode_t mode) {
    qvtest::WriteFile(lock, "");
    chmod(lock.c_str(), mode);
  };
  struct SPlant {
    const char* what;
    std::function<void()> make;
    bool replaced;
  } plants[] = {
      {"a file of mode 000", [&] { file(0); }, true},
      {"a file every user may write", [&] { file(0666); }, true},
      {"a link", [&] { symlink(target.c_str(), lock.c_str()); }, true},
      {"a FIFO", [&] { mkfifo(lock.c_str(), 0644); }, true},
      {"a file with a second name", [&] { file(0644), link(lock.c_str(), dir.File("second").c_str()); }, true},
      {"a folder", [&] { mkdir(lock.c_str(), 0755); }, true},
      {"a folder with files", [&] { mkdir(lock.c_str(), 0755), qvtest::WriteFile(lock + "/inside", "x"); }, true},
  };
  for (const SPlant& plant : plants) {
    SCOPED_TRACE(plant.what);
    std::filesystem::remove_all(lock);
    std::filesystem::remove(dir.File("second"));
    plant.make();
    std::unique_ptr<QvPort> port = OpenWithin(address, timeouts, &error);
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    if (plant.replaced) {
      ASSERT_TRUE(port) << error;
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0644u);
      EXPECT_EQ(st.st_nlink, 1u);
    } else {
      EXPECT_FALSE(port);
      EXPECT_EQ(error, QV_ERROR_PORT_LOCK_BLOCKED);
      EXPECT_EQ(QvPort::BlockingLockFile(), lock);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
  }
  EXPECT_EQ(qvtest::ReadFile(target), "keep");
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::filesystem::remove_all(lock);

  // Another user's file or folder in the shared folder, which a user who is not its owner may
  // not replace, blocks that user's job, and is named; root replaces it, and its owner does.
  if (geteuid() == 0) {
    // Runs the steps as the user "nobody" in a child: 0 when the port opened, 1 when it was
    // blocked by the lock's name, else a code of what went wrong.
    const auto asNobody = [&](const std::function<void()>& before) {
      const pid_t child = fork();
      if (child == 0) {
        DWORD e = 0;
        const bool changed = setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
                             setresuid(65534, 65534, 65534) == 0;
        if (changed && before) before();
        const bool opened = changed && QvPort::Open(address, timeouts, {}, &e) != nullptr;
        _exit(!changed ? 3 : opened ? 0 : e != QV_ERROR_PORT_LOCK_BLOCKED ? 5 : QvPort::BlockingLockFile() != lock ? 6 : 1);
      }
      int status = 0;
      waitpid(child, &status, 0);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + status;
    };
    for (const bool isFolder : {false, true}) {
      SCOPED_TRACE(isFolder ? "another user's folder" : "another user's file");
      std::filesystem::remove_all(lock);
      isFolder ? void(mkdir(lock.c_str(), 0755)) : file(0);
      EXPECT_EQ(asNobody({}), 1);
      ASSERT_EQ(lstat(lock.c_str(), &st), 0);
      EXPECT_EQ(S_ISDIR(st.st_mode), isFolder);
      EXPECT_TRUE(OpenWithin(address, timeouts, &error)) << error;  // root replaces it
      // One that user made is that user's to replace, and root's.
      std::filesystem::remove_all(lock);
      EXPECT_EQ(asNobody([&] { isFolder ? void(mkdir(lock.c_str(), 0755)) : file(0); }), 0);
      std::filesystem::remove_all(lock);
      ASSERT_EQ(asNobody([&] { isFolder ? void(mkdir(lock.c_str(), 0755)) : file(0); _exit(0); }), 0);
      EXPECT_TRUE(OpenWithin(address, timeouts, &error)) << error;
      ASSERT_EQ(lstat(lock.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
    }
    // A lock folder whose mode that user may not set (root's, open to all without the sticky bit,
    // where anyone could remove another's lock) is used by none of that user's jobs.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    const int blocked = asNobody({});
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_NE(blocked, 0);
    EXPECT_TRUE(OpenWithin(address, timeouts, &error)) << error;  // root gives it its mode
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
  }

  // A lock file replaced by another job between its open and its lock is not the one the job
  // holds: the job takes the file the name stands for.
  bool replaced = false;
  QvPort::SetLockOpenedHook([&] {
    if (replaced) return;
    replaced = true;
    const std::string fresh = lock + ".fresh";
    qvtest::WriteFile(fresh, "");
    chmod(fresh.c_str(), 0644);
    rename(fresh.c_str(), lock.c_str());
  });
  std::unique_ptr<QvPort> held = OpenWithin(address, timeouts, &error);
  QvPort::SetLockOpenedHook({});
  ASSERT_TRUE(held) << error;
  EXPECT_TRUE(replaced);
  const int named = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(named, 0);
  EXPECT_NE(flock(named, LOCK_EX | LOCK_NB), 0);  // held by the job
  close(named);
  held.reset();

  // A lock folder that is a link is used by no job: root's job puts a folder of its own in its
  // place, and what the link named stays as it was; another user's job is blocked by it.
  ASSERT_EQ(symlink(folder.c_str(), dir.File("linked").c_str()), 0);
  QvPort::SetLockFolder(dir.File("linked"));
  if (geteuid() == 0) {
    EXPECT_TRUE(OpenWithin(address, timeouts, &error)) << error;
    ASSERT_EQ(lstat(dir.File("linked").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  } else {
    EXPECT_FALSE(OpenWithin(address, timeouts, &error));
    EXPECT_EQ(error, QV_ERROR_PORT_LOCK_BLOCKED);
    EXPECT_EQ(QvPort::BlockingLockFile(), dir.File("linked"));
  }
  QvPort::SetLockFolder("");
}

// The lock folder is root's, and a lock that root's job holds is root's too: a folder another
// user made at its name (before root's first job) is replaced by root's job, and a lock file
// that user made is replaced by one of root's while root's job holds it, so that user cannot
// remove it and send a second job to the printer meanwhile (root's job took that user's folder
// and file, whose owner could remove them). Another user's job is blocked by a third user's
// folder, and takes its own and root's.
TEST_F(PortLockFolder, TheLockFolderAndAHeldLockAreRoots) {
  if (geteuid() != 0) GTEST_SKIP() << "the folder of another user needs root to make";
  ASSERT_EQ(chmod(dir.Path().c_str(), 01777), 0);
  // Runs the step as the user `uid` in a child and answers its exit code (100 and up: it died).
  const auto asUser = [](uid_t uid, const std::function<int()>& step) {
    const pid_t child = fork();
    if (child == 0) {
      const bool changed =
          setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 && setresuid(uid, uid, uid) == 0;
      _exit(changed ? step() : 99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + status;
  };
  const auto openPort = [&] {
    DWORD e = 0;
    return QvPort::Open(address, timeouts, {}, &e) ? 0 : e == QV_ERROR_PORT_LOCK_BLOCKED ? 1 : 2;
  };
  // The user makes the folder and its lock with its first job.
  ASSERT_EQ(asUser(65534, openPort), 0);
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(asUser(65533, openPort), 1) << "a third user's job takes another user's folder";
  DWORD error = 0;
  {
    std::unique_ptr<QvPort> held = OpenWithin(address, timeouts, &error);
    ASSERT_TRUE(held) << error;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
  }
  // Now a lock file of that user's in root's folder.
  std::filesystem::remove(lock);
  ASSERT_EQ(asUser(65534, openPort), 0);
  ASSERT_EQ(lstat(lock.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  std::unique_ptr<QvPort> held = OpenWithin(address, timeouts, &error);
  ASSERT_TRUE(held) << error;
  EXPECT_EQ(asUser(65534, [&] { return unlink(lock.c_str()) == 0 ? 0 : 1; }), 1) << "the held lock was removed";
  // The lock is held: the user's job waits for it and does not get it.
  timeouts.lockMs = 300;
  EXPECT_EQ(asUser(65534, [&] {
              DWORD e = 0;
              return QvPort::Open(address, timeouts, {}, &e) ? 0 : e == ERROR_TIMEOUT ? 1 : 2;
            }),
            1);
  held.reset();
  EXPECT_EQ(asUser(65534, openPort), 0);  // and takes root's lock once it is given back
  QvPort::SetLockFolder("");
}

TEST_F(SpoolerTest, APortThatGoesAwayFailsWritePrinterAndNothingIsReportedWrittenThatWasNot) {
  QvSpoolerSetPortTimeouts(2000, 2000);
  Listener listener(/*drops=*/true);
  ASSERT_TRUE(AddPrinter(u"Dropping", listener.Name()));
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ, u"Dropping"));
  DOC_INFO_1W doc{W(u"Doc"), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  listener.Drop();
  listener.Received();  // the peer has reset the connection
  std::string chunk(65536, 'q');
  BOOL ok = TRUE;
  DWORD written = 0;
  for (int i = 0; i < 200 && ok; ++i) ok = WritePrinter(p.h, chunk.data(), static_cast<DWORD>(chunk.size()), &written);
  ASSERT_FALSE(ok);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(GetLastError() == ERROR_NETNAME_DELETED || GetLastError() == ERROR_BROKEN_PIPE);
  EndDocPrinter(p.h);
  auto jobs = QvEnumJobs(u"Dropping");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].status & JOB_STATUS_ERROR);
  EXPECT_NE(jobs[0].error, 0u);
}

TEST_F(SpoolerTest, ShortWritesReportExactlyWhatThePortTook) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  DOC_INFO_1W doc{W(u"Doc"), nullptr, W(u"raw")};
  ASSERT_NE(StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  QvSpoolerShortWrites(3);
  std::string data = "0123456789";
  size_t done = 0;
  std::vector<DWORD> counts;
  while (done < data.size() && counts.size() < 20) {
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(p.h, data.data() + done, static_cast<DWORD>(data.size() - done), &written));
    counts.push_back(written);
    done += written;
  }
  EXPECT_EQ(counts, (std::vector<DWORD>{3, 3, 3, 1}));
  ASSERT_TRUE(EndDocPrinter(p.h));
  EXPECT_EQ(qvtest::ReadFile(root_.File("out.prn")), data);
}

// A port that takes only part of a write (here a file that may grow no further) fails the job,
// whatever its writer does next.
TEST_F(SpoolerTest, AShortWriteFailsTheJob) {
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  DOC_INFO_1W doc{W(u"Doc"), nullptr, W(u"RAW")};
  DWORD id = StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(id, 0u);
  struct rlimit small = saved;
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string chunk(2 << 20, 'z');
  DWORD written = 0;
  const BOOL wrote = WritePrinter(p.h, chunk.data(), static_cast<DWORD>(chunk.size()), &written);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldSignal);
  EXPECT_TRUE(wrote);
  EXPECT_EQ(written, 1u << 20);
  SetLastError(0);
  EXPECT_FALSE(EndDocPrinter(p.h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  auto jobs = QvEnumJobs(kPrinter);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].status & (JOB_STATUS_PRINTED | JOB_STATUS_ERROR), static_cast<DWORD>(JOB_STATUS_ERROR));
  EXPECT_EQ(jobs[0].error, static_cast<DWORD>(ERROR_DISK_FULL));
}

// A printer that reads every byte but keeps the connection open after the job's end has not
// ended the job as raw-port printers do: it may have stopped short of printing, and the job
// fails at the close time (it was reported printed).
TEST_F(SpoolerTest, APrinterThatKeepsTheConnectionOpenDidNotTakeTheJob) {
  QvSpoolerSetDeliveryTimeouts(300, 0);
  qvtest::FakePrinter printer(0, /*holdOpen=*/true);
  ASSERT_TRUE(AddPrinter(u"Open", U(printer.PortName())));
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ, u"Open"));
  SetLastError(0);
  EXPECT_FALSE(PrintRaw(p.h, {"^XA^FDone^FS^XZ"}));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(QV_ERROR_PRINTER_KEPT_OPEN));
  QvSpoolerSetDeliveryTimeouts(10000, 0);
  const auto jobs = QvEnumJobs(u"Open");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].status & (JOB_STATUS_PRINTED | JOB_STATUS_ERROR), static_cast<DWORD>(JOB_STATUS_ERROR));
}

// A raw document on a socket port that is aborted, or failed by its writer, resets the
// connection at once, so the printer drops what it has of it: neither waits for the printer to
// end the connection as a delivered job does.
TEST_F(SpoolerTest, AnAbortedOrFailedRawDocumentResetsItsConnection) {
  QvSpoolerSetDeliveryTimeouts(60000, 0);
  for (const bool abort : {true, false}) {
    SCOPED_TRACE(abort ? "aborted" : "failed");
    qvtest::ScriptedPrinter printer({});
    const std::u16string name = abort ? u"Aborted" : u"Failed";
    ASSERT_TRUE(AddPrinter(name.c_str(), U(printer.PortName())));
    Printer p;
    ASSERT_TRUE(Open(p, PRINTER_READ, name.c_str()));
    DOC_INFO_1W doc{W(u"Doc"), nullptr, W(u"RAW")};
    ASSERT_NE(StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(p.h, const_cast<char*>("^XA^FDpart"), 10, &written));
    std::thread ending([&] { abort ? AbortPrinter(p.h) : QvFailDocPrinter(p.h, ERROR_GEN_FAILURE); });
    EXPECT_EQ(printer.Ending(30000), "reset");
    ending.join();
  }
  QvSpoolerSetDeliveryTimeouts(10000, 0);
}

// A cancel stops a raw job whose printer takes nothing more, in the middle of its write: the
// write ends with what the port took, the job fails as cancelled, and its record says so (the
// write waited for the printer until the write timeout and the job failed as not taken).
TEST_F(SpoolerTest, ACancelStopsARawJobWhosePrinterTakesNoMore) {
  QvSpoolerSetPortTimeouts(0, 30000);
  qvtest::HeldPrinter printer(1024, 1024);
  ASSERT_TRUE(AddPrinter(u"Stalled", U(printer.PortName())));
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ, u"Stalled"));
  DOC_INFO_1W doc{W(u"Doc"), nullptr, W(u"RAW")};
  const DWORD id = StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(id, 0u);
  std::string big(16 << 20, 'c');  // far more than the buffers on the way take
  DWORD written = 0, writeError = 0;
  BOOL wrote = TRUE;
  std::thread writer([&] {
    wrote = WritePrinter(p.h, big.data(), static_cast<DWORD>(big.size()), &written);
    writeError = GetLastError();
  });
  const bool stalled = printer.WaitReceived(1024, false, 60000);
  const BOOL cancelled = QvCancelJob(u"Stalled", id);
  writer.join();
  QvSpoolerSetPortTimeouts(0, 60000);
  ASSERT_TRUE(stalled);
  EXPECT_TRUE(cancelled);
  EXPECT_LT(written, big.size());
  if (!wrote) EXPECT_EQ(writeError, static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  // Nothing more is sent, and the document fails as cancelled.
  EXPECT_FALSE(WritePrinter(p.h, big.data(), 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  EXPECT_FALSE(EndDocPrinter(p.h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  QvJobInfo job;
  ASSERT_TRUE(QvGetJob(id, job));
  EXPECT_EQ(job.status & (JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_DELETED),
            static_cast<DWORD>(JOB_STATUS_DELETED));
}

int g_waitNotices = 0;
// Counted down (once) when a job starts to wait for the port.
std::atomic<std::latch*> g_waiting{nullptr};
void CountWaitNotice(LPCWSTR) {
  ++g_waitNotices;
  if (std::latch* waiting = g_waiting.exchange(nullptr)) waiting->count_down();
}

// One job at a time per port: a second document on the same port waits for the first, says so
// once, and fails with a timeout when the first keeps the port too long; socket ports too.
TEST_F(SpoolerTest, APortServesOneJobAtATime) {
  qvtest::FakePrinter printer;
  ASSERT_TRUE(AddPrinter(u"Net", U(printer.PortName())));
  QvSpoolerSetDeliveryTimeouts(0, 200);
  QvSpoolerSetPortWaitNotice(&CountWaitNotice);
  for (const char16_t* name : {kPrinter, u"Net"}) {
    SCOPED_TRACE(CStringW(name).ToUtf8());
    g_waitNotices = 0;
    Printer first, second;
    ASSERT_TRUE(Open(first, PRINTER_READ, name));
    ASSERT_TRUE(Open(second, PRINTER_READ, name));
    DOC_INFO_1W doc{W(u"Doc"), nullptr, W(u"RAW")};
    ASSERT_NE(StartDocPrinterW(first.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    SetLastError(0);
    EXPECT_EQ(StartDocPrinterW(second.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(g_waitNotices, 1);
    // The waiting document starts as soon as the first one ends: the first ends once the second
    // waits.
    std::latch waiting(1);
    g_waiting = &waiting;
    std::thread ender([&] {
      waiting.wait();
      DWORD written = 0;
      WritePrinter(first.h, const_cast<char*>("1"), 1, &written);
      EndDocPrinter(first.h);
    });
    QvSpoolerSetDeliveryTimeouts(0, 5000);
    EXPECT_TRUE(PrintRaw(second.h, {"2"}));
    // A second document that never waited lets the first end all the same (and the order of
    // the bytes tells).
    if (std::latch* left = g_waiting.exchange(nullptr)) left->count_down();
    ender.join();
    QvSpoolerSetDeliveryTimeouts(0, 200);
  }
  EXPECT_EQ(qvtest::ReadFile(root_.File("out.prn")), "12");
  EXPECT_EQ(printer.Received(), "12");
  QvSpoolerSetPortWaitNotice(nullptr);
  QvSpoolerSetDeliveryTimeouts(0, 300000);
}

TEST_F(SpoolerTest, ScriptedFailuresFailTheNextCallsWithoutEffect) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_ALL_ACCESS));
  DOC_INFO_1W doc{W(u"Doc"), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  QvSpoolerFailNext("WritePrinter", 2, ERROR_WRITE_FAULT);
  char data[] = "abc";
  DWORD written = 77;
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(WritePrinter(p.h, data, 3, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
    EXPECT_EQ(written, 0u);
  }
  EXPECT_TRUE(WritePrinter(p.h, data, 3, &written));
  EXPECT_TRUE(EndDocPrinter(p.h));
  EXPECT_EQ(qvtest::ReadFile(root_.File("out.prn")), "abc");

  // A call that may fail for a moment succeeds on a later try, as the driver's retries expect.
  QvSpoolerFailNext("GetPrinterDriverW", 3, ERROR_BUSY);
  DWORD needed = 0;
  int attempts = 0;
  std::vector<BYTE> buf(4096);
  while (!GetPrinterDriverW(p.h, nullptr, 2, buf.data(), 4096, &needed) && attempts < 10) ++attempts;
  EXPECT_EQ(attempts, 3);
  QvSpoolerFailNext("GetPrinterDataW", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GetPrinterDataW(p.h, W(u"x"), nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST_F(SpoolerTest, AbortDropsTheDocumentAndClosingEndsIt) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  DOC_INFO_1W doc{W(u"Aborted"), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_EQ(StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);  // one document at a time
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
  ASSERT_TRUE(AbortPrinter(p.h));
  DWORD written = 0;
  EXPECT_FALSE(WritePrinter(p.h, const_cast<char*>("x"), 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));

  DOC_INFO_1W second{W(u"Closed"), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&second)), 0u);
  ASSERT_TRUE(WritePrinter(p.h, const_cast<char*>("tail"), 4, &written));
  ASSERT_TRUE(ClosePrinter(p.h));
  p.h = nullptr;
  EXPECT_EQ(qvtest::ReadFile(root_.File("out.prn")), "tail");
  auto jobs = QvEnumJobs(kPrinter);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(jobs[0].status & JOB_STATUS_DELETED);
  EXPECT_TRUE(jobs[1].status & JOB_STATUS_PRINTED);
}

// A stream written record by record goes into the store a transaction per about 64 KiB, as
// pieces of at most 16 KiB of one size each (what a despooling process holds of it at once), and
// reads back whole and in order.
TEST_F(SpoolerTest, SpoolDataIsStoredInPiecesOf16KiB) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  const DWORD id = StartSpooled(p, u"Records");
  ASSERT_NE(id, 0u);
  std::string want;
  for (int i = 0; i < 3000; ++i) {
    std::string record(1000, static_cast<char>('a' + i % 26));
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(p.h, record.data(), static_cast<DWORD>(record.size()), &written));
    ASSERT_EQ(written, record.size());
    want += record;
  }
  ASSERT_TRUE(EndDocPrinter(p.h));
  std::vector<BYTE> data;
  ASSERT_TRUE(QvReadJobData(id, data));
  EXPECT_EQ(std::string(data.begin(), data.end()), want);
  EXPECT_EQ(QvEnumJobs(kPrinter).at(0).bytes, want.size());
  std::vector<size_t> sizes;
  while (QvReadJobDataPiece(id, static_cast<DWORD>(sizes.size()), data)) sizes.push_back(data.size());
  // 45 x 66,000 bytes (5 pieces of 13,200 each), then the last 30,000 (2 of 15,000).
  ASSERT_EQ(sizes.size(), 227u);
  EXPECT_EQ(sizes.front(), 13200u);
  EXPECT_EQ(sizes.back(), 15000u);
  EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), 15000u);
}

DWORD g_despooled = 0;
BOOL RecordDespool(DWORD job) {
  g_despooled = job;
  return QvSetJobStatus(job, JOB_STATUS_PRINTED, 0);
}

TEST_F(SpoolerTest, SpooledDocumentsWaitForTheirDriverWithTheirData) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  const DWORD id = StartSpooled(p, u"Spooled");
  ASSERT_NE(id, 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(p.h, const_cast<char*>("rec1"), 4, &written));
  ASSERT_TRUE(WritePrinter(p.h, const_cast<char*>("rec2"), 4, &written));
  ASSERT_TRUE(EndDocPrinter(p.h));
  EXPECT_EQ(qvtest::ReadFile(root_.File("out.prn")), "");  // nothing went to the port
  std::vector<BYTE> data;
  ASSERT_TRUE(QvReadJobData(id, data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "rec1rec2");
  // Small writes are stored together as one piece, then the end; an unknown job is refused.
  ASSERT_TRUE(QvReadJobDataPiece(id, 0, data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "rec1rec2");
  EXPECT_FALSE(QvReadJobDataPiece(id, 1, data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  EXPECT_FALSE(QvReadJobDataPiece(id + 1000, 0, data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(QvEnumJobs(kPrinter).at(0).status, 0u);
  EXPECT_FALSE(QvDespoolJob(id));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));

  // With a despooler, a finished document goes to it at once.
  QvSetDespooler(&RecordDespool);
  DWORD id2 = StartSpooled(p, u"Spooled");
  ASSERT_TRUE(EndDocPrinter(p.h));
  EXPECT_EQ(g_despooled, id2);
  EXPECT_EQ(QvEnumJobs(kPrinter).at(1).status, static_cast<DWORD>(JOB_STATUS_PRINTED));

  DOC_INFO_1W text{W(u"Text"), nullptr, W(u"TEXT")};
  EXPECT_EQ(StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&text)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));
}

// A despooler that sends the spooled job's data as a RAW document of a record of its own on the
// printer "Second", and ends the spooled job with that document.
DWORD g_portJob = 0;
BOOL DespoolIntoSecondRecord(DWORD job) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(W(u"Second"), &h, nullptr)) return FALSE;
  DOC_INFO_1W doc{W(u"Port"), nullptr, W(u"RAW")};
  g_portJob = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  std::vector<BYTE> data;
  DWORD written = 0;
  const BOOL ok = g_portJob && QvReadJobData(job, data) &&
                  WritePrinter(h, data.data(), static_cast<DWORD>(data.size()), &written) &&
                  QvEndDespooledDocPrinter(h, job);
  ClosePrinter(h);
  return ok;
}

// A spooled job despooled into a port document of another record ends printed with it, in its
// one commit, which is the one sync of the whole print (the spooled job stayed printing, and
// nothing counted the sync that makes a printed job's end durable).
TEST_F(SpoolerTest, ADespooledJobEndsPrintedWithTheDocumentThatTookIt) {
  ASSERT_TRUE(AddPrinter(u"Second", U("file:" + root_.File("second.prn"))));
  QvSetDespooler(&DespoolIntoSecondRecord);
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  const int64_t syncs = QvStore::Instance().DurableSyncs();
  const DWORD spooled = StartSpooled(p, u"Spooled");
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(p.h, const_cast<char*>("records"), 7, &written));
  ASSERT_TRUE(EndDocPrinter(p.h));
  EXPECT_EQ(QvStore::Instance().DurableSyncs() - syncs, 1);
  ASSERT_NE(g_portJob, 0u);
  ASSERT_NE(g_portJob, spooled);
  EXPECT_EQ(qvtest::ReadFile(root_.File("second.prn")), "records");
  for (const DWORD id : {spooled, g_portJob}) {
    QvJobInfo job;
    ASSERT_TRUE(QvGetJob(id, job));
    EXPECT_TRUE(job.status & JOB_STATUS_PRINTED) << id << ": " << job.status;
  }
}

// A printed job's spool data goes, unless its printer keeps printed jobs; a failed job's goes
// too. The records stay.
TEST_F(SpoolerTest, PrintedJobsLoseTheirDataUnlessThePrinterKeepsThem) {
  QvSetDespooler(&RecordDespool);
  auto spool = [&](const char16_t* printer) {
    Printer p;
    EXPECT_TRUE(Open(p, PRINTER_READ, printer));
    DOC_INFO_1W doc{W(u"Spooled"), nullptr, W(u"NT EMF 1.008")};
    DWORD id = StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc));
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(p.h, const_cast<char*>("records"), 7, &written));
    EXPECT_TRUE(EndDocPrinter(p.h));
    return id;
  };
  std::vector<BYTE> data;
  const DWORD printed = spool(kPrinter);
  EXPECT_EQ(QvEnumJobs(kPrinter).at(0).status, static_cast<DWORD>(JOB_STATUS_PRINTED));
  EXPECT_FALSE(QvReadJobDataPiece(printed, 0, data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));

  QvPrinterSetup keeping;
  keeping.name = u"Keeping";
  keeping.port = FilePort();
  keeping.driver = kDriver;
  keeping.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
  ASSERT_TRUE(QvAddPrinter(keeping));
  const DWORD kept = spool(u"Keeping");
  ASSERT_TRUE(QvReadJobDataPiece(kept, 0, data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "records");
  // Even there a failed job keeps nothing.
  ASSERT_TRUE(QvSetJobStatus(kept, JOB_STATUS_ERROR, ERROR_WRITE_FAULT));
  EXPECT_FALSE(QvReadJobDataPiece(kept, 0, data));
}

// A printer keeps the records of its last N ended jobs (100 unless its administrator sets
// another number); a job that has not ended always stays, and a record that goes takes the spool
// data it kept with it. Each printer counts its own.
TEST_F(SpoolerTest, APrinterKeepsTheRecordsOfItsLastEndedJobs) {
  EXPECT_EQ(QvGetJobHistory(kPrinter), kQvDefaultJobHistory);
  EXPECT_EQ(QvGetJobHistory(u"Nobody"), 0u);
  struct SRefusal {
    const char16_t* user;
    const char16_t* printer;
    DWORD count, error;
  } refusals[] = {{u"clerk", kPrinter, 3, ERROR_ACCESS_DENIED},
                  {u"admin", kPrinter, 0, ERROR_INVALID_PARAMETER},
                  {u"admin", kPrinter, kQvMaxJobHistory + 1, ERROR_INVALID_PARAMETER},
                  {u"admin", u"Nobody", 3, ERROR_INVALID_PRINTER_NAME}};
  for (const SRefusal& r : refusals) {
    QvSetCurrentUser(r.user);
    EXPECT_FALSE(QvSetJobHistory(r.printer, r.count));
    EXPECT_EQ(GetLastError(), r.error);
  }
  QvSetCurrentUser(u"admin");
  EXPECT_EQ(QvGetJobHistory(kPrinter), kQvDefaultJobHistory);
  ASSERT_TRUE(QvSetJobHistory(kPrinter, 3));
  QvPrinterSetup keeping;
  keeping.name = u"Keeping";
  keeping.port = FilePort();
  keeping.driver = kDriver;
  keeping.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
  keeping.administrators = {u"admin"};
  ASSERT_TRUE(QvAddPrinter(keeping));

  Printer waiting, p, k;
  ASSERT_TRUE(Open(waiting, PRINTER_READ));
  ASSERT_TRUE(Open(p, PRINTER_READ));
  ASSERT_TRUE(Open(k, PRINTER_READ, u"Keeping"));
  const DWORD open = StartSpooled(waiting, u"Waits");  // no despooler: it waits, never ends
  ASSERT_TRUE(EndDocPrinter(waiting.h));
  std::vector<DWORD> ended;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(PrintRaw(p.h, {"job"}));
    ended.push_back(QvEnumJobs(kPrinter).back().id);
  }
  ASSERT_TRUE(PrintRaw(k.h, {"kept"}));
  const auto ids = [](const char16_t* printer) {
    std::vector<DWORD> out;
    for (const QvJobInfo& j : QvEnumJobs(printer)) out.push_back(j.id);
    return out;
  };
  EXPECT_EQ(ids(kPrinter), (std::vector<DWORD>{open, ended[2], ended[3], ended[4]}));
  EXPECT_EQ(ids(u"Keeping").size(), 1u);

  // A lower bound applies at once; a kept printed job's data goes with its record.
  QvSetDespooler(&RecordDespool);
  const DWORD first = StartSpooled(k, u"Kept");
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(k.h, const_cast<char*>("records"), 7, &written));
  ASSERT_TRUE(EndDocPrinter(k.h));
  std::vector<BYTE> data;
  ASSERT_TRUE(QvReadJobDataPiece(first, 0, data));
  ASSERT_TRUE(QvSetJobHistory(u"Keeping", 1));
  const DWORD second = StartSpooled(k, u"Kept");
  ASSERT_TRUE(EndDocPrinter(k.h));
  EXPECT_EQ(ids(u"Keeping"), std::vector<DWORD>{second});
  EXPECT_FALSE(QvReadJobDataPiece(first, 0, data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(QvSetJobHistory(kPrinter, 1));
  EXPECT_EQ(ids(kPrinter), (std::vector<DWORD>{open, ended[4]}));
}

// The queries of a print find their rows through indexes: with thousands of ended job records
// in the store (old ones of a printer that keeps them all), a raw and a spooled job from the
// start of a process to their end step through no table.
TEST_F(SpoolerTest, APrintStepsThroughNoTableOfJobRecords) {
  ASSERT_TRUE(QvSetJobHistory(kPrinter, kQvMaxJobHistory));
  QvStore::Instance().Write([](QvStore& s) {
    s.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
           "INSERT INTO jobs(printer, document, user, datatype, output, status, submitted) "
           "SELECT (SELECT id FROM printers LIMIT 1), x'', x'', x'', x'', 128, 0 FROM n");
  });
  QvStore::Instance().Close();
  QvSetSystemRoot(root_.File("elsewhere"));  // a new start, which looks for jobs left behind
  QvEnumJobs(nullptr);
  QvSetSystemRoot(root_.Path());
  QvSetDespooler(&RecordDespool);
  const int64_t before = QvStore::Instance().FullScanSteps();
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  ASSERT_TRUE(PrintRaw(p.h, {"raw"}));
  const DWORD spooled = StartSpooled(p, u"Spooled");
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(p.h, const_cast<char*>("records"), 7, &written));
  ASSERT_TRUE(EndDocPrinter(p.h));
  QvJobInfo job;
  ASSERT_TRUE(QvGetJob(spooled, job));
  EXPECT_EQ(job.status, static_cast<DWORD>(JOB_STATUS_PRINTED));
  EXPECT_LT(QvStore::Instance().FullScanSteps() - before, 100);
}

// A job that has not ended can be cancelled by its user or the printer's administrators, never
// by another user; an ended or unknown job cannot.
TEST_F(SpoolerTest, CancelEndsAWaitingJobForItsUserOrAnAdministrator) {
  QvSetCurrentUser(u"clerk");
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  DOC_INFO_1W doc{W(u"Waiting"), nullptr, W(u"NT EMF 1.008")};
  DWORD first = StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc));
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(p.h, const_cast<char*>("data"), 4, &written));
  ASSERT_TRUE(EndDocPrinter(p.h));
  DWORD second = StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_TRUE(EndDocPrinter(p.h));

  QvSetCurrentUser(u"mallory");
  EXPECT_FALSE(QvCancelJob(kPrinter, first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  QvSetCurrentUser(u"clerk");
  EXPECT_FALSE(QvCancelJob(u"Other", first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(QvCancelJob(kPrinter, first));
  std::vector<BYTE> data;
  EXPECT_FALSE(QvReadJobDataPiece(first, 0, data));
  EXPECT_FALSE(QvCancelJob(kPrinter, first));  // it has ended
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  QvSetCurrentUser(u"admin");
  EXPECT_TRUE(QvCancelJob(kPrinter, second));
  // The run the cancel interrupted ends with a failure of its own: the job stays cancelled.
  EXPECT_TRUE(QvSetJobStatus(second, JOB_STATUS_ERROR, ERROR_NETNAME_DELETED));
  for (const QvJobInfo& j : QvEnumJobs(kPrinter)) {
    EXPECT_TRUE(j.status & JOB_STATUS_DELETED) << j.id;
    EXPECT_FALSE(j.status & JOB_STATUS_ERROR) << j.id;
    EXPECT_EQ(j.error, 0u) << j.id;
  }
}

// A process killed in the middle of a job leaves it waiting or printing: the next start finds
// it without a living owner, ends it as failed and drops its data. Jobs of living processes
// stay as they are.
TEST_F(SpoolerTest, JobsOfAKilledProcessEndAsFailedAtTheNextStart) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  QvStore::Instance().Close();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Printer p;
    DOC_INFO_1W doc{W(u"Left behind"), nullptr, W(u"NT EMF 1.008")};
    DWORD written = 0;
    bool ok = Open(p, PRINTER_READ) && StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc)) &&
              WritePrinter(p.h, const_cast<char*>("half"), 4, &written);
    char c = ok ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    for (;;) pause();  // killed here, in the middle of its job
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_EQ(c, 'y');
  // A job of this living process, open at the same time, is no stale job.
  Printer mine;
  ASSERT_TRUE(Open(mine, PRINTER_READ));
  DOC_INFO_1W doc{W(u"Mine"), nullptr, W(u"NT EMF 1.008")};
  ASSERT_NE(StartDocPrinterW(mine.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  QvStore::Instance().Close();
  QvSetSystemRoot(root_.File("elsewhere"));  // a new start: another root, then this one again
  QvEnumJobs(nullptr);
  QvSetSystemRoot(root_.Path());
  auto jobs = QvEnumJobs(kPrinter);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].document, u"Left behind");
  EXPECT_EQ(jobs[0].status, static_cast<DWORD>(JOB_STATUS_ERROR));
  EXPECT_EQ(jobs[0].error, static_cast<DWORD>(ERROR_PROCESS_ABORTED));
  std::vector<BYTE> data;
  EXPECT_FALSE(QvReadJobDataPiece(jobs[0].id, 0, data));
  EXPECT_EQ(jobs[1].status & JOB_STATUS_ERROR, 0u);
  EXPECT_TRUE(EndDocPrinter(mine.h));
}

TEST_F(SpoolerTest, HandlesOfADeletedPrinterFail) {
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_ALL_ACCESS));
  ASSERT_TRUE(QvDeletePrinter(kPrinter));
  DWORD needed = 0, type = 0;
  for (DWORD level : {1, 2, 4}) {
    EXPECT_FALSE(GetPrinterW(p.h, level, nullptr, 0, &needed)) << level;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED)) << level;
  }
  EXPECT_EQ(GetPrinterDataW(p.h, W(u"x"), &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  BYTE v[] = {'1', 0};
  EXPECT_EQ(SetPrinterDataW(p.h, W(u"x"), REG_SZ, v, 2), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  EXPECT_TRUE(QvEnumPrinterNames().empty());
}

TEST_F(SpoolerTest, InstallationRefusesBadRecords) {
  struct Case {
    std::u16string name, port, driver;
    DWORD error;
  } cases[] = {
      {kPrinter, u"/dev/null", kDriver, ERROR_PRINTER_ALREADY_EXISTS},
      {u"LABEL PRINTER \u00E4", u"/dev/null", kDriver, ERROR_PRINTER_ALREADY_EXISTS},
      {u"", u"/dev/null", kDriver, ERROR_INVALID_PRINTER_NAME},
      {u"Back\\slash", u"/dev/null", kDriver, ERROR_INVALID_PRINTER_NAME},
      {u"Fine", u"COM1:", kDriver, ERROR_UNKNOWN_PORT},
      {u"Fine", u"/dev/null", u"No Driver", ERROR_UNKNOWN_PRINTER_DRIVER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringW(c.name).ToUtf8());
    QvPrinterSetup p;
    p.name = c.name;
    p.port = c.port;
    p.driver = c.driver;
    EXPECT_FALSE(QvAddPrinter(p));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(QvDeletePrinterDriver(kDriver, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DRIVER_IN_USE));
}

TEST_F(SpoolerTest, PortNames) {
  struct Case {
    const char16_t* name;
    bool valid;
    QvPort::Kind kind;
    const char* host;
    uint16_t port;
    const char* path;
  } cases[] = {
      {u"socket://printer.local", true, QvPort::Kind::Socket, "printer.local", 9100, ""},
      {u"SOCKET://10.0.0.5:6101/", true, QvPort::Kind::Socket, "10.0.0.5", 6101, ""},
      {u"socket://[::1]:9200", true, QvPort::Kind::Socket, "::1", 9200, ""},
      {u"file:/tmp/a b.prn", true, QvPort::Kind::File, "", 0, "/tmp/a b.prn"},
      {u"file:///tmp/x", true, QvPort::Kind::File, "", 0, "/tmp/x"},
      {u"/dev/usb/lp0", true, QvPort::Kind::Device, "", 0, "/dev/usb/lp0"},
      {u"socket://", false},
      {u"socket://host:", false},
      {u"socket://host:0", false},
      {u"socket://host:65536", false},
      {u"socket://host:12x", false},
      {u"socket://ho st", false},
      {u"socket://[::1", false},
      {u"file:relative.prn", false},
      {u"file:/tmp/", false},
      {u"LPT1:", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringW(c.name).ToUtf8());
    QvPort::Address a;
    ASSERT_EQ(QvPort::Parse(c.name, a), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.port, c.port);
    EXPECT_EQ(a.path, c.path);
  }
  std::u16string surrogate = u"/dev/x";
  surrogate += static_cast<char16_t>(0xD800);
  QvPort::Address a;
  EXPECT_FALSE(QvPort::Parse(surrogate, a));
}

TEST_F(SpoolerTest, BuiltInModulesExportTheSpoolerByName) {
  HMODULE app = LoadLibraryW(u"winspool.drv");
  HMODULE spl = LoadLibraryW(u"SPOOLSS.DLL");
  ASSERT_NE(app, nullptr);
  ASSERT_NE(spl, nullptr);
  for (HMODULE m : {app, spl}) {
    EXPECT_EQ(GetProcAddress(m, "OpenPrinterW"), reinterpret_cast<FARPROC>(&OpenPrinterW));
    EXPECT_EQ(GetProcAddress(m, "WritePrinter"), reinterpret_cast<FARPROC>(&WritePrinter));
    EXPECT_EQ(GetProcAddress(m, "GetPrinterDataW"), reinterpret_cast<FARPROC>(&GetPrinterDataW));
    EXPECT_EQ(GetProcAddress(m, "openprinterw"), nullptr);
  }
  // The identity functions live on the spooler side only.
  EXPECT_EQ(GetProcAddress(app, "RevertToPrinterSelf"), nullptr);
  EXPECT_EQ(GetProcAddress(spl, "RevertToPrinterSelf"), reinterpret_cast<FARPROC>(&RevertToPrinterSelf));
  EXPECT_EQ(GetProcAddress(spl, "ImpersonatePrinterClient"), reinterpret_cast<FARPROC>(&ImpersonatePrinterClient));
  FreeLibrary(app);
  FreeLibrary(spl);
}

// Two processes write the same printer-data values at once: every read sees one whole value,
// and no write is lost.
TEST_F(SpoolerTest, TwoProcessesWriteTheSamePrinterDataConcurrently) {
  constexpr int kRounds = 60;
  constexpr size_t kSize = 48 * 1024;
  auto child = [&](BYTE fill) -> int {
    Printer p;
    if (!Open(p, PRINTER_ALL_ACCESS)) return 3;
    std::vector<BYTE> mine(kSize, fill);
    std::vector<BYTE> seen(kSize);
    for (int i = 0; i < kRounds; ++i) {
      if (SetPrinterDataW(p.h, W(u"Shared"), REG_BINARY, mine.data(), kSize) != ERROR_SUCCESS) return 4;
      DWORD type = 0, needed = 0;
      if (GetPrinterDataW(p.h, W(u"Shared"), &type, seen.data(), kSize, &needed) != ERROR_SUCCESS) return 5;
      if (needed != kSize || std::count(seen.begin(), seen.end(), seen[0]) != static_cast<long>(kSize)) return 6;
      std::u16string own = u"Round" + std::u16string(1, static_cast<char16_t>(u'A' + fill - 1));
      DWORD round = static_cast<DWORD>(i + 1);
      if (SetPrinterDataW(p.h, W(own), REG_DWORD, reinterpret_cast<BYTE*>(&round), 4) != ERROR_SUCCESS) return 7;
    }
    return 0;
  };
  pid_t pids[2];
  for (int k = 0; k < 2; ++k) {
    pids[k] = fork();
    ASSERT_GE(pids[k], 0);
    if (pids[k] == 0) {
      int rc = 8;
      try {
        rc = child(static_cast<BYTE>(k + 1));
      } catch (...) {
      }
      _exit(rc);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  Printer p;
  ASSERT_TRUE(Open(p, PRINTER_READ));
  std::vector<BYTE> last(kSize);
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(p.h, W(u"Shared"), &type, last.data(), kSize, &needed), ERROR_SUCCESS);
  EXPECT_TRUE(last[0] == 1 || last[0] == 2);
  EXPECT_EQ(std::count(last.begin(), last.end(), last[0]), static_cast<long>(kSize));
  for (const char16_t* name : {u"RoundA", u"RoundB"}) {
    DWORD round = 0;
    ASSERT_EQ(GetPrinterDataW(p.h, W(name), &type, reinterpret_cast<BYTE*>(&round), 4, &needed), ERROR_SUCCESS);
    EXPECT_EQ(round, static_cast<DWORD>(kRounds));
  }
}

}  // namespace

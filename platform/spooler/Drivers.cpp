// Printer drivers: their records, the driver information of a printer and the driver folder.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/files/Paths.h"
#include "platform/spooler/DriverCalls.h"
#include "platform/spooler/InfoPacker.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/Spooler.h"

namespace {

// Keeps the installed printer drivers as rows of the store's drivers table and answers questions
// about them. A row is keyed by the folded driver name and the folded environment, and each public
// function first resolves the environment through FindEnvironment. Installing makes the version
// folder, stores full paths and, when a row was replaced, has the new driver upgrade its printers.
// GetPrinterDriverW goes from handle to printer row to driver row, and QvDriverModule depends on
// its level 2 answer to find the module to load. Store callbacks hand error codes out, and the
// last error is set after the store call ends.
struct Environment {
  const char16_t* name;
  const char16_t* folder;
};
// The first text is the name callers pass, the second the folder below DRIVERS: Windows NT x86 has
// its files in W32X86.
const Environment kEnvironments[] = {
    {u"Windows x64", u"x64"},
    {u"Windows NT x86", u"W32X86"},
    {u"Windows IA64", u"IA64"},
    {u"Windows ARM64", u"ARM64"},
};
const char16_t kThisEnvironment[] = u"Windows x64";

// The environment's record; null for a name the spooler does not know.
const Environment* FindEnvironment(std::u16string_view name) {
  // An empty name means this machine's own environment. The result points into the static table,
  // so it stays valid and callers can use its spelling in place of their own.
  if (name.empty()) name = kThisEnvironment;
  for (const auto& e : kEnvironments)
    if (QvStoreFold(e.name) == QvStoreFold(name)) return &e;
  return nullptr;
}

std::u16string DriverFolder(const Environment& env) {
  return std::u16string(u"C:\\Windows\\System32\\spool\\DRIVERS\\") + env.folder;
}

// Makes the driver folder (and its version folder) exist on disk, so installers can copy into it.
void MakeFolder(const std::u16string& folder) {
  std::string path = QvPathToLinux(folder.c_str(), true, nullptr);
  if (path.empty()) return;
  // Makes each parent in turn, since mkdir creates one level only. Starting at 1 skips the leading
  // slash: /a/b makes /a, then /a/b. Results are not looked at, as folders that already exist make
  // mkdir fail.
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

bool IsFullPath(std::u16string_view p) {
  // Full means a drive letter with a slash after the colon, or a leading double backslash. C:x.dll
  // and \x.dll do not count and would be placed below the version folder.
  return (p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/')) || (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\');
}

std::u16string FullDriverFile(const std::u16string& versionFolder, const std::u16string& name) {
  // An empty name stays empty, so an optional file that was not given is not turned into the path
  // of the folder.
  if (name.empty() || IsFullPath(name)) return name;
  return versionFolder + u"\\" + name;
}

// Each name is followed by one NUL and no extra NUL closes the list: a and bc become five
// characters, ten bytes. QvDecodeNameList reads this form back.
std::vector<BYTE> EncodeList(const std::vector<std::u16string>& names) {
  std::u16string joined;
  for (const auto& n : names) {
    joined += n;
    joined += u'\0';
  }
  const BYTE* p = reinterpret_cast<const BYTE*>(joined.data());
  return std::vector<BYTE>(p, p + joined.size() * sizeof(char16_t));
}

}  // namespace

// The names of a stored list; stops at an empty name, ignores a part without its NUL.
std::vector<std::u16string> QvDecodeNameList(const std::u16string& joined) {
  std::vector<std::u16string> names;
  size_t start = 0;
  while (start < joined.size()) {
    size_t end = joined.find(u'\0', start);
    // For a, NUL, bc, NUL this yields a and bc; without the last NUL it yields a alone. An empty
    // name would hide those after it, which is why QvAddPrinterDriver refuses empty dependent
    // files.
    if (end == std::u16string::npos || end == start) break;
    names.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

namespace {

// One row of the drivers table, with the dependent files already split into names.
struct DriverRow {
  std::u16string name, environment, driverPath, dataFile, configFile, helpFile, monitor, defaultDatatype;
  std::vector<std::u16string> dependentFiles;
  DWORD version = 0;
};

// Both keys are folded here, so callers pass names as they have them. On false, d is left
// untouched.
bool LoadDriver(QvStore& s, std::u16string_view name, std::u16string_view environment, DriverRow& d) {
  auto q = s.Prepare(
      "SELECT name, environment, version, driver_path, data_file, config_file, help_file, dependent_files, monitor, "
      "default_datatype FROM drivers WHERE folded=?1 AND env_folded=?2");
  q.Bind(1, QvStoreFold(name)).Bind(2, QvStoreFold(environment));
  if (!q.Step()) return false;
  d.name = q.Text(0);
  d.environment = q.Text(1);
  d.version = static_cast<DWORD>(q.Int(2));
  d.driverPath = q.Text(3);
  d.dataFile = q.Text(4);
  d.configFile = q.Text(5);
  d.helpFile = q.Text(6);
  d.dependentFiles = QvDecodeNameList(q.Text(7));
  d.monitor = q.Text(8);
  d.defaultDatatype = q.Text(9);
  return true;
}

// The printers that use the driver, by name.
std::vector<std::u16string> PrintersOfDriver(const std::u16string& driver) {
  return QvStore::Instance().Read([&](QvStore& s) {
    std::vector<std::u16string> names;
    auto q = s.Prepare("SELECT name, driver FROM printers ORDER BY id");
    while (q.Step())
      if (QvStoreFold(q.Text(1)) == QvStoreFold(driver)) names.push_back(q.Text(0));
    return names;
  });
}

}  // namespace

BOOL QvAddPrinterDriver(const QvDriverSetup& d) {
  // Both are filled inside the store callback and read after the guarded call, when the upgrades
  // run.
  bool replaced = false;
  std::u16string oldFolder;
  const BOOL added = QvGuardedCall("QvAddPrinterDriver", FALSE, [&]() -> BOOL {
    const Environment* env = FindEnvironment(d.environment);
    if (!env) {
      SetLastError(ERROR_INVALID_ENVIRONMENT);
      return FALSE;
    }
    // A version of at most 3 also keeps the folder name a single digit, since it is built as u'0'
    // + version.
    bool ok = !d.name.empty() && d.name.size() <= 256 && !d.driverPath.empty() && !d.dataFile.empty() &&
              !d.configFile.empty() && d.version <= 3;
    for (const auto* t : {&d.driverPath, &d.dataFile, &d.configFile, &d.helpFile, &d.monitorName, &d.defaultDataType})
      ok = ok && t->size() <= kQvMaxSpoolerText && t->find(u'\0') == std::u16string::npos;
    for (const auto& f : d.dependentFiles) ok = ok && !f.empty() && f.size() <= kQvMaxSpoolerText && f.find(u'\0') == std::u16string::npos;
    if (!ok) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Installing a driver is the server administrator's: nothing is made for anyone else.
    if (!QvStore::Instance().Read([](QvStore& s) { return QvIsServerAdministrator(s); })) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // Version 3 for Windows x64 gives C:\Windows\System32\spool\DRIVERS\x64\3 here.
    std::u16string versionFolder = DriverFolder(*env) + u"\\" + std::u16string(1, static_cast<char16_t>(u'0' + d.version));
    MakeFolder(versionFolder);
    std::vector<std::u16string> deps;
    for (const auto& f : d.dependentFiles) deps.push_back(FullDriverFile(versionFolder, f));
    std::vector<BYTE> list = EncodeList(deps);
    QvStore::Instance().Write([&](QvStore& s) {
      DriverRow old;
      // Looked up before the insert, because afterwards a row exists in either case and a
      // replacement could not be told from a new driver.
      if (LoadDriver(s, d.name, env->name, old)) {
        replaced = true;
        oldFolder = versionFolder;
      }
      // A conflict on the folded keys updates the existing row, so reinstalling under another
      // spelling of the same folded name adds no second row but takes over the new spelling.
      auto q = s.Prepare(
          "INSERT INTO drivers(name, folded, environment, env_folded, version, driver_path, data_file, config_file, "
          "help_file, dependent_files, monitor, default_datatype) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12) "
          "ON CONFLICT(folded, env_folded) DO UPDATE SET name=excluded.name, version=excluded.version, "
          "driver_path=excluded.driver_path, data_file=excluded.data_file, config_file=excluded.config_file, "
          "help_file=excluded.help_file, dependent_files=excluded.dependent_files, monitor=excluded.monitor, "
          "default_datatype=excluded.default_datatype");
      q.Bind(1, d.name).Bind(2, QvStoreFold(d.name)).Bind(3, std::u16string_view(env->name));
      q.Bind(4, QvStoreFold(env->name)).Bind(5, d.version);
      q.Bind(6, FullDriverFile(versionFolder, d.driverPath)).Bind(7, FullDriverFile(versionFolder, d.dataFile));
      q.Bind(8, FullDriverFile(versionFolder, d.configFile)).Bind(9, FullDriverFile(versionFolder, d.helpFile));
      // Stored as a blob with its byte length, since the list contains NULs.
      q.BindBlob(10, list.data(), list.size()).Bind(11, d.monitorName).Bind(12, d.defaultDataType);
      q.Run();
    });
    return TRUE;
  });
  // The printers of a replaced driver are upgraded by the new one; a driver that cannot be loaded
  // or refuses leaves the printer's settings as they were (the installation stands).
  if (added && replaced) {
    // The upgrades change the last error on failure, so the value left by the installation is put
    // back after them. They start after the write has ended, because each opens its printer and
    // reads the store again.
    const DWORD error = GetLastError();
    for (const std::u16string& printer : PrintersOfDriver(d.name)) QvUpgradePrinter(printer.c_str(), oldFolder.c_str());
    SetLastError(error);
  }
  return added;
}

BOOL QvDeletePrinterDriver(LPCWSTR name, LPCWSTR environment) {
  return QvGuardedCall("QvDeletePrinterDriver", FALSE, [&]() -> BOOL {
    const Environment* env = FindEnvironment(QvText(environment));
    if (!env) {
      SetLastError(ERROR_INVALID_ENVIRONMENT);
      return FALSE;
    }
    DWORD error = QvStore::Instance().Write([&](QvStore& s) -> DWORD {
      if (!QvIsServerAdministrator(s)) return ERROR_ACCESS_DENIED;
      // Printers name their driver as it was given; compare the folded forms.
      auto all = s.Prepare("SELECT driver FROM printers");
      while (all.Step())
        if (QvStoreFold(all.Text(0)) == QvStoreFold(QvText(name))) return ERROR_PRINTER_DRIVER_IN_USE;
      s.Prepare("DELETE FROM drivers WHERE folded=?1 AND env_folded=?2")
          .Bind(1, QvStoreFold(QvText(name)))
          .Bind(2, QvStoreFold(env->name))
          .Run();
      // No deleted row means that the driver was not installed for this environment. Only the row
      // goes; the driver's files stay on disk.
      return s.Changes() ? ERROR_SUCCESS : ERROR_UNKNOWN_PRINTER_DRIVER;
    });
    if (error) {
      SetLastError(error);
      return FALSE;
    }
    return TRUE;
  });
}

BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  return QvGuardedCall("GetPrinterDriverW", FALSE, [&]() -> BOOL {
    // The printer is resolved before the other arguments are checked, so a bad handle is reported
    // ahead of a bad level or environment.
    auto h = QvPrinterFromHandle(hPrinter, false);
    if (!h) return FALSE;
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Level < 1 || Level > 3) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    const Environment* env = FindEnvironment(QvText(pEnvironment));
    if (!env) {
      SetLastError(ERROR_INVALID_ENVIRONMENT);
      return FALSE;
    }
    DriverRow d;
    DWORD error = QvStore::Instance().Read([&](QvStore& s) -> DWORD {
      QvPrinterRow row;
      // The handle keeps only the printer's id, so the row is read anew: a printer deleted
      // meanwhile is noticed, and a changed driver name is followed.
      if (!QvLoadPrinter(s, h->printerId, row)) return ERROR_PRINTER_DELETED;
      return LoadDriver(s, row.driver, env->name, d) ? ERROR_SUCCESS : ERROR_UNKNOWN_PRINTER_DRIVER;
    });
    if (error) {
      SetLastError(error);
      return FALSE;
    }
    if (Level == 1)
      return QvPackInfo(sizeof(DRIVER_INFO_1W), pDriverInfo, cbBuf, pcbNeeded, [&](QvInfoPacker& p) {
        DRIVER_INFO_1W r{};
        r.pName = p.String(d.name);
        p.Record(0, r);
      });
    if (Level == 2)
      return QvPackInfo(sizeof(DRIVER_INFO_2W), pDriverInfo, cbBuf, pcbNeeded, [&](QvInfoPacker& p) {
        DRIVER_INFO_2W r{};
        r.cVersion = d.version;
        r.pName = p.String(d.name);
        r.pEnvironment = p.String(d.environment);
        r.pDriverPath = p.String(d.driverPath);
        r.pDataFile = p.String(d.dataFile);
        // The path QvDriverModule loads; it is a full one because QvAddPrinterDriver completed it
        // when storing.
        r.pConfigFile = p.String(d.configFile);
        p.Record(0, r);
      });
    // Only level 3 gets here, as the range check let through 1 to 3 and the first two have
    // returned.
    return QvPackInfo(sizeof(DRIVER_INFO_3W), pDriverInfo, cbBuf, pcbNeeded, [&](QvInfoPacker& p) {
      DRIVER_INFO_3W r{};
      r.cVersion = d.version;
      r.pName = p.String(d.name);
      r.pEnvironment = p.String(d.environment);
      r.pDriverPath = p.String(d.driverPath);
      r.pDataFile = p.String(d.dataFile);
      r.pConfigFile = p.String(d.configFile);
      // Installation accepts an empty help file, monitor and default data type, so these may come
      // out as null; the name and the three main files are required there and use String.
      r.pHelpFile = p.StringOrNull(d.helpFile);
      r.pDependentFiles = p.MultiString(d.dependentFiles);
      r.pMonitorName = p.StringOrNull(d.monitor);
      r.pDefaultDataType = p.StringOrNull(d.defaultDatatype);
      p.Record(0, r);
    });
  });
}

BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                DWORD cbBuf, LPDWORD pcbNeeded) {
  return QvGuardedCall("GetPrinterDriverDirectoryW", FALSE, [&]() -> BOOL {
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (pName && *pName) {  // only this machine's spooler is reachable
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    const Environment* env = FindEnvironment(QvText(pEnvironment));
    if (!env) {
      SetLastError(ERROR_INVALID_ENVIRONMENT);
      return FALSE;
    }
    std::u16string folder = DriverFolder(*env);
    // Made before the answer is packed, so the folder exists even after a call that only asked for
    // the size. It is the environment's folder, without the version digit that QvAddPrinterDriver
    // appends.
    MakeFolder(folder);
    // The folder text alone, at the start of the buffer.
    return QvPackInfo(0, pDriverDirectory, cbBuf, pcbNeeded, [&](QvInfoPacker& p) { p.String(folder); });
  });
}

// qvprint: installing the built driver folder into the spooler's driver folder, and the
// drivers registered for its model files.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "tools/qvprint/LoadedModule.h"
#include "tools/qvprint/Qvprint.h"

namespace fs = std::filesystem;

namespace {

const char16_t kModuleFile[] = u"qvPDLM11.DLL";    // the printer-interface module
const char16_t kGraphicsFile[] = u"qvKMLM11.DLL";  // the sibling graphics module, when built
const char16_t kHelpFile[] = u"qvPD____.Hlp";
// The data file names the device code: the module's first two characters, the code, an
// extension of four characters.
const char16_t kDataFile[] = u"qvLM11XX.PDD";
const char kDataFileText[] = "; Device code of the label-printer driver: LM11XX\r\n";

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  return QvCompareNoCase(a.c_str(), b.c_str()) == 0;
}

bool EndsWithNoCase(const std::u16string& s, const std::u16string& tail) {
  return s.size() >= tail.size() && EqualNoCase(s.substr(s.size() - tail.size()), tail);
}

// The spooler's folder for this machine's version-3 drivers, as platform and Linux paths.
void DriverFolder(CStringW& platformPath, std::string& linuxPath) {
  DWORD needed = 0;
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
  if (needed == 0) throw CQvprintError(kExitFailed, "cannot find the spooler's driver folder: " + ErrorText(GetLastError()));
  std::vector<BYTE> buffer(needed + sizeof(WCHAR));
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer.data(), needed, &needed))
    throw CQvprintError(kExitFailed, "cannot find the spooler's driver folder: " + ErrorText(GetLastError()));
  std::u16string folder(reinterpret_cast<const char16_t*>(buffer.data()));
  platformPath = CStringW(std::u16string_view(folder + u"\\3"));
  DWORD err = 0;
  linuxPath = QvPathToLinux(platformPath, true, &err);
  if (linuxPath.empty()) throw CQvprintError(kExitFailed, "cannot map the driver folder " + Utf8(platformPath));
}

std::string ReadAll(const fs::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  ok = static_cast<bool>(in) || in.eof();
  return s.str();
}

// Puts the bytes in place as a whole: a temporary file beside the target, then a rename. A
// file that already holds the same bytes is left alone.
void PlaceFile(const fs::path& target, const std::string& bytes) {
  std::error_code ec;
  if (fs::is_regular_file(target, ec)) {
    bool ok = false;
    if (ReadAll(target, ok) == bytes && ok) return;
  }
  const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".tmp" + std::to_string(getpid()));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      fs::remove(temp, ec);
      throw CQvprintError(kExitFailed, "cannot write " + target.string());
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw CQvprintError(kExitFailed, "cannot write " + target.string());
  }
}

std::vector<SInstalledModel> ModelsIn(const std::vector<std::u16string>& names) {
  std::vector<SInstalledModel> models;
  for (const auto& name : names) {
    SInstalledModel m;
    if (!ParseModelFileName(name, m.family, m.model)) continue;
    m.modelFile = name;
    m.driverName = u"qvLM11 " + m.family + u" " + m.model;
    models.push_back(m);
  }
  std::sort(models.begin(), models.end(),
            [](const SInstalledModel& a, const SInstalledModel& b) { return QvCompareNoCase(a.modelFile.c_str(), b.modelFile.c_str()) < 0; });
  return models;
}

std::vector<std::u16string> FileNamesIn(const std::string& folder) {
  std::vector<std::u16string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    names.push_back(Wide(name).Str());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every model file of the folder must read as the driver's device reads it: the driver module of
// the folder is asked, so that a damaged or foreign file is refused before anything is copied.
void CheckModelFiles(const std::string& driverDir, const std::vector<SInstalledModel>& models) {
  const fs::path modulePath = fs::path(driverDir) / Utf8(std::u16string(kModuleFile));
  CLoadedModule module(QvPathFromLinux(modulePath.string()));
  if (!module.Get()) throw CQvprintError(kExitModule, "cannot load " + modulePath.string() + ": " + ErrorText(GetLastError()));
  using CheckProc = BOOL (*)(LPCWSTR);
  auto check = reinterpret_cast<CheckProc>(GetProcAddress(module.Get(), "QvDrvCheckModelFile"));
  if (!check) throw CQvprintError(kExitModule, "the driver module " + modulePath.string() + " has no QvDrvCheckModelFile");
  for (const SInstalledModel& m : models) {
    const fs::path file = fs::path(driverDir) / Utf8(m.modelFile);
    if (check(QvPathFromLinux(file.string()))) continue;
    const DWORD error = GetLastError();
    throw CQvprintError(kExitNoDriver, "the model file " + file.string() +
                                           (error == ERROR_INVALID_DATA ? " is no model file the driver can read: it is empty, damaged or of another kind"
                                                                        : " cannot be read: " + ErrorText(error)) +
                                           "; nothing was installed");
  }
}

// Puts the file in place and records its digest, which is checked before the file is loaded.
void InstallFile(const fs::path& target, const std::string& bytes) {
  PlaceFile(target, bytes);
  if (const DWORD error = QvRecordInstalledFile(target.string()))
    throw CQvprintError(kExitFailed, "cannot record the digest of " + target.string() + ": " + ErrorText(error));
}

}  // namespace

void CheckInstalledDriverFiles() {
  CStringW platformPath;
  std::string linuxPath;
  DriverFolder(platformPath, linuxPath);
  const std::vector<std::string> changed = QvChangedInstalledFiles(linuxPath);
  if (!changed.empty())
    throw CQvprintError(kExitModule, "the driver file " + (fs::path(linuxPath) / changed.front()).string() +
                                         " was changed after installation (run qvprint install)");
}

bool ParseModelFileName(const std::u16string& fileName, std::u16string& family, std::u16string& model) {
  if (fileName.size() < 14) return false;
  if (!EqualNoCase(fileName.substr(2, 7), u"LM11XX_") || !EndsWithNoCase(fileName, u".LMD")) return false;
  const std::u16string middle = fileName.substr(9, fileName.size() - 13);
  const size_t split = middle.find(u'_');
  if (split == std::u16string::npos) return false;
  family = middle.substr(0, split);
  model = middle.substr(split + 1);
  return !family.empty() && !model.empty();
}

std::vector<SInstalledModel> InstalledModels() {
  CStringW platformPath;
  std::string linuxPath;
  DriverFolder(platformPath, linuxPath);
  return ModelsIn(FileNamesIn(linuxPath));
}

std::vector<SInstalledModel> InstallDriver(const std::string& driverDir) {
  std::error_code ec;
  if (!fs::is_directory(driverDir, ec)) throw CQvprintError(kExitNoDriver, "no driver folder " + driverDir);
  const std::vector<std::u16string> sources = FileNamesIn(driverDir);
  auto has = [&](const char16_t* name) {
    return std::any_of(sources.begin(), sources.end(), [&](const std::u16string& s) { return EqualNoCase(s, name); });
  };
  if (!has(kModuleFile)) throw CQvprintError(kExitNoDriver, "the driver folder " + driverDir + " has no " + Utf8(std::u16string(kModuleFile)));
  const std::vector<SInstalledModel> models = ModelsIn(sources);
  if (models.empty()) throw CQvprintError(kExitNoDriver, "the driver folder " + driverDir + " has no model files (*.LMD)");
  CheckModelFiles(driverDir, models);

  // Only the server's administrator installs drivers: nothing is copied for anyone else.
  {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE server = nullptr;
    if (!OpenPrinterW(nullptr, &server, &defaults)) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED)
        throw CQvprintError(kExitDenied, "access denied: installing drivers needs the server's administrator right");
      throw CQvprintError(kExitFailed, "cannot open the spooler: " + ErrorText(error));
    }
    ClosePrinter(server);
  }

  // Every file first; the store is changed only when all of them are in place.
  CStringW platformFolder;
  std::string linuxFolder;
  DriverFolder(platformFolder, linuxFolder);
  // The models whose drivers were there before this run (their folder held the model file).
  const std::vector<SInstalledModel> before = ModelsIn(FileNamesIn(linuxFolder));
  fs::create_directories(linuxFolder, ec);
  if (!fs::is_directory(linuxFolder, ec)) throw CQvprintError(kExitFailed, "cannot make the driver folder " + linuxFolder);
  for (const auto& name : sources) {
    bool ok = false;
    const std::string bytes = ReadAll(fs::path(driverDir) / Utf8(name), ok);
    if (!ok) throw CQvprintError(kExitFailed, "cannot read " + (fs::path(driverDir) / Utf8(name)).string());
    InstallFile(fs::path(linuxFolder) / Utf8(name), bytes);
  }
  const bool ownDataFile = has(kDataFile);
  if (!ownDataFile) InstallFile(fs::path(linuxFolder) / Utf8(std::u16string(kDataFile)), kDataFileText);

  // One driver per model file: its own model file comes first among the dependent files,
  // which is the one the device opens.
  std::vector<std::u16string> others;
  for (const auto& name : sources) {
    if (EqualNoCase(name, kModuleFile) || EqualNoCase(name, kGraphicsFile) || EqualNoCase(name, kHelpFile) ||
        EqualNoCase(name, kDataFile) || EndsWithNoCase(name, u".LMD"))
      continue;
    others.push_back(name);
  }
  std::vector<std::u16string> added;
  for (const SInstalledModel& m : models) {
    QvDriverSetup d;
    d.name = m.driverName;
    d.driverPath = has(kGraphicsFile) ? kGraphicsFile : kModuleFile;
    d.configFile = kModuleFile;
    d.dataFile = kDataFile;
    if (has(kHelpFile)) d.helpFile = kHelpFile;
    d.dependentFiles.push_back(m.modelFile);
    for (const SInstalledModel& other : models)
      if (other.modelFile != m.modelFile) d.dependentFiles.push_back(other.modelFile);
    for (const auto& name : others) d.dependentFiles.push_back(name);
    if (!QvAddPrinterDriver(d)) {
      const DWORD error = GetLastError();
      // Nothing half-done: the drivers this run made are taken back.
      for (const auto& name : added) QvDeletePrinterDriver(name.c_str(), nullptr);
      throw CQvprintError(error == ERROR_ACCESS_DENIED ? kExitDenied : kExitFailed,
                          "cannot register the driver '" + Utf8(m.driverName) + "': " + ErrorText(error));
    }
    const bool existed = std::any_of(before.begin(), before.end(), [&](const SInstalledModel& b) { return b.driverName == m.driverName; });
    if (!existed) added.push_back(m.driverName);
  }
  return models;
}

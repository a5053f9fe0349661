// qvprint demo: loads the driver module from the build's driver folder and shows what it is
// made of, then installs the driver into a temporary root, adds a printer on a file port,
// shows the printer's settings as a device loads them and prints the sample label on it. It
// also leaves a picture of the layer's sample dialog (and its window tree) in the output folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/qvprint/LoadedModule.h"
#include "tools/qvprint/SampleDialog.h"
#include "tools/qvprint/SampleGrid.h"
#include "tools/qvprint/Qvprint.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder removed with its contents at the end.
class CTempRoot {
 public:
  CTempRoot() {
    std::string pattern = (fs::temp_directory_path() / "qvprint-demo-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw CQvprintError(kExitFailed, "cannot make a temporary root");
    m_path = pattern;
  }
  ~CTempRoot() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  CTempRoot(const CTempRoot&) = delete;
  CTempRoot& operator=(const CTempRoot&) = delete;
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

std::string ModulePath(HMODULE module) {
  WCHAR path[1024] = {};
  GetModuleFileNameW(module, path, 1024);
  return Utf8(CStringW(path));
}

typedef BOOL (*ModuleTextProc)(LPCWSTR dataFile, LPSTR text, DWORD size, LPDWORD needed);
typedef BOOL (*PrinterTextProc)(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed);
typedef BOOL (*AddDateFontProc)(LPWSTR printerName, LPCWSTR name, LPCWSTR format, LONG offset, LONG unit);

template <typename Proc>
Proc ModuleExport(HMODULE module, const char* name) {
  auto proc = reinterpret_cast<Proc>(GetProcAddress(module, name));
  if (!proc) throw CQvprintError(kExitModule, std::string("the driver module has no ") + name);
  return proc;
}

// The text an export of the module gives for what, under its needed-size protocol.
template <typename Proc>
std::string ModuleText(HMODULE module, const char* name, std::u16string what, const std::string& failure) {
  auto proc = ModuleExport<Proc>(module, name);
  std::vector<char> text(4096);
  DWORD needed = 0;
  BOOL ok = proc(what.data(), text.data(), static_cast<DWORD>(text.size()), &needed);
  if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > text.size()) {
    text.resize(needed);
    ok = proc(what.data(), text.data(), static_cast<DWORD>(text.size()), &needed);
  }
  if (!ok) throw CQvprintError(kExitNoDriver, failure + ": " + ErrorText(GetLastError()));
  return std::string(text.data());
}

}  // namespace

int CmdDemo(const SQvprintArgs& args) {
  auto out = args.options.find("--out");
  const fs::path outDir = fs::absolute(out == args.options.end() ? fs::path("out") : fs::path(out->second));
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (!fs::is_directory(outDir, ec)) throw CQvprintError(kExitFailed, "cannot make the output folder " + outDir.string());

  // The sample dialog, drawn by the layer, for people to look at.
  const fs::path dialogPicture = outDir / "sample-dialog.png";
  if (!qvsample::RenderSampleDialog(dialogPicture.string()))
    throw CQvprintError(kExitFailed, "cannot render the sample dialog: " + ErrorText(GetLastError()));
  std::printf("sample dialog:         %s (tree in %s)\n", dialogPicture.string().c_str(),
              (outDir / "sample-dialog.json").string().c_str());

  // Everything below lives in a root of its own, never the user's.
  CTempRoot root;
  QvSetSystemRoot(root.Path() + "/root");

  // The module, loaded as the spooler and applications load it.
  const CStringW modulePath = QvPathFromLinux((fs::path(args.driverDir) / "qvPDLM11.DLL").string());
  CLoadedModule module(modulePath);
  if (!module.Get())
    throw CQvprintError(kExitModule, "cannot load " + Utf8(modulePath) + ": " + ErrorText(GetLastError()));
  std::printf("module:                %s\n", ModulePath(module.Get()).c_str());
  HMODULE resources = GetModuleHandleW(u"qvR_LM11.DLL");
  std::printf("resource module:       %s\n", resources ? ModulePath(resources).c_str() : "(not loaded)");
  // The sample grid and property grid of the control library, with the module's texts and pictures.
  const fs::path gridPicture = outDir / "sample-grid.png";
  if (!qvsample::RenderSampleGrid(gridPicture.string(), args.driverDir))
    throw CQvprintError(kExitFailed, "cannot render the sample grid: " + ErrorText(GetLastError()));
  std::printf("sample grid:           %s (tree in %s)\n", gridPicture.string().c_str(),
              (outDir / "sample-grid.json").string().c_str());
  // Its version stamps and the device a sample data file names, as the module itself gives them.
  const char16_t sample[] = u"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\qvLM11XX.PDD";
  std::fputs(ModuleText<ModuleTextProc>(module.Get(), "QvDrvDescribeModule", sample, "the driver module gives no description").c_str(),
             stdout);

  // Install, add a printer on a file port, and load its settings through a device.
  const std::vector<SInstalledModel> models = InstallDriver(args.driverDir);
  for (const SInstalledModel& m : models)
    std::printf("installed driver '%s' for %s\n", Utf8(m.driverName).c_str(), Utf8(m.modelFile).c_str());
  const std::u16string printerName = u"Demo Label Printer";
  const std::string port = "file:" + (outDir / "demo.prn").string();
  // A file port appends: the printer language of this run starts a new file.
  fs::remove(outDir / "demo.prn", ec);
  AddPrinter(printerName, port, "");
  std::printf("added printer '%s' on %s\n", Utf8(printerName).c_str(), port.c_str());

  // The printer's settings as its device loads them inside the installed module.
  std::fputs(ModuleText<PrinterTextProc>(module.Get(), "QvDrvDescribeSettings", printerName,
                        "cannot open a device on '" + Utf8(printerName) + "'")
                 .c_str(),
             stdout);
  // The variable label's best-before date: a date font three days ahead.
  {
    auto addDateFont = ModuleExport<AddDateFontProc>(module.Get(), "QvDrvAddDateFont");
    std::u16string name = printerName;
    const BOOL stored = addDateFont(name.data(), u"Best before", u"dd.mm.yyyy", 3, 3 /* days */);
    std::printf("date font 'Best before' (dd.mm.yyyy, 3 days ahead): %s\n", stored ? "stored" : "not stored");
  }

  // The pictures of the printer's pages, as its sheets show them: both sheets' in one folder.
  for (bool document : {false, true}) {
    for (const std::string& png : RenderPrinterPages(Utf8(printerName), outDir.string(), document, {}, false, nullptr,
                                                     /*keepEarlier=*/document))
      std::printf("page picture: %s\n", png.c_str());
  }

  // Page 600 and the setting panels that no page of the sheets shows, on one sample page.
  std::printf("sample page:           %s\n", RenderSamplePage(Utf8(printerName), outDir.string()).c_str());

  // The first label: the graphics stand-in's sample, through the spooler and the driver to the
  // port file.
  const std::string label = (fs::path(QV_GRX_SAMPLES_DIR) / "sample-label.json").string();
  if (!fs::is_regular_file(label, ec)) throw CQvprintError(kExitNotFound, "cannot find the sample label " + label);
  const DWORD jobId = PrintLabelFile(Utf8(printerName), label);
  const fs::path portFile = outDir / "demo.prn";
  const auto bytes = fs::file_size(portFile, ec);
  std::printf("printed job %u: %llu bytes of printer language in %s\n", static_cast<unsigned>(jobId),
              ec ? 0ULL : static_cast<unsigned long long>(bytes), portFile.string().c_str());

  // The variable label: a serial number the printer counts on and the best-before date.
  const std::string variable = (fs::path(QV_GRX_SAMPLES_DIR) / "variable-label.json").string();
  if (!fs::is_regular_file(variable, ec)) throw CQvprintError(kExitNotFound, "cannot find the sample label " + variable);
  const DWORD variableJob = PrintLabelFile(Utf8(printerName), variable);
  const auto total = fs::file_size(portFile, ec);
  std::printf("printed job %u: %llu bytes of printer language in %s\n", static_cast<unsigned>(variableJob),
              ec ? 0ULL : static_cast<unsigned long long>(total - bytes), portFile.string().c_str());
  return kExitOk;
}

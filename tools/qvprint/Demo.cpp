// qvprint demo: loads the driver module from the build's driver folder and shows what it is
// made of, then installs the driver into a temporary root, adds a printer on a file port,
// shows the printer's settings as a device loads them and prints the sample label on it. It
// also leaves a picture of the layer's sample dialog (and its window tree) in the output folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "driver/Dev.h"
#include "driver/DevType.h"
#include "driver/PrinterDataAccess.h"
#include "driver/VersionStamp.h"
#include "engine/DevVX.h"
#include "tools/qvprint/DriverBinding.h"
#include "tools/qvprint/SampleDialog.h"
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

std::string FixedText(const WCHAR* text, size_t chars) {
  std::u16string s;
  for (size_t i = 0; i < chars && text[i]; ++i) s += text[i];
  return Utf8(s);
}

void PrintStamp(const char* what, const SVersionStamp& stamp) {
  std::string id(stamp.szId, strnlen(stamp.szId, sizeof(stamp.szId)));
  std::printf("%-22s %s version 0x%x size %u %s %s %s\n", what, id.c_str(), stamp.dwVersion, stamp.dwSize,
              FixedText(stamp.szPlatform, 32).c_str(), FixedText(stamp.szMaker, 32).c_str(),
              FixedText(stamp.szVariant, 32).c_str());
}

void PrintSettings(const SPrnProp& p, const SModelDescriptor& model) {
  auto line = [](const char* name, const std::string& value) { std::printf("  %-26s %s\n", name, value.c_str()); };
  auto num = [&](const char* name, long long value) { line(name, std::to_string(value)); };
  num("InitializeMode", p.InitializeMode);
  num("bInitialize", p.bInitialize);
  num("ResolutionIdx", p.ResolutionIdx);
  num("bHasCutter", p.bHasCutter);
  num("MemoryCard", p.MemoryCard);
  num("bHasRfIdProgrammer", p.bHasRfIdProgrammer);
  num("bRoundPageSizeUp", p.bRoundPageSizeUp);
  num("bUseCodeTailoring", p.bUseCodeTailoring);
  num("bEditCodeTailoring", p.bEditCodeTailoring);
  num("bSimulatedJobCut", p.bSimulatedJobCut);
  num("bEventLogPrintSuccess", p.bEventLogPrintSuccess);
  line("DiagLogFileName", Utf8(p.DiagLogFileName));
  line("DiagOutputFileName", Utf8(p.DiagOutputFileName));
  line("SeparatorPage", Utf8(p.SeparatorPage));
  num("TextEscapeChar", p.TextEscapeChar);
  num("DocPropImmuneFields", p.DocPropImmuneFields);
  num("DocPropExtraImmuneFields", p.DocPropExtraImmuneFields);
  num("ExecuteAfterPrint", p.ExecuteAfterPrint);
  line("ExeFilePath", Utf8(p.ExeFilePath));
  line("ExeArgs", Utf8(p.ExeArgs));
  num("max printable length", model.nMaxPrintableLength);
  num("max cutter value", model.nMaxCutter);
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
  PrintStamp("common version stamp:", GetCommonVersionStamp());
  PrintStamp("app version stamp:", GetApplicationVersionStamp());
  std::printf("version stamps match:  %s\n",
              VersionStampsMatch(GetCommonVersionStamp(), GetApplicationVersionStamp()) ? "yes" : "no");
  const char16_t sample[] = u"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\qvLM11XX.PDD";
  const SDevType sampleCode = DevTypeFromDataFile(sample);
  std::unique_ptr<CDev> sampleDevice = sampleCode.CreateDevice();
  std::printf("device code of %s: %.6s (%s)\n", Utf8(std::u16string(sample)).c_str(), sampleCode.code,
              sampleDevice ? sampleDevice->GetRuntimeClass()->m_lpszClassName : "no device");
  sampleDevice.reset();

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

  // The device runs with the printer's driver module bound, so that it opens the real engine
  // (the engine cache of the process then holds that engine for the label below, too).
  std::unique_ptr<CBoundDevice> bound = std::make_unique<CBoundDevice>(Utf8(printerName), PRINTER_ACCESS_USE);
  CDev* dev = &bound->Device();
  const SDevType code = GetDevType(bound->Printer(), 1);
  {
    CPrinterDataAccess access(*dev, FALSE);
    dev->SetDefaultPrinterSettings();
    dev->LoadPrinterSettings();
    dev->ApplyCutterOption();
    dev->LoadCustMaxPrintableCy();
  }
  std::printf("settings of '%s' (device %.6s, port %s):\n", Utf8(dev->strPrinterName).c_str(), code.code,
              Utf8(dev->strPortName).c_str());
  PrintSettings(*dev->pPrnProp, *dev->pModel);
  // The variable label's best-before date: a date font three days ahead.
  {
    SPrnDateFont bestBefore = {};
    lstrcpynW(bestBefore.szName, u"Best before", 32);
    lstrcpynW(bestBefore.szFormat, u"dd.mm.yyyy", 100);
    bestBefore.nOffset = 3;
    bestBefore.nOffsetUnit = 3;  // days
    CPrinterDataAccess access(*dev, TRUE);
    if (!dev->pPrnProp->DateFonts.FindByName(bestBefore.szName)) dev->pPrnProp->DateFonts.AddRecord(bestBefore);
    dev->pPrnProp->DateFonts.bSaved = 0;
    std::printf("date font 'Best before' (dd.mm.yyyy, 3 days ahead): %s\n",
                dev->SaveDateFontList() ? "stored" : "not stored");
  }
  bound.reset();

  // The pictures of the printer's pages, as its sheets show them.
  for (bool document : {false, true}) {
    for (const std::string& png : RenderPrinterPages(Utf8(printerName), outDir.string(), document))
      std::printf("page picture: %s\n", png.c_str());
  }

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

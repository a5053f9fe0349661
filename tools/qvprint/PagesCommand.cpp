// qvprint pages: the printer sheet or the document sheet of a printer, opened as the platform
// opens it (the layer's sheet host and the installed driver module), each page shown in turn and
// pictured; then the steps (controls set by injected input, buttons pressed, commands given, the
// dialogs they open run and pictured) and the changed pages pictured again, and with --apply the
// sheet's Apply and OK save what the pages changed. Jobs the pages print (the test print) are
// despooled as `qvprint label` despools its own, and the message boxes shown are told on stdout
// and in messages.txt.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spooler/DriverCalls.h"
#include "platform/spooler/Spooler.h"
#include "platform/store/Store.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/MessageBox.h"
#include "tools/qvprint/PageSteps.h"
#include "tools/qvprint/Printer.h"
#include "tools/qvprint/Qvprint.h"

namespace fs = std::filesystem;

namespace {

// The printer's current default device mode (empty when it has none).
std::vector<BYTE> DefaultDevMode(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pDevMode;
  if (!dm) return {};
  const BYTE* p = reinterpret_cast<const BYTE*>(dm);
  return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
}

// Stores the device mode the sheet gave back as the printer's default, over the one the sheet
// started from (`read`): in one write of the store, so that of two sheets applying at once
// neither overwrites what the other stored unseen. Where another program stored a default
// device mode since, this sheet's is not stored and the run fails (exit 7).
void StoreDefaultDevMode(const std::string& printerName, const std::vector<BYTE>& read, std::vector<BYTE>& devMode) {
  CQvprintPrinter admin(Wide(printerName), PRINTER_ALL_ACCESS);
  // A store this user may not write is an access problem; a full disk or a failing store a failure.
  auto notStored = [](DWORD error) {
    return CQvprintError(error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? kExitDenied : kExitFailed,
                         "this sheet's defaults were not stored: " + ErrorText(error));
  };
  try {
    QvStore::Instance().Write([&](QvStore&) {
      if (DefaultDevMode(admin.Get()) != read)
        throw CQvprintError(kExitFailed, "this sheet's defaults were not stored: the printer's default device mode was "
                                         "changed by another program while the sheet was open; open the sheet again and "
                                         "make the changes there");
      DWORD needed = 0;
      GetPrinterW(admin.Get(), 2, nullptr, 0, &needed);
      std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(PRINTER_INFO_2W)));
      if (!GetPrinterW(admin.Get(), 2, buffer.data(), needed, &needed))
        throw CQvprintError(kExitFailed, "cannot read the printer: " + ErrorText(GetLastError()));
      reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode = reinterpret_cast<DEVMODEW*>(devMode.data());
      if (!SetPrinterW(admin.Get(), 2, buffer.data(), 0)) throw notStored(GetLastError());
    });
  } catch (const QvStoreError& e) {
    throw notStored(e.Code());
  }
}

// The page ids of the sheet, in its order, as the driver module describes the printer.
std::vector<int> SheetPageIds(const std::string& printerName, bool document) {
  std::istringstream lines(DescribePrinter(printerName));
  const std::string heading = document ? "Document sheet pages:" : "Printer sheet pages:";
  std::vector<int> ids;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(heading, 0) != 0) continue;
    std::istringstream words(line.substr(heading.size()));
    for (int id = 0; words >> id;) ids.push_back(id);
  }
  return ids;
}

// Whether this user may change the printer (the sheet is read-only otherwise).
bool MayChangePrinter(const std::string& printerName) {
  HANDLE h = nullptr;
  CStringW name = Wide(printerName);
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(name.GetString()), &h, &defaults)) return false;
  ClosePrinter(h);
  return true;
}

// What a run may store: the printer's data values and its default device mode, read as any
// program reads them, so that "applied" is said only of a change that reached the store.
std::string StoredState(const std::string& printerName, HANDLE printer) {
  std::string state;
  for (const QvPrinterDataValue& v : QvEnumPrinterData(Wide(printerName).GetString())) {
    state += Utf8(v.name) + '\0' + std::to_string(v.type) + '\0' + std::to_string(v.data.size()) + '\0';
    state.append(v.data.begin(), v.data.end());
  }
  const std::vector<BYTE> devMode = DefaultDevMode(printer);
  state.append(devMode.begin(), devMode.end());
  return state;
}

// The texts of the warnings and errors among the boxes shown since `from`: what a save that
// failed, or was refused for a clash, told its user.
std::string SaveFailures(size_t from) {
  std::string texts;
  const std::vector<QvMessageBoxRecord> log = QvMessageBoxLog();
  for (size_t b = from; b < log.size(); ++b) {
    const UINT icon = log[b].type & MB_ICONMASK;
    if (icon == MB_ICONERROR || icon == MB_ICONWARNING) texts += (texts.empty() ? "" : " / ") + Utf8(log[b].text);
  }
  return texts;
}

}  // namespace

namespace {

// The pictures, trees and messages of an earlier run in the folder go first, so that every such
// file there is this run's: a page or dialog this run does not show leaves no picture behind.
void ClearEarlierRun(const std::string& outDir) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(outDir, ec)) {
    const std::string name = e.path().filename().string();
    const bool ours = name == "messages.txt" ||
                      ((name.rfind("page-", 0) == 0 || name.rfind("dialog-", 0) == 0) &&
                       (e.path().extension() == ".png" || e.path().extension() == ".json"));
    std::error_code kind;
    if (ours && (e.is_regular_file(kind) || e.is_symlink(kind))) {
      std::error_code removed;
      fs::remove(e.path(), removed);
      if (removed) throw CQvprintError(kExitFailed, "cannot remove the earlier run's " + e.path().string() + ": " + removed.message());
    }
  }
}

}  // namespace

std::vector<std::string> RenderPrinterPages(const std::string& printerName, const std::string& outDir, bool document,
                                            const std::vector<SPageStep>& steps, bool apply, bool* stored,
                                            bool keepEarlier) {
  bool storedHere = false;
  if (!stored) stored = &storedHere;
  *stored = false;
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (!fs::is_directory(outDir, ec)) throw CQvprintError(kExitFailed, "cannot make the output folder " + outDir);
  CQvprintPrinter printer(Wide(printerName), PRINTER_ACCESS_USE);
  if (!keepEarlier) ClearEarlierRun(outDir);
  DriverModulePath(printer.Get());  // a printer without a driver module is refused here
  const std::vector<int> pageIds = SheetPageIds(printerName, document);
  // A model may hide every page of a sheet: there is then no sheet to show.
  if (pageIds.empty())
    throw CQvprintError(kExitFailed, "the model of '" + printerName + "' shows no pages on the " +
                                         (document ? "document" : "printer") + " sheet: there is nothing to show or change");
  // What the pages print reaches the printer, as a label printed by qvprint does.
  PrepareSpooling();
  InstallDrawnPages();
  QvClearMessageBoxLog();
  const std::string storedBefore = StoredState(printerName, printer.Get());
  std::vector<BYTE> input = DefaultDevMode(printer.Get());
  std::vector<BYTE> output;
  std::unique_ptr<QvDriverSheet> driverSheet;
  if (document) {
    std::u16string name = Wide(printerName).GetString();
    const LONG size = DocumentPropertiesW(nullptr, printer.Get(), name.data(), nullptr, nullptr, 0);
    if (size <= 0) throw CQvprintError(kExitModule, "the driver gives no device-mode size: " + ErrorText(GetLastError()));
    output.assign(static_cast<size_t>(size), 0);
    driverSheet = QvDriverSheet::Document(printer.Get(), nullptr, reinterpret_cast<DEVMODEW*>(output.data()),
                                          input.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(input.data()),
                                          DM_COPY | (input.empty() ? 0 : DM_MODIFY));
  } else {
    driverSheet = QvDriverSheet::Printer(printer.Get(), nullptr);
  }
  if (!driverSheet) throw CQvprintError(kExitModule, "the driver module has no sheet: " + ErrorText(GetLastError()));
  QvPropertySheet& sheet = driverSheet->Sheet();
  if (!sheet.Open()) throw CQvprintError(kExitModule, "the driver's sheet does not open: " + ErrorText(GetLastError()));

  // Each page in turn, pictured as the user sees it inside the sheet.
  std::vector<std::string> files;
  std::vector<int> ids;
  const CPictureFolder pictures(outDir);
  for (int i = 0; i < sheet.PageCount(); ++i) {
    if (!sheet.SelectPage(i)) throw CQvprintError(kExitFailed, "page " + std::to_string(i + 1) + " cannot be shown");
    QvPumpMessages();
    const int id = i < static_cast<int>(pageIds.size()) ? pageIds[static_cast<size_t>(i)] : i + 1;
    ids.push_back(id);
    files.push_back(pictures.Render(sheet.Window(), "page-" + std::to_string(id)));
  }

  // The steps, each on the window in front; the boxes they brought up, as the user read them.
  CPageSteps runner(sheet, steps, pictures);
  if (!document && !MayChangePrinter(printerName))
    runner.SetReadOnly("you may not change the printer '" + printerName + "', so its sheet is read-only");
  // Told as they come: the steps' boxes, then those of Apply and OK (a page's refusal).
  std::string messages;
  size_t told = 0;
  auto tellMessages = [&] {
    const std::vector<QvMessageBoxRecord> log = QvMessageBoxLog();
    for (; told < log.size(); ++told) {
      const std::string line = Utf8(log[told].caption) + ": " + Utf8(log[told].text) + "\n";
      std::printf("message: %s", line.c_str());
      messages += line;
    }
    if (steps.empty()) return;
    const std::string path = pictures.WriteText("messages.txt", messages);
    if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
  };
  try {
    runner.Run();
  } catch (...) {
    sheet.PressCancel();
    tellMessages();
    throw;
  }
  files.insert(files.end(), runner.Files().begin(), runner.Files().end());
  tellMessages();
  // The pages the changes were made on, pictured again as they now are (Apply among them).
  for (int i : runner.ChangedPages()) {
    if (i < 0) continue;
    sheet.SelectPage(i);
    QvPumpMessages();
    files.push_back(pictures.Render(sheet.Window(), "page-" + std::to_string(ids[static_cast<size_t>(i)]) + "-after"));
  }

  if (!apply) {
    sheet.PressCancel();
    return files;
  }
  // Apply saves what the pages save themselves (soft fonts, formats, pictures); the printer
  // sheet saves its settings as OK closes it. A save that fails, or a collection that another
  // sheet or program changed in the same entries meanwhile, shows its box then.
  const size_t boxesBefore = QvMessageBoxLog().size();
  if (!sheet.PressApply() || !sheet.PressOK()) {
    tellMessages();
    sheet.PressCancel();
    throw CQvprintError(kExitUsage, "nothing was applied: a page refused the settings (see the page's message)");
  }
  const bool changed = sheet.FunctionResult() == CPSUI_OK;
  driverSheet.reset();
  tellMessages();
  if (const std::string failures = SaveFailures(boxesBefore); !failures.empty())
    throw CQvprintError(kExitFailed, "not everything was applied: " + failures);
  // A user who may not change the printer had a read-only printer sheet: its OK saves nothing.
  if (!document && !MayChangePrinter(printerName))
    throw CQvprintError(kExitDenied, "nothing was applied: you may not change the printer '" + printerName +
                                         "', so its sheet was read-only");
  // The printer's default device mode is the printer's too: as with its sheet, a user who may
  // not change the printer is told so, and nothing is stored.
  if (document && changed && !MayChangePrinter(printerName))
    throw CQvprintError(kExitDenied, "nothing was applied: you may not change the printer '" + printerName +
                                         "', so its default device mode was not stored");
  if (document && changed) StoreDefaultDevMode(printerName, input, output);
  *stored = StoredState(printerName, printer.Get()) != storedBefore;
  return files;
}

std::string RenderSamplePage(const std::string& printerName, const std::string& outDir) {
  CQvprintPrinter printer(Wide(printerName), PRINTER_ACCESS_USE);
  const QvDriverModule module(printer.Get());
  const auto sheets = module.Proc<PFN_DrvDocumentPropertySheets>("QvDrvSamplePropertySheets");
  if (!sheets) throw CQvprintError(kExitModule, "the driver module has no sample sheet");
  std::u16string name = Wide(printerName).GetString();
  DOCUMENTPROPERTYHEADER header = {};
  header.cbSize = sizeof(header);
  header.hPrinter = printer.Get();
  header.pszPrinterName = name.data();
  QvPropertySheet sheet(sheets, reinterpret_cast<LPARAM>(&header), nullptr, name + u" Sample Page");
  if (!sheet.Open()) throw CQvprintError(kExitModule, "the sample sheet does not open: " + ErrorText(GetLastError()));
  QvPumpMessages();
  const std::string png = CPictureFolder(outDir).Render(sheet.Window(), "sample-page");
  sheet.PressCancel();
  return png;
}

int CmdPages(const SQvprintArgs& args) {
  const auto out = args.options.find("--out");
  if (out == args.options.end()) throw CQvprintError(kExitUsage, "pages: --out DIR is needed");
  const bool document = args.options.count("--document") != 0;
  const bool apply = args.options.count("--apply") != 0;
  // The sheet and the dialogs it opens are shown to the user: this run has a desktop. The jobs
  // it prints are despooled as a service's, without one.
  QvSetDesktopPresent(true);
  bool stored = false;
  const std::vector<std::string> files = RenderPrinterPages(args.words[0], fs::absolute(out->second).string(), document,
                                                            args.steps, apply, &stored);
  for (const std::string& f : files) std::printf("%s\n", f.c_str());
  if (apply && stored)
    std::printf("applied: %s\n", document ? "the printer's default device mode" : "the printer's settings");
  else if (apply)
    std::printf("nothing to apply: the pages changed nothing that is stored\n");
  return kExitOk;
}

// qvprint pages: the printer sheet or the document sheet of a printer, opened as the platform
// opens it (the layer's sheet host and the installed driver module), each page shown in turn and
// pictured; with --set controls are changed by injected input and the changed pages pictured
// again, and with --apply the sheet's Apply and OK save what the pages changed. Jobs the pages
// print (the test print) are despooled as `qvprint label` despools its own, and the message
// boxes the pages show are told on stdout.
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
#include "platform/ui/MessageBox.h"
#include "tools/qvprint/Printer.h"
#include "tools/qvprint/Qvprint.h"

namespace fs = std::filesystem;

namespace {

// The control of that id among the page's descendants (panels hold most controls).
HWND FindControl(HWND parent, int id) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id) return child;
    if (HWND inner = FindControl(child, id)) return inner;
  }
  return nullptr;
}

std::u16string ClassOf(HWND window) {
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

bool Settable(HWND window) {
  const std::u16string cls = ClassOf(window);
  return cls == u"Button" || cls == u"Edit" || cls.find(u"RichEdit") == 0 || cls == u"ComboBox" ||
         cls == TRACKBAR_CLASSW;
}

// The window a --set of that id changes. A panel carries the id itself and holds its main control
// as a child of id + 1 (its label is id + 2): the panel's id names that control.
HWND FindSettable(HWND page, int id) {
  HWND found = FindControl(page, id);
  if (found && !Settable(found)) {
    if (HWND main = FindControl(found, id + 1); main && Settable(main)) return main;
  }
  return found;
}

// Sets one control as a user does: a click on a check box or radio button whose state differs,
// the text typed into an edit, a combo's item chosen by its text, a slider moved by its keys.
void SetControl(HWND control, int id, const std::string& value) {
  const std::u16string cls = ClassOf(control);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  const std::string where = "control " + std::to_string(id);
  auto number = [&](const std::string& text) {
    try {
      size_t used = 0;
      const int n = std::stoi(text, &used);
      if (used == text.size()) return n;
    } catch (const std::exception&) {
    }
    throw CQvprintError(kExitUsage, where + " needs a number, not '" + text + "'");
  };
  if (cls == u"Button") {
    const DWORD type = style & BS_TYPEMASK;
    const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
                       type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
                       type == BS_OWNERDRAW;  // the driver's drawn check boxes answer BM_GETCHECK
    if (!check) {
      QvInjectClick(control);
    } else {
      const int want = number(value);
      if (want != 0 && want != 1) throw CQvprintError(kExitUsage, where + " is a check box: 0 or 1");
      if (static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0)) != want) QvInjectClick(control);
    }
  } else if (cls == u"Edit" || cls.find(u"RichEdit") == 0) {
    QvInjectClick(control);
    QvPumpMessages();
    SetFocus(control);
    SendMessageW(control, EM_SETSEL, 0, -1);
    QvInjectKeyPress(VK_DELETE);
    for (char16_t c : std::u16string(Wide(value).GetString())) QvInjectChar(c);
    // The user goes on to the next field, and the edit stores what was typed.
    QvPumpMessages();
    if (HWND next = GetNextDlgTabItem(GetAncestor(control, GA_ROOT), control, FALSE); next && next != control)
      SetFocus(next);
  } else if (cls == u"ComboBox") {
    const std::u16string text = Wide(value).GetString();
    const LRESULT item = SendMessageW(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (item == CB_ERR) throw CQvprintError(kExitNotFound, where + " has no item '" + value + "'");
    SetFocus(control);
    SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
  } else if (cls == TRACKBAR_CLASSW) {
    const int want = number(value);
    const int low = static_cast<int>(SendMessageW(control, TBM_GETRANGEMIN, 0, 0));
    const int high = static_cast<int>(SendMessageW(control, TBM_GETRANGEMAX, 0, 0));
    if (want < low || want > high)
      throw CQvprintError(kExitUsage, where + " is a slider from " + std::to_string(low) + " to " + std::to_string(high));
    SetFocus(control);
    QvInjectKeyPress(VK_HOME);
    QvPumpMessages();
    while (static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0)) < want) {
      const int before = static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0));
      QvInjectKeyPress(VK_RIGHT);
      QvPumpMessages();
      if (static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0)) == before) break;
    }
  } else {
    throw CQvprintError(kExitUsage, where + " is a " + Utf8(cls) + ", which --set cannot change");
  }
  QvPumpMessages();
}

struct SSetting {
  int id;
  std::string value;
};

std::vector<SSetting> ParseSettings(const std::vector<std::string>& sets) {
  std::vector<SSetting> out;
  for (const std::string& s : sets) {
    const size_t eq = s.find('=');
    SSetting setting{0, eq == std::string::npos ? std::string() : s.substr(eq + 1)};
    bool ok = eq != std::string::npos && eq > 0 && eq <= 6;
    for (size_t i = 0; ok && i < eq; ++i) ok = s[i] >= '0' && s[i] <= '9';
    if (!ok) throw CQvprintError(kExitUsage, "pages: --set needs ID=VALUE with a control id, not '" + s + "'");
    setting.id = std::stoi(s.substr(0, eq));
    out.push_back(setting);
  }
  return out;
}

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

void StoreDefaultDevMode(const std::string& printerName, std::vector<BYTE>& devMode) {
  CQvprintPrinter admin(Wide(printerName), PRINTER_ALL_ACCESS);
  DWORD needed = 0;
  GetPrinterW(admin.Get(), 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(PRINTER_INFO_2W)));
  if (!GetPrinterW(admin.Get(), 2, buffer.data(), needed, &needed))
    throw CQvprintError(kExitFailed, "cannot read the printer: " + ErrorText(GetLastError()));
  reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode = reinterpret_cast<DEVMODEW*>(devMode.data());
  if (!SetPrinterW(admin.Get(), 2, buffer.data(), 0))
    throw CQvprintError(kExitDenied, "cannot store the default device mode: " + ErrorText(GetLastError()));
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

// The pictures are made in a fresh folder of their own inside the output folder and then take
// their names' places in it: a link planted under one of those names is replaced, never
// followed.
class CPictureFolder {
 public:
  explicit CPictureFolder(const std::string& outDir) : m_outDir(outDir) {
    std::string pattern = (fs::path(outDir) / ".qvprint-pages-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw CQvprintError(kExitFailed, "cannot make a folder in " + outDir);
    m_fresh = pattern;
  }
  ~CPictureFolder() {
    std::error_code ec;
    fs::remove_all(m_fresh, ec);
  }
  CPictureFolder(const CPictureFolder&) = delete;
  CPictureFolder& operator=(const CPictureFolder&) = delete;

  // Writes the window's picture and tree as <stem>.png and <stem>.json; the picture's path.
  std::string Render(HWND window, const std::string& stem) const {
    const std::string png = (fs::path(m_outDir) / (stem + ".png")).string();
    const std::string made = (fs::path(m_fresh) / (stem + ".png")).string();
    if (!QvRenderWindow(window, made.c_str()))
      throw CQvprintError(kExitFailed, "cannot write " + png + ": " + ErrorText(GetLastError()));
    for (const char* ext : {".png", ".json"}) {
      const std::string from = (fs::path(m_fresh) / (stem + ext)).string();
      const std::string to = (fs::path(m_outDir) / (stem + ext)).string();
      if (std::rename(from.c_str(), to.c_str()) != 0)
        throw CQvprintError(kExitFailed, "cannot write " + to + ": " + std::strerror(errno));
    }
    return png;
  }

 private:
  std::string m_outDir, m_fresh;
};

}  // namespace

std::vector<std::string> RenderPrinterPages(const std::string& printerName, const std::string& outDir, bool document,
                                            const std::vector<std::string>& sets, bool apply) {
  const std::vector<SSetting> settings = ParseSettings(sets);
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (!fs::is_directory(outDir, ec)) throw CQvprintError(kExitFailed, "cannot make the output folder " + outDir);
  CQvprintPrinter printer(Wide(printerName), PRINTER_ACCESS_USE);
  DriverModulePath(printer.Get());  // a printer without a driver module is refused here
  const std::vector<int> pageIds = SheetPageIds(printerName, document);
  // What the pages print reaches the printer, as a label printed by qvprint does.
  PrepareSpooling();
  InstallDrawnPages();
  QvClearMessageBoxLog();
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

  std::set<int> changedPages;
  for (const SSetting& s : settings) {
    int pageIndex = -1;
    HWND control = nullptr;
    for (int i = 0; i < sheet.PageCount() && !control; ++i) {
      control = FindSettable(sheet.PageWindow(i), s.id);
      pageIndex = i;
    }
    if (!control) throw CQvprintError(kExitNotFound, "no control " + std::to_string(s.id) + " on the sheet's pages");
    sheet.SelectPage(pageIndex);
    QvPumpMessages();
    if (!IsWindowEnabled(control)) throw CQvprintError(kExitDenied, "control " + std::to_string(s.id) + " is disabled");
    SetControl(control, s.id, s.value);
    changedPages.insert(pageIndex);
  }
  // The boxes the changes brought up (a test print's outcome, a page's refusal), as the user
  // read them.
  size_t told = 0;
  const auto tellMessages = [&told] {
    const auto& log = QvMessageBoxLog();
    for (; told < log.size(); ++told)
      std::printf("message: %s: %s\n", Utf8(log[told].caption).c_str(), Utf8(log[told].text).c_str());
  };
  tellMessages();
  // The pages the changes were made on, pictured again as they now are (Apply among them).
  for (int i : changedPages) {
    sheet.SelectPage(i);
    QvPumpMessages();
    files.push_back(pictures.Render(sheet.Window(), "page-" + std::to_string(ids[static_cast<size_t>(i)]) + "-after"));
  }

  if (!apply) {
    sheet.PressCancel();
    return files;
  }
  if (!sheet.PressApply() || !sheet.PressOK()) {
    tellMessages();
    sheet.PressCancel();
    throw CQvprintError(kExitUsage, "nothing was applied: a page refused the settings (see the page's message)");
  }
  const bool changed = sheet.FunctionResult() == CPSUI_OK;
  driverSheet.reset();
  // A user who may not change the printer had a read-only printer sheet: its OK saves nothing.
  if (!document && !MayChangePrinter(printerName))
    throw CQvprintError(kExitDenied, "nothing was applied: you may not change the printer '" + printerName +
                                         "', so its sheet was read-only");
  if (document && changed) StoreDefaultDevMode(printerName, output);
  return files;
}

int CmdPages(const SQvprintArgs& args) {
  const auto out = args.options.find("--out");
  if (out == args.options.end()) throw CQvprintError(kExitUsage, "pages: --out DIR is needed");
  const bool document = args.options.count("--document") != 0;
  const bool apply = args.options.count("--apply") != 0;
  const std::vector<std::string> files = RenderPrinterPages(args.words[0], fs::absolute(out->second).string(), document,
                                                            args.sets, apply);
  for (const std::string& f : files) std::printf("%s\n", f.c_str());
  if (apply) std::printf("applied: %s\n", document ? "the printer's default device mode" : "the printer's settings");
  return kExitOk;
}

// The steps of qvprint pages. A step that needs a dialog's own message loop (a click in it, OK,
// Cancel, a button that opens a dialog) leaves the rest of the steps to that loop's next idle
// moment, so that each step runs on the window the user would then have in front.
#include "tools/qvprint/PageSteps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/ui/MessageBox.h"
#include "platform/ui/SystemMetrics.h"
#include "tools/qvprint/Qvprint.h"

namespace fs = std::filesystem;

// ---- The picture folder ----

CPictureFolder::CPictureFolder(const std::string& outDir) : m_outDir(outDir) {
  std::string pattern = (fs::path(outDir) / ".qvprint-pages-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw CQvprintError(kExitFailed, "cannot make a folder in " + outDir);
  m_fresh = pattern;
}

CPictureFolder::~CPictureFolder() {
  std::error_code ec;
  fs::remove_all(m_fresh, ec);
}

void CPictureFolder::Place(const std::string& name) const {
  const std::string from = (fs::path(m_fresh) / name).string();
  const std::string to = (fs::path(m_outDir) / name).string();
  if (std::rename(from.c_str(), to.c_str()) != 0)
    throw CQvprintError(kExitFailed, "cannot write " + to + ": " + std::strerror(errno));
}

std::string CPictureFolder::Render(HWND window, const std::string& stem) const {
  const std::string png = (fs::path(m_outDir) / (stem + ".png")).string();
  const std::string made = (fs::path(m_fresh) / (stem + ".png")).string();
  if (!QvRenderWindow(window, made.c_str()))
    throw CQvprintError(kExitFailed, "cannot write " + png + ": " + ErrorText(GetLastError()));
  Place(stem + ".png");
  Place(stem + ".json");
  return png;
}

std::string CPictureFolder::WriteText(const std::string& name, const std::string& text) const {
  {
    std::ofstream out(fs::path(m_fresh) / name, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.good()) throw CQvprintError(kExitFailed, "cannot write " + (fs::path(m_outDir) / name).string());
  }
  Place(name);
  return (fs::path(m_outDir) / name).string();
}

// ---- Controls ----

namespace {

// The control of that id among the window's descendants (panels hold most controls).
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

bool IsList(HWND window) {
  const std::u16string cls = ClassOf(window);
  return cls == u"ListBox" || cls == u"ComboBox";
}

bool Settable(HWND window) {
  const std::u16string cls = ClassOf(window);
  return cls == u"Button" || cls == u"Edit" || cls.find(u"RichEdit") == 0 || cls == u"ComboBox" ||
         cls == TRACKBAR_CLASSW;
}

// The window a step of that id works on. A panel carries the id itself and holds its main
// control as a child of id + 1 (its label is id + 2): the panel's id names that control.
HWND FindIn(HWND window, int id, bool settable) {
  HWND found = FindControl(window, id);
  if (found && settable && !Settable(found) && !IsList(found)) {
    if (HWND main = FindControl(found, id + 1); main && (Settable(main) || IsList(main))) return main;
  }
  return found;
}

int Number(const std::string& text, const std::string& where) {
  try {
    size_t used = 0;
    const int n = std::stoi(text, &used);
    if (used == text.size()) return n;
  } catch (const std::exception&) {
  }
  throw CQvprintError(kExitUsage, where + " needs a number, not '" + text + "'");
}

// Sets one control as a user does: a click on a check box or radio button whose state differs,
// the text typed into an edit, a combo's item chosen by its text, a slider moved by its keys.
void SetControl(HWND control, int id, const std::string& value) {
  const std::u16string cls = ClassOf(control);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  const std::string where = "control " + std::to_string(id);
  if (cls == u"Button") {
    const DWORD type = style & BS_TYPEMASK;
    const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
                       type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
                       type == BS_OWNERDRAW;  // the driver's drawn check boxes answer BM_GETCHECK
    if (!check) {
      QvInjectClick(control);
    } else {
      const int want = Number(value, where);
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
    if (item == CB_ERR) throw CQvprintError(kExitUsage, where + " has no item '" + value + "'");
    SetFocus(control);
    SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
  } else if (cls == TRACKBAR_CLASSW) {
    const int want = Number(value, where);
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

// The first text column of each row of a list or combo: the cells its description gives (the
// texts it draws), or for a list of the system's own its item texts.
std::vector<std::u16string> FirstColumns(HWND control) {
  const bool combo = ClassOf(control) == u"ComboBox";
  std::vector<std::u16string> out;
  std::string content;
  if (SendMessageW(control, QV_WM_DESCRIBECONTENT, 0, reinterpret_cast<LPARAM>(&content)) == TRUE) {
    const nlohmann::json j = nlohmann::json::parse(content, nullptr, false);
    if (!j.is_discarded()) {
      for (const nlohmann::json& row : j.value(combo ? "items" : "rows", nlohmann::json::array())) {
        std::u16string first;
        for (const nlohmann::json& cell : row)
          if (cell.is_string()) {
            first = Wide(cell.get<std::string>()).GetString();
            break;
          }
        out.push_back(first);
      }
      return out;
    }
  }
  const LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT n = SendMessageW(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    std::u16string text(static_cast<size_t>(std::max<LRESULT>(n, 0)) + 1, u'\0');
    if (n >= 0)
      SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(n, 0)));
    out.push_back(text.substr(0, text.find(u'\t')));
  }
  return out;
}

struct SIdValue {
  int id;
  std::string value;
};

SIdValue ParseIdValue(const SPageStep& step) {
  const std::string& s = step.second;
  const size_t eq = s.find('=');
  bool ok = eq != std::string::npos && eq > 0 && eq <= 6;
  for (size_t i = 0; ok && i < eq; ++i) ok = s[i] >= '0' && s[i] <= '9';
  if (!ok) throw CQvprintError(kExitUsage, step.first + " needs ID=VALUE with a control id, not '" + s + "'");
  return {std::stoi(s.substr(0, eq)), s.substr(eq + 1)};
}

int ParseId(const SPageStep& step) {
  const std::string& s = step.second;
  bool ok = !s.empty() && s.size() <= 6;
  for (char c : s) ok = ok && c >= '0' && c <= '9';
  if (!ok) throw CQvprintError(kExitUsage, step.first + " needs a control id, not '" + s + "'");
  return std::stoi(s);
}

}  // namespace

// ---- The steps ----

CPageSteps::CPageSteps(QvPropertySheet& sheet, const std::vector<SPageStep>& steps, const CPictureFolder& pictures)
    : m_sheet(sheet), m_steps(steps), m_pictures(pictures) {}

void CPageSteps::Run() {
  QvScriptStandardDialogs({});
  QvScriptMessageBoxAnswers({});
  RunFrom(0);
  // Whatever a dialog left waiting (a step that failed in it) runs no further.
  QvClearIdleScript();
  m_pending = false;
  if (!m_error.empty()) throw CQvprintError(m_errorCode, m_error);
}

HWND CPageSteps::Front() const {
  HWND active = GetActiveWindow();
  return active && active != m_sheet.Window() && IsWindowVisible(active) ? active : nullptr;
}

void CPageSteps::Picture(HWND dialog, const char* what) {
  char stem[48];
  std::snprintf(stem, sizeof stem, "dialog-%02d%s", m_dialogs[dialog], what);
  m_files.push_back(m_pictures.Render(dialog, stem));
}

void CPageSteps::Fail(size_t i, int code, const std::string& why) {
  m_errorCode = code;
  m_error = "step " + std::to_string(i + 1) + " (" + m_steps[i].first +
            (m_steps[i].second.empty() ? std::string() : " " + m_steps[i].second) + "): " + why;
}

void CPageSteps::Continue(size_t next) {
  m_pending = true;
  m_pendingNext = next;
  QvScriptIdle([this, next] {
    m_pending = false;
    RunFrom(next);
  });
}

bool CPageSteps::TakeContinuation(size_t* next) {
  if (!m_pending) return false;
  QvClearIdleScript();
  m_pending = false;
  *next = m_pendingNext;
  return true;
}

HWND CPageSteps::Find(HWND front, int id, bool settable) {
  if (front) return FindIn(front, id, settable);
  // On the sheet: the first page that has it, which comes to the front.
  for (int p = 0; p < m_sheet.PageCount(); ++p) {
    HWND page = m_sheet.PageWindow(p);
    if (!page) continue;
    if (HWND c = FindIn(page, id, settable)) {
      if (m_sheet.CurrentPage() != p) {
        m_sheet.SelectPage(p);
        QvPumpMessages();
      }
      return c;
    }
  }
  return nullptr;
}

void CPageSteps::RunFrom(size_t i) {
  while (true) {
    HWND front = Front();
    // Dialogs gone since the last step lose their numbers (a window handle may come again).
    for (auto it = m_dialogs.begin(); it != m_dialogs.end();) it = IsWindow(it->first) ? std::next(it) : m_dialogs.erase(it);
    if (front && !m_dialogs.count(front)) {
      m_dialogs[front] = ++m_dialogCount;
      Picture(front, "");
    }
    if (!m_error.empty()) return;
    if (i >= m_steps.size()) {
      // A dialog still open after the last step is cancelled, as its user would leave it.
      if (!front) return;
      HWND cancel = GetDlgItem(front, IDCANCEL);
      Picture(front, "-cancel");
      Continue(m_steps.size());
      if (cancel && IsWindowEnabled(cancel))
        QvInjectClick(cancel);
      else
        PostMessageW(front, WM_CLOSE, 0, 0);
      return;
    }
    try {
      if (!RunStep(i, front)) return;
    } catch (const CQvprintError& e) {
      Fail(i, e.Code(), e.what());
      return;
    }
    ++i;
  }
}

bool CPageSteps::RunStep(size_t i, HWND front) {
  const SPageStep& step = m_steps[i];
  const std::string& kind = step.first;
  if (kind == "--set") {
    const SIdValue s = ParseIdValue(step);
    HWND control = Find(front, s.id, true);
    if (!control) throw CQvprintError(kExitUsage, "no control " + std::to_string(s.id) + " in the window in front");
    if (!IsWindowEnabled(control)) throw CQvprintError(kExitDenied, "control " + std::to_string(s.id) + " is disabled");
    SetControl(control, s.id, s.value);
    if (!front) m_changedPages.insert(m_sheet.CurrentPage());
    return true;
  }
  if (kind == "--pick") {
    const SIdValue s = ParseIdValue(step);
    HWND control = Find(front, s.id, true);
    if (!control || !IsList(control))
      throw CQvprintError(kExitUsage, "no list " + std::to_string(s.id) + " in the window in front");
    const bool combo = ClassOf(control) == u"ComboBox";
    const std::vector<std::u16string> rows = FirstColumns(control);
    const std::u16string want = Wide(s.value).GetString();
    int row = -1;
    for (size_t r = 0; r < rows.size() && row < 0; ++r)
      if (rows[r] == want) row = static_cast<int>(r);
    if (row < 0) throw CQvprintError(kExitUsage, "list " + std::to_string(s.id) + " has no row '" + s.value + "'");
    SetFocus(control);
    SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control));
    QvPumpMessages();
    if (!front) m_changedPages.insert(m_sheet.CurrentPage());
    return true;
  }
  if (kind == "--file") {
    QvDialogAnswer answer;
    answer.ok = step.second != "cancel";
    if (answer.ok) answer.path = Wide(fs::absolute(step.second).string()).GetString();
    QvScriptStandardDialogs({answer});
    return true;
  }
  if (kind == "--answer") {
    static const std::pair<const char*, int> kAnswers[] = {{"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDYES", IDYES}, {"IDNO", IDNO}};
    int answer = 0;
    for (const auto& [name, id] : kAnswers)
      if (step.second == name) answer = id;
    if (!answer) throw CQvprintError(kExitUsage, "an answer is IDOK, IDCANCEL, IDYES or IDNO");
    QvScriptMessageBoxAnswers({answer});
    return true;
  }
  if (kind == "--ok" || kind == "--cancel") {
    if (!front) throw CQvprintError(kExitUsage, "no dialog in front");
    const bool ok = kind == "--ok";
    HWND button = GetDlgItem(front, ok ? IDOK : IDCANCEL);
    if (!button || !IsWindowVisible(button))
      throw CQvprintError(kExitUsage, std::string("the dialog in front has no ") + (ok ? "OK" : "Cancel") + " button");
    if (!IsWindowEnabled(button)) throw CQvprintError(kExitDenied, std::string(ok ? "OK" : "Cancel") + " is disabled");
    Picture(front, ok ? "-ok" : "-cancel");
    Continue(i + 1);
    QvInjectClick(button);
    return false;  // the dialog's loop takes the click, then runs the rest
  }
  if (kind == "--press" || kind == "--command") {
    const int id = ParseId(step);
    HWND target = nullptr;
    if (kind == "--press") {
      target = Find(front, id, false);
      if (!target) throw CQvprintError(kExitUsage, "no control " + std::to_string(id) + " in the window in front");
      if (!IsWindowEnabled(target)) throw CQvprintError(kExitDenied, "control " + std::to_string(id) + " is disabled");
    } else {
      const int page = m_sheet.CurrentPage();
      target = front ? front : page >= 0 ? m_sheet.PageWindow(page) : nullptr;
      if (!target) throw CQvprintError(kExitUsage, "no page in front");
    }
    Continue(i + 1);
    if (kind == "--press") {
      QvInjectClick(target);
      if (front) return false;  // the dialog's loop takes the click, then runs the rest
      QvPumpMessages();
    } else {
      SendMessageW(target, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // A dialog the step opened has run the rest in its loop; else the rest goes on here.
    size_t next = 0;
    if (!TakeContinuation(&next)) return false;
    RunFrom(next);
    return false;
  }
  throw CQvprintError(kExitUsage, "unknown step " + kind);
}

// The steps of qvprint pages. A step that needs a dialog's own message loop (a click in it, OK,
// Cancel, a button that opens a dialog) leaves the rest of the steps to that loop's next idle
// moment, so that each step runs on the window the user would then have in front.
#include "tools/qvprint/PageSteps.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/gdi/Fonts.h"
#include "platform/ui/CommonControls.h"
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

bool IsTree(HWND window) { return ClassOf(window) == WC_TREEVIEWW; }

bool Settable(HWND window) {
  const std::u16string cls = ClassOf(window);
  return cls == u"Button" || cls == u"Edit" || cls.find(u"RichEdit") == 0 || cls == u"ComboBox" ||
         cls == TRACKBAR_CLASSW;
}

// The window a step of that id works on. A panel carries the id itself and holds its main
// control as a child of id + 1 (its label is id + 2): the panel's id names that control.
HWND FindIn(HWND window, int id, bool settable) {
  HWND found = FindControl(window, id);
  if (found && settable && !Settable(found) && !IsList(found) && !IsTree(found)) {
    if (HWND main = FindControl(found, id + 1); main && (Settable(main) || IsList(main) || IsTree(main))) return main;
  }
  return found;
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

// The items a refusal names: each first column quoted, in order ("its items: 'A', 'B'").
std::string ItemsNamed(HWND control) {
  const std::vector<std::u16string> rows = FirstColumns(control);
  if (rows.empty()) return " (it has no items)";
  std::string out = " (its items: ";
  constexpr size_t kMost = 40;
  for (size_t r = 0; r < rows.size() && r < kMost; ++r) out += (r ? ", '" : "'") + Utf8(rows[r]) + "'";
  if (rows.size() > kMost) out += ", ... " + std::to_string(rows.size() - kMost) + " more";
  return out + ")";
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
      const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
      const int want = Number(value, where);
      if (want != 0 && want != 1) throw CQvprintError(kExitUsage, where + (radio ? " is a radio button" : " is a check box") + ": 0 or 1");
      const int now = static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0));
      // A click never clears a radio button: another one of its group is chosen instead.
      if (radio && want == 0 && now != 0)
        throw CQvprintError(kExitUsage, where + " is a radio button: it is cleared by setting another button of its group to 1");
      if (now != want) QvInjectClick(control);
    }
  } else if (cls == u"Edit" || cls.find(u"RichEdit") == 0) {
    QvInjectClick(control);
    QvPumpMessages();
    SetFocus(control);
    SendMessageW(control, EM_SETSEL, 0, -1);
    QvInjectKeyPress(VK_DELETE);
    const std::u16string text = Wide(value).GetString();
    // A character typing cannot enter (a tab, which the dialog takes for itself, or another
    // control character) would be dropped without a word: such a text goes in as a paste puts
    // it, whole, for the dialog to judge (and refuse) what it holds.
    if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }))
      SendMessageW(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    else
      for (char16_t c : text) QvInjectChar(c);
    // The user goes on to the next field, and the edit stores what was typed.
    QvPumpMessages();
    if (HWND next = GetNextDlgTabItem(GetAncestor(control, GA_ROOT), control, FALSE); next && next != control)
      SetFocus(next);
  } else if (cls == u"ComboBox") {
    const std::u16string text = Wide(value).GetString();
    const LRESULT item = SendMessageW(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (item == CB_ERR) throw CQvprintError(kExitUsage, where + " has no item '" + value + "'" + ItemsNamed(control));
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

// The row of the list (or the item of the combo) whose first text column reads `text`.
int RowOf(HWND control, int id, const std::string& text) {
  const std::vector<std::u16string> rows = FirstColumns(control);
  const std::u16string want = Wide(text).GetString();
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r] == want) return static_cast<int>(r);
  throw CQvprintError(kExitUsage, "list " + std::to_string(id) + " has no row '" + text + "'" + ItemsNamed(control));
}

// A left click at a point of a window's client area, as the mouse gives it.
void ClickAt(HWND window, POINT at) {
  ClientToScreen(window, &at);
  QvInjectMouse(WM_MOUSEMOVE, at);
  QvInjectMouse(WM_LBUTTONDOWN, at);
  QvInjectMouse(WM_LBUTTONUP, at);
  QvPumpMessages();
}

// Clicks cell `column` of the list's row, scrolled into view first.
void ClickCell(HWND list, int id, int row, int column) {
  RECT client{};
  GetClientRect(list, &client);
  QvCellRect cell{row, column, {}};
  if (SendMessageW(list, QV_WM_GETCELLRECT, 0, reinterpret_cast<LPARAM>(&cell)) != TRUE)
    throw CQvprintError(kExitUsage, "list " + std::to_string(id) + " has no column " + std::to_string(column));
  if (cell.rect.top < client.top || cell.rect.bottom > client.bottom) {
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
    SendMessageW(list, QV_WM_GETCELLRECT, 0, reinterpret_cast<LPARAM>(&cell));
  }
  ClickAt(list, POINT{(cell.rect.left + cell.rect.right) / 2, (cell.rect.top + cell.rect.bottom) / 2});
}

// The first item, in the order the tree shows them expanded, whose text reads `text`: among
// `first` and its siblings, and with `deep` among their descendants too.
HTREEITEM FindTreeItem(const CTreeCtrl& tree, HTREEITEM first, const std::u16string& text, bool deep = true) {
  for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item)) {
    if (tree.GetItemText(item) == text.c_str()) return item;
    if (!deep) continue;
    if (HTREEITEM inner = FindTreeItem(tree, tree.GetChildItem(item), text)) return inner;
  }
  return nullptr;
}

// The item a --pick names: its text, or the texts of the items on its way from the top joined by
// '/' ("Slot 2/Second code") where one text stands under several items: the first text anywhere,
// each later one among the children of the item the one before it named.
HTREEITEM TreeItemOf(HWND window, int id, const std::string& value) {
  const QvWindowObject<CTreeCtrl> tree(window);
  if (!tree) throw CQvprintError(kExitFailed, "tree " + std::to_string(id) + " cannot be read");
  const std::u16string whole = Wide(value).GetString();
  HTREEITEM top = tree->GetRootItem();
  if (HTREEITEM item = FindTreeItem(*tree, top, whole)) return item;
  HTREEITEM item = nullptr;
  HTREEITEM within = top;
  for (size_t from = 0; from <= whole.size();) {
    const size_t slash = std::min(whole.find(u'/', from), whole.size());
    item = FindTreeItem(*tree, within, whole.substr(from, slash - from), from == 0);
    if (!item) break;
    within = tree->GetChildItem(item);
    from = slash + 1;
  }
  if (!item) throw CQvprintError(kExitUsage, "tree " + std::to_string(id) + " has no item '" + value + "'");
  return item;
}

// Selects a tree item as a user does: scrolled into view and its text clicked.
void ClickTreeItem(HWND tree, int id, HTREEITEM item, const std::string& value) {
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  RECT r{};
  *reinterpret_cast<HTREEITEM*>(&r) = item;
  if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)))
    throw CQvprintError(kExitUsage, "tree " + std::to_string(id) + " does not show '" + value + "'");
  SetFocus(tree);
  ClickAt(tree, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  if (reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) != item)
    throw CQvprintError(kExitUsage, "tree " + std::to_string(id) + " did not select '" + value + "'");
}

// The font the next font dialog answers: "FACE[,SIZE][,bold][,italic]", a face of the installed
// TrueType families (the dialog offers no other) and a size in points (10 when not given).
QvDialogAnswer FontAnswer(const std::string& value) {
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t comma = value.find(',', from);
    parts.push_back(value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  double points = 10;
  bool bold = false, italic = false;
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "bold") {
      bold = true;
    } else if (parts[i] == "italic") {
      italic = true;
    } else {
      char* end = nullptr;
      points = std::strtod(parts[i].c_str(), &end);
      if (parts[i].empty() || *end || !(points >= 1 && points <= 1638))
        throw CQvprintError(kExitUsage, "a font is FACE[,SIZE][,bold][,italic] with a size of 1 to 1638 points, not '" + value + "'");
    }
  }
  struct SFound {
    std::u16string want;
    LOGFONTW lf{};
    bool found = false;
  } search{Wide(parts[0]).GetString()};
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesW(
      screen, nullptr,
      [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM data) -> int {
        auto* s = reinterpret_cast<SFound*>(data);
        if (!(type & TRUETYPE_FONTTYPE) || lstrcmpiW(lf->lfFaceName, s->want.c_str()) != 0) return 1;
        s->lf = *lf;
        s->found = true;
        return 0;
      },
      reinterpret_cast<LPARAM>(&search));
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (!search.found) throw CQvprintError(kExitUsage, "no installed TrueType font '" + parts[0] + "'");
  QvDialogAnswer answer;
  answer.ok = true;
  answer.font = search.lf;
  answer.font.lfHeight = -static_cast<LONG>(points * dpi / 72 + 0.5);
  answer.font.lfWidth = 0;
  answer.font.lfWeight = bold ? 700 : 400;
  answer.font.lfItalic = italic ? 1 : 0;
  answer.pointSize = static_cast<int>(points * 10 + 0.5);
  return answer;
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
  CheckOutcome();
  if (!m_error.empty()) throw CQvprintError(m_errorCode, m_error);
}

// The texts of the message boxes shown since `from`, one after the other: all of them (icon 0),
// or those of one icon.
std::string CPageSteps::BoxTexts(size_t from, UINT icon) {
  std::string texts;
  const std::vector<QvMessageBoxRecord> log = QvMessageBoxLog();
  for (size_t b = from; b < log.size(); ++b) {
    if (icon && (log[b].type & MB_ICONMASK) != icon) continue;
    texts += (texts.empty() ? "" : " / ") + Utf8(log[b].text);
  }
  return texts;
}

// What the step that ran last left behind: a dialog its OK did not close (the dialog refused
// what it holds: exit 2, as a step that finds nothing), an error the pages showed (a file
// refused, a print or a save that failed: exit 7), or a refusal of what the step asked (a
// warning: a command this sheet does not keep, a value out of range, a font that would not fit:
// exit 2). Each fails that step: nothing after it did what it says.
void CPageSteps::CheckOutcome() {
  if (!m_error.empty() || !m_running) return;
  if (m_okDialog) {
    const HWND dialog = m_okDialog;
    m_okDialog = nullptr;
    if (IsWindow(dialog) && IsWindowVisible(dialog) && Front() == dialog) {
      const std::string why = BoxTexts(m_boxesAtStep, 0);
      Fail(m_current, kExitUsage, "OK did not close the dialog" + (why.empty() ? std::string() : ": " + why));
      return;
    }
  }
  if (const std::string errors = BoxTexts(m_boxesAtStep, MB_ICONERROR); !errors.empty())
    Fail(m_current, kExitFailed, errors);
  else if (const std::string refusals = BoxTexts(m_boxesAtStep, MB_ICONWARNING); !refusals.empty())
    Fail(m_current, kExitUsage, "refused: " + refusals);
}

void CPageSteps::BeginStep(size_t i) {
  m_running = true;
  m_current = i;
  m_boxesAtStep = QvMessageBoxLog().size();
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

void CPageSteps::Disabled(int id, HWND front) const {
  // A sheet the user may not change is read-only: its controls are disabled for that reason.
  if (!front && !m_readOnly.empty())
    throw CQvprintError(kExitDenied, "control " + std::to_string(id) + " is disabled: " + m_readOnly);
  throw CQvprintError(kExitUsage, "control " + std::to_string(id) + " is disabled");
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
    CheckOutcome();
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
      BeginStep(i);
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
    if (!IsWindowEnabled(control)) Disabled(s.id, front);
    SetControl(control, s.id, s.value);
    if (!front) m_changedPages.insert(m_sheet.CurrentPage());
    return true;
  }
  if (kind == "--pick" || kind == "--click") {
    SIdValue s = ParseIdValue(step);
    int column = 0;
    if (kind == "--click") {
      const size_t colon = s.value.find(':');
      bool ok = colon != std::string::npos && colon > 0 && colon <= 2;
      for (size_t c = 0; ok && c < colon; ++c) ok = s.value[c] >= '0' && s.value[c] <= '9';
      if (!ok) throw CQvprintError(kExitUsage, "--click needs ID=COLUMN:TEXT, not '" + step.second + "'");
      column = std::stoi(s.value.substr(0, colon));
      s.value = s.value.substr(colon + 1);
    }
    HWND control = Find(front, s.id, true);
    const bool tree = control && IsTree(control) && kind == "--pick";
    if (!control || !(tree || (kind == "--click" ? ClassOf(control) == u"ListBox" : IsList(control))))
      throw CQvprintError(kExitUsage, "no list " + std::to_string(s.id) + " in the window in front");
    if (!IsWindowEnabled(control)) Disabled(s.id, front);
    if (tree) {
      ClickTreeItem(control, s.id, TreeItemOf(control, s.id, s.value), s.value);
    } else if (kind == "--click") {
      ClickCell(control, s.id, RowOf(control, s.id, s.value), column);
    } else {
      const bool combo = ClassOf(control) == u"ComboBox";
      const int row = RowOf(control, s.id, s.value);
      SetFocus(control);
      SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(row), 0);
      SendMessageW(GetParent(control), WM_COMMAND,
                   MAKEWPARAM(GetDlgCtrlID(control), combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(control));
      QvPumpMessages();
    }
    if (!front) m_changedPages.insert(m_sheet.CurrentPage());
    return true;
  }
  if (kind == "--font") {
    QvScriptStandardDialogs({step.second == "cancel" ? QvDialogAnswer{} : FontAnswer(step.second)});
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
    if (!IsWindowEnabled(button)) throw CQvprintError(kExitUsage, std::string(ok ? "OK" : "Cancel") + " is disabled");
    Picture(front, ok ? "-ok" : "-cancel");
    if (ok) m_okDialog = front;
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
      if (!IsWindowEnabled(target)) Disabled(id, front);
    } else {
      // Command ids are 16 bits, and 0 is none.
      if (id < 1 || id > 0xFFFF) throw CQvprintError(kExitUsage, "no command " + step.second + ": a command is 1 to 65535");
      const int page = m_sheet.CurrentPage();
      target = front ? front : page >= 0 ? m_sheet.PageWindow(page) : nullptr;
      if (!target) throw CQvprintError(kExitUsage, "no page in front");
    }
    Continue(i + 1);
    if (kind == "--press") {
      QvInjectClick(target);
      if (front) return false;  // the dialog's loop takes the click, then runs the rest
      QvPumpMessages();
    } else if (SendMessageW(target, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0) == 0) {
      // The window's handlers answer the commands they take; none took this one.
      size_t next = 0;
      TakeContinuation(&next);
      throw CQvprintError(kExitUsage, "no command " + std::to_string(id) + " in the window in front");
    }
    // A dialog the step opened has run the rest in its loop; else the rest goes on here.
    size_t next = 0;
    if (!TakeContinuation(&next)) return false;
    RunFrom(next);
    return false;
  }
  throw CQvprintError(kExitUsage, "unknown step " + kind);
}

// The ZPL engine's setup dialog, built from an in-memory template on the layer's dialogs.
#include "modules/zpl/ZplSetupDialog.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/DialogItems.h"
#include "platform/ui/DialogTemplate.h"

namespace {

// Class atoms by which a dialog template names the built-in controls, in place of a class name in
// text.
constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kComboBox = 0x85;
// Clear of the captions, which take 210 to 217 for the fields 201 to 208.
constexpr int kNoteId = 220;
constexpr int kLabelBase = 210;  // the caption of field id is kLabelBase + (id - IDC_ZPL_DARKNESS)

// The three numbers typed in edits, with their ranges.
struct SNumberField {
  int id;
  // A pointer to member, so that one loop in Take can check and store every number.
  int SZplSettings::*field;
  int low, high;
};

// Builds the template bytes for one model, whose name goes into the title. Positions and sizes are
// in dialog units, which follow the font, not in pixels.
std::vector<BYTE> Template(const SZplModel& model) {
  QvDialogTemplateInfo t;
  t.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 232;
  t.cy = 196;
  t.title = std::u16string(u"Printer Setup: ") + model.pszName;
  t.hasFont = true;
  t.pointSize = 8;
  t.faceName = u"MS Shell Dlg";
  auto add = [&](WORD cls, const char16_t* text, DWORD style, short x, short y, short cx, short cy, int id) {
    t.items.push_back(QvControlItem(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, static_cast<DWORD>(id)));
  };
  struct SRow {
    int id;
    const char16_t* caption;
    bool combo;
  };
  const SRow rows[] = {
      {IDC_ZPL_DARKNESS, u"Print &darkness (0-30):", true},
      {IDC_ZPL_SPEED, u"Print &speed:", true},
      {IDC_ZPL_METHOD, u"Print &method:", true},
      {IDC_ZPL_MODE, u"Print m&ode:", true},
      {IDC_ZPL_COMPRESSION, u"&Graphics compression:", true},
      {IDC_ZPL_PRINT_WIDTH, u"Print &width (dots, 0 = label):", false},
      {IDC_ZPL_LABEL_TOP, u"Label &top (dot rows):", false},
      {IDC_ZPL_LABEL_SHIFT, u"Label s&hift (dots):", false},
  };
  short y = 9;
  for (const SRow& r : rows) {
    // The caption is added right before its field because the '&' letter of a static control moves
    // the focus to the next control that can take it. Set 2 units lower, the text lines up with
    // the field's.
    add(kStatic, r.caption, SS_LEFT, 7, static_cast<short>(y + 2), 110, 8, kLabelBase + (r.id - IDC_ZPL_DARKNESS));
    // For a combo box the height of 120 includes the list that drops down, not just the closed
    // box.
    if (r.combo)
      add(kComboBox, u"", DWORD{CBS_DROPDOWNLIST} | WS_VSCROLL | WS_TABSTOP, 120, y, 105, 120, r.id);
    else
      add(kEdit, u"", DWORD{ES_AUTOHSCROLL} | WS_BORDER | WS_TABSTOP, 120, y, 105, 12, r.id);
    y = static_cast<short>(y + 18);
  }
  // Eight rows of 18 from 9 put the note at 153, and it ends at 171, just above the buttons at
  // 175. Another row needs a taller dialog and lower buttons.
  add(kStatic, u"Every label printed with these settings carries them; \"Printer's setting\" leaves the "
               u"printer's own.",
      SS_LEFT, 7, y, 218, 18, kNoteId);
  add(kButton, u"OK", DWORD{BS_DEFPUSHBUTTON} | WS_TABSTOP, 118, 175, 50, 14, IDOK);
  add(kButton, u"Cancel", DWORD{BS_PUSHBUTTON} | WS_TABSTOP, 175, 175, 50, 14, IDCANCEL);
  return QvWriteDialogTemplate(t);
}

// Each item carries its setting as item data, so the text shown can change without touching what
// is stored. A current value that is not among the items leaves nothing selected, and Selected
// then hands back the old value.
void FillCombo(HWND dialog, int id, const std::vector<std::pair<std::u16string, int>>& items, int current) {
  for (const auto& [text, value] : items) {
    const LRESULT at = SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // A negative answer means that the item was not added, so there is no index to attach a value
    // to.
    if (at < 0) continue;
    SendDlgItemMessageW(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(value));
    if (value == current) SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
}

std::vector<std::pair<std::u16string, int>> Items(std::span<const SZplChoice> choices) {
  std::vector<std::pair<std::u16string, int>> items;
  for (const SZplChoice& c : choices) items.emplace_back(c.text, c.value);
  return items;
}

// Digits and the minus sign are ASCII, so widening each character is enough.
std::u16string Number(int n) {
  std::u16string text;
  for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
  return text;
}

// The value of the selected item; fallback when none is selected.
int Selected(HWND dialog, int id, int fallback) {
  const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  // Whether something is selected is told by the index and not by the item's data, since -1 is
  // itself a valid value: the printer's own darkness.
  if (at < 0) return fallback;
  return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// A whole number, optionally signed, surrounded by blanks at most.
bool ParseNumber(const std::u16string& text, int& out) {
  std::string ascii;
  for (char16_t c : text) {
    // Refused before the cast, which would otherwise cut a wide character down to some other one.
    if (c >= 0x80) return false;
    ascii += static_cast<char>(c);
  }
  const size_t first = ascii.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const size_t last = ascii.find_last_not_of(" \t");
  ascii = ascii.substr(first, last - first + 1);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(ascii.c_str(), &end, 10);
  // strtol stops at the first character it can't read, so the end must be reached: "12a" and "1.5"
  // fail. The explicit bounds matter where long is wider than int.
  if (end == ascii.c_str() || *end || errno == ERANGE || v < -2147483647L || v > 2147483647L) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

INT_PTR CZplSetupDialog::Run(HWND parent) {
  // The bytes must live until the dialog ends; the call below is modal and returns only then, so a
  // local is enough. The object itself travels as the init parameter to DialogProc.
  const std::vector<BYTE> bytes = Template(m_model);
  return DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), parent, DialogProc,
                                 reinterpret_cast<LPARAM>(this));
}

void CZplSetupDialog::Fill(HWND dialog) const {
  const SZplSettings& s = m_settings;
  std::vector<std::pair<std::u16string, int>> darkness{{u"Printer's setting", -1}};
  for (int d = 0; d <= 30; ++d) darkness.emplace_back(Number(d), d);
  FillCombo(dialog, IDC_ZPL_DARKNESS, darkness, s.nDarkness);
  std::vector<std::pair<std::u16string, int>> speeds{{u"Printer's setting", 0}};
  // Only the model's speeds are offered, 2 to 8 for TL203. A profile may have set 12: the box then
  // starts with no selection, and OK keeps 12 unless another speed is picked.
  for (int v = m_model.nMinSpeed; v <= m_model.nMaxSpeed; ++v) speeds.emplace_back(Number(v) + u" in/s", v);
  FillCombo(dialog, IDC_ZPL_SPEED, speeds, s.nPrintSpeed);
  FillCombo(dialog, IDC_ZPL_METHOD, Items(CZplDevMode::PrintMethods()), s.nPrintMethod);
  FillCombo(dialog, IDC_ZPL_MODE, Items(CZplDevMode::PrintModes()), s.nPrintMode);
  FillCombo(dialog, IDC_ZPL_COMPRESSION, Items(CZplDevMode::Compressions()), s.nGraphicsCompression);
  SetDlgItemTextW(dialog, IDC_ZPL_PRINT_WIDTH, Number(s.nPrintWidth).c_str());
  SetDlgItemTextW(dialog, IDC_ZPL_LABEL_TOP, Number(s.nLabelTop).c_str());
  SetDlgItemTextW(dialog, IDC_ZPL_LABEL_SHIFT, Number(s.nLabelShift).c_str());
}

bool CZplSetupDialog::Take(HWND dialog) {
  // Work is done on a copy that is stored only when every number has passed, so a refused field
  // leaves the settings as they were, the combo boxes' new values included.
  SZplSettings s = m_settings;
  s.nDarkness = Selected(dialog, IDC_ZPL_DARKNESS, s.nDarkness);
  s.nPrintSpeed = Selected(dialog, IDC_ZPL_SPEED, s.nPrintSpeed);
  s.nPrintMethod = Selected(dialog, IDC_ZPL_METHOD, s.nPrintMethod);
  s.nPrintMode = Selected(dialog, IDC_ZPL_MODE, s.nPrintMode);
  s.nGraphicsCompression = Selected(dialog, IDC_ZPL_COMPRESSION, s.nGraphicsCompression);
  // The width's upper bound is the model's head, 832 dots for TL203; the other two ranges are
  // those the profile accepts.
  const SNumberField numbers[] = {{IDC_ZPL_PRINT_WIDTH, &SZplSettings::nPrintWidth, 0, m_model.nHeadWidthDots},
                                  {IDC_ZPL_LABEL_TOP, &SZplSettings::nLabelTop, -120, 120},
                                  {IDC_ZPL_LABEL_SHIFT, &SZplSettings::nLabelShift, -9999, 9999}};
  for (const SNumberField& f : numbers) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, f.id, text, 64);
    int v = 0;
    if (!ParseNumber(text, v) || v < f.low || v > f.high) {
      const std::u16string message = u"Enter a whole number from " + Number(f.low) + u" to " + Number(f.high) + u".";
      // The message box takes its title from the dialog.
      WCHAR caption[128] = {};
      GetWindowTextW(dialog, caption, 128);
      MessageBoxW(dialog, message.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
      SetFocus(GetDlgItem(dialog, f.id));
      return false;
    }
    s.*f.field = v;
  }
  m_settings = s;
  return true;
}

INT_PTR CALLBACK CZplSetupDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer. Messages can arrive before that, hence the
  // check under WM_COMMAND.
  auto* self = reinterpret_cast<CZplSetupDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      // Called through lParam because self was read before the pointer was stored.
      reinterpret_cast<CZplSetupDialog*>(lParam)->Fill(dialog);
      return TRUE;
    case WM_COMMAND:
      if (!self) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        // When Take refuses a number the dialog stays open, with the focus on that field.
        if (self->Take(dialog)) EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Escape and the title bar's close button arrive here as IDCANCEL as well; the settings are
      // left untouched.
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

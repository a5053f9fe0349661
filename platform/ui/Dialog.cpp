// The dialog manager: dialogs from templates, the dialog class's default procedure, the modal
// loop and the keyboard interface of dialogs.
#include "platform/ui/Dialog.h"
#include "platform/ui/EditControl.h"

#include "platform/gdi/ControlPaint.h"
#include "platform/gdi/Draw.h"

#include <algorithm>

#include "platform/base/Clock.h"
#include "platform/base/LastError.h"
#include "platform/base/Math.h"
#include "platform/gdi/Fonts.h"
#include "platform/modules/Resources.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowState.h"

namespace {

// Builds dialogs from templates and runs them. Creation makes the window and its controls hidden,
// sends WM_INITDIALOG, places the focus and leaves the per-dialog state in a DialogInfo attached
// to the window. Modal dialogs then run a loop that feeds messages through IsDialogMessageW, which
// turns Tab, arrows, Enter, Esc and mnemonics into WM_NEXTDLGCTL or WM_COMMAND; DefDlgProcW offers
// each message to the program's dialog procedure first and supplies the defaults. EndDialog only
// marks the state as ended: the modal loop sees the mark, destroys the window and returns the
// result.
constexpr int kDialogSlot = 2;
// The system font's base units, used by windows that have no dialog font.
constexpr LONG kSystemBaseX = 8;
constexpr LONG kSystemBaseY = 16;

// State kept for one dialog window, attached to it under kDialogSlot. Code that may outlive the
// window, such as RunModal, holds the shared pointer and can still read the result after the
// window is gone.
struct DialogInfo {
  HFONT font = nullptr;
  // True when the font was created from the template; only then does the destructor delete it.
  bool ownFont = false;
  // Pixel size that 4 horizontal and 8 vertical dialog units stand for.
  SIZE units{kSystemBaseX, kSystemBaseY};
  // The id of the dialog's own default button, 0 for none known. It stays the same while another
  // push button is merely drawn as the default because it has the focus.
  WORD defId = 0;
  // The control that gets the focus back when the dialog is activated again. It may have been
  // destroyed or disabled since, so RestoreFocus checks it before use.
  HWND savedFocus = nullptr;
  // Set by EndDialog. The window can still exist after that, so code that acts on a live dialog
  // tests this as well as IsWindow.
  bool ended = false;
  INT_PTR result = 0;
  bool modal = false;
  // The owner window this modal dialog disabled, null if it was already disabled or has been
  // enabled again. Whoever enables it clears the field, so that it is done once.
  HWND disabledOwner = nullptr;
  ~DialogInfo() {
    if (ownFont && font) DeleteObject(font);
  }
};

// Null for a window that has no dialog state. The cast is unchecked, so nothing but a DialogInfo
// may be stored in this slot.
std::shared_ptr<DialogInfo> InfoOf(HWND dialog) {
  return std::static_pointer_cast<DialogInfo>(QvGetWindowAttachment(dialog, kDialogSlot));
}

// Used where a message may reach a window of the dialog class before, or without, CreateFromInfo;
// such a dialog gets the default state with the 8 by 16 units.
std::shared_ptr<DialogInfo> EnsureInfo(HWND dialog) {
  auto info = InfoOf(dialog);
  if (!info) {
    info = std::make_shared<DialogInfo>();
    QvSetWindowAttachment(dialog, kDialogSlot, info);
  }
  return info;
}

// Asks a control which keys it wants. With a message the control can answer for that very key;
// without one it describes itself in general. A null control answers 0, that is, no wishes.
LRESULT DlgCode(HWND control, const MSG* msg) {
  return control ? SendMessageW(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)) : 0;
}

// The controls of a dialog in tab order: its children, with the children of a child that is a
// control parent in its place.
void Flatten(HWND parent, std::vector<HWND>& out) {
  auto w = qvui::Find(parent);
  if (!w) return;
  for (HWND c : w->children) {
    auto cw = qvui::Find(c);
    if (!cw) continue;
    // A hidden or disabled control parent is listed as a single item, so its children drop out of
    // tabbing, mnemonics and id searches, and callers that test Usable skip it.
    if ((cw->exStyle & WS_EX_CONTROLPARENT) && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED)) {
      Flatten(c, out);
    } else {
      out.push_back(c);
    }
  }
}

// Looks at the control's own style bits, not at IsWindowVisible, so it also holds while the dialog
// itself is still hidden, as it is when the first focus is chosen.
bool Usable(HWND c) {
  auto w = qvui::Find(c);
  return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

DWORD StyleOf(HWND c) { return static_cast<DWORD>(GetWindowLongPtrW(c, GWL_STYLE)); }

HWND FirstTabItem(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// The control the dialog manager gives the focus to first: the first tab stop, or in a dialog
// without any, its first control that can take the focus.
HWND FirstFocusItem(HWND dialog) {
  if (HWND first = FirstTabItem(dialog)) return first;
  std::vector<HWND> all;
  Flatten(dialog, all);
  for (HWND c : all)
    if (Usable(c)) return c;
  return nullptr;
}

DWORD ButtonType(HWND c) { return StyleOf(c) & BS_TYPEMASK; }

// A push button that can be the default one (an owner-drawn button answers as a push button but
// never becomes the default).
bool IsPushButton(HWND c) {
  return (DlgCode(c, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && ButtonType(c) != BS_OWNERDRAW;
}

// Makes `button` the one push button of the dialog drawn as the default (none when null).
void ShowAsDefault(HWND dialog, HWND button) {
  // The old default is reset before the new one is set, so two buttons are never left drawn as the
  // default. Buttons already in the right state are sent nothing.
  std::vector<HWND> all;
  Flatten(dialog, all);
  for (HWND c : all)
    if (c != button && (DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON) && ButtonType(c) != BS_OWNERDRAW)
      SendMessageW(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  if (button && (DlgCode(button, nullptr) & DLGC_UNDEFPUSHBUTTON) && ButtonType(button) != BS_OWNERDRAW)
    SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Searches in tab order and also inside nested control parents, where GetDlgItem looks only at
// direct children. If an id occurs twice, the first control wins.
HWND ControlById(HWND dialog, int id) {
  std::vector<HWND> all;
  Flatten(dialog, all);
  for (HWND c : all)
    if (GetDlgCtrlID(c) == id) return c;
  return nullptr;
}

// The mnemonic of a control's text: the character after a single '&' ("&&" is a plain '&').
WCHAR MnemonicOf(const std::u16string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return QvFoldCase(text[i + 1]);
  }
  return 0;
}

// A mnemonic typed in a dialog: the control after the focus whose text (a button's, or a
// static's that labels the control after it) holds "&ch". A button takes the focus and is
// clicked; a static or group box hands the focus to the next control after it. False when no
// control has the mnemonic.
bool RunMnemonic(HWND dialog, WCHAR ch) {
  const WCHAR key = QvFoldCase(ch);
  if (!key) return false;
  std::vector<HWND> all;
  Flatten(dialog, all);
  if (all.empty()) return false;
  const auto at = std::find(all.begin(), all.end(), GetFocus());
  // Without a focused control in the list the start is the last item, so that the first step of
  // the loop wraps to item 0.
  const size_t start = at == all.end() ? all.size() - 1 : static_cast<size_t>(at - all.begin());
  // Starting after the focus lets repeated presses walk through controls that share a mnemonic.
  // The last step, k equal to the size, comes back to the focused control itself.
  for (size_t k = 1; k <= all.size(); ++k) {
    const size_t i = (start + k) % all.size();
    HWND c = all[i];
    if (!Usable(c)) continue;
    const LRESULT code = DlgCode(c, nullptr);
    const bool label = (code & DLGC_STATIC) != 0;
    // The SS_NOPREFIX bit has this meaning for statics alone. A group box also answers as a
    // button, and its style bits must not be read this way.
    if (label && !(code & DLGC_BUTTON) && (StyleOf(c) & SS_NOPREFIX)) continue;
    if (!label && !(code & DLGC_BUTTON)) continue;
    if (MnemonicOf(QvWindowText(c)) != key) continue;
    if (label) {
      // Looks only forward, without wrapping. A label with no usable control after it still
      // consumes the key, since true is returned below.
      for (size_t j = i + 1; j < all.size(); ++j) {
        if (!Usable(all[j]) || (DlgCode(all[j], nullptr) & DLGC_STATIC)) continue;
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(all[j]), TRUE);
        break;
      }
    } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      // A push button takes the focus (the control left hears it) and is clicked.
      SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
      // The focus change runs program code that may destroy the button, hence the check before its
      // parent and id are read.
      if (HWND parent = IsWindow(c) ? GetParent(c) : nullptr)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED), reinterpret_cast<LPARAM>(c));
    } else {
      SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
      // Check boxes and radio buttons are clicked through BM_CLICK so that the button changes its
      // own state; a push button above has no state to change and only its command is sent.
      if (IsWindow(c)) SendMessageW(c, BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

// The control may be destroyed by handlers that run during SetFocus, so it is checked again before
// the selection is set.
void FocusControl(HWND dialog, HWND control) {
  if (!control) return;
  SetFocus(control);
  // A text field that the dialog gives the focus to has all its text selected.
  if (IsWindow(control) && (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
    SendMessageW(control, EM_SETSEL, 0, -1);
}

void RestoreFocus(HWND dialog, DialogInfo& info) {
  // SetFocus is activating the dialog to give the focus to one of its controls: no other
  // control gets (and at once loses) it first.
  HWND pending = qvui::Current().focusPending;
  if (pending && IsChild(dialog, pending)) return;
  HWND to = info.savedFocus;
  // Falls back to the first focusable control when the remembered one is gone, hidden, disabled or
  // no longer inside this dialog.
  if (!to || !IsWindow(to) || !IsChild(dialog, to) || !Usable(to)) to = FirstFocusItem(dialog);
  if (to) {
    FocusControl(dialog, to);
  } else if (GetFocus() != dialog) {
    // With no control to take it, the dialog keeps the focus itself. The test avoids setting it
    // again when this runs from the dialog's own WM_SETFOCUS.
    SetFocus(dialog);
  }
}

}  // namespace

namespace qvui {

// Keeps the drawn default button in step with the focus. Example: OK is the default; focus on
// Cancel draws Cancel as the default, and focus on a text field draws OK as the default again. The
// stored defId is not changed by this.
void DialogFocusChanged(HWND focus) {
  HWND root = GetAncestor(focus, GA_ROOT);
  if (!root || root == focus) return;
  auto info = InfoOf(root);
  // An ending dialog moves the focus away, and its buttons need no redrawing for that.
  if (!info || info->ended) return;
  // The default push button follows the focus onto another push button, and goes back to the
  // dialog's default when the focus moves on to a control that is not one.
  if (IsPushButton(focus)) {
    // A dialog whose buttons were made after it remembers its default before lending it.
    if (!info->defId) {
      std::vector<HWND> all;
      Flatten(root, all);
      for (HWND c : all)
        if ((DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON) && ButtonType(c) != BS_OWNERDRAW) {
          info->defId = static_cast<WORD>(GetDlgCtrlID(c));
          break;
        }
    }
    ShowAsDefault(root, focus);
  } else if (info->defId) {
    HWND def = ControlById(root, info->defId);
    if (def && IsPushButton(def) && !(DlgCode(def, nullptr) & DLGC_DEFPUSHBUTTON)) ShowAsDefault(root, def);
  }
}

// Returns the top-level window when it carries dialog state, otherwise null. A top-level window is
// not a control of itself, so passing the dialog gives null too.
HWND DialogOfControl(HWND control) {
  HWND root = GetAncestor(control, GA_ROOT);
  return root && root != control && InfoOf(root) ? root : nullptr;
}

// Sends the default button's command, with IDOK standing in when the dialog names no default. The
// command goes out even if no control has the id, then with a null handle; only a disabled button
// stops it.
void PressDefaultButton(HWND dialog, bool focusIt) {
  const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  HWND button = ControlById(dialog, id);
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  if (focusIt && button) SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
  // Moving the focus runs handlers that may have destroyed the dialog.
  if (!IsWindow(dialog)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(button && IsWindow(button) ? button : nullptr));
}

void RegisterDialogClass() {
  // DLGWINDOWEXTRA reserves the window bytes behind DWLP_DLGPROC and DWLP_MSGRESULT, which
  // DefDlgProcW reads and writes for every message.
  RegisterSystemClass(u"#32770", DefDlgProcW, CS_GLOBALCLASS | CS_SAVEBITS | CS_DBLCLKS, DLGWINDOWEXTRA);
}

}  // namespace qvui

// Measures the average letter width and the text height of a font in pixels. A null font measures
// the screen DC's current one, and a failed measurement gives the system units.
SIZE QvMeasureFontBaseUnits(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm{};
  SIZE ext{0, 0};
  static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const bool ok = GetTextMetricsW(dc, &tm) && GetTextExtentPoint32W(dc, kLetters, 52, &ext);
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (!ok) return SIZE{kSystemBaseX, kSystemBaseY};
  // The average over 52 letters, rounded to the nearest pixel. A 338 pixel extent gives 338 / 26 =
  // 13, then (13 + 1) / 2 = 7 for an average of 6.5; 312 gives (12 + 1) / 2 = 6.
  return SIZE{(ext.cx / 26 + 1) / 2, tm.tmHeight};
}

// Width in the low word, height in the high word. These are the system font's units, not those of
// a dialog with its own font; QvGetDialogBaseUnits gives the latter.
LONG GetDialogBaseUnits() { return MAKELONG(kSystemBaseX, kSystemBaseY); }

bool QvGetDialogBaseUnits(HWND dialog, SIZE* units) {
  auto info = InfoOf(dialog);
  if (!info || !units) return false;
  *units = info->units;
  return true;
}

// Converts dialog units to pixels in place, a quarter of the base width across and an eighth of
// the base height down. With units of 6 by 13, a size of 50 by 14 becomes 75 by 23, as MulDiv
// rounds 22.75 up. Fails on a window without dialog state.
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  auto info = InfoOf(dialog);
  if (!info || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  rect->left = MulDiv(rect->left, info->units.cx, 4);
  rect->right = MulDiv(rect->right, info->units.cx, 4);
  rect->top = MulDiv(rect->top, info->units.cy, 8);
  rect->bottom = MulDiv(rect->bottom, info->units.cy, 8);
  return TRUE;
}

namespace {

// Shared by modal and modeless creation. Returns null when the window or a required control can't
// be made, and also when the dialog is destroyed while it handles WM_INITDIALOG.
HWND CreateFromInfo(HINSTANCE instance, const QvDialogTemplateInfo& t, HWND parent, DLGPROC proc, LPARAM param,
                    bool modal) {
  // The font and its base units come first: every size of the dialog is in them.
  HFONT font = nullptr;
  SIZE units{kSystemBaseX, kSystemBaseY};
  if (t.hasFont) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // A negative height asks for the character height rather than the cell height. 8 points at 96
    // dpi is 8 * 96 / 72 = 10.67, so -11 is passed.
    font = CreateFontW(-MulDiv(t.pointSize, dpi, 72), 0, 0, 0, t.weight ? t.weight : FW_NORMAL, t.italic, 0, 0,
                       t.extended ? t.charSet : DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, t.faceName.c_str());
    if (font) units = QvMeasureFontBaseUnits(font);
  }
  DWORD style = t.style;
  DWORD exStyle = t.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  // The template gives the client size; AdjustWindowRectEx grows the rectangle by frame, caption
  // and menu, which makes left and top zero or negative.
  RECT r{0, 0, MulDiv(t.cx, units.cx, 4), MulDiv(t.cy, units.cy, 8)};
  AdjustWindowRectEx(&r, style & ~WS_VISIBLE, t.menu.present, exStyle);
  int x = MulDiv(t.x, units.cx, 4), y = MulDiv(t.y, units.cy, 8);
  // A child dialog's position is already relative to its parent's client area, as CreateWindowExW
  // expects. A popup needs screen coordinates, so the parent's client origin is added unless the
  // template asks for absolute ones.
  if (!(style & WS_CHILD) && parent && !(style & DS_ABSALIGN)) {
    POINT o{0, 0};
    ClientToScreen(parent, &o);
    x += o.x;
    y += o.y;
  }
  // Shifts by the frame, so that the client area and not the outer corner lands on the template's
  // position.
  x += r.left;
  y += r.top;
  const int cx = r.right - r.left, cy = r.bottom - r.top;
  // Centring replaces the position worked out above: over the parent's top-level window for a
  // popup with a parent, otherwise over an area of the screen's size.
  if (style & DS_CENTER) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (parent && !(style & WS_CHILD)) GetWindowRect(GetAncestor(parent, GA_ROOT), &area);
    x = area.left + ((area.right - area.left) - cx) / 2;
    y = area.top + ((area.bottom - area.top) - cy) / 2;
  }
  std::u16string className = t.className.present ? (t.className.ordinal ? std::u16string() : t.className.text) : u"";
  LPCWSTR cls = className.empty() ? WC_DIALOG : className.c_str();
  // Created without WS_VISIBLE so that nothing shows before the controls exist and WM_INITDIALOG
  // has run.
  HWND dialog = CreateWindowExW(exStyle, cls, t.title.c_str(), style & ~WS_VISIBLE, x, y, cx, cy, parent, nullptr,
                                instance, reinterpret_cast<LPVOID>(param));
  if (!dialog) {
    // No DialogInfo owns the font yet, so it must be deleted here; once ownFont is set, the
    // state's destructor does it.
    if (font) DeleteObject(font);
    return nullptr;
  }
  auto info = EnsureInfo(dialog);
  info->units = units;
  info->modal = modal;
  if (font) {
    info->font = font;
    info->ownFont = true;
  }
  // Set only after the window exists, so the program's procedure does not get the messages of the
  // window's own creation. It must be set before WM_SETFONT and WM_INITDIALOG, which it is meant
  // to see.
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const QvDialogItem& item : t.items) {
    std::u16string itemClass =
        item.className.ordinal ? QvDialogItemClassName(item.className.id) : item.className.text;
    std::u16string title = item.title.present && !item.title.ordinal ? item.title.text : std::u16string();
    // The edges are mapped, not the size, so controls that touch in dialog units still touch in
    // pixels. With a base width of 7, an item from 2 to 7 maps to 4 and 12, 8 pixels wide, though
    // 5 units alone would round to 9.
    RECT ir{item.x, item.y, item.x + item.cx, item.y + item.cy};
    MapDialogRect(dialog, &ir);
    HWND control = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass.c_str(), title.c_str(),
                                   item.style | WS_CHILD, ir.left, ir.top, ir.right - ir.left, ir.bottom - ir.top,
                                   dialog, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)), instance,
                                   item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data()));
    if (!control) {
      // One control that can't be created fails the whole dialog unless the template carries
      // DS_NOFAILCREATE; then it is left out.
      if (!(t.style & DS_NOFAILCREATE)) {
        DestroyWindow(dialog);
        return nullptr;
      }
      continue;
    }
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The first button that answers as the default becomes the dialog's default; later ones do not
    // replace it.
    if (!info->defId && (DlgCode(control, nullptr) & DLGC_DEFPUSHBUTTON)) info->defId = static_cast<WORD>(item.id);
  }
  HWND first = FirstFocusItem(dialog);
  // A nonzero answer asks for the focus to be set here; zero means the procedure has placed it
  // itself. The procedure may also have destroyed the dialog or the first control, so both are
  // checked again.
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dialog)) {
    HWND want = first && IsWindow(first) ? first : FirstFocusItem(dialog);
    if (want) {
      info->savedFocus = want;
      FocusControl(dialog, want);
    }
  }
  if (!IsWindow(dialog)) return nullptr;
  // A dialog ended during WM_INITDIALOG is never shown. Modal dialogs come here with WS_VISIBLE
  // removed and are shown by RunModal.
  if ((t.style & WS_VISIBLE) && !info->ended) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

bool ReadTemplate(LPCDLGTEMPLATEW dialogTemplate, size_t size, QvDialogTemplateInfo& t) {
  if (!dialogTemplate || !QvReadDialogTemplate(dialogTemplate, size, t)) {
    SetLastError(ERROR_INVALID_DLGITEM_TEMPLATE);
    return false;
  }
  return true;
}

// An in-memory template carries no size: it is read up to the end of its last item, within a
// bound no dialog of the platform reaches.
constexpr size_t kTemplateBound = 0x10000;

INT_PTR RunModal(HWND dialog, HWND owner);

}  // namespace

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param) {
  QvDialogTemplateInfo t;
  if (!ReadTemplate(dialogTemplate, kTemplateBound, t)) return nullptr;
  return CreateFromInfo(instance, t, parent, proc, param, false);
}

namespace {

// Disables the owner before the dialog is created, so it is already blocked while WM_INITDIALOG
// runs. The caller gets -1 when creation fails.
INT_PTR Modal(HINSTANCE instance, const QvDialogTemplateInfo& t, HWND parent, DLGPROC proc, LPARAM param) {
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  HWND disabled = nullptr;
  // Only an owner that was enabled is remembered. With nested dialogs, the inner one must not
  // enable a window that the outer one disabled.
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabled = owner;
  }
  QvDialogTemplateInfo shown = t;
  shown.style &= ~WS_VISIBLE;
  HWND dialog = CreateFromInfo(instance, shown, parent, proc, param, true);
  if (!dialog) {
    if (disabled) EnableWindow(disabled, TRUE);
    return -1;
  }
  // Stored even if the dialog already ended in WM_INITDIALOG: the loop in RunModal then does not
  // run, but its clean-up still enables the owner.
  InfoOf(dialog)->disabledOwner = disabled;
  return RunModal(dialog, owner);
}

INT_PTR RunModal(HWND dialog, HWND owner) {
  // Held for the whole loop, because the result is read from it even when a handler has destroyed
  // the window.
  auto info = InfoOf(dialog);
  QvModalIdleState idle;
  const QvMessageFilter filter = [dialog](MSG* msg) { return IsDialogMessageW(dialog, msg); };
  bool shown = false;
  while (IsWindow(dialog) && !info->ended) {
    const QvPumpStep step = QvPumpOneMessage(filter);
    // A quit leaves the loop without EndDialog, so the result is -1 unless the dialog had ended
    // already.
    if (step == QvPumpStep::kQuit) break;
    if (step == QvPumpStep::kDispatched) continue;
    // The dialog is shown once the messages its creation left are handled.
    if (!shown) {
      shown = true;
      if (!IsWindowVisible(dialog)) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        // Showing the window can bring new messages; they are handled before the loop counts as
        // idle.
        continue;
      }
    }
    if (owner && !(GetWindowLongPtrW(dialog, GWL_STYLE) & DS_NOIDLEMSG))
      SendMessageW(owner, WM_ENTERIDLE, 0, reinterpret_cast<LPARAM>(dialog));
    QvModalLoopIdle(dialog, &idle);
  }
  // A dialog destroyed directly, without EndDialog, also gives -1.
  const INT_PTR result = info->ended ? info->result : -1;
  // The owner is enabled before the dialog is destroyed. A disabled owner can't take the
  // activation, which would then pass to some other window.
  if (info->disabledOwner && IsWindow(info->disabledOwner)) EnableWindow(info->disabledOwner, TRUE);
  info->disabledOwner = nullptr;
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (owner && IsWindow(owner) && IsWindowVisible(owner)) SetActiveWindow(owner);
  return result;
}

}  // namespace

// One idle step of a modal loop: run pending idle work, else sleep for the next timer, else cancel
// the dialog. It returns after each of these, so the caller must look for messages and for the end
// of the dialog again before the next call.
void QvModalLoopIdle(HWND dialog, QvModalIdleState* state) {
  QvRunMessageLoopIdleHook();
  if (qvui::RunIdleAction()) {
    state->waiting = false;
    return;
  }
  // A timer still to come may end the dialog itself: the loop sleeps until it is due.
  ULONGLONG delay = 0;
  if (qvui::NextTimerDelay(&delay)) {
    const ULONGLONG now = QvGetClock().TickMs();
    // The waiting time starts at the first idle step that finds only a timer, and only an idle
    // action resets it. Timers that fire do not, so a repeating timer that never closes the dialog
    // cannot keep the loop alive for ever.
    if (!state->waiting) {
      state->waiting = true;
      state->since = now;
    }
    // Compares the time waited so far plus the coming delay with the limit. A timer due beyond it
    // is not waited for at all, and control falls through to the cancelling below.
    if (now - state->since + delay <= QV_MODAL_TIMER_PATIENCE_MS) {
      if (delay) QvGetClock().SleepMs(static_cast<DWORD>(delay));
      return;
    }
  }
  // Nobody is left to answer the dialog: it is cancelled as with Esc, and ended as Cancel when
  // it does not end itself.
  if (state->cancels++ == 0) {
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
  } else {
    EndDialog(dialog, IDCANCEL);
  }
}

// Works for modeless dialogs as well, whose owner has no other return value to look at. The result
// is written only when the function returns true.
bool QvDialogHasEnded(HWND dialog, INT_PTR* result) {
  auto info = InfoOf(dialog);
  if (!info || !info->ended) return false;
  if (result) *result = info->result;
  return true;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param) {
  QvDialogTemplateInfo t;
  if (!ReadTemplate(dialogTemplate, kTemplateBound, t)) return -1;
  return Modal(instance, t, parent, proc, param);
}

namespace {

bool LoadTemplate(HINSTANCE instance, LPCWSTR name, QvDialogTemplateInfo& t) {
  HRSRC res = FindResourceW(instance, name, RT_DIALOG);
  if (!res) return false;
  const void* data = LockResource(LoadResource(instance, res));
  // Unlike an in-memory template, a resource knows its size, so reading is bounded by the real
  // length.
  const DWORD size = SizeofResource(instance, res);
  if (!data || !QvReadDialogTemplate(data, size, t)) {
    SetLastError(ERROR_INVALID_DLGITEM_TEMPLATE);
    return false;
  }
  return true;
}

}  // namespace

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  QvDialogTemplateInfo t;
  if (!LoadTemplate(instance, templateName, t)) return nullptr;
  return CreateFromInfo(instance, t, parent, proc, param, false);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  QvDialogTemplateInfo t;
  if (!LoadTemplate(instance, templateName, t)) return -1;
  return Modal(instance, t, parent, proc, param);
}

// Records the result and hides a modal dialog, but destroys nothing: RunModal does that once its
// loop sees the mark. A modeless dialog stays visible and must be destroyed by its program.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto info = InfoOf(dialog);
  if (!info) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  info->ended = true;
  info->result = result;
  // The owner has to be enabled before the focus step below, which hands the focus only to an
  // enabled owner.
  if (info->modal) {
    if (info->disabledOwner && IsWindow(info->disabledOwner)) EnableWindow(info->disabledOwner, TRUE);
    info->disabledOwner = nullptr;
  }
  // The focus leaves the ending dialog (to its owner, or to nobody), so that a focused control
  // hears that it lost it before the dialog goes.
  HWND focus = GetFocus();
  if (!(StyleOf(dialog) & WS_CHILD) && focus && (focus == dialog || IsChild(dialog, focus))) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    SetFocus(owner && IsWindow(owner) && IsWindowEnabled(owner) ? owner : nullptr);
  }
  // Hidden without WM_SHOWWINDOW, as the platform hides an ended dialog.
  if (info->modal && IsWindow(dialog))
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

// The window procedure of the dialog class. A nonzero answer from the program's procedure ends the
// handling; zero, or no procedure, leads to the defaults in the second switch.
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
  if (proc) {
    // Cleared before each call, so a procedure that returns TRUE without setting a result gives 0
    // and not the value left by an earlier message.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    const INT_PTR r = proc(dialog, message, wParam, lParam);
    if (r) {
      // For these messages the procedure's return value is itself the answer, such as a brush or a
      // comparison. For the others it only says "handled", and the answer is taken from
      // DWLP_MSGRESULT.
      switch (message) {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
          return r;
        default:
          return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
      }
    }
    // The procedure may have destroyed the dialog and still returned 0; no default may then touch
    // it.
    if (!IsWindow(dialog)) return 0;
  }
  switch (message) {
    case WM_INITDIALOG: return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // A disabled Cancel button blocks closing. Without such a button the command is still sent,
      // with a null handle, and the dialog's procedure decides.
      if (!cancel || IsWindowEnabled(cancel))
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_SETFONT: EnsureInfo(dialog)->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: {
      auto info = InfoOf(dialog);
      return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    }
    case DM_GETDEFID: {
      auto info = EnsureInfo(dialog);
      if (info->ended) return 0;
      // The stored id comes before the drawn state, since the focused push button may only be
      // borrowing the default look.
      if (info->defId) return MAKELONG(info->defId, DC_HASDEFID);
      std::vector<HWND> all;
      Flatten(dialog, all);
      for (HWND c : all)
        if (DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON) return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID: {
      auto info = EnsureInfo(dialog);
      HWND button = ControlById(dialog, static_cast<int>(wParam));
      // An id that belongs to no push button leaves no button drawn as the default, yet it is
      // stored, and Enter will send it.
      ShowAsDefault(dialog, button && IsPushButton(button) ? button : nullptr);
      info->defId = static_cast<WORD>(wParam);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      HWND to;
      // A nonzero low word means that wParam is the handle of the control; otherwise wParam is the
      // direction, nonzero for the previous tab stop.
      if (LOWORD(lParam)) {
        to = reinterpret_cast<HWND>(wParam);
      } else {
        HWND focus = GetFocus();
        // A focus outside this dialog counts as none, so the search starts at the first or last
        // tab stop.
        if (focus && !IsChild(dialog, focus)) focus = nullptr;
        to = GetNextDlgTabItem(dialog, focus, wParam ? TRUE : FALSE);
      }
      // A disabled control is not given the focus.
      if (to && IsWindowEnabled(to)) {
        // Remembered before the focus moves, so that an activation caused by SetFocus finds the
        // new control here and not the old one.
        EnsureInfo(dialog)->savedFocus = to;
        FocusControl(dialog, to);
      }
      return 0;
    }
    case WM_ACTIVATE: {
      auto info = EnsureInfo(dialog);
      if (LOWORD(wParam) == WA_INACTIVE) {
        // The focus is saved only while it is still inside the dialog; otherwise the last
        // remembered control stays.
        HWND focus = GetFocus();
        if (focus && IsChild(dialog, focus)) info->savedFocus = focus;
      } else {
        RestoreFocus(dialog, *info);
      }
      return 0;
    }
    // The dialog doesn't keep the focus when it gets it: it passes it on to the remembered or
    // first control.
    case WM_SETFOCUS: {
      auto info = EnsureInfo(dialog);
      RestoreFocus(dialog, *info);
      return 0;
    }
    case WM_ERASEBKGND: {
      // The dialog's background brush, as its WM_CTLCOLORDLG answers it.
      if (!wParam) return 1;
      // Sent to the dialog itself, so the program's procedure can choose the brush; the button
      // face colour is used when the answer is null.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      RECT client{};
      GetClientRect(dialog, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    default: return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

// Null when the dialog has no usable tab stop. With no starting control, or one not in the dialog,
// it gives the first stop, or the last when going back.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!qvui::FindOrFail(dialog)) return nullptr;
  std::vector<HWND> all;
  Flatten(dialog, all);
  std::vector<HWND> stops;
  for (HWND c : all)
    if (Usable(c) && (StyleOf(c) & WS_TABSTOP)) stops.push_back(c);
  if (stops.empty()) return nullptr;
  // The position is taken in the full list and not among the stops, so the search can start from a
  // control that is not a tab stop itself.
  auto at = std::find(all.begin(), all.end(), control);
  if (!control || at == all.end()) return previous ? stops.back() : stops.front();
  const size_t n = all.size();
  const size_t start = static_cast<size_t>(at - all.begin());
  for (size_t k = 1; k <= n; ++k) {
    // Adding n before subtracting keeps the unsigned index from going below zero: back from item 0
    // of 4 is (0 + 4 - 1) % 4 = 3. At k = n the search returns to the start, so a lone tab stop
    // finds itself.
    const size_t i = previous ? (start + n - k) % n : (start + k) % n;
    if (Usable(all[i]) && (StyleOf(all[i]) & WS_TABSTOP)) return all[i];
  }
  return control;
}

// Moves within one group and wraps at its ends, skipping hidden and disabled controls. If no other
// one is usable, the result is the control itself.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!qvui::FindOrFail(dialog)) return nullptr;
  std::vector<HWND> all;
  Flatten(dialog, all);
  if (all.empty()) return nullptr;
  auto at = std::find(all.begin(), all.end(), control);
  if (!control || at == all.end()) return all.front();
  // The group runs from the nearest control at or before this one with WS_GROUP to the control
  // before the next one with WS_GROUP.
  size_t i = static_cast<size_t>(at - all.begin());
  size_t first = i;
  while (first > 0 && !(StyleOf(all[first]) & WS_GROUP)) --first;
  size_t last = i + 1;
  while (last < all.size() && !(StyleOf(all[last]) & WS_GROUP)) ++last;
  const size_t n = last - first;
  for (size_t k = 1; k <= n; ++k) {
    // Wraps relative to the start of the group. In a group at 3 to 5, next from 5 is 3 + (2 + 1) %
    // 3 = 3, and previous from 3 is 3 + (0 + 3 - 1) % 3 = 5.
    const size_t j = first + (previous ? (i - first + n - k) % n : (i - first + k) % n);
    if (Usable(all[j])) return all[j];
  }
  return control;
}

// TRUE means the message is used up: either it served as a dialog key or it was translated and
// dispatched here. The caller must not dispatch it again. FALSE is returned only for messages of
// other windows or null arguments.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN: {
      const LRESULT code = DlgCode(msg->hwnd, msg);
      // Leaving the switch hands the key to the control through the normal dispatch below.
      if (code & DLGC_WANTALLKEYS) break;
      const int vk = static_cast<int>(msg->wParam);
      if (vk == VK_TAB) {
        if (code & DLGC_WANTTAB) break;
        SendMessageW(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
        return TRUE;
      }
      if (vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN) {
        if (code & DLGC_WANTARROWS) break;
        HWND next = GetNextDlgGroupItem(dialog, msg->hwnd, vk == VK_LEFT || vk == VK_UP);
        if (next && next != msg->hwnd) {
          SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
          const LRESULT nextCode = DlgCode(next, nullptr);
          // An arrow key that reaches an automatic radio button also selects it. The click comes
          // after the focus has moved, and is left out if the button is already checked.
          if ((nextCode & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
              SendMessageW(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
            SendMessageW(next, BM_CLICK, 0, 0);
        }
        return TRUE;
      }
      // Enter on anything but a push button presses the dialog's default button. On a push button
      // it falls through to the next test and presses that very button.
      if (vk == VK_RETURN && !(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        // Enter on a disabled default button only beeps.
        qvui::PressDefaultButton(dialog, false);
        return TRUE;
      }
      if (vk == VK_RETURN || vk == VK_ESCAPE) {
        // Esc cancels even when the Cancel button is disabled.
        const int id = vk == VK_ESCAPE ? IDCANCEL : GetDlgCtrlID(msg->hwnd);
        HWND button = ControlById(dialog, id);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      break;
    }
    case WM_CHAR: {
      const LRESULT code = DlgCode(msg->hwnd, msg);
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      const WPARAM ch = msg->wParam;
      // These characters belong to keys whose WM_KEYDOWN does the work, so they are swallowed and
      // not passed to a control that has no use for them.
      if ((ch == u'\t' && !(code & DLGC_WANTTAB)) || ch == u'\r' || ch == 0x1B) return TRUE;
      // Where the focus takes no characters, a plain letter is a mnemonic.
      if (ch > u' ' && RunMnemonic(dialog, static_cast<WCHAR>(ch))) return TRUE;
      break;
    }
    // Tried whatever the focused control wants, so Alt with a letter works from a text field too,
    // where a plain letter is input.
    case WM_SYSCHAR:
      if (RunMnemonic(dialog, static_cast<WCHAR>(msg->wParam))) return TRUE;
      break;
    default: break;
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND b = GetDlgItem(dialog, id);
  if (!b) return FALSE;
  SendMessageW(b, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND b = GetDlgItem(dialog, id);
  return b ? static_cast<UINT>(SendMessageW(b, BM_GETCHECK, 0, 0)) : 0;
}

// Checks one button of an id range and clears the others. Ids without a control are skipped, and a
// `check` outside the range clears them all. FALSE only if the range holds no control.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  bool any = false;
  for (int id = first; id <= last; ++id) {
    HWND b = GetDlgItem(dialog, id);
    if (!b) continue;
    any = true;
    SendMessageW(b, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return any ? TRUE : FALSE;
}

// Returns 0 on failure as well as for the text "0"; only `translated` tells them apart. "12abc"
// gives 12, while a sign without a digit after it fails.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND control = GetDlgItem(dialog, id);
  if (!control) return 0;
  // Leading blanks, a sign, then the digits up to the first character that is none.
  const std::u16string text = QvWindowText(control);
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return 0;
  uint64_t v = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + static_cast<uint64_t>(text[i] - u'0');
    // Tested after each digit, so the 64-bit value can't overflow however long the text is.
    if (v > 0xFFFFFFFFull) return 0;
  }
  // The negative side reaches one further: "-2147483648" is accepted as signed, "2147483648" is
  // not.
  if (isSigned && v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  // An unsigned read of a negative number gives its two's complement, as the platform's does.
  return negative ? static_cast<UINT>(0u - static_cast<UINT>(v)) : static_cast<UINT>(v);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  const bool negative = isSigned && static_cast<int>(value) < 0;
  // Widened to 64 bits before the sign is turned, since the lowest int has no positive counterpart
  // in 32 bits: 0x80000000 becomes 2147483648 and is shown with a '-' in front.
  uint64_t v = negative ? static_cast<uint64_t>(-static_cast<int64_t>(static_cast<int>(value))) : value;
  std::u16string s = qvui::Decimal(static_cast<unsigned>(v));
  if (negative) s.insert(s.begin(), u'-');
  return SetDlgItemTextW(dialog, id, s.c_str());
}

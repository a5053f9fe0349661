// The edit control and the rich edit of the layer: text, lines, selection and caret, keyboard,
// mouse, clipboard, undo and notifications, and how an edit paints itself.
#include "platform/ui/EditControl.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/GlobalMemory.h"
#include "platform/base/LastError.h"
#include "platform/gdi/Clipboard.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/WindowDC.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowState.h"

namespace {

// Runs the window procedures of the plain and rich edit classes, and keeps the thread's caret.
// Each window has an EditState with its flat text, two selection indices and the lines derived
// from them; EditProc turns messages into calls on it. Typing, pasting and erasing go through
// Replace, which keeps the undo copy and ends in Changed: Layout, ShowCaretPlace, EN_UPDATE,
// repaint, EN_CHANGE. Layout has to follow a change of text, font, width or style, because LineOf,
// PosOf, IndexAt and Paint rely on its lines. Notifications run the parent's code at once, so the
// window may be gone afterwards.
constexpr int kControlSlot = 3;
// Limits count UTF-16 units and hold until EM_LIMITTEXT or EM_EXLIMITTEXT. They bind what goes
// through Replace; WM_SETTEXT is not measured against them.
constexpr UINT kDefaultLimit = 30000;
constexpr UINT kRichDefaultLimit = 32767;

// One displayed line: its first character and its length without the line break.
struct Line {
  // Break characters belong to no line: "abc", CR, LF, "de" gives {0, 3} and {5, 2}.
  int start = 0;
  int length = 0;
};

struct EditState {
  bool rich = false;
  std::u16string text;
  int anchor = 0;  // the fixed end of the selection
  int caret = 0;   // the moving end, where the caret stands
  UINT limit = kDefaultLimit;
  bool modified = false;
  // One level of undo: the text and selection before the last change. Undoing swaps them in,
  // so a second undo redoes.
  bool canUndo = false;
  std::u16string undoText;
  int undoAnchor = 0, undoCaret = 0;
  // Replace takes a new undo copy when the kind of run changes. SetSelection sets kNoRun, so
  // typing after a caret move is a separate undo step.
  enum Run { kNoRun, kTyping, kErasing } run = kNoRun;  // typing runs undo as one change
  HFONT font = nullptr;
  int leftMargin = 0, rightMargin = 0;
  // While set, format stands in for the client area less its margins and does not follow a resize.
  // EM_SETMARGINS or a null EM_SETRECT ends it.
  bool formatSet = false;
  RECT format{};
  int scrollX = 0;   // pixels scrolled to the left
  int topLine = 0;   // first line shown (multi-line)
  WCHAR passwordChar = u'*';
  // Read for rich edits only. With the initial ENM_NONE a rich edit sends neither EN_CHANGE nor
  // EN_UPDATE until its owner sets the mask.
  DWORD eventMask = ENM_NONE;
  bool focused = false;
  bool tracking = false;  // the left button is down in the edit
  std::vector<int> tabStops;  // dialog units; empty = every 32
  // Never empty: it starts with one line and Layout adds at least one. LineAt needs that for its
  // clamp.
  std::vector<Line> lines{Line{}};
  // A single-line edit's character boundaries (Measure::Positions of its text), of which the
  // first xValid + 1 are still right after a change: typing measures only what it added.
  mutable std::vector<int> xCache;
  // Replace lowers this to the start of its change, and swapping or setting the whole text makes
  // it 0. It is mutable, as the cache is, because painting fills it through a const state.
  mutable size_t xValid = 0;
  mutable HFONT xFont = nullptr;
  mutable WCHAR xShown = 0;  // the password character shown, 0 for the text itself
};

DWORD StyleOf(HWND w) { return static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)); }
bool Multi(HWND w) { return (StyleOf(w) & ES_MULTILINE) != 0; }
// ES_PASSWORD counts only without ES_MULTILINE; a multi-line edit with both bits shows its text.
bool Password(HWND w) { return (StyleOf(w) & (ES_PASSWORD | ES_MULTILINE)) == ES_PASSWORD; }
int Len(const EditState& s) { return static_cast<int>(s.text.size()); }
// The anchor may lie after the caret: dragging left from 8 to 3 leaves anchor 8 and caret 3, and
// the selection is 3 to 8.
int SelStart(const EditState& s) { return std::min(s.anchor, s.caret); }
int SelEnd(const EditState& s) { return std::max(s.anchor, s.caret); }
bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// SendMessageW returns only after the parent has handled the code, and the parent may change or
// destroy the edit meanwhile. Callers that go on working with the window test IsWindow first.
void Notify(HWND w, const EditState& s, WORD code) {
  if (s.rich && ((code == EN_CHANGE && !(s.eventMask & ENM_CHANGE)) || (code == EN_UPDATE && !(s.eventMask & ENM_UPDATE))))
    return;
  HWND parent = GetParent(w);
  if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), reinterpret_cast<LPARAM>(w));
}

// ---- Measuring: a screen context with the edit's font ----

class Measure {
 public:
  // Takes the font, password character and tab stops as they are now, so a new Measure is needed
  // after one of them changes. Height is kept at 1 or more because callers divide by it.
  Measure(HWND w, const EditState& s) : dc_(GetDC(nullptr)) {
    if (s.font) old_ = SelectObject(dc_, s.font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    height_ = std::max<int>(1, tm.tmHeight);
    average_ = std::max<int>(1, tm.tmAveCharWidth);
    password_ = Password(w);
    passwordChar_ = s.passwordChar;
    tabs_ = s.tabStops;
    expandTabs_ = Multi(w);
  }
  // The old font goes back first, so the screen context is not released with the edit's font still
  // selected.
  ~Measure() {
    if (old_) SelectObject(dc_, old_);
    ReleaseDC(nullptr, dc_);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;

  int Height() const { return height_; }
  int Average() const { return average_; }
  HDC Dc() const { return dc_; }

  // The x of every character boundary of text[0..n): n + 1 values starting at 0.
  std::vector<int> Positions(const char16_t* text, int n) const {
    std::vector<int> x(static_cast<size_t>(n) + 1, 0);
    std::vector<INT> dx(static_cast<size_t>(std::max(n, 1)));
    int i = 0, base = 0;
    // Measures whole stretches between tabs. With letters 8 pixels wide, an average width of 8 and
    // no stops set, "ab", a tab and "c" give 0, 8, 16, 64, 72.
    while (i < n) {
      if (expandTabs_ && text[i] == u'\t') {
        base = NextTab(base);
        x[static_cast<size_t>(++i)] = base;
        continue;
      }
      int j = i;
      while (j < n && !(expandTabs_ && text[j] == u'\t')) ++j;
      // The substitute character is measured once per unit, so the boundaries fit what Paint
      // draws.
      std::u16string shown = password_ ? std::u16string(static_cast<size_t>(j - i), passwordChar_)
                                       : std::u16string(text + i, text + j);
      SIZE size{};
      // With a null fit pointer the maximum extent of 0 is ignored, and dx receives the running
      // width of every character.
      GetTextExtentExPointW(dc_, shown.c_str(), j - i, 0, nullptr, dx.data(), &size);
      for (int k = i; k < j; ++k) x[static_cast<size_t>(k) + 1] = base + dx[static_cast<size_t>(k - i)];
      base = x[static_cast<size_t>(j)];
      i = j;
    }
    return x;
  }

 private:
  // The first stop beyond x wins, so stops are expected in rising order. Past the last one, even
  // spacing takes over: stops 20 and 60 at average width 8 lie at 40 and 120 pixels, so x = 50
  // goes to 120 and x = 130 to 192, a multiple of 64. A single stop is itself the spacing.
  int NextTab(int x) const {
    // Tab stops are in dialog units of the font (4 to the average character width).
    for (int t : tabs_) {
      const int px = t * average_ / 4;
      if (px > x) return px;
    }
    const int every = std::max(1, (tabs_.size() == 1 ? tabs_[0] : 32) * average_ / 4);
    return (x / every + 1) * every;
  }

  HDC dc_;
  HGDIOBJ old_ = nullptr;
  int height_ = 1, average_ = 1;
  bool password_ = false, expandTabs_ = false;
  WCHAR passwordChar_ = u'*';
  std::vector<int> tabs_;
};

// The x of every character boundary of the line, as Measure::Positions gives them. A single-line
// edit keeps them from one call to the next and measures only the text from its first change
// on, so that typing into a long text stays linear; `own` receives a multi-line edit's.
const std::vector<int>& LineX(HWND w, const EditState& s, const Measure& m, const Line& l, std::vector<int>& own) {
  const size_t n = s.text.size();
  // The cache serves only a line that is the whole text. The reference returned points into own or
  // into the cache, so it must not be kept over a change of the text.
  if (Multi(w) || l.start != 0 || static_cast<size_t>(l.length) != n) {
    own = m.Positions(s.text.data() + l.start, l.length);
    return own;
  }
  const WCHAR shown = Password(w) ? s.passwordChar : 0;
  // A different font or shown character makes every stored boundary wrong, so measuring starts
  // again from 0.
  if (s.xFont != s.font || s.xShown != shown || s.xCache.empty()) {
    s.xValid = 0;
    s.xFont = s.font;
    s.xShown = shown;
  }
  size_t from = std::min(s.xValid, n);
  // The two halves of a surrogate pair are measured together.
  if (from > 0 && from < n && s.text[from] >= 0xDC00 && s.text[from] <= 0xDFFF) --from;
  // Typing "e" after a cached "abcd" measures only "e" and writes entries 4 and 5. Deleting at the
  // end measures nothing, but the size test still trims the cache to n + 1 entries.
  if (from < n || s.xCache.size() != n + 1) {
    const int base = from ? s.xCache[from] : 0;
    const std::vector<int> tail = m.Positions(s.text.data() + from, static_cast<int>(n - from));
    s.xCache.resize(n + 1);
    for (size_t k = 0; k < tail.size(); ++k) s.xCache[from + k] = base + tail[k];
  }
  s.xValid = n;
  return s.xCache;
}

RECT FormatRect(HWND w, const EditState& s) {
  // A set rectangle is returned as it is, without margins. Otherwise margins wider than the window
  // collapse to zero width, never to a negative one.
  if (s.formatSet) return s.format;
  RECT r{};
  GetClientRect(w, &r);
  r.left += s.leftMargin;
  r.right -= s.rightMargin;
  if (r.right < r.left) r.right = r.left;
  return r;
}

// Splits the text into lines: at CR LF (or a lone CR or LF) in a multi-line edit, and, without
// automatic horizontal scrolling, at the last blank that lets a line fit the width.
void Layout(HWND w, EditState& s) {
  s.lines.clear();
  const int n = Len(s);
  if (!Multi(w)) {
    // A single-line edit keeps everything on one line, even break characters that a program put
    // into the text.
    s.lines.push_back(Line{0, n});
    return;
  }
  const RECT f = FormatRect(w, s);
  const int width = f.right - f.left;
  // Without any width nothing could fit, so lines are then left whole.
  const bool wrap = !(StyleOf(w) & ES_AUTOHSCROLL) && width > 0;
  std::unique_ptr<Measure> m;
  int i = 0;
  while (true) {
    int end = i;
    while (end < n && !IsBreak(s.text[static_cast<size_t>(end)])) ++end;
    // The hard line [i, end), wrapped into soft lines.
    int start = i;
    if (wrap && end > start) {
      // Made only when a line has to be wrapped; other layouts need no screen context.
      if (!m) m = std::make_unique<Measure>(w, s);
      // Measured once per hard line; a soft line's width is the difference of two boundaries.
      const std::vector<int> x = m->Positions(s.text.data() + i, end - i);
      while (true) {
        const int base = x[static_cast<size_t>(start - i)];
        // Width 50 and letters of 10: "one two three" fits 5 characters, "one t", and steps back
        // to just after the blank, so cut is 4. The next line is "two " and the last is "three".
        // The blank stays at the end of the upper line.
        int fit = 0;
        while (fit < end - start && x[static_cast<size_t>(start - i + fit) + 1] - base <= width) ++fit;
        if (fit >= end - start) break;
        int cut = fit;
        while (cut > 0 && s.text[static_cast<size_t>(start + cut - 1)] != u' ') --cut;
        // A word wider than the line is cut where it stops fitting. At least one character is
        // taken, or the loop would never advance when a single character is too wide.
        if (cut == 0) cut = std::max(1, fit);
        s.lines.push_back(Line{start, cut});
        start += cut;
      }
    }
    // The rest of the hard line; for an empty hard line this is a line of length 0.
    s.lines.push_back(Line{start, end - start});
    if (end >= n) break;
    i = end + ((s.text[static_cast<size_t>(end)] == u'\r' && end + 1 < n && s.text[static_cast<size_t>(end) + 1] == u'\n') ? 2 : 1);
    // Text that ends in a break gets an empty last line, where the caret can stand: "a", CR, LF
    // gives {0, 1} and {3, 0}.
    if (i >= n) {
      s.lines.push_back(Line{n, 0});
      break;
    }
  }
}

int LineOf(const EditState& s, int index) {
  int line = 0;
  for (size_t k = 1; k < s.lines.size(); ++k)
    if (s.lines[k].start <= index) line = static_cast<int>(k);
  return line;
}

const Line& LineAt(const EditState& s, int line) {
  return s.lines[static_cast<size_t>(std::clamp(line, 0, static_cast<int>(s.lines.size()) - 1))];
}

// The x of the line's first character in client coordinates (alignment and scrolling).
int LineLeft(HWND w, const EditState& s, const RECT& f, int lineWidth) {
  const DWORD align = StyleOf(w) & (ES_CENTER | ES_RIGHT);
  int x = f.left - s.scrollX;
  // Alignment counts only while the line is narrower than the room; a wider one starts at the left
  // and scrolls. With room 100 and a line of 40, centring starts it 30 from the left edge and
  // right alignment 60.
  const int room = f.right - f.left;
  if (align == ES_CENTER && lineWidth < room) x = f.left + (room - lineWidth) / 2;
  if (align == ES_RIGHT && lineWidth < room) x = f.right - lineWidth;
  return x;
}

// The point is relative to the scrolled view, so it can lie outside the format rectangle or be
// negative. The whole line's width is needed as well, because LineLeft aligns by it.
POINT PosOf(HWND w, const EditState& s, const Measure& m, int index) {
  const RECT f = FormatRect(w, s);
  const int line = LineOf(s, index);
  const Line& l = LineAt(s, line);
  std::vector<int> own;
  const std::vector<int>& x = LineX(w, s, m, l, own);
  const int col = std::clamp(index - l.start, 0, l.length);
  return POINT{LineLeft(w, s, f, x.back()) + x[static_cast<size_t>(col)], f.top + (line - s.topLine) * m.Height()};
}

// The character boundary nearest to a client point.
int IndexAt(HWND w, const EditState& s, const Measure& m, int px, int py) {
  const RECT f = FormatRect(w, s);
  // A point above the rectangle means the line just above the view, and one below it a line
  // further down. Dragging outside therefore scrolls, through SetSelection and ShowCaretPlace.
  int line = s.topLine + (py < f.top ? -1 : (py - f.top) / m.Height());
  line = std::clamp(line, 0, static_cast<int>(s.lines.size()) - 1);
  const Line& l = LineAt(s, line);
  std::vector<int> own;
  const std::vector<int>& x = LineX(w, s, m, l, own);
  const int rel = px - LineLeft(w, s, f, x.back());
  // A character is passed once the point is beyond its middle: with boundaries 0, 10, 20 an offset
  // of 5 stays at 0 and 6 goes to 1.
  int col = 0;
  while (col < l.length && rel > (x[static_cast<size_t>(col)] + x[static_cast<size_t>(col) + 1]) / 2) ++col;
  return l.start + col;
}

// Scrolls so the caret is inside the format rectangle; places the caret.
void ShowCaretPlace(HWND w, EditState& s) {
  Measure m(w, s);
  const RECT f = FormatRect(w, s);
  const int width = f.right - f.left;
  const int line = LineOf(s, s.caret);
  if (Multi(w)) {
    const int visible = std::max(1, static_cast<int>((f.bottom - f.top) / m.Height()));
    if (line < s.topLine) s.topLine = line;
    if (line >= s.topLine + visible) s.topLine = line - visible + 1;
  }
  const Line& l = LineAt(s, line);
  std::vector<int> own;
  const std::vector<int>& x = LineX(w, s, m, l, own);
  const int cx = x[static_cast<size_t>(std::clamp(s.caret - l.start, 0, l.length))];
  // LineLeft places an aligned line that fits without scrolling, so an old scroll offset is
  // dropped.
  const bool aligned = (StyleOf(w) & (ES_CENTER | ES_RIGHT)) != 0 && x.back() <= width;
  if (aligned || width <= 0) {
    s.scrollX = 0;
  } else if (cx < s.scrollX) {
    // Going left jumps a third of the width further, so that text before the caret shows; going
    // right moves just enough. With width 90, a caret at 200 gives scrollX 111 and stands on the
    // last pixel; going back to 60 then gives 30.
    s.scrollX = std::max(0, cx - width / 3);
  } else if (cx > s.scrollX + width - 1) {
    s.scrollX = cx - width + 1;
  }
  // The caret belongs to the thread, so an edit without the focus must leave it alone.
  if (s.focused) {
    const POINT p = PosOf(w, s, m, s.caret);
    SetCaretPos(p.x, p.y);
  }
}

// EN_UPDATE goes out when lines and caret are right but before the repaint is asked for. The
// parent may destroy the window in answer, hence the test before the rest; EN_CHANGE comes last.
void Changed(HWND w, const std::shared_ptr<EditState>& s, bool notifyChange = true) {
  Layout(w, *s);
  ShowCaretPlace(w, *s);
  Notify(w, *s, EN_UPDATE);
  if (!IsWindow(w)) return;
  InvalidateRect(w, nullptr, TRUE);
  if (notifyChange) Notify(w, *s, EN_CHANGE);
}

// For changes of selection or view. It neither lays out nor notifies, so it is not enough after
// the text has changed.
void Redraw(HWND w, EditState& s) {
  ShowCaretPlace(w, s);
  InvalidateRect(w, nullptr, TRUE);
}

void Beep() { MessageBeep(0); }

// Decides in Replace what happens to text that does not fit and how changes join for undo: kTyping
// and kErasing form runs, while each kPaste or kProgram change is a step of its own.
enum class Source { kTyping, kErasing, kPaste, kProgram };

// ES_UPPERCASE and ES_LOWERCASE: every text that goes in, typed, pasted or set, is converted.
void ConvertCase(HWND w, std::u16string& text) {
  const DWORD style = StyleOf(w);
  // Only the 26 unaccented Latin letters are converted, by their distance of 32; other characters
  // pass unchanged.
  if (style & ES_UPPERCASE)
    for (auto& c : text)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  if (style & ES_LOWERCASE)
    for (auto& c : text)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
}

// Replaces [from, to) with the text as a change that can be undone. User input obeys the
// limit (and, without automatic scrolling, the width of a single line), and is refused with
// EN_MAXTEXT where it does not fit; a program's replacement is cut to the limit.
bool Replace(HWND w, const std::shared_ptr<EditState>& sp, int from, int to, std::u16string insert, Source source,
             bool undoable = true) {
  EditState& s = *sp;
  // Clamped in this order so that from <= to holds and the subtractions below cannot wrap round.
  from = std::clamp(from, 0, Len(s));
  to = std::clamp(to, from, Len(s));
  const DWORD style = StyleOf(w);
  if (source != Source::kErasing) {
    ConvertCase(w, insert);
    if (!Multi(w)) {
      // One line: a pasted text stops at its first line break.
      auto at = std::find_if(insert.begin(), insert.end(), IsBreak);
      // Only a paste is cut here; a program's text keeps its breaks in a single-line edit.
      if (source == Source::kPaste) insert.erase(at, insert.end());
    }
  }
  // The replaced range frees its room: limit 10, 9 characters and 3 of them selected leave kept =
  // 6 and room = 4. A limit set below the present length gives room 0.
  const size_t kept = s.text.size() - static_cast<size_t>(to - from);
  const size_t room = s.limit > kept ? s.limit - kept : 0;
  bool full = false;
  if (insert.size() > room) {
    // A typed character that does not fit is refused before anything changes, so the selection it
    // would have replaced stays.
    if (source == Source::kTyping) {
      Notify(w, s, EN_MAXTEXT);
      return false;
    }
    insert.resize(room);
    full = true;
  }
  // The whole text as it would become is measured. An insertion too wide for the line is refused
  // entirely, not shortened.
  if (!Multi(w) && !(style & ES_AUTOHSCROLL) && source != Source::kProgram && source != Source::kErasing) {
    const std::u16string next =
        s.text.substr(0, static_cast<size_t>(from)) + insert + s.text.substr(static_cast<size_t>(to));
    const RECT f = FormatRect(w, s);
    Measure m(w, s);
    if (f.right > f.left && m.Positions(next.data(), static_cast<int>(next.size())).back() > f.right - f.left) {
      Notify(w, s, EN_MAXTEXT);
      return false;
    }
  }
  // Sent before the text changes, and the parent may destroy the window in answer.
  if (full) Notify(w, s, EN_MAXTEXT);
  if (!IsWindow(w)) return false;
  // Nothing to remove or insert: no undo step, no modified flag, no notifications.
  if (from == to && insert.empty()) return false;
  const EditState::Run run = source == Source::kTyping ? EditState::kTyping
                             : source == Source::kErasing ? EditState::kErasing
                                                          : EditState::kNoRun;
  // A change that cannot be undone also drops the older copy, which would otherwise take this
  // change away with it.
  if (!undoable) {
    s.canUndo = false;
  } else if (run == EditState::kNoRun || run != s.run || !s.canUndo) {
    // Typing "a", "b", "c" in a row comes here only for "a", so one undo removes all three and
    // brings back a selection the "a" replaced.
    s.canUndo = true;
    s.undoText = s.text;
    s.undoAnchor = s.anchor;
    s.undoCaret = s.caret;
  }
  s.run = run;
  // In place: typing at the end of a long text copies nothing of it.
  s.text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), insert);
  // Boundaries up to the start of the change still hold; LineX measures again from there.
  s.xValid = std::min(s.xValid, static_cast<size_t>(from));
  s.anchor = s.caret = from + static_cast<int>(insert.size());
  s.modified = true;
  Changed(w, sp);
  return true;
}

// Takes any values and clamps them to the text. It ends the current typing run even when the
// selection stays the same.
void SetSelection(HWND w, EditState& s, int anchor, int caret) {
  s.anchor = std::clamp(anchor, 0, Len(s));
  s.caret = std::clamp(caret, 0, Len(s));
  s.run = EditState::kNoRun;
  Redraw(w, s);
}

// Guards the user's ways of changing text. WM_SETTEXT and EM_REPLACESEL do not ask it, so a
// program can still fill a read-only edit.
bool Editable(HWND w) { return !(StyleOf(w) & ES_READONLY); }

void CopySelection(HWND w, const EditState& s) {
  // A password never reaches the clipboard, and an empty selection leaves the clipboard's content
  // as it was.
  if (Password(w) || SelStart(s) == SelEnd(s)) return;
  const std::u16string part = s.text.substr(static_cast<size_t>(SelStart(s)), static_cast<size_t>(SelEnd(s) - SelStart(s)));
  if (!OpenClipboard(w)) return;
  EmptyClipboard();
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (part.size() + 1) * sizeof(char16_t))) {
    auto* p = static_cast<char16_t*>(GlobalLock(mem));
    std::copy(part.begin(), part.end(), p);
    p[part.size()] = 0;
    GlobalUnlock(mem);
    // Once SetClipboardData succeeds the block belongs to the system; only on failure is it still
    // ours to free.
    if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);
  }
  CloseClipboard();
}

// The clipboard's text, read no further than its block (a text without its NUL ends there).
std::u16string ClipboardText(HWND w) {
  std::u16string out;
  if (!OpenClipboard(w)) return out;
  // Unicode text is preferred; the 8-bit form is read only when there is none.
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    const size_t units = GlobalSize(mem) / sizeof(char16_t);
    if (const auto* p = static_cast<const char16_t*>(GlobalLock(mem))) {
      out.assign(p, std::find(p, p + units, u'\0'));
      GlobalUnlock(mem);
    }
  } else if (HANDLE ansi = GetClipboardData(CF_TEXT)) {
    const size_t bytes = GlobalSize(ansi);
    if (const auto* p = static_cast<const char*>(GlobalLock(ansi))) {
      const int n = static_cast<int>(std::find(p, p + bytes, '\0') - p);
      out.resize(static_cast<size_t>(n));
      // Code page 1252 gives one unit per byte, so n units are enough. A failed conversion answers
      // 0 and leaves the text empty.
      out.resize(static_cast<size_t>(std::max(0, MultiByteToWideChar(1252, 0, p, n, out.data(), n))));
      GlobalUnlock(ansi);
    }
  }
  CloseClipboard();
  return out;
}

void Clear(HWND w, const std::shared_ptr<EditState>& s) {
  if (!Editable(w) || SelStart(*s) == SelEnd(*s)) return;
  // kPaste rather than kErasing makes removing a selection its own undo step instead of part of a
  // run of deletions.
  Replace(w, s, SelStart(*s), SelEnd(*s), u"", Source::kPaste);
}

void Paste(HWND w, const std::shared_ptr<EditState>& s) {
  if (!Editable(w)) return;
  std::u16string text = ClipboardText(w);
  // With no text on the clipboard the selection is kept, not deleted.
  if (text.empty()) return;
  // A number field refuses typed non-digits only: what is pasted goes in as it is.
  Replace(w, s, SelStart(*s), SelEnd(*s), text, Source::kPaste);
}

bool Undo(HWND w, const std::shared_ptr<EditState>& sp) {
  EditState& s = *sp;
  // With nothing to undo, a single-line edit still answers true and a multi-line one false.
  if (!s.canUndo) return !Multi(w);
  std::swap(s.text, s.undoText);
  // The whole text was exchanged, so no measured boundary can be kept.
  s.xValid = 0;
  std::swap(s.anchor, s.undoAnchor);
  std::swap(s.caret, s.undoCaret);
  s.anchor = std::clamp(s.anchor, 0, Len(s));
  s.caret = std::clamp(s.caret, 0, Len(s));
  s.run = EditState::kNoRun;
  s.modified = true;
  Changed(w, sp);
  return true;
}

// A word is whatever stands between blanks, tabs and breaks, so punctuation belongs to it.
bool WordChar(char16_t c) { return !(c == u' ' || c == u'\t' || IsBreak(c)); }

// Passes the gap first and then the word, ending at the word's start: from the end of "one two"
// and two blanks, index 9, it goes to 4.
int WordLeft(const EditState& s, int i) {
  while (i > 0 && !WordChar(s.text[static_cast<size_t>(i) - 1])) --i;
  while (i > 0 && WordChar(s.text[static_cast<size_t>(i) - 1])) --i;
  return i;
}

// Passes the word first and then the gap, ending at the start of the next word: in "one two" from
// 0 to 4.
int WordRight(const EditState& s, int i) {
  const int n = Len(s);
  while (i < n && WordChar(s.text[static_cast<size_t>(i)])) ++i;
  while (i < n && !WordChar(s.text[static_cast<size_t>(i)])) ++i;
  return i;
}

// One step left or right over a character; a CR LF pair is one step.
int StepLeft(const EditState& s, int i) {
  if (i <= 0) return 0;
  if (i >= 2 && s.text[static_cast<size_t>(i) - 1] == u'\n' && s.text[static_cast<size_t>(i) - 2] == u'\r') return i - 2;
  return i - 1;
}
int StepRight(const EditState& s, int i) {
  const int n = Len(s);
  if (i >= n) return n;
  if (i + 1 < n && s.text[static_cast<size_t>(i)] == u'\r' && s.text[static_cast<size_t>(i) + 1] == u'\n') return i + 2;
  return i + 1;
}

// The index in another line at the caret's x.
int Vertical(HWND w, EditState& s, int lines) {
  Measure m(w, s);
  const POINT p = PosOf(w, s, m, s.caret);
  const int target = std::clamp(LineOf(s, s.caret) + lines, 0, static_cast<int>(s.lines.size()) - 1);
  const RECT f = FormatRect(w, s);
  // The column is carried as a pixel position, so in a proportional font the caret lands at the
  // nearest boundary and not at the same character count. On the first or last line the clamped
  // target keeps the caret inside the text.
  return IndexAt(w, s, m, p.x, f.top + (target - s.topLine) * m.Height());
}

// With extend the anchor stays and the selection grows or shrinks; without it both ends move and
// the selection is gone.
void Move(HWND w, EditState& s, int to, bool extend) {
  SetSelection(w, s, extend ? s.anchor : to, to);
}

void KeyDown(HWND w, const std::shared_ptr<EditState>& sp, int vk) {
  EditState& s = *sp;
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool sel = s.anchor != s.caret;
  // A reference into s.lines, good only until the next Layout. Home and End read it before
  // anything changes.
  const Line& line = LineAt(s, LineOf(s, s.caret));
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
      // In a single-line edit Up and Down act as Left and Right.
      if (vk == VK_UP && Multi(w)) return Move(w, s, Vertical(w, s, -1), shift);
      // Without Shift a selection collapses to its edge in the direction of the key; the caret
      // does not step on from there.
      if (sel && !shift) return Move(w, s, SelStart(s), false);
      return Move(w, s, ctrl ? WordLeft(s, s.caret) : StepLeft(s, s.caret), shift);
    case VK_RIGHT:
    case VK_DOWN:
      if (vk == VK_DOWN && Multi(w)) return Move(w, s, Vertical(w, s, 1), shift);
      if (sel && !shift) return Move(w, s, SelEnd(s), false);
      return Move(w, s, ctrl ? WordRight(s, s.caret) : StepRight(s, s.caret), shift);
    case VK_HOME: return Move(w, s, ctrl ? 0 : line.start, shift);
    case VK_END: return Move(w, s, ctrl ? Len(s) : line.start + line.length, shift);
    case VK_PRIOR:
    case VK_NEXT:
      if (Multi(w)) {
        Measure m(w, s);
        const RECT f = FormatRect(w, s);
        const int page = std::max(1, static_cast<int>((f.bottom - f.top) / m.Height()));
        return Move(w, s, Vertical(w, s, vk == VK_PRIOR ? -page : page), shift);
      }
      return;
    case VK_DELETE:
      if (!Editable(w)) return Beep();
      // Shift+Delete is cut. Clear does nothing without a selection, so no single character is
      // lost here.
      if (shift && !ctrl) {
        CopySelection(w, s);
        return Clear(w, sp);
      }
      if (sel) return Clear(w, sp);
      if (s.caret < Len(s)) Replace(w, sp, s.caret, StepRight(s, s.caret), u"", Source::kErasing);
      return;
    case VK_INSERT:
      if (ctrl && !shift) return CopySelection(w, s);
      if (shift && !ctrl) return Paste(w, sp);
      return;
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE: {
      // A multi-line edit of a dialog takes these keys from the dialog manager: Tab moves on,
      // Enter (unless the edit wants it) presses the default button, which takes the focus
      // first, and Esc cancels. Their characters are then not typed (Char).
      HWND dialog = Multi(w) && !ctrl ? qvui::DialogOfControl(w) : nullptr;
      // No dialog is found for a single-line edit, with Ctrl held or outside a dialog. The key
      // then does nothing here, and Ctrl+Tab can still type a tab through Char.
      if (!dialog) return;
      if (vk == VK_TAB) {
        SendMessageW(dialog, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
      } else if (vk == VK_RETURN) {
        // An edit with ES_WANTRETURN presses nothing: its Enter becomes a line break when the
        // character arrives in Char.
        if (!(StyleOf(w) & ES_WANTRETURN)) qvui::PressDefaultButton(dialog, true);
      } else {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      }
      return;
    }
    default: return;
  }
}

// A Tab, or an Enter the edit does not want, that the dialog's keys took in KeyDown.
bool TakenByDialog(HWND w, WCHAR ch) {
  // These conditions mirror those in KeyDown and must change with them, or a key would both act on
  // the dialog and be typed. Esc needs no test, since Char drops that control code anyway.
  if (!Multi(w) || GetKeyState(VK_CONTROL) < 0 || !qvui::DialogOfControl(w)) return false;
  return ch == u'\t' || (ch == u'\r' && !(StyleOf(w) & ES_WANTRETURN));
}

void Char(HWND w, const std::shared_ptr<EditState>& sp, WCHAR ch) {
  EditState& s = *sp;
  if (TakenByDialog(w, ch)) return;
  switch (ch) {
    // Ctrl with a letter arrives as the letter's place in the alphabet, so A is 1 and V, the 22nd,
    // is 0x16.
    case 0x01: return SetSelection(w, s, 0, Len(s));  // Ctrl+A
    case 0x03: return CopySelection(w, s);            // Ctrl+C
    case 0x16: return Paste(w, sp);                   // Ctrl+V
    case 0x18:                                        // Ctrl+X
      if (!Editable(w) || Password(w)) return;
      CopySelection(w, s);
      return Clear(w, sp);
    case 0x1A: Undo(w, sp); return;  // Ctrl+Z
    case 0x08:                       // Backspace
      if (!Editable(w)) return Beep();
      if (s.anchor != s.caret) return Clear(w, sp);
      if (s.caret > 0) Replace(w, sp, StepLeft(s, s.caret), s.caret, u"", Source::kErasing);
      return;
    case u'\r':
    case u'\n':
      if (!Multi(w)) return;
      if (!Editable(w)) return Beep();
      // A break is two units, so near the limit it is refused where a single letter would still
      // fit.
      Replace(w, sp, SelStart(s), SelEnd(s), u"\r\n", Source::kTyping);
      return;
    case u'\t':
      if (!Multi(w)) return;
      if (!Editable(w)) return Beep();
      Replace(w, sp, SelStart(s), SelEnd(s), u"\t", Source::kTyping);
      return;
    default: break;
  }
  // Control codes not handled above and DEL are never typed.
  if (ch < 0x20 || ch == 0x7F) return;
  if (!Editable(w)) return Beep();
  if ((StyleOf(w) & ES_NUMBER) && (ch < u'0' || ch > u'9')) return Beep();
  Replace(w, sp, SelStart(s), SelEnd(s), std::u16string(1, ch), Source::kTyping);
}

// The margins a font asks for: a quarter of its average character width on each side.
int FontMargin(HWND w, const EditState& s) {
  Measure m(w, s);
  return std::max(1, m.Average() / 4);
}

LRESULT LineLength(HWND w, const EditState& s, LPARAM index) {
  // Lines "hello" at 0 and "world" at 7 with 2 to 9 selected: 2 characters before the selection
  // and 12 - 9 = 3 after it make 5.
  if (static_cast<int>(index) == -1) {
    // The unselected characters on the lines the selection touches.
    const Line& first = LineAt(s, LineOf(s, SelStart(s)));
    const Line& last = LineAt(s, LineOf(s, SelEnd(s)));
    return (SelStart(s) - first.start) + std::max(0, last.start + last.length - SelEnd(s));
  }
  if (!Multi(w)) return Len(s);
  return LineAt(s, LineOf(s, std::clamp(static_cast<int>(index), 0, Len(s)))).length;
}

void Paint(HWND w, const EditState& s, HDC dc);

LRESULT EditProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, bool rich) {
  bool fresh = false;
  // The shared pointer is held for the whole message, so s stays valid even when a notification
  // destroys the window.
  std::shared_ptr<EditState> sp = qvui::ControlStateFrom<EditState>(w, message, kControlSlot, fresh);
  if (!sp) return DefWindowProcW(w, message, wParam, lParam);
  // The state has just been made, and lParam is read as the creation data. A title that is a
  // resource number is not a string and must not be read as one.
  if (fresh) {
    sp->rich = rich;
    if (rich) sp->limit = kRichDefaultLimit;
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) sp->text = cs->lpszName;
    DefWindowProcW(w, message, wParam, lParam);
    Layout(w, *sp);
    return TRUE;
  }
  EditState& s = *sp;
  switch (message) {
    case WM_CREATE: return 0;
    case WM_SETTEXT: {
      // Sets the text without Replace: no limit, no undo step, and the edit counts as unmodified
      // afterwards.
      s.text = lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
      ConvertCase(w, s.text);
      s.xValid = 0;
      s.anchor = s.caret = 0;
      s.scrollX = 0;
      s.topLine = 0;
      s.canUndo = false;
      s.run = EditState::kNoRun;
      s.modified = false;
      // A multi-line edit tells nothing of a text given by WM_SETTEXT.
      if (Multi(w) && !s.rich) {
        Layout(w, s);
        Redraw(w, s);
      } else {
        Changed(w, sp);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam counts the terminating NUL: a buffer of 5 gets 4 characters of "abcdef" and the
      // answer is 4.
      const size_t n = std::min(s.text.size(), static_cast<size_t>(wParam) - 1);
      std::copy_n(s.text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return Len(s);
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      // A new font replaces margins set earlier, and Layout must come after because they change
      // the width.
      s.leftMargin = s.rightMargin = FontMargin(w, s);
      Layout(w, s);
      // The caret's height follows the font, so it is made again. A new caret is hidden, hence
      // ShowCaret.
      if (s.focused) CreateCaret(w, nullptr, 1, Measure(w, s).Height()), ShowCaret(w);
      ShowCaretPlace(w, s);
      if (LOWORD(lParam)) InvalidateRect(w, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SIZE:
    case WM_STYLECHANGED:
      Layout(w, s);
      ShowCaretPlace(w, s);
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE: {
      // A multi-line edit takes every key, and itself does what the dialog manager would with
      // Tab, Enter and Esc (KeyDown).
      const LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      return Multi(w) ? code | DLGC_WANTALLKEYS : code;
    }
    case WM_SETFOCUS:
      // Set before ShowCaretPlace, which moves the caret only for a focused edit. The caret is
      // created hidden at 0, 0, put in place and only then shown.
      s.focused = true;
      CreateCaret(w, nullptr, 1, Measure(w, s).Height());
      ShowCaretPlace(w, s);
      ShowCaret(w);
      InvalidateRect(w, nullptr, TRUE);
      Notify(w, s, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      s.tracking = false;
      // Another window may already have made its own caret, which must not be destroyed here.
      if (QvGetCaret(nullptr, nullptr) == w) DestroyCaret();
      InvalidateRect(w, nullptr, TRUE);
      Notify(w, s, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(w, nullptr, TRUE); return 0;
    case WM_KEYDOWN: KeyDown(w, sp, static_cast<int>(wParam)); return 0;
    case WM_CHAR: Char(w, sp, static_cast<WCHAR>(wParam)); return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != w) SetFocus(w);
      // Moving the focus runs handlers of both windows and their parents, which may have destroyed
      // this one.
      if (!IsWindow(w)) return 0;
      Measure m(w, s);
      const int at = IndexAt(w, s, m, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      SetSelection(w, s, (wParam & MK_SHIFT) ? s.anchor : at, at);
      s.tracking = true;
      // With the capture, moves and the button's release arrive even when the mouse has left the
      // window.
      SetCapture(w);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.tracking && GetCapture() == w) {
        Measure m(w, s);
        SetSelection(w, s, s.anchor, IndexAt(w, s, m, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      }
      return 0;
    case WM_LBUTTONUP:
      if (s.tracking) {
        s.tracking = false;
        if (GetCapture() == w) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      Measure m(w, s);
      const int at = IndexAt(w, s, m, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // Grows both ways from the clicked boundary to the ends of the word; between two blanks
      // nothing is selected.
      int from = at, to = at;
      while (from > 0 && WordChar(s.text[static_cast<size_t>(from) - 1])) --from;
      while (to < Len(s) && WordChar(s.text[static_cast<size_t>(to)])) ++to;
      SetSelection(w, s, from, to);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // When another window takes the capture no button release will come, so the drag ends here.
      if (reinterpret_cast<HWND>(lParam) != w) s.tracking = false;
      return 0;
    case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // A context given in wParam is painted into directly, without BeginPaint and EndPaint.
      if (HDC dc = reinterpret_cast<HDC>(wParam)) {
        Paint(w, s, dc);
        return 0;
      }
      if (HDC dc = BeginPaint(w, &ps)) Paint(w, s, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_NCDESTROY: {
      // The thread's caret must not outlive the window that owns it.
      if (QvGetCaret(nullptr, nullptr) == w) DestroyCaret();
      return DefWindowProcW(w, message, wParam, lParam);
    }

    case WM_CUT:
      if (!Editable(w) || Password(w)) return 0;
      CopySelection(w, s);
      Clear(w, sp);
      return 0;
    case WM_COPY: CopySelection(w, s); return 0;
    case WM_PASTE: Paste(w, sp); return 0;
    case WM_CLEAR: Clear(w, sp); return 0;
    case WM_UNDO:
    case EM_UNDO: return Undo(w, sp) ? TRUE : FALSE;
    case EM_CANUNDO: return s.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      s.canUndo = false;
      s.run = EditState::kNoRun;
      return 0;

    case EM_GETSEL: {
      const DWORD a = static_cast<DWORD>(SelStart(s)), b = static_cast<DWORD>(SelEnd(s));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      // The packed answer has 16 bits for each end, so longer positions give -1; the two pointers
      // still receive the full values.
      return (a > 0xFFFF || b > 0xFFFF) ? -1 : MAKELRESULT(a, b);
    }
    case EM_SETSEL: {
      const int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
      if (start == -1) {
        SetSelection(w, s, s.caret, s.caret);
        return 0;
      }
      // The start becomes the anchor and the end the caret. So 0 and -1 select everything with the
      // caret at the end of the text.
      SetSelection(w, s, start < 0 ? Len(s) : start, end < 0 ? Len(s) : end);
      return 0;
    }
    case EM_EXGETSEL:
      if (auto* r = reinterpret_cast<CHARRANGE*>(lParam)) *r = CHARRANGE{SelStart(s), SelEnd(s)};
      return 0;
    case EM_EXSETSEL:
      if (const auto* r = reinterpret_cast<const CHARRANGE*>(lParam)) {
        if (r->cpMin == 0 && r->cpMax == -1) SetSelection(w, s, 0, Len(s));
        else if (r->cpMin < 0) SetSelection(w, s, s.caret, s.caret);
        else SetSelection(w, s, r->cpMin, r->cpMax < 0 ? Len(s) : r->cpMax);
      }
      return SelEnd(s);
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<LPCWSTR>(lParam);
      // With wParam 0 the replacement cannot be undone, and the earlier undo step is lost too.
      Replace(w, sp, SelStart(s), SelEnd(s), text ? std::u16string(text) : std::u16string(), Source::kProgram,
              wParam != 0);
      return 0;
    }
    case EM_LIMITTEXT:
      // Zero asks for the largest limit of the kind of edit, not for a limit of nothing.
      s.limit = wParam ? static_cast<UINT>(std::min<WPARAM>(wParam, 0xFFFFFFFFu))
                       : (s.rich ? 65536u : Multi(w) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_EXLIMITTEXT:
      s.limit = lParam > 0 ? static_cast<UINT>(std::min<LPARAM>(lParam, 0x7FFFFFFF)) : 65536u;
      return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s.limit);
    case EM_GETMODIFY: return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY: s.modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(s.lines.size());
    case EM_LINEINDEX: {
      int line = static_cast<int>(wParam);
      // Line -1 means the caret's line; a number outside the lines is answered with -1.
      if (line == -1) line = LineOf(s, s.caret);
      if (line < 0 || line >= static_cast<int>(s.lines.size())) return -1;
      return s.lines[static_cast<size_t>(line)].start;
    }
    case EM_LINELENGTH: return LineLength(w, s, static_cast<LPARAM>(wParam));
    case EM_LINEFROMCHAR: {
      const int index = static_cast<int>(wParam);
      return LineOf(s, index == -1 ? SelStart(s) : std::clamp(index, 0, Len(s)));
    }
    case EM_GETLINE: {
      auto* buffer = reinterpret_cast<WCHAR*>(lParam);
      if (!buffer) return 0;
      const int line = Multi(w) ? static_cast<int>(wParam) : 0;
      if (line < 0 || line >= static_cast<int>(s.lines.size())) return 0;
      const Line& l = s.lines[static_cast<size_t>(line)];
      // The buffer's first unit holds its capacity and is read before the copy overwrites it. No
      // NUL is added, so the caller must use the count returned.
      const int n = std::min<int>(l.length, buffer[0]);
      std::copy_n(s.text.data() + l.start, n, buffer);
      return n;
    }
    case EM_GETFIRSTVISIBLELINE: {
      if (Multi(w)) return s.topLine;
      Measure m(w, s);
      std::vector<int> own;
      const std::vector<int>& x = LineX(w, s, m, LineAt(s, 0), own);
      // The first character not wholly scrolled away: with boundaries 0, 10, 20 and scrollX 15 it
      // is character 1, of which half still shows.
      int first = 0;
      while (first < Len(s) && x[static_cast<size_t>(first) + 1] <= s.scrollX) ++first;
      return first;
    }
    case EM_SCROLLCARET: ShowCaretPlace(w, s); InvalidateRect(w, nullptr, TRUE); return TRUE;
    case EM_LINESCROLL: {
      if (!Multi(w)) return FALSE;
      Measure m(w, s);
      // Moves the view and leaves the caret index alone. The caret's place on screen is then set
      // again, possibly outside the rectangle.
      s.topLine = std::clamp(s.topLine + static_cast<int>(lParam), 0, static_cast<int>(s.lines.size()) - 1);
      if (StyleOf(w) & ES_AUTOHSCROLL) s.scrollX = std::max(0, s.scrollX + static_cast<int>(wParam) * m.Average());
      if (s.focused) {
        const POINT p = PosOf(w, s, m, s.caret);
        SetCaretPos(p.x, p.y);
      }
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case EM_SCROLL: {
      if (!Multi(w) || wParam > 3) return FALSE;
      Measure m(w, s);
      const RECT f = FormatRect(w, s);
      const int page = std::max(1, static_cast<int>((f.bottom - f.top) / m.Height()));
      // Codes 0 and 1 go a line up and down, 2 and 3 a page.
      const int by = wParam == 0 ? -1 : wParam == 1 ? 1 : wParam == 2 ? -page : page;
      const int before = s.topLine;
      s.topLine = std::clamp(s.topLine + by, 0, static_cast<int>(s.lines.size()) - 1);
      InvalidateRect(w, nullptr, TRUE);
      // The low word is the signed number of lines really moved, which is 0 at either end of the
      // text.
      return MAKELRESULT(static_cast<WORD>(static_cast<short>(s.topLine - before)), TRUE);
    }
    case EM_GETRECT:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = FormatRect(w, s);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (!Multi(w)) return 0;
      if (const auto* r = reinterpret_cast<const RECT*>(lParam)) {
        s.format = *r;
        s.formatSet = true;
      } else {
        s.formatSet = false;
      }
      Layout(w, s);
      // EM_SETRECTNP differs only here: the lines are new, but nothing is repainted or scrolled.
      if (message == EM_SETRECT) Redraw(w, s);
      return 0;
    case EM_SETMARGINS: {
      // Compared as a whole value before the single bits are tested, because EC_USEFONTINFO
      // contains both margin bits.
      const int fontMargin = wParam == EC_USEFONTINFO ? FontMargin(w, s) : 0;
      if (wParam == EC_USEFONTINFO) {
        s.leftMargin = s.rightMargin = fontMargin;
      } else {
        if (wParam & EC_LEFTMARGIN) s.leftMargin = static_cast<short>(LOWORD(lParam));
        if (wParam & EC_RIGHTMARGIN) s.rightMargin = static_cast<short>(HIWORD(lParam));
      }
      // Margins act only on the client area, so a rectangle set earlier is given up or they would
      // have no effect.
      s.formatSet = false;
      Layout(w, s);
      Redraw(w, s);
      return 0;
    }
    case EM_GETMARGINS: return MAKELRESULT(s.leftMargin, s.rightMargin);
    case EM_POSFROMCHAR: {
      const int index = static_cast<int>(wParam);
      // The index just after the last character is allowed and gives the place behind the text.
      if (index < 0 || index > Len(s)) return -1;
      Measure m(w, s);
      const POINT p = PosOf(w, s, m, index);
      // Each coordinate keeps 16 bits; callers must read them as signed, since a place scrolled
      // away can be negative.
      return MAKELRESULT(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    }
    case EM_CHARFROMPOS: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (s.rich) {
        // The rich edit takes a point record and answers the index alone.
        const auto* q = reinterpret_cast<const POINT*>(lParam);
        if (!q) return -1;
        p = *q;
      }
      Measure m(w, s);
      const int index = IndexAt(w, s, m, p.x, p.y);
      if (s.rich) return index;
      return MAKELRESULT(static_cast<WORD>(index), static_cast<WORD>(LineOf(s, index)));
    }
    case EM_SETREADONLY: {
      const DWORD style = StyleOf(w);
      SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      if (Multi(w)) return 0;
      const DWORD style = StyleOf(w);
      // Zero takes the style away but leaves the stored character. The cached widths need no reset
      // here: LineX sees that the shown character is different.
      if (wParam) s.passwordChar = static_cast<WCHAR>(wParam);
      SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>(wParam ? style | ES_PASSWORD : style & ~ES_PASSWORD));
      Redraw(w, s);
      return 0;
    }
    case EM_GETPASSWORDCHAR: return Password(w) ? s.passwordChar : 0;
    case EM_SETTABSTOPS: {
      if (!Multi(w)) return FALSE;
      s.tabStops.clear();
      const auto* stops = reinterpret_cast<const int*>(lParam);
      // At most 256 stops are read, and a null array leaves none, which means the default spacing.
      // The clamp keeps the product with the character width small in NextTab.
      for (WPARAM i = 0; stops && i < std::min<WPARAM>(wParam, 256); ++i) s.tabStops.push_back(std::clamp(stops[i], 0, 0x7FFF));
      Layout(w, s);
      Redraw(w, s);
      return TRUE;
    }
    case EM_SETEVENTMASK: {
      const DWORD old = s.eventMask;
      s.eventMask = static_cast<DWORD>(lParam);
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK: return static_cast<LRESULT>(s.eventMask);
    case EM_FMTLINES: return wParam ? TRUE : FALSE;
    // The text lives in EditState, not in a memory block that could be handed out or taken in.
    case EM_SETHANDLE:
    case EM_GETHANDLE:
    case EM_GETTHUMB: return 0;
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

LRESULT CALLBACK PlainEditProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return EditProc(w, message, wParam, lParam, false);
}
LRESULT CALLBACK RichEditProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return EditProc(w, message, wParam, lParam, true);
}

// ---- Painting ----

// Text on the window colour, asked of the parent with WM_CTLCOLOREDIT; a read-only or disabled
// edit asks with WM_CTLCOLORSTATIC and shows on the face colour, a disabled one in grey.
void Paint(HWND w, const EditState& s, HDC dc) {
  const bool enabled = IsWindowEnabled(w) != FALSE;
  const bool field = enabled && Editable(w);
  const UINT ask = field ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
  // The restore at the end undoes font, colours, clipping and whatever the parent sets while it is
  // asked for its brush.
  SaveDC(dc);
  if (s.font) SelectObject(dc, s.font);
  HWND parent = GetParent(w);
  auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, ask, reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(w)))
                      : nullptr;
  // Without a brush from the parent the standard colours are set as well, replacing colours it may
  // have set.
  if (!brush) {
    const int back = field ? COLOR_WINDOW : COLOR_BTNFACE;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(back));
    brush = GetSysColorBrush(back);
  }
  // Comes after the parent's answer, so a disabled edit is grey whatever colour the parent chose.
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  RECT client{};
  GetClientRect(w, &client);
  FillRect(dc, &client, brush);
  const RECT f = FormatRect(w, s);
  // The background fills the whole client area first; only the text and the selection are confined
  // to the format rectangle.
  IntersectClipRect(dc, f.left, f.top, f.right, f.bottom);
  SetBkMode(dc, TRANSPARENT);
  Measure m(w, s);
  const COLORREF text = GetTextColor(dc);
  const bool showSel = (s.focused || (StyleOf(w) & ES_NOHIDESEL)) && s.anchor != s.caret;
  const int selA = SelStart(s), selB = SelEnd(s);
  const bool password = Password(w);
  for (size_t k = static_cast<size_t>(std::max(0, s.topLine)); k < s.lines.size(); ++k) {
    const int y = f.top + (static_cast<int>(k) - s.topLine) * m.Height();
    if (y >= f.bottom) break;
    const Line& l = s.lines[k];
    std::vector<int> own;
    const std::vector<int>& x = LineX(w, s, m, l, own);
    const int left = LineLeft(w, s, f, x.back());
    if (showSel) {
      // Both ends are clamped to the line, so a line outside the selection gets a == b and no
      // band.
      const int a = std::clamp(selA - l.start, 0, l.length), b = std::clamp(selB - l.start, 0, l.length);
      // A selected line break shows as a little block at the line's end.
      const bool breakSelected = selA <= l.start + l.length && selB > l.start + l.length;
      const int right = left + x[static_cast<size_t>(b)] + (breakSelected ? m.Average() / 2 : 0);
      if (a < b || breakSelected) {
        RECT band{left + x[static_cast<size_t>(a)], y, right, y + m.Height()};
        FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
      }
    }
    // Runs of characters between tabs, each in its colour, of the characters inside the format
    // rectangle (a long line is mostly scrolled away).
    int i = static_cast<int>(std::upper_bound(x.begin(), x.end() - 1, f.left - left) - x.begin()) - 1;
    i = std::max(0, i);
    // Boundaries rise, so both ends are found by binary search. With 0, 10, 20, 30, 40, a line
    // shifted left by 15 and a width of 20, characters 1 to 3 are drawn, those cut at the edges
    // included.
    const int shownEnd = static_cast<int>(std::lower_bound(x.begin(), x.end(), f.right - left) - x.begin());
    int length = std::min(l.length, shownEnd);
    if (length < l.length && s.text[static_cast<size_t>(l.start + length)] >= 0xDC00 &&
        s.text[static_cast<size_t>(l.start + length)] <= 0xDFFF)
      ++length;  // a pair is drawn whole
    while (i < length) {
      const char16_t c = s.text[static_cast<size_t>(l.start + i)];
      // A tab has nothing to draw: its width is already in the boundaries and the band above has
      // coloured it.
      if (c == u'\t' && Multi(w)) {
        ++i;
        continue;
      }
      const bool selected = showSel && l.start + i >= selA && l.start + i < selB;
      int j = i + 1;
      // A run also ends where the selection begins or ends, because each TextOutW call has one
      // colour. Each run starts at its own measured x.
      while (j < length && !(Multi(w) && s.text[static_cast<size_t>(l.start + j)] == u'\t') &&
             (showSel && l.start + j >= selA && l.start + j < selB) == selected)
        ++j;
      const std::u16string run = password ? std::u16string(static_cast<size_t>(j - i), s.passwordChar)
                                          : s.text.substr(static_cast<size_t>(l.start + i), static_cast<size_t>(j - i));
      SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      TextOutW(dc, left + x[static_cast<size_t>(i)], y, run.c_str(), static_cast<int>(run.size()));
      i = j;
    }
  }
  RECT caret{};
  bool shown = false;
  // Last of all, so that the inversion covers the finished text. Painting is where the caret
  // appears; the caret functions only invalidate its place.
  if (QvGetCaret(&caret, &shown) == w && shown) InvertRect(dc, &caret);
  RestoreDC(dc, -1);
}

// ---- The caret ----

struct Caret {
  HWND owner = nullptr;
  int width = 1, height = 1;
  POINT pos{};
  // A count, not a flag: HideCaret raises it, ShowCaret lowers it, and the caret shows only at 0.
  int hidden = 1;  // a new caret is hidden
};
// One caret for each thread, shared by its windows; creating another replaces it.
thread_local Caret caretOfThread;

// Asks the owner to paint the caret's place again. It does nothing for a hidden caret, so callers
// must invoke it while the count is 0.
void InvalidateCaret(const Caret& c) {
  if (!c.owner || c.hidden > 0) return;
  RECT r{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height};
  InvalidateRect(c.owner, &r, FALSE);
}

}  // namespace

BOOL CreateCaret(HWND window, HBITMAP, int width, int height) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The old caret goes first, so that its place is repainted before the record is overwritten.
  DestroyCaret();
  Caret& c = caretOfThread;
  c.owner = window;
  // A size of zero or less becomes the width or height of a window border.
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  c.pos = POINT{0, 0};
  c.hidden = 1;
  return TRUE;
}

BOOL DestroyCaret() {
  Caret& c = caretOfThread;
  if (!c.owner) return FALSE;
  // The owner may already be destroyed; the record is cleared all the same.
  if (IsWindow(c.owner)) InvalidateCaret(c);
  c = Caret{};
  return TRUE;
}

BOOL ShowCaret(HWND window) {
  Caret& c = caretOfThread;
  // A null window means whichever owns the caret. A caret already shown answers FALSE and its
  // count never falls below 0.
  if (!c.owner || (window && window != c.owner) || c.hidden == 0) return FALSE;
  if (--c.hidden == 0) InvalidateCaret(c);
  return TRUE;
}

BOOL HideCaret(HWND window) {
  Caret& c = caretOfThread;
  if (!c.owner || (window && window != c.owner)) return FALSE;
  // Before the count goes up, since a hidden caret is not invalidated and its image would stay.
  // ShowCaret does it the other way round for the same reason.
  InvalidateCaret(c);
  ++c.hidden;
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  Caret& c = caretOfThread;
  if (!c.owner) return FALSE;
  // Both the old and the new place need repainting, so the caret is invalidated before and after
  // the move.
  InvalidateCaret(c);
  c.pos = POINT{x, y};
  InvalidateCaret(c);
  return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = caretOfThread.pos;
  return TRUE;
}

UINT GetCaretBlinkTime() { return 530; }

// Either pointer may be null. Without a caret the owner is null and shown is false, so callers
// test the owner before using the rectangle.
HWND QvGetCaret(RECT* rect, bool* shown) {
  const Caret& c = caretOfThread;
  if (rect) *rect = RECT{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height};
  if (shown) *shown = c.owner && c.hidden == 0;
  return c.owner;
}

namespace qvui {

void RegisterEditControls() {
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK, which selects a word; without it the second click
  // would be an ordinary press.
  const UINT style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
  const HCURSOR beam = LoadCursorW(nullptr, IDC_IBEAM);
  RegisterSystemClass(u"Edit", PlainEditProc, style, 0, beam);
  RegisterSystemClass(RICHEDIT_CLASSW, RichEditProc, style, 0, beam);
}

}  // namespace qvui

// The rebar ("ReBarWindow32") and the toolbar ("ToolbarWindow32"). A rebar lays its bands out
// in one row (a gripper, then the band's child window) and passes its children's commands and
// notifications on to its own parent. A toolbar keeps buttons with commands, states and images
// (from an image list or added bitmaps), lays them out in a row, sends WM_COMMAND to its parent
// when one is clicked, and keeps check buttons and their groups.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/WindowDC.h"
#include "platform/ui/CommonControlsInternal.h"
#include "platform/ui/Dialog.h"

namespace qvui {

namespace {

// ---- Rebar ----

constexpr int kGripper = 8;
constexpr int kBandBorder = 2;

struct Band {
  UINT style = 0;
  std::u16string text;
  HWND child = nullptr;
  UINT cxMinChild = 0;
  UINT cyMinChild = 0;
  UINT cx = 0;
  UINT id = 0;
  LPARAM param = 0;
  HBITMAP back = nullptr;
};

struct ReBar {
  std::vector<Band> bands;
  HFONT font = nullptr;
};

// RBBS_NOGRIPPER is tested first and so wins over RBBS_GRIPPERALWAYS. Without either, a gripper
// depends on the number of bands: adding a second one gives the first its gripper too, which moves
// its child.
bool HasGripper(const ReBar& r, const Band& b) {
  if (b.style & RBBS_NOGRIPPER) return false;
  return (b.style & RBBS_GRIPPERALWAYS) || r.bands.size() > 1;
}

// Falls back to the child's present window height when no minimum is given. LayoutReBar then sets
// that same height, so repeated layouts leave it unchanged.
int BandHeight(const Band& b) {
  int h = static_cast<int>(b.cyMinChild);
  if (b.child && h == 0) {
    RECT r{};
    GetWindowRect(b.child, &r);
    h = r.bottom - r.top;
  }
  return std::max(h, 0);
}

// The tallest visible band plus the border above and below: bands of 22 and 26 give 26 + 2 * 2 =
// 30. A bar without bands is 0 high rather than 4.
int BarHeight(const ReBar& r) {
  int h = 0;
  for (const Band& b : r.bands)
    if (!(b.style & RBBS_HIDDEN)) h = std::max(h, BandHeight(b));
  return r.bands.empty() ? 0 : h + 2 * kBandBorder;
}

// Sizes the bar first, since the last band's width comes from the resulting client area. With a
// client width of 300 and two bands of cx 100, the first child takes x 10 to 110; after the border
// and the next gripper the second starts at 122 and gets 300 - 122 - 2 = 176.
void LayoutReBar(HWND w, ReBar& r) {
  const DWORD style = StyleOf(w);
  HWND parent = GetParent(w);
  if (!(style & CCS_NORESIZE) && parent) {
    // Across the top of the parent, as high as its bands.
    RECT pc{};
    GetClientRect(parent, &pc);
    RECT own{};
    GetWindowRect(w, &own);
    // BarHeight is a client height but SetWindowPos takes a window height, so the frame, window
    // height minus client height, is added.
    SetWindowPos(w, nullptr, 0, 0, pc.right - pc.left, BarHeight(r) + (own.bottom - own.top) - [&] {
      RECT c{};
      GetClientRect(w, &c);
      return c.bottom - c.top;
    }(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT c{};
  GetClientRect(w, &c);
  int x = 0;
  for (size_t i = 0; i < r.bands.size(); ++i) {
    Band& b = r.bands[i];
    if (b.style & RBBS_HIDDEN) {
      if (b.child) ShowWindow(b.child, SW_HIDE);
      continue;
    }
    x += HasGripper(r, b) ? kGripper + 2 : 2;
    const bool last = i + 1 == r.bands.size();
    int width = static_cast<int>(std::max(b.cx, b.cxMinChild));
    // The last band fills what is left of the row, and so does one without a width. cxMinChild is
    // the floor, so a bar that is too narrow does not produce a negative width.
    if (last || width <= 0) width = std::max(static_cast<int>(b.cxMinChild), c.right - x - kBandBorder);
    if (b.child) SetWindowPos(b.child, nullptr, x, kBandBorder, width, BandHeight(b), SWP_NOZORDER | SWP_NOACTIVATE);
    x += width + kBandBorder;
  }
  InvalidateRect(w, nullptr, TRUE);
}

// Copies just the members named by fMask and leaves the others as they are, so it can fill a new
// band or change part of an existing one. A null text with RBBIM_TEXT set clears the text.
void ReadBand(Band& b, const REBARBANDINFOW& info) {
  if (info.fMask & RBBIM_STYLE) b.style = info.fStyle;
  if ((info.fMask & RBBIM_TEXT)) b.text = info.lpText ? std::u16string(info.lpText) : std::u16string();
  if (info.fMask & RBBIM_CHILD) b.child = info.hwndChild;
  if (info.fMask & RBBIM_CHILDSIZE) b.cxMinChild = info.cxMinChild, b.cyMinChild = info.cyMinChild;
  if (info.fMask & RBBIM_SIZE) b.cx = info.cx;
  if (info.fMask & RBBIM_ID) b.id = info.wID;
  if (info.fMask & RBBIM_LPARAM) b.param = info.lParam;
  if (info.fMask & RBBIM_BACKGROUND) b.back = info.hbmBack;
}

// Walks the row with the same starting offsets as LayoutReBar, 10 pixels with a gripper and 2
// without, so a change to them must be made in both.
void PaintReBar(HWND w, HDC dc) {
  auto r = ControlState<ReBar>(w);
  RECT c{};
  GetClientRect(w, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  const bool borders = (StyleOf(w) & RBS_BANDBORDERS) != 0;
  int x = 0;
  for (size_t i = 0; i < r->bands.size(); ++i) {
    const Band& b = r->bands[i];
    if (b.style & RBBS_HIDDEN) continue;
    const int start = x;
    if (HasGripper(*r, b)) {
      RECT grip{x + 2, kBandBorder + 1, x + 5, c.bottom - kBandBorder - 1};
      DrawEdge(dc, &grip, BDR_RAISEDINNER, BF_RECT);
      x += kGripper + 2;
    } else {
      x += 2;
    }
    RECT child{};
    if (b.child) {
      GetWindowRect(b.child, &child);
      // The child's actual place is read back instead of being computed again. GetWindowRect gives
      // screen coordinates; mapping from a null window treats the rectangle as two points and
      // makes it relative to the bar.
      MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&child), 2);
      x = child.right + kBandBorder;
    }
    if (borders && i + 1 < r->bands.size()) {
      RECT sep{start, 0, x, c.bottom};
      DrawEdge(dc, &sep, EDGE_ETCHED, BF_RIGHT);
    }
  }
  if (borders) DrawEdge(dc, &c, EDGE_ETCHED, BF_TOP | BF_BOTTOM);
}

// Band messages carry an index in wParam. Those that change a band edit the vector and then lay
// out the whole bar, because one band's width or gripper shifts the bands after it.
LRESULT CALLBACK ReBarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    ControlState<ReBar>(w);
    return 0;
  }
  auto sp = ControlState<ReBar>(w);
  if (!sp) return DefWindowProcW(w, message, wParam, lParam);
  ReBar& r = *sp;
  const int index = static_cast<int>(wParam);
  switch (message) {
    case RB_INSERTBANDW: {
      auto* info = reinterpret_cast<const REBARBANDINFOW*>(lParam);
      if (!info || info->cbSize < offsetof(REBARBANDINFOW, cyChild)) return FALSE;
      Band b;
      ReadBand(b, *info);
      // The child must belong to the bar: LayoutReBar positions it in the bar's client
      // coordinates, and its WM_COMMAND goes to its parent, where it is passed on.
      if (b.child && GetParent(b.child) != w) SetParent(b.child, w);
      const size_t at = index < 0 || static_cast<size_t>(index) > r.bands.size() ? r.bands.size() : static_cast<size_t>(index);
      r.bands.insert(r.bands.begin() + static_cast<ptrdiff_t>(at), b);
      LayoutReBar(w, r);
      return TRUE;
    }
    case RB_SETBANDINFOW: {
      auto* info = reinterpret_cast<const REBARBANDINFOW*>(lParam);
      if (!info || index < 0 || index >= static_cast<int>(r.bands.size())) return FALSE;
      ReadBand(r.bands[static_cast<size_t>(index)], *info);
      LayoutReBar(w, r);
      return TRUE;
    }
    case RB_GETBANDINFOW: {
      auto* info = reinterpret_cast<REBARBANDINFOW*>(lParam);
      if (!info || index < 0 || index >= static_cast<int>(r.bands.size())) return FALSE;
      const Band& b = r.bands[static_cast<size_t>(index)];
      if (info->fMask & RBBIM_STYLE) info->fStyle = b.style;
      // Copies at most cch - 1 characters and ends with a NUL: with cch 4, "Tools" gives "Too".
      // Without a buffer or with cch 0 the text is left out and the other requested members are
      // still filled.
      if ((info->fMask & RBBIM_TEXT) && info->lpText && info->cch > 0) {
        const size_t n = std::min(b.text.size(), static_cast<size_t>(info->cch - 1));
        std::copy_n(b.text.data(), n, info->lpText);
        info->lpText[n] = 0;
      }
      if (info->fMask & RBBIM_CHILD) info->hwndChild = b.child;
      if (info->fMask & RBBIM_CHILDSIZE) info->cxMinChild = b.cxMinChild, info->cyMinChild = b.cyMinChild;
      if (info->fMask & RBBIM_SIZE) info->cx = b.cx;
      if (info->fMask & RBBIM_ID) info->wID = b.id;
      if (info->fMask & RBBIM_LPARAM) info->lParam = b.param;
      if (info->fMask & RBBIM_BACKGROUND) info->hbmBack = b.back;
      return TRUE;
    }
    case RB_DELETEBAND:
      if (index < 0 || index >= static_cast<int>(r.bands.size())) return FALSE;
      r.bands.erase(r.bands.begin() + index);
      LayoutReBar(w, r);
      return TRUE;
    case RB_GETBANDCOUNT: return static_cast<LRESULT>(r.bands.size());
    case RB_GETROWCOUNT: return r.bands.empty() ? 0 : 1;
    case RB_GETROWHEIGHT:
    case RB_GETBARHEIGHT: return BarHeight(r);
    // No layout here: LayoutReBar sizes this very window, and the WM_SIZE that follows would lead
    // back into it.
    case WM_SIZE: return 0;
    case WM_COMMAND:
    case WM_NOTIFY: {
      // Passed on unchanged, so the parent sees the child's own identifier and window handle, and
      // its answer returns to the sender.
      HWND parent = GetParent(w);
      return parent ? SendMessageW(parent, message, wParam, lParam) : 0;
    }
    case WM_SETFONT: r.font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r.font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(w, PaintReBar);
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

// ---- Toolbar ----

constexpr int kSeparator = 8;

// Two image lists may be present: images is the caller's and is not freed here, while ownImages is
// destroyed with the state. A copy would destroy that list twice, so pass the state by reference.
struct ToolBar {
  std::vector<TBBUTTON> buttons;
  SIZE bitmap{16, 15};
  SIZE button{23, 22};
  HIMAGELIST images = nullptr;
  HIMAGELIST ownImages = nullptr;  // made from TB_ADDBITMAP strips
  DWORD style = 0;
  HFONT font = nullptr;
  int pressed = -1;  // index of the button held down
  bool inside = false;
  ~ToolBar() {
    if (ownImages) ImageList_Destroy(ownImages);
  }
};

// Adds up the widths before index, so painting and mouse hits share one layout. A default button,
// separator and button start at x 0, 23 and 31. A separator's positive iBitmap is its width, not
// an image. A hidden button gets an empty rectangle at its place, and an index past the end gets
// zeros.
RECT ButtonRect(const ToolBar& t, size_t index) {
  int x = 0;
  for (size_t i = 0; i < t.buttons.size(); ++i) {
    const TBBUTTON& b = t.buttons[i];
    if (b.fsState & TBSTATE_HIDDEN) {
      if (i == index) return RECT{x, 2, x, 2};
      continue;
    }
    const int width = (b.fsStyle & TBSTYLE_SEP) ? (b.iBitmap > 0 ? b.iBitmap : kSeparator) : t.button.cx;
    if (i == index) return RECT{x, 2, x + width, 2 + t.button.cy};
    x += width;
  }
  return RECT{};
}

// Skips separators, so one whose idCommand happens to match is not taken for a button. With
// duplicate commands the first wins; -1 means none.
int IndexOf(const ToolBar& t, WPARAM command) {
  for (size_t i = 0; i < t.buttons.size(); ++i)
    if (!(t.buttons[i].fsStyle & TBSTYLE_SEP) && t.buttons[i].idCommand == static_cast<int>(command)) return static_cast<int>(i);
  return -1;
}

// The height is the button's plus 2 pixels above, as in ButtonRect, and 2 below, with 2 more for
// the divider: 22 + 4 + 2 = 28. CCS_NOPARENTALIGN keeps position and width; otherwise the bar goes
// to the parent's top left corner and takes its client width.
void AutoSize(HWND w, const ToolBar& t) {
  const DWORD style = StyleOf(w);
  if (style & CCS_NORESIZE) return;
  HWND parent = GetParent(w);
  RECT pc{};
  if (parent) GetClientRect(parent, &pc);
  RECT own{};
  GetWindowRect(w, &own);
  const int width = (style & CCS_NOPARENTALIGN) || !parent ? own.right - own.left : pc.right - pc.left;
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | ((style & CCS_NOPARENTALIGN) ? SWP_NOMOVE : 0);
  SetWindowPos(w, nullptr, 0, 0, width, t.button.cy + 4 + ((style & CCS_NODIVIDER) ? 0 : 2), flags);
}

// Sets or clears state bits of the button with that command; FALSE when there is none.
LRESULT ChangeState(HWND w, ToolBar& t, WPARAM command, BYTE bits, bool on) {
  const int i = IndexOf(t, command);
  if (i < 0) return FALSE;
  BYTE& state = t.buttons[static_cast<size_t>(i)].fsState;
  const BYTE next = on ? static_cast<BYTE>(state | bits) : static_cast<BYTE>(state & ~bits);
  if (next != state) {
    // XOR leaves the bits that differ, so the window is resized just when visibility changes; an
    // unchanged state causes no repaint.
    const bool hiddenChanged = ((next ^ state) & TBSTATE_HIDDEN) != 0;
    state = next;
    InvalidateRect(w, nullptr, TRUE);
    if (hiddenChanged) AutoSize(w, t);
  }
  return TRUE;
}

// Updates the check state before the parent is told, so a handler that sends TB_ISBUTTONCHECKED
// gets the new value. A plain check button toggles; a group button ends up checked even if it
// already was.
void Click(HWND w, ToolBar& t, size_t i) {
  TBBUTTON& b = t.buttons[i];
  if (b.fsStyle & TBSTYLE_CHECK) {
    if ((b.fsStyle & TBSTYLE_GROUP)) {
      // A group is the run of check-group buttons around this one.
      size_t first = i, last = i;
      while (first > 0 && (t.buttons[first - 1].fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) --first;
      while (last + 1 < t.buttons.size() && (t.buttons[last + 1].fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) ++last;
      // Clears the whole run, this button included, before setting this one. With check-group
      // buttons at 2, 3 and 4 and a separator at 5, a click on 3 clears 2 to 4 and then checks 3.
      for (size_t k = first; k <= last; ++k) t.buttons[k].fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
      b.fsState |= TBSTATE_CHECKED;
    } else {
      b.fsState ^= TBSTATE_CHECKED;
    }
  }
  InvalidateRect(w, nullptr, TRUE);
  HWND parent = GetParent(w);
  // Comes last because the handler may add or delete buttons; b refers into the vector and must
  // not be used after this call.
  if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(b.idCommand), BN_CLICKED), reinterpret_cast<LPARAM>(w));
}

void PaintToolBar(HWND w, HDC dc) {
  auto t = ControlState<ToolBar>(w);
  RECT c{};
  GetClientRect(w, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  if (!(StyleOf(w) & CCS_NODIVIDER)) {
    RECT top{c.left, c.top, c.right, c.top + 2};
    DrawEdge(dc, &top, EDGE_ETCHED, BF_TOP);
  }
  const bool flat = (StyleOf(w) & TBSTYLE_FLAT) != 0;
  const bool enabledBar = IsWindowEnabled(w) != FALSE;
  HIMAGELIST images = t->images ? t->images : t->ownImages;
  int icx = 0, icy = 0;
  if (images) ImageList_GetIconSize(images, &icx, &icy);
  for (size_t i = 0; i < t->buttons.size(); ++i) {
    const TBBUTTON& b = t->buttons[i];
    if (b.fsState & TBSTATE_HIDDEN) continue;
    RECT r = ButtonRect(*t, i);
    if (b.fsStyle & TBSTYLE_SEP) {
      RECT line{(r.left + r.right) / 2 - 1, r.top, (r.left + r.right) / 2 + 1, r.bottom};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
      continue;
    }
    // Sunken for a lasting state, or while the mouse holds this button and is over it. The hold is
    // kept outside fsState, so TB_GETSTATE does not report it.
    const bool down = (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) || (t->pressed == static_cast<int>(i) && t->inside);
    if (down) {
      DrawEdge(dc, &r, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
    } else if (!flat) {
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    }
    if (images && b.iBitmap >= 0 && b.iBitmap < ImageList_GetImageCount(images)) {
      // Centred, then moved one pixel right and down when sunken: a default button at x 23 has its
      // 16-pixel image at 23 + (23 - 16) / 2 = 26, or 27 when down.
      const int x = r.left + (r.right - r.left - icx) / 2 + (down ? 1 : 0);
      const int y = r.top + (r.bottom - r.top - icy) / 2 + (down ? 1 : 0);
      const bool enabled = enabledBar && (b.fsState & TBSTATE_ENABLED);
      ImageList_DrawEx(images, b.iBitmap, dc, x, y, 0, 0, CLR_NONE, GetSysColor(COLOR_BTNFACE),
                       enabled ? ILD_TRANSPARENT : ILD_TRANSPARENT | ILD_BLEND50);
    }
  }
}

// Buttons are named in two ways: TB_INSERTBUTTONW, TB_DELETEBUTTON, TB_GETBUTTON and
// TB_GETITEMRECT take an index, while the state messages take a command and go through IndexOf. A
// mouse press runs from button down to button up, with the mouse captured and pressed holding the
// index.
LRESULT CALLBACK ToolBarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    ControlState<ToolBar>(w)->style = StyleOf(w);
    AutoSize(w, *ControlState<ToolBar>(w));
    return 0;
  }
  auto sp = ControlState<ToolBar>(w);
  if (!sp) return DefWindowProcW(w, message, wParam, lParam);
  ToolBar& t = *sp;
  switch (message) {
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_ADDBUTTONSW:
    case TB_INSERTBUTTONW: {
      auto* in = reinterpret_cast<const TBBUTTON*>(lParam);
      if (!in) return FALSE;
      if (message == TB_ADDBUTTONSW) {
        for (UINT i = 0; i < static_cast<UINT>(wParam); ++i) t.buttons.push_back(in[i]);
      } else {
        const size_t at = static_cast<INT_PTR>(wParam) < 0 || wParam > t.buttons.size() ? t.buttons.size() : wParam;
        t.buttons.insert(t.buttons.begin() + static_cast<ptrdiff_t>(at), *in);
      }
      AutoSize(w, t);
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case TB_DELETEBUTTON:
      if (wParam >= t.buttons.size()) return FALSE;
      t.buttons.erase(t.buttons.begin() + static_cast<ptrdiff_t>(wParam));
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(t.buttons.size());
    case TB_GETBUTTON: {
      auto* out = reinterpret_cast<TBBUTTON*>(lParam);
      if (!out || wParam >= t.buttons.size()) return FALSE;
      *out = t.buttons[wParam];
      return TRUE;
    }
    case TB_COMMANDTOINDEX: return IndexOf(t, wParam);
    case TB_ENABLEBUTTON: return ChangeState(w, t, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON: return ChangeState(w, t, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON: return ChangeState(w, t, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON: return ChangeState(w, t, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN: {
      const int i = IndexOf(t, wParam);
      if (i < 0) return FALSE;
      const BYTE bit = message == TB_ISBUTTONENABLED   ? TBSTATE_ENABLED
                       : message == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                       : message == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                                                       : TBSTATE_HIDDEN;
      return (t.buttons[static_cast<size_t>(i)].fsState & bit) != 0;
    }
    case TB_SETSTATE: {
      const int i = IndexOf(t, wParam);
      if (i < 0) return FALSE;
      // Replaces the whole state byte, so a caller that leaves TBSTATE_ENABLED out disables the
      // button.
      t.buttons[static_cast<size_t>(i)].fsState = static_cast<BYTE>(LOWORD(lParam));
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case TB_GETSTATE: {
      const int i = IndexOf(t, wParam);
      return i < 0 ? -1 : t.buttons[static_cast<size_t>(i)].fsState;
    }
    case TB_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || wParam >= t.buttons.size()) return FALSE;
      *r = ButtonRect(t, wParam);
      return TRUE;
    }
    case TB_SETBUTTONSIZE:
      t.button = SIZE{std::max<LONG>(1, static_cast<short>(LOWORD(lParam))), std::max<LONG>(1, static_cast<short>(HIWORD(lParam)))};
      AutoSize(w, t);
      return TRUE;
    case TB_GETBUTTONSIZE: return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(t.button.cx), static_cast<WORD>(t.button.cy)));
    case TB_SETBITMAPSIZE:
      // The image size is fixed once the toolbar's own list exists, since that list was created
      // with it; later calls answer FALSE.
      if (!t.ownImages) t.bitmap = SIZE{std::max<LONG>(1, static_cast<short>(LOWORD(lParam))), std::max<LONG>(1, static_cast<short>(HIWORD(lParam)))};
      return t.ownImages ? FALSE : TRUE;
    case TB_ADDBITMAP: {
      auto* add = reinterpret_cast<const TBADDBITMAP*>(lParam);
      if (!add) return -1;
      // With a module, nID is a resource number, and the loaded bitmap is deleted below after it
      // was added to the list. Without one, nID is itself a bitmap handle and stays the caller's.
      HBITMAP bitmap = add->hInst ? LoadBitmapW(add->hInst, MAKEINTRESOURCEW(add->nID)) : reinterpret_cast<HBITMAP>(add->nID);
      if (!bitmap) return -1;
      if (!t.ownImages) t.ownImages = ImageList_Create(t.bitmap.cx, t.bitmap.cy, ILC_COLOR32 | ILC_MASK, 4, 4);
      // The strips' background (the face grey of the platform) is their transparent colour.
      const int first = ImageList_AddMasked(t.ownImages, bitmap, RGB(192, 192, 192));
      if (add->hInst) DeleteObject(bitmap);
      InvalidateRect(w, nullptr, TRUE);
      return first;
    }
    case TB_SETIMAGELIST: {
      HIMAGELIST old = t.images;
      t.images = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(w, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(t.images);
    case TB_SETSTYLE:
      // The window's upper 16 style bits are kept and the lower 16 come from lParam: 0x50000045
      // with 0x0800 becomes 0x50000800.
      SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>((StyleOf(w) & 0xFFFF0000u) | (static_cast<DWORD>(lParam) & 0xFFFFu)));
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    case TB_GETSTYLE: return static_cast<LRESULT>(StyleOf(w) & 0xFFFFu);
    case TB_AUTOSIZE: AutoSize(w, t); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      for (size_t i = 0; i < t.buttons.size(); ++i) {
        const TBBUTTON& b = t.buttons[i];
        RECT r = ButtonRect(t, i);
        if ((b.fsStyle & TBSTYLE_SEP) || (b.fsState & TBSTATE_HIDDEN) || !(b.fsState & TBSTATE_ENABLED) || !PtInRect(&r, p))
          continue;
        t.pressed = static_cast<int>(i);
        t.inside = true;
        // Capture brings later moves and the release here even when the mouse leaves the window.
        SetCapture(w);
        InvalidateRect(w, nullptr, TRUE);
        break;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (t.pressed >= 0) {
        RECT r = ButtonRect(t, static_cast<size_t>(t.pressed));
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool inside = PtInRect(&r, p) != FALSE;
        if (inside != t.inside) InvalidateRect(w, nullptr, TRUE);
        t.inside = inside;
      }
      return 0;
    case WM_LBUTTONUP: {
      if (t.pressed < 0) return 0;
      const size_t i = static_cast<size_t>(t.pressed);
      RECT r = ButtonRect(t, i);
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise find a press still
      // to cancel. The index is already saved in i.
      t.pressed = -1;
      if (GetCapture() == w) ReleaseCapture();
      InvalidateRect(w, nullptr, TRUE);
      // A release outside the button cancels the click. The enabled bit is tested again, as it may
      // have been cleared while the button was held.
      if (PtInRect(&r, p) && i < t.buttons.size() && (t.buttons[i].fsState & TBSTATE_ENABLED)) Click(w, t, i);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != w && t.pressed >= 0) {
        t.pressed = -1;
        InvalidateRect(w, nullptr, TRUE);
      }
      return 0;
    case WM_SETFONT: t.font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t.font);
    case WM_ENABLE: InvalidateRect(w, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(w, PaintToolBar);
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

void RegisterBarClasses() {
  RegisterSystemClass(REBARCLASSNAMEW, ReBarProc);
  RegisterSystemClass(TOOLBARCLASSNAMEW, ToolBarProc);
}

// Must run before a window or dialog that uses these controls is created, because creating a
// window of an unregistered class fails.
void RegisterCommonControls() {
  RegisterScrollBarClass();
  RegisterTrackBarClass();
  RegisterUpDownClass();
  RegisterProgressClass();
  RegisterTreeViewClass();
  RegisterListViewClass();
  RegisterBarClasses();
  RegisterTabClass();
}

}  // namespace qvui

// Pens, brushes, stock objects, the system colour table and the state a new context starts with.
#include "platform/gdi/Objects.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Paint.h"
#include "platform/text/String.h"

namespace {

// The platform's standard colour scheme.
constexpr std::array<COLORREF, QV_SYSCOLOR_COUNT> kSysColors = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25: unused
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(51, 153, 255),   // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

// The colours in use: the standard scheme until SetSysColors changes an entry.
std::array<COLORREF, QV_SYSCOLOR_COUNT>& SysColors() {
  // The array is allocated once, on first use, and never freed, so the colours can still be read
  // while other statics are being destroyed. This function takes no lock; GetSysColor and
  // SetSysColors hold QvGdiMutex() around their use of it.
  static auto* colors = new std::array<COLORREF, QV_SYSCOLOR_COUNT>(kSysColors);
  return *colors;
}

// A negative width is stored as 0, and QvPen::Width() reports 0 and 1 alike as 1, so such a pen
// counts as one pixel wide. The mask drops the top byte of the colour: 0x02FF0000 is kept as
// 0x00FF0000. The style is taken as it comes; CreatePen checks it first.
std::shared_ptr<QvPen> MakePen(UINT style, int width, COLORREF color) {
  LOGPEN lp{};
  lp.lopnStyle = style;
  lp.lopnWidth.x = width < 0 ? 0 : width;
  lp.lopnColor = color & 0x00FFFFFFu;
  return std::make_shared<QvPen>(lp);
}

// The meaning of hatch depends on the style: an HS_ value for BS_HATCHED, the source bitmap's
// handle for BS_PATTERN, and 0 for solid and null brushes.
std::shared_ptr<QvBrush> MakeBrush(UINT style, COLORREF color, ULONG_PTR hatch) {
  auto b = std::make_shared<QvBrush>();
  b->logBrush.lbStyle = style;
  b->logBrush.lbColor = color & 0x00FFFFFFu;
  b->logBrush.lbHatch = hatch;
  return b;
}

// The mark is set before the handle is made, so no lookup through the handle can find the object
// without it.
HGDIOBJ Stock(std::shared_ptr<QvGdiObject> object) {
  object->bStock = true;
  return QvMakeGdiHandle(std::move(object));
}

// The objects are indexed by the stock constants, up to DC_PEN (19). Slots that Stocks() does not
// fill, 9 and DEFAULT_PALETTE (15), stay null, and GetStockObject returns that null.
struct StockTable {
  std::array<HGDIOBJ, 20> objects{};
  std::array<HBRUSH, QV_SYSCOLOR_COUNT> sysBrushes{};
  HBITMAP defaultBitmap = nullptr;
};

// The initialiser of the static runs once, and a thread that arrives meanwhile waits for it.
// Afterwards the table is constant: SetSysColors changes the brush objects behind the handles, not
// the handles kept here.
const StockTable& Stocks() {
  static const StockTable* table = [] {
    auto* t = new StockTable;  // lives to process exit, as the objects' handles do
    t->objects[WHITE_BRUSH] = Stock(MakeBrush(BS_SOLID, RGB(255, 255, 255), 0));
    t->objects[LTGRAY_BRUSH] = Stock(MakeBrush(BS_SOLID, RGB(192, 192, 192), 0));
    t->objects[GRAY_BRUSH] = Stock(MakeBrush(BS_SOLID, RGB(128, 128, 128), 0));
    t->objects[DKGRAY_BRUSH] = Stock(MakeBrush(BS_SOLID, RGB(64, 64, 64), 0));
    t->objects[BLACK_BRUSH] = Stock(MakeBrush(BS_SOLID, RGB(0, 0, 0), 0));
    t->objects[NULL_BRUSH] = Stock(MakeBrush(BS_NULL, 0, 0));
    t->objects[WHITE_PEN] = Stock(MakePen(PS_SOLID, 0, RGB(255, 255, 255)));
    t->objects[BLACK_PEN] = Stock(MakePen(PS_SOLID, 0, RGB(0, 0, 0)));
    t->objects[NULL_PEN] = Stock(MakePen(PS_NULL, 0, 0));
    // The fonts: the context's default font, the dialog font and a fixed-pitch one.
    const HGDIOBJ system = reinterpret_cast<HGDIOBJ>(QvDefaultFont());
    // These three slots share the handle from QvDefaultFont(), the same font that QvResetDcState
    // selects into a context.
    t->objects[SYSTEM_FONT] = system;
    t->objects[DEVICE_DEFAULT_FONT] = system;
    t->objects[ANSI_VAR_FONT] = system;
    LOGFONTW gui{};
    // 8 * 96 / 72 is 10.67, rounded to 11. The minus sign asks for a character height instead of a
    // cell height.
    gui.lfHeight = -11;  // 8 points at 96 dpi
    gui.lfWeight = FW_NORMAL;
    // The copy is bounded by the size of the field and ends with a terminator even if the name has
    // to be cut.
    lstrcpynW(gui.lfFaceName, u"MS Shell Dlg", LF_FACESIZE);
    auto guiFont = std::make_shared<QvFont>(gui);
    t->objects[DEFAULT_GUI_FONT] = Stock(guiFont);
    LOGFONTW fixed{};
    fixed.lfWeight = FW_NORMAL;
    fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    // One font object stands behind all three fixed-pitch slots, so they give the same handle.
    const HGDIOBJ fixedFont = Stock(std::make_shared<QvFont>(fixed));
    t->objects[OEM_FIXED_FONT] = fixedFont;
    t->objects[ANSI_FIXED_FONT] = fixedFont;
    t->objects[SYSTEM_FIXED_FONT] = fixedFont;
    auto dcBrush = MakeBrush(BS_SOLID, RGB(255, 255, 255), 0);
    // The white given above is not what a context paints with. SetDCBrushColor changes only the
    // state of one context, so this single shared brush can have a different colour in each.
    dcBrush->dcBrush = true;
    t->objects[DC_BRUSH] = Stock(dcBrush);
    auto dcPen = MakePen(PS_SOLID, 0, 0);
    dcPen->dcPen = true;
    t->objects[DC_PEN] = Stock(dcPen);
    // The brushes take the colours in use when the table is built, which may already differ from
    // kSysColors if SetSysColors ran first.
    for (int i = 0; i < QV_SYSCOLOR_COUNT; ++i)
      t->sysBrushes[i] = reinterpret_cast<HBRUSH>(Stock(MakeBrush(BS_SOLID, SysColors()[i], 0)));
    auto bitmap = std::make_shared<QvBitmap>(std::make_shared<QvSurface>(1, 1, true, RGB(0, 0, 0)), 1);
    t->defaultBitmap = reinterpret_cast<HBITMAP>(Stock(bitmap));
    return t;
  }();
  return *table;
}

}  // namespace

HPEN CreatePen(int style, int width, COLORREF color) {
  // The sign is tested before the cast, as a negative style would otherwise turn into a large
  // unsigned one. Styles 0 to 6 pass.
  if (style < 0 || static_cast<UINT>(style) > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HPEN>(QvMakeGdiHandle(MakePen(static_cast<UINT>(style), width, color)));
}

HPEN CreatePenIndirect(const LOGPEN* logPen) {
  if (!logPen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only the x part of the width counts. A style too large for an int turns negative in the cast
  // and is rejected by CreatePen.
  return CreatePen(static_cast<int>(logPen->lopnStyle), logPen->lopnWidth.x, logPen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return reinterpret_cast<HBRUSH>(QvMakeGdiHandle(MakeBrush(BS_SOLID, color, 0)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // Hatches 0 to 5 pass. The check has to come before the cast to ULONG_PTR, which would hide a
  // negative value.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HBRUSH>(QvMakeGdiHandle(MakeBrush(BS_HATCHED, color, static_cast<ULONG_PTR>(hatch))));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  // The lock covers both the lookup and the copying of the rows, so the bitmap cannot be changed
  // by another holder of the lock halfway through.
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  auto b = QvLookupGdiObjectAs<QvBitmap>(reinterpret_cast<HGDIOBJ>(bitmap));
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The handle is kept in lbHatch only as a description of the brush. The pixels come from the
  // copy made below, so the brush does not depend on the bitmap staying alive or unchanged.
  auto brush = MakeBrush(BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap));
  const QvSurface& from = *b->surface;
  brush->pattern = std::make_shared<QvSurface>(from.Width(), from.Height(), from.Mono(), RGB(0, 0, 0));
  // Rows are copied one at a time with four bytes for each pixel, in monochrome surfaces too: a
  // row 8 pixels wide takes 32 bytes.
  for (int y = 0; y < from.Height(); ++y)
    std::memcpy(brush->pattern->Row(y), from.Row(y), sizeof(uint32_t) * static_cast<size_t>(from.Width()));
  return reinterpret_cast<HBRUSH>(QvMakeGdiHandle(std::move(brush)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush) {
  if (!logBrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // BS_HOLLOW has the same value as BS_NULL and takes that case; BS_DIBPATTERN ends in the default
  // one. The colour is ignored for null and pattern brushes.
  switch (logBrush->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(logBrush->lbColor);
    case BS_NULL:
      return reinterpret_cast<HBRUSH>(QvMakeGdiHandle(MakeBrush(BS_NULL, 0, 0)));
    case BS_HATCHED:
      return CreateHatchBrush(static_cast<int>(logBrush->lbHatch), logBrush->lbColor);
    case BS_PATTERN:
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(logBrush->lbHatch));
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// An index out of range gives null without setting the last error.
HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= static_cast<int>(Stocks().objects.size())) return nullptr;
  return Stocks().objects[static_cast<size_t>(index)];
}

namespace {

// Null means that nobody is told. The pointer is atomic because SetSysColors reads it after
// releasing the mutex.
std::atomic<void (*)()> g_sysColorChangeHandler{nullptr};

}  // namespace

DWORD GetSysColor(int index) {
  // The 0 for a bad index is also the value of black, so a caller cannot tell the two apart by the
  // result.
  if (index < 0 || index >= QV_SYSCOLOR_COUNT) return 0;
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  return SysColors()[static_cast<size_t>(index)];
}

// The arguments are checked before anything changes. Entries are applied in order, so the last one
// wins when an index occurs twice. A count of 0 changes no colour but still calls the handler and
// returns TRUE.
BOOL SetSysColors(int count, const INT* elements, const COLORREF* colors) {
  if (count < 0 || (count > 0 && (!elements || !colors))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    // The inner block ends the lock before the handler is called, so the handler does not run
    // under this function's hold on the mutex.
    std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
    for (int i = 0; i < count; ++i) {
      const int index = elements[i];
      if (index < 0 || index >= QV_SYSCOLOR_COUNT) continue;  // an index that names no colour is passed over
      const COLORREF color = colors[i] & 0x00FFFFFFu;
      // The table is written before Stocks() is called: if that call is the one that builds the
      // brushes, they already start with the new colour. Otherwise the brush is edited in place,
      // and handles that callers hold stay valid.
      SysColors()[static_cast<size_t>(index)] = color;
      // The shared brush of the colour paints in the new colour from now on.
      if (auto brush = QvLookupGdiObjectAs<QvBrush>(Stocks().sysBrushes[static_cast<size_t>(index)]))
        brush->logBrush.lbColor = color;
    }
  }
  // Every top-level window hears of the change, as after a change of the scheme.
  if (const auto handler = g_sysColorChangeHandler.load()) handler();
  return TRUE;
}

// There is one slot: a new handler replaces the previous one, and null turns the notice off.
void QvSetSysColorChangeHandler(void (*handler)()) { g_sysColorChangeHandler = handler; }

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= QV_SYSCOLOR_COUNT) return nullptr;
  return Stocks().sysBrushes[static_cast<size_t>(index)];
}

HBITMAP QvDefaultBitmap() { return Stocks().defaultBitmap; }

// Small values are colour indexes plus one, as in a window class background: COLOR_WINDOW + 1 is
// 6, which becomes index 5. The added one keeps COLOR_SCROLLBAR (0) distinct from a null handle.
std::shared_ptr<QvBrush> QvLookupBrush(HBRUSH brush) {
  const auto value = reinterpret_cast<uintptr_t>(brush);
  if (value >= 1 && value <= QV_SYSCOLOR_COUNT) brush = GetSysColorBrush(static_cast<int>(value - 1));
  return QvLookupGdiObjectAs<QvBrush>(reinterpret_cast<HGDIOBJ>(brush));
}

namespace {

// The function runs with the mutex held and gets the state by reference, so a read and write in it
// form one step. The setters below mask colours to 24 bits, which keeps them distinct from
// CLR_INVALID.
template <class Fn>
COLORREF WithState(HDC dc, COLORREF failure, Fn&& fn) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failure;
  }
  return fn(c->state);
}

}  // namespace

COLORREF SetDCBrushColor(HDC dc, COLORREF color) {
  // The exchange stores the new colour and hands back the old one, so the caller can restore it
  // later.
  return WithState(dc, CLR_INVALID, [&](QvDcState& s) { return std::exchange(s.dcBrushColor, color & 0xFFFFFFu); });
}
COLORREF SetDCPenColor(HDC dc, COLORREF color) {
  return WithState(dc, CLR_INVALID, [&](QvDcState& s) { return std::exchange(s.dcPenColor, color & 0xFFFFFFu); });
}
COLORREF GetDCBrushColor(HDC dc) {
  return WithState(dc, CLR_INVALID, [&](QvDcState& s) { return s.dcBrushColor; });
}
COLORREF GetDCPenColor(HDC dc) {
  return WithState(dc, CLR_INVALID, [&](QvDcState& s) { return s.dcPenColor; });
}

void QvResetDcState(QvDcState& state) {
  // The assignment comes first because it drops everything the state held, including any clipping
  // region. Each selected object is then entered twice, as a handle in selected and as a shared
  // pointer, and the two must name the same object.
  state = QvDcState{};
  const HFONT font = QvDefaultFont();
  state.font = QvLookupGdiObjectAs<QvFont>(reinterpret_cast<HGDIOBJ>(font));
  state.selected[OBJ_FONT] = reinterpret_cast<HGDIOBJ>(font);
  state.selected[OBJ_PEN] = GetStockObject(BLACK_PEN);
  state.selected[OBJ_BRUSH] = GetStockObject(WHITE_BRUSH);
  // These lookups read the slots filled just above, so they have to follow them.
  state.pen = QvLookupGdiObject(state.selected[OBJ_PEN]);
  state.brush = QvLookupGdiObject(state.selected[OBJ_BRUSH]);
}

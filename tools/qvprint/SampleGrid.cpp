// The sample grid of the demo.
#include "tools/qvprint/SampleGrid.h"

#include <algorithm>
#include <array>
#include <vector>

#include "controls/CtlDialog.h"
#include "grid/CtlGridHandlers.h"
#include "grid/CtlPropertyGrid.h"

namespace qvsample {

namespace {

// The resource module as the library's for as long as the picture is made.
class CLibraryResources {
 public:
  explicit CLibraryResources(const std::string& driverDir)
      : module_(LoadLibraryW(QvPathFromLinux(driverDir + "/qvR_LM11.DLL"))), previous_(AfxGetResourceHandle()) {
    if (module_) AfxSetResourceHandle(module_);
  }
  ~CLibraryResources() {
    AfxSetResourceHandle(previous_);
    if (module_) FreeLibrary(module_);
  }
  CLibraryResources(const CLibraryResources&) = delete;
  CLibraryResources& operator=(const CLibraryResources&) = delete;
  bool Ok() const { return module_ != nullptr; }

 private:
  HMODULE module_;
  HINSTANCE previous_;
};

SCtlGridHandlerArgs HandlerArgs(INT_PTR s0, INT_PTR s1 = 0, INT_PTR s2 = 0, INT_PTR s3 = 0, INT_PTR s4 = 0, INT_PTR s5 = 0) {
  SCtlGridHandlerArgs s;
  s.v[0] = s0, s.v[1] = s1, s.v[2] = s2, s.v[3] = s3, s.v[4] = s4, s.v[5] = s5;
  return s;
}

// Enough rows that the scrolled view is full.
constexpr int kRows = 30;
// The rows shown below the header, and the room around the grids in the window.
constexpr int kShownRows = 10;
constexpr int kGap = 8;

// The program variables the cells are bound to.
struct SSampleValues {
  std::array<CStringW, kRows> names, comments, notes, files, media;
  std::array<int, kRows> checks{}, methods{}, actions{};
  std::array<DWORD, kRows> colours{};
  CCtlVariant third;  // the third check state
  CStringW printer = u"Demo Label Printer", comment = u"Shipping labels", note = u"100 x 50 mm",
           file = u"C:\\labels\\box.json";
  int darkness = 15, cutter = 1, method = 1, action = 0, medium = 1;
  DWORD ribbon = 0x123456;
};

// The focus cell in the selection colours, so that it (and the editor open on it) stands out;
// the grid's own focus colours are those of every other cell.
void UseFocusColours(CCtlGrid& g) {
  COLORREF set[8];
  g.GetDefaultColors(set);
  set[4] = set[6] = set[7] = GetSysColor(COLOR_HIGHLIGHT);
  set[5] = GetSysColor(COLOR_HIGHLIGHTTEXT);
  g.SetDefaultColors(set);
}

// The width of the widest text in the grid's default font.
int WidestText(const CCtlGrid& g, const std::vector<CStringW>& texts) {
  LOGFONTW lf{};
  g.GetDefaultFont(&lf);
  HFONT font = CreateFontIndirectW(&lf);
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  int widest = 0;
  for (const CStringW& t : texts) {
    SIZE ext{};
    GetTextExtentPoint32W(dc, t.GetString(), t.GetLength(), &ext);
    widest = std::max(widest, static_cast<int>(ext.cx));
  }
  SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return widest;
}

// The room a cell needs beside its text: both text margins, the frame, and the colour swatch's
// ring.
int CellRoom(const CCtlGrid& g) { return g.nTextMarginLeft + g.nTextMarginRight + 2 + 8; }

// Every column as wide as what its cells show, and every row high enough for a colour swatch's
// text (the swatch lies 4 pixels inside the cell's frame).
void FitLines(CCtlGrid& g) {
  for (int c = 0; c < g.GetColCount(); ++c) {
    std::vector<CStringW> texts;
    for (int r = 0; r < g.GetRowCount(); ++r) texts.push_back(g.GetShownText(r, c));
    g.SetColWidth(c, WidestText(g, texts) + CellRoom(g));
  }
  LOGFONTW lf{};
  g.GetDefaultFont(&lf);
  HFONT font = CreateFontIndirectW(&lf);
  const int height = CtlGridTextHeight(font) + 2 + 8;
  DeleteObject(font);
  for (int r = 0; r < g.GetRowCount(); ++r) g.SetRowHeight(r, height);
}

void FillGrid(CCtlGrid& g, SSampleValues& v) {
  static const char16_t* heads[] = {u"#", u"Name", u"Check", u"Method", u"Colour", u"Comment",
                                    u"Action", u"Media", u"Note", u"File"};
  UseFocusColours(g);
  g.SetProportional(FALSE);
  g.AppendRows(kRows + 1);
  g.AppendCols(10);
  for (int c = 0; c < 10; ++c) g.SetCellText(0, c, heads[c]);
  g.SetColHandler(1, HandlerArgs(1));
  g.SetColHandler(2, HandlerArgs(2));
  g.SetColHandler(3, HandlerArgs(3, 1, 900));
  g.SetColHandler(4, HandlerArgs(4));
  g.SetColHandler(5, HandlerArgs(5));
  g.SetColHandler(6, HandlerArgs(6));
  g.SetColHandler(7, HandlerArgs(7, 0, 901));
  g.SetColHandler(8, HandlerArgs(8));
  g.SetColHandler(9, HandlerArgs(9, 0, 0, 0, 902, 903));
  g.SetColAlign(1, 1);
  g.SetColAlign(5, 1);
  g.SetColAlign(9, 1);
  static const DWORD colours[] = {0x0000FF, 0x123456, 0x00FF00, 0xC0C0C0, 0x808000, 0xFFFFFF, 0x3366CC};
  static const char16_t* media[] = {u"Continuous", u"Labels with gaps", u"Labels with marks"};
  for (int r = 0; r < kRows; ++r) {
    const int row = r + 1;
    CStringW n;
    n.Format(u"%i", row);
    g.SetCellText(row, 0, n.GetString());
    v.names[r].Format(u"Label %i", row);
    v.checks[r] = r % 2;
    v.methods[r] = r % 2;
    v.colours[r] = colours[r % 7];
    v.comments[r].Format(u"Batch %i", 100 + row);
    v.media[r] = media[r % 3];
    v.notes[r] = r % 3 ? u"fragile" : u"";
    v.files[r].Format(u"C:\\labels\\l%i.json", row);
    const CCtlVal cells[] = {CCtlVal(&v.names[r]),    CCtlVal(&v.checks[r]),   CCtlVal(&v.methods[r]),
                             CCtlVal(&v.colours[r]),  CCtlVal(&v.comments[r]), CCtlVal(&v.actions[r]),
                             CCtlVal(&v.media[r]),    CCtlVal(&v.notes[r]),    CCtlVal(&v.files[r])};
    for (int c = 1; c < 10; ++c) g.SetCellValue(row, c, &cells[c - 1]);
  }
  // One row in the third check state.
  CCtlVal third;
  third.nType = CTL_VT_VARIANT;
  third.pData = &v.third;
  g.SetCellValue(5, 2, &third);
  FitLines(g);
}

void FillProperties(CCtlPropertyGrid& p, SSampleValues& v) {
  UseFocusColours(p);
  const CCtlVal printer(&v.printer), darkness(&v.darkness), cutter(&v.cutter), method(&v.method),
      ribbon(&v.ribbon), comment(&v.comment), action(&v.action), medium(&v.medium), note(&v.note), file(&v.file);
  p.AddProperty(904u, &printer, HandlerArgs(1));
  p.AddProperty(905u, &darkness, HandlerArgs(1));
  p.AddProperty(906u, &cutter, HandlerArgs(2));
  p.AddProperty(911u, &method, HandlerArgs(3, 1, 900));
  p.AddProperty(908u, &ribbon, HandlerArgs(4));
  p.AddProperty(909u, &comment, HandlerArgs(5));
  p.AddProperty(912u, &action, HandlerArgs(6));
  p.AddProperty(907u, &medium, HandlerArgs(7, 1, 901));
  p.AddProperty(u"Note", &note, HandlerArgs(8));
  p.AddProperty(910u, &file, HandlerArgs(9, 0, 0, 0, 902, 903));
}

// The size of a grid's window (its edge and vertical scroll bar) for a client area of w x h.
SIZE GridWindowSize(const CCtlGrid& g, int w, int h) {
  RECT r{0, 0, w, h};
  AdjustWindowRectEx(&r, g.GetStyle() & ~(WS_VSCROLL | WS_HSCROLL), FALSE, g.GetExStyle());
  const int bar = g.GetStyle() & WS_VSCROLL ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  return SIZE{r.right - r.left + bar, r.bottom - r.top};
}

}  // namespace

BOOL RenderSampleGrid(const std::string& pngPath, const std::string& driverDir) {
  CLibraryResources resources(driverDir);
  if (!resources.Ok()) return FALSE;
  SSampleValues values;
  CCtlDialog host;
  if (!host.Create(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, CSize(100, 100), u"Sample grid", nullptr))
    return FALSE;
  CCtlGrid grid;
  CCtlPropertyGrid props;
  // The grid scrolls down; its columns all fit, and so do the property grid's rows.
  SCtlCreateDat gd = SCtlCreateDat::Of(&grid).Style(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL).Id(100)
      .Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0).Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0)
      .Right(CTL_REF_SELF, CTL_EDGE_LEFT, 10).Bottom(CTL_REF_SELF, CTL_EDGE_TOP, 10);
  SCtlCreateDat pd = SCtlCreateDat::Of(&props).Style(WS_CHILD | WS_VISIBLE | WS_TABSTOP).Id(101)
      .Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0).Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0)
      .Right(CTL_REF_SELF, CTL_EDGE_LEFT, 10).Bottom(CTL_REF_SELF, CTL_EDGE_TOP, 10);
  BOOL ok = CreateCtlControl(&host, gd) && CreateCtlControl(&host, pd);
  if (ok) {
    FillGrid(grid, values);
    FillProperties(props, values);
    const SIZE g = GridWindowSize(grid, grid.SumColWidths(0, grid.GetColCount()),
                                  grid.SumRowHeights(0, kShownRows + 1));
    const int propsHeight = GridWindowSize(props, 0, props.GetRowCount() * props.GetRowHeight(0)).cy;
    RECT frame{0, 0, g.cx + 2 * kGap, g.cy + propsHeight + 3 * kGap};
    AdjustWindowRectEx(&frame, host.GetStyle(), FALSE, host.GetExStyle());
    host.MoveWindow(40, 40, frame.right - frame.left, frame.bottom - frame.top);
    grid.MoveWindow(kGap, kGap, g.cx, g.cy);
    props.MoveWindow(kGap, 2 * kGap + g.cy, g.cx, propsHeight);
    // The name column as wide as the longest name.
    std::vector<CStringW> names;
    for (int r = 0; r < props.GetRowCount(); ++r) names.push_back(props.GetCellText(r, 0));
    RECT client{};
    props.GetClientRect(&client);
    props.SetColWidth(0, MulDiv(WidestText(props, names) + CellRoom(props), 1000, std::max<int>(client.right, 1)));
    props.UpdateScrollBars();
    props.InvalidateAll();
    // A scrolled position, and an open editor on a name.
    grid.SetTopRow(4);
    grid.SetFocus();
    grid.SetFocusCell(6, 1);
    grid.BeginEdit(6, 1, 0, CPoint(0, 0));
    props.SetFocusCell(3, 1);
    AfxPumpMessages();
    ok = QvRenderWindow(host.m_hWnd, pngPath.c_str());
  }
  const DWORD error = GetLastError();
  grid.RemoveAll();
  host.DestroyWindow();
  AfxPumpMessages();
  SetLastError(error);
  return ok;
}

}  // namespace qvsample

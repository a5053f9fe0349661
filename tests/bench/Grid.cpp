// The grid paints only what it shows: one paint and one scroll step of a 20-column grid with
// 1,000 to 100,000 rows, whose cost must stay flat as the rows grow; a column inserted or
// deleted under 2,000 to 100,000 rows, whose cost grows with the cells.
#include <benchmark/benchmark.h>

#include "controls/CtlDialog.h"
#include "grid/CtlGrid.h"

namespace {

struct SGridHost {
  explicit SGridHost(int rows) {
    host.Create(WS_POPUP | WS_VISIBLE, CSize(100, 100), u"Grid", nullptr);
    host.MoveWindow(0, 0, 820, 520);
    grid.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, RECT{0, 0, 800, 500}, &host, 100);
    grid.SetProportional(FALSE);
    grid.AppendCols(20);
    grid.AppendRows(rows);
    for (int c = 0; c < 20; ++c) grid.SetColWidth(c, 70);
    // A header row and texts in two columns of every row, so that every part shown holds the
    // same amount of text whatever the row count.
    for (int c = 0; c < 20; ++c) grid.SetCellText(0, c, u"Header");
    for (int r = 1; r < rows; ++r) {
      grid.SetCellText(r, 0, u"12345");
      grid.SetCellText(r, 1, u"cell text");
    }
    grid.UpdateScrollBars();
  }
  ~SGridHost() { host.DestroyWindow(); }
  CCtlDialog host;
  CCtlGrid grid;
};

void BM_GridPaint(benchmark::State& state) {
  SGridHost h(static_cast<int>(state.range(0)));
  h.grid.SetTopRow(static_cast<int>(state.range(0)) / 2);
  for (auto _ : state) {
    h.grid.InvalidateAll();
    h.grid.UpdateWindow();
  }
}
BENCHMARK(BM_GridPaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One row down, the strip that comes free painted.
void BM_GridScrollStep(benchmark::State& state) {
  SGridHost h(static_cast<int>(state.range(0)));
  const int rows = static_cast<int>(state.range(0));
  int top = 1;
  for (auto _ : state) {
    top = top + 1 < rows - 30 ? top + 1 : 1;
    h.grid.SetTopRow(top);
    h.grid.UpdateWindow();
  }
}
BENCHMARK(BM_GridScrollStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

// A column inserted into (or deleted from) a grid that already has its rows, in the order a
// caller fills a grid row by row: the cells move once, so the cost grows with the cells alone.
void BM_GridInsertColumn(benchmark::State& state) {
  CCtlGrid grid;
  grid.AppendRows(static_cast<int>(state.range(0)));
  grid.AppendCols(20);
  for (auto _ : state) {
    grid.InsertCols(10, 1);
    state.PauseTiming();
    grid.DeleteCols(10, 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GridInsertColumn)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GridDeleteColumn(benchmark::State& state) {
  CCtlGrid grid;
  grid.AppendRows(static_cast<int>(state.range(0)));
  grid.AppendCols(20);
  for (auto _ : state) {
    state.PauseTiming();
    grid.InsertCols(10, 1);
    state.ResumeTiming();
    grid.DeleteCols(10, 1);
  }
}
BENCHMARK(BM_GridDeleteColumn)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

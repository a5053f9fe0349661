// Drawing: DrawTextW of 1,000 short texts (labels of list rows) into a surface, and painting the
// sample dialog into its picture.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "tools/qvprint/SampleDialog.h"

namespace {

// Both benchmarks set up before the timed loop and clean up after it, so the loop times little but
// drawing: texts into one surface reused by every pass, and one shown dialog rendered again and
// again to the same picture path.
void BM_DrawText1000ShortTexts(benchmark::State& state) {
  HDC dc = QvCreateSurfaceDC(200, 400);
  HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  std::vector<std::u16string> texts;
  for (int i = 0; i < 1000; ++i) texts.push_back(u"Label " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u" 12,5 mm");
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      // Rows are 16 pixels high and 25 fill the 400-pixel surface, so text 27 lands on row 2, y 32
      // to 48, over text 2.
      RECT r{2, (i % 25) * 16, 198, (i % 25) * 16 + 16};
      DrawTextW(dc, texts[i].c_str(), static_cast<int>(texts[i].size()), &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  // The font is still selected into the DC, and GDI wants no selected object deleted, so the DC
  // goes first.
  DeleteDC(dc);
  DeleteObject(font);
}
BENCHMARK(BM_DrawText1000ShortTexts)->Unit(benchmark::kMillisecond);

void BM_PaintSampleDialog(benchmark::State& state) {
  const std::vector<BYTE> bytes = qvsample::SampleDialogTemplate();
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, nullptr, 0);
  qvsample::FillSampleDialog(dialog);
  ShowWindow(dialog, SW_SHOW);
  // The process id keeps runs side by side off each other's files.
  const std::string path = "/tmp/qv-bench-sample-dialog-" + std::to_string(getpid()) + ".png";
  for (auto _ : state) {
    if (!QvRenderWindow(dialog, path.c_str())) state.SkipWithError("the dialog did not render");
  }
  std::remove(path.c_str());
  std::remove((path.substr(0, path.size() - 4) + ".json").c_str());
  DestroyWindow(dialog);
}
BENCHMARK(BM_PaintSampleDialog)->Unit(benchmark::kMillisecond);

}  // namespace

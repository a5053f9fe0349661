// The window system and the control library's dispatch: one message through a five-hook chain
// and a three-level message map, making and destroying a dialog with 60 controls, and typing a
// long text into an edit.
#include <benchmark/benchmark.h>

#include <vector>

#include "controls/CtlImplement.h"
#include "platform/Win.h"

namespace {

class CPassHook : public CCtlImplement {
 public:
  using CCtlImplement::CCtlImplement;
};

class CBase1 : public CWnd {
 public:
  LRESULT OnDeep(WPARAM w, LPARAM) { return static_cast<LRESULT>(w) + 1; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBase1, CWnd)
  ON_MESSAGE(WM_USER + 1, OnDeep)
END_MESSAGE_MAP()

class CBase2 : public CBase1 {
 public:
  LRESULT OnOther(WPARAM, LPARAM) { return 2; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBase2, CBase1)
  ON_MESSAGE(WM_USER + 2, OnOther)
  ON_MESSAGE(WM_USER + 3, OnOther)
END_MESSAGE_MAP()

class CChained : public CBase2 {
 public:
  CChained() {
    m_Slots.pOwner = this;
    for (int i = 0; i < 5; ++i) m_Slots.Add(new CPassHook(&m_Slots.pOwner, &m_Slots));
  }
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    return CtlDispatchWndMsg<CBase2>(this, m_Slots, message, wParam, lParam, pResult);
  }
  LRESULT OnNear(WPARAM, LPARAM) { return 3; }
  CCtlImplementSlots m_Slots;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CChained, CBase2)
  ON_MESSAGE(WM_USER + 4, OnNear)
  ON_MESSAGE(WM_USER + 5, OnNear)
END_MESSAGE_MAP()

// A message handled two classes up, through five enabled hooks that pass it on.
void BM_DispatchFiveHooksThreeLevels(benchmark::State& state) {
  CChained w;
  if (!w.CreateEx(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr)) {
    state.SkipWithError("the window cannot be made");
    return;
  }
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(w.m_hWnd, WM_USER + 1, i++, 0));
  w.DestroyWindow();
}
BENCHMARK(BM_DispatchFiveHooksThreeLevels);

// The same message to a plain window of the layer, for comparison.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return m == WM_USER + 1 ? static_cast<LRESULT>(w) + 1 : DefWindowProcW(h, m, w, l);
}
void BM_DispatchPlainWindow(benchmark::State& state) {
  WNDCLASSEXW wc{sizeof wc};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = u"QvBenchPlain";
  // Each run of the benchmark registers again, and all but the first find the class there: the
  // window made next tells whether it is.
  (void)RegisterClassExW(&wc);
  HWND h = CreateWindowExW(0, u"QvBenchPlain", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!h) {
    state.SkipWithError("the window cannot be made");
    return;
  }
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(h, WM_USER + 1, i++, 0));
  DestroyWindow(h);
}
BENCHMARK(BM_DispatchPlainWindow);

// A modal frame of the given size in dialog units, in the pages' font, without controls yet.
QvDialogTemplateInfo Frame(short cx, short cy) {
  QvDialogTemplateInfo t;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  t.cx = cx;
  t.cy = cy;
  t.pointSize = 8;
  t.faceName = u"MS Shell Dlg";
  return t;
}

std::vector<BYTE> SixtyControls() {
  QvDialogTemplateInfo t = Frame(252, 217);
  for (int i = 0; i < 60; ++i) {
    QvDialogItem item;
    const bool button = i % 2 == 0;
    item.style = WS_CHILD | WS_VISIBLE | (button ? (WS_TABSTOP | BS_AUTOCHECKBOX) : SS_LEFT);
    item.x = static_cast<short>(7 + (i % 4) * 60);
    item.y = static_cast<short>(7 + (i / 4) * 13);
    item.cx = 55;
    item.cy = 10;
    item.id = static_cast<DWORD>(100 + i);
    item.className.present = item.className.ordinal = true;
    item.className.id = button ? 0x80 : 0x82;
    item.title.present = true;
    item.title.text = u"Control";
    t.items.push_back(item);
  }
  return QvWriteDialogTemplate(t);
}

INT_PTR CALLBACK InitProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Made from the template (font, base units, 60 controls, WM_INITDIALOG and the first focus),
// shown, and destroyed.
void BM_DialogWithSixtyControls(benchmark::State& state) {
  std::vector<BYTE> t = SixtyControls();
  for (auto _ : state) {
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr, InitProc, 0);
    ShowWindow(dlg, SW_SHOW);
    DestroyWindow(dlg);
  }
}
BENCHMARK(BM_DialogWithSixtyControls)->Unit(benchmark::kMicrosecond);

// One size field (a single-line edit that scrolls, as the label page's) in a dialog; every
// character typed into it, as `qvprint pages --set` types, and the messages that follow. The edit
// takes its default limit (30,000 characters) and refuses the rest, or with a second argument
// of 1 takes the largest limit (EM_SETLIMITTEXT 0) and every character.
void BM_TypingIntoAnEdit(benchmark::State& state) {
  QvDialogTemplateInfo t = Frame(120, 40);
  QvDialogItem item;
  item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  item.x = item.y = 7;
  item.cx = 60;
  item.cy = 12;
  item.id = 321;
  item.className.present = item.className.ordinal = true;
  item.className.id = 0x81;
  t.items.push_back(item);
  const std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  const int typed = static_cast<int>(state.range(0));
  LRESULT taken = 0;
  for (auto _ : state) {
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, InitProc, 0);
    ShowWindow(dlg, SW_SHOW);
    HWND edit = GetDlgItem(dlg, 321);
    if (state.range(1)) SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    SetFocus(edit);
    for (int i = 0; i < typed; ++i) QvInjectChar(static_cast<WCHAR>(u'0' + i % 10));
    QvPumpMessages();
    taken = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
    DestroyWindow(dlg);
  }
  state.counters["taken"] = static_cast<double>(taken);
  state.counters["per_char"] =
      benchmark::Counter(static_cast<double>(typed), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypingIntoAnEdit)
    ->Args({1000, 0})
    ->Args({8000, 0})
    ->Args({30000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

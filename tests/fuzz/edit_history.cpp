// Fuzzes the edit history's file: any bytes as the INI file an edit history reads its list from,
// with a maximum count from the first byte. The list never holds more than the maximum or an
// empty entry, and adding, writing back and reading again end.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "controls/CtlEdit.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::vector<CStringW> Items(CCtlEditHistory& h) {
  std::vector<CStringW> out;
  const int n = static_cast<int>(h.SendMessage(CB_GETCOUNT));
  for (int i = 0; i < n; ++i) {
    const LRESULT len = h.SendMessage(CB_GETLBTEXTLEN, i);
    std::vector<WCHAR> buf(static_cast<size_t>(len > 0 ? len : 0) + 1, 0);
    h.SendMessage(CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf.data()));
    out.emplace_back(buf.data());
  }
  return out;
}

std::string g_path;  // the history's INI file

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = QvFuzzScratchDir() + "/edit-history.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int max = static_cast<int8_t>(data[0]) % 12;
  const std::string& path = g_path;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  const CStringW ini = QvPathFromLinux(path);
  CWnd host;
  if (!host.CreateEx(0, u"Static", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr)) return 0;
  {
    CCtlEditHistory h;
    if (h.CreateEx(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWN, 0, 0, 50, 100, host.m_hWnd,
                   reinterpret_cast<HMENU>(10))) {
      h.SetHistory(max, u"Recent", u"Entry%d", ini);
      auto items = Items(h);
      Check(static_cast<int>(items.size()) <= (max > 0 ? max : 0));
      for (const auto& s : items) Check(!s.IsEmpty());
      h.AddToHistory(u"new entry");
      h.AddToHistory(items.empty() ? u"x" : static_cast<LPCWSTR>(items[0]));
      items = Items(h);
      Check(static_cast<int>(items.size()) <= (max > 0 ? max : 0));
      const int saved = h.SaveHistory();
      Check(saved == static_cast<int>(items.size()));
      h.LoadHistory();
      Check(static_cast<int>(Items(h).size()) <= (max > 0 ? max : 0));
      h.DestroyWindow();
    }
  }
  host.DestroyWindow();
  std::remove(path.c_str());
  return 0;
}

// Fuzzes control descriptors: any bytes taken as a client size and a run of descriptors (class,
// style, id, the four edge records, help id), made by the factory on a library dialog, laid out
// for several sizes and types of WM_SIZE, made relative to their present places and asked for
// context help. Whatever the records say, the solver ends, stays inside its arrays and never
// overflows.
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/CtlDialog.h"
#include "controls/CtlImpDynLocation.h"
#include "platform/base/ByteReader.h"

namespace {

class CLaidOutPanel : public CCtlPanel {
 public:
  CLaidOutPanel() { m_slots.AddStandard(TRUE); }
};

LONGLONG ReadRef(QvByteReader& in) {
  static const LONGLONG kRefs[] = {CTL_REF_PARENT, CTL_REF_SELF, CTL_REF_PERMILLE, CTL_REF_CENTER, CTL_REF_PREFSIZE,
                                   CTL_REF_PREV,   -22,          -24,              CTL_REF_NEXT,   -33,
                                   1000,           1001,         1002,             0};
  uint8_t sel = 0;
  if (!in.U8(sel)) return CTL_REF_PARENT;
  if (sel < 224) return kRefs[sel % (sizeof(kRefs) / sizeof(kRefs[0]))];
  uint32_t lo = 0, hi = 0;
  in.U32(lo);
  in.U32(hi);
  return static_cast<LONGLONG>((static_cast<uint64_t>(hi) << 32) | lo);
}

int ReadSmall(QvByteReader& in) {
  uint8_t mode = 0;
  in.U8(mode);
  if (mode < 240) return static_cast<int8_t>(mode) / 2;
  uint32_t v = 0;
  in.U32(v);
  return static_cast<int>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvByteReader in(data, size);
  uint16_t cx = 0, cy = 0;
  if (!in.U16(cx) || !in.U16(cy)) return 0;

  CCtlDialog host;
  host.m_slots.AddStandard(FALSE);
  if (!host.Create(WS_POPUP | WS_VISIBLE, CSize(100, 100), u"", nullptr)) return 0;
  std::vector<std::unique_ptr<CCtlPanel>> panels;
  for (int n = 0; n < 24 && in.Remaining() > 0; ++n) {
    uint8_t kind = 0;
    uint16_t id = 0;
    in.U8(kind);
    in.U16(id);
    SCtlCreateDat dat;
    panels.push_back(kind & 1 ? std::make_unique<CLaidOutPanel>() : std::make_unique<CCtlPanel>());
    dat.pWnd = panels.back().get();
    dat.dwStyle = WS_CHILD | (kind & 2 ? WS_VISIBLE : 0);
    dat.nID = 1000 + id % 8;
    for (auto& e : dat.edges) {
      e.nRef = ReadRef(in);
      e.nEdge = ReadSmall(in);
      e.nOffset = ReadSmall(in);
    }
    dat.nHelpID = ReadSmall(in);
    CreateCtlControl(&host, dat);
    if (kind & 4) {
      CCtlPanel* p = panels.back().get();
      if (p->m_hWnd) p->SendMessage(WM_CTL_SETLAYOUT, 1, reinterpret_cast<LPARAM>(dat.edges));
    }
  }
  for (WPARAM type : {SIZE_RESTORED, SIZE_MINIMIZED, SIZE_MAXIMIZED, static_cast<WPARAM>(3)})
    host.SendMessage(WM_SIZE, type, MAKELPARAM(cx, cy));
  host.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(host.m_hWnd), MAKELPARAM(cx % 200, cy % 200));
  panels.clear();
  host.DestroyWindow();
  return 0;
}

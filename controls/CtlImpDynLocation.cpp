// The edge-reference layout hooks and the standard hooks of a chain.
#include "controls/CtlImpDynLocation.h"

#include <cstring>

#include "controls/CtlImpContextHelp.h"
#include "util/DialogUnits.h"

// Lays out a window's children from edge references. The child hook keeps its control's four
// records and hands them out on request. When the parent is sized, its hook collects them, turns
// each into an absolute coordinate or a link to another edge, and solves the horizontal edges,
// then the vertical ones. Windows move only after both passes succeed, and coordinates stay in
// dialog units until then. AddStandard adds one of the two layout hooks, then context help, to a
// chain.
void CCtlImplementSlots::AddStandard(BOOL bChild) {
  if (bChild)
    Add(new CCtlImpDynLocationChd(&pOwner, this));
  else
    Add(new CCtlImpDynLocationPar(&pOwner, this));
  Add(new CCtlImpContextHelp(&pOwner, this));
}

namespace {

constexpr UINT kUdmSetBuddy = WM_USER + 105;
constexpr UINT kUdmGetBuddy = WM_USER + 106;

int Edge(const RECT& r, int e) {
  switch (e) {
    case 0: return r.left;
    case 1: return r.top;
    case 2: return r.right;
    default: return r.bottom;
  }
}

bool ValidEdge(int e) { return e >= 0 && e <= 3; }
// Left and right are 0 and 2, top and bottom 1 and 3, so equal low bits mean the same axis.
bool SameAxis(int a, int b) { return (a & 1) == (b & 1); }
// The sum is formed in 64 bits, so it cannot overflow before it is brought back to int.
int AddSat(int a, int b) { return SaturateInt(static_cast<int64_t>(a) + b); }
int NegSat(int a) { return SaturateInt(-static_cast<int64_t>(a)); }

// A window's rectangle in its parent's client area, in dialog units of `font`'s window.
RECT RectInDialogUnits(CWnd* wnd, CWnd* font) {
  CRect r = GetWindowRectInParent(wnd);
  PixelsToDialogUnits(font, &r);
  return r;
}

bool HasWindowClass(HWND w, const char16_t* name) {
  WCHAR buf[64] = {};
  if (GetClassNameW(w, buf, 64) <= 0) return false;
  const char16_t* a = buf;
  for (; *a && *name; ++a, ++name) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(*a) != lower(*name)) return false;
  }
  // Both names must end together; a mere prefix is no match.
  return *a == *name;
}

bool IsComboBox(CWnd* w) { return IsCtlKindOfName(w, "CComboBox") || HasWindowClass(w->m_hWnd, u"ComboBox"); }
bool IsSpinButton(HWND w) {
  CWnd* object = CWnd::FromHandlePermanent(w);
  return (object && IsCtlKindOfName(object, "CSpinButtonCtrl")) || HasWindowClass(w, u"msctls_updown32");
}

}  // namespace

// ---- Child hook ----

BOOL CCtlImpDynLocationChd::PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (msg) {
    case WM_CTL_GETLAYOUT:
      if (lParam) std::memcpy(reinterpret_cast<SCtlEdge*>(lParam), m_edges, sizeof(m_edges));
      if (pResult) *pResult = lParam ? 1 : 0;
      return TRUE;
    case WM_CTL_SETLAYOUT:
      SetLayout(wParam != 0, reinterpret_cast<const SCtlEdge*>(lParam));
      if (pResult) *pResult = 0;  // the message answers 0 whatever SetLayout gives
      return TRUE;
    default: return CCtlImplement::PreHandle(msg, wParam, lParam, pResult);
  }
}

BOOL CCtlImpDynLocationChd::SetLayout(BOOL bFromCurrent, const SCtlEdge* pEdges) {
  if (!pEdges) return FALSE;
  std::memcpy(m_edges, pEdges, sizeof(m_edges));
  CWnd* owner = Owner();
  // Without bFromCurrent, or before the window exists, the offsets stay as they were passed in.
  if (!bFromCurrent || !owner || !owner->m_hWnd) return TRUE;
  CWnd* parent = owner->GetParent();
  const RECT own = RectInDialogUnits(owner, owner);
  RECT client{};
  if (parent) {
    parent->GetClientRect(&client);
    PixelsToDialogUnits(owner, &client);
  }
  for (int p = 0; p < 4; ++p) {
    SCtlEdge& rec = m_edges[p];
    if (!ValidEdge(rec.nEdge)) continue;
    if (rec.nRef == CTL_REF_SELF) {
      // An edge hung on the control's own opposite edge yields its size: bottom 40 on top 28 gives
      // 12.
      rec.nOffset = Edge(own, p) - Edge(own, rec.nEdge);
    } else if (rec.nRef == CTL_REF_PARENT) {
      // A right edge at 93 hung on the right edge of a client area 100 wide gives -7, so the
      // margin is kept when the parent grows.
      rec.nOffset = Edge(own, p) - Edge(client, rec.nEdge);
    } else if (rec.nRef >= INT_MIN && rec.nRef <= INT_MAX) {
      // The sibling with that id, looked for from the control onwards, then backwards.
      HWND found = nullptr;
      // The search begins with the control itself, so with duplicate ids one at or after it in
      // window order wins over an earlier one. If none is found, the offset stays as given.
      for (HWND w = owner->m_hWnd; w && !found; w = ::GetWindow(w, GW_HWNDNEXT))
        if (::GetDlgCtrlID(w) == rec.nRef) found = w;
      for (HWND w = ::GetWindow(owner->m_hWnd, GW_HWNDPREV); w && !found; w = ::GetWindow(w, GW_HWNDPREV))
        if (::GetDlgCtrlID(w) == rec.nRef) found = w;
      if (found) rec.nOffset = Edge(own, p) - Edge(RectInDialogUnits(CWnd::FromHandle(found), owner), rec.nEdge);
    }
  }
  return TRUE;
}

// ---- Parent hook ----

BOOL CCtlImpDynLocationPar::PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (msg == WM_SIZE) {
    OnParentSize(static_cast<int>(wParam), LOWORD(lParam), HIWORD(lParam));
    return FALSE;  // the window's own WM_SIZE handling still runs
  }
  return CCtlImplement::PreHandle(msg, wParam, lParam, pResult);
}

int CCtlImpDynLocationPar::OnParentSize(int type, int cx, int cy) {
  // SIZE_RESTORED, SIZE_MAXIMIZED and SIZE_MAXSHOW lay out the children; minimizing leaves them
  // where they are.
  if (type == 0 || type == 2 || type == 3) Arrange(cx, cy);
  return 0;
}

BOOL CCtlImpDynLocationPar::Arrange(int cx, int cy) {
  CWnd* parent = Owner();
  if (!parent || !parent->m_hWnd) return FALSE;

  // 1. The laid-out children, in window order.
  std::vector<SChildInfo> kids;
  for (HWND w = ::GetWindow(parent->m_hWnd, GW_CHILD); w && kids.size() < kMaxChildren; w = ::GetWindow(w, GW_HWNDNEXT)) {
    SChildInfo info;
    // A child that answers 0 has no layout record and is not moved by the solver.
    if (!::SendMessageW(w, WM_CTL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(info.raw))) continue;
    info.pWnd = CWnd::FromHandle(w);
    info.nID = ::GetDlgCtrlID(w);
    kids.push_back(info);
  }
  if (kids.empty()) return TRUE;

  // 2. The client area in dialog units.
  RECT C{0, 0, cx, cy};
  PixelsToDialogUnits(parent, &C);
  // From here on the references hold pointers into kids, so the vector must not grow or be
  // reordered.
  const int n = static_cast<int>(kids.size());

  // 3. Each record to an absolute coordinate or a reference to another edge.
  for (int i = 0; i < n; ++i) {
    SChildInfo& kid = kids[i];
    RECT present{};
    bool presentKnown = false;
    for (int p = 0; p < 4; ++p) {
      const SCtlEdge& raw = kid.raw[p];
      SChildInfo::SRef& ref = kid.refs[p];
      const int e = raw.nEdge, o = raw.nOffset;
      const int opposite = (p + 2) % 4;
      const int extent = (p & 1) ? C.bottom - C.top : C.right - C.left;
      auto absolute = [&](int v) {
        ref.pTarget = nullptr;
        ref.nOffset = v;
      };
      // The passes solve one axis at a time, so a link to an edge of the other axis, or to no
      // valid edge, is marked unsolvable and makes Arrange fail in step 4.
      auto target = [&](SChildInfo* t, int edge, int offset) {
        ref.pTarget = t;
        ref.nEdge = edge;
        ref.nOffset = offset;
        ref.bSolvable = ValidEdge(edge) && SameAxis(edge, p);
      };
      // Also the fallback for a previous or next reference that runs past either end of the
      // children.
      auto fromParent = [&] {
        if (ValidEdge(e) && SameAxis(e, p))
          absolute(AddSat(Edge(C, e), o));
        else
          ref.bSolvable = false;
      };
      if (raw.nRef == CTL_REF_PARENT) {
        fromParent();
      } else if (raw.nRef == CTL_REF_SELF) {
        target(&kid, e, o);
      } else if (raw.nRef == CTL_REF_PERMILLE) {
        // Here nEdge is an amount added to the client extent and nOffset the share in thousandths.
        // With a width of 200, nEdge -20 and nOffset 500, the size is 180 * 500 / 1000 = 90: a
        // right edge lands 90 after the left one, a left edge 90 before the right one.
        const int d = MulDivSat(AddSat(e, extent), o, 1000);
        target(&kid, opposite, p < 2 ? NegSat(d) : d);
      } else if (raw.nRef == CTL_REF_CENTER) {
        const int mid = (p & 1) ? (C.top + C.bottom) / 2 : (C.left + C.right) / 2;
        // The opposite record's offset is taken as the size, so that record should hang on this
        // edge. In a width of 200, a size of 50 puts the left edge at 100 - 25 = 75, and the right
        // edge follows at 125.
        absolute(AddSat(mid, -(kid.raw[opposite].nOffset / 2)));
      } else if (raw.nRef == CTL_REF_PREFSIZE) {
        // Here nEdge is a starting size, which stays in force if the control does not write its
        // own through the pointer.
        int size = e;
        ::SendMessageW(kid.pWnd->m_hWnd, WM_CTL_GETPREFSIZE, static_cast<WPARAM>(p), reinterpret_cast<LPARAM>(&size));
        target(&kid, opposite, p < 2 ? NegSat(size) : size);
      } else if (raw.nRef <= CTL_REF_PREV && raw.nRef >= CTL_REF_PREV - 4) {
        // For child 3, CTL_REF_PREV2 gives 3 - (-20 + 21 + 1) = 1, two places back.
        const int j = i - static_cast<int>(CTL_REF_PREV - raw.nRef + 1);
        if (j >= 0)
          target(&kids[j], e, o);
        else
          fromParent();
      } else if (raw.nRef <= CTL_REF_NEXT && raw.nRef >= CTL_REF_NEXT - 4) {
        const int j = i + static_cast<int>(CTL_REF_NEXT - raw.nRef + 1);
        if (j < n)
          target(&kids[j], e, o);
        else
          fromParent();
      } else {
        // A sibling that takes part in the layout is linked to, so that its new position counts.
        // Any other sibling is not moved by the solver, and its present rectangle serves as a
        // fixed coordinate.
        SChildInfo* laidOut = nullptr;
        for (auto& other : kids)
          if (other.nID == raw.nRef) {
            laidOut = &other;
            break;
          }
        HWND sibling = nullptr;
        if (!laidOut && raw.nRef >= INT_MIN && raw.nRef <= INT_MAX) {
          for (HWND w = ::GetWindow(parent->m_hWnd, GW_CHILD); w && !sibling; w = ::GetWindow(w, GW_HWNDNEXT))
            if (::GetDlgCtrlID(w) == raw.nRef) sibling = w;
        }
        if (laidOut) {
          target(laidOut, e, o);
        } else if (sibling) {
          if (ValidEdge(e) && SameAxis(e, p))
            absolute(AddSat(Edge(RectInDialogUnits(CWnd::FromHandle(sibling), parent), e), o));
          else
            ref.bSolvable = false;
        } else {
          // No child has that id, so the edge stays where it is now. The rectangle is measured at
          // most once per child.
          if (!presentKnown) {
            present = RectInDialogUnits(kid.pWnd, parent);
            presentKnown = true;
          }
          absolute(Edge(present, p));
        }
      }
    }
  }

  // 4. Two passes, horizontal then vertical: repeatedly solve the first edge that can be.
  for (int axis = 0; axis < 2; ++axis) {
    // The two flags stand for left and right in the first pass and top and bottom in the second,
    // so they must be cleared between passes.
    for (auto& kid : kids) kid.bFirstSolved = kid.bSecondSolved = 0;
    std::vector<int> pending;  // child index * 2 + (0 first edge, 1 second edge)
    pending.reserve(kids.size() * 2);
    for (int i = 0; i < n; ++i) {
      pending.push_back(i * 2);
      pending.push_back(i * 2 + 1);
    }
    while (!pending.empty()) {
      bool progressed = false;
      for (size_t k = 0; k < pending.size(); ++k) {
        SChildInfo& kid = kids[pending[k] / 2];
        const bool second = pending[k] & 1;
        const int p = axis + (second ? 2 : 0);
        const SChildInfo::SRef& ref = kid.refs[p];
        if (!ref.bSolvable) continue;
        if (ref.pTarget) {
          const bool refSecond = ref.nEdge >= 2;
          // The target's coordinate means nothing until its flag is set; the edge stays pending
          // and is tried again after another one is solved.
          if (!(refSecond ? ref.pTarget->bSecondSolved : ref.pTarget->bFirstSolved)) continue;
          kid.coord[p] = AddSat(ref.pTarget->coord[ref.nEdge], ref.nOffset);
        } else {
          kid.coord[p] = ref.nOffset;
        }
        (second ? kid.bSecondSolved : kid.bFirstSolved) = 1;
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(k));
        progressed = true;
        // The erase shifts the list, so the scan restarts from the front. Each restart has one
        // edge fewer, which bounds the loop.
        break;
      }
      if (!progressed) return FALSE;  // a cycle or an edge that can never be solved
    }
  }

  // 5. Move the children.
  for (auto& kid : kids) {
    RECT r{kid.coord[0], kid.coord[1], kid.coord[2], kid.coord[3]};
    // Only the rectangle for the move changes. Siblings hung on the combo box's bottom were placed
    // from its solved coordinate, not from this height.
    if (IsComboBox(kid.pWnd)) r.bottom = AddSat(r.top, 100);  // the height with the list dropped
    DialogUnitsToPixels(parent, &r);
    ::SetWindowPos(kid.pWnd->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // 6. Spin buttons follow their moved buddies.
  for (HWND w = ::GetWindow(parent->m_hWnd, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    if (!IsSpinButton(w)) continue;
    // Setting the same buddy again makes an aligned spin button place itself against the buddy's
    // new rectangle, so this must come after the moves.
    const LRESULT buddy = ::SendMessageW(w, kUdmGetBuddy, 0, 0);
    ::SendMessageW(w, kUdmSetBuddy, static_cast<WPARAM>(buddy), 0);
  }
  // 7.
  ::InvalidateRect(parent->m_hWnd, nullptr, TRUE);
  return TRUE;
}

// The control-creation descriptor and the one factory that makes every control of a page,
// panel or dialog from it: the class is found by name along the object's run-time class chain,
// the window is made in a 1 x 1 rectangle, and it gets the parent's font, its edge references
// and its help id. The kind tests and window-rectangle helper the library shares live here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "controls/CtlVal.h"
#include "platform/Win.h"

// Reference codes of SCtlEdge::nRef; any other value is a sibling's control id.
constexpr LONGLONG CTL_REF_PARENT = -10;
constexpr LONGLONG CTL_REF_SELF = -11;
constexpr LONGLONG CTL_REF_PERMILLE = -12;
constexpr LONGLONG CTL_REF_CENTER = -13;
constexpr LONGLONG CTL_REF_PREFSIZE = -14;
constexpr LONGLONG CTL_REF_PREV = -20;  // -20 .. -24: the 1st .. 5th previous laid-out child
constexpr LONGLONG CTL_REF_PREV2 = -21;
constexpr LONGLONG CTL_REF_NEXT = -30;  // -30 .. -34: the 1st .. 5th next laid-out child
constexpr LONGLONG CTL_REF_NEXT2 = -31;

// Edge positions.
constexpr int CTL_EDGE_LEFT = 0;
constexpr int CTL_EDGE_TOP = 1;
constexpr int CTL_EDGE_RIGHT = 2;
constexpr int CTL_EDGE_BOTTOM = 3;

// One edge reference: what the edge hangs on, which of its edges, and an offset in dialog units.
struct SCtlEdge {
  LONGLONG nRef = CTL_REF_PARENT;
  int nEdge = 0;
  int nOffset = 0;
};
static_assert(sizeof(SCtlEdge) == 16 && offsetof(SCtlEdge, nEdge) == 8 && offsetof(SCtlEdge, nOffset) == 12);

struct SCtlCreateDat {
  SCtlCreateDat() = default;
  SCtlCreateDat(CWnd* wnd, const CCtlVal& binding, DWORD style, UINT id,                //
                LONGLONG leftRef, int leftEdge, int leftOffset,                            //
                LONGLONG topRef, int topEdge, int topOffset,                               //
                LONGLONG rightRef, int rightEdge, int rightOffset,                         //
                LONGLONG bottomRef, int bottomEdge, int bottomOffset,                      //
                int textID = 0, int helpID = 0, INT_PTR param0 = 0, INT_PTR param1 = 0,  //
                INT_PTR param2 = 0, INT_PTR param3 = 0, INT_PTR param4 = 0, INT_PTR param5 = 0);

  // The same descriptor by named fields, so that a call site reads as what it makes:
  //   SCtlCreateDat dat = SCtlCreateDat::Of(&copies).Bound(binding).Style(WS_TABSTOP).Id(1001)
  //                           .Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 7).Top(CTL_REF_PREV, CTL_EDGE_BOTTOM, 4)
  //                           .Right(CTL_REF_PARENT, CTL_EDGE_RIGHT, -7).Bottom(CTL_REF_SELF, CTL_EDGE_TOP, 12)
  //                           .Text(31).Help(5);
  // A field left out keeps its default (no binding, style, id, text, help or parameters; an
  // edge on the parent's left edge).
  static SCtlCreateDat Of(CWnd* wnd) {
    SCtlCreateDat dat;
    dat.pWnd = wnd;
    return dat;
  }
  SCtlCreateDat& Bound(const CCtlVal& binding) {
    val = binding;
    return *this;
  }
  SCtlCreateDat& Style(DWORD style) {
    dwStyle = style;
    return *this;
  }
  SCtlCreateDat& Id(UINT id) {
    nID = id;
    return *this;
  }
  SCtlCreateDat& Left(LONGLONG ref, int edge, int offset) { return Edge(CTL_EDGE_LEFT, ref, edge, offset); }
  SCtlCreateDat& Top(LONGLONG ref, int edge, int offset) { return Edge(CTL_EDGE_TOP, ref, edge, offset); }
  SCtlCreateDat& Right(LONGLONG ref, int edge, int offset) { return Edge(CTL_EDGE_RIGHT, ref, edge, offset); }
  SCtlCreateDat& Bottom(LONGLONG ref, int edge, int offset) { return Edge(CTL_EDGE_BOTTOM, ref, edge, offset); }
  SCtlCreateDat& Text(int textID) {
    nTextID = textID;
    return *this;
  }
  SCtlCreateDat& Help(int helpID) {
    nHelpID = helpID;
    return *this;
  }
  // The class's own parameters, from the first (what each means is the class's: a range, a
  // table, a count).
  SCtlCreateDat& Params(std::initializer_list<INT_PTR> params) {
    size_t i = 0;
    for (INT_PTR p : params)
      if (i < std::size(aParam)) aParam[i++] = p;
    return *this;
  }

  CWnd* pWnd = nullptr;  // constructed, not yet created; owned by the caller
  CCtlVal val;
  DWORD dwStyle = 0;
  UINT nID = 0;
  SCtlEdge edges[4];  // left, top, right, bottom: the block WM_CTL_SETLAYOUT carries
  int nTextID = 0;
  int nHelpID = 0;
  INT_PTR aParam[6] = {0, 0, 0, 0, 0, 0};

 private:
  SCtlCreateDat& Edge(int which, LONGLONG ref, int edge, int offset) {
    edges[which] = SCtlEdge{ref, edge, offset};
    return *this;
  }
};

// Makes each control of a table in order with make(dat); one that cannot be made leaves the
// others made, and the answer is FALSE.
template <size_t N, class Make>
[[nodiscard]] BOOL CtlMakeEach(SCtlCreateDat (&dats)[N], Make&& make) {
  BOOL made = TRUE;
  for (SCtlCreateDat& dat : dats)
    if (!make(dat)) made = FALSE;
  return made;
}

// Makes the descriptor's control as a child of pParent; TRUE when its window was created.
BOOL CreateCtlControl(CWnd* pParent, SCtlCreateDat& dat);

// A row of the factory's class table: the library class's name and how its window is made.
// rc is the creation rectangle; the function answers whether the window exists afterwards.
typedef BOOL (*CtlFactoryCreateFn)(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);
struct SCtlFactoryRow {
  LPCSTR pszClassName;
  CtlFactoryCreateFn pfnCreate;
};
// The table in the order the classes are tested, and its length.
const SCtlFactoryRow* CtlFactoryTable(size_t* pCount);

// The parameter value that leaves a range control's defaults alone: the low 32 bits all set,
// the upper 32 clear (-1 is not it).
constexpr INT_PTR CTL_PARAM_KEEP_DEFAULTS = static_cast<INT_PTR>(0xFFFFFFFFu);

// TRUE when the object's run-time class or one of its bases has the class's name, compared
// ignoring letter case (classes of other modules with the same name count).
BOOL IsCtlKindOf(const CWnd* pWnd, const CRuntimeClass* pClass);
BOOL IsCtlKindOfName(const CWnd* pWnd, LPCSTR className);

// The window rectangle of pWnd in the client coordinates of pRef, or of pWnd's parent.
CRect GetWindowRectInParent(CWnd* pWnd, CWnd* pRef = nullptr);

// The caption text of a descriptor: string nTextID of the resource module, empty for none.
CStringW CtlLoadCaption(int nTextID);

// Edge-reference layout: a control's hook keeps its four edge references, its parent's hook
// re-solves every child's edges whenever the parent is sized, in dialog units of the parent's
// font, and moves the children there.
#pragma once

#include <vector>

#include "controls/CtlFactory.h"
#include "controls/CtlImplement.h"

// The layout record of one control.
class CCtlImpDynLocationChd : public CCtlImplement {
 public:
  using CCtlImplement::CCtlImplement;
  BOOL PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // Takes the four records; with bFromCurrent each offset becomes the distance from its
  // reference to the control's present edge. FALSE without records.
  virtual BOOL SetLayout(BOOL bFromCurrent, const SCtlEdge* pEdges);

  SCtlEdge m_edges[4];
};

// The solver's record of one laid-out child during one Arrange.
struct SChildInfo {
  struct SRef {
    SChildInfo* pTarget = nullptr;  // null: absolute, nOffset is the coordinate
    int nEdge = 0;
    int nOffset = 0;
    bool bSolvable = true;  // false for a reference the model cannot solve (a bad edge index)
  };
  CWnd* pWnd = nullptr;
  int nID = 0;
  SCtlEdge raw[4];
  SRef refs[4];
  int coord[4] = {0, 0, 0, 0};
  int bFirstSolved = 0;
  int bSecondSolved = 0;
};

// The layout of a window's children.
class CCtlImpDynLocationPar : public CCtlImplement {
 public:
  using CCtlImplement::CCtlImplement;
  BOOL PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  virtual int OnParentSize(int type, int cx, int cy);
  // Solves every child's edges for a client area of cx x cy pixels and moves the children;
  // FALSE (nothing moved) when the references cannot be solved.
  BOOL Arrange(int cx, int cy);

  // At most this many children take part; later ones are left where they are.
  static constexpr size_t kMaxChildren = 32768;
};

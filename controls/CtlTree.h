// The library's tree and list-view controls: the framework's controls with the hook chain (so
// that layout and context help reach them) and a binding slot their owners never use; their
// owners fill and read them directly.
#pragma once

#include "controls/CtlBound.h"

class CDataExchange;

class CCtlTree : public CCtlBound<CTreeCtrl> {
  DECLARE_DYNCREATE(CCtlTree)

 public:
  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding);
  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);
};

class CCtlList : public CCtlBound<CListCtrl> {
  DECLARE_DYNCREATE(CCtlList)

 public:
  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding);
  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);
};

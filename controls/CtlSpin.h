// The library's spin button: steps the number in a buddy edit, whose text and binding carry
// the value; the spin's own binding only gives its start position at creation.
#pragma once

#include "controls/CtlBound.h"
#include "platform/framework/CommonCtrls.h"

class CDataExchange;

// Answers no load or store: the number travels through the buddy edit and its binding.
class CCtlSpin : public CCtlBound<CSpinButtonCtrl> {
  DECLARE_DYNAMIC(CCtlSpin)

 public:
  // Position, range and, when nBuddyID is not 0, the parent's child with that id as buddy. The
  // position and range are kept at 32 bits.
  void Setup(int nPos, int nLower, int nUpper, UINT nBuddyID);
  void Exchange(CDataExchange* pDX, int nID);

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);
};

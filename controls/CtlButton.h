// The library's bound buttons and statics: the push button CCtlButton and the static CCtlStatic
// (bound to their text), the check box CCtlCheckBox (bound to 0, 1 or -1 for indeterminate) and
// the radio button CCtlRadioButton (a group shares one int, each button stands for its value).
#pragma once

#include "controls/CtlBound.h"
#include "platform/framework/EditCtrls.h"

class CDataExchange;

class CCtlButton : public CCtlBound<CButton> {
  DECLARE_DYNAMIC(CCtlButton)

 public:
  void StoreValue(CCtlVal binding) override;
  void LoadValue(CCtlVal binding) override;

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

 protected:
  LRESULT OnGetPrefSize(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CCtlCheckBox : public CCtlBound<CButton> {
  DECLARE_DYNAMIC(CCtlCheckBox)

 public:
  void StoreValue(CCtlVal binding) override;
  void LoadValue(CCtlVal binding) override;

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

 protected:
  BOOL OnClicked();
  DECLARE_MESSAGE_MAP()
};

class CCtlRadioButton : public CCtlBound<CButton> {
  DECLARE_DYNAMIC(CCtlRadioButton)

 public:
  void StoreValue(CCtlVal binding) override;
  void LoadValue(CCtlVal binding) override;
  void SetValue(int v) { nOwnValue = v; }
  // The exchange takes the button's own value first.
  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding, int nValue) {
    SetValue(nValue);
    CCtlBound::Exchange(pDX, nID, binding);
  }
  void Exchange(CDataExchange* pDX, int nID, int nValue) {
    SetValue(nValue);
    CCtlBound::Exchange(pDX, nID);
  }

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

  int nOwnValue = 0;

 protected:
  BOOL OnClicked();
  DECLARE_MESSAGE_MAP()
};

class CCtlStatic : public CCtlBound<CStatic> {
  DECLARE_DYNAMIC(CCtlStatic)

 public:
  void StoreValue(CCtlVal binding) override;
  void LoadValue(CCtlVal binding) override;

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

 protected:
  DECLARE_MESSAGE_MAP()
};

// The preferred width of a push button's text for the layout: the text width in dialog units
// plus 17, rounded down to a multiple of 10, between the edge record's minimum and maximum.
int CtlButtonPreferredExtent(int textWidthDlu, int minimum, int maximum);

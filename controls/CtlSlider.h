// The library's bound range controls: the slider CCtlSlider and the scroll bar CCtlScrollBar
// (each can show its value as "(n)" in a static), and the progress bar CCtlProgress. Each holds
// an integer position bound through its own binding; load and store always use that binding.
#pragma once

#include "controls/CtlBound.h"
#include "controls/CtlButton.h"
#include "platform/framework/CommonCtrls.h"

class CDataExchange;

class CCtlSlider : public CCtlBound<CSliderCtrl> {
  DECLARE_DYNAMIC(CCtlSlider)

 public:
  void Setup(int nMin, int nMax, int nPage, int nLine, CWnd* pStatic);
  void StoreValue(CCtlVal binding) override;
  void LoadValue(CCtlVal binding) override;
  LRESULT OnCtlLoad(WPARAM, LPARAM) override;
  LRESULT OnCtlStore(WPARAM, LPARAM) override;
  // Without a window the dialog item nID is a placeholder the slider takes the place of
  // (dwStyle -1: a visible tab stop with ticks); with one, a loading exchange sets it up and loads.
  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding, int nMin, int nMax, int nPage, int nLine,
                DWORD dwStyle, CWnd* pStatic);

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

  CWnd* pValueStatic = nullptr;  // not owned

 protected:
  LRESULT OnScroll(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CCtlScrollBar : public CCtlBound<CScrollBar> {
  DECLARE_DYNAMIC(CCtlScrollBar)

 public:
  // The sibling that shows the value is given back, not destroyed with the scroll bar.
  ~CCtlScrollBar() override {
    if (valueStatic.m_hWnd) valueStatic.UnsubclassWindow();
  }
  void Setup(int nMin, int nMax, int nLine, int nPage, UINT nStaticID);
  void StoreValue(CCtlVal binding) override;
  void LoadValue(CCtlVal binding) override;
  LRESULT OnCtlLoad(WPARAM, LPARAM) override;
  LRESULT OnCtlStore(WPARAM, LPARAM) override;
  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding, int nMin, int nMax, int nLine, int nPage,
                UINT nStaticID);

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

  int nLineStep = 1;
  int nPageStep = 1;
  CCtlStatic valueStatic;  // attached to a sibling that shows the value

 protected:
  LRESULT OnScroll(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CCtlProgress : public CCtlBound<CProgressCtrl> {
  DECLARE_DYNAMIC(CCtlProgress)

 public:
  void StoreValue(CCtlVal binding) override;
  void LoadValue(CCtlVal binding) override;
  LRESULT OnCtlLoad(WPARAM, LPARAM) override;
  LRESULT OnCtlStore(WPARAM, LPARAM) override;
  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding, int nLower, int nUpper);

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

 protected:
  DECLARE_MESSAGE_MAP()
};

// The value text of a slider or scroll bar: "(n)".
CStringW CtlRangeValueText(int n);

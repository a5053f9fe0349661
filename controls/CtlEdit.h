// The library's text-entry controls: the bound edit CCtlEdit (stores when it loses the focus),
// the rich edit CCtlRichEdit, and CCtlEditHistory, a combo box whose list remembers the last
// texts entered in an INI section. The spin button that steps a buddy edit is in CtlSpin.h.
#pragma once

#include "controls/CtlBound.h"
#include "platform/framework/EditCtrls.h"
#include "platform/framework/ListBoxCtrls.h"

class CDataExchange;

// The first bound number edit under the window (panels included) whose value was refused, or null.
class CCtlEdit;
CCtlEdit* CtlFindRefusedEdit(HWND parent);
// Tells the user why the edit's value was refused and puts them back into it, its text selected.
void CtlReportRefusedEdit(CCtlEdit* edit);

class CCtlEdit : public CCtlBound<CEdit> {
  DECLARE_DYNAMIC(CCtlEdit)

 public:
  void StoreValue(CCtlVal binding) override;
  void LoadValue(CCtlVal binding) override;
  // Checks the stored value after a saving exchange; a subclass may fail the exchange.
  virtual void Validate(CDataExchange* pDX) {}
  // Whether the edit is bound to a number and holds text that is no number: it is neither
  // stored nor reloaded, and the page refuses to be left until it is mended.
  BOOL HoldsNoNumber() const;
  // The range a typed number must keep, in the bound variable's own units (what the binding
  // stores). Without one, a 32-bit or wider variable takes what it holds; 8- and 16-bit ones
  // keep the nearest end (see CCtlVal::SetText).
  void SetValueRange(LONGLONG min, LONGLONG max);
  // A ceiling only: a number above max is refused, one below is taken (the page's validation
  // raises it); the refusal names the range from shownMin to max.
  void SetValueCeiling(LONGLONG shownMin, LONGLONG max);
  void ClearValueRange() { bValueRange = FALSE; }
  // Whether the edit holds a number beyond its range (or its variable's): like text that is no
  // number, it is not stored, and the dialog or page says so before it is left.
  BOOL HoldsNumberOutOfRange() const;
  BOOL HoldsRefusedValue() const { return HoldsNoNumber() || HoldsNumberOutOfRange(); }
  // What the user is told about a refused value: that it is no number, or the range to keep.
  CStringW RefusalText() const;
  // The character under the client x position: low word its index, high word its line.
  DWORD CharFromPoint(int x);
  // A saving exchange stores, then validates.
  void ExchangeSave(CDataExchange* pDX) override {
    StoreOwnValue();
    Validate(pDX);
  }

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

  int bImmediate = 0;  // store on every change, not only when the focus leaves
  BOOL bValueRange = FALSE;
  BOOL bCeilingOnly = FALSE;
  LONGLONG nValueMin = 0, nValueMax = 0;

 private:
  CStringW m_refusedOver;  // what the variable held when a typed value was last refused
  CStringW m_strShown;     // the text the last load showed or store took, and whether there was one
  bool m_bShownKnown = false;

 public:

 protected:
  // Whether the text is a number beyond the binding's range; low and high give the range.
  bool OutOfRange(const CCtlVal& binding, const CStringW& text, double& low, double& high) const;
  BOOL OnKillFocusNotify();
  BOOL OnChangeNotify();
  DECLARE_MESSAGE_MAP()
};

class CCtlRichEdit : public CCtlBound<CRichEditCtrl> {
  DECLARE_DYNAMIC(CCtlRichEdit)

 public:
  void StoreValue(CCtlVal binding) override;
  void LoadValue(CCtlVal binding) override;
  virtual void Validate(CDataExchange* pDX) {}
  void ExchangeSave(CDataExchange* pDX) override {
    StoreOwnValue();
    Validate(pDX);
  }

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

 protected:
  BOOL OnKillFocusNotify();
  DECLARE_MESSAGE_MAP()
};

class CCtlEditHistory : public CCtlBound<CComboBox> {
  DECLARE_DYNAMIC(CCtlEditHistory)

 public:
  void SetHistory(int nMax, LPCWSTR section, LPCWSTR keyFormat, LPCWSTR iniFile);
  void StoreValue(CCtlVal binding) override;
  void LoadValue(CCtlVal binding) override;
  virtual void Validate(CDataExchange* pDX) {}
  virtual void LoadHistory();
  virtual void AddToHistory(LPCWSTR text);
  virtual int SaveHistory();
  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding, int nMax, LPCWSTR section, LPCWSTR keyFormat,
                LPCWSTR iniFile);

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

  // A history of fewer than 1 entry keeps nothing.
  int nMaxCount = 1;
  CStringW strSection;
  CStringW strKeyFormat;
  CStringW strIniFile;  // empty: the system's win.ini

 protected:
  BOOL OnKillFocusNotify();
  DECLARE_MESSAGE_MAP()

 private:
  CStringW ItemText(int i) const;
};

// The key of history entry i: the format with its one integer conversion (%d, %i or %u, with
// flags and width) replaced by i and %% by %; any other % stays as it is, so a format can never
// read more than the one number.
CStringW CtlFormatHistoryKey(const CStringW& format, int i);

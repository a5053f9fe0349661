// The library's text-entry controls: the bound edit CCtlEdit (stores when it loses the focus),
// the rich edit CCtlRichEdit, and CCtlEditHistory, a combo box whose list remembers the last
// texts entered in an INI section. The spin button that steps a buddy edit is in CtlSpin.h.
#pragma once

#include "controls/CtlBound.h"
#include "platform/framework/EditCtrls.h"
#include "platform/framework/ListBoxCtrls.h"

class CDataExchange;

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
  // The character under the client x position: low word its index, high word its line.
  DWORD CharFromPoint(int x);
  // A saving exchange stores, then validates.
  void ExchangeSave(CDataExchange* pDX) override {
    StoreOwnValue();
    Validate(pDX);
  }

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);

  int bImmediate = 0;  // store on every change, not only when the focus leaves

 protected:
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

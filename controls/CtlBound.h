// The pattern every bound control of the library follows: a framework control class extended
// with the hook chain and its own binding to one program variable, answering WM_CTL_LOAD and
// WM_CTL_STORE by copying between the variable and what the control shows.
#pragma once

#include "controls/CtlFactory.h"
#include "controls/CtlImplement.h"
#include "controls/CtlVal.h"
#include "platform/Win.h"
#include "util/WindowHelpers.h"

// The binding as the layer describes a bound window: the variable's type and its value, with the
// text the control shows for it. FALSE (and the description left empty) for an unbound binding.
BOOL CtlDescribeBinding(const CCtlVal& binding, QvBoundValue& out);

template <class Base>
class CCtlBound : public Base, public CCtlChainHolder {
 public:
  CCtlBound() { slots.pOwner = this; }
  CCtlImplementSlots* CtlSlots() override { return &slots; }

  // Control to variable and variable to control; nothing for an unbound binding.
  virtual void StoreValue(CCtlVal binding) {}
  virtual void LoadValue(CCtlVal binding) {}
  void LoadOwnValue() { LoadValue(val); }
  void StoreOwnValue() { StoreValue(val); }

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    // The layer asks what the control is bound to (pictures of windows describe it).
    if (message == QV_WM_GETBOUNDVALUE) {
      *pResult = lParam && CtlDescribeBinding(val, *reinterpret_cast<QvBoundValue*>(lParam));
      return TRUE;
    }
    return CtlDispatchWndMsg<Base>(this, slots, message, wParam, lParam, pResult);
  }
  // WM_CTL_LOAD and WM_CTL_STORE: wParam null (the own binding) or a CCtlVal* for this call.
  virtual LRESULT OnCtlLoad(WPARAM wParam, LPARAM) {
    LoadValue(wParam ? *reinterpret_cast<const CCtlVal*>(wParam) : val);
    return 0;
  }
  virtual LRESULT OnCtlStore(WPARAM wParam, LPARAM) {
    StoreValue(wParam ? *reinterpret_cast<const CCtlVal*>(wParam) : val);
    return 0;
  }

  // The exchange for a control on a dialog resource: the binding is copied; without a window
  // the dialog item is attached; otherwise a loading exchange loads and a saving one runs
  // ExchangeSave (nothing here).
  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding) {
    val = binding;
    Exchange(pDX, nID);
  }
  void Exchange(CDataExchange* pDX, int nID) {
    if (ExchangeAttachOrLoad(pDX, nID)) ExchangeSave(pDX);
  }
  virtual void ExchangeSave(CDataExchange* pDX) {}
  // TRUE when the caller's saving step is due.
  BOOL ExchangeAttachOrLoad(CDataExchange* pDX, int nID) {
    if (!this->m_hWnd) {
      CtlAttachDlgItem(pDX, nID, this);
      return FALSE;
    }
    if (!pDX->m_bSaveAndValidate) {
      LoadOwnValue();
      return FALSE;
    }
    return TRUE;
  }

  // Posts the change notice to the parent; it arrives after the parent's command handler.
  void PostDataChanged(WPARAM origin) { CtlPostDataChanged(this, origin); }

  CCtlImplementSlots slots;
  CCtlVal val;
};

// The window text, and setting it only when it differs (so an unchanged value is not redrawn and
// an edit keeps its caret).
CStringW CtlWindowText(HWND hWnd);
void CtlSetTextIfChanged(HWND hWnd, const CStringW& text);
// The window text stored into a bound binding with SetText; the bound value as text shown when
// it differs from the window text. Both do nothing for an unbound binding.
void CtlStoreWindowText(CWnd* pWnd, CCtlVal binding);
void CtlLoadWindowText(CWnd* pWnd, const CCtlVal& binding);

// The factory row of a class made as a window of one system class with the descriptor's text
// (the caption string nTextID) and style, after its binding was copied.
template <class T>
BOOL CtlCreateBoundWithCaption(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc, LPCWSTR className);

// Creates the descriptor's object as a window of the system class with its style and id.
BOOL CtlCreateSystemControl(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc, LPCWSTR className, LPCWSTR text,
                            DWORD dwExStyle = 0, DWORD dwStyle = 0, bool useOwnStyle = false);

template <class T>
BOOL CtlCreateBoundWithCaption(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc, LPCWSTR className) {
  static_cast<T*>(dat.pWnd)->val = dat.val;
  return CtlCreateSystemControl(pParent, dat, rc, className, CtlLoadCaption(dat.nTextID));
}

// A toolbar in a library dialog: the rebar that makes its own flat toolbar from a toolbar
// resource, and the toolbar whose buttons take their command states from the enclosing library
// dialog instead of a frame window.
#pragma once

#include <memory>

#include "controls/CtlFactory.h"
#include "controls/CtlImplement.h"
#include "platform/Win.h"

class CCtlDlgToolBar : public CToolBar {
  DECLARE_DYNCREATE(CCtlDlgToolBar)

 protected:
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CCtlDlgReBar : public CReBar, public CCtlChainHolder {
  DECLARE_DYNCREATE(CCtlDlgReBar)

 public:
  CCtlDlgReBar() { slots.pOwner = this; }
  using CReBar::Create;
  // The rebar as a child of pParent with the id nID, and, unless pszToolBar is null, one band
  // with a flat toolbar loaded from that toolbar resource. FALSE when the rebar cannot be made.
  virtual BOOL Create(CWnd* pParent, UINT nID, LPCWSTR pszToolBar);
  // The toolbar the rebar made (it lives as long as the rebar object); null without one.
  CCtlDlgToolBar* GetToolBar() const { return m_toolBar.get(); }

  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc);
  CCtlImplementSlots* CtlSlots() override { return &slots; }
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    return CtlDispatchWndMsg<CReBar>(this, slots, message, wParam, lParam, pResult);
  }

  CCtlImplementSlots slots;

 protected:
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CCtlDlgToolBar> m_toolBar;
};

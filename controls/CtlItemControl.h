// The window side the bound list box and combo box share, over the framework control of either
// kind: the factory row, the binding to the selection, the owner-draw operations the parent's
// reflection reaches, the messages that keep the row height and translate record mode, and the
// picture's description of the items.
#pragma once

#include <algorithm>
#include <string>

#include "controls/CtlBound.h"
#include "controls/CtlItemInfo.h"
#include "controls/CtlMessages.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/Win.h"

// The control kind of each framework control the template serves.
template <class Base>
struct SCtlItemKindOf;
template <>
struct SCtlItemKindOf<CListBox> {
  static constexpr const SCtlItemKind& kind = kCtlListKind;
};
template <>
struct SCtlItemKindOf<CComboBox> {
  static constexpr const SCtlItemKind& kind = kCtlComboKind;
};

template <class Base>
class CCtlItemControl : public CCtlBound<Base>, public CCtlItemColumns {
 public:
  static constexpr const SCtlItemKind& kKind = SCtlItemKindOf<Base>::kind;

  explicit CCtlItemControl(BOOL bItemRecords) : CCtlItemColumns(bItemRecords, kKind) {}

  // The factory row: a window of the kind's system class with the descriptor's style and
  // binding, filled from the string list nTextID in data mode aParam[0], with the item-data table
  // aParam[1] of aParam[2] entries (when given).
  static BOOL CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
    auto* self = static_cast<CCtlItemControl*>(dat.pWnd);
    self->val = dat.val;
    if (!CtlCreateSystemControl(pParent, dat, rc, kKind.pszClass, u"", kKind.dwExStyle)) return FALSE;
    self->SetItemSource(static_cast<int>(dat.aParam[0]), dat.nTextID, reinterpret_cast<const int*>(dat.aParam[1]),
                        dat.aParam[2] > 0 ? static_cast<int>(dat.aParam[2]) : -1);
    return TRUE;
  }

  // Bound to the selection (StoreSelection, LoadSelection); nothing for an unbound binding.
  void StoreValue(CCtlVal v) override {
    if (v.IsBound()) StoreSelection(v);
  }
  void LoadValue(CCtlVal v) override {
    if (v.IsBound()) LoadSelection(v);
  }

  // The framework's owner-draw operations: a row is drawn through the item queries, measured at
  // MeasureHeight; items compare equal and need nothing when deleted.
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    SCtlItemInfo info{};
    info.dis = *dis;
    Query(ECtlItemQuery::DrawRow, &info);
  }
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = static_cast<UINT>(MeasureHeight()); }
  int CompareItem(LPCOMPAREITEMSTRUCT) override { return 0; }
  void DeleteItem(LPDELETEITEMSTRUCT) override {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (CtlOwnerDrawNotify(this, bItemRecords, message, lParam, pResult)) return TRUE;
    return Base::OnChildNotify(message, wParam, lParam, pResult);
  }

 protected:
  QvOwnerDrawControl* ItemWindow() override { return this; }
  int OnCreate(LPCREATESTRUCT) {
    if (this->Default() == -1) return -1;
    UpdateItemHeight();
    return 0;
  }
  LRESULT OnSetFont(WPARAM, LPARAM) {
    const LRESULT r = this->Default();
    UpdateItemHeight();
    return r;
  }
  // A requested item height is raised to the row's own.
  LRESULT OnSetItemHeight(WPARAM wParam, LPARAM lParam) {
    const int wanted = std::max(static_cast<int>(LOWORD(lParam)), RowHeight());
    return this->DefWindowProc(kKind.nSetItemHeight, wParam, MAKELPARAM(wanted, 0));
  }
  LRESULT OnRecordMessage(WPARAM wParam, LPARAM lParam) {
    const MSG* msg = CWnd::GetCurrentMessage();
    LRESULT r = 0;
    if (bItemRecords && CtlRecordMessage(this, kKind, msg->message, wParam, lParam, &r)) return r;
    return this->Default();
  }
  // The picture's description of the control: its items' cells and the selection.
  LRESULT OnDescribeContent(WPARAM, LPARAM lParam) {
    if (!lParam) return FALSE;
    *reinterpret_cast<std::string*>(lParam) = CtlDescribeItems(this, kKind);
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_TEMPLATE_MESSAGE_MAP(Base, CCtlItemControl<Base>, CCtlBound<Base>)
  ON_WM_CREATE()
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_MESSAGE(kKind.nSetItemHeight, OnSetItemHeight)
  ON_MESSAGE(kKind.nAdd, OnRecordMessage)
  ON_MESSAGE(kKind.nInsert, OnRecordMessage)
  ON_MESSAGE(kKind.nGetData, OnRecordMessage)
  ON_MESSAGE(kKind.nSetData, OnRecordMessage)
  ON_MESSAGE(kKind.nGetText, OnRecordMessage)
  ON_MESSAGE(kKind.nFind, OnRecordMessage)
  ON_MESSAGE(kKind.nSelect, OnRecordMessage)
  ON_MESSAGE(kKind.nFindExact, OnRecordMessage)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(QV_WM_DESCRIBECONTENT, OnDescribeContent)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
END_MESSAGE_MAP()

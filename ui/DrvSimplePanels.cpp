// The simple setting panels and their small controls.
#include "ui/DrvSimplePanels.h"

#include <algorithm>
#include <cstring>

#include "driver/Dev.h"
#include "ui/DrvLayout.h"
#include "util/DialogUnits.h"
#include "util/WindowHelpers.h"

// Builds the driver's small setting panels from their creation parameters and gives the slider,
// check box and static controls behaviour of their own. Each panel's OnInitDialog first hooks the
// slots of its children, then describes each child by id, style and edges and hands it to
// AddControl. Edges can refer to the panel, the child itself or a neighbour, so the order of the
// AddControl calls is part of the layout. A child that cannot be made does not stop the others:
// the results are gathered in m_bControlsMade, while OnInitDialog returns TRUE either way.
IMPLEMENT_DYNAMIC(CCtlDrvSlider, CCtlSlider)
IMPLEMENT_DYNAMIC(CDrvCheckBoxButton, CCtlCheckBox)
IMPLEMENT_DYNAMIC(CCtlDecorStatic, CCtlStatic)
IMPLEMENT_DYNAMIC(CDrvTextOptions, CDrvPanel)
IMPLEMENT_DYNAMIC(CDrvEditTextOptions, CDrvPanel)
IMPLEMENT_DYNAMIC(CDrvSlider, CDrvPanel)
IMPLEMENT_DYNAMIC(CDrvEdit, CDrvPanel)
IMPLEMENT_DYNAMIC(CDrvEditWithOption, CDrvPanel)
IMPLEMENT_DYNAMIC(CDrvCheckBox, CDrvPanel)

namespace {

using namespace drvlayout;

// Runs before the children have windows. A child without a slot chain is skipped.
void AttachChildHooks(std::initializer_list<CWnd*> children) {
  for (CWnd* child : children)
    if (CCtlImplementSlots* chain = CtlChainOf(child)) chain->AddStandard(TRUE);
}

// The two combo panels: the label (p0 its text, p1 its width) and right of it the combo bound to
// the panel's value, filled from item list p2 (sorted when there is none); `params` go to the combo.
[[nodiscard]] BOOL AddLabelledCombo(CDrvPanel& panel, CCtlStatic& label, CCtlComboBox* combo, DWORD comboStyle,
                                    INT_PTR param0 = 0, INT_PTR param1 = 0, INT_PTR param2 = 0) {
  const int labelText = static_cast<int>(panel.aParam[0]), labelWidth = static_cast<int>(panel.aParam[1]);
  const int listId = static_cast<int>(panel.aParam[2]);
  SCtlCreateDat labelDat = SCtlCreateDat::Of(&label).Style(kLabelStyle).Id(panel.ChildId(2)).Text(labelText)
      .Help(panel.m_nHelpID).Left(P, L, 0).Top(P, T, 0).Right(S, L, labelWidth).Bottom(S, T, 10);
  const BOOL labelMade = panel.AddControl(labelDat);
  // A combo with an item list is not sorted, so its items keep the list's order and an item's
  // index still names its entry.
  SCtlCreateDat comboDat = SCtlCreateDat::Of(combo).Bound(panel.val).Style(comboStyle | (listId == 0 ? CBS_SORT : 0))
      .Id(panel.ChildId(1)).Text(listId).Help(panel.m_nHelpID).Params({param0, param1, param2}).Left(PREV, R, 7)
      .Top(P, T, 0).Right(P, R, 0).Bottom(S, T, 12);
  // The combo's AddControl stands first so that it runs even when the label failed; the other way
  // round, && would skip it.
  return panel.AddControl(comboDat) && labelMade;
}

// The object of a combo class given as a creation parameter, when the class makes objects and
// they are combos; else null.
std::unique_ptr<CCtlComboBox> MakeComboOfClass(const CRuntimeClass* cls) {
  if (!cls) return nullptr;
  std::unique_ptr<CObject> made(cls->CreateObject());
  // Ownership moves only after the cast succeeds. An object that is no combo stays with `made` and
  // is deleted on return, and the null of a class that cannot create objects fails the cast as
  // well.
  if (auto* combo = dynamic_cast<CCtlComboBox*>(made.get())) {
    made.release();
    return std::unique_ptr<CCtlComboBox>(combo);
  }
  return nullptr;
}

}  // namespace

// ---- CCtlDrvSlider ----

UINT CCtlDrvSlider::GetOwnerId() {
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  return parent ? static_cast<UINT>(::GetDlgCtrlID(parent)) : 0;
}

// Moves the slider to the bound value and rewrites the value text. An unbound value leaves both as
// they were.
void CCtlDrvSlider::LoadValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  int position = 0;
  binding.GetInt(&position);
  SendMessage(TBM_SETPOS, TRUE, position);
  // CDrvSlider creates the value static after the slider, so a load in between finds no window to
  // write to.
  if (!pValueStatic || !pValueStatic->m_hWnd) return;
  CStringW text;
  if (m_pDevice)
    m_pDevice->GetObjectIdText(1, position, text);
  else
    text.Format(u"(%i)", position);
  pValueStatic->SetWindowText(text);
}

// ---- CDrvCheckBoxButton ----

BEGIN_MESSAGE_MAP(CDrvCheckBoxButton, CCtlCheckBox)
  ON_MESSAGE(BM_SETCHECK, OnSetCheck)
  ON_MESSAGE(BM_GETCHECK, OnGetCheck)
END_MESSAGE_MAP()

BOOL CDrvCheckBoxButton::PreCreateWindow(CREATESTRUCT& cs) {
  // Turns the button type into BS_OWNERDRAW: BS_AUTOCHECKBOX (3) loses its low two bits and
  // becomes 0xB. Bit 2 is not cleared, so the type coming in must not have it set. An owner-drawn
  // button keeps no check state for itself, which is why BM_SETCHECK and BM_GETCHECK are handled
  // here.
  cs.style = (cs.style & ~3L) | static_cast<LONG>(BS_OWNERDRAW);
  return CCtlCheckBox::PreCreateWindow(cs);
}

// Keeps the lowest bit only: BST_CHECKED (1) gives 1, BST_INDETERMINATE (2) gives 0. It repaints
// only on a change, so repeated loads of the same value do not flicker.
LRESULT CDrvCheckBoxButton::OnSetCheck(WPARAM wParam, LPARAM) {
  const int state = static_cast<int>(wParam & 1);
  if (state != nCheckState) {
    nCheckState = state;
    Invalidate(TRUE);
  }
  return 0;
}

LRESULT CDrvCheckBoxButton::OnGetCheck(WPARAM, LPARAM) { return nCheckState; }

void CDrvCheckBoxButton::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!item) return;
  // The box is a fixed square of 13 pixels at the item's top left, whatever size the control has.
  RECT box{item->rcItem.left, item->rcItem.top, item->rcItem.left + 13, item->rcItem.top + 13};
  UINT state = DFCS_BUTTONCHECK;
  if (nCheckState) state |= DFCS_CHECKED;
  if (item->itemState & ODS_SELECTED) state |= DFCS_PUSHED;
  // Disabling a panel does not change the enabled state of its children, so the parent is asked
  // too; otherwise the box would look active in a disabled panel.
  HWND parent = ::GetParent(m_hWnd);
  if (!IsWindowEnabled() || (parent && !::IsWindowEnabled(parent))) state |= DFCS_INACTIVE;
  ::DrawFrameControl(item->hDC, &box, DFC_BUTTON, state);
}

// ---- CCtlDecorStatic ----

BEGIN_MESSAGE_MAP(CCtlDecorStatic, CCtlStatic)
  ON_MESSAGE(WM_PAINT, OnPaintMessage)
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

LRESULT CCtlDecorStatic::OnPaintMessage(WPARAM, LPARAM) {
  CPaintDC dc(m_hWnd);
  // DrawText honours DT_VCENTER for single lines only, so wrapped text is centred by the measuring
  // below.
  UINT format = DT_WORDBREAK | DT_VCENTER;
  const DWORD style = GetStyle();
  if (style & SS_CENTER)
    format |= DT_CENTER;
  else if (style & SS_RIGHT)
    format |= DT_RIGHT;
  CStringW text;
  GetWindowText(text);
  HGDIOBJ oldFont = nullptr;
  if (HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) oldFont = dc.SelectObject(font);
  dc.SetBkMode(TRANSPARENT);
  CRect measure;
  GetClientRect(&measure);
  // DT_CALCRECT draws nothing; it returns the height of the text wrapped at the client width. It
  // also changes the rectangle, so the drawing starts from a fresh one.
  const int height = dc.DrawText(text, &measure, format | DT_CALCRECT);
  CRect place;
  GetClientRect(&place);
  // A client height of 40 and a text height of 16 put the top at 12. Text taller than the client
  // gets a negative top and loses as much above as below.
  place.top = (place.bottom - height) / 2;
  dc.DrawText(text, &place, format);
  if (oldFont) dc.SelectObject(oldFont);
  return 0;
}

// Reports the background as erased without painting, so that what the parent drew stays visible
// behind the text.
LRESULT CCtlDecorStatic::OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }

// ---- CDrvTextOptions ----

BOOL CDrvTextOptions::OnInitDialog() {
  BOOL made = TRUE;
  const auto* cls = reinterpret_cast<const CRuntimeClass*>(aParam[4]);
  // Only a class that passes this name test is created; any other class, or none, gets the plain
  // combo of the next line. The combo must exist before the hooks are attached, as they take its
  // pointer.
  if (cls && IsKindOfByName(cls, "CCtlMediaTypeComboBox")) m_pCombo = MakeComboOfClass(cls);
  if (!m_pCombo) m_pCombo = std::make_unique<CCtlComboBox>();
  m_slots.AddStandard(FALSE);
  AttachChildHooks({&m_label, m_pCombo.get()});
  // A negative entry count is passed on as 0, which stands for as many entries as the list has
  // items.
  made = AddLabelledCombo(*this, m_label, m_pCombo.get(), kOwnerDrawDropListStyle, 1, aParam[3],
                          aParam[5] > 0 ? aParam[5] : 0) && made;
  m_bControlsMade = made;
  return TRUE;
}

// ---- CDrvEditTextOptions ----

BOOL CDrvEditTextOptions::OnInitDialog() {
  BOOL made = TRUE;
  m_pCombo = MakeComboOfClass(reinterpret_cast<const CRuntimeClass*>(aParam[4]));
  if (!m_pCombo) m_pCombo = std::make_unique<CCtlComboBox>();
  m_slots.AddStandard(FALSE);
  AttachChildHooks({&m_label, m_pCombo.get()});
  made = AddLabelledCombo(*this, m_label, m_pCombo.get(), kEditComboStyle) && made;
  m_bControlsMade = made;
  return TRUE;
}

// ---- CDrvSlider ----

BOOL CDrvSlider::OnInitDialog() {
  BOOL made = TRUE;
  m_slots.AddStandard(FALSE);
  AttachChildHooks({&m_label, &m_slider, &m_value, &m_minus, &m_plus});
  const int labelText = static_cast<int>(aParam[0]), labelWidth = static_cast<int>(aParam[1]);
  // Kept as anchors for the value text and the minus sign: when those are placed, PREV is already
  // another control.
  const LONGLONG labelId = ChildId(2), sliderId = ChildId(1);
  SCtlCreateDat label = SCtlCreateDat::Of(&m_label).Style(kLabelStyle).Id(ChildId(2)).Text(labelText).Help(m_nHelpID)
      .Left(P, L, 0).Top(P, T, 0).Right(S, L, labelWidth).Bottom(S, T, 10);
  made = AddControl(label) && made;
  // The slider leaves 14 units after the label and 7 at the panel's right for the signs. With a
  // label width of 60 it starts at 74, the minus sign fills 67 to 74, and the plus sign takes the
  // last 7 units.
  SCtlCreateDat slider = SCtlCreateDat::Of(&m_slider).Bound(val).Style(kSliderStyle).Id(ChildId(1)).Help(m_nHelpID)
      .Params({-100, 100, 10, 1, reinterpret_cast<INT_PTR>(&m_value)}).Left(PREV, R, 14).Top(P, T, 0).Right(P, R, -7)
      .Bottom(P, B, -6);
  made = AddControl(slider) && made;
  SCtlCreateDat value = SCtlCreateDat::Of(&m_value).Style(kLabelStyle).Id(ChildId(3)).Help(m_nHelpID)
      .Left(P, L, 0).Top(labelId, B, 0).Right(S, L, labelWidth).Bottom(S, T, 10);
  made = AddControl(value) && made;
  SCtlCreateDat minus = SCtlCreateDat::Of(&m_minus).Style(kLabelStyle).Id(ChildId(4)).Help(m_nHelpID)
      .Left(S, R, -7).Top(P, T, 0).Right(sliderId, L, 0).Bottom(S, T, 10);
  made = AddControl(minus) && made;
  SCtlCreateDat plus = SCtlCreateDat::Of(&m_plus).Style(kRightLabelStyle).Id(ChildId(5)).Help(m_nHelpID)
      .Left(S, R, -7).Top(P, T, 0).Right(P, R, 0).Bottom(S, T, 10);
  made = AddControl(plus) && made;
  if (m_slider.m_hWnd) m_slider.SendMessage(TBM_SETTICFREQ, 10);
  // Shown until LoadValue writes the real value.
  if (m_value.m_hWnd) m_value.SetWindowText(u"(0)");
  if (m_minus.m_hWnd) m_minus.SetWindowText(u"-");
  if (m_plus.m_hWnd) m_plus.SetWindowText(u"+");
  m_bControlsMade = made;
  return TRUE;
}

// ---- CDrvEdit ----

BOOL CDrvEdit::OnInitDialog() {
  BOOL made = TRUE;
  m_slots.AddStandard(FALSE);
  AttachChildHooks({&m_label, &m_edit, &m_spin});
  const int labelText = static_cast<int>(aParam[0]), labelWidth = static_cast<int>(aParam[1]);
  const int editWidth = static_cast<int>(aParam[2]);
  SCtlCreateDat label = SCtlCreateDat::Of(&m_label).Style(kLabelStyle).Id(ChildId(2)).Text(labelText).Help(m_nHelpID)
      .Left(P, L, 0).Top(P, T, 2).Right(S, L, labelWidth).Bottom(S, T, 10);
  made = AddControl(label) && made;
  m_edit.bRange = aParam[3] ? TRUE : FALSE;
  m_edit.nMin = static_cast<int>(aParam[4]);
  m_edit.nMax = static_cast<int>(aParam[5]);
  // An inverted pair, such as 10 and 5, sets no value range on the edit.
  if (m_edit.bRange && m_edit.nMin <= m_edit.nMax) m_edit.SetValueRange(m_edit.nMin, m_edit.nMax);
  SCtlCreateDat edit = SCtlCreateDat::Of(&m_edit).Bound(val).Style(kEditStyle).Id(ChildId(1)).Help(m_nHelpID)
      .Left(PREV, R, 7).Top(P, T, 2).Right(editWidth > 0 ? S : P, editWidth > 0 ? L : R, editWidth > 0 ? editWidth : 0)
      .Bottom(S, T, 12);
  made = AddControl(edit) && made;
  if (aParam[3]) {
    // 5 dialog units, or as wide as the platform draws an up-down's arrows when that is wider.
    SIZE base{};
    GetFontBaseUnits(this, &base);
    // Converts the arrow width from pixels to horizontal dialog units, four to a base width,
    // rounding up: 17 pixels at a base width of 6 give (68 + 5) / 6 = 12 units. Without a font
    // measure it falls back to 5.
    const int arrows = base.cx > 0 ? (::GetSystemMetrics(SM_CXVSCROLL) * 4 + base.cx - 1) / base.cx : 5;
    // Must directly follow the edit, from which PREV takes its left, top and bottom.
    SCtlCreateDat spin = SCtlCreateDat::Of(&m_spin).Style(kSpinStyle).Id(ChildId(3)).Help(m_nHelpID)
        .Params({aParam[4], aParam[5], ChildId(1)}).Left(PREV, R, 0).Top(PREV, T, 0).Right(S, L, std::max(5, arrows))
        .Bottom(PREV, B, 0);
    made = AddControl(spin) && made;
  }
  m_bControlsMade = made;
  return TRUE;
}

// ---- CDrvEditWithOption ----

BOOL CDrvEditWithOption::OnInitDialog() {
  BOOL made = TRUE;
  auto* variable = reinterpret_cast<void*>(aParam[3]);
  // The width picks the pointer type and so how many bytes the binding covers; it must match the
  // real variable. A null address ends in the default case, unbound whatever the width. This has
  // to precede the option's Bound call below.
  switch (variable ? aParam[4] : 0) {
    case 1: m_optionVal = CCtlVal(static_cast<BYTE*>(variable)); break;
    case 2: m_optionVal = CCtlVal(static_cast<WORD*>(variable)); break;
    case 4: m_optionVal = CCtlVal(static_cast<DWORD*>(variable)); break;
    default: m_optionVal = CCtlVal(); break;
  }
  m_slots.AddStandard(FALSE);
  AttachChildHooks({&m_label, &m_edit, &m_option});
  const int labelText = static_cast<int>(aParam[0]), labelWidth = static_cast<int>(aParam[1]);
  const int editWidth = static_cast<int>(aParam[2]);
  SCtlCreateDat label = SCtlCreateDat::Of(&m_label).Style(kLabelStyle).Id(ChildId(2)).Text(labelText).Help(m_nHelpID)
      .Left(P, L, 0).Top(P, T, 2).Right(S, L, labelWidth).Bottom(S, T, 10);
  made = AddControl(label) && made;
  // Without a given width the edit stretches to 7 units before the check box, which is added next.
  // The check box takes its horizontal place from the panel's right edge alone, so the two do not
  // depend on each other: in a panel 200 wide it spans 191 to 200 and the edit ends at 184.
  SCtlCreateDat edit = SCtlCreateDat::Of(&m_edit).Bound(val).Style(kEditStyle).Id(ChildId(1)).Help(m_nHelpID)
      .Left(PREV, R, 7).Top(P, T, 2).Right(editWidth > 0 ? S : NEXT, L, editWidth > 0 ? editWidth : -7)
      .Bottom(S, T, 12);
  made = AddControl(edit) && made;
  SCtlCreateDat option = SCtlCreateDat::Of(&m_option).Bound(m_optionVal).Style(kLeftTextCheckStyle)
      .Id(ChildId(3)).Help(m_nHelpID).Left(S, R, -9).Top(PREV, T, 0).Right(P, R, 0).Bottom(S, T, 10);
  made = AddControl(option) && made;
  m_bControlsMade = made;
  return TRUE;
}

// ---- CDrvCheckBox ----

BOOL CDrvCheckBox::OnInitDialog() {
  BOOL made = TRUE;
  m_slots.AddStandard(FALSE);
  AttachChildHooks({&m_label, &m_button});
  const int labelText = static_cast<int>(aParam[0]), labelWidth = static_cast<int>(aParam[1]);
  // This label reaches down to the panel's bottom edge instead of having a fixed height of 10.
  SCtlCreateDat label = SCtlCreateDat::Of(&m_label).Style(kLabelStyle).Id(ChildId(2)).Text(labelText).Help(m_nHelpID)
      .Left(P, L, 0).Top(P, T, 2).Right(S, L, labelWidth).Bottom(P, B, 0);
  made = AddControl(label) && made;
  SCtlCreateDat button = SCtlCreateDat::Of(&m_button).Bound(val).Style(kCheckBoxStyle).Id(ChildId(1))
      .Help(m_nHelpID).Left(PREV, R, 7).Top(P, T, 2).Right(P, R, 0).Bottom(S, T, 10);
  made = AddControl(button) && made;
  if (m_button.m_hWnd) m_button.SetWindowText(u" ");
  m_bControlsMade = made;
  return TRUE;
}

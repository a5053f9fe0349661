// Bound push buttons, check boxes, radio buttons and statics.
#include "controls/CtlButton.h"

#include <climits>

#include "util/DialogUnits.h"

// Moves values between program variables and the text or check state of buttons and statics.
// WM_CTL_LOAD and WM_CTL_STORE go through the handlers of CCtlBound to the LoadValue and
// StoreValue given here. A click on a check box or radio button updates the variable first and
// posts the change notice afterwards, so its receiver finds the new value in place.
IMPLEMENT_DYNAMIC(CCtlButton, CButton)
IMPLEMENT_DYNAMIC(CCtlCheckBox, CButton)
IMPLEMENT_DYNAMIC(CCtlRadioButton, CButton)
IMPLEMENT_DYNAMIC(CCtlStatic, CStatic)

int CtlButtonPreferredExtent(int textWidthDlu, int minimum, int maximum) {
  // The 17 leaves 8 to 17 units around the text: a width of 42 gives 59 and so 50, a width of 43
  // gives 60.
  const int extent = (textWidthDlu + 17) / 10 * 10;
  if (extent < minimum) return minimum;
  if (extent > maximum) return maximum;
  return extent;
}

// ---- CCtlButton ----

BEGIN_MESSAGE_MAP(CCtlButton, CButton)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_MESSAGE(WM_CTL_GETPREFSIZE, OnGetPrefSize)
END_MESSAGE_MAP()

void CCtlButton::StoreValue(CCtlVal binding) { CtlStoreWindowText(this, binding); }
void CCtlButton::LoadValue(CCtlVal binding) { CtlLoadWindowText(this, binding); }

BOOL CCtlButton::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  return CtlCreateBoundWithCaption<CCtlButton>(pParent, dat, rc, u"Button");
}

// wParam picks one of four edge records, whose nEdge and nOffset are the limits. The return value
// is 0 in every case; without a layout answer or a font the int at lParam stays untouched.
LRESULT CCtlButton::OnGetPrefSize(WPARAM wParam, LPARAM lParam) {
  auto* extent = reinterpret_cast<int*>(lParam);
  SCtlEdge edges[4];
  if (!extent || wParam > 3 || !SendMessage(WM_CTL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(edges))) return 0;
  const SCtlEdge& rec = edges[wParam];
  auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  if (!font) return 0;
  const CStringW text = CtlWindowText(m_hWnd);
  SIZE size{};
  HDC dc = ::GetDC(nullptr);
  // A screen DC starts with the system font, so the text would be measured in the wrong one
  // without this.
  HGDIOBJ old = ::SelectObject(dc, font);
  ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  RECT r{0, 0, size.cx, 0};
  PixelsToDialogUnits(this, &r);
  *extent = CtlButtonPreferredExtent(r.right, rec.nEdge, rec.nOffset);
  return 0;
}

// ---- CCtlCheckBox ----

BEGIN_MESSAGE_MAP(CCtlCheckBox, CButton)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

void CCtlCheckBox::StoreValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  const LRESULT state = SendMessage(BM_GETCHECK);
  binding.SetInteger(state == BST_UNCHECKED ? 0 : state == BST_CHECKED ? 1 : -1);
}

void CCtlCheckBox::LoadValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  short v = 0;
  binding.GetShort(&v);
  // 255 is shown as checked, just like 1; -1 becomes the indeterminate state below.
  if (v == 255) v = 1;
  SendMessage(BM_SETCHECK, v == -1 ? static_cast<WPARAM>(BST_INDETERMINATE) : static_cast<WPARAM>(v));
}

// The new state is worked out from the variable, not from the button: 0 becomes 1, while 1 and -1
// become 0.
BOOL CCtlCheckBox::OnClicked() {
  short v = 0;
  val.GetShort(&v);
  val.SetInteger(v == 0 ? 1 : 0);
  LoadOwnValue();
  PostDataChanged(CTL_CHANGE_DIRECT);
  return FALSE;  // the parent's command handler runs too
}

BOOL CCtlCheckBox::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  return CtlCreateBoundWithCaption<CCtlCheckBox>(pParent, dat, rc, u"Button");
}

// ---- CCtlRadioButton ----

BEGIN_MESSAGE_MAP(CCtlRadioButton, CButton)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

void CCtlRadioButton::StoreValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  // An unchecked button writes nothing, or it would overwrite the value the checked one gives to
  // the shared variable.
  if (SendMessage(BM_GETCHECK) != BST_UNCHECKED) binding.SetInteger(nOwnValue);
}

void CCtlRadioButton::LoadValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  // The start value has to differ from nOwnValue, so that the button stays unchecked if no number
  // arrives: 3 starts from INT_MIN, INT_MIN from 0.
  int v = nOwnValue == INT_MIN ? 0 : INT_MIN;  // kept by a binding that has no number
  binding.GetInt(&v);
  SendMessage(BM_SETCHECK, v == nOwnValue ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CCtlRadioButton::OnClicked() {
  // Writes only if the button is already checked, as an auto radio button is when BN_CLICKED
  // arrives.
  StoreOwnValue();
  PostDataChanged(CTL_CHANGE_DIRECT);
  return FALSE;
}

BOOL CCtlRadioButton::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  auto* self = static_cast<CCtlRadioButton*>(dat.pWnd);
  if (!CtlCreateBoundWithCaption<CCtlRadioButton>(pParent, dat, rc, u"Button")) return FALSE;
  // Has to be set before the first load, which compares the variable with it.
  self->SetValue(static_cast<int>(dat.aParam[0]));
  return TRUE;
}

// ---- CCtlStatic ----

BEGIN_MESSAGE_MAP(CCtlStatic, CStatic)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
END_MESSAGE_MAP()

void CCtlStatic::StoreValue(CCtlVal binding) { CtlStoreWindowText(this, binding); }
void CCtlStatic::LoadValue(CCtlVal binding) { CtlLoadWindowText(this, binding); }

BOOL CCtlStatic::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  return CtlCreateBoundWithCaption<CCtlStatic>(pParent, dat, rc, u"Static");
}

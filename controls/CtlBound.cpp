// Helpers the bound controls share.
#include "controls/CtlBound.h"

// Moves text between windows and bound values, creates the windows of system controls, and
// describes a binding as a typed value with its text. CtlStoreWindowText and CtlLoadWindowText are
// the two directions of the exchange, and both do nothing for an unbound binding. Loading goes
// through CtlSetTextIfChanged, which reads the current text with CtlWindowText first. A handle
// that yields no CWnd reads as empty text.
CStringW CtlWindowText(HWND hWnd) {
  CStringW text;
  if (CWnd* w = CWnd::FromHandle(hWnd)) w->GetWindowText(text);
  return text;
}

void CtlSetTextIfChanged(HWND hWnd, const CStringW& text) {
  // Setting equal text again would still make an edit control send its change notifications and
  // lose the caret position.
  if (CtlWindowText(hWnd).Compare(text) != 0) ::SetWindowTextW(hWnd, text);
}

void CtlStoreWindowText(CWnd* pWnd, CCtlVal binding) {
  if (binding.IsBound()) binding.SetText(CtlWindowText(pWnd->m_hWnd));
}

void CtlLoadWindowText(CWnd* pWnd, const CCtlVal& binding) {
  if (!binding.IsBound()) return;
  CStringW text;
  binding.GetText(text);
  CtlSetTextIfChanged(pWnd->m_hWnd, text);
}

BOOL CtlCreateSystemControl(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc, LPCWSTR className, LPCWSTR text,
                            DWORD dwExStyle, DWORD dwStyle, bool useOwnStyle) {
  const DWORD style = useOwnStyle ? dwStyle : dat.dwStyle;
  // CreateEx takes a position and a size, so a rectangle from (10, 20) to (110, 45) becomes 100 by
  // 25. For a child window the menu argument carries the control ID.
  return dat.pWnd->CreateEx(dwExStyle, className, text ? text : u"", style, rc.left, rc.top, rc.right - rc.left,
                            rc.bottom - rc.top, pParent->m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(dat.nID)));
}

BOOL CtlDescribeBinding(const CCtlVal& binding, QvBoundValue& out) {
  // Reset first, so each FALSE below leaves out at its defaults and not with an earlier
  // description.
  out = QvBoundValue{};
  if (!binding.IsBound()) return FALSE;
  struct SName {
    int type;
    const char* name;
    QvBoundValue::Kind kind;
  };
  static constexpr SName kNames[] = {
      {CTL_VT_UINT8, "uint8", QvBoundValue::kUnsigned},   {CTL_VT_UINT16, "uint16", QvBoundValue::kUnsigned},
      {CTL_VT_UINT32, "uint32", QvBoundValue::kUnsigned}, {CTL_VT_UINT64, "uint64", QvBoundValue::kUnsigned},
      {CTL_VT_INT16, "int16", QvBoundValue::kSigned},     {CTL_VT_INT, "int", QvBoundValue::kSigned},
      {CTL_VT_LONG, "long", QvBoundValue::kSigned},       {CTL_VT_INT64, "int64", QvBoundValue::kSigned},
      {CTL_VT_FLOAT, "float", QvBoundValue::kReal},       {CTL_VT_DOUBLE, "double", QvBoundValue::kReal},
      {CTL_VT_RAW64, "raw64", QvBoundValue::kUnsigned},   {CTL_VT_WBUF, "text buffer", QvBoundValue::kText},
      {CTL_VT_WBUF2, "text buffer", QvBoundValue::kText}, {CTL_VT_STRING, "text", QvBoundValue::kText},
      {CTL_VT_VARIANT, "variant", QvBoundValue::kText},
  };
  const SName* name = nullptr;
  for (const SName& n : kNames)
    if (n.type == binding.nType) name = &n;
  if (!name || !binding.pData) return FALSE;
  out.type = name->name;
  out.kind = name->kind;
  // A variant with units or decimals holds a number.
  if (binding.nType == CTL_VT_VARIANT && (binding.nUnitKind != 0 || binding.nDecimals != 0))
    out.kind = QvBoundValue::kReal;
  out.decimals = binding.nDecimals;
  out.unitKind = binding.nUnitKind;
  // Switches on the adjusted kind, not the table's: a variant with 2 decimals is read as a double,
  // one with neither units nor decimals stays text.
  switch (out.kind) {
    case QvBoundValue::kUnsigned: {
      ULONGLONG v = 0;
      // Read straight from the storage, since GetUInt fills only 32 bits and 0x100000001 would not
      // fit.
      if (binding.nType == CTL_VT_UINT64 || binding.nType == CTL_VT_RAW64) {
        v = *static_cast<const ULONGLONG*>(binding.pData);
      } else {
        DWORD d = 0;
        binding.GetUInt(&d);
        v = d;
      }
      out.unsignedValue = v;
      break;
    }
    case QvBoundValue::kSigned: {
      LONGLONG v = 0;
      if (binding.nType == CTL_VT_INT64) {
        v = *static_cast<const LONGLONG*>(binding.pData);
      } else {
        int i = 0;
        binding.GetInt(&i);
        v = i;
      }
      out.signedValue = v;
      break;
    }
    case QvBoundValue::kReal: binding.GetDouble(&out.realValue); break;
    default: break;
  }
  // A raw 64-bit value has no text of its own.
  if (binding.nType != CTL_VT_RAW64) {
    CStringW text;
    binding.GetText(text);
    // Copied by length into out, which must outlive the local string.
    out.text.assign(static_cast<const WCHAR*>(text), static_cast<size_t>(text.GetLength()));
  }
  return TRUE;
}

// The edit history: a combo box whose list is kept in an INI section.
#include <vector>

#include "controls/CtlEdit.h"

// Remembers entered texts in a combo box list that mirrors numbered keys of an INI section. The
// settings must be in place before LoadHistory fills the list; after that, each loss of focus
// stores the value, appends its text and writes the list back. List index and key number are the
// same, with the oldest entry at 0.
IMPLEMENT_DYNAMIC(CCtlEditHistory, CComboBox)

// ---- CCtlEditHistory ----

BEGIN_MESSAGE_MAP(CCtlEditHistory, CComboBox)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_CONTROL_REFLECT_EX(CBN_KILLFOCUS, OnKillFocusNotify)
END_MESSAGE_MAP()

CStringW CtlFormatHistoryKey(const CStringW& format, int i) {
  // With i = 7, "Item%03d" gives "Item007" and "100%%-%d" gives "100%-7".
  CStringW key;
  const CStringW number = [&] {
    CStringW n;
    n.Format(u"%d", i);
    return n;
  }();
  bool used = false;
  const int n = format.GetLength();
  for (int k = 0; k < n; ++k) {
    const WCHAR c = format[k];
    if (c != u'%') {
      key += c;
      continue;
    }
    if (k + 1 < n && format[k + 1] == u'%') {
      key += u'%';
      ++k;
      continue;
    }
    // %[flags][width](d|i|u): the one number; flags and width pad it.
    int j = k + 1;
    bool zero = false, left = false;
    while (j < n && (format[j] == u'0' || format[j] == u'-' || format[j] == u'+' || format[j] == u' ')) {
      zero |= format[j] == u'0';
      left |= format[j] == u'-';
      ++j;
    }
    // The limit is tested before each digit, which keeps the width below 640. "%999d" stops at 99
    // with a digit still unread, so it is no conversion and stays as text.
    int width = 0;
    while (j < n && format[j] >= u'0' && format[j] <= u'9' && width < 64) width = width * 10 + (format[j++] - u'0');
    if (!used && j < n && (format[j] == u'd' || format[j] == u'i' || format[j] == u'u')) {
      CStringW padded = number;
      // Left alignment wins over zero padding, and zeros go behind a minus sign: -5 in width 4
      // becomes "-005".
      while (padded.GetLength() < width) {
        if (left)
          padded += u' ';
        else if (zero && padded[0] == u'-')
          padded.Insert(1, u'0');
        else
          padded.Insert(0, zero ? u'0' : u' ');
      }
      key += padded;
      // Only the first conversion takes the number: "%d_%d" with 3 gives "3_%d".
      used = true;
      k = j;
      continue;
    }
    key += c;  // any other conversion is kept as text
  }
  return key;
}

void CCtlEditHistory::SetHistory(int nMax, LPCWSTR section, LPCWSTR keyFormat, LPCWSTR iniFile) {
  nMaxCount = nMax;
  strSection = section ? section : u"";
  strKeyFormat = keyFormat ? keyFormat : u"";
  strIniFile = iniFile ? iniFile : u"";
  LoadHistory();
}

void CCtlEditHistory::StoreValue(CCtlVal binding) { CtlStoreWindowText(this, binding); }
void CCtlEditHistory::LoadValue(CCtlVal binding) { CtlLoadWindowText(this, binding); }

CStringW CCtlEditHistory::ItemText(int i) const {
  const LRESULT len = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
  // An error (negative) and an empty entry both read as an empty text.
  if (len <= 0) return CStringW();
  std::vector<WCHAR> buf(static_cast<size_t>(len) + 1, 0);
  SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
  buf.back() = 0;
  return CStringW(buf.data());
}

void CCtlEditHistory::LoadHistory() {
  if (!m_hWnd) return;
  // Resetting the list also clears the edit field, so what the user has typed is saved here and
  // put back at the end.
  const CStringW kept = CtlWindowText(m_hWnd);
  SendMessage(WM_SETREDRAW, FALSE);
  SendMessage(CB_RESETCONTENT);
  for (int i = 0; i < nMaxCount; ++i) {
    const CStringW key = CtlFormatHistoryKey(strKeyFormat, i);
    WCHAR value[1024] = {};
    if (strIniFile.IsEmpty())
      ::GetProfileStringW(strSection, key, u"", value, 1024);
    else
      ::GetPrivateProfileStringW(strSection, key, u"", value, 1024, strIniFile);
    value[1023] = 0;
    // The first empty or absent key ends the list, so entries behind a gap in the numbering are
    // not read.
    if (value[0] == 0) break;
    // Inserting at -1 appends without sorting, even in a sorted combo box, which keeps index and
    // key number equal.
    SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value));
  }
  SetWindowText(kept);
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
}

void CCtlEditHistory::AddToHistory(LPCWSTR text) {
  if (!text || !*text || !m_hWnd) return;
  const int count = static_cast<int>(SendMessage(CB_GETCOUNT));
  for (int i = 0; i < count; ++i)
    if (ItemText(i).Compare(text) == 0) return;  // case-sensitive: the entry keeps its place
  // Drop the oldest entries to make room; a history of fewer than 1 entry keeps nothing.
  for (int n = count; n > 0 && n > nMaxCount - 1;) {
    // Deleting answers the count left. With nMaxCount 3 and 3 entries, one deletion leaves 2 and
    // the new text makes 3 again. An error or a count that does not fall ends the loop.
    const LRESULT left = SendMessage(CB_DELETESTRING, 0);
    if (left == CB_ERR || left >= n) break;
    n = static_cast<int>(left);
  }
  if (nMaxCount >= 1) SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
}

int CCtlEditHistory::SaveHistory() {
  if (!m_hWnd) return 0;
  const int count = static_cast<int>(SendMessage(CB_GETCOUNT));
  for (int i = 0; i < count; ++i) {
    const CStringW key = CtlFormatHistoryKey(strKeyFormat, i);
    const CStringW text = ItemText(i);
    if (strIniFile.IsEmpty())
      ::WriteProfileStringW(strSection, key, text);
    else
      ::WritePrivateProfileStringW(strSection, key, text, strIniFile);
  }
  // CB_GETCOUNT answers a negative error code on failure, reported as 0 entries.
  return count < 0 ? 0 : count;
}

BOOL CCtlEditHistory::OnKillFocusNotify() {
  // Storing comes first because a bound control records the text its variable now gives, which may
  // differ from what was typed.
  StoreOwnValue();
  CStringW text;
  if (val.IsBound())
    val.GetText(text);
  else
    text = CtlWindowText(m_hWnd);
  AddToHistory(text);
  SaveHistory();
  PostDataChanged(CTL_CHANGE_EDIT);
  // FALSE lets the parent handle the notification too.
  return FALSE;
}

void CCtlEditHistory::Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding, int nMax, LPCWSTR section,
                               LPCWSTR keyFormat, LPCWSTR iniFile) {
  val = binding;
  if (!m_hWnd) {
    // Attaching supplies the window LoadHistory needs, so the list is filled last. Later exchanges
    // ignore the history arguments and only load or store the value.
    nMaxCount = nMax;
    strSection = section ? section : u"";
    strKeyFormat = keyFormat ? keyFormat : u"";
    strIniFile = iniFile ? iniFile : u"";
    CtlAttachDlgItem(pDX, nID, this);
    LoadHistory();
    return;
  }
  if (!pDX->m_bSaveAndValidate) {
    LoadOwnValue();
    return;
  }
  StoreOwnValue();
  Validate(pDX);
}

BOOL CCtlEditHistory::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  auto* self = static_cast<CCtlEditHistory*>(dat.pWnd);
  self->val = dat.val;
  if (!CtlCreateSystemControl(pParent, dat, rc, u"ComboBox", u"")) return FALSE;
  // A count of 0 leaves the history unconfigured; otherwise parameters 1 to 3 are pointers to the
  // section, key format and INI file names.
  if (dat.aParam[0] != 0)
    self->SetHistory(static_cast<int>(dat.aParam[0]), reinterpret_cast<LPCWSTR>(dat.aParam[1]),
                     reinterpret_cast<LPCWSTR>(dat.aParam[2]), reinterpret_cast<LPCWSTR>(dat.aParam[3]));
  return TRUE;
}

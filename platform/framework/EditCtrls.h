// The framework's wrappers of the button, static, edit and rich edit controls: each a CWnd over
// a window of the system class, with the class's messages as member functions. Owner-drawn
// buttons and statics draw in DrawItem, which the framework reaches by reflecting the parent's
// WM_DRAWITEM to the control.
#pragma once

#include "platform/framework/Geometry.h"
#include "platform/framework/Wnd.h"
#include "platform/text/String.h"
#include "platform/ui/ButtonStatic.h"
#include "platform/ui/EditControl.h"

// Wraps four kinds of control as thin classes over CWnd, where nearly every member sends one
// message to the window and casts the answer. The control itself holds the state, such as text,
// selection, check mark and limits; the classes add no fields, so the window must exist before
// these members are of use. Buttons and statics also override OnChildNotify, through which a
// reflected WM_DRAWITEM reaches the virtual DrawItem. The edit and rich edit classes share many
// messages, but the rich one passes selections as a CHARRANGE instead of packed words.
class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)

 public:
  CButton() = default;
  using CWnd::Create;
  [[nodiscard]] virtual BOOL Create(LPCWSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
  // Changes only the pressed look; the check mark stays as it is and the parent gets no click.
  void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
  // BST_UNCHECKED (0), BST_CHECKED (1) or BST_INDETERMINATE (2), the last from three-state
  // buttons.
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
  // The BS_ styles are in the low 16 bits of the window style; the mask drops the WS_ bits above
  // them.
  UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
  // Acts like a user's click, so the parent's BN_CLICKED handler runs before this returns.
  void Click() { SendMessage(BM_CLICK); }

  // Draws an owner-drawn button (BS_OWNERDRAW); the framework's own draws nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// A static control showing text or a picture, or drawn by a derived class through DrawItem.
class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)

 public:
  CStatic() = default;
  using CWnd::Create;
  // The default ID 0xFFFF is -1 in 16 bits, the usual ID for statics that are never looked up.
  [[nodiscard]] virtual BOOL Create(LPCWSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);

  // The picture of an SS_BITMAP / SS_ICON static; each answers the picture shown before.
  HBITMAP SetBitmap(HBITMAP hBitmap) {
    // The returned handle may be the last reference to the old bitmap, so a caller that owns it
    // should keep the result in order to delete it.
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
  }
  HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
  HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon))); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }

  // Draws an owner-drawn static (SS_OWNERDRAW); the framework's own draws nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// The plain edit control. Positions are zero-based character indexes, and a selection's end is the
// position after its last character.
class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)

 public:
  CEdit() = default;
  using CWnd::Create;
  [[nodiscard]] virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
  // The plain edit control keeps a single undo step, so a second Undo reverses the first.
  BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }

  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  // Setting FALSE after a load or save makes GetModify report only later edits.
  void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified)); }
  void GetRect(LPRECT lpRect) const { SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(lpRect)); }
  // Sets the formatting rectangle, which only multiline controls honour; a null pointer restores
  // the default one.
  void SetRect(LPCRECT lpRect) { SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(lpRect)); }
  // Start in the low word, end in the high word: a selection from 3 to 8 gives 0x00080003. Use the
  // two-integer overload when positions may exceed 65535.
  DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
  void GetSel(int& nStartChar, int& nEndChar) const;
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) {
    // The words are sign-extended so that 0xFFFF in the high word becomes -1: 0xFFFF0000 turns
    // into 0 and -1, which selects everything. Positions above 32767 need the integer overload, as
    // 40000 would arrive here as -25536.
    SetSel(static_cast<short>(LOWORD(dwSelection)), static_cast<short>(HIWORD(dwSelection)), bNoScroll);
  }
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  // With nothing selected the text is inserted at the caret. By default the change can't be
  // undone.
  void ReplaceSel(LPCWSTR lpszNewText, BOOL bCanUndo = FALSE) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
  }
  // The line's text into the buffer (nMaxLength characters at most, no NUL added); the count.
  int GetLine(int nIndex, LPWSTR lpszBuffer, int nMaxLength) const;
  // Here the caller must store the buffer's size, in characters, in its first WCHAR before the
  // call. The control adds no NUL, so the returned count is the only mark of the end.
  int GetLine(int nIndex, LPWSTR lpszBuffer) const;
  // Zero asks for the control's largest default limit, not for an empty field. The limit applies
  // to what the user enters; text already there or set by the program isn't cut.
  void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
  void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  // The position of a line's first character; -1 means the line with the caret. The result is -1
  // when the line number is past the last line.
  int LineIndex(int nLine = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(nLine))); }
  // The reverse of LineIndex: the line holding a character, where -1 means the line with the caret
  // or the start of the selection.
  int LineFromChar(int nIndex = -1) const {
    return static_cast<int>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(nIndex)));
  }
  int LineLength(int nLine = -1) const { return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(nLine))); }
  void LineScroll(int nLines, int nChars = 0) {
    // The message wants the horizontal count in wParam and the lines in lParam, the reverse of
    // this function's argument order.
    SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), static_cast<LPARAM>(nLines));
  }
  // In a single-line control this is the first visible character instead of a line.
  int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE)); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly))); }
  // Zero turns masking off and shows the text as typed.
  void SetPasswordChar(WCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }
  WCHAR GetPasswordChar() const { return static_cast<WCHAR>(SendMessage(EM_GETPASSWORDCHAR)); }
  void SetMargins(UINT nLeft, UINT nRight) {
    // Both flags are set, so both margins change together, in pixels: 5 and 7 are sent as
    // 0x00070005, left in the low word.
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(nLeft, nRight));
  }
  DWORD GetMargins() const { return static_cast<DWORD>(SendMessage(EM_GETMARGINS)); }
  // Distances are in dialog template units, not pixels. One entry sets an even spacing, several
  // give the individual stops, and a count of 0 restores the default.
  BOOL SetTabStops(int nTabStops, const int* rgTabStops) {
    return static_cast<BOOL>(SendMessage(EM_SETTABSTOPS, static_cast<WPARAM>(nTabStops), reinterpret_cast<LPARAM>(rgTabStops)));
  }
  CPoint PosFromChar(UINT nChar) const;
  // The character nearest the point in the low word, its line in the high word.
  int CharFromPos(CPoint pt) const { return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y))); }
};

// The rich edit control. Selections and the text limit use the EM_EX messages, which carry 32-bit
// values.
class CRichEditCtrl : public CWnd {
  DECLARE_DYNAMIC(CRichEditCtrl)

 public:
  CRichEditCtrl() = default;
  using CWnd::Create;
  [[nodiscard]] virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  DWORD GetEventMask() const { return static_cast<DWORD>(SendMessage(EM_GETEVENTMASK)); }
  // The control notifies its parent only of the events in this mask, which starts out empty, so
  // EN_CHANGE needs ENM_CHANGE set first. Returns the former mask, which lets a caller silence
  // events and restore them later.
  DWORD SetEventMask(DWORD dwEventMask) { return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, dwEventMask)); }
  // Zero selects the control's default limit, not an unlimited one.
  void LimitText(long nChars = 0) { SendMessage(EM_EXLIMITTEXT, 0, nChars); }
  long GetLimitText() const { return static_cast<long>(SendMessage(EM_GETLIMITTEXT)); }
  long GetTextLength() const { return static_cast<long>(SendMessage(WM_GETTEXTLENGTH)); }
  // Fills the caller's range; cpMin equal to cpMax means a bare caret with nothing selected.
  void GetSel(CHARRANGE& cr) const { SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
  void GetSel(long& nStartChar, long& nEndChar) const;
  int SetSel(CHARRANGE& cr) { return static_cast<int>(SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr))); }
  int SetSel(long nStartChar, long nEndChar);
  void ReplaceSel(LPCWSTR lpszNewText, BOOL bCanUndo = FALSE) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
  }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  int LineIndex(int nLine = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(nLine))); }
  long LineFromChar(long nIndex) const { return static_cast<long>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(nIndex))); }
  // As in CEdit, the argument is a character index: combine it with LineIndex to measure a line by
  // number.
  int LineLength(int nLine = -1) const { return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(nLine))); }
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified)); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly))); }
  BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
  BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
};

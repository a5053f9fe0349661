// The framework's button, static, edit and rich edit wrappers: the classes they make, owner
// drawing reached through reflection, and the members whose arguments the wrapper rearranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/gdi/ControlPaint.h"

namespace {

// Exercises the control wrappers against real window objects, using a call log as the witness for
// anything that happens inside a callback. The small subclasses append to g_calls from their
// handlers, and the first test compares the log with the exact sequence expected after painting
// and after a focus change. The log is shared by the whole process, so it has to be cleared before
// each sequence that is compared. The second test needs no callbacks: it sets a value through one
// member and reads it back through another.
std::vector<std::string> g_calls;

class COwnerButton : public CButton {
 public:
  // Logs the control id and the state bits, so one entry proves both that the right control was
  // reached and that its check state travelled with the draw request.
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    g_calls.push_back("button:" + std::to_string(item->CtlID) + ":" + std::to_string(item->itemState));
  }
};

class COwnerStatic : public CStatic {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override { g_calls.push_back("static:" + std::to_string(item->CtlType)); }
};

// A rich edit that takes its own loss of focus first, as the library's bound controls do.
class CWatchedRichEdit : public CRichEditCtrl {
 public:
  BOOL OnKillFocusReflected() {
    g_calls.push_back("rich:killfocus");
    return FALSE;  // the parent still sees it
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWatchedRichEdit, CRichEditCtrl)
  ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, OnKillFocusReflected)
END_MESSAGE_MAP()

class CParent : public CWnd {
 public:
  // Runs only because the reflected handler returned FALSE; TRUE there would end the notification
  // at the control.
  void OnRichKillFocus() { g_calls.push_back("parent:killfocus"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CParent, CWnd)
  ON_CONTROL(EN_KILLFOCUS, 30, OnRichKillFocus)
END_MESSAGE_MAP()

TEST(EditCtrls, WrappersMakeTheirClassesAndDrawOwnerDrawnItems) {
  g_calls.clear();
  CParent parent;
  ASSERT_TRUE(parent.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  COwnerButton button;
  COwnerStatic picture;
  CEdit edit;
  CWatchedRichEdit rich;
  ASSERT_TRUE(button.Create(u"Owner", WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 60, 20), &parent, 10));
  ASSERT_TRUE(picture.Create(u"", WS_VISIBLE | SS_OWNERDRAW, CRect(0, 30, 60, 50), &parent, 11));
  ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL, CRect(0, 60, 200, 120), &parent, 20));
  ASSERT_TRUE(rich.Create(WS_VISIBLE | ES_MULTILINE, CRect(0, 130, 200, 190), &parent, 30));
  WCHAR name[32] = {};
  for (auto [w, cls] : {std::pair<CWnd*, std::u16string>{&button, u"Button"}, {&picture, u"Static"}, {&edit, u"Edit"},
                        {&rich, RICHEDIT_CLASSW}}) {
    GetClassNameW(w->m_hWnd, name, 32);
    EXPECT_EQ(std::u16string(name), cls);
    // None of the Create calls above passes WS_CHILD, so finding it here shows that the wrapper
    // adds the style itself.
    EXPECT_TRUE(GetWindowLongW(w->m_hWnd, GWL_STYLE) & WS_CHILD);
  }
  EXPECT_TRUE(button.IsKindOf(RUNTIME_CLASS(CButton)));
  EXPECT_TRUE(rich.IsKindOf(RUNTIME_CLASS(CRichEditCtrl)));
  EXPECT_FALSE(edit.IsKindOf(RUNTIME_CLASS(CButton)));
  // The parent's WM_DRAWITEM reaches the control's DrawItem.
  HDC dc = QvCreateRecordingDC(60, 20);
  // The check has to be set before painting, since the logged itemState is expected to be
  // ODS_CHECKED.
  button.SetCheck(BST_CHECKED);
  QvPaintButton(button.m_hWnd, dc);
  QvPaintStatic(picture.m_hWnd, dc);
  DeleteDC(dc);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"button:10:" + std::to_string(ODS_CHECKED), "static:5"}));
  // The rich edit's EN_KILLFOCUS goes to the control first, then to the parent.
  g_calls.clear();
  rich.SetFocus();
  // Moving the focus on to the edit is what makes the rich edit lose it and send the notification.
  edit.SetFocus();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rich:killfocus", "parent:killfocus"}));
  parent.DestroyWindow();
}

TEST(EditCtrls, EditMembersPassTheirArgumentsAsTheMessagesWantThem) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  CEdit edit;
  ASSERT_TRUE(edit.Create(ES_MULTILINE | ES_AUTOHSCROLL, CRect(0, 0, 200, 100), &parent, 20));
  // The offsets below follow from this text: 10 characters, 2 for the line break and 6 more, 18 in
  // total, with the second line starting at 12.
  edit.SetWindowText(u"first line\r\nsecond");
  WCHAR buffer[16] = {};
  EXPECT_EQ(edit.GetLine(1, buffer, 3), 3);  // no more than asked for
  // The length is given explicitly because the edit control's line message does not promise a
  // terminating null.
  EXPECT_EQ(std::u16string(buffer, 3), u"sec");
  EXPECT_EQ(edit.GetLine(0, buffer, 0), 0);
  edit.SetSel(2, 5);
  int start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 5);
  edit.SetSel(0, -1);  // the whole text
  // The packed form holds the start in the low word and the end in the high word, so -1 has become
  // 18.
  EXPECT_EQ(edit.GetSel(), static_cast<DWORD>(MAKELONG(0, 18)));
  // Start and end are equal, so the replacement below inserts "X" without removing text. The
  // second line then moves from 12 to 13.
  edit.SetSel(MAKELONG(1, 1));
  edit.ReplaceSel(u"X", TRUE);
  EXPECT_TRUE(edit.CanUndo());
  EXPECT_EQ(edit.LineIndex(1), 13);
  EXPECT_EQ(edit.LineLength(13), 6);
  EXPECT_EQ(edit.LineFromChar(14), 1);
  const CPoint at = edit.PosFromChar(13);
  EXPECT_EQ(LOWORD(edit.CharFromPos(at)), 13);
  EXPECT_EQ(HIWORD(edit.CharFromPos(at)), 1);
  edit.SetMargins(2, 3);
  EXPECT_EQ(edit.GetMargins(), static_cast<DWORD>(MAKELONG(2, 3)));
  edit.LimitText(5);
  EXPECT_EQ(edit.GetLimitText(), 5u);
  CRichEditCtrl rich;
  ASSERT_TRUE(rich.Create(0, CRect(0, 0, 100, 40), &parent, 21));
  rich.SetWindowText(u"rich text");
  EXPECT_EQ(rich.SetEventMask(ENM_CHANGE), ENM_NONE);
  EXPECT_EQ(rich.GetEventMask(), ENM_CHANGE);
  // The text has 9 characters; -1 stands for its end, and the call returns the end actually
  // selected.
  EXPECT_EQ(rich.SetSel(5, -1), 9);
  long a = 0, b = 0;
  rich.GetSel(a, b);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 9);
  rich.LimitText(3);
  EXPECT_EQ(rich.GetLimitText(), 3);
  parent.DestroyWindow();
}

}  // namespace

// The cell handlers and their editors with injected input: formatting of lists and colours, the
// check box and its third state, the drop-down list (a pick, and accepting with no choice), the
// text dialog, the colour and file dialogs, and the property grid.
#include <gtest/gtest.h>

#include "grid/CtlGridButtonEditors.h"
#include "grid/CtlGridEditDlg.h"
#include "grid/CtlPropertyGrid.h"
#include "tests/grid/GridTestWindows.h"

using namespace gridtest;

namespace {

constexpr INT_PTR kMethods = 900;  // "|Direct thermal|Thermal transfer"
constexpr INT_PTR kMedia = 901;    // "|Continuous|Labels with gaps|Labels with marks"

CStringW FormatWith(INT_PTR type, CCtlVal v, const SCtlGridSpec& s) {
  CStringW text;
  CtlGridBuiltinHandler(type)->Format(v, &text, s);
  return text;
}

using Handlers = GridFixture;

TEST_F(Handlers, ListsFormatTheirEntryReadOnlyOnesClampingEditOnesShowingTheNumber) {
  static const int items[] = {10, 20, 30};
  static const SCtlGridItemTable table{items, 3};
  static const int shortItems[] = {10};
  static const SCtlGridItemTable shortTable{shortItems, 1};
  struct Case {
    int value;
    INT_PTR type;
    const SCtlGridItemTable* table;
    const char16_t* text;
  };
  const Case cases[] = {
      {1, 3, nullptr, u"Labels with gaps"},  {7, 3, nullptr, u"Labels with marks"}, {7, 7, nullptr, u"7"},
      {-1, 3, nullptr, u"Labels with marks"}, {20, 3, &table, u"Labels with gaps"},  {25, 3, &table, u"Labels with marks"},
      {25, 7, &table, u"25"},                 {10, 7, &shortTable, u"Continuous"},   {2, 7, &shortTable, u"Labels with marks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " type " << c.type);
    int n = c.value;
    EXPECT_EQ(FormatWith(c.type, CCtlVal(&n), Spec(c.type, 1, kMedia, reinterpret_cast<INT_PTR>(c.table))), c.text);
  }
  // Text mode, or no entries: the value itself.
  int n = 1;
  EXPECT_EQ(FormatWith(3, CCtlVal(&n), Spec(3, 0, kMedia)), u"1");
  EXPECT_EQ(FormatWith(3, CCtlVal(&n), Spec(3, 1, 0)), u"1");
}

// The colour of a cell: a table colour shows its swatch alone, any other its components in the
// text colour that contrasts with it.
TEST_F(Handlers, ColoursShowTheirSwatchAndTheirComponents) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100, 0));
  Fill(g, 5, 2, 120, 20);
  g.SetColHandler(1, Spec(4));
  DWORD colours[] = {0x000080, 0x123456, 0x818080, 0x807F7F};
  for (int r = 1; r <= 4; ++r) {
    const CCtlVal v(&colours[r - 1]);
    g.SetCellValue(r, 1, &v);
  }
  qvtest::TempDir dir;
  ASSERT_TRUE(QvRenderWindow(host.m_hWnd, dir.File("c.png").c_str()));
  const std::string json = qvtest::ReadFile(dir.File("c.json"));
  EXPECT_NE(json.find("86-52-18"), std::string::npos);
  HDC dc = ::GetDC(g.m_hWnd);
  EXPECT_EQ(GetPixel(dc, 130, 30), RGB(0x80, 0, 0));  // the swatch of table entry 1, no text
  EXPECT_EQ(GetPixel(dc, 124, 30), RGB(0, 0, 0));     // its black ring
  EXPECT_EQ(GetPixel(dc, 122, 30), GetSysColor(COLOR_WINDOW));
  ::ReleaseDC(g.m_hWnd, dc);
  for (const char* shown : {"128-128-129", "127-127-128"}) EXPECT_NE(json.find(shown), std::string::npos) << shown;
}

// A handler that records what the check box editor hands it to paint.
class CRecordingCheckBox : public CCtlGridCheckBoxHandler {
 public:
  void Draw(CCtlGrid* g, CCtlVal v, HDC hdc, RECT* r, const COLORREF* c, int a, BOOL f, BOOL h,
            const SCtlGridSpec& s) override {
    indeterminate.push_back(v.IsEmptyVariant() != FALSE);
    CCtlGridCheckBoxHandler::Draw(g, v, hdc, r, c, a, f, h, s);
  }
  std::vector<bool> indeterminate;
};

TEST_F(Handlers, ACheckCellTogglesWithSpaceAndClickAndPaintsItsThirdStateIndeterminate) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 3, 2, 100, 20);
  CRecordingCheckBox handler;
  g.SetColHandler(1, Spec(reinterpret_cast<INT_PTR>(&handler)));
  CCtlVariant third;  // empty: the third state
  CCtlVal v3;
  v3.nType = CTL_VT_VARIANT;
  v3.pData = &third;
  int on = 0;
  const CCtlVal v1(&on);
  g.SetCellValue(1, 1, &v1);
  g.SetCellValue(2, 1, &v3);
  g.SetFocus();
  g.SetFocusCell(1, 1);
  Key(VK_F2);
  auto* box = dynamic_cast<CCtlGridCheckBox*>(g.GetEditor());
  ASSERT_NE(box, nullptr);
  Key(VK_SPACE);
  EXPECT_EQ(on, 1);
  Key(VK_SPACE);
  EXPECT_EQ(on, 0);
  Key(VK_RETURN);  // nothing in a check box
  EXPECT_TRUE(g.IsEditing());
  Key(VK_DOWN);  // to the third-state cell, whose editor opens
  ASSERT_EQ(g.GetEditCell(), CPoint(1, 2));
  box = dynamic_cast<CCtlGridCheckBox*>(g.GetEditor());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->nState, 2);
  handler.indeterminate.clear();
  box->Invalidate();
  box->UpdateWindow();
  ASSERT_FALSE(handler.indeterminate.empty());
  EXPECT_TRUE(handler.indeterminate.back());
  // A click on a cell opens the editor and toggles it at once.
  Click(g, 150, 30);
  EXPECT_EQ(on, 1);
}

TEST_F(Handlers, TheDropDownEditorOpensItsListAndAClickPicksAnEntry) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 3, 2, 150, 20);
  int method = 0;
  const CCtlVal v(&method);
  g.SetColHandler(1, Spec(3, 1, kMethods));
  g.SetCellValue(1, 1, &v);
  g.SetFocus();
  g.SetFocusCell(1, 1);
  Key(VK_F2);
  auto* editor = dynamic_cast<CCtlGridStatBase*>(g.GetEditor());
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->pList, nullptr);
  EXPECT_EQ(editor->pList->GetCount(), 2);
  EXPECT_EQ(editor->pList->GetCurSel(), 0);
  // Press and release on the drop-down button; the list stays open; a click on the second entry.
  const RECT b = editor->btnDrop.rcButton;
  POINT press{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  editor->ClientToScreen(&press);
  QvInjectMouse(WM_LBUTTONDOWN, press);
  QvInjectMouse(WM_LBUTTONUP, press);
  QvScriptIdle([editor] {
    ASSERT_TRUE(editor->pList->IsWindowVisible());
    RECT item{};
    editor->pList->GetItemRect(1, &item);
    POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    editor->pList->ClientToScreen(&p);
    QvInjectMouse(WM_LBUTTONDOWN, p);
    QvInjectMouse(WM_LBUTTONUP, p);
  });
  Pump();
  QvClearIdleScript();
  EXPECT_EQ(method, 1);
  EXPECT_FALSE(editor->pList->IsWindowVisible());
  // Accepting the list with nothing chosen leaves the value as it was.
  editor->pList->SetCurSel(-1);
  editor->pList->CloseUp(TRUE);
  EXPECT_EQ(method, 1);
  // A click outside the open list closes it without a choice.
  QvInjectMouse(WM_LBUTTONDOWN, press);
  QvInjectMouse(WM_LBUTTONUP, press);
  QvScriptIdle([&] {
    QvInjectMouse(WM_LBUTTONDOWN, Screen(host, 390, 290));
    QvInjectMouse(WM_LBUTTONUP, Screen(host, 390, 290));
  });
  Pump();
  QvClearIdleScript();
  EXPECT_EQ(method, 1);
}

TEST_F(Handlers, TheDialogEditorsTextDialogChangesTheTextAndEscPutsItBack) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 3, 2, 150, 20);
  CStringW note = u"first";
  const CCtlVal v(&note);
  g.SetColHandler(1, Spec(8));
  g.SetCellValue(1, 1, &v);
  g.SetFocus();
  g.SetFocusCell(1, 1);
  Key(VK_F2);
  auto* editor = dynamic_cast<CCtlGridEditBase*>(g.GetEditor());
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->pEdit, nullptr);
  EXPECT_TRUE(IsRectEmpty(&editor->btnDrop.rcButton));
  const RECT b = editor->btnDialog.rcButton;
  POINT press{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  editor->ClientToScreen(&press);
  struct Run {
    const char16_t* typed;
    bool escape;
    const char16_t* after;
  };
  for (const Run run : {Run{u"second", false, u"second"}, Run{u"third", true, u"second"}}) {
    SCOPED_TRACE(run.escape);
    CStringW duringDialog;
    QvInjectMouse(WM_LBUTTONDOWN, press);
    QvInjectMouse(WM_LBUTTONUP, press);
    QvScriptIdle([&] {
      HWND dlg = ::GetActiveWindow();
      HWND edit = ::GetDlgItem(dlg, 1);
      ASSERT_NE(edit, nullptr);
      ::SetFocus(edit);
      ::SendMessageW(edit, EM_SETSEL, 0, -1);
      for (const char16_t* c = run.typed; *c; ++c) ::SendMessageW(edit, WM_CHAR, *c, 1);
      duringDialog = note;  // every keystroke is stored at once
      ::PostMessageW(dlg, WM_COMMAND, run.escape ? IDCANCEL : IDOK, 0);
    });
    Pump();
    QvClearIdleScript();
    EXPECT_EQ(duringDialog, run.typed);
    EXPECT_EQ(note, run.after);
    EXPECT_EQ(CtlWindowText(editor->pEdit->m_hWnd), run.after);
  }
}

TEST_F(Handlers, TheFileAndColourDialogsStoreWhatIsChosen) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 3, 3, 100, 20);
  CStringW path = u"a.json";
  DWORD colour = 0x000080;
  const CCtlVal vp(&path), vc(&colour);
  g.SetColHandler(1, Spec(9, 0, 0, 0, 902, 903));
  g.SetColHandler(2, Spec(4));
  g.SetCellValue(1, 1, &vp);
  g.SetCellValue(1, 2, &vc);
  auto pressDialog = [&](int col) {
    g.SetFocus();
    g.SetFocusCell(1, col);
    g.SendMessage(WM_CTL_GRIDEDIT);
    CCtlGridButtonHelper* button = nullptr;
    if (auto* e = dynamic_cast<CCtlGridEditBase*>(g.GetEditor())) button = &e->btnDialog;
    if (auto* s = dynamic_cast<CCtlGridStatBase*>(g.GetEditor())) button = &s->btnDialog;
    ASSERT_NE(button, nullptr);
    POINT p{(button->rcButton.left + button->rcButton.right) / 2, 5};
    g.GetEditor()->ClientToScreen(&p);
    QvInjectMouse(WM_LBUTTONDOWN, p);
    QvInjectMouse(WM_LBUTTONUP, p);
    Pump();
  };
  QvClearStandardDialogLog();
  QvDialogAnswer file;
  file.ok = true;
  file.path = u"C:\\labels\\b.json";
  QvScriptStandardDialogs({file});
  pressDialog(1);
  EXPECT_EQ(path, u"C:\\labels\\b.json");
  QvDialogAnswer colourAnswer;
  colourAnswer.ok = true;
  colourAnswer.color = RGB(1, 2, 3);
  QvScriptStandardDialogs({colourAnswer});
  pressDialog(2);
  EXPECT_EQ(colour, RGB(1, 2, 3));
  const auto log = QvStandardDialogLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_STREQ(log[0].kind, "open");
  EXPECT_EQ(log[0].title, u"Choose a label description");
  EXPECT_EQ(log[0].filter, u"Label descriptions (*.json)|*.json|All files (*.*)|*.*");
  EXPECT_EQ(log[0].initialFile, u"a.json");
  EXPECT_STREQ(log[1].kind, "color");
}

// The lone button of type 6 has no action of its own: pressing it shows the user nothing (no
// debugging message box) and leaves the value alone.
TEST_F(Handlers, TheButtonCellShowsNoMessageBox) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 3, 2, 100, 20);
  int value = 3;
  const CCtlVal v(&value);
  g.SetColHandler(1, Spec(6));
  g.SetCellValue(1, 1, &v);
  QvClearMessageBoxLog();
  Click(g, 150, 30);
  ASSERT_NE(dynamic_cast<CCtlGridButton*>(g.GetEditor()), nullptr);
  Click(g, 150, 30);  // on the open editor's face
  EXPECT_TRUE(QvMessageBoxLog().empty());
  EXPECT_EQ(value, 3);
}

// An editor on a row that is deleted closes; the focus cell moves to a row that is left.
TEST_F(Handlers, DeletingTheEditedRowClosesItsEditor) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 4, 2, 100, 20);
  CStringW text = u"x";
  const CCtlVal v(&text);
  g.SetColHandler(1, Spec(1));
  g.SetCellValue(3, 1, &v);
  g.SetFocus();
  g.SetFocusCell(3, 1);
  Key(VK_F2);
  ASSERT_TRUE(g.IsEditing());
  g.DeleteRows(2, 2);
  EXPECT_FALSE(g.IsEditing());
  EXPECT_EQ(g.GetFocusCell(), CPoint(1, 1));
  Key(VK_F2);  // the focus cell has no value: nothing opens, nothing breaks
  EXPECT_FALSE(g.IsEditing());
}

// ---- The property grid ----

TEST_F(Handlers, APropertyGridShowsNamesAndValuesInTwoColumns) {
  CCtlPropertyGrid p;
  EXPECT_EQ(p.GetRowCount(), 0);
  EXPECT_EQ(p.GetColCount(), 2);
  EXPECT_EQ(p.GetFixedRows(), 0);
  EXPECT_EQ(p.GetColWidth(0), 500);
  EXPECT_EQ(p.GetColWidth(1), 499);
  ASSERT_TRUE(Place(host, p, 1000, 200, 0));
  int darkness = 12;
  CStringW name = u"Printer";
  const CCtlVal vd(&darkness), vn(&name), unbound;
  p.AddProperty(904u, &vn, Spec(1));
  p.AddProperty(u"Darkness", &vd, Spec(1));
  p.AddProperty(u"No handler", &vd, Spec(0));
  p.AddProperty(u"Unbound", &unbound, Spec(1));
  p.AddProperty(65000u, &vn, Spec(1));  // no such string: an empty name
  p.UpdateScrollBars();
  p.InvalidateAll();
  EXPECT_EQ(p.GetCellText(0, 0), u"Printer name");
  EXPECT_EQ(p.GetCellText(4, 0), u"");
  EXPECT_EQ(p.GetColWidthPx(0), 500);
  EXPECT_EQ(p.GetColWidthPx(1), 499);
  p.SetColWidth(1, 100);
  EXPECT_EQ(p.GetColWidth(0), 500);
  p.SetFocus();
  for (int row : {2, 3}) {
    p.SetFocusCell(row, 1);
    Key(VK_F2);
    EXPECT_FALSE(p.IsEditing());
  }
  p.SetFocusCell(1, 1);
  Key(VK_F2);
  ASSERT_TRUE(p.IsEditing());
  TypeText(u"30");
  Key(VK_RETURN);
  EXPECT_EQ(darkness, 30);
  // Row borders cannot be dragged; the name column's can.
  EXPECT_EQ(p.HitRowBorder(CPoint(100, p.GetRowHeight(0))), -1);
  EXPECT_EQ(p.HitColBorder(CPoint(500, 5)), 0);
}

// The row height comes from each grid's own font: a larger font is not clipped by the height
// another grid measured first.
TEST_F(Handlers, EachPropertyGridMeasuresItsRowsWithItsOwnFont) {
  CCtlPropertyGrid small, large;
  const int h = small.GetRowHeight(0);
  LOGFONTW lf{};
  large.GetDefaultFont(&lf);
  lf.lfHeight *= 2;
  large.SetDefaultFont(&lf);
  EXPECT_GT(large.GetRowHeight(0), h + 5);
  EXPECT_EQ(small.GetRowHeight(0), h);
}

}  // namespace

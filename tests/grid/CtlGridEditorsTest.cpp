// The cell handlers and their editors with injected input: formatting of lists and colours, the
// check box and its third state, the drop-down list (a pick, and accepting with no choice), the
// text dialog, the colour and file dialogs, and the property grid.
#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "grid/CtlGridButtonEditors.h"
#include "grid/CtlGridEditDlg.h"
#include "grid/CtlPropertyGrid.h"
#include "tests/grid/GridTestWindows.h"

using namespace gridtest;

namespace {

constexpr INT_PTR kMethods = 900;  // "|Direct thermal|Thermal transfer"
constexpr INT_PTR kMedia = 901;    // "|Continuous|Labels with gaps|Labels with marks"

CStringW FormatWith(INT_PTR type, CCtlVal v, const SCtlGridHandlerArgs& s) {
  CStringW text;
  CtlGridBuiltinHandler(type)->Format(v, &text, s);
  return text;
}

// Presses and releases an editor's drop-down button, so that its list opens and tracks on its
// own, then clicks the list's entry item.
void PickFromList(CWnd* editor, const CCtlGridButtonHelper& drop, CCtlGridComboListBox* list, int item) {
  const RECT b = drop.rcButton;
  const POINT press = Screen(*editor, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
  QvInjectMouse(WM_LBUTTONDOWN, press);
  QvInjectMouse(WM_LBUTTONUP, press);
  QvScriptIdle([list, item] {
    ASSERT_TRUE(list->IsWindowVisible());
    RECT r{};
    list->GetItemRect(item, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    list->ClientToScreen(&p);
    QvInjectMouse(WM_LBUTTONDOWN, p);
    QvInjectMouse(WM_LBUTTONUP, p);
  });
  Pump();
  QvClearIdleScript();
}

// Opens the editor of a cell with F2 (the grid taking the focus first); null unless it is a T.
template <class T>
T* OpenEditor(CCtlGrid& g, int row, int col) {
  g.SetFocus();
  g.SetFocusCell(row, col);
  Key(VK_F2);
  return dynamic_cast<T*>(g.GetEditor());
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
    EXPECT_EQ(FormatWith(c.type, CCtlVal(&n), HandlerArgs(c.type, 1, kMedia, reinterpret_cast<INT_PTR>(c.table))), c.text);
  }
  // Text mode, or no entries: the value itself.
  int n = 1;
  EXPECT_EQ(FormatWith(3, CCtlVal(&n), HandlerArgs(3, 0, kMedia)), u"1");
  EXPECT_EQ(FormatWith(3, CCtlVal(&n), HandlerArgs(3, 1, 0)), u"1");
}

// The colour of a cell: a table colour shows its swatch alone, any other its components in the
// text colour that contrasts with it.
TEST_F(Handlers, ColoursShowTheirSwatchAndTheirComponents) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100, 0));
  Fill(g, 5, 2, 120, 20);
  g.SetColHandler(1, HandlerArgs(4));
  DWORD colours[] = {0x000080, 0x123456, 0x818080, 0x807F7F};
  for (int r = 1; r <= 4; ++r) {
    const CCtlVal v(&colours[r - 1]);
    g.SetCellValue(r, 1, &v);
  }
  qvtest::TempDir dir;
  ASSERT_TRUE(QvRenderWindow(host.m_hWnd, dir.File("c.png").c_str()));
  const std::string json = qvtest::ReadFile(dir.File("c.json"));
  EXPECT_NE(json.find("86-52-18"), std::string::npos);
  g.UpdateWindow();
  HDC dc = ::GetDC(g.m_hWnd);
  EXPECT_EQ(GetPixel(dc, 130, 30), RGB(0x80, 0, 0));  // the swatch of table entry 1, no text
  EXPECT_EQ(GetPixel(dc, 124, 30), RGB(0, 0, 0));     // its black ring
  EXPECT_EQ(GetPixel(dc, 122, 30), GetSysColor(COLOR_WINDOW));
  // The text is black on a swatch whose components average 128, white on one that averages 127.
  for (int r : {3, 4}) {
    SCOPED_TRACE(r);
    int light = 0, dark = 0;
    for (int y = r * 20 + 5; y < r * 20 + 15; ++y)
      for (int x = 125; x < 235; ++x) {
        const COLORREF p = GetPixel(dc, x, y);
        const int grey = (GetRValue(p) + GetGValue(p) + GetBValue(p)) / 3;
        light += grey > 200;
        dark += grey < 60;
      }
    EXPECT_GT(r == 3 ? dark : light, 0);
    EXPECT_EQ(r == 3 ? light : dark, 0);
  }
  ::ReleaseDC(g.m_hWnd, dc);
  for (const char* shown : {"128-128-129", "127-127-128"}) EXPECT_NE(json.find(shown), std::string::npos) << shown;
}

// A handler that records what the check box editor hands it to paint.
class CRecordingCheckBox : public CCtlGridCheckBoxHandler {
 public:
  void Draw(CCtlGrid* g, CCtlVal v, HDC hdc, RECT* r, const COLORREF* c, int a, BOOL f, BOOL h,
            const SCtlGridHandlerArgs& s) override {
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
  g.SetColHandler(1, HandlerArgs(reinterpret_cast<INT_PTR>(&handler)));
  CCtlVariant third;  // empty: the third state
  CCtlVal v3;
  v3.nType = CTL_VT_VARIANT;
  v3.pData = &third;
  int on = 0;
  const CCtlVal v1(&on);
  g.SetCellValue(1, 1, &v1);
  g.SetCellValue(2, 1, &v3);
  auto* box = OpenEditor<CCtlGridCheckBox>(g, 1, 1);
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

// The check box strip holds the three images the painting uses: clear, ticked, indeterminate.
// The grid shows each state with its own image of the strip, drawn in the button-text and
// window colours.
TEST_F(Handlers, EachCheckStateShowsItsOwnImageOfTheStrip) {
  HBITMAP strip = CCtlGridDataHandler::LoadLibraryBitmap(u"IDB_QVLIB1_CHECKBOX");
  ASSERT_NE(strip, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(strip, sizeof bm, &bm));
  const int w = bm.bmWidth / 3, h = bm.bmHeight;
  EXPECT_EQ(w, h);  // three square images side by side
  // The strip as the painting copies it.
  HDC screen = ::GetDC(nullptr);
  HDC source = CreateCompatibleDC(screen), canvas = CreateCompatibleDC(screen);
  HBITMAP pixels = CreateCompatibleBitmap(screen, bm.bmWidth, h);
  HGDIOBJ oldSource = SelectObject(source, strip), oldCanvas = SelectObject(canvas, pixels);
  SetTextColor(canvas, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(canvas, GetSysColor(COLOR_WINDOW));
  BitBlt(canvas, 0, 0, bm.bmWidth, h, source, 0, 0, SRCCOPY);
  std::vector<std::vector<COLORREF>> expected(3);
  for (int i = 0; i < 3; ++i)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) expected[i].push_back(GetPixel(canvas, i * w + x, y));
  SelectObject(source, oldSource);
  SelectObject(canvas, oldCanvas);
  DeleteObject(pixels);
  DeleteDC(source);
  DeleteDC(canvas);
  ::ReleaseDC(nullptr, screen);
  DeleteObject(strip);
  EXPECT_NE(expected[1], expected[0]);
  EXPECT_NE(expected[2], expected[1]);
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100, 0));
  Fill(g, 4, 2, 100, 20);
  g.SetColHandler(1, HandlerArgs(2));
  int clear = 0, ticked = 1;
  CCtlVariant third;
  CCtlVal v3;
  v3.nType = CTL_VT_VARIANT;
  v3.pData = &third;
  const CCtlVal v0(&clear), v1(&ticked);
  g.SetCellValue(1, 1, &v0);
  g.SetCellValue(2, 1, &v1);
  g.SetCellValue(3, 1, &v3);
  g.UpdateWindow();
  // Each box is centred in its content rectangle (101, top + 1, 199, top + 19).
  HDC dc = ::GetDC(g.m_hWnd);
  for (int state = 0; state < 3; ++state) {
    SCOPED_TRACE(state);
    const int row = state + 1, left = (101 + 199 - w) / 2, top = (row * 20 + 1 + row * 20 + 19 - h) / 2;
    std::vector<COLORREF> shown;
    for (int y = top; y < top + h; ++y)
      for (int x = left; x < left + w; ++x) shown.push_back(GetPixel(dc, x, y));
    EXPECT_EQ(shown, expected[static_cast<size_t>(state)]);
  }
  ::ReleaseDC(g.m_hWnd, dc);
}

// A list filled from a string list longer than its item-data table reads no item data past the
// table: the entries beyond it take their index.
TEST_F(Handlers, AListLongerThanItsTableTakesIndexesBeyondIt) {
  static const int shortItems[] = {10};
  static const SCtlGridItemTable shortTable{shortItems, 1};
  CCtlGridStatComboListBox list;
  ASSERT_TRUE(list.Create(WS_POPUP));
  list.FillList(static_cast<int>(kMedia), &shortTable);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItemData(0), 10);
  EXPECT_EQ(list.GetItemData(1), 1);
  EXPECT_EQ(list.GetItemData(2), 2);
  list.FillList(static_cast<int>(kMedia), nullptr);
  EXPECT_EQ(list.GetItemData(0), 0);
  list.DestroyWindow();
}

TEST_F(Handlers, TheDropDownEditorOpensItsListAndAClickPicksAnEntry) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 3, 2, 150, 20);
  int method = 0;
  const CCtlVal v(&method);
  g.SetColHandler(1, HandlerArgs(3, 1, kMethods));
  g.SetCellValue(1, 1, &v);
  auto* editor = OpenEditor<CCtlGridStatBase>(g, 1, 1);
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->pList, nullptr);
  EXPECT_EQ(editor->pList->GetCount(), 2);
  EXPECT_EQ(editor->pList->GetCurSel(), 0);
  // Press and release on the drop-down button; the list stays open; a click on the second entry.
  PickFromList(editor, editor->btnDrop, editor->pList.get(), 1);
  EXPECT_EQ(method, 1);
  EXPECT_FALSE(editor->pList->IsWindowVisible());
  // Accepting the list with nothing chosen leaves the value as it was.
  editor->pList->SetCurSel(-1);
  editor->pList->CloseUp(TRUE);
  EXPECT_EQ(method, 1);
  // A click outside the open list closes it without a choice.
  const RECT b = editor->btnDrop.rcButton;
  const POINT press = Screen(*editor, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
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

// Keys while a list cell's drop-down list tracks do nothing (they would reach the editor under
// the list); an edit request for another cell meanwhile closes the editor and its list, and the
// editor is freed only once its loop has ended.
TEST_F(Handlers, KeysAndEditRequestsWhileAListIsOpenLeaveItsEditorWhole) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 4, 2, 150, 20);
  g.SetColHandler(1, HandlerArgs(3, 1, kMethods));
  enum Act { kDown, kUp, kTab, kEditOther };
  for (Act act : {kDown, kUp, kTab, kEditOther}) {
    SCOPED_TRACE(act);
    int first = 0, second = 1;
    const CCtlVal v1(&first), v2(&second);
    g.SetCellValue(1, 1, &v1);
    g.SetCellValue(2, 1, &v2);
    auto* editor = OpenEditor<CCtlGridStatBase>(g, 1, 1);
    ASSERT_NE(editor, nullptr);
    CCtlGridComboListBox* list = editor->pList.get();
    const RECT b = editor->btnDrop.rcButton;
    const POINT press = Screen(*editor, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    QvInjectMouse(WM_LBUTTONDOWN, press);
    QvInjectMouse(WM_LBUTTONUP, press);
    bool tracked = false, stillTracking = false;
    QvScriptIdle([&] {
      tracked = ::GetCapture() == list->m_hWnd;
      if (act == kEditOther) {
        g.SetFocusCell(2, 1);
        g.SendMessage(WM_CTL_GRIDEDIT);
        return;
      }
      QvInjectKeyPress(act == kDown ? VK_DOWN : act == kUp ? VK_UP : VK_TAB);
    });
    QvScriptIdle([&] {
      stillTracking = ::GetCapture() == list->m_hWnd;
      if (stillTracking) QvInjectKeyPress(VK_ESCAPE);
    });
    Pump();
    QvClearIdleScript();
    EXPECT_TRUE(tracked);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(::GetCapture(), nullptr);
    if (act == kEditOther) {
      EXPECT_FALSE(stillTracking);  // the list went with its editor
      EXPECT_EQ(g.GetEditCell(), CPoint(1, 2));
    } else {
      EXPECT_TRUE(stillTracking);
      EXPECT_EQ(g.GetEditCell(), CPoint(1, 1));
    }
    g.EndEdit();
    Pump();
  }
}

// The list opens below the cell where the screen has room, above it near the bottom; a choice
// in a list with an item table stores the entry's item, not its index.
TEST_F(Handlers, TheListOpensBelowTheCellAndAChoiceStoresItsItem) {
  for (const auto& [editorBottom, height, top] : std::vector<std::tuple<int, int, int>>{
           {100, 50, 100}, {GetSystemMetrics(SM_CYSCREEN) - 51, 50, GetSystemMetrics(SM_CYSCREEN) - 51},
           {GetSystemMetrics(SM_CYSCREEN) - 50, 50, 80 - 50}}) {
    SCOPED_TRACE(editorBottom);
    EXPECT_EQ(CtlGridDropRect(RECT{10, 80, 110, editorBottom}, height).top, top);
  }
  static const int items[] = {10, 20, 30};
  static const SCtlGridItemTable table{items, 3};
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 3, 2, 150, 20);
  int medium = 10;
  const CCtlVal v(&medium);
  g.SetColHandler(1, HandlerArgs(3, 1, kMedia, reinterpret_cast<INT_PTR>(&table)));
  g.SetCellValue(1, 1, &v);
  auto* editor = OpenEditor<CCtlGridStatBase>(g, 1, 1);
  ASSERT_NE(editor, nullptr);
  RECT shown{}, cell{};
  QvScriptIdle([&] { editor->pList->GetWindowRect(&shown); });
  editor->GetWindowRect(&cell);
  PickFromList(editor, editor->btnDrop, editor->pList.get(), 2);
  EXPECT_EQ(shown.top, cell.bottom);
  EXPECT_EQ(shown.left, cell.left);
  EXPECT_EQ(shown.right, cell.right);
  EXPECT_EQ(medium, 30);
}

// Esc in a check, list or dialog-button editor puts back the value the cell had when it opened.
TEST_F(Handlers, EscInACheckListOrButtonEditorPutsTheValueBack) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 400, 100));
  Fill(g, 3, 4, 120, 20);
  int ticked = 0, method = 0;
  CStringW note = u"first";
  const CCtlVal vc(&ticked), vm(&method), vn(&note);
  g.SetColHandler(1, HandlerArgs(2));
  g.SetColHandler(2, HandlerArgs(3, 1, kMethods));
  g.SetColHandler(3, HandlerArgs(5));
  g.SetCellValue(1, 1, &vc);
  g.SetCellValue(1, 2, &vm);
  g.SetCellValue(1, 3, &vn);
  // The value as changed, then Esc: the editor closes and the value is the one it found.
  auto escape = [&g](const int& value, int changed) {
    EXPECT_EQ(value, changed);
    Key(VK_ESCAPE);
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(value, 0);
  };
  ASSERT_NE(OpenEditor<CCtlGridCheckBox>(g, 1, 1), nullptr);
  Key(VK_SPACE);
  escape(ticked, 1);
  auto* list = OpenEditor<CCtlGridStatBase>(g, 1, 2);
  ASSERT_NE(list, nullptr);
  PickFromList(list, list->btnDrop, list->pList.get(), 1);
  escape(method, 1);
  auto* dialog = OpenEditor<CCtlGridStatBase>(g, 1, 3);
  ASSERT_NE(dialog, nullptr);
  const RECT b = dialog->btnDialog.rcButton;
  const POINT press = Screen(*dialog, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
  QvInjectMouse(WM_LBUTTONDOWN, press);
  QvInjectMouse(WM_LBUTTONUP, press);
  QvScriptIdle([] {
    HWND dlg = ::GetActiveWindow();
    HWND edit = ::GetDlgItem(dlg, 1);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    for (const char16_t* c = u"second"; *c; ++c) ::SendMessageW(edit, WM_CHAR, *c, 1);
    ::PostMessageW(dlg, WM_COMMAND, IDOK, 0);
  });
  Pump();
  QvClearIdleScript();
  EXPECT_EQ(note, u"second");
  ASSERT_TRUE(g.IsEditing());
  g.GetEditor()->SetFocus();
  Key(VK_ESCAPE);
  EXPECT_FALSE(g.IsEditing());
  EXPECT_EQ(note, u"first");
}

// The edit with a drop-down list (type 7): the list picks an entry into the inner edit, a typed
// entry's exact text stores its item data, other text goes through the value's type, and Esc
// puts back the value the cell had.
TEST_F(Handlers, TheEditDropDownEditorPicksAndTakesTypedEntries) {
  static const int items[] = {10, 20, 30};
  static const SCtlGridItemTable table{items, 3};
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 3, 3, 130, 20);
  CStringW medium = u"Continuous";
  int code = 10;
  const CCtlVal vm(&medium), vc(&code);
  g.SetColHandler(1, HandlerArgs(7, 0, kMedia));
  g.SetColHandler(2, HandlerArgs(7, 1, kMedia, reinterpret_cast<INT_PTR>(&table)));
  g.SetCellValue(1, 1, &vm);
  g.SetCellValue(1, 2, &vc);
  auto* editor = OpenEditor<CCtlGridEditBase>(g, 1, 1);
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->pEdit, nullptr);
  ASSERT_NE(editor->pList, nullptr);
  EXPECT_TRUE(IsRectEmpty(&editor->btnDialog.rcButton));
  EXPECT_FALSE(IsRectEmpty(&editor->btnDrop.rcButton));
  EXPECT_EQ(editor->pList->GetCount(), 3);
  EXPECT_EQ(editor->pList->GetCurSel(), 0);  // the entry whose text the value holds
  PickFromList(editor, editor->btnDrop, editor->pList.get(), 2);
  EXPECT_EQ(medium, u"Labels with marks");
  EXPECT_EQ(CtlWindowText(editor->pEdit->m_hWnd), u"Labels with marks");
  EXPECT_FALSE(editor->pList->IsWindowVisible());
  EXPECT_EQ(::GetFocus(), editor->pEdit->m_hWnd);
  // Tab from the inner edit closes it and opens the next cell's editor, its text all selected.
  Key(VK_TAB);
  ASSERT_EQ(g.GetEditCell(), CPoint(2, 1));
  TypeText(u"Labels with gaps");
  EXPECT_EQ(code, 20);
  TypeText(u"!");  // no entry and no number: refused
  EXPECT_EQ(code, 20);
  ::SendMessageW(::GetFocus(), EM_SETSEL, 0, -1);
  TypeText(u"25");
  EXPECT_EQ(code, 25);
  Key(VK_ESCAPE);
  EXPECT_FALSE(g.IsEditing());
  EXPECT_EQ(code, 10);
}

TEST_F(Handlers, TheDialogEditorsTextDialogChangesTheTextAndEscPutsItBack) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 3, 2, 150, 20);
  CStringW note = u"first";
  const CCtlVal v(&note);
  g.SetColHandler(1, HandlerArgs(8));
  g.SetCellValue(1, 1, &v);
  auto* editor = OpenEditor<CCtlGridEditBase>(g, 1, 1);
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

TEST_F(Handlers, TheFileAndColourDialogsStoreWhatIsChosenAndCancelKeepsTheValue) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 380, 100));
  Fill(g, 3, 4, 90, 20);
  CStringW path = u"a.json";
  DWORD colour = 0x000080;
  const CCtlVal vp(&path), vc(&colour);
  CStringW saved = u"old.json";
  const CCtlVal vs(&saved);
  g.SetColHandler(1, HandlerArgs(9, 0, 0, 0, 902, 903));
  g.SetColHandler(2, HandlerArgs(4));
  // A save dialog (spec1 non-zero) with its flags, no filter and its own title.
  g.SetColHandler(3, HandlerArgs(9, 1, reinterpret_cast<INT_PTR>(u"json"), OFN_OVERWRITEPROMPT));
  g.SetCellValue(1, 1, &vp);
  g.SetCellValue(1, 2, &vc);
  g.SetCellValue(1, 3, &vs);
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
  QvDialogAnswer save;
  save.ok = true;
  save.path = u"C:\\labels\\new.json";
  QvScriptStandardDialogs({QvDialogAnswer{}, save});  // cancelled first, then chosen
  pressDialog(3);
  EXPECT_EQ(saved, u"old.json");
  pressDialog(3);
  EXPECT_EQ(saved, u"C:\\labels\\new.json");
  const auto log = QvStandardDialogLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_STREQ(log[0].kind, "open");
  EXPECT_EQ(log[0].title, u"Choose a label description");
  EXPECT_EQ(log[0].filter, u"Label descriptions (*.json)|*.json|All files (*.*)|*.*");
  EXPECT_EQ(log[0].initialFile, u"a.json");
  EXPECT_STREQ(log[1].kind, "color");
  for (size_t i : {2u, 3u}) {
    EXPECT_STREQ(log[i].kind, "save");
    EXPECT_EQ(log[i].filter, u"");
    EXPECT_EQ(log[i].title, u"");
    EXPECT_EQ(log[i].initialFile, u"old.json");
    EXPECT_TRUE(log[i].flags & OFN_OVERWRITEPROMPT);
  }
}

// A button press: a dialog press counts when released on the face, a drop-down press when
// released anywhere or moved into the open list. Meanwhile other windows' timers go on, and a
// quit ends the press uncounted and is seen again by the loop outside.
TEST_F(Handlers, AButtonPressCountsByWhereItEndsAndKeepsAQuit) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 50, 50, 100, 40, nullptr, nullptr));
  CCtlGridButtonHelper button;
  button.pOwner = &owner;
  button.rcButton = RECT{70, 0, 100, 40};
  button.rcDrop = RECT{0, 40, 100, 140};  // the open list, below the owner
  const POINT face = Screen(owner, 85, 20), beside = Screen(owner, 20, 20), inList = Screen(owner, 50, 60);
  struct Case {
    int kind;
    POINT moveTo, releaseAt;
    BOOL counted;
  };
  const Case cases[] = {
      {2, face, face, TRUE},        {2, beside, beside, FALSE}, {2, beside, face, TRUE},
      {1, beside, beside, TRUE},    {1, inList, inList, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " at " << c.releaseAt.x);
    button.nKind = c.kind;
    QvScriptIdle([&] {
      QvInjectMouse(WM_MOUSEMOVE, c.moveTo);
      QvInjectMouse(WM_LBUTTONUP, c.releaseAt);
    });
    EXPECT_EQ(button.Track(face), c.counted);
    QvClearIdleScript();
    Pump();  // a release left behind by a press that ended in the list
    EXPECT_EQ(button.bPressed, 0);
    EXPECT_EQ(::GetCapture(), nullptr);
  }
  static int ticks = 0;
  ticks = 0;
  QvScopedClock clock;  // each idle step moves the layer's clock on by a timer's least period
  ::SetTimer(host.m_hWnd, 11, 1, [](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
  button.nKind = 2;
  QvScriptIdle([&clock] { clock->Advance(10); });
  QvScriptIdle([&clock] { clock->Advance(10); });
  QvScriptIdle([] { ::PostQuitMessage(6); });
  EXPECT_FALSE(button.Track(face));
  QvClearIdleScript();
  ::KillTimer(host.m_hWnd, 11);
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(::GetCapture(), nullptr);
  MSG msg{};
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 6u);
  owner.DestroyWindow();
}

// The lone button of type 6 has no action of its own: pressing it shows the user nothing (no
// debugging message box) and leaves the value alone.
TEST_F(Handlers, TheButtonCellShowsNoMessageBox) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 3, 2, 100, 20);
  int value = 3;
  const CCtlVal v(&value);
  g.SetColHandler(1, HandlerArgs(6));
  g.SetCellValue(1, 1, &v);
  QvClearMessageBoxLog();
  Click(g, 150, 30);
  ASSERT_NE(dynamic_cast<CCtlGridButton*>(g.GetEditor()), nullptr);
  Click(g, 150, 30);  // on the open editor's face
  EXPECT_TRUE(QvMessageBoxLog().empty());
  EXPECT_EQ(value, 3);
}

// Lines inserted or deleted at or before the edited cell close its editor first (it would
// otherwise stay on a cell that went away, or over another cell); lines after it leave it open.
// A focus cell left outside the grid moves to a cell that is left.
TEST_F(Handlers, LinesGoingAtOrBeforeTheEditedCellCloseItsEditor) {
  enum Op { kDeleteRow, kInsertRow, kDeleteCol, kInsertCol };
  struct Case {
    Op op;
    int at;
    bool open;
  };
  const Case cases[] = {{kDeleteRow, 3, false}, {kDeleteRow, 1, false}, {kDeleteRow, 4, true}, {kInsertRow, 3, false},
                        {kInsertRow, 4, true},  {kDeleteCol, 1, false}, {kDeleteCol, 2, true}, {kInsertCol, 0, false},
                        {kInsertCol, 2, true}};
  std::array<CStringW, 6> texts;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " at " << c.at);
    CCtlGrid g;
    ASSERT_TRUE(Place(host, g, 300, 100));
    Fill(g, 6, 3, 80, 20);
    g.SetColHandler(1, HandlerArgs(1));
    for (int r = 1; r < 6; ++r) {
      const CCtlVal v(&texts[static_cast<size_t>(r)]);
      g.SetCellValue(r, 1, &v);
    }
    g.SetFocus();
    g.SetFocusCell(3, 1);
    Key(VK_F2);
    ASSERT_TRUE(g.IsEditing());
    switch (c.op) {
      case kDeleteRow: g.DeleteRows(c.at, 1); break;
      case kInsertRow: g.InsertRows(c.at, 1); break;
      case kDeleteCol: g.DeleteCols(c.at, 1); break;
      case kInsertCol: g.InsertCols(c.at, 1); break;
    }
    EXPECT_EQ(g.IsEditing() != FALSE, c.open);
    g.DestroyWindow();
  }
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 4, 2, 100, 20);
  g.SetFocusCell(3, 1);
  g.DeleteRows(2, 2);
  EXPECT_EQ(g.GetFocusCell(), CPoint(1, 1));
  g.SetFocus();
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
  p.AddProperty(904u, &vn, HandlerArgs(1));
  p.AddProperty(u"Darkness", &vd, HandlerArgs(1));
  p.AddProperty(u"No handler", &vd, HandlerArgs(0));
  p.AddProperty(u"Unbound", &unbound, HandlerArgs(1));
  p.AddProperty(65000u, &vn, HandlerArgs(1));  // no such string: an empty name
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

// Dialogs from in-memory templates: the template reader, dialog base units from the dialog
// font, the modal loop ended by scripted clicks and keys, and keyboard navigation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/base/Clock.h"

namespace {

// Builds one control in dialog units. The child and visible styles are added here, so callers pass
// just the button, edit or static style and extras such as WS_TABSTOP. The class is given as an
// ordinal: 0x80 is a button, 0x81 an edit and 0x82 a static.
QvDialogItem Item(DWORD style, short x, short y, short cx, short cy, DWORD id, WORD cls, std::u16string title = u"") {
  QvDialogItem i;
  i.style = style | WS_CHILD | WS_VISIBLE;
  i.x = x;
  i.y = y;
  i.cx = cx;
  i.cy = cy;
  i.id = id;
  i.className.present = i.className.ordinal = true;
  i.className.id = cls;
  // An empty title is marked absent, not stored as an empty string.
  i.title.present = !title.empty();
  i.title.text = title;
  return i;
}

// The frame the dialogs here share. The size and font feed the pixel numbers in the base unit
// test, so changing them changes those. WS_VISIBLE is left out: the modal loop shows its dialog
// itself, and modeless callers add the style.
QvDialogTemplateInfo Page(std::vector<QvDialogItem> items = {}) {
  QvDialogTemplateInfo t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.cx = 252;
  t.cy = 217;
  t.title = u"Page";
  t.pointSize = 8;
  t.faceName = u"MS Shell Dlg";
  t.items = std::move(items);
  return t;
}

// A dialog procedure that ends the dialog with the id of the button clicked (OK, Cancel or 3)
// and records the focus order.
struct DialogRun {
  // Filled at WM_INITDIALOG, so scripts may use it once the dialog exists. The value stays after
  // the dialog is gone, which lets a test ask IsWindow about it.
  HWND dialog = nullptr;
  std::vector<int> commands;
};
// Points at a local of the running test. It must be set before a dialog with EndingProc is
// created, because WM_INITDIALOG already writes through it.
DialogRun* g_run = nullptr;

INT_PTR CALLBACK EndingProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    g_run->dialog = dlg;
    return TRUE;
  }
  // BN_CLICKED is 0, so the IDOK and IDCANCEL commands that the dialog manager makes from Enter
  // and Esc arrive here just like real clicks.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    g_run->commands.push_back(id);
    // Other ids are recorded but leave the dialog open, for example the check box with id 4.
    if (id == IDOK || id == IDCANCEL || id == 3) EndDialog(dlg, id);
    return TRUE;
  }
  return FALSE;
}

// OK comes first and is a tab stop, so it gets the initial focus. Passing BS_PUSHBUTTON takes the
// default role from OK, so that a test can give it to another button.
std::vector<QvDialogItem> OkCancel(DWORD okStyle = BS_DEFPUSHBUTTON) {
  return {Item(okStyle | WS_TABSTOP | WS_GROUP, 140, 196, 50, 14, IDOK, 0x80, u"OK"),
          Item(BS_PUSHBUTTON | WS_TABSTOP, 195, 196, 50, 14, IDCANCEL, 0x80, u"Cancel")};
}

// Blocks until the dialog ends, so idle scripts must be queued before the call. The result is the
// value given to EndDialog. The template bytes are a local that lives through the whole modal
// loop.
INT_PTR RunModal(const QvDialogTemplateInfo& t, DialogRun& run, HWND owner = nullptr) {
  g_run = &run;
  std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  return DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner, EndingProc, 0);
}

TEST(DialogTemplate, ReadsWhatIsWrittenAndRefusesShortTemplates) {
  QvDialogTemplateInfo t = Page(OkCancel());
  // A little-endian length word of 4 followed by four bytes. It sits on the last item, so the
  // shortest cuts from the end of the block fall inside this data.
  t.items[1].creationData = {4, 0, 0xAA, 0xBB, 0xCC, 0xDD};
  std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  QvDialogTemplateInfo back;
  ASSERT_TRUE(QvReadDialogTemplate(bytes.data(), bytes.size(), back));
  // The reader must consume exactly the bytes the writer produced, with nothing left over.
  EXPECT_EQ(back.size, bytes.size());
  EXPECT_EQ(back.faceName, u"MS Shell Dlg");
  EXPECT_EQ(back.pointSize, 8);
  EXPECT_EQ(back.cx, 252);
  ASSERT_EQ(back.items.size(), 2u);
  EXPECT_EQ(back.items[1].id, static_cast<DWORD>(IDCANCEL));
  EXPECT_EQ(back.items[1].title.text, u"Cancel");
  EXPECT_EQ(back.items[1].creationData, t.items[1].creationData);
  // Every cut through the template is refused, never read past.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // A copy of exactly n bytes, starting with none at all, so the buffer really ends where the
    // cut does.
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
    // Declared inside the loop, so a reason left by an earlier cut cannot satisfy the check for
    // this one.
    std::string why;
    EXPECT_FALSE(QvReadDialogTemplate(cut.data(), cut.size(), back, &why)) << n;
    EXPECT_FALSE(why.empty());
  }
  // An item count that the bytes cannot hold.
  bytes[8] = 0xFF;
  // Together with byte 8 this makes the 16-bit count 65535, while the block holds two items.
  bytes[9] = 0xFF;
  EXPECT_FALSE(QvReadDialogTemplate(bytes.data(), bytes.size(), back));
}

TEST(Dialog, BaseUnitsAndThePageSizeAreFixed) {
  // "MS Shell Dlg" 8 pt resolves to Liberation Sans, whose metrics are Arial's.
  DialogRun run;
  // Queued first because RunModal does not return until the dialog ends. The step closes the
  // dialog with 5, which is no button's id, so the result below also proves that it ran to its
  // end.
  QvScriptIdle([&] {
    SIZE units{};
    ASSERT_TRUE(QvGetDialogBaseUnits(run.dialog, &units));
    EXPECT_EQ(units.cx, 6);
    EXPECT_EQ(units.cy, 12);
    RECT client;
    GetClientRect(run.dialog, &client);
    EXPECT_EQ(client.right, 378);   // 252 * 6 / 4
    EXPECT_EQ(client.bottom, 326);  // 217 * 12 / 8, rounded
    RECT page{0, 0, 252, 217};
    MapDialogRect(run.dialog, &page);
    EXPECT_EQ(page.right, 378);
    EXPECT_EQ(page.bottom, 326);
    RECT outer;
    GetWindowRect(run.dialog, &outer);
    EXPECT_EQ(outer.right - outer.left, 378 + 6);
    EXPECT_EQ(outer.bottom - outer.top, 326 + 25);  // caption and modal frame
    HDC dc = GetDC(nullptr);
    // The font must be selected before the face is asked for: GetTextFaceW names the face the font
    // resolved to, not the one the template requested.
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(run.dialog, WM_GETFONT, 0, 0)));
    WCHAR face[LF_FACESIZE];
    GetTextFaceW(dc, LF_FACESIZE, face);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(std::u16string(face), u"Liberation Sans");
    EndDialog(run.dialog, 5);
  });
  EXPECT_EQ(RunModal(Page(OkCancel()), run), 5);
  EXPECT_EQ(LOWORD(GetDialogBaseUnits()), 8);  // the system's, for windows without a font
}

TEST(Dialog, ModalDialogEndsByScriptedClickEnterAndEsc) {
  HWND owner = CreateWindowExW(0, u"Static", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                               nullptr, nullptr);
  {
    // Each block has its own DialogRun, so commands recorded by one dialog cannot leak into the
    // next.
    DialogRun run;
    QvScriptIdle([&] {
      EXPECT_FALSE(IsWindowEnabled(owner));  // the owner is disabled while the dialog runs
      QvInjectClick(GetDlgItem(run.dialog, IDCANCEL));
    });
    EXPECT_EQ(RunModal(Page(OkCancel()), run, owner), IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(run.dialog));
  }
  {
    // Enter presses the default button, wherever the focus is not on a push button.
    std::vector<QvDialogItem> items = OkCancel(BS_PUSHBUTTON);
    // OK was made a plain button above, which leaves this one as the sole default. Its id of 3
    // differs from IDOK, so the result shows that Enter pressed the real default and did not fall
    // back to OK.
    items.push_back(Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, 50, 14, 3, 0x80, u"Three"));
    items.push_back(Item(BS_AUTOCHECKBOX | WS_TABSTOP, 10, 30, 50, 14, 4, 0x80, u"Four"));
    DialogRun run;
    QvScriptIdle([&] {
      EXPECT_EQ(SendMessageW(run.dialog, DM_GETDEFID, 0, 0), MAKELONG(3, DC_HASDEFID));
      // A check box is not a push button, so the focus on it leaves the default with button 3.
      SetFocus(GetDlgItem(run.dialog, 4));
      QvInjectKeyPress(VK_RETURN);
    });
    EXPECT_EQ(RunModal(Page(items), run), 3);
  }
  {
    DialogRun run;
    QvScriptIdle([] { QvInjectKeyPress(VK_ESCAPE); });
    EXPECT_EQ(RunModal(Page(OkCancel()), run), IDCANCEL);
  }
  {
    // With nothing scripted the user is gone: the dialog is cancelled.
    DialogRun run;
    EXPECT_EQ(RunModal(Page(OkCancel()), run), IDCANCEL);
    // The cancellation goes through the dialog procedure as an IDCANCEL command, so the procedure
    // sees it as it would see a user's Cancel.
    EXPECT_EQ(run.commands, (std::vector<int>{IDCANCEL}));
  }
  {
    // Esc sends IDCANCEL even when the Cancel button is disabled; Enter on a disabled default
    // button does nothing.
    DialogRun run;
    // Three separate steps follow, each run when the loop is idle again. That way the Enter of the
    // first has been handled before the second checks that it had no effect.
    QvScriptIdle([&] {
      EnableWindow(GetDlgItem(run.dialog, IDOK), FALSE);
      QvInjectKeyPress(VK_RETURN);
    });
    QvScriptIdle([&] {
      EXPECT_TRUE(run.commands.empty());
      EnableWindow(GetDlgItem(run.dialog, IDCANCEL), FALSE);
      QvInjectKeyPress(VK_ESCAPE);
    });
    QvScriptIdle([&] { EndDialog(run.dialog, 9); });  // reached only when Esc did nothing
    EXPECT_EQ(RunModal(Page(OkCancel()), run), IDCANCEL);
    EXPECT_EQ(run.commands, (std::vector<int>{IDCANCEL}));
    // The last step is still queued because Esc ended the dialog first. It refers to this block's
    // run, so leaving it would let a later dialog's loop run it after run is gone.
    QvClearIdleScript();
  }
  DestroyWindow(owner);
}

TEST(Dialog, TabAndArrowsMoveTheFocusInDialogOrder) {
  // The radio buttons 13 to 15 form one group: WS_GROUP on 13 opens it and WS_GROUP on 16 closes
  // it. Only 13 has a tab stop, so Tab visits the group once.
  std::vector<QvDialogItem> items = {
      Item(BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 0, 20, 10, 10, 0x80),
      Item(SS_LEFT, 0, 10, 20, 10, 11, 0x82, u"label"),                       // no tab stop
      Item(BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 20, 20, 10, 12, 0x80),  // disabled
      Item(BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 30, 20, 10, 13, 0x80),
      Item(BS_AUTORADIOBUTTON, 0, 40, 20, 10, 14, 0x80),
      Item(BS_AUTORADIOBUTTON, 0, 50, 20, 10, 15, 0x80),
      Item(BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 60, 20, 10, 16, 0x80),
  };
  DialogRun run;
  std::vector<int> focus;
  // Queues two steps, the key and then the reading of the focus, so the key is handled before the
  // focus is recorded. The key and shift are captured by value because the steps run after this
  // call has returned; focus is a test local and outlives them.
  auto press = [&](int vk, bool shift = false) {
    QvScriptIdle([&, vk, shift] {
      if (shift) QvInjectKey(VK_SHIFT, true);
      QvInjectKeyPress(vk);
      if (shift) QvInjectKey(VK_SHIFT, false);
    });
    QvScriptIdle([&] { focus.push_back(GetDlgCtrlID(GetFocus())); });
  };
  // The focus before any key, which becomes the first entry of the expected list.
  QvScriptIdle([&] { focus.push_back(GetDlgCtrlID(GetFocus())); });
  press(VK_TAB);
  press(VK_TAB);
  press(VK_TAB);  // wraps to the first
  press(VK_TAB, true);
  press(VK_TAB, true);
  press(VK_DOWN);  // arrows move inside the group and check the radio button
  press(VK_DOWN);
  press(VK_DOWN);  // and wrap inside it
  QvScriptIdle([&] {
    // The third Down wrapped from 15 to 13, so the check mark has gone round the group and come
    // back.
    EXPECT_EQ(IsDlgButtonChecked(run.dialog, 13), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(run.dialog, 14), BST_UNCHECKED);
    EndDialog(run.dialog, IDOK);
  });
  EXPECT_EQ(RunModal(Page(items), run), IDOK);
  // 10 is the starting focus. Three Tabs give 13, 16 and 10, skipping the label 11 and the
  // disabled 12; two Shift+Tabs give 16 and 13; three Downs give 14, 15 and 13.
  EXPECT_EQ(focus, (std::vector<int>{10, 13, 16, 10, 16, 13, 14, 15, 13}));
}

// What a modal dialog sees of its own showing.
std::vector<std::string> g_shown;

INT_PTR CALLBACK ShowingProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  // Taken on entry, so it tells the visibility at the time the message arrived.
  const char* state = IsWindowVisible(dlg) ? " visible" : " hidden";
  switch (message) {
    case WM_INITDIALOG:
      g_shown.push_back(std::string("init") + state);
      // Posted before the loop starts, to show that messages already waiting are handled while the
      // dialog is still hidden.
      PostMessageW(dlg, WM_APP, 0, 0);
      // The handle is captured by value because this step runs long after the WM_INITDIALOG call
      // has returned. It asks for the visibility afresh, since the state string above belongs to
      // that earlier call.
      QvScriptIdle([dlg] {
        g_shown.push_back(std::string("idle") + (IsWindowVisible(dlg) ? " visible" : " hidden"));
        EndDialog(dlg, IDOK);
        // EndDialog hides the window at once, before the modal call returns, so this reads hidden.
        g_shown.push_back(std::string("ended") + (IsWindowVisible(dlg) ? " visible" : " hidden"));
      });
      return TRUE;
    case WM_APP: g_shown.push_back(std::string("posted") + state); return TRUE;
    case WM_SHOWWINDOW: g_shown.push_back(wParam ? "show" : "hide"); return FALSE;
    default: return FALSE;
  }
}

TEST(Dialog, AModalDialogIsShownOnceItsQueueIsFirstEmpty) {
  g_shown.clear();
  std::vector<BYTE> bytes = QvWriteDialogTemplate(Page(OkCancel()));
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, ShowingProc, 0),
            IDOK);
  // Showing sends WM_SHOWWINDOW after the posted message and before the first idle step. No "hide"
  // entry is expected, although the dialog is hidden by the time EndDialog returns.
  EXPECT_EQ(g_shown, (std::vector<std::string>{"init hidden", "posted hidden", "show", "idle visible", "ended hidden"}));
}

TEST(Dialog, BadTemplatesAndModelessDialogs) {
  // An item without a class is refused (the block is larger than what is read).
  BYTE junk[64] = {0x40, 0, 0, 0, 0, 0, 0, 0, 1};
  // The modal call reports a dialog it could not create with -1, which differs from the ids
  // EndingProc ends a dialog with.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(junk), nullptr, EndingProc, 0), -1);
  DialogRun run;
  g_run = &run;
  QvDialogTemplateInfo t = Page(OkCancel());
  // No modal loop will show this dialog, so the template itself has to ask for it.
  t.style |= WS_VISIBLE;
  std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, EndingProc, 0);
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(IsWindowVisible(dlg));
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));  // WM_INITDIALOG answered TRUE
  // Without a modal loop nothing takes the key from the queue until the test pumps.
  QvInjectKeyPress(VK_TAB);
  QvPumpMessages();  // the pump passes dialog messages through IsDialogMessageW
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
  // Space clicks the button with the focus, which is Cancel after the Tab.
  QvInjectKeyPress(VK_SPACE);
  QvPumpMessages();
  EXPECT_EQ(run.commands, (std::vector<int>{IDCANCEL}));
  // A modeless dialog has no modal call to clean up after it, so the test destroys the window.
  DestroyWindow(dlg);
}

INT_PTR CALLBACK TimerProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The period in milliseconds comes from the creation parameter, 5000 in the test below.
    SetTimer(dlg, 1, static_cast<UINT>(lParam), nullptr);
    return TRUE;
  }
  // No timer callback was given to SetTimer, so lParam is 0 for this timer's messages.
  if (message == WM_TIMER && wParam == 1 && lParam == 0) {
    KillTimer(dlg, 1);
    EndDialog(dlg, 77);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK TickingProc(HWND dlg, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) SetTimer(dlg, 2, 1000, nullptr);  // never ends the dialog
  return FALSE;
}

TEST(Dialog, ModalLoopWaitsForItsTimersBeforeGivingUp) {
  QvScopedClock clock;
  std::vector<BYTE> bytes = QvWriteDialogTemplate(Page(OkCancel()));
  const auto* t = reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data());
  // Nothing scripted: the dialog ends with what its timer passes to EndDialog.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t, nullptr, TimerProc, 5000), 77);
  // One period of 5000 ms is slept and no more: the first tick already ends the dialog.
  EXPECT_EQ(clock->TotalSleptMs(), 5000u);
  // A timer that never ends the dialog is waited for only so long, then the dialog is cancelled.
  const ULONGLONG before = clock->TotalSleptMs();
  // TickingProc never calls EndDialog, so this IDCANCEL comes from the loop giving up.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t, nullptr, TickingProc, 0), IDCANCEL);
  // With a tick every 1000 ms, the loop may stop up to one period short of its patience, but must
  // not exceed it.
  EXPECT_GE(clock->TotalSleptMs() - before, QV_MODAL_TIMER_PATIENCE_MS - 1000);
  EXPECT_LE(clock->TotalSleptMs() - before, QV_MODAL_TIMER_PATIENCE_MS);
}

// What the controls of a dialog tell their parent, in order.
std::vector<std::string> g_heard;

// Logs what edits and buttons report to the dialog. The creation parameter chooses who sets the
// initial focus: a control id makes the procedure do it, and 0 leaves it to the dialog manager.
INT_PTR CALLBACK HearingProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (lParam) {
      // The procedure gives the focus itself and answers FALSE.
      SetFocus(GetDlgItem(dlg, static_cast<int>(lParam)));
      // FALSE tells the dialog manager to leave the focus where the procedure put it; TRUE would
      // make it focus its own choice.
      return FALSE;
    }
    return TRUE;
  }
  if (message == WM_COMMAND) {
    const WORD code = HIWORD(wParam);
    const std::string id = std::to_string(LOWORD(wParam));
    // These two codes come from edits. A button that takes the focus adds no such entry, so moving
    // from edit 21 to button 25 by mnemonic logs "killfocus:21" and then "click:25".
    if (code == EN_SETFOCUS) g_heard.push_back("setfocus:" + id);
    if (code == EN_KILLFOCUS) g_heard.push_back("killfocus:" + id);
    if (code == BN_CLICKED) g_heard.push_back("click:" + id);
    return TRUE;
  }
  if (message == WM_VKEYTOITEM) return 5;  // answers the dialog procedure gives without DWLP_MSGRESULT
  if (message == WM_CHARTOITEM) return 6;
  if (message == WM_QUERYDRAGICON) return 7;
  return FALSE;
}

// The order matters: each label stands right before its edit, because a static's mnemonic goes to
// the control after it. Button 26 is owner-drawn, to show that it never becomes the default.
std::vector<QvDialogItem> Form() {
  return {Item(SS_LEFT, 5, 5, 40, 10, 20, 0x82, u"&Name:"),
          Item(ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 50, 5, 80, 12, 21, 0x81),
          Item(SS_LEFT, 5, 20, 40, 10, 22, 0x82, u"&Width:"),
          Item(ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 50, 20, 80, 12, 23, 0x81),
          Item(BS_AUTOCHECKBOX | WS_TABSTOP, 5, 40, 60, 10, 24, 0x80, u"&Rotate"),
          Item(BS_PUSHBUTTON | WS_TABSTOP, 5, 60, 50, 14, 25, 0x80, u"&Browse..."),
          Item(BS_OWNERDRAW | WS_TABSTOP, 60, 60, 50, 14, 26, 0x80, u"Drawn"),
          Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 196, 50, 14, IDOK, 0x80, u"OK"),
          Item(BS_PUSHBUTTON | WS_TABSTOP, 195, 196, 50, 14, IDCANCEL, 0x80, u"Cancel")};
}

// Creates the form visible and modeless. A focusId of 0 lets the dialog manager pick the first tab
// stop, edit 21. The caller destroys the window.
HWND MakeForm(LPARAM focusId) {
  QvDialogTemplateInfo t = Page(Form());
  t.style |= WS_VISIBLE;
  std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, HearingProc,
                                    focusId);
}

// Masks the style down to the button type, so that a default push button can be told from a plain
// one whatever other flags are set.
DWORD TypeOf(HWND dlg, int id) { return static_cast<DWORD>(GetWindowLongPtrW(GetDlgItem(dlg, id), GWL_STYLE)) & BS_TYPEMASK; }

TEST(Dialog, FocusGivenInInitDialogIsTheOnlyFocusChange) {
  // Must come before the dialog is made, since the focus messages under test are sent during its
  // creation.
  g_heard.clear();
  HWND dlg = MakeForm(23);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 23));
  EXPECT_EQ(g_heard, (std::vector<std::string>{"setfocus:23"}));  // no pair for the first edit
  DestroyWindow(dlg);
}

// The control WM_INITDIALOG was offered the focus with, and the edits' lost focus and the
// buttons' clicks after it.
HWND g_offered = nullptr;
std::vector<std::string> g_commands;

INT_PTR CALLBACK OfferedProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // wParam is the control the dialog manager will focus if the answer is TRUE.
    g_offered = reinterpret_cast<HWND>(wParam);
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS)
    g_commands.push_back("killfocus:" + std::to_string(LOWORD(wParam)));
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    g_commands.push_back("click:" + std::to_string(LOWORD(wParam)));
  // Commands are logged but not acted on, so neither Enter nor Esc closes a dialog that uses this
  // procedure.
  return FALSE;
}

// Returns at most 63 characters, as the buffer keeps room for the terminating null. The buffer
// starts zeroed, so an empty text is returned when nothing is written.
std::u16string WindowText(HWND w) {
  WCHAR text[64] = {};
  GetWindowTextW(w, text, 64);
  return text;
}

HWND MakeDialog(std::vector<QvDialogItem> items) {
  QvDialogTemplateInfo t = Page(std::move(items));
  t.style |= WS_VISIBLE;
  std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  // Cleared so that a handle found afterwards must come from this dialog's WM_INITDIALOG.
  g_offered = nullptr;
  return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, OfferedProc, 0);
}

TEST(Dialog, InitialFocusGoesToTheFirstTabStopWithItsTextSelected) {
  // Modeless and modal alike, the dialog manager focuses the first tab stop, an edit, with its
  // whole text selected; without any tab stop, the first control.
  const std::vector<QvDialogItem> forms[] = {
      {Item(SS_LEFT, 5, 5, 40, 10, 20, 0x82, u"&Name:"),
       Item(ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 50, 5, 80, 12, 21, 0x81, u"Maple"),
       Item(BS_PUSHBUTTON | WS_TABSTOP, 5, 60, 50, 14, IDOK, 0x80, u"OK")},
      {Item(ES_AUTOHSCROLL | WS_BORDER, 50, 5, 80, 12, 21, 0x81, u"Maple"),
       Item(BS_PUSHBUTTON, 5, 60, 50, 14, IDOK, 0x80, u"OK")},
  };
  // Both forms must choose edit 21: in the first the label before it is no tab stop, and in the
  // second it is simply the first control.
  for (const auto& items : forms) {
    HWND dlg = MakeDialog(items);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(g_offered, GetDlgItem(dlg, 21));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 21));
    // EM_GETSEL packs the start in the low word and the end in the high word; "Maple" has five
    // characters, so a full selection is 0 to 5.
    EXPECT_EQ(SendDlgItemMessageW(dlg, 21, EM_GETSEL, 0, 0), MAKELONG(0, 5));
    DestroyWindow(dlg);

    g_offered = nullptr;
    HWND focus = nullptr;
    int focusId = 0;
    LRESULT selection = 0;
    // The answers are copied into locals because the controls are gone once the modal call
    // returns.
    QvScriptIdle([&] {
      focus = GetFocus();
      focusId = GetDlgCtrlID(focus);
      selection = SendMessageW(focus, EM_GETSEL, 0, 0);
      // OfferedProc keeps no dialog handle, so the dialog is found as the root window of the
      // focused control.
      EndDialog(GetAncestor(focus, GA_ROOT), IDOK);
    });
    std::vector<BYTE> bytes = QvWriteDialogTemplate(Page(items));
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, OfferedProc, 0),
              IDOK);
    // Rules out the comparison below passing with two null handles.
    EXPECT_NE(g_offered, nullptr);
    EXPECT_EQ(focus, g_offered);
    EXPECT_EQ(focusId, 21);
    EXPECT_EQ(selection, MAKELONG(0, 5));
  }
}

TEST(Dialog, KeyboardInterfaceMnemonicsEscAndTheDefaultButton) {
  HWND dlg = MakeForm(0);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 21));
  struct Case {
    const char* what;
    int focus;             // the control focused first
    bool alt;              // Alt held
    int key;               // the letter pressed
    int focusAfter;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"Alt+letter of a static labels the control after it", 21, true, 'W', 23, {"killfocus:21", "setfocus:23"}},
      {"Alt+letter of a push button focuses and clicks it", 21, true, 'B', 25, {"killfocus:21", "click:25"}},
      {"Alt+letter of a check box focuses and clicks it", 21, true, 'R', 24, {"killfocus:21", "click:24"}},
      {"a plain letter goes to an edit that takes characters", 21, false, 'B', 21, {}},
      {"a plain letter is a mnemonic where the focus takes none", 24, false, 'N', 21, {"setfocus:21"}},
      {"a letter no control has does nothing", 24, true, 'Q', 24, {}},
  };
  for (const Case& c : cases) {
    // With TRUE as lParam, wParam is the handle of the control to focus. The log is cleared after
    // this, so the focus changes made in setting up a case do not count.
    SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, c.focus)), TRUE);
    g_heard.clear();
    if (c.alt) QvInjectKey(VK_MENU, true);
    QvInjectKeyPress(c.key);
    if (c.alt) QvInjectKey(VK_MENU, false);
    QvPumpMessages();
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focusAfter) << c.what;
    EXPECT_EQ(g_heard, c.heard) << c.what;
  }
  // Just one case, Alt+R, clicked the box, so it was toggled once; the cases that merely focus it
  // must not have changed it.
  EXPECT_EQ(IsDlgButtonChecked(dlg, 24), BST_CHECKED);

  // The default push button follows the focus onto another push button, and back.
  EXPECT_EQ(TypeOf(dlg, IDOK), BS_DEFPUSHBUTTON);
  // The last case left the focus on the check box, so OK is still the default until this moves it.
  SetFocus(GetDlgItem(dlg, 25));
  EXPECT_EQ(TypeOf(dlg, 25), BS_DEFPUSHBUTTON);
  EXPECT_EQ(TypeOf(dlg, IDOK), BS_PUSHBUTTON);
  SetFocus(GetDlgItem(dlg, IDCANCEL));
  EXPECT_EQ(TypeOf(dlg, IDCANCEL), BS_DEFPUSHBUTTON);
  EXPECT_EQ(TypeOf(dlg, 25), BS_PUSHBUTTON);
  SetFocus(GetDlgItem(dlg, 26));  // an owner-drawn button is never the default
  EXPECT_EQ(TypeOf(dlg, 26), BS_OWNERDRAW);
  EXPECT_EQ(TypeOf(dlg, IDOK), BS_DEFPUSHBUTTON);
  SetFocus(GetDlgItem(dlg, 21));
  EXPECT_EQ(TypeOf(dlg, IDOK), BS_DEFPUSHBUTTON);
  EXPECT_EQ(TypeOf(dlg, IDCANCEL), BS_PUSHBUTTON);
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  // DM_SETDEFID makes no owner-drawn button a default push button.
  SendMessageW(dlg, DM_SETDEFID, 26, 0);
  // The request takes the default style from OK even though button 26 does not receive it.
  EXPECT_EQ(TypeOf(dlg, 26), BS_OWNERDRAW);
  EXPECT_EQ(TypeOf(dlg, IDOK), BS_PUSHBUTTON);
  SendMessageW(dlg, DM_SETDEFID, IDOK, 0);

  // DefDlgProc answers WM_VKEYTOITEM, WM_CHARTOITEM and WM_QUERYDRAGICON with the procedure's
  // own answer.
  EXPECT_EQ(SendMessageW(dlg, WM_VKEYTOITEM, 0, 0), 5);
  EXPECT_EQ(SendMessageW(dlg, WM_CHARTOITEM, 0, 0), 6);
  EXPECT_EQ(SendMessageW(dlg, WM_QUERYDRAGICON, 0, 0), 7);

  // EndDialog takes the focus from the dialog (the edit hears it) and leaves no default button.
  g_heard.clear();
  EndDialog(dlg, IDOK);
  // Edit 21 got the focus a few steps earlier and DM_SETDEFID did not move it, so this edit is the
  // one that loses it.
  EXPECT_EQ(g_heard, (std::vector<std::string>{"killfocus:21"}));
  // Zero lacks DC_HASDEFID in the high word, which means there is no default button.
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), 0);
  DestroyWindow(dlg);
}

TEST(Dialog, ADisabledControlNeverTakesTheFocus) {
  HWND dlg = MakeForm(0);
  ASSERT_TRUE(dlg);
  HWND name = GetDlgItem(dlg, 21), width = GetDlgItem(dlg, 23);
  ASSERT_EQ(GetFocus(), name);
  EnableWindow(width, FALSE);
  g_heard.clear();
  // A refused SetFocus answers null, and the focus stays on the name edit.
  EXPECT_EQ(SetFocus(width), nullptr);
  EXPECT_EQ(GetFocus(), name);
  // The dialog manager's own way of moving the focus must refuse the disabled control too.
  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(width), TRUE);
  EXPECT_EQ(GetFocus(), name);
  EXPECT_TRUE(g_heard.empty());  // the field left never heard it lost the focus
  EnableWindow(width, TRUE);
  // A successful SetFocus answers the window that had the focus before.
  EXPECT_EQ(SetFocus(width), name);
  EXPECT_EQ(GetFocus(), width);
  DestroyWindow(dlg);
}

TEST(Dialog, MultiLineEditsTakeAllKeysAndPassEnterToTheDefaultButton) {
  HWND dlg = MakeDialog({Item(ES_MULTILINE | WS_TABSTOP | WS_BORDER, 5, 5, 80, 40, 21, 0x81),
                         Item(ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP | WS_BORDER, 5, 50, 80, 40, 22, 0x81),
                         Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 196, 50, 14, IDOK, 0x80, u"OK")});
  ASSERT_TRUE(dlg);
  // What each control answers the dialog manager.
  HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // These controls get a parent of their own, so they do not join the tab order of the dialog
  // whose keys are tested below.
  auto child = [parent](LPCWSTR cls, DWORD style) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | style, 0, 0, 50, 20, parent, nullptr, nullptr, nullptr);
  };
  const struct {
    HWND control;
    LRESULT code;
  } answers[] = {
      {GetDlgItem(dlg, 21), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS},
      {child(u"Edit", ES_AUTOHSCROLL), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS},
      {child(UPDOWN_CLASSW, 0), 0},
      {child(WC_TABCONTROLW, 0), DLGC_WANTARROWS | DLGC_WANTCHARS},
  };
  // The pointer difference prints the row number when an answer is wrong.
  for (const auto& a : answers) EXPECT_EQ(SendMessageW(a.control, WM_GETDLGCODE, 0, 0), a.code) << &a - answers;
  DestroyWindow(parent);

  // Enter in the edit without ES_WANTRETURN: the focus moves to the default button, which is
  // pressed; the text is kept as it was.
  HWND plain = GetDlgItem(dlg, 21), wants = GetDlgItem(dlg, 22);
  // Empties the queue after the key. Messages that IsDialogMessageW does not take are translated
  // and dispatched as usual; without that step typed keys would not reach the edit as characters.
  auto press = [dlg](int vk) {
    QvInjectKeyPress(vk);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageW(dlg, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
  };
  SetFocus(plain);
  SetWindowTextW(plain, u"one");
  g_heard.clear();
  g_commands.clear();
  press(VK_RETURN);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
  // The edit loses the focus before the button is clicked; 1 is IDOK.
  EXPECT_EQ(g_commands, (std::vector<std::string>{"killfocus:21", "click:1"}));
  EXPECT_EQ(WindowText(plain), u"one");
  // With ES_WANTRETURN it breaks the line; Tab still moves on, Esc still cancels.
  SetFocus(wants);
  g_commands.clear();
  press(VK_RETURN);
  EXPECT_EQ(WindowText(wants), u"\r\n");
  EXPECT_EQ(GetFocus(), wants);
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
  EXPECT_EQ(WindowText(wants), u"\r\n");
  SetFocus(plain);
  g_commands.clear();
  press(VK_ESCAPE);
  // 2 is IDCANCEL, which Esc sends although this dialog has no Cancel button. No killfocus entry
  // appears, because Esc leaves the focus alone.
  EXPECT_EQ(g_commands, (std::vector<std::string>{"click:2"}));
  DestroyWindow(dlg);
}

TEST(Dialog, ButtonsMadeAfterTheDialogGetTheirDefaultBack) {
  // The template holds just an edit, so the dialog manager sees no default button while it creates
  // the dialog.
  QvDialogTemplateInfo t = Page({Item(ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 5, 5, 80, 12, 21, 0x81)});
  std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, HearingProc, 0);
  ASSERT_TRUE(dlg);
  for (int id : {40, 41})
    ASSERT_TRUE(CreateWindowExW(0, u"Button", id == 40 ? u"Save" : u"Close",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == 40 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 5,
                                20 * (id - 38), 50, 14, dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                nullptr));
  // Moving onto the plain button 41 takes the default from 40, and the dialog has to remember 40
  // to be able to give it back.
  SetFocus(GetDlgItem(dlg, 41));
  EXPECT_EQ(TypeOf(dlg, 41), BS_DEFPUSHBUTTON);
  EXPECT_EQ(TypeOf(dlg, 40), BS_PUSHBUTTON);
  // An edit cannot be the default, so the role returns to 40, the button that was created with it.
  SetFocus(GetDlgItem(dlg, 21));
  EXPECT_EQ(TypeOf(dlg, 40), BS_DEFPUSHBUTTON);
  EXPECT_EQ(TypeOf(dlg, 41), BS_PUSHBUTTON);
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELONG(40, DC_HASDEFID));
  DestroyWindow(dlg);
}

TEST(Dialog, CheckedAutomaticRadioButtonIsTheGroupsTabStop) {
  std::vector<QvDialogItem> items = {
      Item(BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 0, 20, 10, 10, 0x80),
      Item(BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 30, 20, 10, 13, 0x80),
      Item(BS_AUTORADIOBUTTON, 0, 40, 20, 10, 14, 0x80),
      Item(BS_AUTORADIOBUTTON, 0, 50, 20, 10, 15, 0x80),
      Item(BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 60, 20, 10, 16, 0x80),
  };
  QvDialogTemplateInfo t = Page(items);
  t.style |= WS_VISIBLE;
  std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, HearingProc, 0);
  ASSERT_TRUE(dlg);
  // Reads the style anew on each call, because checking a radio button moves WS_TABSTOP within its
  // group.
  auto tabStop = [dlg](int id) { return (GetWindowLongPtrW(GetDlgItem(dlg, id), GWL_STYLE) & WS_TABSTOP) != 0; };
  SendDlgItemMessageW(dlg, 15, BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 15), BST_CHECKED);
  // Button 13 had the tab stop in the template; clicking 15 moved it there.
  EXPECT_FALSE(tabStop(13));
  EXPECT_TRUE(tabStop(15));
  // Shift is held around the key, and the queue is then pumped so that the focus can be read as
  // soon as this returns.
  auto press = [](int vk, bool shift) {
    if (shift) QvInjectKey(VK_SHIFT, true);
    QvInjectKeyPress(vk);
    if (shift) QvInjectKey(VK_SHIFT, false);
    QvPumpMessages();
  };
  // Tab and Shift+Tab enter the group at its checked button.
  SetFocus(GetDlgItem(dlg, 10));
  // From 10, Tab passes 13 and 14, which have no tab stop now, and lands on 15.
  press(VK_TAB, false);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 15);
  SetFocus(GetDlgItem(dlg, 16));
  press(VK_TAB, true);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 15);
  // An arrow onto the checked button sends no second click.
  SetFocus(GetDlgItem(dlg, 14));
  g_heard.clear();
  press(VK_DOWN, false);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 15);
  EXPECT_TRUE(g_heard.empty());
  press(VK_DOWN, false);  // onto an unchecked one: it is clicked
  // Down from 15 wraps to 13, the start of the group. The single click entry checks 13, and the
  // tab stop follows it.
  EXPECT_EQ(g_heard, (std::vector<std::string>{"click:13"}));
  EXPECT_TRUE(tabStop(13));
  EXPECT_FALSE(tabStop(15));
  DestroyWindow(dlg);
}

TEST(Dialog, ButtonStylesChangeOnlyTheTypeGiven) {
  HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, u"Button", u"B", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY | BS_MULTILINE, 0, 0, 50,
                           14, parent, nullptr, nullptr, nullptr);
  // The new type replaces the type bits alone; BS_NOTIFY and BS_MULTILINE are left out of the
  // request and must survive it. FALSE asks for no redraw.
  SendMessageW(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(b, GWL_STYLE)),
            WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON | BS_NOTIFY | BS_MULTILINE);
  DestroyWindow(parent);
}

TEST(Dialog, GetDlgItemIntReadsAsThePlatformDoes) {
  HWND dlg = MakeForm(0);
  ASSERT_TRUE(dlg);
  struct Case {
    const char16_t* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  };
  // Leading blanks are skipped and reading stops at the first non-digit, so "  12abc" gives 12.
  // Unsigned "-7" wraps to 4294967296 - 7 = 4294967289 and still counts as translated. Values out
  // of range give 0 and FALSE: 2147483648 is one too many when signed, while -2147483648 just
  // fits. A sign must be followed directly by a digit, so "- 3" fails.
  const Case cases[] = {
      {u"42", FALSE, 42, TRUE},          {u"  12abc", TRUE, 12, TRUE},   {u"+7", TRUE, 7, TRUE},
      {u"-7", TRUE, static_cast<UINT>(-7), TRUE},                       {u"-7", FALSE, 4294967289u, TRUE},
      {u"4294967295", FALSE, 4294967295u, TRUE},                         {u"4294967296", FALSE, 0, FALSE},
      {u"2147483648", TRUE, 0, FALSE},   {u"-2147483648", TRUE, 0x80000000u, TRUE},
      {u"abc", TRUE, 0, FALSE},          {u"", FALSE, 0, FALSE},          {u"- 3", TRUE, 0, FALSE},
  };
  for (const Case& c : cases) {
    SetDlgItemTextW(dlg, 21, c.text);
    // Neither TRUE nor FALSE, so a call that does not write the flag is caught.
    BOOL translated = 2;
    EXPECT_EQ(GetDlgItemInt(dlg, 21, &translated, c.isSigned), c.value) << static_cast<int>(c.text[0]);
    EXPECT_EQ(translated, c.translated);
  }
  BOOL translated = 2;
  // The form has no control 999: the value is 0 and the flag is set to FALSE, as for text that is
  // no number.
  EXPECT_EQ(GetDlgItemInt(dlg, 999, &translated, TRUE), 0u);
  EXPECT_FALSE(translated);
  DestroyWindow(dlg);
}

}  // namespace

// Dialogs from in-memory templates: the template reader, dialog base units from the dialog
// font, the modal loop ended by scripted clicks and keys, and keyboard navigation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Win.h"

namespace {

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
  i.title.present = !title.empty();
  i.title.text = title;
  return i;
}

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
  HWND dialog = nullptr;
  std::vector<int> commands;
};
DialogRun* g_run = nullptr;

INT_PTR CALLBACK EndingProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    g_run->dialog = dlg;
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    g_run->commands.push_back(id);
    if (id == IDOK || id == IDCANCEL || id == 3) EndDialog(dlg, id);
    return TRUE;
  }
  return FALSE;
}

std::vector<QvDialogItem> OkCancel(DWORD okStyle = BS_DEFPUSHBUTTON) {
  return {Item(okStyle | WS_TABSTOP | WS_GROUP, 140, 196, 50, 14, IDOK, 0x80, u"OK"),
          Item(BS_PUSHBUTTON | WS_TABSTOP, 195, 196, 50, 14, IDCANCEL, 0x80, u"Cancel")};
}

INT_PTR RunModal(const QvDialogTemplateInfo& t, DialogRun& run, HWND owner = nullptr) {
  g_run = &run;
  std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  return DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner, EndingProc, 0);
}

TEST(DialogTemplate, ReadsWhatIsWrittenAndRefusesShortTemplates) {
  QvDialogTemplateInfo t = Page(OkCancel());
  t.items[1].creationData = {4, 0, 0xAA, 0xBB, 0xCC, 0xDD};
  std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  QvDialogTemplateInfo back;
  ASSERT_TRUE(QvReadDialogTemplate(bytes.data(), bytes.size(), back));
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
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
    std::string why;
    EXPECT_FALSE(QvReadDialogTemplate(cut.data(), cut.size(), back, &why)) << n;
    EXPECT_FALSE(why.empty());
  }
  // An item count that the bytes cannot hold.
  bytes[8] = 0xFF;
  bytes[9] = 0xFF;
  EXPECT_FALSE(QvReadDialogTemplate(bytes.data(), bytes.size(), back));
}

TEST(Dialog, BaseUnitsAndThePageSizeAreFixed) {
  // "MS Shell Dlg" 8 pt resolves to Liberation Sans, whose metrics are Arial's.
  DialogRun run;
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
    items.push_back(Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, 50, 14, 3, 0x80, u"Three"));
    items.push_back(Item(BS_AUTOCHECKBOX | WS_TABSTOP, 10, 30, 50, 14, 4, 0x80, u"Four"));
    DialogRun run;
    QvScriptIdle([&] {
      EXPECT_EQ(SendMessageW(run.dialog, DM_GETDEFID, 0, 0), MAKELONG(3, DC_HASDEFID));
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
    EXPECT_EQ(run.commands, (std::vector<int>{IDCANCEL}));
  }
  {
    // A disabled Cancel button is not pressed by Esc.
    DialogRun run;
    QvScriptIdle([&] {
      EnableWindow(GetDlgItem(run.dialog, IDCANCEL), FALSE);
      QvInjectKeyPress(VK_ESCAPE);
    });
    QvScriptIdle([&] {
      EXPECT_TRUE(run.commands.empty());
      EndDialog(run.dialog, 9);
    });
    EXPECT_EQ(RunModal(Page(OkCancel()), run), 9);
  }
  DestroyWindow(owner);
}

TEST(Dialog, TabAndArrowsMoveTheFocusInDialogOrder) {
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
  auto press = [&](int vk, bool shift = false) {
    QvScriptIdle([&, vk, shift] {
      if (shift) QvInjectKey(VK_SHIFT, true);
      QvInjectKeyPress(vk);
      if (shift) QvInjectKey(VK_SHIFT, false);
    });
    QvScriptIdle([&] { focus.push_back(GetDlgCtrlID(GetFocus())); });
  };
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
    EXPECT_EQ(IsDlgButtonChecked(run.dialog, 13), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(run.dialog, 14), BST_UNCHECKED);
    EndDialog(run.dialog, IDOK);
  });
  EXPECT_EQ(RunModal(Page(items), run), IDOK);
  EXPECT_EQ(focus, (std::vector<int>{10, 13, 16, 10, 16, 13, 14, 15, 13}));
}

TEST(Dialog, BadTemplatesAndModelessDialogs) {
  // An item without a class is refused (the block is larger than what is read).
  BYTE junk[64] = {0x40, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(junk), nullptr, EndingProc, 0), -1);
  DialogRun run;
  g_run = &run;
  QvDialogTemplateInfo t = Page(OkCancel());
  t.style |= WS_VISIBLE;
  std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, EndingProc, 0);
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(IsWindowVisible(dlg));
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));  // WM_INITDIALOG answered TRUE
  QvInjectKeyPress(VK_TAB);
  QvPumpMessages();  // the pump passes dialog messages through IsDialogMessageW
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
  QvInjectKeyPress(VK_SPACE);
  QvPumpMessages();
  EXPECT_EQ(run.commands, (std::vector<int>{IDCANCEL}));
  DestroyWindow(dlg);
}

}  // namespace

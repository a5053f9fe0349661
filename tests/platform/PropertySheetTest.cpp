// The layer's property sheet: the order of the sheet function's reasons, the pages' callbacks and
// notifications, OK / Apply / Cancel and their refusals, the Apply button's state, and the sheet
// driven by clicks like any window.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/base/Clock.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/TabControl.h"

namespace {

// What the sheet function and the pages hear, in order.
std::vector<std::string> g_events;
// Answers the pages give: "kill:1" -> TRUE refuses leaving page 1, "apply:0" -> PSNRET_INVALID ...
std::map<std::string, LRESULT> g_answers;
// Also the count of entries SheetFunction reads from g_templates, so it must not exceed that
// vector's size. SetUp pairs 3 with three templates, and 0 makes a sheet function that adds
// nothing.
int g_pagesToAdd = 3;
// What SheetFunction returns for PROPSHEETUI_REASON_INIT. With 1 the sheet goes on to open; with
// -1 Open fails and the pages already added are released again.
LONG g_initResult = 1;
bool g_hearDestroy = false;     // pages tell of their WM_DESTROY
DWORD g_secondPageFlags = 0;    // further flags of page 1

// A page of check boxes 100, 101, ... one under the other.
std::vector<BYTE> PageTemplate(const std::u16string& title, short cx = 200, short cy = 120, int checks = 1) {
  // Fills a template description and returns it serialized, the form pResource expects. The caller
  // must keep the bytes, since the page record carries only a pointer to them. The sizes are in
  // dialog units and are passed on unchecked, so a test can ask for absurd or negative ones.
  QvDialogTemplateInfo t;
  t.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
  t.cx = cx;
  t.cy = cy;
  t.title = title;
  t.pointSize = 8;
  t.faceName = u"MS Shell Dlg";
  QvDialogItem check;
  check.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
  check.x = 10;
  check.y = 10;
  check.cx = 80;
  check.cy = 10;
  check.id = 100;
  // The class is given as an ordinal instead of a name; 0x80 is the predefined Button class of
  // dialog templates.
  check.className.present = check.className.ordinal = true;
  check.className.id = 0x80;
  check.title.present = true;
  check.title.text = u"Option";
  // push_back copies the item, so changing it afterwards affects only the next one. With checks =
  // 2 the boxes are 100 at y 10 and 101 at y 24.
  for (int i = 0; i < checks; ++i, check.y += 14, ++check.id) t.items.push_back(check);
  return QvWriteDialogTemplate(t);
}

// Gives the first half of both the logged event and the key looked up in g_answers, so these words
// must match the strings in the tests. A code not listed becomes "other" and so shows up as a
// mismatch in the compared event string.
const char* CodeName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "set";
    case PSN_KILLACTIVE: return "kill";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_QUERYCANCEL: return "query";
    case PSN_HELP: return "help";
    default: return "other";
  }
}

// Dialog procedure shared by the pages. It logs what it hears and answers from g_answers. A dialog
// procedure's own return value only says that the message was handled, so the real answer goes
// into DWLP_MSGRESULT before returning TRUE.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_QUERYSIBLINGS) {
    const std::string name = "siblings:" + std::to_string(GetWindowLongPtrW(page, DWLP_USER));
    g_events.push_back(name + "(" + std::to_string(wParam) + "," + std::to_string(lParam) + ")");
    auto it = g_answers.find(name);
    // Zero is stored explicitly when the test set no answer, so that a result left by an earlier
    // message is not taken for this one. For PSM_QUERYSIBLINGS zero lets the query go on to the
    // next page.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, it == g_answers.end() ? 0 : it->second);
    return TRUE;
  }
  // Logged without being claimed as handled: control runs on to the final return FALSE, so default
  // handling still takes place.
  if (message == WM_DESTROY && g_hearDestroy) g_events.push_back("destroy:" + std::to_string(GetWindowLongPtrW(page, DWLP_USER)));
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    // Keeps the page number that SheetFunction put in the record's lParam. The other events take
    // their number from DWLP_USER, so a page that missed this step would report itself as page 0.
    SetWindowLongPtrW(page, DWLP_USER, record->lParam);
    g_events.push_back("init:" + std::to_string(record->lParam));
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    const auto* n = reinterpret_cast<const PSHNOTIFY*>(lParam);
    const std::string name = std::string(CodeName(n->hdr.code)) + ":" + std::to_string(GetWindowLongPtrW(page, DWLP_USER));
    // The "(ok)" mark, from a non-zero lParam of PSN_APPLY, tells OK from Apply. It goes into the
    // event only and not into the lookup key, so an answer for "apply:0" serves both buttons.
    g_events.push_back(n->hdr.code == PSN_APPLY ? name + (n->lParam ? "(ok)" : "") : name);
    auto it = g_answers.find(name);
    SetWindowLongPtrW(page, DWLP_MSGRESULT, it == g_answers.end() ? 0 : it->second);
    return TRUE;
  }
  return FALSE;
}

// Logs the life of a page record apart from that of its window: addref when the page is added,
// create just before its window is made, release when the record is given up. A page that is never
// shown therefore has addref and release but no create.
UINT CALLBACK PageCallback(HWND, UINT message, PROPSHEETPAGEW* record) {
  g_events.push_back(std::string(message == PSPCB_CREATE    ? "create:"
                                 : message == PSPCB_RELEASE ? "release:"
                                 : message == PSPCB_ADDREF  ? "addref:"
                                                            : "cb:") +
                     std::to_string(record->lParam));
  // A non-zero answer to PSPCB_CREATE lets the page be created; zero would prevent it.
  return 1;
}

// Owns the template bytes that SheetFunction points pResource at. Tests that want other templates
// replace them before the sheet opens, because replacing an entry frees the bytes an added page
// was given.
std::vector<std::vector<BYTE>> g_templates;
// The parent count named by pcRefParent under PSP_USEREFPARENT. It stands at 3 while three pages
// are held and must be back at 0 once they are released.
UINT g_refCount = 0;

// The sheet function under test conditions: INIT adds the pages through the callback in info, and
// every reason is logged. DESTROY logs the stored UserData and its lParam, which is 1 after OK and
// 0 after a cancel, so "DESTROY:42:1" means the user data survived and the sheet ended with OK.
LONG SheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_events.push_back("INIT");
      EXPECT_EQ(lParam, info->lParamInit);
      for (int i = 0; i < g_pagesToAdd; ++i) {
        // The title lives on the stack: the sheet keeps its own copy.
        std::u16string title = u"Page " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof(psp);
        // Only page 1 takes the extra flags. They are read here, during INIT, so a test must set
        // g_secondPageFlags before opening the sheet.
        psp.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE | PSP_USECALLBACK | PSP_USEREFPARENT | (i == 1 ? g_secondPageFlags : 0);
        psp.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(g_templates[static_cast<size_t>(i)].data());
        psp.pszTitle = title.c_str();
        psp.pfnDlgProc = PageProc;
        // This index is the number that appears after the colon in the events of both PageProc and
        // PageCallback.
        psp.lParam = i;
        psp.pfnCallback = PageCallback;
        psp.pcRefParent = &g_refCount;
        EXPECT_NE(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&psp), 0), 0);
        // Overwrites the characters in place with the same length, so a sheet that had kept the
        // pointer would show a row of x instead of "Page B".
        title.assign(title.size(), u'x');
      }
      // Set once here and expected back at DESTROY, which proves that the sheet carries the field
      // from one call to the next.
      info->UserData = 42;
      return g_initResult;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: g_events.push_back("HEADER"); return 1;
    case PROPSHEETUI_REASON_DESTROY:
      g_events.push_back("DESTROY:" + std::to_string(info->UserData) + ":" + std::to_string(lParam));
      return 1;
    default: g_events.push_back("reason:" + std::to_string(info->Reason)); return 1;
  }
}

std::u16string TextOf(HWND window) {
  WCHAR text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

// Joins the events with blanks and empties the log, so each comparison covers only what happened
// since the previous call. A call whose result is ignored discards the events of the setup steps.
std::string Events() {
  std::string s;
  for (const std::string& e : g_events) s += (s.empty() ? "" : " ") + e;
  g_events.clear();
  return s;
}

class PropertySheet : public ::testing::Test {
 protected:
  // The globals outlive a test, so they are all put back here. Clearing the log also drops what a
  // sheet still open at the end of the previous test logged while it was being destroyed.
  void SetUp() override {
    g_events.clear();
    g_answers.clear();
    g_pagesToAdd = 3;
    g_initResult = 1;
    g_refCount = 0;
    g_hearDestroy = false;
    g_secondPageFlags = 0;
    g_templates = {PageTemplate(u"A"), PageTemplate(u"B"), PageTemplate(u"C")};
  }
  // Removes idle steps that never ran, such as the failure step left over by the Esc test, so that
  // they cannot run in a later test's modal loop.
  void TearDown() override { QvClearIdleScript(); }
  int header = 7;
  // Constructed but not opened: the sheet function first runs when a test calls Open or DoModal.
  // The address of header is the value the INIT check compares with lParamInit.
  QvPropertySheet sheet{&SheetFunction, reinterpret_cast<LPARAM>(&header), nullptr, u"Sheet"};
};

TEST_F(PropertySheet, ReasonsPagesAndNotificationsComeInThePlatformsOrder) {
  ASSERT_TRUE(sheet.Open());
  // All the pages are added before the header is asked for, and only the first page gets a window.
  EXPECT_EQ(Events(), "INIT addref:0 addref:1 addref:2 HEADER create:0 init:0 set:0");
  EXPECT_EQ(g_refCount, 3u);
  EXPECT_EQ(sheet.PageCount(), 3);
  EXPECT_EQ(sheet.PageTitle(1), u"Page B");
  EXPECT_EQ(sheet.PageWindow(1), nullptr);  // made when first shown
  EXPECT_TRUE(IsWindowVisible(sheet.PageWindow(0)));
  EXPECT_EQ(GetParent(sheet.PageWindow(0)), sheet.Window());
  EXPECT_TRUE(GetWindowLongPtrW(sheet.PageWindow(0), GWL_STYLE) & WS_CHILD);

  ASSERT_TRUE(sheet.SelectPage(1));
  // The old page is asked before the new one is created, so a refusal costs no window.
  EXPECT_EQ(Events(), "kill:0 create:1 init:1 set:1");
  EXPECT_FALSE(IsWindowVisible(sheet.PageWindow(0)));
  EXPECT_TRUE(IsWindowVisible(sheet.PageWindow(1)));
  ASSERT_TRUE(sheet.SelectPage(0));
  EXPECT_EQ(Events(), "kill:1 set:0");  // made once

  // OK: the current page leaves, every page with a window applies, then the pages are released
  // before the function hears DESTROY.
  ASSERT_TRUE(sheet.PressOK());
  // Page 2 was never shown: it has no window and hears no apply, yet its record is still released.
  EXPECT_EQ(Events(), "kill:0 apply:0(ok) apply:1(ok) release:0 release:1 release:2 DESTROY:42:1");
  EXPECT_FALSE(sheet.IsOpen());
  EXPECT_EQ(sheet.CloseResult(), IDOK);
  EXPECT_EQ(g_refCount, 0u);
}

TEST_F(PropertySheet, EachPageGoesAndIsReleasedBeforeTheNextPagesWindowGoes) {
  g_hearDestroy = true;
  ASSERT_TRUE(sheet.Open(0));
  ASSERT_TRUE(sheet.SelectPage(2));
  Events();
  ASSERT_TRUE(sheet.PressCancel());
  // Page 1 has no window, so its release follows page 0's directly, with no destroy of its own.
  // Windows and records go page by page, not all windows first.
  EXPECT_EQ(Events(), "query:2 reset:0 reset:2 destroy:0 release:0 release:1 destroy:2 release:2 DESTROY:42:0");
  // OK the same.
  QvPropertySheet second{&SheetFunction, reinterpret_cast<LPARAM>(&header), nullptr, u"Sheet"};
  ASSERT_TRUE(second.Open(0));
  ASSERT_TRUE(second.SelectPage(1));
  Events();
  ASSERT_TRUE(second.PressOK());
  EXPECT_EQ(Events(), "kill:1 apply:0(ok) apply:1(ok) destroy:0 release:0 destroy:1 release:1 release:2 DESTROY:42:1");
}

TEST_F(PropertySheet, TheHelpButtonIsThereHiddenUnlessAPageAsksForHelp) {
  ASSERT_TRUE(sheet.Open());
  HWND help = GetDlgItem(sheet.Window(), IDHELP);
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(IsWindowVisible(help));
  RECT ok{}, apply{};
  GetWindowRect(GetDlgItem(sheet.Window(), IDOK), &ok);
  GetWindowRect(GetDlgItem(sheet.Window(), IDC_PSHEET_APPLYNOW), &apply);
  RECT client{};
  GetClientRect(sheet.Window(), &client);
  // The button rectangles are in screen coordinates, so the client area's right edge has to be
  // converted before they can be compared.
  POINT right{client.right, 0};
  ClientToScreen(sheet.Window(), &right);
  EXPECT_GT(apply.left, ok.left);
  // The gap to the right edge must be smaller than the button's own width.
  EXPECT_LT(right.x - apply.right, apply.right - apply.left);  // Apply stands at the right
  ASSERT_TRUE(sheet.PressCancel());

  g_secondPageFlags = PSP_HASHELP;
  QvPropertySheet asking{&SheetFunction, reinterpret_cast<LPARAM>(&header), nullptr, u"Sheet"};
  // Opened on page 1, the one with PSP_HASHELP, because the current page is the one that receives
  // PSN_HELP.
  ASSERT_TRUE(asking.Open(1));
  help = GetDlgItem(asking.Window(), IDHELP);
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(IsWindowVisible(help));
  Events();
  QvInjectClick(help);
  QvPumpMessages();
  EXPECT_EQ(Events(), "help:1");
  ASSERT_TRUE(asking.PressCancel());
}

TEST_F(PropertySheet, ApplyKeepsTheSheetAndCancelResetsTheShownPages) {
  ASSERT_TRUE(sheet.Open(1));
  Events();
  EXPECT_FALSE(sheet.IsApplyEnabled());
  // The message names the page that changed by its window in wParam; PSM_UNCHANGED takes the same
  // page's mark back.
  SendMessageW(sheet.Window(), PSM_CHANGED, reinterpret_cast<WPARAM>(sheet.PageWindow(1)), 0);
  EXPECT_TRUE(sheet.IsApplyEnabled());
  SendMessageW(sheet.Window(), PSM_UNCHANGED, reinterpret_cast<WPARAM>(sheet.PageWindow(1)), 0);
  EXPECT_FALSE(sheet.IsApplyEnabled());
  SendMessageW(sheet.Window(), PSM_CHANGED, reinterpret_cast<WPARAM>(sheet.PageWindow(1)), 0);
  ASSERT_TRUE(sheet.PressApply());
  EXPECT_EQ(Events(), "kill:1 apply:1 set:1");  // the current page is active again after Apply
  EXPECT_TRUE(sheet.IsOpen());
  EXPECT_FALSE(sheet.IsApplyEnabled());
  ASSERT_TRUE(sheet.PressCancel());
  // An earlier Apply does not alter the ending: a sheet closed by Cancel still gives DESTROY a 0.
  // Page 0 was never shown, so it is neither applied nor reset.
  EXPECT_EQ(Events(), "query:1 reset:1 release:0 release:1 release:2 DESTROY:42:0");
  EXPECT_EQ(sheet.CloseResult(), IDCANCEL);
}

TEST_F(PropertySheet, PagesThatRefuseKeepTheSheetAsItIs) {
  ASSERT_TRUE(sheet.Open());
  ASSERT_TRUE(sheet.SelectPage(1));
  Events();
  g_answers["kill:1"] = TRUE;
  EXPECT_FALSE(sheet.SelectPage(2));
  EXPECT_EQ(sheet.CurrentPage(), 1);
  EXPECT_FALSE(sheet.PressOK());
  // One kill:1 comes from SelectPage and one from PressOK. The refusal stops OK before any page
  // hears apply.
  EXPECT_EQ(Events(), "kill:1 kill:1");
  g_answers.clear();
  g_answers["apply:0"] = PSNRET_INVALID;  // the page that refuses becomes current
  EXPECT_FALSE(sheet.PressOK());
  // Page 1 agreed to be left, then page 0 refused. Applying stops there, so there is no apply:1,
  // and page 0 is activated so that the user sees what it objects to.
  EXPECT_EQ(Events(), "kill:1 apply:0(ok) set:0");
  EXPECT_TRUE(sheet.IsOpen());
  EXPECT_EQ(sheet.CurrentPage(), 0);
  g_answers.clear();
  g_answers["query:0"] = TRUE;
  EXPECT_FALSE(sheet.PressCancel());
  EXPECT_TRUE(sheet.IsOpen());
  g_answers.clear();
  // A sheet still open when it goes is cancelled.
}

TEST_F(PropertySheet, AHugeOrNegativePageTemplateGivesABoundedSheet) {
  // The sheet takes the largest page; a template's size is bounded so that no window (and no
  // surface behind it) of thousands of dialog units is made.
  g_templates = {PageTemplate(u"A", 32767, 32767), PageTemplate(u"B", -5, -5), PageTemplate(u"C")};
  ASSERT_TRUE(sheet.Open());
  RECT page{};
  GetClientRect(sheet.PageWindow(0), &page);
  // The limit is 1024 dialog units each way. MapDialogRect turns it into pixels for the sheet's
  // font, the unit in which the page's client area is measured.
  RECT bound{0, 0, 1024, 1024};
  MapDialogRect(sheet.Window(), &bound);
  EXPECT_GT(page.right, 0);
  EXPECT_LE(page.right, bound.right);
  EXPECT_LE(page.bottom, bound.bottom);
  // The page with the negative size must still open; it must not fail or upset the sheet.
  ASSERT_TRUE(sheet.SelectPage(1));
  ASSERT_TRUE(sheet.PressCancel());
}

TEST_F(PropertySheet, AFailedInitLeavesNoSheetAndNoDestroy) {
  g_initResult = -1;
  // Clears any older error, so that the value checked below must come from Open.
  SetLastError(0);
  EXPECT_FALSE(sheet.Open());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
  // The pages had already been added when INIT failed, so each is released. The sheet function
  // hears neither HEADER nor DESTROY.
  EXPECT_EQ(Events(), "INIT addref:0 addref:1 addref:2 release:0 release:1 release:2");
  EXPECT_EQ(g_refCount, 0u);
  EXPECT_EQ(sheet.Window(), nullptr);
}

TEST_F(PropertySheet, WithoutPagesTheSheetDoesNotOpenButHearsDestroy) {
  g_pagesToAdd = 0;
  EXPECT_FALSE(sheet.Open());
  // Here INIT itself succeeded, so unlike after a failed INIT the function hears DESTROY and can
  // free what it set up; the 0 says that nothing was accepted.
  EXPECT_EQ(Events(), "INIT HEADER DESTROY:42:0");
}

TEST_F(PropertySheet, RecordsTheSheetCannotUseAreRefused) {
  g_pagesToAdd = 0;
  struct SProbe {
    DWORD size;
    bool withTemplate;
    LONG_PTR expected;
  };
  // Static, like the probes, because the lambda must convert to a plain function pointer and so
  // cannot capture. It is cleared because a static would keep its contents if the test ran again
  // in the same process.
  static std::vector<LONG_PTR> results;
  results.clear();
  static const SProbe probes[] = {{sizeof(PROPSHEETPAGEW), true, 1}, {PROPSHEETPAGEW_V1_SIZE, true, 2},
                                  {PROPSHEETPAGEW_V1_SIZE - 8, true, 0}, {sizeof(PROPSHEETPAGEW), false, 0},
                                  {5000, true, 0}};
  QvPropertySheet probe(
      [](PROPSHEETUI_INFO* info, LPARAM) -> LONG {
        if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
        for (const SProbe& p : probes) {
          // The buffer is as large as the size the record claims, so 5000 is refused for its value
          // and not for unreadable memory. It is never smaller than the full structure, which the
          // copy below needs for the shorter sizes.
          std::vector<BYTE> bytes(std::max<size_t>(p.size, sizeof(PROPSHEETPAGEW)));
          PROPSHEETPAGEW psp{};
          psp.dwSize = p.size;
          psp.dwFlags = PSP_DLGINDIRECT;
          psp.pResource = p.withTemplate ? reinterpret_cast<LPCDLGTEMPLATEW>(g_templates[0].data()) : nullptr;
          psp.pfnDlgProc = PageProc;
          std::memcpy(bytes.data(), &psp, sizeof(psp));
          results.push_back(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                  reinterpret_cast<LPARAM>(bytes.data()), 0));
        }
        // A null sheet handle must be refused as well, which gives the sixth result, 0.
        results.push_back(info->pfnComPropSheet(nullptr, CPSFUNC_ADD_PROPSHEETPAGEW, 0, 0));
        results.push_back(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0));
        return 1;
      },
      0, nullptr, u"Probe");
  ASSERT_TRUE(probe.Open());
  // The two usable records give 1 and 2, the three unusable ones and the null handle give 0, and
  // the page count of 2 shows that refused records leave nothing behind.
  EXPECT_EQ(results, (std::vector<LONG_PTR>{1, 2, 0, 0, 0, 0, 2}));
  ASSERT_TRUE(probe.PressCancel());
}

TEST_F(PropertySheet, ClicksOnTabsAndButtonsDriveIt) {
  ASSERT_TRUE(sheet.Open());
  HWND tab = GetDlgItem(sheet.Window(), IDC_PSHEET_TABCONTROL);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  WCHAR text[32] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 32;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 2, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(text), u"Page C");
  Events();

  // A click on the third tab.
  RECT r{};
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)));
  // The tab's rectangle is relative to the tab control, while injected mouse input takes screen
  // coordinates. The middle is used to stay clear of the tab's edges.
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tab, &p);
  QvInjectMouse(WM_LBUTTONDOWN, p);
  QvInjectMouse(WM_LBUTTONUP, p);
  QvPumpMessages();
  EXPECT_EQ(Events(), "kill:0 create:2 init:2 set:2");
  EXPECT_EQ(sheet.CurrentPage(), 2);
  EXPECT_EQ(SendMessageW(sheet.Window(), PSM_GETCURRENTPAGEHWND, 0, 0), reinterpret_cast<LRESULT>(sheet.PageWindow(2)));

  // A page that refuses to be left keeps its tab.
  g_answers["kill:2"] = TRUE;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
  p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tab, &p);
  QvInjectMouse(WM_LBUTTONDOWN, p);
  QvInjectMouse(WM_LBUTTONUP, p);
  QvPumpMessages();
  EXPECT_EQ(sheet.CurrentPage(), 2);
  // The tab row must agree with the sheet: after the refusal its selection is on tab 2 again, not
  // on the tab that was clicked.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  g_answers.clear();
  Events();

  // The page's check box clicked, the page tells the sheet, Apply becomes clickable.
  HWND check = GetDlgItem(sheet.PageWindow(2), 100);
  QvInjectClick(check);
  QvPumpMessages();
  EXPECT_EQ(IsDlgButtonChecked(sheet.PageWindow(2), 100), BST_CHECKED);
  // PageProc does not react to the check box, so the test reports the change in the page's place.
  // Without it Apply would stay disabled and the click below would do nothing.
  SendMessageW(sheet.Window(), PSM_CHANGED, reinterpret_cast<WPARAM>(sheet.PageWindow(2)), 0);
  HWND apply = GetDlgItem(sheet.Window(), IDC_PSHEET_APPLYNOW);
  QvInjectClick(apply);
  QvPumpMessages();
  EXPECT_EQ(Events(), "kill:2 apply:0 apply:2 set:2");
  QvInjectClick(GetDlgItem(sheet.Window(), IDOK));
  QvPumpMessages();
  EXPECT_FALSE(sheet.IsOpen());
  EXPECT_EQ(sheet.CloseResult(), IDOK);
}

TEST_F(PropertySheet, ModalSheetRunsTheUsersScriptAndEndsCancelledWhenNobodyIsLeft) {
  // The step is queued beforehand because DoModal does not return until the sheet ends. The loop
  // runs it when idle; with no step left and nothing to wait for, it cancels the sheet, hence the
  // query and resets below.
  QvScriptIdle([this] { sheet.SelectPage(1); });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(Events(), "INIT addref:0 addref:1 addref:2 HEADER create:0 init:0 set:0 kill:0 create:1 init:1 set:1 query:1 reset:0 reset:1 release:0 "
                      "release:1 release:2 DESTROY:42:0");

  QvPropertySheet second(&SheetFunction, 0, nullptr, u"Sheet");
  QvScriptIdle([&second] { QvInjectClick(GetDlgItem(second.Window(), IDOK)); });
  EXPECT_EQ(second.DoModal(2), IDOK);
  EXPECT_EQ(Events(), "INIT addref:0 addref:1 addref:2 HEADER create:2 init:2 set:2 kill:2 apply:2(ok) release:0 release:1 release:2 DESTROY:42:1");
}

TEST_F(PropertySheet, AnswersThePagesAndProgramsSheetMessages) {
  ASSERT_TRUE(sheet.Open());
  ASSERT_TRUE(sheet.SelectPage(2));
  HWND w = sheet.Window();
  // The sheet's first focus was the page's first tab stop, not the tab row.
  Events();
  // PSM_QUERYSIBLINGS: every page that has a window, in order, until one answers non-zero.
  EXPECT_EQ(SendMessageW(w, PSM_QUERYSIBLINGS, 5, 6), 0);
  // Page 1 was skipped because it has no window yet.
  EXPECT_EQ(Events(), "siblings:0(5,6) siblings:2(5,6)");
  g_answers["siblings:0"] = 9;
  EXPECT_EQ(SendMessageW(w, PSM_QUERYSIBLINGS, 1, 2), 9);
  // Page 0 answered 9, so page 2 was not asked.
  EXPECT_EQ(Events(), "siblings:0(1,2)");
  g_answers.clear();

  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(w, PSM_GETTABCONTROL, 0, 0)), GetDlgItem(w, IDC_PSHEET_TABCONTROL));
  EXPECT_EQ(SendMessageW(w, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(sheet.PageWindow(2)), 0), 2);
  // The sheet's own window is not a page, so it has no index.
  EXPECT_EQ(SendMessageW(w, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(w), 0), -1);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(w, PSM_INDEXTOHWND, 0, 0)), sheet.PageWindow(0));
  EXPECT_EQ(SendMessageW(w, PSM_INDEXTOHWND, 1, 0), 0);  // never shown
  EXPECT_EQ(SendMessageW(w, PSM_INDEXTOHWND, 7, 0), 0);

  SendMessageW(w, PSM_SETTITLEW, 0, reinterpret_cast<LPARAM>(u"Label printer"));
  EXPECT_EQ(TextOf(w), u"Label printer");
  SendMessageW(w, PSM_SETTITLEW, PSH_PROPTITLE, reinterpret_cast<LPARAM>(u"Label printer"));
  // PSH_PROPTITLE makes the sheet add its own word to the given text.
  EXPECT_EQ(TextOf(w), u"Label printer Properties");

  // PSM_APPLY applies as Apply does, and answers whether every page took it.
  EXPECT_EQ(SendMessageW(w, PSM_APPLY, 0, 0), TRUE);
  EXPECT_EQ(Events(), "kill:2 apply:0 apply:2 set:2");
  // One refusing page is enough to turn the answer to FALSE.
  g_answers["apply:0"] = PSNRET_INVALID_NOCHANGEPAGE;
  EXPECT_EQ(SendMessageW(w, PSM_APPLY, 0, 0), FALSE);
  g_answers.clear();
  Events();

  SendMessageW(w, PSM_CANCELTOCLOSE, 0, 0);
  EXPECT_EQ(TextOf(GetDlgItem(w, IDOK)), u"Close");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDCANCEL)));
  // With Cancel disabled, the button now labelled Close still ends the sheet as OK.
  ASSERT_TRUE(sheet.PressOK());
}

TEST_F(PropertySheet, FirstFocusIsThePagesFirstTabStop) {
  ASSERT_TRUE(sheet.Open());
  EXPECT_EQ(GetFocus(), GetDlgItem(sheet.PageWindow(0), 100));
  ASSERT_TRUE(sheet.PressCancel());
}

TEST_F(PropertySheet, ModalSheetTakesTheKeyboardInItsOwnLoop) {
  // Tab walks the page's controls, Ctrl+Tab and Ctrl+Shift+Tab turn the pages, Esc cancels:
  // keys the user presses while the sheet's own loop runs.
  g_templates[0] = PageTemplate(u"A", 200, 120, 2);
  static QvPropertySheet* s_sheet = nullptr;
  s_sheet = &sheet;
  auto focusIs = [](int page, int id) { return GetFocus() && GetFocus() == GetDlgItem(s_sheet->PageWindow(page), id); };
  // The modifiers go down before Tab and come up after it, so that they are held when the loop
  // sees Tab. Releasing them matters too, or the next key would still count as Ctrl+Tab.
  auto ctrlTab = [](bool shift) {
    QvInjectKey(VK_CONTROL, true);
    if (shift) QvInjectKey(VK_SHIFT, true);
    QvInjectKeyPress(VK_TAB);
    if (shift) QvInjectKey(VK_SHIFT, false);
    QvInjectKey(VK_CONTROL, false);
  };
  QvScriptIdle([&] {
    EXPECT_TRUE(focusIs(0, 100));
    QvInjectKeyPress(VK_TAB);
  });
  QvScriptIdle([&] {
    EXPECT_TRUE(focusIs(0, 101));
    ctrlTab(false);
  });
  QvScriptIdle([&] {
    EXPECT_EQ(s_sheet->CurrentPage(), 1);
    EXPECT_TRUE(focusIs(1, 100));
    // Two steps back from page 1: the first reaches page 0 and the second wraps round to page 2.
    ctrlTab(true);
    ctrlTab(true);
  });
  QvScriptIdle([&] {
    EXPECT_EQ(s_sheet->CurrentPage(), 2);  // back past the first page to the last
    Events();
    QvInjectKeyPress(VK_ESCAPE);
  });
  // An idle step after Esc would mean the sheet stayed open (and would cancel it anyway).
  QvScriptIdle([] { ADD_FAILURE() << "Esc did not end the sheet"; });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  // The one action left is the failure step above, which proves that Esc ended the loop before it
  // went idle again.
  EXPECT_EQ(QvPendingIdleActions(), 1u);
  EXPECT_EQ(Events(), "query:2 reset:0 reset:1 reset:2 release:0 release:1 release:2 DESTROY:42:0");
}

TEST_F(PropertySheet, ModalSheetWaitsForATimerThatEndsIt) {
  // Nothing scripted but a timer set on the sheet: the loop waits for it on the layer's clock
  // instead of cancelling.
  QvScopedClock clock;
  // Static so that the timer procedure, a plain function pointer that cannot capture, can reach
  // the sheet.
  static QvPropertySheet* s_sheet = nullptr;
  s_sheet = &sheet;
  QvScriptIdle([] {
    SetTimer(s_sheet->Window(), 5, 2000, [](HWND window, UINT, UINT_PTR id, DWORD) {
      // A timer repeats until it is killed, and this must come before PressOK, which closes the
      // window that owns it.
      KillTimer(window, id);
      s_sheet->PressOK();
    });
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // IDOK alone shows that the timer fired; the slept time shows that the loop waited out the full
  // 2000 ms on the clock and did not fire it early.
  EXPECT_GE(clock->TotalSleptMs(), 2000u);
}

}  // namespace

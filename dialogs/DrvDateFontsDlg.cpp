// The date-font dialogs.
#include "dialogs/DrvDateFontsDlg.h"

#include <climits>

#include "driver/Dev.h"
#include "driver/PrnProp.h"
#include "resources/ResourceIds.h"
#include "spool/PrinterDate.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"
#include "util/MulString.h"

// Lets the user keep a list of date fonts and edit one of them against a live sample of what the
// printer would print. The edit dialog works on its own record: the name, offset and unit are
// bound straight to it, while the format comes either from a list row, copied into the record at
// once, or from a separately kept custom text that OnOK copies in after checking it. bCustomFormat
// says which of the two counts. Each LoadControls is meant to pass through OnBeforeLoad, which
// renews the preview, and OnAfterLoad, which renews the offset range and the enabled controls.
IMPLEMENT_DYNAMIC(CDrvAddEditDateFontDlg, CDrvDialog)
IMPLEMENT_DYNAMIC(CDrvDateFontsDlg, CDrvObjectListDlg)

namespace {

using namespace drvlayout;

// The ids are matched by position to the members of SDrvObjectListIds, so their order matters. The
// caption and the list share one help id.
const SDrvObjectListIds kIds{IDS_DATES_TITLE,  IDC_DATES_CAPTION, IDS_DATES_CAPTION, IDH_DATES_LIST, IDC_DATES_LIST,
                             IDH_DATES_LIST,   IDC_DATES_ADD,     IDH_DATES_ADD,     IDC_DATES_DELETE, IDH_DATES_DELETE,
                             IDC_DATES_EDIT,   IDH_DATES_EDIT,    IDS_DATE_NEW_NAME};

// A date token: the number the device is asked about and the text that goes into a format.
struct SToken {
  int kind;
  const char16_t* text;
};
// FillTokens offers these in this order, leaving out the kinds the device does not support. The
// number must stay with its text, since support is asked by number but the text is what gets
// inserted.
const SToken kTokens[] = {{1, u"y"},     {2, u"yy"},   {3, u"yyyy"},  {4, u"m"},     {5, u"mm"},
                          {6, u"mmm"},   {7, u"mmmm"}, {8, u"w"},     {9, u"ww"},    {10, u"d"},
                          {11, u"dd"},   {12, u"ddd"}, {13, u"dddd"}, {14, u"ddddd"}, {15, u"j"},
                          {16, u"jj"},   {17, u"h"},   {18, u"hh"},   {19, u"hhh"},  {20, u"hhhh"},
                          {21, u"am|pm"}, {22, u"n"},  {23, u"nn"},   {24, u"s"},    {25, u"ss"}};

// Prints the current moment through the device's own date language, so samples look as they would
// on the printer. The clock is read on each call. The format and token lists pass amount 0 and
// unit 0; the preview passes the record's offset.
CStringW Formatted(CDev* device, LPCWSTR format, int amount, int unit) {
  CPrinterDate date(device);
  CStringW out;
  date.Format(out, CTime::GetCurrentTime(), format, amount, unit);
  return out;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDrvAddEditDateFontDlg, CDrvDialog)
  ON_CONTROL(LBN_SELCHANGE, IDC_DATE_FORMATS, OnFormatSelected)
  ON_CONTROL(CBN_SELCHANGE, IDC_DATE_TOKENS, OnTokenSelected)
  ON_MESSAGE(WM_DRV_TOKENINSERTED, OnTokenInserted)
END_MESSAGE_MAP()

CDrvAddEditDateFontDlg::CDrvAddEditDateFontDlg(CDev* device, CPrnDateFonts* fonts, BOOL add, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(270, 250), add ? IDS_DATE_ADD_TITLE : IDS_DATE_EDIT_TITLE, parent),
      pFonts(fonts),
      bAdd(add) {}

// PREV, NEXT and NEXT2 place a control against its neighbours in the array, so the order of the
// entries is part of the layout. The custom label, for example, takes its left and right edges
// from the custom edit two entries further on. Moving or inserting an entry means checking the
// ones around it.
BOOL CDrvAddEditDateFontDlg::CreateControls() {
  SPrnDateFont& r = record;
  for (CWnd* w : {static_cast<CWnd*>(&nameLabel), static_cast<CWnd*>(&nameEdit), static_cast<CWnd*>(&formatLabel),
                  static_cast<CWnd*>(&formatList), static_cast<CWnd*>(&customLabel), static_cast<CWnd*>(&tokenLabel),
                  static_cast<CWnd*>(&customEdit), static_cast<CWnd*>(&tokenCombo), static_cast<CWnd*>(&offsetLabel),
                  static_cast<CWnd*>(&unitLabel), static_cast<CWnd*>(&offsetEdit), static_cast<CWnd*>(&unitCombo),
                  static_cast<CWnd*>(&previewGroup), static_cast<CWnd*>(&preview), static_cast<CWnd*>(&cancelButton),
                  static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  // The name, offset and unit are bound to the record itself, the custom edit and the preview to
  // the dialog's own strings. The format list has no binding: OnFormatSelected and SelectFormatRow
  // carry its value.
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&nameLabel).Style(kLabelStyle).Id(IDC_DATE_NAME_LABEL).Text(IDS_DATE_NAME_LABEL)
          .Help(IDH_FONT_NAME).Left(P, L, 7).Top(P, T, 7).Right(PM, 0, 400).Bottom(S, T, 10),
      SCtlCreateDat::Of(&nameEdit).Bound(CCtlVal(r.szName, 32)).Style(kEditStyle).Id(IDC_DATE_NAME).Help(IDH_FONT_NAME)
          .Left(PREV, R, 7).Top(PREV, T, 0).Right(P, R, -7).Bottom(S, T, 12),
      SCtlCreateDat::Of(&formatLabel).Style(kLabelStyle).Id(IDC_DATE_FORMAT_LABEL).Text(IDS_DATE_FORMAT_LABEL)
          .Help(IDH_DATES_LIST).Left(P, L, 7).Top(PREV, B, 7).Right(P, R, -7).Bottom(S, T, 10),
      SCtlCreateDat::Of(&formatList).Style(kDateFormatListStyle).Id(IDC_DATE_FORMATS)
          .Left(P, L, 7).Top(PREV, B, 2).Right(P, R, -7).Bottom(NEXT, T, -7),
      SCtlCreateDat::Of(&customLabel).Style(kLabelStyle).Id(IDC_DATE_CUSTOM_LABEL).Text(IDS_DATE_CUSTOM_LABEL)
          .Left(NEXT2, L, 0).Top(S, B, -10).Right(NEXT2, R, 0).Bottom(NEXT2, T, -2),
      SCtlCreateDat::Of(&tokenLabel).Style(kLabelStyle).Id(IDC_DATE_TOKEN_LABEL).Text(IDS_DATE_INSERT_LABEL)
          .Left(NEXT2, L, 0).Top(S, B, -10).Right(NEXT2, R, 0).Bottom(NEXT2, T, -2),
      SCtlCreateDat::Of(&customEdit).Bound(CCtlVal(&strCustomFormat)).Style(kEditStyle).Id(IDC_DATE_CUSTOM)
          .Left(P, L, 7).Top(NEXT, T, 0).Right(S, L, 120).Bottom(S, T, 12),
      SCtlCreateDat::Of(&tokenCombo).Style(kOwnerDrawDropListStyle).Id(IDC_DATE_TOKENS)
          .Left(PREV, R, 7).Top(S, B, -12).Right(P, R, -7).Bottom(NEXT, T, -7),
      SCtlCreateDat::Of(&offsetLabel).Style(kLabelStyle).Id(IDC_DATE_OFFSET_LABEL).Text(IDS_DATE_OFFSET_LABEL)
          .Left(NEXT2, L, 0).Top(S, B, -10).Right(NEXT2, R, 0).Bottom(NEXT2, T, -2),
      SCtlCreateDat::Of(&unitLabel).Style(kLabelStyle).Id(IDC_DATE_UNIT_LABEL).Text(IDS_DATE_UNIT_LABEL)
          .Left(NEXT2, L, 0).Top(S, B, -10).Right(NEXT2, R, 0).Bottom(NEXT2, T, -2),
      SCtlCreateDat::Of(&offsetEdit).Bound(CCtlVal::Long(&r.nOffset)).Style(kEditStyle).Id(IDC_DATE_OFFSET)
          .Left(P, L, 7).Top(NEXT, T, 0).Right(S, L, 120).Bottom(S, T, 12),
      SCtlCreateDat::Of(&unitCombo).Bound(CCtlVal(reinterpret_cast<DWORD*>(&r.nOffsetUnit))).Style(kDropListStyle)
          .Id(IDC_DATE_UNIT).Params({1}).Left(PREV, R, 7).Top(S, B, -12).Right(P, R, -7).Bottom(NEXT, T, -7),
      SCtlCreateDat::Of(&previewGroup).Style(kGroupBoxStyle).Id(IDC_DATE_PREVIEW_GROUP).Text(IDS_DATE_PREVIEW)
          .Left(P, L, 7).Top(S, B, -30).Right(P, R, -7).Bottom(NEXT2, T, -7),
      SCtlCreateDat::Of(&preview).Bound(CCtlVal(&strPreview)).Style(kCentredLabelStyle).Id(IDC_DATE_PREVIEW)
          .Left(PREV, L, 4).Top(PREV, T, 13).Right(PREV, R, -4).Bottom(PREV, B, -4),
      CancelLeftOfOk(&cancelButton, 3),
      OkBottomRight(&okButton),
  };
  if (!AddControls(dats)) return FALSE;
  // A format longer than the record's field reaches OK whole and is refused there: cut, its
  // last token would print something else.
  customEdit.SendMessage(EM_LIMITTEXT, kDateFontFormatTypedMax, 0);
  ForceEnableControls({IDCANCEL});
  return TRUE;
}

// The lists are filled before a row is selected, and the row is selected before LoadControls,
// because the load depends on bCustomFormat and on how many units the combo holds.
BOOL CDrvAddEditDateFontDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  static const int kColumns[] = {60, 40};
  formatList.SetColumnWidths(2, kColumns);
  tokenCombo.SetColumnWidths(2, kColumns);
  FillFormats();
  FillTokens();
  FillOffsetUnits();
  // The rows' height is known once the list has its font: the controls are laid out again, so
  // that the format list shows whole rows.
  CRect client;
  GetClientRect(&client);
  // The size has not changed; the message only makes the layout run again with the present client
  // size.
  SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width(), client.Height()));
  // A new font starts with the first row's format. Setting the selection from code sends no
  // LBN_SELCHANGE, so the handler is called by hand to copy that format into the record.
  if (bAdd) {
    formatList.SetCurSel(0);
    OnFormatSelected();
  }
  SelectFormatRow();
  LoadControls();
  return result;
}

// Each row is the sample, a tab and the format text, such as a printed date followed by its
// pattern. The other methods read the pattern back from column 1. Formats the device rejects get
// no row, so a row's index does not tell its string id.
void CDrvAddEditDateFontDlg::FillFormats() {
  formatList.SendMessage(WM_SETREDRAW, FALSE, 0);
  formatList.ResetContent();
  for (UINT id = IDS_DATE_FIRST_FORMAT; id <= IDS_DATE_LAST_FORMAT; ++id) {
    CStringW format;
    if (!format.LoadString(id) || !m_pDevice->IsDateFormatValid(format)) continue;
    formatList.AddString(Formatted(m_pDevice, format, 0, 0) + u"\t" + format);
  }
  // The custom row must stay last: OnFormatSelected and SelectFormatRow know it only by its
  // position.
  CStringW custom;
  custom.LoadString(IDS_DATE_CUSTOM_ROW);
  formatList.AddString(custom + u"\t");
  formatList.SendMessage(WM_SETREDRAW, TRUE, 0);
  formatList.Invalidate();
}

void CDrvAddEditDateFontDlg::FillTokens() {
  tokenCombo.SendMessage(WM_SETREDRAW, FALSE, 0);
  tokenCombo.ResetContent();
  // The empty first entry is the resting state of the combo; OnTokenSelected ignores it and
  // OnTokenInserted returns to it.
  tokenCombo.AddString(u"");
  for (const SToken& t : kTokens) {
    if (!m_pDevice->IsDateTokenSupported(t.kind)) continue;
    const int at = tokenCombo.AddString(CStringW(t.text) + u"\t( " + Formatted(m_pDevice, t.text, 0, 0) + u" )");
    if (at >= 0) tokenCombo.SetItemData(at, static_cast<DWORD_PTR>(t.kind));
  }
  tokenCombo.SendMessage(WM_SETREDRAW, TRUE, 0);
  tokenCombo.Invalidate();
}

// Unsupported units are skipped, so an entry's position can differ from its unit: without unit 2,
// unit 3 stands at position 2. The item data therefore carries the unit number. A unit beyond the
// end of the name list gets an empty text.
void CDrvAddEditDateFontDlg::FillOffsetUnits() {
  unitCombo.SendMessage(WM_SETREDRAW, FALSE, 0);
  unitCombo.ResetContent();
  CMulString names(IDS_OFFSET_UNIT_NAMES, nullptr);
  for (int unit = 0; unit <= 6; ++unit) {
    if (!m_pDevice->IsDateOffsetUnitSupported(unit)) continue;
    const int at = unitCombo.AddString(unit < names.GetCount() ? names.GetAt(unit) : u"");
    if (at >= 0) unitCombo.SetItemData(at, static_cast<DWORD_PTR>(unit));
  }
  unitCombo.SendMessage(WM_SETREDRAW, TRUE, 0);
  unitCombo.Invalidate();
}

// Finds the row whose pattern equals the record's format and otherwise takes the format as a
// custom one. It also resets strCustomFormat, so calling it later than at the start would discard
// what the user typed.
void CDrvAddEditDateFontDlg::SelectFormatRow() {
  const int rows = formatList.GetCount();
  const CStringW format = PrnFieldText(record.szFormat);
  // The last row is left out of the search: its pattern column is empty and would match a record
  // with an empty format.
  for (int i = 0; i + 1 < rows; ++i) {
    if (formatList.GetColumnText(i, 1) == format) {
      formatList.SetCurSel(i);
      strCustomFormat.Empty();
      bCustomFormat = 0;
      return;
    }
  }
  formatList.SetCurSel(rows - 1);
  strCustomFormat = format;
  bCustomFormat = 1;
}

// A predefined format goes into the record at once, whereas a custom one waits for OnOK.
// LoadControls then brings the preview and the enabled controls into line with the choice.
void CDrvAddEditDateFontDlg::OnFormatSelected() {
  const int row = formatList.GetCurSel();
  if (row < 0) return;
  // The custom text stays as typed, so that a look at a predefined format does not lose it.
  if (row == formatList.GetCount() - 1) {
    bCustomFormat = 1;
  } else {
    CopyTextField(record.szFormat, kDateFontFormatMax + 1, formatList.GetColumnText(row, 1).GetString());
    bCustomFormat = 0;
  }
  LoadControls();
}

void CDrvAddEditDateFontDlg::OnTokenSelected() {
  const int item = tokenCombo.GetCurSel();
  if (item <= 0) return;
  InsertToken(tokenCombo.GetColumnText(item, 0));
  // Posted, not sent, so that the combo goes back to its empty entry only after this selection
  // notification has been handled. The same token can then be picked again.
  PostMessage(WM_DRV_TOKENINSERTED, 0, 0);
}

// Selected text is not replaced: with "dd-yy" and "dd" selected, inserting "mm" gives "ddmm-yy".
// The text is read from the window, as strCustomFormat may lag behind the typing.
void CDrvAddEditDateFontDlg::InsertToken(const CStringW& token) {
  DWORD start = 0, end = 0;
  customEdit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  CStringW text;
  customEdit.GetWindowText(text);
  // Takes the selection's end, then its start, then the end of the text if neither is usable, and
  // keeps the result within the text.
  int at = static_cast<int>(end) >= 0 ? static_cast<int>(end) : static_cast<int>(start) >= 0 ? static_cast<int>(start)
                                                                                             : text.GetLength();
  at = std::clamp(at, 0, text.GetLength());
  // With 98 characters typed, "yyyy" would make 102, more than the 99 allowed, so the text stays
  // as it is.
  if (text.GetLength() + token.GetLength() <= kDateFontFormatMax) strCustomFormat = text.Left(at) + token + text.Mid(at);
  else strCustomFormat = text;
  // The edit is loaded from its bound string first; the caret is set afterwards, at the end of the
  // whole text and not behind the token.
  customEdit.SendMessage(WM_CTL_LOAD, 0, 0);
  const int length = strCustomFormat.GetLength();
  customEdit.SendMessage(EM_SETSEL, static_cast<WPARAM>(length), length);
  customEdit.SendMessage(EM_SCROLLCARET, 0, 0);
  customEdit.SetFocus();
}

LRESULT CDrvAddEditDateFontDlg::OnTokenInserted(WPARAM, LPARAM) {
  tokenCombo.SetCurSel(0);
  return 0;
}

void CDrvAddEditDateFontDlg::OnBeforeLoad() {
  const CStringW format = bCustomFormat ? strCustomFormat : PrnFieldText(record.szFormat);
  strPreview = Formatted(m_pDevice, format, record.nOffset, record.nOffsetUnit);
}

// Works out the range anew for the present unit and time, as both decide how far an amount can
// reach.
void CDrvAddEditDateFontDlg::LimitOffset() {
  // The offsets the date language can print from now: the time it moves to must lie within what
  // it holds. Found by halving, from the far ends of what the field holds towards no offset.
  const int unit = record.nOffsetUnit;
  // Without a unit the amount has no meaning, so no range applies.
  if (unit == DATE_OFFSET_NONE) {
    offsetEdit.ClearValueRange();
    return;
  }
  CPrinterDate date(m_pDevice);
  const CTime now = CTime::GetCurrentTime();
  auto prints = [&](int amount) {
    struct tm t = {};
    return date.AddOffset(now, amount, unit).GetLocalTm(t) != FALSE;
  };
  // Keeps good printable and bad unprintable until they are neighbours, which relies on every
  // amount between 0 and a printable one being printable too. If 5 is the farthest and end is 8,
  // it tries 4 (good), 6 (bad) and 5 (good), then returns 5. The long long arithmetic keeps the
  // differences from overflowing near INT_MIN and INT_MAX.
  auto farthest = [&](int end) {
    if (prints(end)) return end;
    long long good = 0, bad = end;  // prints(good), !prints(bad)
    while (good - bad > 1 || bad - good > 1) {
      const long long mid = good + (bad - good) / 2;
      (prints(static_cast<int>(mid)) ? good : bad) = mid;
    }
    return static_cast<int>(good);
  };
  // The halving needs 0 as a printable start; if even that fails there is no range to give.
  if (!prints(0)) {
    offsetEdit.ClearValueRange();
    return;
  }
  offsetEdit.SetValueRange(farthest(INT_MIN), farthest(INT_MAX));
}

void CDrvAddEditDateFontDlg::OnAfterLoad() {
  LimitOffset();
  EnableControl(TRUE, bCustomFormat, &customEdit, &customLabel);
  EnableControl(TRUE, bCustomFormat, &tokenCombo, &tokenLabel);
  EnableControl(TRUE, record.nOffsetUnit != 0, &offsetEdit, &offsetLabel);
  EnableControl(TRUE, unitCombo.GetCount() > 1, &unitCombo, &unitLabel);
}

// The controls are stored first, since the checks read the record and strCustomFormat. Each failed
// check returns before the base OnOK, with the dialog still open. A predefined format needs no
// check here: its row exists only because the device accepted it.
void CDrvAddEditDateFontDlg::OnOK() {
  StoreControls();
  if (!DrvCheckObjectName(this, &nameEdit, IDS_DATE_CAPTION, record.szName, *pFonts, nSelf, EDrvFontKind::Date)) return;
  if (bCustomFormat) {
    const CStringW format = strCustomFormat;
    if (format.IsEmpty()) {
      ShowMessageAndFocus(this, &customEdit, IDS_DATE_CAPTION, IDS_DATE_FORMAT_EMPTY);
      return;
    }
    if (format.GetLength() > kDateFontFormatMax) {
      ShowMessageAndFocus(this, &customEdit, IDS_DATE_CAPTION, IDS_DATE_FORMAT_TOO_LONG, kDateFontFormatMax);
      return;
    }
    // The index found is that of the first offending character, and the message shows just that
    // one.
    if (const int bad = CPrinterDate::FindUnprintableCharacter(format.GetString()); bad >= 0) {
      ShowMessageAndFocus(this, &customEdit, IDS_DATE_CAPTION, IDS_DATE_FORMAT_CHARACTERS,
                          CStringW(format.GetString() + bad, 1).GetString());
      return;
    }
    if (format.IsEmpty() || !m_pDevice->IsDateFormatValid(format)) {
      ShowMessageAndFocus(this, &customEdit, IDS_DATE_CAPTION, IDS_DATE_FORMAT_UNPRINTABLE, format.GetString());
      return;
    }
    // Reached only after every check, so a refused custom text never overwrites the record's
    // format. The size is 100: 99 characters and the terminator.
    CopyTextField(record.szFormat, kDateFontFormatMax + 1, format.GetString());
  }
  CDrvDialog::OnOK();
}

CDrvDateFontsDlg::CDrvDateFontsDlg(CDev* device, CWnd* parent) : CDrvTypedObjectListDlg(device, parent, kIds) {
  m_list.pDev = device;
}

// This is the device's own collection, not a copy.
CPrnDateFonts& CDrvDateFontsDlg::DeviceCollection() { return m_pDevice->pPrnProp->DateFonts; }

// Only the name is filled in; the edit dialog chooses the first format when it opens for adding.
SPrnDateFont CDrvDateFontsDlg::NewRecord() {
  SPrnDateFont r{};
  CopyTextField(r.szName, 32, MakeNewName().GetString());
  return r;
}

// The object-list dialogs and the checks of their record dialogs.
#include "dialogs/DrvObjectListDlg.h"

#include "controls/CtlMessages.h"
#include "driver/Dev.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"

// Runs a dialog that lists one collection's records and lets the user add, delete and edit them.
// The base class handles layout, commands and button states, and reaches the records through
// virtual hooks that a derived class fills in. Opening takes the device's collection into a
// working copy, each accepted change refills the list from that copy, and OK writes it back, so
// leaving by Cancel drops the changes. The name and range checks serve the record dialogs, which
// stay open when a check refuses a value.
IMPLEMENT_DYNAMIC(CDrvObjectListDlg, CDrvDialog)

namespace {

using namespace drvlayout;

}  // namespace

namespace {

// The kind of font that has the name, as the message names it (0: none).
UINT FontNameOwner(CDev* device, const CStringW& name, EDrvFontKind kind) {
  // Without a device or its properties nothing can be compared, so the name counts as free and the
  // installed faces are not searched either.
  if (!device || !device->pPrnProp) return 0;
  const SPrnProp& prop = *device->pPrnProp;
  auto in = [&](const auto& coll) {
    for (int i = 0; i < coll.GetSize(); ++i)
      if (PrnFieldText(coll[i].szName).CompareNoCase(name) == 0) return true;
    return false;
  };
  // The record's own kind is skipped because DrvCheckObjectName has already searched the working
  // copy. The device's collection can be out of step with that copy: a barcode font just deleted
  // in the dialog is still in it until OK and would block its own name. The first match decides
  // which kind the message names.
  if (kind != EDrvFontKind::Barcode && in(prop.BarcodeFonts)) return IDS_FONT_KIND_BARCODE;
  if (kind != EDrvFontKind::Counter && in(prop.CounterFonts)) return IDS_FONT_KIND_COUNTER;
  if (kind != EDrvFontKind::Date && in(prop.DateFonts)) return IDS_FONT_KIND_DATE;
  for (int i = 0; i < prop.SoftFonts.GetSize(); ++i)
    if (PrnFieldText(prop.SoftFonts[i].lf.lfFaceName).CompareNoCase(name) == 0) return IDS_FONT_KIND_SOFT;
  CStringW face;
  // Printer fonts are numbered from 0, and the first number without a name ends the search.
  for (int n = 0; device->GetPrinterFontName(n, face); ++n)
    if (face.CompareNoCase(name) == 0) return IDS_FONT_KIND_PRINTER;
  // The callback must be a lambda without captures to convert to a plain function pointer, so the
  // name and the result travel through this struct and the LPARAM.
  struct SFound {
    const CStringW* name;
    bool found;
  } found{&name, false};
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesW(
      screen, nullptr,
      [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
        auto* f = reinterpret_cast<SFound*>(data);
        // Plain assignment is enough, because returning 0 on a match stops the enumeration and no
        // later face can overwrite the result.
        f->found = f->name->CompareNoCase(lf->lfFaceName) == 0;
        return f->found ? 0 : 1;
      },
      reinterpret_cast<LPARAM>(&found));
  ReleaseDC(nullptr, screen);
  return found.found ? IDS_FONT_KIND_FACE : 0;
}

}  // namespace

BOOL DrvCheckFontNameFree(CDrvDialog* dlg, CWnd* edit, UINT caption, const CStringW& name, EDrvFontKind kind) {
  // A null dlg gives a null device and so owner 0, which returns before the message would need the
  // dialog. The owner value is itself the string id of the kind's name.
  const UINT owner = FontNameOwner(dlg ? dlg->GetDevice() : nullptr, name, kind);
  if (!owner) return TRUE;
  CStringW what;
  what.LoadString(owner);
  ShowMessageAndFocus(dlg, edit, caption, IDS_FONT_NAME_CLASH, name.GetString(), what.GetString());
  return FALSE;
}

CDrvObjectListDlg::CDrvObjectListDlg(CDev* device, CWnd* parent, const SDrvObjectListIds& ids)
    : CDrvDialog(device, kDrvDialogStyle, CSize(260, 160), ids.nTitle, parent), m_ids(ids) {}

BOOL DrvCreateObjectListLayout(CDrvDialog* dlg, CCtlStatic& caption, UINT captionId, int captionText, int captionHelp,
                               CWnd& list, UINT listId, int listHelp, const SDrvListButton (&buttons)[3],
                               CCtlButton& cancel, CCtlButton& ok, BOOL bFixedWidth) {
  CWnd* const all[] = {&caption, &list, buttons[0].pButton, buttons[1].pButton, buttons[2].pButton, &cancel, &ok};
  for (CWnd* w : all) CtlChainOf(w)->AddStandard(TRUE);
  // Each button's left edge: its own right less 50, or its preferred width from 50 on.
  const LONGLONG widthRef = bFixedWidth ? S : PREF;
  const int widthEdge = bFixedWidth ? R : 50, widthOffset = bFixedWidth ? -50 : 999;
  // Entries are placed against their neighbours through PREV and NEXT, so their order in the array
  // is part of the layout and a new control has to go in at the right place.
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&caption).Style(kLabelStyle).Id(captionId).Text(captionText).Help(captionHelp)
          .Left(P, L, 7).Top(P, T, 7).Right(P, R, -7).Bottom(S, T, 10),
      SCtlCreateDat::Of(&list).Style(kSortedOwnerDrawListStyle).Id(listId).Help(listHelp)
          .Left(PREV, L, 0).Top(PREV, B, 2).Right(PREV, R, 0).Bottom(NEXT, T, -7),
      SCtlCreateDat::Of(buttons[0].pButton).Style(kButtonStyle).Id(buttons[0].nID).Text(buttons[0].nTextID)
          .Help(buttons[0].nHelpID).Left(widthRef, widthEdge, widthOffset).Top(NEXT, T, 0).Right(NEXT, L, -7)
          .Bottom(NEXT, B, 0),
      SCtlCreateDat::Of(buttons[1].pButton).Style(kButtonStyle).Id(buttons[1].nID).Text(buttons[1].nTextID)
          .Help(buttons[1].nHelpID).Left(widthRef, widthEdge, widthOffset).Top(NEXT, T, 0).Right(NEXT, L, -7)
          .Bottom(NEXT, B, 0),
      SCtlCreateDat::Of(buttons[2].pButton).Style(kButtonStyle).Id(buttons[2].nID).Text(buttons[2].nTextID)
          .Help(buttons[2].nHelpID).Left(widthRef, widthEdge, widthOffset).Top(S, B, -14).Right(P, R, -7)
          .Bottom(NEXT, T, -7),
      SCtlCreateDat::Of(&cancel).Style(kButtonStyle).Id(IDCANCEL).Text(IDS_CANCEL).Help(IDH_CANCEL)
          .Left(widthRef, widthEdge, widthOffset).Top(NEXT, T, 0).Right(NEXT, L, -7).Bottom(NEXT, B, 0),
      SCtlCreateDat::Of(&ok).Style(kDefButtonStyle).Id(IDOK).Text(IDS_OK).Help(IDH_OK)
          .Left(S, R, -50).Top(S, B, -14).Right(P, R, -7).Bottom(P, B, -7),
  };
  for (SCtlCreateDat& dat : dats)
    if (!dlg->AddControl(dat)) return FALSE;
  dlg->ForceEnableControls({static_cast<int>(listId), IDCANCEL});
  return TRUE;
}

BOOL CDrvObjectListDlg::CreateControls() {
  const SDrvObjectListIds& d = m_ids;
  const SDrvListButton buttons[3] = {{&addButton, d.nAddId, IDS_ADD, static_cast<int>(d.nAddHelp)},
                                     {&deleteButton, d.nDeleteId, IDS_DELETE, static_cast<int>(d.nDeleteHelp)},
                                     {&editButton, d.nEditId, IDS_EDIT, static_cast<int>(d.nEditHelp)}};
  return DrvCreateObjectListLayout(this, caption, d.nCaptionId, static_cast<int>(d.nCaptionText),
                                   static_cast<int>(d.nCaptionHelp), List(), d.nListId, static_cast<int>(d.nListHelp),
                                   buttons, cancelButton, okButton, FALSE);
}

// The order matters: the base class comes first, the working copy must be taken before FillList
// reads it, and LoadControls comes last so that Delete and Edit follow the rows just filled in.
BOOL CDrvObjectListDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  TakeDeviceCollection();
  FillList();
  LoadControls();
  return result;
}

void CDrvObjectListDlg::OnAfterLoad() {
  const bool rows = List().GetCount() > 0;
  EnableControl(TRUE, rows, &deleteButton, nullptr);
  EnableControl(TRUE, rows, &editButton, nullptr);
}

// The copy goes back before the base class closes the dialog. It carries its cleared saved flag
// along, so the device's collection then counts as unsaved too.
void CDrvObjectListDlg::OnOK() {
  GiveDeviceCollection();
  CDrvDialog::OnOK();
}

// Names are compared with the working copy, so a number freed by a deletion is used again at once:
// with 1, 2 and 4 taken, the new name gets 3.
CStringW CDrvObjectListDlg::MakeNewName() {
  return DrvFirstFreeName(m_ids.nNewNameFormat, RecordCount(), [this](const CStringW& name) {
    for (int i = 0; i < RecordCount(); ++i)
      if (RecordName(i).CompareNoCase(name) == 0) return true;
    return false;
  });
}

// The button ids differ from member to member and are known only at run time through m_ids, which
// a static message map could not express. Whatever is not one of the three goes on to the base
// class.
BOOL CDrvObjectListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    const UINT id = LOWORD(wParam);
    if (id == m_ids.nAddId) return OnAdd(), TRUE;
    if (id == m_ids.nDeleteId) return OnDelete(), TRUE;
    if (id == m_ids.nEditId) return OnEdit(), TRUE;
  }
  return CDrvDialog::OnCommand(wParam, lParam);
}

// A cancelled record dialog, or a record that does not fit, leaves the list and the saved flag
// alone. LoadControls is needed after success because the first record in an empty list makes
// Delete and Edit usable.
void CDrvObjectListDlg::OnAdd() {
  if (!RunRecordDialog(-1)) return;
  MarkWorkingCopyUnsaved();
  FillList();
  LoadControls();
}

void CDrvObjectListDlg::OnDelete() {
  // The list box is sorted, so a row number need not be a record's place in the collection; this
  // index is the one RemoveRecord and RunRecordDialog work with.
  const int index = CtlObjectListSelectedIndex(&List());
  if (index < 0 || index >= RecordCount()) return;
  RemoveRecord(index);
  MarkWorkingCopyUnsaved();
  FillList();
  CtlSendDataChanged(this, GetDlgItem(static_cast<int>(m_ids.nDeleteId)), 0);
}

void CDrvObjectListDlg::OnEdit() {
  const int index = CtlObjectListSelectedIndex(&List());
  if (index < 0 || index >= RecordCount()) return;
  if (!RunRecordDialog(index)) return;
  MarkWorkingCopyUnsaved();
  // The name may have changed and with it the row's sorted place, but the number of rows has not,
  // so the buttons need no reload.
  FillList();
}

BOOL DrvCheckRange(CDrvDialog* dlg, CWnd* control, const CCtlVal& binding, UINT caption, int value, int min, int max) {
  if (value >= min && value <= max) return TRUE;
  // A limit is written as the control itself would show it: a copy of the binding is pointed at a
  // local number and asked for its text. The real binding and its variable stay untouched.
  auto text = [&](int v) {
    CCtlVal shown = binding;
    int copy = v;
    shown.pData = &copy;
    CStringW t;
    shown.GetText(t);
    return t;
  };
  ShowMessageAndFocus(dlg, control, caption, IDS_VALUE_RANGE, text(min).GetString(), text(max).GetString());
  return FALSE;
}

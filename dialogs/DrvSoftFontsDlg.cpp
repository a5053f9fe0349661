// The soft-font dialog and the family picker.
#include "dialogs/DrvSoftFontsDlg.h"

#include <cstdlib>

#include "dialogs/DrvObjectListDlg.h"

#include "controls/CtlMessages.h"
#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrinterDataAccess.h"
#include "driver/PrnProp.h"
#include "platform/ui/CommonDialogs.h"
#include "resources/ResourceIds.h"
#include "spool/DstBuffer.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"
#include "util/MsgBox.h"

// Manages the soft fonts of a printer: which ones to add, which to remove, and sending both at
// once. Edits work on m_copy, whose flags tell whether a font is pending, on the printer or marked
// for deletion. OK hands the copy to the device with its unsent work, while Send Now tries that
// work in a raw job and keeps the result only if the job went through. New fonts come from the
// Windows font dialog or, in TrueType-only mode, from the family picker, whose result members are
// read after it closes with IDOK.
IMPLEMENT_DYNAMIC(CDrvSoftFontsDlg, CDrvDialog)
IMPLEMENT_DYNAMIC(CDrvSelectFontToDownloadDlg, CDrvDialog)

namespace {
using namespace drvlayout;
}  // namespace

// ---- The soft-font dialog ----

BEGIN_MESSAGE_MAP(CDrvSoftFontsDlg, CDrvDialog)
  ON_BN_CLICKED(IDC_SOFT_ADD, OnAdd)
  ON_BN_CLICKED(IDC_SOFT_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_SOFT_DELETE_ALL, OnDeleteAll)
  ON_BN_CLICKED(IDC_SOFT_SEND_NOW, OnSendNow)
END_MESSAGE_MAP()

CDrvSoftFontsDlg::CDrvSoftFontsDlg(CDev* device, BOOL trueTypeOnly, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(260, 160), IDS_SOFT_TITLE, parent), bTrueTypeOnly(trueTypeOnly) {
  // The list takes its layout from the mode here, before OnInitDialog first fills it.
  list.bIdLayout = trueTypeOnly;
}

BOOL CDrvSoftFontsDlg::CreateControls() {
  // The casts give the braced list one element type; pointers to different control classes would
  // not deduce to one.
  for (CWnd* w : {static_cast<CWnd*>(&caption), static_cast<CWnd*>(&list), static_cast<CWnd*>(&addButton),
                  static_cast<CWnd*>(&deleteButton), static_cast<CWnd*>(&deleteAllButton),
                  static_cast<CWnd*>(&sendButton), static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&caption).Style(kLabelStyle).Id(IDC_SOFT_CAPTION).Text(IDS_SOFT_CAPTION).Help(IDH_SOFT_LIST)
          .Left(P, L, 7).Top(P, T, 7).Right(P, R, -7).Bottom(S, T, 10),
      SCtlCreateDat::Of(&list).Style(kSortedOwnerDrawListStyle).Id(IDC_SOFT_LIST).Help(IDH_SOFT_LIST)
          .Left(PREV, L, 0).Top(PREV, B, 2).Right(PREV, R, 0).Bottom(NEXT, T, -7),
      SCtlCreateDat::Of(&addButton).Style(kButtonStyle).Id(IDC_SOFT_ADD).Text(IDS_ADD).Help(IDH_SOFT_ADD)
          .Left(PREF, 50, 999).Top(NEXT, T, 0).Right(NEXT, L, -7).Bottom(NEXT, B, 0),
      SCtlCreateDat::Of(&deleteButton).Style(kButtonStyle).Id(IDC_SOFT_DELETE).Text(IDS_DELETE).Help(IDH_SOFT_DELETE)
          .Left(PREF, 50, 999).Top(NEXT, T, 0).Right(NEXT, L, -7).Bottom(NEXT, B, 0),
      SCtlCreateDat::Of(&deleteAllButton).Style(kButtonStyle).Id(IDC_SOFT_DELETE_ALL).Text(IDS_DELETE_ALL)
          .Help(IDH_SOFT_DELETE_ALL).Left(PREF, 50, 999).Top(NEXT, T, 0).Right(NEXT, L, -7).Bottom(NEXT, B, 0),
      SCtlCreateDat::Of(&sendButton).Style(kButtonStyle).Id(IDC_SOFT_SEND_NOW).Text(IDS_SEND_NOW)
          .Help(IDH_SOFT_SEND_NOW).Left(PREF, 50, 999).Top(S, B, -14).Right(P, R, -7).Bottom(NEXT, T, -7),
      CancelLeftOfOk(&cancelButton, 7),
      SCtlCreateDat::Of(&okButton).Style(kDefButtonStyle).Id(IDOK).Text(IDS_OK).Help(IDH_OK)
          .Left(S, R, -50).Top(S, B, -14).Right(P, R, -7).Bottom(P, B, -7),
  };
  if (!AddControls(dats)) return FALSE;
  ForceEnableControls({IDC_SOFT_LIST, IDCANCEL});
  return TRUE;
}

// The base class goes first, since Fill needs the list control in place.
BOOL CDrvSoftFontsDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  m_copy = m_pDevice->pPrnProp->SoftFonts;
  list.Fill(m_copy);
  return result;
}

// Pending and deletion flags go back with the copy, so work not yet sent is still in the device's
// list afterwards.
void CDrvSoftFontsDlg::OnOK() {
  m_pDevice->pPrnProp->SoftFonts = m_copy;
  CDrvDialog::OnOK();
}

void CDrvSoftFontsDlg::OnAfterLoad() {
  // bModified is 1 after an edit and 0 once Send Now has made the copy the device's list, when
  // Cancel would have nothing to take back.
  EnableControl(TRUE, bModified == 1, &cancelButton, nullptr);
}

void CDrvSoftFontsDlg::Changed(int command) {
  CWnd* button = GetDlgItem(command);
  SendMessage(WM_CTL_DATACHANGED, 0, reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
}

// In TrueType-only mode the face alone identifies a font, otherwise height, weight and italic
// count too. Arial at 10 pt and at 12 pt (heights -100 and -120) are thus two fonts in normal mode
// and one in the other. Underline and strikeout are not compared.
BOOL CDrvSoftFontsDlg::IsSameFont(const LOGFONTW& record, const LOGFONTW& candidate) {
  const bool sameFace = PrnFieldText(record.lfFaceName).CompareNoCase(PrnFieldText(candidate.lfFaceName)) == 0;
  if (bTrueTypeOnly) return sameFace;
  return sameFace && record.lfHeight == candidate.lfHeight && record.lfWeight == candidate.lfWeight &&
         record.lfItalic == candidate.lfItalic;
}

// FALSE means that nothing was chosen, and the candidate is then unchanged. In normal mode its
// target and object name stay empty, as only the picker supplies them.
BOOL CDrvSoftFontsDlg::ChooseCandidate(SPrnSoftFont& candidate) {
  if (bTrueTypeOnly) {
    CDrvSelectFontToDownloadDlg picker(m_pDevice, &m_copy, TRUE, this);
    if (picker.DoModal() != IDOK || !picker.m_font.lfFaceName[0]) return FALSE;
    candidate.lf = picker.m_font;
    // The text is cut to 31 characters to leave room for the terminator in the 32-character field.
    CopyTextField(candidate.szTarget, 32, picker.m_strTargetName.Left(31).GetString());
    CopyTextField(candidate.szObjectName, 32, picker.m_strName.Left(31).GetString());
    return TRUE;
  }
  LOGFONTW lf{};
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = m_hWnd;
  cf.lpLogFont = &lf;
  // CF_TTONLY limits the choice to TrueType fonts. Without CF_INITTOLOGFONTSTRUCT, lf serves as
  // output only and the dialog opens with no font preset.
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_TTONLY;
  if (!ChooseFontW(&cf) || !lf.lfFaceName[0]) return FALSE;
  candidate.lf = lf;
  // ChooseFontW returns lfHeight in screen pixels, which depends on the display, but iPointSize in
  // tenths of a point. A 12 pt font is therefore stored as -120 on every screen, where a 96 dpi
  // screen would have given -16.
  candidate.lf.lfHeight = -cf.iPointSize;
  return TRUE;
}

void CDrvSoftFontsDlg::OnAdd() {
  // The device is asked twice: here without a candidate, before the user has to choose anything,
  // and again with the chosen font.
  if (!m_pDevice->CanAddSoftFont(m_hWnd, m_copy, nullptr)) return;
  SPrnSoftFont candidate{};
  if (ChooseCandidate(candidate)) {
    if (!m_pDevice->CanAddSoftFont(m_hWnd, m_copy, &candidate)) return;
    // A font listed already is not listed twice.
    for (int i = 0; i < m_copy.GetSize(); ++i)
      if (!(m_copy[i].nFlags & SOFTFONT_DELETE) && IsSameFont(m_copy[i].lf, candidate.lf)) {
        Changed(IDC_SOFT_ADD);
        return;
      }
    // A font marked for removal that is chosen again stays on the printer.
    bool revived = false;
    // The loop above has ruled out an unmarked match, so a match here is a font marked for
    // deletion. Clearing just that bit keeps its other flags, so a font on the printer is not made
    // pending again.
    for (int i = 0; i < m_copy.GetSize() && !revived; ++i) {
      if (!(m_copy[i].nFlags & SOFTFONT_DELETE) || !IsSameFont(m_copy[i].lf, candidate.lf)) continue;
      m_copy[i].nFlags &= ~SOFTFONT_DELETE;
      revived = true;
    }
    if (!revived) {
      SPrnSoftFont record{};
      // A pending font has not been sent yet, which is why OnDelete can simply drop it.
      record.nFlags = SOFTFONT_PENDING;
      record.nId = m_copy.FindFreeId(0, 0x7FFFFFFF);
      record.lf = candidate.lf;
      int size = 0;
      // A size that cannot be found is stored as 0 and does not stop the font from being added.
      record.nDataSize = m_pDevice->GetFontDataSize(&size, candidate.lf) ? size : 0;
      CopyTextField(record.szTarget, 32, PrnFieldText(candidate.szTarget).GetString());
      CopyTextField(record.szObjectName, 32, PrnFieldText(candidate.szObjectName).GetString());
      const int at = m_copy.AddRecord(record);
      CStringW name;
      // The height is in tenths of a point, as the list shows it.
      const int tenths = std::abs(static_cast<int>(candidate.lf.lfHeight));
      // A height of -105 gives 105 tenths and reads "10.5 pt", while -120 reads "12 pt" without a
      // decimal.
      if (tenths % 10)
        name.Format(u"%s %d.%d pt", candidate.lf.lfFaceName, tenths / 10, tenths % 10);
      else
        name.Format(u"%s %d pt", candidate.lf.lfFaceName, tenths / 10);
      // The test needs the new record already in the copy, so a refusal has to take it out again.
      // The return skips the lines below, leaving the saved and modified flags as they were.
      if (!DrvBlockFitsWith(m_pDevice, m_pDevice->pPrnProp->SoftFonts, m_copy, name)) {
        m_copy.RemoveAt(at);
        return;
      }
    }
    // A revived font counts as a change just as a new one does.
    m_copy.bSaved = 0;
    list.Fill(m_copy);
    bModified = 1;
  }
  Changed(IDC_SOFT_ADD);
}

void CDrvSoftFontsDlg::OnDelete() {
  const int index = CtlObjectListSelectedIndex(&list);
  if (index < 0 || index >= m_copy.GetSize()) return;
  // A pending font exists only in this list and is removed at once. One on the printer has to stay
  // listed with a mark until Send Now deletes it there.
  if (m_copy[index].nFlags & SOFTFONT_PENDING) {
    m_copy.RemoveAt(index);
  } else if (m_copy[index].nFlags & SOFTFONT_ON_PRINTER) {
    m_copy[index].nFlags |= SOFTFONT_DELETE;
  } else {
    // A record with neither flag has nothing to delete, so no change is recorded or announced.
    return;
  }
  m_copy.bSaved = 0;
  list.Fill(m_copy);
  bModified = 1;
  Changed(IDC_SOFT_DELETE);
}

void CDrvSoftFontsDlg::OnDeleteAll() {
  // The loop runs backwards because RemoveAt moves the later records down: going forward over two
  // pending fonts, removing the first would shift the second into its place and skip it.
  for (int i = m_copy.GetSize() - 1; i >= 0; --i) {
    if (m_copy[i].nFlags & SOFTFONT_PENDING)
      m_copy.RemoveAt(i);
    else
      m_copy[i].nFlags |= SOFTFONT_DELETE;
    // Inside the loop, this leaves the flags of an empty list alone.
    m_copy.bSaved = 0;
    bModified = 1;
  }
  list.Fill(m_copy);
  Changed(IDC_SOFT_DELETE_ALL);
}

void CDrvSoftFontsDlg::OnSendNow() {
  bool work = false;
  // Only pending and marked fonts are work. Without them no job is started and just the notice at
  // the end goes out.
  for (int i = 0; i < m_copy.GetSize(); ++i) work = work || (m_copy[i].nFlags & (SOFTFONT_PENDING | SOFTFONT_DELETE));
  if (work) {
    // The download works directly on m_copy, so this snapshot is what the list returns to when
    // nothing was sent or the job failed.
    CPrnSoftFonts before;
    before = m_copy;
    CStringW document;
    document.LoadString(IDS_SOFT_RAW_JOB);
    const int bytesBefore = m_pDevice->nBytesWritten;
    const BOOL started = m_pDevice->StartRawJob(document.GetString());
    // If the job did not start, the download is skipped and done is FALSE.
    const BOOL done = started && m_pDevice->DownloadPendingSoftFonts(m_copy);
    // The flush has to come before the byte count is compared, or output still waiting in the
    // buffer could pass for nothing sent.
    if (started && m_pDevice->pOutBuffer) m_pDevice->pOutBuffer->Flush();
    // A failed write can also leave the count unchanged; bWriteFailed keeps that case out of this
    // branch, so it ends as a failed job with its own message.
    if (started && m_pDevice->nBytesWritten == bytesBefore && !m_pDevice->bWriteFailed) {
      // Nothing reached the printer (no model of this driver sends a soft font by itself: a
      // font goes with each label that prints in it). The job is dropped, not recorded as
      // printed, and the list stays as it was: no font is shown as on the printer.
      m_pDevice->AbortRawJob();
      m_copy = before;
      list.Fill(m_copy);
      CtlMsgBoxId(IDS_SOFT_SENT_WITH_LABELS);
      Changed(IDC_SOFT_SEND_NOW);
      return;
    }
    // The job is closed whether or not it started; only a job that reached the printer whole
    // changed what the printer holds.
    const BOOL sent = m_pDevice->EndRawJob() && started;
    if (!sent) {
      m_copy = before;
    } else {
      // What the printer holds now, the fonts that failed as they were, is the device's list at
      // once, and the printer data's.
      m_pDevice->pPrnProp->SoftFonts = m_copy;
      {
        CPrinterDataAccess access(*m_pDevice, TRUE);
        m_pDevice->SaveSoftFontList();
      }
      // The edits had cleared the saved flag and the assignment copied that to the device, so both
      // lists are marked as saved once the save is over.
      m_copy.bSaved = 1;
      m_pDevice->pPrnProp->SoftFonts.bSaved = 1;
      bModified = 0;
    }
    list.Fill(m_copy);
    // The job can go through while single fonts fail. The new list is then kept, and the user
    // still gets the message.
    if (!sent || !done) CtlMsgBoxId(IDS_FONTS_NOT_SENT);
  }
  Changed(IDC_SOFT_SEND_NOW);
}

// ---- The family picker ----

BEGIN_MESSAGE_MAP(CDrvSelectFontToDownloadDlg, CDrvDialog)
  ON_CONTROL(LBN_DBLCLK, IDC_PICKER_FAMILIES, OnFamilyDblClk)
END_MESSAGE_MAP()

CDrvSelectFontToDownloadDlg::CDrvSelectFontToDownloadDlg(CDev* device, const CPrnSoftFonts* fonts, BOOL zeroSize,
                                                         CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(230, 160), IDS_SOFT_PICKER_TITLE, parent),
      m_pFonts(fonts),
      bZeroSize(zeroSize) {}

BOOL CDrvSelectFontToDownloadDlg::CreateControls() {
  for (CWnd* w : {static_cast<CWnd*>(&familyList), static_cast<CWnd*>(&nameLabel), static_cast<CWnd*>(&nameEdit),
                  static_cast<CWnd*>(&targetLabel), static_cast<CWnd*>(&targetCombo), static_cast<CWnd*>(&okButton),
                  static_cast<CWnd*>(&cancelButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&familyList).Style(kSortedListStyle).Id(IDC_PICKER_FAMILIES).Help(IDH_SOFT_FAMILIES)
          .Left(P, L, 7).Top(P, T, 7).Right(IDOK, L, -7).Bottom(NEXT, T, -7),
      SCtlCreateDat::Of(&nameLabel).Style(kLabelStyle).Id(IDC_PICKER_NAME_LABEL).Text(IDS_SOFT_NAME_LABEL)
          .Left(P, L, 7).Top(S, B, -12).Right(PM, 0, 300).Bottom(NEXT2, T, -7),
      SCtlCreateDat::Of(&nameEdit).Bound(CCtlVal(&m_strName)).Style(kEditStyle).Id(IDC_PICKER_NAME)
          .Left(PREV, R, 7).Top(PREV, T, 0).Right(IDOK, L, -7).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&targetLabel).Style(kLabelStyle).Id(IDC_PICKER_TARGET_LABEL).Text(IDS_SOFT_TARGET_LABEL)
          .Left(P, L, 7).Top(S, B, -12).Right(PM, 0, 300).Bottom(P, B, -7),
      SCtlCreateDat::Of(&targetCombo).Bound(CCtlVal::Long(&m_nTarget)).Style(kDropListStyle).Id(IDC_PICKER_TARGET)
          .Params({1}).Left(PREV, R, 7).Top(PREV, T, 0).Right(IDOK, L, -7).Bottom(PREV, B, 0),
      OkTopRight(&okButton),
      CancelUnderOk(&cancelButton),
  };
  if (!AddControls(dats)) return FALSE;
  // Without a model no object flag is set, so the target and the name are both disabled.
  const int flags = m_pDevice->pModel ? m_pDevice->pModel->dwObjectFlags : 0;
  if (flags & kModelObjectTargets) {
    m_pDevice->FillDownloadTargets(targetCombo.m_hWnd);
    // The target is the item data of the first entry, not its position, and -1 when there are no
    // entries.
    m_nTarget = targetCombo.GetCount() > 0 ? static_cast<LONG>(targetCombo.GetItemData(0)) : -1;
    // The combo was created before m_nTarget got its value, so it has to load its bound variable
    // again to show it.
    targetCombo.SendMessage(WM_CTL_LOAD, 0, 0);
  } else {
    EnableControl(FALSE, FALSE, &targetCombo, &targetLabel);
  }
  if (flags & kModelObjectNamed)
    m_pDevice->InitObjectNameEdit(nameEdit.m_hWnd);
  else
    EnableControl(FALSE, FALSE, &nameEdit, &nameLabel);
  ForceEnableControls({IDCANCEL});
  return TRUE;
}

BOOL CDrvSelectFontToDownloadDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  // Redrawing is off while the families are added one by one; it must be switched on again and the
  // list invalidated, or the filled list would not be painted.
  familyList.SendMessage(WM_SETREDRAW, FALSE, 0);
  familyList.ResetContent();
  DrvEnumScreenFontFamilies(*this, &CDrvSelectFontToDownloadDlg::IsFamilyOffered);
  familyList.SendMessage(WM_SETREDRAW, TRUE, 0);
  familyList.Invalidate();
  return result;
}

// TRUE does not mean that the family is offered: the function is called for each enumerated family
// and returns TRUE on every path to keep the enumeration going. A family is offered by being added
// to the list.
BOOL CDrvSelectFontToDownloadDlg::IsFamilyOffered(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type) {
  if (!lf || !tm) return TRUE;
  const CStringW face = PrnFieldText(lf->lfFaceName);
  // A font marked for deletion does not hide its family, so it can be chosen again and OnAdd then
  // clears the mark. A null m_pFonts excludes nothing.
  for (int i = 0; m_pFonts && i < m_pFonts->GetSize(); ++i)
    if (!((*m_pFonts)[i].nFlags & SOFTFONT_DELETE) && PrnFieldText((*m_pFonts)[i].lf.lfFaceName).CompareNoCase(face) == 0)
      return TRUE;
  if (!m_pDevice->IsFontDownloadable(*lf, *tm, static_cast<int>(type))) return TRUE;
  // The list box sorts its rows, so each row carries its index in m_families as item data. If
  // Verdana is enumerated before Arial, Arial stands in row 0 with the value 1.
  m_families.push_back(*lf);
  const int at = familyList.AddString(face);
  if (at >= 0) familyList.SetItemData(at, static_cast<DWORD_PTR>(m_families.size() - 1));
  return TRUE;
}

void CDrvSelectFontToDownloadDlg::OnFamilyDblClk() { OnOK(); }

void CDrvSelectFontToDownloadDlg::OnOK() {
  // The edit and the combo are stored into their bound variables first, so m_strName is current
  // when the caller reads it.
  StoreControls();
  const int row = familyList.GetCurSel();
  // Without a selected family the dialog stays open.
  if (row < 0) return;
  const size_t index = static_cast<size_t>(familyList.GetItemData(row));
  // This also catches a failed GetItemData, whose -1 turns into a huge unsigned index.
  if (index >= m_families.size()) return;
  m_font = m_families[index];
  // One entry then stands for the family at all sizes, which fits the comparison by face alone in
  // TrueType-only mode.
  if (bZeroSize) {
    m_font.lfHeight = 0;
    m_font.lfWidth = 0;
  }
  const int target = targetCombo.GetCurSel();
  // The caller gets the target by its text; with no target selected, m_strTargetName keeps its
  // value.
  if (target >= 0) targetCombo.GetLBText(target, m_strTargetName);
  const int flags = m_pDevice->pModel ? m_pDevice->pModel->dwObjectFlags : 0;
  // An invalid name keeps the dialog open. m_font is already set by then, which does no harm
  // because the caller reads it only after IDOK.
  if ((flags & kModelObjectNamed) && !m_pDevice->IsObjectNameValid(nameEdit.m_hWnd)) return;
  CDrvDialog::OnOK();
}

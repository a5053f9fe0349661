// The stored pictures and formats dialogs.
#include "dialogs/DrvPicturesDlg.h"

#include "controls/CtlMessages.h"
#include "dialogs/DrvObjectListDlg.h"
#include "driver/Dev.h"
#include "driver/PrinterDataAccess.h"
#include "driver/PrnProp.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"
#include "util/MsgBox.h"

// Lists the pictures or formats stored in the printer and deletes them in two stages. Marks are
// first set as flags in a working copy; Apply then carries them out in one raw job and, on
// success, makes the copy the device's list and saves it. OK before Apply gives the copy back with
// its marks still set. The two dialogs share the base class and differ in a table of ids and three
// device operations. m_bCanCancel follows the stages: a new mark sets it and a successful Apply
// clears it.
IMPLEMENT_DYNAMIC(CDrvStoredObjectsDlg, CDrvDialog)
IMPLEMENT_DYNAMIC(CDrvPicturesDlg, CDrvStoredObjectsDlg)
IMPLEMENT_DYNAMIC(CDrvFormatsDlg, CDrvStoredObjectsDlg)

BEGIN_MESSAGE_MAP(CDrvStoredObjectsDlg, CDrvDialog)
  ON_BN_CLICKED(IDC_STORED_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_STORED_DELETE_ALL, OnDeleteAll)
  ON_BN_CLICKED(IDC_STORED_APPLY, OnApply)
END_MESSAGE_MAP()

namespace {

constexpr int kStoredFlag = 1;
// Both constants are bits of a record's flags: marking a stored record turns 1 into 5, so it still
// counts as stored until Apply deletes it.
constexpr int kDeleteFlag = 4;

// The values are matched to the fields of SDrvStoredObjectsIds by position. The list's help id
// stands twice because caption and list share it.
const SDrvStoredObjectsIds kPictureIds{IDS_PICTURES_TITLE,      IDS_PICTURES_CAPTION,    IDH_PICTURES_LIST,
                                       IDH_PICTURES_LIST,       IDH_PICTURES_DELETE,     IDH_PICTURES_DELETE_ALL,
                                       IDH_PICTURES_APPLY,      IDS_PICTURES_RAW_JOB};
const SDrvStoredObjectsIds kFormatIds{IDS_FORMATS_TITLE,      IDS_FORMATS_CAPTION,    IDH_FORMATS_LIST,
                                      IDH_FORMATS_LIST,       IDH_FORMATS_DELETE,     IDH_FORMATS_DELETE_ALL,
                                      IDH_FORMATS_APPLY,      IDS_FORMATS_RAW_JOB};

}  // namespace

CDrvStoredObjectsDlg::CDrvStoredObjectsDlg(CDev* device, CWnd* parent, const SDrvStoredObjectsIds& ids)
    : CDrvDialog(device, drvlayout::kDrvDialogStyle, CSize(230, 160), ids.nTitle, parent), m_ids(ids) {}

BOOL CDrvStoredObjectsDlg::CreateControls() {
  const SDrvListButton buttons[3] = {{&deleteButton, IDC_STORED_DELETE, IDS_DELETE, m_ids.nDeleteHelp},
                                     {&deleteAllButton, IDC_STORED_DELETE_ALL, IDS_DELETE_ALL, m_ids.nDeleteAllHelp},
                                     {&applyButton, IDC_STORED_APPLY, IDS_SEND_NOW, m_ids.nApplyHelp}};
  return DrvCreateObjectListLayout(this, caption, IDC_STORED_CAPTION, m_ids.nCaptionText, m_ids.nCaptionHelp, List(), IDC_STORED_LIST,
                                   m_ids.nListHelp, buttons, cancelButton, okButton, TRUE);
}

// The first row is selected before LoadControls, so Delete is usable from the start; on an empty
// list SetCurSel selects nothing and Delete stays off.
BOOL CDrvStoredObjectsDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  TakeDeviceList();
  FillList();
  List().SetCurSel(0);
  LoadControls();  // the buttons as the filled list allows
  return result;
}

void CDrvStoredObjectsDlg::OnAfterLoad() {
  EnableControl(TRUE, m_bCanCancel, &cancelButton, nullptr);
  // Delete needs a selected row and Delete All a row at all; an empty list, also one that Apply
  // emptied, offers neither.
  EnableControl(TRUE, CtlObjectListSelectedIndex(&List()) >= 0, &deleteButton, nullptr);
  EnableControl(TRUE, RecordCount() > 0, &deleteAllButton, nullptr);
}

void CDrvStoredObjectsDlg::OnOK() {
  GiveDeviceList();
  CDrvDialog::OnOK();
}

void CDrvStoredObjectsDlg::Notice(int commandId) { CtlSendDataChanged(this, GetDlgItem(commandId), 0); }

void CDrvStoredObjectsDlg::RefillKeepingRow() {
  // The row has to be read before FillList, which rebuilds the list.
  const int row = List().GetCurSel();
  FillList();
  // The row stays selected, or the last one when the list lost rows up to it, so that Delete
  // stays usable for the next object.
  const int count = List().GetCount();
  // With row 2 selected and only two rows left, row 1 is selected; with no row selected before,
  // none is selected now.
  if (row >= 0 && count > 0) List().SetCurSel(row < count ? row : count - 1);
}

void CDrvStoredObjectsDlg::OnDelete() {
  const int index = CtlObjectListSelectedIndex(&List());
  if (index < 0 || index >= RecordCount()) return;
  // Only a record that has the stored bit can be marked here; for another one the working copy
  // stays as it is and just the notice goes out.
  if (RecordFlags(index) & kStoredFlag) {
    // RecordFlags returns a reference into the working copy, so this changes the record itself.
    RecordFlags(index) |= kDeleteFlag;
    MarkWorkingCopyUnsaved();
    RefillKeepingRow();
    m_bCanCancel = 1;
  }
  Notice(IDC_STORED_DELETE);
}

void CDrvStoredObjectsDlg::OnDeleteAll() {
  for (int i = RecordCount() - 1; i >= 0; --i) RecordFlags(i) |= kDeleteFlag;
  if (RecordCount() > 0) {
    MarkWorkingCopyUnsaved();
    m_bCanCancel = 1;
  }
  RefillKeepingRow();
  Notice(IDC_STORED_DELETE_ALL);
}

void CDrvStoredObjectsDlg::OnApply() {
  bool marked = false;
  // The search stops at the first mark. Without one no raw job is started, so Apply on an unmarked
  // list sends nothing.
  for (int i = 0; i < RecordCount() && !marked; ++i) marked = (RecordFlags(i) & kDeleteFlag) != 0;
  if (marked) {
    CStringW title;
    title.LoadString(m_ids.nRawJobTitle);
    m_pDevice->StartRawJob(title.GetString());
    // The deletions write into the raw job opened just above, so this has to stay between
    // StartRawJob and the call that ends or aborts the job.
    if (DeleteMarked()) {
      // The copy must reach the device before SaveDeviceList, which takes no list and works from
      // the device's own.
      GiveDeviceList();
      {
        // The block limits the access object's lifetime to the save; it is gone before the job
        // ends.
        CPrinterDataAccess access(*m_pDevice, TRUE);
        SaveDeviceList();
      }
      // Marking cleared the copy's saved flag and GiveDeviceList passed that on, so both lists are
      // set to saved here, after the transfer.
      SetSaved();
      // The deletions are in the job and the device's list has changed, so Cancel could no longer
      // take them back; a new mark makes it usable again.
      m_bCanCancel = 0;
      m_pDevice->EndRawJob();
    } else {
      // The device's list and its saved state stay, and so does the printer: the job is
      // dropped, so that none of its commands reach the printer and none is recorded printed.
      m_pDevice->AbortRawJob();
      CtlMsgBoxId(IDS_NOT_ALL_DELETED);
    }
    RefillKeepingRow();
  }
  Notice(IDC_STORED_APPLY);
}

// ---- The twins ----

CDrvPicturesDlg::CDrvPicturesDlg(CDev* device, CWnd* parent) : CDrvTypedStoredObjectsDlg(device, parent, kPictureIds) {}
// This is a reference to the live list, so assigning to it changes the device's properties
// directly; pPrnProp must be set.
CPrnPictures& CDrvPicturesDlg::DeviceList() { return m_pDevice->pPrnProp->Pictures; }
BOOL CDrvPicturesDlg::DeleteMarked() { return m_pDevice->DeleteMarkedPictures(m_copy) ? TRUE : FALSE; }
BOOL CDrvPicturesDlg::SaveDeviceList() { return m_pDevice->SavePictureList(); }

// The last argument goes on to the constructor of the format list, which takes the device; the
// picture list is built without arguments.
CDrvFormatsDlg::CDrvFormatsDlg(CDev* device, CWnd* parent)
    : CDrvTypedStoredObjectsDlg(device, parent, kFormatIds, device) {}
CPrnFormats& CDrvFormatsDlg::DeviceList() { return m_pDevice->pPrnProp->Formats; }
BOOL CDrvFormatsDlg::DeleteMarked() { return m_pDevice->DeleteMarkedFormats(m_copy) ? TRUE : FALSE; }
BOOL CDrvFormatsDlg::SaveDeviceList() { return m_pDevice->SaveFormatList(); }

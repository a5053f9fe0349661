// The stored pictures and formats dialogs.
#include "dialogs/DrvPicturesDlg.h"

#include "controls/CtlMessages.h"
#include "dialogs/DrvObjectListDlg.h"
#include "driver/Dev.h"
#include "driver/PrnProp.h"
#include "util/MsgBox.h"

IMPLEMENT_DYNAMIC(CDrvStoredObjectsDlg, CDrvDialog)
IMPLEMENT_DYNAMIC(CDrvPicturesDlg, CDrvStoredObjectsDlg)
IMPLEMENT_DYNAMIC(CDrvFormatsDlg, CDrvStoredObjectsDlg)

BEGIN_MESSAGE_MAP(CDrvStoredObjectsDlg, CDrvDialog)
  ON_BN_CLICKED(104, OnDelete)
  ON_BN_CLICKED(105, OnDeleteAll)
  ON_BN_CLICKED(106, OnApply)
END_MESSAGE_MAP()

namespace {

constexpr int kStoredFlag = 1;
constexpr int kDeleteFlag = 4;
// The message for deletions the printer did not carry out.
constexpr UINT kNotDeleted = 831;

const SDrvStoredObjectsIds kPictureIds{77, 78, 203, 203, 201, 202, 204, 165};
const SDrvStoredObjectsIds kFormatIds{79, 80, 149, 149, 147, 148, 150, 166};

}  // namespace

CDrvStoredObjectsDlg::CDrvStoredObjectsDlg(CDev* device, CWnd* parent, const SDrvStoredObjectsIds& ids)
    : CDrvDialog(device, kDrvDialogStyle, CSize(230, 160), ids.nTitle, parent), m_ids(ids) {}

BOOL CDrvStoredObjectsDlg::CreateControls() {
  const SDrvListButton buttons[3] = {{&deleteButton, 104, 68, m_ids.nDeleteHelp},
                                     {&deleteAllButton, 105, 69, m_ids.nDeleteAllHelp},
                                     {&applyButton, 106, 70, m_ids.nApplyHelp}};
  return DrvCreateObjectListLayout(this, caption, 101, m_ids.nCaptionText, m_ids.nCaptionHelp, List(), 102,
                                   m_ids.nListHelp, buttons, cancelButton, okButton, TRUE);
}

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

void CDrvStoredObjectsDlg::OnDelete() {
  const int index = CtlObjectListSelectedIndex(&List());
  if (index < 0 || index >= RecordCount()) return;
  if (RecordFlags(index) & kStoredFlag) {
    RecordFlags(index) |= kDeleteFlag;
    MarkWorkingCopyUnsaved();
    FillList();
    m_bCanCancel = 1;
  }
  Notice(104);
}

void CDrvStoredObjectsDlg::OnDeleteAll() {
  for (int i = RecordCount() - 1; i >= 0; --i) RecordFlags(i) |= kDeleteFlag;
  if (RecordCount() > 0) {
    MarkWorkingCopyUnsaved();
    m_bCanCancel = 1;
  }
  FillList();
  Notice(105);
}

void CDrvStoredObjectsDlg::OnApply() {
  bool marked = false;
  for (int i = 0; i < RecordCount() && !marked; ++i) marked = (RecordFlags(i) & kDeleteFlag) != 0;
  if (marked) {
    CStringW title;
    title.LoadString(m_ids.nRawJobTitle);
    m_pDevice->StartRawJob(title.GetString());
    if (DeleteMarked()) {
      GiveDeviceList();
      m_pDevice->WinBeginAccessRegistry(TRUE);
      SaveDeviceList();
      m_pDevice->WinEndAccessRegistry();
      SetSaved();
      m_bCanCancel = 0;
    } else {
      // The device's list and its saved state stay; what the printer kept stays listed.
      CtlMsgBoxId(kNotDeleted);
    }
    m_pDevice->EndRawJob();
    FillList();
  }
  Notice(106);
}

// ---- The twins ----

CDrvPicturesDlg::CDrvPicturesDlg(CDev* device, CWnd* parent) : CDrvTypedStoredObjectsDlg(device, parent, kPictureIds) {}
CPrnPictures& CDrvPicturesDlg::DeviceList() { return m_pDevice->pPrnProp->Pictures; }
BOOL CDrvPicturesDlg::DeleteMarked() { return m_pDevice->DeleteMarkedPictures(m_copy) ? TRUE : FALSE; }
BOOL CDrvPicturesDlg::SaveDeviceList() { return m_pDevice->SavePictureList(); }

CDrvFormatsDlg::CDrvFormatsDlg(CDev* device, CWnd* parent)
    : CDrvTypedStoredObjectsDlg(device, parent, kFormatIds, device) {}
CPrnFormats& CDrvFormatsDlg::DeviceList() { return m_pDevice->pPrnProp->Formats; }
BOOL CDrvFormatsDlg::DeleteMarked() { return m_pDevice->DeleteMarkedFormats(m_copy) ? TRUE : FALSE; }
BOOL CDrvFormatsDlg::SaveDeviceList() { return m_pDevice->SaveFormatList(); }

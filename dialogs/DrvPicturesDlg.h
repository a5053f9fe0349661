// The stored pictures and formats dialogs: the list of what the device stored in the printer's
// memory, on a working copy that OK gives back. Delete and Delete All mark entries; Apply carries
// the marked deletions out on the printer through a raw job and saves the list, after which the
// dialog can only be closed with OK. A deletion the printer cannot carry out is reported, and the
// device's list stays as the printer has it.
#pragma once

#include "controls/CtlButton.h"
#include "driver/PrnObjects.h"
#include "ui/CtlObjectLists.h"
#include "ui/DrvDialog.h"

// The ids and texts that tell the twins apart.
struct SDrvStoredObjectsIds {
  UINT nTitle;
  int nCaptionText, nCaptionHelp;
  int nListHelp;
  int nDeleteHelp, nDeleteAllHelp, nApplyHelp;
  UINT nRawJobTitle;
};

class CDrvStoredObjectsDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvStoredObjectsDlg)

 public:
  CDrvStoredObjectsDlg(CDev* device, CWnd* parent, const SDrvStoredObjectsIds& ids);

  BOOL OnInitDialog() override;
  void OnOK() override;
  // Cancel is usable only while the can-cancel flag is set; Delete and Delete All only while
  // there is something to mark.
  void OnAfterLoad() override;
  BOOL CreateControls() override;

  // Apply ends its raw job when every deletion succeeded and drops it when one failed. Each of
  // the three keeps the selected row (the last row, when the list got shorter) across its refill.
  void OnDelete();
  void OnDeleteAll();
  void OnApply();

  int m_bCanCancel = 1;
  CCtlStatic caption;
  CCtlButton deleteButton;
  CCtlButton deleteAllButton;
  CCtlButton applyButton;
  CCtlButton cancelButton;
  CCtlButton okButton;
  SDrvStoredObjectsIds m_ids;

 protected:
  // The member's list, working copy and device operations.
  virtual CCtlObjectRowsList& List() = 0;
  virtual void TakeDeviceList() = 0;
  virtual void GiveDeviceList() = 0;
  virtual void FillList() = 0;
  virtual int RecordCount() = 0;
  virtual int32_t& RecordFlags(int index) = 0;
  virtual void MarkWorkingCopyUnsaved() = 0;
  // Deletes the marked records on the printer and from the working copy; TRUE when every
  // deletion succeeded.
  virtual BOOL DeleteMarked() = 0;
  virtual BOOL SaveDeviceList() = 0;
  virtual void SetSaved() = 0;

  void Notice(int commandId);
  void RefillKeepingRow();
  DECLARE_MESSAGE_MAP()
};

template <class TColl, class TList>
class CDrvTypedStoredObjectsDlg : public CDrvStoredObjectsDlg {
 public:
  template <class... ListArgs>
  CDrvTypedStoredObjectsDlg(CDev* device, CWnd* parent, const SDrvStoredObjectsIds& ids, ListArgs... listArgs)
      : CDrvStoredObjectsDlg(device, parent, ids), m_list(listArgs...) {}

  TColl m_copy;  // the working copy
  TList m_list;

 protected:
  virtual TColl& DeviceList() = 0;
  CCtlObjectRowsList& List() override { return m_list; }
  void TakeDeviceList() override { m_copy = DeviceList(); }
  void GiveDeviceList() override { DeviceList() = m_copy; }
  void FillList() override { m_list.Fill(m_copy); }
  int RecordCount() override { return m_copy.GetSize(); }
  int32_t& RecordFlags(int index) override { return m_copy[index].nFlags; }
  void MarkWorkingCopyUnsaved() override { m_copy.bSaved = 0; }
  void SetSaved() override { m_copy.bSaved = DeviceList().bSaved = 1; }
};

class CDrvPicturesDlg : public CDrvTypedStoredObjectsDlg<CPrnPictures, CCtlPictList> {
  DECLARE_DYNAMIC(CDrvPicturesDlg)

 public:
  CDrvPicturesDlg(CDev* device, CWnd* parent);

 protected:
  CPrnPictures& DeviceList() override;
  BOOL DeleteMarked() override;
  BOOL SaveDeviceList() override;
};

class CDrvFormatsDlg : public CDrvTypedStoredObjectsDlg<CPrnFormats, CCtlFormatList> {
  DECLARE_DYNAMIC(CDrvFormatsDlg)

 public:
  CDrvFormatsDlg(CDev* device, CWnd* parent);

 protected:
  CPrnFormats& DeviceList() override;
  BOOL DeleteMarked() override;
  BOOL SaveDeviceList() override;
};

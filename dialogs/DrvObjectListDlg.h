// The object-list dialogs: a list of one printer-object collection's records with Add, Delete
// and Edit, working on a copy of the device's collection that OK gives back (barcode, counter
// and date fonts). The shared checks of their record dialogs live here too: a name that is not
// empty and no other record's, and numbers within their ranges, each refused with a message and
// the focus on its control while the dialog stays open.
#pragma once

#include <memory>

#include "controls/CtlButton.h"
#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/PrnObjects.h"
#include "resources/ResourceIds.h"
#include "ui/CtlObjectLists.h"
#include "ui/DrvDialog.h"
#include "util/MsgBox.h"

// The layout every printer-object list dialog shares: a caption over the list, a right-aligned
// row of three list buttons over the right-aligned Cancel and OK; the list and Cancel stay
// usable on a read-only device. Each list button is {control, id, text, help}; with
// bFixedWidth every button is 50 units wide, else between 50 units and its text's width.
struct SDrvListButton {
  CCtlButton* pButton;
  UINT nID;
  int nTextID;
  int nHelpID;
};
BOOL DrvCreateObjectListLayout(CDrvDialog* dlg, CCtlStatic& caption, UINT captionId, int captionText, int captionHelp,
                               CWnd& list, UINT listId, int listHelp, const SDrvListButton (&buttons)[3],
                               CCtlButton& cancel, CCtlButton& ok, BOOL bFixedWidth);

// The ids and texts that tell the members apart.
struct SDrvObjectListIds {
  UINT nTitle;
  UINT nCaptionId, nCaptionText, nCaptionHelp;
  UINT nListId, nListHelp;
  UINT nAddId, nAddHelp;
  UINT nDeleteId, nDeleteHelp;
  UINT nEditId, nEditHelp;
  UINT nNewNameFormat;  // a format that takes one number
};

class CDrvObjectListDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvObjectListDlg)

 public:
  CDrvObjectListDlg(CDev* device, CWnd* parent, const SDrvObjectListIds& ids);

  BOOL OnInitDialog() override;
  void OnOK() override;
  // Delete and Edit are offered only while the list has rows.
  void OnAfterLoad() override;
  BOOL CreateControls() override;

  // The new-name format with the first number n = 1, 2, ... that no record has as its name
  // (letter case ignored).
  CStringW MakeNewName();

  void OnAdd();
  void OnDelete();
  void OnEdit();

  CCtlStatic caption;
  CCtlButton addButton;
  CCtlButton deleteButton;
  CCtlButton editButton;
  CCtlButton cancelButton;
  CCtlButton okButton;
  SDrvObjectListIds m_ids;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The member's list control, collection copy and record dialogs.
  virtual CCtlObjectRowsList& List() = 0;
  virtual void TakeDeviceCollection() = 0;
  virtual void GiveDeviceCollection() = 0;
  virtual void FillList() = 0;
  virtual int RecordCount() = 0;
  virtual CStringW RecordName(int index) = 0;
  virtual void RemoveRecord(int index) = 0;
  virtual void MarkWorkingCopyUnsaved() = 0;
  // Runs the record dialog on a copy of a new record (index -1) or of record index; on IDOK the
  // copy is appended or replaces the record. TRUE when the working copy changed.
  virtual BOOL RunRecordDialog(int index) = 0;
};

// The kinds of font a record dialog names, whose names the printer's texts are looked up by.
enum class EDrvFontKind { Barcode, Counter, Date };

// Whether a font of another kind than `kind` already has the name (a barcode, counter, date or
// soft font, a printer font or an installed face, letter case ignored), which a text in that
// face would print as: the message names the clash and the edit gets the focus.
BOOL DrvCheckFontNameFree(CDrvDialog* dlg, CWnd* edit, UINT caption, const CStringW& name, EDrvFontKind kind);

// A record dialog's name: trimmed in place, then refused when empty, when it holds a control
// character (the lists are tab-separated: a tab or a line feed would split its row), when
// another record of the collection (all but `self`; -1 when adding) has it, letter case ignored,
// or when a new name is a font of another kind's (DrvCheckFontNameFree).
template <class TColl, size_t N>
BOOL DrvCheckObjectName(CDrvDialog* dlg, CWnd* edit, UINT caption, WCHAR (&name)[N], const TColl& coll, int self,
                        EDrvFontKind kind) {
  TrimTextField(name);
  const CStringW text = PrnFieldText(name);
  if (text.IsEmpty()) {
    ShowMessageAndFocus(dlg, edit, caption, IDS_FONT_NAME_MISSING);
    return FALSE;
  }
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < 0x20 || text[i] == 0x7F) {
      ShowMessageAndFocus(dlg, edit, caption, IDS_FONT_NAME_CONTROL);
      return FALSE;
    }
  }
  for (int i = 0; i < coll.GetSize(); ++i) {
    if (i != self && PrnFieldText(coll[i].szName).CompareNoCase(text) == 0) {
      ShowMessageAndFocus(dlg, edit, caption, IDS_FONT_NAME_TAKEN, text.GetString());
      return FALSE;
    }
  }
  // A record that keeps its name keeps it: only a new name is looked for among the others.
  if (self >= 0 && self < coll.GetSize() && PrnFieldText(coll[self].szName).CompareNoCase(text) == 0) return TRUE;
  return DrvCheckFontNameFree(dlg, edit, caption, text, kind);
}

// A shown control's number within min..max (in the bound variable's units); else the message
// names the range as the control shows numbers and the control gets the focus.
BOOL DrvCheckRange(CDrvDialog* dlg, CWnd* control, const CCtlVal& binding, UINT caption, int value, int min, int max);

// Whether the device-mode block of the device, with candidate in place of the device's
// collection deviceColl, still fits its limit; else a message names the entry that would not
// fit and the limit. The device's collection is as it was afterwards.
template <class TColl>
BOOL DrvBlockFitsWith(CDev* device, TColl& deviceColl, const TColl& candidate, const CStringW& name) {
  TColl kept;
  kept = deviceColl;
  deviceColl = candidate;
  const BOOL fits = device->GdiDevModeFits();
  deviceColl = kept;
  if (!fits) CtlMsgBoxTypeId(MB_OK | MB_ICONWARNING, IDS_BLOCK_FULL, name.GetString());
  return fits;
}

// The member with its collection type, record type, list class and record dialog. The record
// dialog is constructed (device, collection, add flag, parent) and has `record` and `nSelf`.
template <class TColl, class TRec, class TList, class TRecordDlg>
class CDrvTypedObjectListDlg : public CDrvObjectListDlg {
 public:
  CDrvTypedObjectListDlg(CDev* device, CWnd* parent, const SDrvObjectListIds& ids)
      : CDrvObjectListDlg(device, parent, ids) {}

  TColl m_copy;  // the working copy
  TList m_list;

 protected:
  virtual TColl& DeviceCollection() = 0;
  virtual TRec NewRecord() = 0;

  CCtlObjectRowsList& List() override { return m_list; }
  void TakeDeviceCollection() override { m_copy = DeviceCollection(); }
  void GiveDeviceCollection() override { DeviceCollection() = m_copy; }
  void FillList() override { m_list.Fill(m_copy); }
  int RecordCount() override { return m_copy.GetSize(); }
  CStringW RecordName(int index) override { return PrnFieldText(m_copy[index].szName); }
  void RemoveRecord(int index) override { m_copy.RemoveAt(index); }
  void MarkWorkingCopyUnsaved() override { m_copy.bSaved = 0; }
  BOOL RunRecordDialog(int index) override {
    const bool add = index < 0;
    TRecordDlg dlg(m_pDevice, &m_copy, add ? TRUE : FALSE, this);
    dlg.record = add ? NewRecord() : m_copy[index];
    dlg.nSelf = index;
    if (dlg.DoModal() != IDOK) return FALSE;
    if (add) {
      // One font more than applications can be told of would stop the printer printing.
      const int at = m_copy.AddRecord(dlg.record);
      if (!DrvBlockFitsWith(m_pDevice, DeviceCollection(), m_copy, RecordName(at))) {
        m_copy.RemoveAt(at);
        return FALSE;
      }
    } else
      m_copy[index] = dlg.record;
    return TRUE;
  }
};

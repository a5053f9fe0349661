// The media database dialog: the model's media and the user's in a list filtered by media type,
// one medium at a time in the editing fields. Predefined media are shown but not changed: the
// user derives a new quality from one and adds it, modifies user media and deletes them, all on
// a working copy that the opener takes back after OK. The medium last selected, added or
// modified is the chosen medium, which the opener writes into the device mode. A medium's type,
// gap and print method are offered only where the model's device mode carries them; elsewhere a
// note says where the printer's media handling and print method are set.
//
// Every medium of the working copy carries an id no other medium has (a new one takes the
// smallest free id), and the list rows carry record indexes: a row never points into the
// collection, which moves when media are added or removed.
#pragma once

#include "controls/CtlButton.h"
#include "controls/CtlEdit.h"
#include "driver/PrnObjects.h"
#include "ui/CtlObjectLists.h"
#include "ui/DrvDialog.h"

// The longest width and length a medium may have: what the device mode's 16-bit sizes in 0.1 mm
// describe (3276.7 mm), in 0.01 mm.
inline constexpr int kMaxMediumSize = 327670;
// The shortest, in 0.01 mm.
inline constexpr int kMinMediumSize = 10;

class CDrvMediaDatabaseDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvMediaDatabaseDlg)

 public:
  CDrvMediaDatabaseDlg(CDev* device, CWnd* parent);
  ~CDrvMediaDatabaseDlg() override;

  BOOL OnInitDialog() override;
  // Close only when the shown medium has no unsaved change or the user lets it go; Cancel then
  // clears the chosen medium.
  void OnOK() override;
  void OnCancel() override;
  // Trims the quality; the gap is 0 for every type but labels. Sizes stay as typed: Add and
  // Modify refuse one outside kMinMediumSize..kMaxMediumSize.
  void OnBeforeLoad() override;
  void OnAfterLoad() override;
  void OnDataChanged(CWnd* pSender) override;
  BOOL CreateControls() override;

  virtual void CreateExtraControls() {}
  virtual void FillList();
  virtual BOOL ValidateMedium();
  virtual void OnFilterChanged();
  virtual void OnListSelChanged();
  // TRUE when the edit record has no change against the committed one, or the user discards it.
  virtual BOOL ConfirmDiscardEdit(const SPrnMedium& committed, const SPrnMedium& edit);

  // What add and modify check first: the medium is valid, takes its display name, and no medium
  // has its quality and size.
  BOOL PrepareMedium();
  void OnAdd();
  void OnNewQuality();
  void OnModify();
  void OnDelete();

  // The index of the first medium of the working copy that matches, -1 for none.
  int FindMedium(const std::function<bool(const SPrnMedium&)>& match) const;
  // Selects the row of the record index; FALSE when no row shows it.
  BOOL SelectRecord(int index);

  CPrnMedia m_copy;           // the working copy: filled by the opener, taken back after OK
  SPrnMedium m_edit{};        // what the editing controls show
  SPrnMedium m_committed{};   // the edit record as last loaded, added or modified
  int m_nFilter = -1;         // the media type the list shows; -1 all
  SPrnMedium m_chosen{};      // the medium last selected, added or modified; all zero for none

  CCtlStatic m_qualityLabel, m_typeLabel, m_widthLabel, m_lengthLabel, m_gapLabel, m_filterLabel;
  // Where the model takes a medium's size only: where its media handling and print method are set.
  CCtlStatic m_handlingNote;
  CCtlEdit m_qualityEdit, m_widthEdit, m_lengthEdit, m_gapEdit;
  CCtlMediaTypeComboBox m_typeCombo, m_filterCombo;
  CCtlRadioButton m_directRadio, m_transferRadio;
  CCtlMediaListBox m_list;
  CCtlButton m_addButton, m_newQualityButton, m_modifyButton, m_deleteButton, m_cancelButton, m_okButton;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // What of a medium reaches this model's printer besides its size: its type, its gap (for
  // labels) and its print method, each only where the model's device mode carries it.
  BOOL TakesType() const;
  BOOL TakesGap() const;
  BOOL TakesPrintMethod() const;

  std::vector<int> m_typeValues;  // the type combo's item data
};

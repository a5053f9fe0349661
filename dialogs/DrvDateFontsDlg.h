// The date-font dialogs: the list of the printer's date fonts, and the record dialog of one font
// (name, a predefined format or a custom one typed with the help of a token list, the offset and
// its unit) with a preview of what the printer prints now.
#pragma once

#include "controls/CtlComboBox.h"
#include "controls/CtlEdit.h"
#include "controls/CtlMessages.h"
#include "dialogs/DrvObjectListDlg.h"

// The longest format text a date font keeps (its field holds one more for the terminator).
inline constexpr int kDateFontFormatMax = 99;
// The most characters the custom-format edit takes (a longer format is refused at OK).
inline constexpr int kDateFontFormatTypedMax = 1024;

class CDrvAddEditDateFontDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvAddEditDateFontDlg)

 public:
  CDrvAddEditDateFontDlg(CDev* device, CPrnDateFonts* fonts, BOOL add, CWnd* parent);

  BOOL OnInitDialog() override;
  // Stores the controls; refuses an empty or taken name and a custom format the printer cannot
  // print, keeping the dialog open; a custom format becomes the record's.
  void OnOK() override;
  // The preview of the format in use with the offset.
  void OnBeforeLoad() override;
  // Custom format controls while the custom row is chosen, the amount while a unit is, the unit
  // combo when it offers a choice.
  void OnAfterLoad() override;
  // Gives the offset edit the range of offsets the date language can print from now.
  void LimitOffset();
  BOOL CreateControls() override;

  virtual void FillFormats();
  virtual void FillTokens();
  virtual void FillOffsetUnits();
  virtual void SelectFormatRow();
  virtual void OnFormatSelected();
  // Inserts the token at the end of the custom edit's selection (a text that would grow past the
  // longest format is left as it is).
  virtual void InsertToken(const CStringW& token);
  void OnTokenSelected();

  CPrnDateFonts* pFonts;
  SPrnDateFont record{};
  BOOL bAdd;
  int nSelf = -1;

  CCtlStatic nameLabel, formatLabel, customLabel, tokenLabel, offsetLabel, unitLabel;
  CCtlEdit nameEdit, customEdit, offsetEdit;
  CCtlListBox formatList;
  CCtlComboBox tokenCombo, unitCombo;
  CCtlButton previewGroup;
  CCtlStatic preview;
  CCtlButton cancelButton, okButton;
  CStringW strCustomFormat;
  int bCustomFormat = 0;
  CStringW strPreview;

 protected:
  LRESULT OnTokenInserted(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CDrvDateFontsDlg
    : public CDrvTypedObjectListDlg<CPrnDateFonts, SPrnDateFont, CCtlDateFontsList, CDrvAddEditDateFontDlg> {
  DECLARE_DYNAMIC(CDrvDateFontsDlg)

 public:
  CDrvDateFontsDlg(CDev* device, CWnd* parent);

 protected:
  CPrnDateFonts& DeviceCollection() override;
  SPrnDateFont NewRecord() override;
};

// The media selection panel: the print method, then a quality of the device's media database
// (one entry per quality name and media type, with the type's picture), then a size of that
// quality; the chosen medium goes into the current device mode. The combos carry indexes into
// the media collection, never record addresses, and the device mode is written only for what
// the user chooses: opening the panel shows the current form and changes nothing.
#pragma once

#include "controls/CtlButton.h"
#include "controls/CtlComboBox.h"
#include "driver/PrnObjects.h"
#include "ui/DrvPanel.h"

class CDev;

// The medium into the device's current device mode: form name, paper width and length (0.1 mm),
// paper size (the medium's id + 256, the rule of the printer forms), print method and media
// type. A medium that the 16-bit fields cannot hold is refused with a message, nothing changed.
BOOL DrvApplyMedium(CDev* device, const SPrnMedium& medium);

// The quality entries: item data is a medium's index in pMedia.
class CMediaQualityComboBox : public CCtlComboBox {
  DECLARE_DYNAMIC(CMediaQualityComboBox)

 public:
  CMediaQualityComboBox();
  // User media first, then direct-thermal media, then the quality names ignoring case.
  int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;
  int GetColumnCount(SCtlItemInfo* info) override;
  BOOL IsImageColumn(SCtlItemInfo* info) override;
  int GetImageIndex(SCtlItemInfo* info) override;
  void GetCellText(SCtlItemInfo* info) override;
  // Selects the first entry of the bound medium's quality (case ignored) and type; none when
  // nothing is bound or nothing matches.
  void SelectBoundMedium();
  int GetTextCapacity() const { return 32; }

  const CPrnMedia* pMedia = nullptr;  // the device's collection
};

// The sizes of one quality: width, "*", length, in the current length unit.
class CMediaSizeComboBox : public CCtlComboBox {
  DECLARE_DYNAMIC(CMediaSizeComboBox)

 public:
  CMediaSizeComboBox();
  // By width, then by length.
  int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;
  void GetCellText(SCtlItemInfo* info) override;
  int GetTextCapacity() const { return 128; }

  const CPrnMedia* pMedia = nullptr;
};

class CDrvSelectLabel : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvSelectLabel)

 public:
  explicit CDrvSelectLabel(CDev* device);
  ~CDrvSelectLabel() override;

  BOOL OnInitDialog() override;
  // A model with one print method: the flag follows the model's default.
  void OnBeforeLoad() override;
  // The print-method radios are usable only when the model offers more than one method.
  void OnAfterLoad() override;
  void OnDataChanged(CWnd* pSender) override;

  // The choice from the device mode's form (no device-mode change).
  void FindCurrent();
  // The quality entries of the print method; with bChosen (the user changed the method) the
  // first quality and size are applied when the current medium is not of that method.
  void FillTypes(BOOL bChosen);
  void OnTypeChanged(BOOL bChosen);
  // The sizes of the chosen quality; then each combo and its label are usable only while the
  // combo has entries.
  void FillSizes(BOOL bChosen);
  // The chosen medium into the device mode (only when one is chosen).
  void StoreSize();
  BOOL IsQualitySelected() const;
  BOOL IsMediumSelected() const;
  const SPrnMedium* ChosenType() const;
  const SPrnMedium* ChosenMedium() const;

  int nPrintMethodFlag = 0;  // 1 thermal transfer, 0 direct thermal
  int nChosenType = -1;      // index of the medium that stands for the chosen quality entry
  int nChosenMedium = -1;    // index of the chosen medium (size)

  CCtlButton group;
  CCtlRadioButton transferRadio;
  CCtlRadioButton directRadio;
  CCtlStatic typeLabel;
  CMediaQualityComboBox typeCombo;
  CCtlStatic sizeLabel;
  CMediaSizeComboBox sizeCombo;

 protected:
  const CPrnMedia& Media() const;
  void ApplyForcedPrintMethod();
  DECLARE_MESSAGE_MAP()
};

// The property-page objects of the driver's sheets. CDrvPropertyPage is the base of every page:
// it keeps the device, the page id and whether it is a printer page, makes its controls and
// setting panels through one factory each (made, bound, anchored by edge references and created
// in one call; owned by the page), validates and reloads everything after any change, applies
// the length unit process-wide, saves the unsaved collections on Apply and marks the device
// changed on OK. The engine-bound device's pages keep the device again as an engine-bound
// device. The page builds its window's controls when the sheet creates the window.
#pragma once

#include <initializer_list>
#include <list>
#include <memory>
#include <vector>

#include "controls/CtlDialog.h"
#include "platform/Win.h"

class CDev;
class CDevVX;
class IDrvObjectDialogs;
struct SPrnMedium;

// TRUE for the upper-case file name of a font-cartridge description of the device code: 12
// characters, the module prefix (case ignored), the code's first two characters, its 3rd to
// 6th each or '_', then ".CFD".
BOOL DrvIsCartridgeFileName(const CStringW& upperName, const CStringW& prefix, const char devType[6]);

class CDrvPropertyPage : public CCtlPropertyPage {
  DECLARE_DYNAMIC(CDrvPropertyPage)

 public:
  CDrvPropertyPage(CDev* device, int pageId, int printerPage);
  ~CDrvPropertyPage() override;
  CDrvPropertyPage(const CDrvPropertyPage&) = delete;
  CDrvPropertyPage& operator=(const CDrvPropertyPage&) = delete;

  // The sheet's page procedure calls it when the page window is created.
  BOOL CallInitDialog() { return OnInitDialog(); }

  // Hooks, the Arial font, the page's controls, their layout, then the first load. The device's
  // changed mark is left alone: the sheet clears it once when it is made, so that a page first
  // shown after an Apply does not drop what that Apply accepted.
  BOOL OnInitDialog() override;
  // The page's settings are accepted: the device is marked changed (the sheet's end saves the
  // printer settings or hands back the device mode), and the 0.1 mm mirrors of the label gap
  // and the print offsets are refreshed from their 0.01 mm values.
  void OnOK() override;
  // Saves the soft-font, format and picture collections that are not saved yet, then accepts.
  BOOL OnApply() override;
  // Applies the length unit and reloads the page, so that it shows what other pages changed.
  BOOL OnSetActive() override;
  // Brings the device mode into its allowed values before every reload.
  void OnBeforeLoad() override;
  // Refreshes the halftone preview or the units when their controls changed, reloads, and marks
  // the page changed when the device mode changed (or a command's notice came), so that the
  // sheet enables Apply.
  void OnDataChanged(CWnd* pSender) override;

  // The factories. Each edge is an SCtlEdge {reference, edge, offset in dialog units}, in the
  // order left, top, right, bottom. FALSE when the control's window could not be made, which
  // the caller must not drop.
  [[nodiscard]] virtual BOOL AddLayoutAnchor(SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom);
  [[nodiscard]] virtual BOOL AddButton(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                       SCtlEdge right, SCtlEdge bottom);
  // The halftone preview: the "DIB" resource nDibID is its grey sample.
  [[nodiscard]] virtual BOOL AddHalftoneBitmap(const CCtlVal& binding, UINT nID, int nDibID, int nHelpID,
                                               DWORD dwStyle, SCtlEdge left, SCtlEdge top, SCtlEdge right,
                                               SCtlEdge bottom);
  [[nodiscard]] virtual BOOL AddCheckBox(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                         SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth);
  // The item-data table, when given, has nItemDataCount entries (0: as many as the list has
  // items).
  [[nodiscard]] virtual BOOL AddTextOptions(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                            SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom,
                                            int nLabelWidth, int nListID, const int* pItemData,
                                            const CRuntimeClass* pComboClass, int nItemDataCount = 0);
  [[nodiscard]] virtual BOOL AddEdit(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                     SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth,
                                     int nEditWidth, BOOL bSpin, int nMin, int nMax);
  [[nodiscard]] virtual BOOL AddSlider(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID, DWORD dwStyle,
                                       SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth);
  // The setting panels of the label size without gap, the orientation, the halftoning and the
  // TrueType handling; each binds its own device-mode fields.
  [[nodiscard]] virtual BOOL AddSelectLabelSizeNoGap(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left,
                                                     SCtlEdge top, SCtlEdge right, SCtlEdge bottom);
  [[nodiscard]] virtual BOOL AddOrientation(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                            SCtlEdge right, SCtlEdge bottom);
  [[nodiscard]] virtual BOOL AddHalfTone(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                         SCtlEdge right, SCtlEdge bottom);
  [[nodiscard]] virtual BOOL AddTrueType(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                         SCtlEdge right, SCtlEdge bottom);
  // The length-unit choice (mm, cm, inch) of the device mode.
  [[nodiscard]] virtual BOOL AddUnits(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                      SCtlEdge right, SCtlEdge bottom, int nLabelWidth);

  // Further controls and panels, made by no page of the sheets: a plain static, a picture from
  // an image strip, the editable-combo and edit-with-option panels, the media selection, label
  // size and print-offset panels, the multi-format-mode panel, the two property lists and the
  // execute-after-print panel.
  [[nodiscard]] virtual BOOL AddStatic(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                       SCtlEdge right, SCtlEdge bottom);
  // The picture shows image strip nBitmapID of nImages images; it takes no input.
  [[nodiscard]] virtual BOOL AddBitmap(const CCtlVal& binding, UINT nID, int nBitmapID, int nHelpID, DWORD dwStyle,
                                       SCtlEdge left, SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nImages);
  [[nodiscard]] virtual BOOL AddEditTextOptions(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID,
                                                DWORD dwStyle, SCtlEdge left, SCtlEdge top, SCtlEdge right,
                                                SCtlEdge bottom, int nLabelWidth, int nListID, const int* pItemData,
                                                const CRuntimeClass* pComboClass);
  // The option is a variable of nOptionWidth bytes (1, 2 or 4) behind the panel's check box.
  [[nodiscard]] virtual BOOL AddEditWithOption(const CCtlVal& binding, UINT nID, int nTextID, int nHelpID,
                                               DWORD dwStyle, SCtlEdge left, SCtlEdge top, SCtlEdge right,
                                               SCtlEdge bottom, int nLabelWidth, int nEditWidth, void* pOption,
                                               int nOptionWidth);
  [[nodiscard]] virtual BOOL AddSelectLabel(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                            SCtlEdge right, SCtlEdge bottom);
  [[nodiscard]] virtual BOOL AddSelectLabelSize(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                                SCtlEdge right, SCtlEdge bottom);
  [[nodiscard]] virtual BOOL AddCorrection(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                           SCtlEdge right, SCtlEdge bottom);
  [[nodiscard]] virtual BOOL AddMultiFormatMode(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                                SCtlEdge right, SCtlEdge bottom);
  [[nodiscard]] virtual BOOL AddPropListBox(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                            SCtlEdge right, SCtlEdge bottom);
  // The driver's property list, with its check column (no window of the driver answers its edit
  // queries, so every edit and switch goes ahead).
  [[nodiscard]] virtual BOOL AddDrvPropListBox(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                               SCtlEdge right, SCtlEdge bottom);
  [[nodiscard]] virtual BOOL AddExecAfterPrint(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top,
                                               SCtlEdge right, SCtlEdge bottom);
  // The model's resolutions (bound to dmPrintQuality) and media types (bound to the private
  // media type). The resolution ids are copied into a table the page keeps while it lives.
  [[nodiscard]] virtual BOOL AddResolution(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left,
                                           SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth);
  [[nodiscard]] virtual BOOL AddMediaType(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left,
                                          SCtlEdge top, SCtlEdge right, SCtlEdge bottom, int nLabelWidth);

  // Makes the page's controls; the base makes none.
  virtual BOOL BuildPage();
  // Shows or hides the control and its label together; never enables on a read-only device.
  virtual void EnableControl(BOOL show, BOOL enable, CWnd* control, CWnd* label);
  // Enables each listed child that is disabled (the list may end with 0).
  virtual void ForceEnableControls(std::initializer_list<int> ids);
  // Sets the library's length and speed units from the device mode's choice; returns the choice.
  virtual int ApplyUnitSetting(CWnd* pSender);
  // Renders the halftone preview (control 410) from the device mode's halftone settings.
  virtual void UpdateHalftonePreview(CWnd* pSender);

  // The control, disabled when the device is read-only, created with the page as parent.
  [[nodiscard]] BOOL AddControl(SCtlCreateDat& dat);

  // The medium chosen in the media database into the current device mode (DrvApplyMedium: the
  // paper size is the medium's id + 256). A medium the 16-bit fields cannot hold is refused with
  // a message and nothing is changed.
  BOOL ApplyMedium(const SPrnMedium& medium);
  // The answer of the last printer command (140).
  int m_nLastCommandResult = 0;

  // The library's dialog font: the answer of the pages, the dialogs and the panels.
  static HFONT OnGetFont();

  CDev* GetDevice() const { return m_pDevice; }
  int GetPageId() const { return m_nPageId; }
  int IsPrinterPage() const { return m_bPrinterPage; }
  // FALSE when the page's builder could not make one of its controls (the others are made).
  BOOL ControlsMade() const { return m_bControlsMade; }
  size_t GetControlCount() const { return m_controls.size(); }
  CWnd* GetControl(size_t i) const { return i < m_controls.size() ? m_controls[i].get() : nullptr; }

 protected:
  // Takes the object into the page's list, gives it the child hooks and creates it.
  [[nodiscard]] BOOL AddOwned(std::unique_ptr<CWnd> control, SCtlCreateDat& dat);

  // Keeps the device mode and the printer settings as the page last showed them; TRUE when
  // either differs from what was kept.
  bool TakeDevModeSnapshot();

  // A panel made with the device, unbound, in the rectangle of the four edges.
  template <class TPanel>
  BOOL AddDevicePanel(UINT nID, int nHelpID, DWORD dwStyle, SCtlEdge left, SCtlEdge top, SCtlEdge right,
                      SCtlEdge bottom);

  CDev* m_pDevice;  // not owned
  int m_nPageId;
  int m_bPrinterPage;
  // Item-data tables the page's combos point into; they outlive the controls.
  std::list<std::vector<int>> m_itemTables;
  std::vector<std::unique_ptr<CWnd>> m_controls;  // in creation order
  std::vector<BYTE> m_shownDevMode;               // the device mode as the page last showed it
  CStringW m_shownSettings;                       // the printer settings as the page last showed them
  bool m_bSnapshotTaken = false;
  BOOL m_bControlsMade = TRUE;

  LRESULT OnGetHelpFile(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetFontMessage(WPARAM wParam, LPARAM lParam);

  // The page commands: each opens its dialog on the page's device with the page as parent and
  // carries the result back (working copies, the font database dropped after font changes).
  void OnFontMapping();
  void OnFontCartridges();
  void OnInstallCartridge();
  void OnSoftFonts();
  void OnBarcodeFonts();
  void OnCounterFonts();
  void OnDateFonts();
  void OnPictures();
  void OnFormats();
  void OnPrinterCommand();
  void OnMediaDatabase();
  void OnCustomCode();
  void OnLabelAdjust();
  void OnTailorProfile();
  void OnTailorCodes();
  void OnSeparatorPage();
  void OnAbout();
  // The registered dialogs; without them the command is refused with a message (null).
  IDrvObjectDialogs* ObjectDialogs();
  // Whether this page's sheet keeps what the command edits; FALSE after a message that says
  // which sheet does.
  BOOL KeptOnThisSheet(UINT command);
  // Tells the user that this build cannot run the command.
  void RefuseCommand();
  // After a command changed the device's data: the page validates and reloads, and the sheet
  // enables Apply; FontsChanged drops the device-font database first.
  void NoticeCommandChange();
  // The same notice with a sender of the command's id, for the panels that follow that command.
  void NoticeCommand(UINT id);
  void FontsChanged();
  // Whether the user may change the driver's files: the printer opens with administer access.
  BOOL IsPrinterAdministrator();
  DECLARE_MESSAGE_MAP()
};

class CDrvPropertyPageVX : public CDrvPropertyPage {
  DECLARE_DYNAMIC(CDrvPropertyPageVX)

 public:
  CDrvPropertyPageVX(CDevVX* device, int pageId, int printerPage);
  ~CDrvPropertyPageVX() override;

  // The page's controls by its id: 100 printer settings, 300 label, 400 graphics, 500 fonts,
  // 600 the stored-format mode (in no page list), 700 advanced; FALSE for another id.
  BOOL BuildPage() override;
  // Validates; on page 700 the TrueType-as-graphics box and dmTTOption are kept in step.
  void OnBeforeLoad() override;
  // The paper-support choice of the model, when it has one whose first value is not 0 (TRUE,
  // nothing made, when it has none).
  [[nodiscard]] virtual BOOL AddPaperSupport(UINT nID, int nTextID, int nHelpID, DWORD dwStyle, SCtlEdge left,
                                             SCtlEdge top, SCtlEdge right, SCtlEdge bottom);

  CDevVX* GetDeviceVX() const { return m_pDeviceVX; }

  // The value behind check box 850 of page 700 (1: TrueType text prints as graphics).
  int m_bTrueTypeAsGraphics = 0;

 protected:
  BOOL BuildPrinterSettingsPage();
  BOOL BuildLabelPage();
  BOOL BuildGraphicsPage();
  BOOL BuildFontsPage();
  BOOL BuildAdvancedPage();
  BOOL BuildMultiFormatPage();

  // The engine's setup dialog on the page's device mode; what the engine's dialog accepts is
  // taken over, validated and shown.
  void OnSetupEngine();
  // A one-line test page on the printer with its own defaults; the outcome is shown to the user.
  void OnTestPrint();
  void OnAbout();
  void OnDeleteDownloadedFonts();

  CDevVX* m_pDeviceVX;  // not owned
  // Box 850 was made, and the value it showed after the last reload: dmTTOption is written
  // only when the box changed the value, so a choice made on the fonts page stays.
  int m_bTrueTypeBoxBuilt = 0;
  int m_bTrueTypeShown = 0;

  DECLARE_MESSAGE_MAP()
};

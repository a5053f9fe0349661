// The engine-bound device layer between the core device and the model classes: the device
// answered by the printer family's language engine. Opening it finds the model file among the
// printer driver's dependent files, reads the model configuration from it, loads (or reuses) the
// family's engine and fills the engine-derived part of the model descriptor; its operations ask
// the engine through short engine contexts and one information context.
#pragma once

#include <string>
#include <vector>

#include "driver/Dev.h"
#include "abi/EngineApi.h"
#include "util/DibImage.h"

class CLumoraDriverEngine;
class CFontDatabase;
class CDevVX;

// The static description of one property page.
struct SPropPageInfo {
  int nPageId;
  int nTemplateId;  // 129 for every page
  int nTitleId;     // string id of the resource module
  int nIconId;
  int bPrinterPage;
  int nReserved;
};
static_assert(sizeof(SPropPageInfo) == 24);

class SPrnPropVX : public SPrnProp {
 public:
  ~SPrnPropVX() override = default;
};

// Sizes of the engine's device mode that the bridge accepts: the whole of it travels inside the
// driver's device mode (from byte 740, 4096 bytes at most), and the bridge writes private values
// up to byte 224 of its private part.
inline constexpr int kMaxEngineDevModeSize = 4096;
inline constexpr int kMinEnginePrivateSize = ENGINE_PRIV_MIN_SIZE;
// The smallest public part the bridge can write its fields into (through dmCollate).
inline constexpr int kMinEnginePublicSize = static_cast<int>(offsetof(SEngineDevMode, dmFormName));
// The resolution used when the engine reports none (the dummy engine reports 0 dots per inch).
inline constexpr int kFallbackResolutionDpi = 203;
// Barcode types are numbered 1 to 73; the tables have one entry more (entry 0 is never used).
inline constexpr int kBarcodeTypeCount = 74;
// Size of one barcode definition (the layout of a barcode record).
inline constexpr int kBarcodeDefSize = 61;
// The pages a device can offer.
inline constexpr int kPropPageCount = 5;

// The pages of the driver: 100 printer settings; 300 label, 400 graphics, 500 fonts and 700
// advanced document settings.
extern SPropPageInfo g_propPageInfos[kPropPageCount];

// Whether a dependent-file name (name and extension, without folder) is the model file: at
// least 14 characters, "LM11XX_" (ignoring case) at position 2, ".LMD" (ignoring case) at its end.
BOOL IsModelFileName(const CStringW& name);
// The family and model cut from a model-file name: the middle between position 9 and the
// extension, split at its first '_'. Both must be non-empty and hold only ASCII letters, digits,
// '-' and '_' (the family chooses which library is loaded, so no name may reach outside the
// driver folder); FALSE otherwise.
BOOL SplitModelFileName(const CStringW& name, CStringW& family, CStringW& model);
// The first name of a dependent-file list (names ended by a 0, the list by an empty name) that
// is a model file, as its name and extension without folder; FALSE when none is.
BOOL FindModelFileName(LPCWSTR dependentFiles, CStringW& name);
// Reads a model file into the configuration: its first line names the model, the XML
// configuration follows. FALSE when the file does not read, is larger than 4 MiB, or holds no
// name line or no configuration that parses.
BOOL ReadModelFile(LPCWSTR path, CDrvConfig& config);

// Whether an engine's device mode can travel inside the driver's: size is the engine's answer to
// the size question and devMode its default device mode (available bytes). It must be at most
// 4096 bytes, its public part must hold the fields the bridge writes and its private part must
// have at least 224 bytes, all within the size; why receives the reason of a refusal.
BOOL IsEngineDevModeAcceptable(int size, const BYTE* devMode, size_t available, CStringW* why);

class CDevVX : public CDev {
  DECLARE_DYNAMIC(CDevVX)

 public:
  CDevVX(std::unique_ptr<SModelDescriptor> model, std::unique_ptr<SPrnProp> prnProp, std::unique_ptr<BYTE[]> devMode);
  ~CDevVX() override;

  // ---- Operations of the core device that the engine-bound device replaces ----------------
  // The property pages the model configuration allows, and a new page object for one of them
  // (the caller takes it).
  int GetPageInfo(int index, int printerSheet, int documentSheet, SPropPageInfo** info) override;
  CCtlPropertyPage* CreatePage(int index, int printerSheet, int documentSheet) override;
  // Printer installation: the core hook, then the family's and the driver's help files copied
  // into the module folder's "Help\" (language code of the resource module).
  BOOL OnPrinterInitialize() override;
  // The printer settings: the core device's behaviour.
  void SetDefaultPrinterSettings() override;
  void LoadPrinterSettings() override;
  BOOL SavePrinterSettings() override;
  void ApplyCutterOption() override;
  // The device mode with the engine's share: its defaults, the paper limits that follow a
  // device mode taken over, and the checks of the paper support and TrueType download mode.
  void BuildDefaultDevMode() override;
  void CopyDevMode(const DEVMODEW* devMode) override;
  void ValidateDevMode() override;
  // Resolution and paper limits asked again for the current device mode, when the model
  // configuration says so.
  void AdjustDevInfoToDocProp() override;
  // Reads the model configuration from the model file, once it is known.
  BOOL OnOpened() override;
  // A device mode changed inside the job goes to the engine job with D_ResetDriver.
  int RestartDoc(const DEVMODEW* devMode, LPCWSTR documentName) override;
  // The separator page framed by the model's prefix and postfix texts; nothing at all is sent
  // when no separator file is set or it does not exist.
  int SendSeparatorPage() override;
  int EscPassThrough(const BYTE* input, DWORD size) override;
  // The resident fonts from the engine's font list (when the model enumerates device fonts),
  // through a font-enumeration context open for the call; and the advances of device fonts,
  // whose width tables hold advances in dots.
  BOOL LoadResidentFonts(CFontDatabase* database) override;
  CSize GetCharAdvance(int ch, const SFontDat& font, int fontIndex, CSize scale, CSize magnification) override;
  // Blanks next to a moved glyph end a run only when the engine does not take variable fields;
  // special texts are joined when the model says so.
  int AdjustSpaceAdvances(STextData* item, const SFontDat* font, int glyph, int gap) override;
  int ConcatenateSpecialTexts() override;
  // The type names recorded from the engine, the model's clip flag.
  void GetBarcodeTypeName(int type, CStringW& name) override;
  int ClipBarcodes() override;
  // Date tokens, offset units and formats by the engine's capability words of group 5.
  BOOL IsDateTokenSupported(int kind) override;
  BOOL IsDateOffsetUnitSupported(int unit) override;
  BOOL IsDateFormatValid(LPCWSTR format) override;
  // A barcode-font entry adapted to what the engine draws.
  int AdjustBarcodeFont(SPrnBarcodeFont& entry) override;
  // The core device's answers, with DC_PAPERSIZE as two entries of the current paper size and
  // DC_COLLATE from the model.
  int DeviceCapabilities(int capability, void* output, const DEVMODEW* devMode) override;
  // Stores DeviceFontWidthCallback's address in the block header.
  BOOL WriteWidthCallback(BYTE* header, BYTE* dest, size_t& size) override;
  // Opens on the printer: the core open, the model file among the driver's dependent files,
  // its configuration, then the family's engine and the model description.
  BOOL Open(HANDLE printer, int tableSelector, int spoolFlag) override;
  // Band rectangles go to the engine as they are.
  void AlignRectTo32Dots(RECT& rect) override;
  // The job through the engine: the engine job into a temporary file at the document start,
  // the engine's page calls, and the copy of the temporary file into the output buffer at the
  // document end.
  int DeviceStartDoc() override;
  int DeviceStartPage() override;
  int DeviceEndPage() override;
  int DeviceCopiesChanged() override;
  // The driver's device mode as the engine's, handed to the running job.
  int ResendDevMode();
  // Narrows the printable area to what the engine's context prints of a label.
  void TakeEnginePrintArea();
  int DeviceEndDoc() override;
  // Bitmap bands: the rows of one rectangle assembled in BandBitmap, sent with D_PrintDIB after
  // the last row.
  int DeviceBitmap(const BYTE* row, const RECT& deviceRect, POINT start, int rowCount, int rowLength,
                   int rowIndex) override;
  // The rows of a whole rectangle at once, where they lie: top down, `stride` bytes apart (the
  // packed stride of the rectangle's width), with 48 bytes before the first that stand for the
  // call as a top-down packed bitmap's header, given back as they were. -1 when they cannot be
  // sent so (the rows then go one by one). Not one of the device's virtual operations, whose
  // table keeps its layout: the page bitmap asks the engine-bound device for it by its class.
  int DeviceBitmapRows(BYTE* rows, int stride, const RECT& deviceRect);
  // Lines through the engine: straight lines as filled rectangles, boxes as pen outlines.
  int DeviceLine(RECT& rect, int kind, int width, int half, int direction, int value) override;
  // A text run drawn in a LOGFONTW with D_TextOutW, named for the engine and described as a
  // variable when the engine takes them.
  int DeviceLogFontText(STextData* item, const SFontDat* font, SMeasureFont* measure, const char* text8,
                        LPCWSTR text16, RECT* runBox, int first, int count) override;
  // Barcodes through the engine: the data edited for the engine's symbology, selected with an
  // SEngineCodeInfo, named, described as a variable when the engine takes them, aligned and
  // drawn.
  int DeviceBarcode(const SBarcodeJob& record, const SBarcodeRec& definition, const SBarcodeExtra* extra,
                    POINT position, RECT* box, int quadrant) override;

  // ---- Operations of the engine-bound device ----------------------------------------------
  // A date token's capability index and mask (group 5 of the engine's capability words).
  virtual BOOL GetDateTokenCaps(LPCWSTR token, int& index, int& mask);
  // Finds the family's engine in the cache, or loads it (a ".PRN" module, then a ".DLL" one,
  // else the dummy engine); then the page lists and the model description. Always TRUE.
  virtual BOOL LoadEngine(LPCWSTR family, LPCWSTR model);
  // The information context for capability and barcode questions, open until the device goes.
  virtual void OpenInfoContext();
  virtual void CloseInfoContext();
  // The page lists from the model configuration's "bShow" keys.
  virtual void BuildPropPageLists();
  // The engine-derived part of the model descriptor (the argument is not read).
  virtual void LoadModelDescription(int reserved);
  virtual void SetModelRanges(HENGINECTX handle);
  // The driver barcode types the engine offers, filtered by the model configuration.
  virtual void LoadBarcodeTypes(HENGINECTX handle);
  virtual int OnEnumCode(const SEngineCodeInfo* code, int index, int count);
  // The paper limits asked again (handle 0: through a context of their own on the current
  // device mode).
  virtual void QueryPaperLimits(HENGINECTX handle);
  // What the engine's labels carry of the current device mode (media handling, print method,
  // darkness, ...), one "name: value" line each, asked of a context of its own on that device
  // mode; empty when the engine does not tell. Not one of the table's virtual operations.
  std::string DescribeEngineSettings();
  // What every context is told: the printer and port names, and the country, measurement system
  // and dialog font.
  virtual int SendPrinterNames(HENGINECTX handle);
  virtual void SetEngineCountry(HENGINECTX handle, HWND window);
  // The engine's device mode into the driver's (from byte 740; the bytes copied) and back with
  // the driver's paper, copies and collation written into it. Engine buffers are
  // kMaxEngineDevModeSize bytes; the driver's is the full device-mode buffer of the device.
  virtual int EngineDevModeToDevMode(const BYTE* engineDevMode, BYTE* driverDevMode);
  virtual void DevModeToEngineDevMode(const BYTE* driverDevMode, BYTE* engineDevMode);
  // The engine's font enumeration: a raster face of the family pass is enumerated again by its
  // face to get each size; every other font, and each size, becomes a resident-font record of
  // pFontTarget (fonts of a character set other than 0 are skipped). Both answer 1 (go on).
  virtual int OnEnumFontFamily(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType);
  virtual int OnEnumFont(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType);
  virtual void AddEngineFont(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType);
  // One engine font into a record: metrics (per 1000 of height for a scalable font), the width
  // table of a proportional font measured on hFontContext, and a raster font's magnifications.
  virtual void FillEngineFont(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType,
                              CFontDatabase* database, SFontDat& out, SFontDatKeys& keys);
  // Capability masks of small values: the n-th value (from 1), and the largest value at most
  // limit; -1 when there is none.
  virtual int GetNthCapValue(int mask, int n);
  virtual int GetCapValueAtMost(int mask, int limit);
  // Between the engine's symbology letters and the driver's barcode types: the types a code
  // record offers (0, 1 or 7 written), the letter (and RSS14 sub-type) a barcode is drawn with,
  // and a type's name (at most 31 characters).
  virtual int MapEngineCode(const SEngineCodeInfo* code, int types[7]);
  virtual void MapBarcodeToEngineCode(const SBarcodeRec* barcode, SEngineCodeInfo* info);
  virtual LPCWSTR GetEngineCodeName(const SEngineCodeInfo* code, int type, WCHAR name[32]);
  // The default pen (style 0, width 1, colour 0) selected on the job context; object names
  // ("Text%d", "Code%d") and variable records of the job context.
  virtual void SelectDefaultPen();
  virtual int NameObject(LPCWSTR format, int number);
  virtual int NameNextText();
  virtual int NameNextCode();
  virtual void ClearVariable();
  virtual void SetTextVariable(const char* data, int length, const char* name);
  virtual void SetCounterVariable(const char* data, int length, int increment, int repeat, const char* name);
  virtual void SetDateVariable(const char* data, const char* format, int amount, int unit, const char* name);
  // Tells a context where its application events go (EngineStringCallback).
  virtual void RegisterAppEventCallback(HENGINECTX handle);
  // The device's answer to an application event of the engine: 6 for event 66822, else 1.
  virtual int OnEngineAppEvent(LPCWSTR text1, LPCWSTR text2, int a, int b, HENGINECTX handle);
  // Keeps the downloaded-font list in step with the engine at the end of a job.
  virtual void SyncDownloadedFonts();
  // A capability word (kept per device after the first answer), and the engine's two texts.
  virtual int GetEngineCaps(unsigned group, unsigned index);
  virtual CStringW GetEngineInfoText();
  virtual CStringW GetDateLanguageTags();
  // The measuring answers the engine asks for while text or barcodes are drawn.
  virtual int OnQueryTextBox(const LOGFONTW* font, LPCWSTR text, int count, SIZE* out);
  virtual int OnQueryTextExtent(const LOGFONTW* font, LPCWSTR text, int count, SIZE* out);

  // ---- Helpers of the engine contexts -------------------------------------------------------
  // The next variable name, "V%i" of nVarNumber (which then grows by 1).
  std::string NewVariableName();
  // An engine device mode buffer (kMaxEngineDevModeSize bytes, zero-filled) made from the
  // current driver device mode.
  std::vector<BYTE> MakeEngineDevMode();
  // Opens a context on an engine device mode with the given output and tells it the printer
  // names; 0 (and nothing else done) when the engine refuses it.
  HENGINECTX OpenEngineContext(BYTE* engineDevMode, SEngineDeviceInfo& deviceInfo, LPCWSTR output);
  void CloseEngineContext(HENGINECTX handle);
  // The profile path given to the engine: the user's documents folder and "\user.ini".
  static CStringW GetEngineProfilePath();
  // The number of bytes of the engine's device mode that travel in the driver's.
  int GetEngineDevModeCapacity() const;
  // Name of a barcode type as recorded when the types were read; empty outside 1 to 73.
  CStringW GetRecordedBarcodeName(int type) const;

  // ---- Members, in declaration order --------------------------------------------------------
  // The same model descriptor, device-mode buffer and printer properties that the core device
  // owns, kept again.
  SModelDescriptor* pModel;
  BYTE* pDevMode;
  SPrnProp* pPrnProp;
  CStringW strModelFile;  // full path of the model file
  CStringW strFamily;     // engine family, upper case: the key of the engine cache
  CStringW strModel;      // engine model name
  CLumoraDriverEngine* pEngine = nullptr;  // owned by the engine cache
  HENGINECTX hJob = 0;
  HENGINECTX hInfoContext = 0;
  CStringW strTempFile;
  // Pass-through bytes of the job, each with the length the engine's output had when they were
  // sent: the output is copied with them in place at the end of the document.
  std::vector<std::pair<uint64_t, std::vector<BYTE>>> PassThroughData;
  std::vector<BYTE> BandBitmap;  // the packed bitmap of the band being printed
  int nEngineDevModeSize = 0;
  SResolutionEntry Resolution = {};
  int bVariableMode = 0;
  int nTextNumber = 0;
  int nCodeNumber = 0;
  int nVarNumber = 0;
  std::vector<int> PaperSupportCodes;
  // One 61-byte default definition per barcode type, the pointers of the offered ones (the
  // model descriptor's barcode definitions), and the recorded names.
  BYTE BarcodeDefs[kBarcodeTypeCount][kBarcodeDefSize] = {};
  const SBarcodeRec* BarcodeDefPtrs[kBarcodeTypeCount] = {};
  WCHAR BarcodeNames[kBarcodeTypeCount][32] = {};
  CStringArray AllowedBarcodeNames;
  CMap<ULONGLONG, ULONGLONG, int, int> CapsCache{10};
  CStringW strEngineText;
  int bEngineTextRead = 0;
  CStringW strDateLanguages;
  int bDateLanguagesRead = 0;
  SIZE TextBoxSize = {};
  CTypedPtrArray<CPtrArray, SPropPageInfo*> PrinterPages;
  CTypedPtrArray<CPtrArray, SPropPageInfo*> DocumentPages;
  CTypedPtrArray<CPtrArray, SPropPageInfo*> AllPages;
  HENGINECTX hFontContext = 0;
  CFontDatabase* pFontTarget = nullptr;
  // Set when a record could not be allocated during an enumeration of the engine's fonts: the
  // callbacks stop the enumeration, and the failure is raised once the context is closed. A
  // member, not a thread-local: the driver module is loaded at run time, and a thread-local of
  // its own would be a block the C library allocates per thread, which the sanitizer build's
  // leak checker can misread at exit.
  bool m_enumOutOfMemory = false;
  HFONT hCountryFont = nullptr;  // the dialog font last given to the engine with the country

 private:
  // The engine a family loads: the first module of the two that loads with every entry point
  // and a device mode the bridge can carry, else the dummy engine.
  std::unique_ptr<CLumoraDriverEngine> MakeEngine(unsigned flags);
  // The paper limits (0.1 mm, as the engine answers them) into the model descriptor.
  void SetPaperLimits(const int minSize[2], const int maxSize[2]);
  // The resolution from the device-information block, or the fallback when it holds none.
  void SetResolution(const SEngineDeviceInfo& deviceInfo);
  // A report that an engine context could not be opened.
  void ReportContextFailure(LPCWSTR purpose);
};

// The process-wide map from engine context handle to the device that opened it, through which
// the application-event callback finds its device. Every call takes the map's lock.
void RegisterEngineJob(HENGINECTX handle, CDevVX* device);
BOOL UnregisterEngineJob(HENGINECTX handle);
BOOL FindEngineJobDevice(HENGINECTX handle, CDevVX** device);
// The application-event callback every context is given: the device of the handle answers
// (1 when the handle has none).
int EngineStringCallback(LPCSTR text1, LPCSTR text2, int a, int b, HENGINECTX handle);

// The engine's symbology callback: the code record goes to OnEnumCode of the device.
int EnumCodeCallback(const SEngineCodeInfo* code, int index, int count, void* context);

// The measuring callbacks registered while a text run (TextBoxQueryCallback) or a barcode
// (TextExtentQueryCallback) is drawn: the context device's OnQueryTextBox / OnQueryTextExtent;
// 0 without a context.
int TextBoxQueryCallback(const LOGFONTW* font, LPCWSTR text, int count, SIZE* out, void* context);
int TextExtentQueryCallback(const LOGFONTW* font, LPCWSTR text, int count, SIZE* out, void* context);

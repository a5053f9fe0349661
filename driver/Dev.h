// The core device object: one printer for the length of one request. It owns the model
// descriptor copy, the printer properties, the current device mode and the model configuration,
// and carries the driver's behaviour in its virtual operations, which the engine-bound layer and
// the model classes refine. Operations join the class in their fixed order as they are built.
#pragma once

#include <cstdarg>
#include <map>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "driver/DrvConfig.h"
#include "driver/FontDatabase.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"
#include "abi/JobErrors.h"
#include "abi/RecordStream.h"
#include "spool/DstBuffer.h"
#include "spool/BarcodeRec.h"
#include "spool/CounterData.h"
#include "spool/EscapeRecords.h"
#include "spool/TrueTypeDb.h"
#include "util/FileName.h"
#include "util/DibImage.h"
#include "util/MulString.h"

struct SPropPageInfo;
struct SHalftoneParams;
struct STextData;
struct SMeasureFont;
struct SLineRecord;
class CFastIniFile;
class CIniSection;
class CCtlPropertyPage;
namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

// Frees the driver profile's XML document (defined where the document type is known).
struct SXmlDocDeleter {
  void operator()(pugi::xml_document* doc) const;
};

// What the printer is given for one text field: its static flag, the ANSI text with its length,
// and the same text as a terminated wide string.
struct STextFieldBlock {
  int bStatic;
  const char* pszText;
  int nLength;
  LPCWSTR pszWideText;
};

class CDev : public CObject {
  DECLARE_DYNAMIC(CDev)

 public:
  // Takes ownership of the model descriptor copy, the printer properties and the device-mode
  // buffer (at least the model's device-mode size). Reads nothing.
  CDev(std::unique_ptr<SModelDescriptor> model, std::unique_ptr<SPrnProp> prnProp, std::unique_ptr<BYTE[]> devMode);
  ~CDev() override;
  CDev(const CDev&) = delete;
  CDev& operator=(const CDev&) = delete;

  void Serialize(CArchive& ar) override;
  // The property pages of the device; the base device has none.
  virtual int GetPageInfo(int index, int printerSheet, int documentSheet, SPropPageInfo** info);
  virtual CCtlPropertyPage* CreatePage(int index, int printerSheet, int documentSheet);
  // The driver's help file: the module's folder, the first two characters of the module's file
  // name, then "PD____.Hlp".
  virtual void GetHelpFilePath(CStringW& path);
  virtual BOOL OnPrinterInitialize();

  // The printer settings: the defaults put in place before loading, loading every setting and
  // then the collections, and saving every setting and the changed collections (FALSE when any
  // write failed).
  virtual void SetDefaultPrinterSettings();
  // Empties the tailor codes, then appends the built-in codes of the device class.
  virtual void LoadBuiltInTailorCodes();
  virtual void LoadPrinterSettings();
  // The media database: loads the model's media file, then the user's stored media (or, when
  // the printer data holds none, the model's default media), numbering them; saving writes
  // the user's media only (FALSE when the write failed).
  virtual void LoadMediaList();
  // Each printer-object collection from its printer-data value, emptied first; FALSE when the
  // printer data holds no such value.
  virtual BOOL LoadFontMapList();
  virtual BOOL LoadSoftFontList();
  virtual BOOL LoadCartridgeList();
  virtual BOOL LoadBarcodeFontList();
  virtual BOOL LoadCounterFontList();
  virtual BOOL LoadDateFontList();
  virtual BOOL LoadFormatList();
  virtual BOOL LoadPictureList();
  virtual BOOL LoadTailorCodeList();
  virtual BOOL SavePrinterSettings();
  // Brings the printer settings that have allowed values into them before they are saved: the
  // flags to 0 or 1 (an indeterminate check box stores all bits set), the resolution index into
  // the model's resolution table (outside it the first entry is the one used).
  void ValidatePrinterSettings();
  virtual BOOL SaveMediaList();
  // Each collection that is not saved into its printer-data value (the tailor codes always);
  // FALSE when the write failed.
  virtual BOOL SaveFontMapList();
  virtual BOOL SaveSoftFontList();
  virtual BOOL SaveCartridgeList();
  virtual BOOL SaveBarcodeFontList();
  virtual BOOL SaveCounterFontList();
  virtual BOOL SaveDateFontList();
  virtual BOOL SaveFormatList();
  virtual BOOL SavePictureList();
  virtual BOOL SaveTailorCodeList();
  // The last document properties, the end of the printer's initialisation, the cutter option
  // and the printable length that the printer data may set.
  virtual BOOL SaveLastDocProp();
  virtual BOOL EndInitialize();
  virtual void ApplyCutterOption();
  virtual void LoadCustMaxPrintableCy();
  // The length "CustMaxPrintableCy" gave, into the model again: the limits the engine answers
  // later (a device mode taken over) would otherwise put the model's own back.
  void ApplyCustMaxPrintableCy();
  // The device mode: the model defaults merged with the printer's own default, accepting a
  // caller's device mode as it is or keeping the immune fields, the kept copy of a caller's
  // device mode, and validation with its paper choice.
  virtual void SetDefaultDevMode();
  virtual void BuildDefaultDevMode();
  virtual void KeepCallerDevMode(const DEVMODEW* devMode);
  virtual void MergeDevMode(const DEVMODEW* devMode, BOOL force);
  virtual void CopyDevMode(const DEVMODEW* devMode);
  virtual void ValidateDevMode();
  virtual void SelectPaperBySize();
  virtual void SelectPaperByMedium();
  virtual void AdjustDevInfoToDocProp();
  // A collection as the binary value named after it: its blob, or its archive stream. Loading
  // appends (TRUE when the value exists); saving a blob writes only an unsaved collection and
  // marks it saved when the write succeeded; FALSE when a write failed.
  virtual BOOL LoadObjectArray(CPrnObjectArray& collection);
  virtual BOOL SaveObjectArray(CPrnObjectArray& collection);
  virtual BOOL LoadArchivedArray(CPrnObjectArray& collection);
  virtual BOOL SaveArchivedArray(CPrnObjectArray& collection);
  // Single printer-data values: decimal numbers and flags as REG_SZ text, binary blocks, texts
  // and objects stored through the framework archive; the setters report the write's result.
  virtual int GetIntValue(LPCWSTR name, int def);
  virtual int GetBoolValue(LPCWSTR name, int def);
  virtual DWORD GetBinaryValue(LPCWSTR name, LPVOID buffer, DWORD size);
  virtual BOOL GetStringValue(LPCWSTR name, LPWSTR buffer, int capacity, LPCWSTR def);
  virtual BOOL GetArchivedValue(LPCWSTR name, CObject& object);
  virtual BOOL SetIntValue(LPCWSTR name, int value);
  virtual BOOL SetBoolValue(LPCWSTR name, int value);
  virtual BOOL SetBinaryValue(LPCWSTR name, LPCVOID data, DWORD size);
  virtual BOOL SetStringValue(LPCWSTR name, LPCWSTR text);
  virtual BOOL SetArchivedValue(LPCWSTR name, CObject& object);
  virtual int BeforeLoadPrinterSettings();
  // Tailor-code choices: all on, or read from / written to a profile file (the failures are
  // shown to the user).
  virtual int EnableAllTailorCodes(CPrnTailorCodes& codes);
  virtual BOOL ImportTailorCodes(CPrnTailorCodes& codes, LPCWSTR path);
  virtual BOOL ExportTailorCodes(CPrnTailorCodes& codes, LPCWSTR path);

  // The per-printer data folder (created on demand) and the downloaded-font list file in it;
  // empty when a level cannot be made or the path would not fit in 260 characters.
  virtual void GetPrinterDataFolder(CStringW& folder);
  virtual void GetDownloadedFontsPath(CStringW& path);
  // The cartridges of the model's cartridge file and the faces of one cartridge, enumerated from
  // n = 0 until FALSE; the face names of the resident and cartridge fonts.
  virtual BOOL GetFontCartridge(int n, CStringW& name, CStringW& help);
  virtual BOOL GetCartridgeFontName(int n, int k, CStringW& face);
  virtual BOOL GetDeviceFontName(int n, CStringW& face);

  // Whether the named tailor code may be sent: always while code tailoring is off, and for a
  // name the device does not know.
  virtual BOOL IsTailorCodeEnabled(LPCWSTR name);

  // Runs at the end of the open; its result is the open's.
  virtual BOOL OnOpened();

  // The job's page geometry from the current device mode: printable size and rectangle, the
  // rotations and the page origin; the page orientation as a quadrant.
  virtual int SetupPageGeometry();
  virtual int GetPageRotation();

  // The spool record reader: whole records reassembled from any split of the stream, page
  // starts and set-up escapes held back until the next drawing record, execution by command.
  virtual int BeginRecordStream();
  virtual int WriteRecordData(const BYTE* bytes, DWORD count, DWORD& consumed);
  virtual int DispatchRecord();
  virtual void QueueRecord();
  virtual int GetQueuePosition();
  virtual int ReplayQueue(BOOL keepLast);
  virtual void FreeQueue(BOOL keepLast);
  virtual int ExecuteRecord();
  // ExecuteRecord, where a drawing record that cannot be executed fails the job with
  // ERROR_INVALID_DATA, unless the job already failed for a reason of its own: nothing of a
  // label is left out while the rest prints.
  int RunRecord();
  // An application's page of copies whose driver counters the printer cannot step (DEFINECOUNTER:
  // falling, wrapping, another fill than "0" or blanks, more than one label a step) prints a page
  // a copy, each with its own numbers, as a label description's copies do: the page's records,
  // kept as they ran (PageRecords), run again for every further copy. A page whose records were
  // not all kept (a drawing before its copies were known, more than kMaxPageRecordBytes, a
  // device-mode change inside it) or that holds a serial the printer steps (a counter field)
  // prints as one page the printer copies.
  void KeepPageRecord();
  int NeedsPageACopy();
  int EndPageACopy(int copies);
  // Whether every serial the printer steps on the open page keeps to its number's places over
  // the page's copies (a run of digits, stepped neither past its last value nor below 0); the
  // job fails naming the first that does not.
  int CheckPageSerials(int copies);
  // Whether the record in RecordHeader may run where the stream put it: one document, started
  // and ended once; pages inside it; whatever draws inside a page.
  bool IsRecordInPlace() const;
  // The end of the stream (DrvSplEndDoc): the document end that the ENDDOC record left waiting
  // runs now, unless records followed it; 0 when the job failed.
  int FinishRecordStream();
  virtual int EndRecordStream();

  // The spooled job's life cycle: document, pages, a device-mode change inside the document,
  // the job's output (page bitmap, output buffer, diagnostic copy), output suppression, the
  // separator page, and the hooks that other layers override (1 here).
  virtual int SendRawJob();
  virtual int StartDoc(const DEVMODEW* devMode, LPCWSTR documentName);
  virtual int StartPage();
  virtual int EndPage();
  virtual int EndDoc();
  virtual int RestartDoc(const DEVMODEW* devMode, LPCWSTR documentName);
  // Ends the job as failed for that reason (the first one given is kept): the spooler-side
  // entry points refuse the rest of its records and end it with the reason.
  void FailJob(DWORD error);
  // The one placement check of every item a job prints (spool/DevPlacement.cpp). The box is in
  // page dots with the print offsets applied. FALSE, with the job failed (QV_ERROR_OFF_LABEL)
  // and the item and the edge it reaches past in the event log, when it does not lie whole on
  // the printable area; RefuseOffPrintableArea does the refusal of a box already found cut.
  BOOL RequireOnPrintableArea(const RECT& box, const CStringW& item);
  void RefuseOffPrintableArea(const RECT& box, const CStringW& item);
  // An item's name for the refusal: its kind and its text, quoted (cut to 40 characters).
  static CStringW QuotedItem(LPCWSTR kind, std::u16string_view text);
  // Whether the page prints anything (spool/DevPageInk.cpp): the records that carry something to
  // draw note the item they draw, the output that reaches the printer as ink notes it; at the
  // page's end, a page whose drawings all came to nothing fails the job (QV_ERROR_BLANK_LABEL)
  // with its items and why each prints nothing in the event log, where it would print blank.
  void ResetPageInk();
  void NotePageDrawing(const CStringW& item);
  void NotePageTextDrawing(const STextData& item);
  void NotePageInk() { ++nPageInk; }
  BOOL PageBitmapHasInk();
  BOOL RequirePageInk();
  // Narrows the printable area to what the printer prints of a label (its print width, length
  // and the label shift and top, in its own orientation and dots); called when the engine's
  // context has the job's settings.
  void LimitPrintableArea(int width, int length, int shiftLeft, int shiftDown);
  // A record (or an escape's input) that cannot be interpreted: the job fails with
  // ERROR_INVALID_DATA, as a stream cut short does; 0.
  int DamagedRecord();
  // A record where the stream's document or page does not allow it: the job fails with
  // QV_ERROR_RECORD_ORDER; 0.
  int OutOfOrderRecord();
  virtual int OpenOutput(BOOL createBitmap);
  virtual int CloseOutput();
  virtual void UpdatePrinterObjects();
  virtual int SuppressOutput();
  virtual void ResumeOutput();
  virtual BOOL OffsetRectToPage(RECT& rect, BOOL unionWithOld);
  virtual int SendSeparatorPage();
  // Reads the separator page whole: ERROR_SUCCESS with its bytes; ERROR_FILE_NOT_FOUND or
  // ERROR_ACCESS_DENIED when it does not open; ERROR_CANT_ACCESS_FILE when it is no regular file (a
  // FIFO, a folder, a device) or a file of the system's own (/proc, /sys) whose size says nothing
  // of its bytes, or when it does not give the bytes its size says; ERROR_FILE_TOO_LARGE above
  // kMaxSeparatorPageBytes.
  static constexpr size_t kMaxSeparatorPageBytes = 16u << 20;
  DWORD ReadSeparatorPage(std::string& page);
  // The same of a file a separator page may be taken from (what the separator dialog checks).
  DWORD ReadSeparatorPageFile(const CStringW& path, std::string& page);
  // Stored formats: formats marked for deletion removed at the document start, the mode check
  // (which may ask the user), and what each page prints, stores or recalls.
  virtual int DeleteMarkedFormats(CPrnFormats& formats);
  virtual int CheckFormatMode();
  virtual int BeginFormatPage();
  virtual int EndFormatPage();
  virtual int OnEndDoc();
  virtual int ReservedHook();
  // The stored-format prompt, and whether the page's static content (page graphics, lines,
  // static barcodes and text fields) is printed on this page.
  virtual int AskFormatMode();
  virtual int IsPageGraphicsPrinted();
  virtual int IsLinePrinted(const SLineRecord& record);
  // Whether static objects are printed on this page; 1 (nothing asks it).
  virtual int IsStaticObjectPrinted();
  virtual int IsBarcodePrinted(const BYTE* record, DWORD size);
  virtual int IsTextFieldPrinted(const STextFieldRecord& record);
  // "@" followed by digits names a format by number: 1 with the number, else 0.
  virtual int ParseFormatNumber(LPCWSTR name, int& number, int& flag);

  // Escapes of the record stream, dispatched by number; each handler reads only its input.
  virtual int OnNullEscape();
  virtual int Escape(int escape, DWORD inputSize, const BYTE* input, DWORD outputSize, BYTE* output);
  // The handlers: each gets the escape's input with its size (null and 0 when there is none);
  // the copy-count and cutter escapes also get the output area (null and 0 when none).
  virtual int EscSuppressOutput(const BYTE* input, DWORD size);
  virtual int EscResumeOutput();
  virtual int EscDownloadSoftFont(const BYTE* input, DWORD size);
  virtual int EscBarcode(const BYTE* input, DWORD size);
  virtual int EscCounterField(const BYTE* input, DWORD size);
  virtual int EscDefineCounter(const BYTE* input, DWORD size);
  virtual int EscLine(const BYTE* input, DWORD size);
  virtual int EscPassThrough(const BYTE* input, DWORD size);
  // The bytes a PASSTHROUGH input carries (its count, then the bytes); 0 without input, or for a
  // count beyond the input (a damaged record, which fails the job).
  int PassThroughBytes(const BYTE* input, DWORD size, std::span<const BYTE>& bytes);
  virtual int EscBeginPicture(const BYTE* input, DWORD size);
  virtual int EscEndPicture(const BYTE* input, DWORD size);
  virtual int EscTextField(const BYTE* input, DWORD size);
  virtual int EscSetCopyCount(const BYTE* input, DWORD size, BYTE* output, DWORD outputSize);
  virtual int EscSetCutter(const BYTE* input, DWORD size, BYTE* output, DWORD outputSize);
  virtual int EscSelectFormat(const BYTE* input, DWORD size);
  virtual int EscQuerySupport(const BYTE* input, DWORD size);
  // Clears the pending counter field flag and the date-font selection (after every text or
  // barcode object and at each page start).
  virtual void ClearPendingFieldData();

  // The page bitmap: bands copied in (clipped to the bitmap), the page's ink cut into
  // rectangles and handed to the device row by row in its orientation, row scans and copiers,
  // and the PCX and BMP row encoders. `bits`/`stride` address row y at bits + y x stride.
  virtual int PutPageGraphics(const RECT& rect, const BYTE* rows);
  // Ink of a band (its rows hold bytes `first` to `first + rowBytes` of each row) that lies on
  // the paper where the paper was cut to the print head's width or the printable length: the job
  // fails naming that edge, as an item's would. Ink past the paper is clipped, as the page clips it.
  BOOL RequireBandInkOnCutPaper(const RECT& rect, const BYTE* rows, int64_t first, int64_t rowBytes);
  virtual int OutputPageBitmap();
  virtual int OutputBitmapArea(const BYTE* bits, int stride, const RECT& rect);
  virtual int OutputBitmapRect(const BYTE* bits, int stride, const RECT& rect);
  virtual int TrimToInk(const BYTE* bits, int stride, RECT& rect);
  virtual int GetRotatedRow(const BYTE* bits, int stride, const RECT& rect, int quadrant, BOOL forward, BYTE* row,
                            int index, POINT& start);
  virtual int CopyRotatedRow(const BYTE* bits, int stride, BYTE* row, POINT start, int direction, int length);
  virtual int EncodePcxRow(CDstBuffer& out, const BYTE* row, int reserved1, int reserved2, int width, int height,
                           BOOL continued);
  virtual int EncodeBmpRow(CDstBuffer& out, const BYTE* row, int reserved1, int reserved2, int width, int height,
                           BOOL continued);
  virtual BOOL IsRowWhite(const BYTE* row, int width);
  virtual int FindFirstBlack(const BYTE* row, int width);
  virtual int FindLastBlack(const BYTE* row, int width);
  virtual int SplitIntoRects(const BYTE* bits, int stride, const RECT& rect, std::vector<RECT>& rects);
  // Halftoning: the parameters from the current device mode (method, threshold matrix, gamma from
  // the brightness), the tone curves, and the conversion of a palette picture (1, 4 or 8 bits)
  // into a 1-bit target (entry 0 black, 1 white) of any size. The conversions answer 0 for a
  // source they cannot map, an empty or non-1-bit target, or another method.
  virtual int InitHalftone(SHalftoneParams* params);
  virtual int BuildToneCurves(SHalftoneParams* params);
  virtual int BuildToneCurve(BYTE* table, double gamma, double brightness, double contrast);
  virtual int HalftoneBitmap(SHalftoneParams* params, const CDibImage& source, CDibImage& target);
  virtual int HalftoneOrdered(SHalftoneParams* params, const CDibImage& source, CDibImage& target);
  virtual int HalftoneErrorDiffusion(SHalftoneParams* params, const CDibImage& source, CDibImage& target);

  // The font database, built on first use: resident, cartridge, soft and barcode fonts; the
  // completion of a description with its defaults, glyph sets and character translation,
  // character advances (sixteenths of a dot at a 4096 = 1.0 scale) and metric scaling.
  virtual BOOL BuildFontDatabase();
  virtual void FreeFontDatabase();
  virtual BOOL LoadResidentFonts(CFontDatabase* database);
  virtual BOOL LoadCartridgeFonts(CFontDatabase* database);
  virtual BOOL LoadSoftFonts(CFontDatabase* database);
  virtual BOOL LoadBarcodeFonts(CFontDatabase* database);
  virtual int GetBarcodeFontCharWidth(const SPrnBarcodeFont& entry);
  virtual BOOL LoadTranslationTables(CFontDatabase* database, CFastIniFile& text);
  virtual BOOL ParseTranslationTable(CFontDatabase* database, CIniSection& section,
                                     std::vector<SFontTransTableRun>& runs);
  virtual void AddGlyphSet(CFontDatabase* database, const std::vector<SFontTransTableRun>& runs);
  virtual BOOL LoadFontSection(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database, int kind,
                               int sourceIndex);
  virtual BOOL ReadFontDescription(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database,
                                   SFontDat& font, SFontDatKeys& keys);
  virtual BOOL ReadWidthTable(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database, SFontDat& font,
                              SFontDatKeys& keys);
  virtual BOOL ReadMagnifications(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database,
                                  SFontDat& font, SFontDatKeys& keys);
  virtual BOOL CompleteFontDescription(CFontDatabase* database, SFontDat& font, SFontDatKeys& keys);
  virtual BOOL ScaleFontMetrics(SFontDat& font, CSize numerator, CSize denominator);
  virtual BOOL ScaleFontToSize(SFontDat& font, CSize size);
  virtual CSize GetGdiCharAdvance(int ch, SMeasureFont& font);
  virtual CSize GetCharAdvance(int ch, const SFontDat& font, int fontIndex, CSize scale, CSize magnification);
  virtual DWORD TranslateChar(WORD ch, const SFontDat& font);
  virtual BOOL GetSoftFontDescription(CFontDatabase* database, SFontDat& font, SFontDatKeys& keys,
                                      const LOGFONTW& logFont);
  // Soft-font download: the list worked through (removals, then pending downloads), the check
  // that Windows has the very face an entry names, and the size and copy of a font's file data.
  virtual BOOL DownloadPendingSoftFonts(CPrnSoftFonts& fonts);
  virtual BOOL GetFontDataSize(int* size, const LOGFONTW& font);
  virtual BOOL GetSelectedFontDataSize(int* size, HDC dc);
  virtual int GetFontEmSize(HDC dc, LPCWSTR face);
  virtual BOOL DownloadSoftFont(const SPrnSoftFont& entry);
  // The selected font's file into the buffer, as bytes or as upper-case hexadecimal digits;
  // FALSE when the buffer takes less than it is given.
  virtual BOOL WriteFontData(CDstBuffer* out, HDC dc, int reserved, BOOL hexadecimal);
  // The built-in TrueType metrics, loaded on first need (tried again until a load succeeds).
  virtual BOOL LoadTrueTypeDb();
  // Soft fonts registered by escape.
  virtual int RegisterSoftFont(const BYTE* record, DWORD size);
  virtual int FindSoftFont(const LOGFONTW& font, BOOL faceOnly);
  virtual BOOL IsSameSoftFont(const LOGFONTW& a, const LOGFONTW& b, BOOL faceOnly);

  // Device text output: a text item laid out in device dots, moved to the page, clipped,
  // turned into the printer's orientation and handed to the device run by run.
  virtual int OutputText(STextData* item);
  virtual int ComputeGlyphAdvances(STextData* item, const SFontDat* font, SMeasureFont* measure);
  virtual int AdjustSpaceAdvances(STextData* item, const SFontDat* font, int glyph, int gap);
  virtual int ComputeGlyphBoxes(STextData* item, const SFontDat* font, SMeasureFont* measure);
  virtual int OffsetTextToPage(STextData* item);
  virtual int RotateTextToPage(STextData* item);
  virtual int ClipTextToPrintable(STextData* item, const SFontDat* font, SMeasureFont* measure);
  virtual int GetGlyphRunRect(RECT& rect, const STextData* item, int first, int count);
  virtual int OutputBarcodeFontText(STextData* item);
  // Special texts: escape texts (a counter field, a date, the fields file, a numbered field),
  // counter-font texts, and the pieces of one special text that are held and joined before the
  // device decides what they are.
  // A special text that cannot be carried out: the job fails with `error` (the reason given
  // first is kept), and the driver's warning names the text and why; 1, the item taken.
  int SpecialTextFailed(const CStringW& text, const CStringW& why, DWORD error = QV_ERROR_SPECIAL_TEXT);
  // Reads a counter prefix, esc "CNT" step ";" labels per step esc, from the start of `text`:
  // null with the numbers and where the digits behind it begin, else why it cannot be carried
  // out (a prefix before blanks only among them).
  static LPCWSTR ReadCounterPrefix(const CStringW& text, int esc, int& increment, int& repeat, int& rest);
  virtual int OutputEscapeText(STextData* item);
  virtual int OutputCounterEscape(STextData* item, const CStringW& text);
  virtual int OutputDateEscape(STextData* item, const CStringW& text);
  virtual int OutputFieldEscape(STextData* item);
  virtual int HandleCounterFontText(STextData* item);
  virtual int SetCounterFromFont(STextData* item);
  virtual int IsBlankRange(const STextData* item, LPCWSTR text, int first, int count);
  virtual int MergeTextItem(STextData* target, const STextData* item);
  // Whether pieces of special texts are held and joined before they are printed; 0 here.
  virtual int ConcatenateSpecialTexts();
  virtual int CollectTextItem(STextData* item);
  virtual int FlushPendingText();
  virtual int StartPendingText(const STextData* item);
  virtual int AppendPendingText(const STextData* item);
  virtual int IsSpecialText(const STextData* item);
  virtual int IsBarcodeFontText(const STextData* item);
  virtual int IsCounterFontText(const STextData* item);
  virtual int StartsWithEscapeChar(const STextData* item);
  virtual int IsTextEscape(const STextData* item);
  virtual int IsCounterEscape(const STextData* item);
  virtual int IsDateEscape(const STextData* item);
  virtual int IsPartialTextEscape(const STextData* item);
  virtual int IsPartialCounterEscape(const STextData* item);
  virtual int IsPartialDateEscape(const STextData* item);
  virtual int CanStartPendingText(const STextData* item);
  virtual int MatchEscapeKeyword(const STextData* item, LPCWSTR keyword, BOOL closing);
  virtual int MatchEscapeKeywordPrefix(const STextData* item, LPCWSTR keyword, BOOL closing);
  virtual int IsPendingSpecialText();
  virtual int IsPendingBarcodeFontText();
  virtual int IsPendingCounterFontText();
  virtual int IsPendingTextEscape(int n);
  virtual int IsPendingCounterEscape(int n);
  virtual int IsPendingDateEscape(int n);
  virtual int MatchPendingEscapeKeyword(int n, LPCWSTR keyword, BOOL closing);
  virtual int GetPendingChar(int n, int i);
  virtual int HasSameTextAttributes(const STextData* a, const STextData* b);
  virtual int IsOnSameBaseline(const STextData* a, const STextData* b);
  virtual int TrimTrailingBlanks(STextData* item);

  // The font records of the stream, lines and boxes.
  virtual void CopyTextLogFont(LOGFONTW& out, const LOGFONTW& record);
  virtual void CopyLogFont(LOGFONTW& out, const LOGFONTW& record);
  virtual int SelectLogFont(const LOGFONTW& font);
  virtual int OutputLogFontText(const LOGFONTW& font, const BYTE* data, int count);
  virtual int OutputGdiText(STextData* item);
  virtual int GetLineCaps(BYTE caps[4][15]);
  virtual int DrawLine(const SLineRecord& record);
  virtual int OutputLine(int left, int top, int right, int bottom, int kind, int direction, int width, int half,
                         int diagonalMode, int value);
  virtual int DrawPolyline(const SPolylineData& record);
  // A slanted line drawn into the page bitmap (dots of the page), for a printer that draws level
  // and upright lines only; one off the page fails the job.
  int DrawLineIntoBitmap(int x1, int y1, int x2, int y2, int width);

  // Barcodes: the record checked against the model's definitions, converted, boxed, clipped and
  // turned; the per-type rules; the dialog's type list and controls.
  virtual int CopyBarcodeDefinition(int type, SBarcodeRec& out);
  virtual int GetBarcodeAvailability(BYTE* out);
  // A record with its data and blocks in `size` bytes (nothing outside them is read).
  virtual int OutputBarcode(const BYTE* record, DWORD size);
  virtual int GetBarcodeDefinition(int type, SBarcodeRec& out);
  virtual int IsBarcodePrintable(const SBarcodeRec& record, const SBarcodeRec& definition);
  virtual int GetBarcodeWidth(int type, const SBarcodeJob& record, const SBarcodeExtra* extra);
  virtual int IsFixedRatioBarcode(int type);
  virtual int IsEanUpcBarcode(int type);
  virtual int IsCodeSubsetBarcode(int type);
  virtual int IsDigitsOnlyBarcode(int type);
  virtual int IsCapitalsOnlyBarcode(int type);
  virtual int GetBarcodeDataLength(int type, BOOL withCheck);
  virtual int MayHaveDescenders(int type);
  virtual int IsEanUpcBarcodeAlt(int type);
  virtual int GetAddOnDigits(int type);
  virtual int IsTwoDimensionalBarcode(int type);
  virtual int IsFullEanUpcBarcode(int type);
  // The human-readable text of a barcode printed in device fonts, in the symbol's own frame (x
  // across the modules from its left edge, y down from its top; the record in dots, its corner
  // and rotation as the record gives them) turned by the symbol's quadrant: EAN-8, EAN-13, UPC-A
  // and UPC-E as their digit groups, every other type as one line centred under the symbol.
  // `font` is the logical font asked for; `options` holds kHumanReadable... flags. Nothing is
  // printed for a record without its human-readable flag (result 1); 0 when no device font or no
  // text can be printed.
  virtual int LayoutHumanReadable(const SBarcodeJob& job, const LOGFONTW* font, int options);
  virtual int LayoutEanUpcText(const SBarcodeJob& job, const LOGFONTW* font, int options);
  virtual int LayoutBarcodeText(const SBarcodeJob& job, const LOGFONTW* font, int options);
  // One segment centred across `rect` (symbol frame) and hung from its top, turned by the quadrant
  // about the symbol's corner `origin`, printed as a text item in the item's device font.
  virtual int OutputBarcodeTextPart(STextData* item, LPCWSTR text, int count, const RECT& rect, POINT origin,
                                    int quadrant);
  virtual int GetBarcodeType(int n, int* type);
  virtual int EnumBarcodeTypes(int n, int* type);
  virtual void GetBarcodeTypeName(int type, CStringW& name);
  virtual void EnableBarcodeControls(const SPrnBarcodeFont* entry, int id, HWND control, HWND label);
  virtual int ClipBarcodes();
  // The line entries of a text-block barcode.
  virtual int OutputBarcodeTextBlock(const BYTE* record, DWORD size);

  // Counters of the job: defined by escape, printed in a device font at each page end, stepped
  // by the copies (persistent ones kept in their counters file, moved before the page prints)
  // and freed; the counter field that the next text or barcode takes over. A persistent
  // counter whose file cannot be read or stored, or a value that would not print as the
  // counter says, fails the job (FailJob) before its page is printed.
  virtual int GetCounterCaps(BYTE* record);
  virtual int PrintCounter(SCounterData* counter);
  virtual int SetPendingCounter(const SCounterField* field);
  virtual int DefineCounter(const SCounterDefData& definition);
  virtual int NumberCounters();
  virtual int PrintCounters();
  virtual int PrintDeferredCounters();
  virtual int RefreshCounters();
  virtual int StepCounters(int copies);
  virtual int FormatCounter(SCounterData* counter, CStringW& text);
  virtual int StepCounter(SCounterData* counter, int copies);
  // Takes the labels a page prints of the counter (copies of them): a persistent counter's
  // file moves past them, and values that would not print as the counter says fail the job.
  virtual int ReserveCounter(SCounterData* counter, int copies);
  // Gives back what ReserveCounter took in a job that printed nothing, where no other job has
  // moved the counter since.
  virtual void ReleaseCounters();
  // Gives back the labels of the job's counter blocks it did not print (where no other job has
  // moved the counter since) and brings the counters files it moved to the disk, once, before
  // any of its output goes to the printer; 0 (the job failed) when one could not be synced.
  int SyncCounters();
  virtual void FreeCounters();
  // The face of the n-th resident, cartridge or soft font of the database (from 0).
  virtual int GetPrinterFontName(int n, CStringW& face);

  // What the date-font editor may offer: a predefined token kind (1 to 25), an offset unit and
  // a whole format text. The base device knows no engine: no token, only unit 0, no format.
  virtual BOOL IsDateTokenSupported(int kind);
  virtual BOOL IsDateOffsetUnitSupported(int unit);
  virtual BOOL IsDateFormatValid(LPCWSTR format);
  // The date-font selection for the next printed object.
  virtual int SelectDateFont(const SPendingDateFont& selection);

  // Pictures kept in printer memory: the first drawing of a picture captured from the page
  // bitmap and stored, later requests recalled instead of drawn; pictures marked for deletion
  // removed at the document start. Text fields: a text placed in its field rectangle in the
  // best device font, or a variable field handed to the device.
  virtual int DeleteMarkedPictures(CPrnPictures& pictures);
  virtual int BeginPicture(const SPictureRecord* record);
  virtual int EndPicture(const SPictureRecord* record);
  virtual int PictureReserved(int value, void* data);
  virtual int BeginPictureCapture(const SPictureRecord* request);
  virtual int StorePictureCapture(const SPictureRecord* request);
  virtual int RecallPicture(const SPrnPicture* picture, const SPictureRecord* request, int relativeRotation);
  virtual int PrintTextField(const STextFieldData* field);
  virtual int SendTextField(const STextFieldData* field);

  // Text items the device builds itself: the best device font for a logical font, the glyphs of
  // a text, its extent, printing it, and the metrics of its font at its scale.
  virtual int ChooseDeviceFont(STextData* item, const LOGFONTW* wanted);
  // The face of an item that names its own (a text field, a counter) as a text in that face
  // prints: a device font of that name, or the printer's font mapping of it (not when the
  // document prints TrueType as graphics), the face then replaced by the printer font's. 0 when
  // neither serves: the job fails (QV_ERROR_UNKNOWN_FACE) with a warning naming the item.
  int MapItemFace(LOGFONTW& font, LPCWSTR item);
  virtual int SetTextGlyphs(STextData* item, LPCWSTR text, int count, POINT position);
  virtual void GetTextExtent(SIZE& out, STextData* item);
  virtual int PrintTextItem(STextData* item);
  virtual void GetDeviceFontMetrics(const STextData* item, TEXTMETRICW& out);

  // Stored-object lists and name fields of the pages and dialogs: request 1 writes a row's id
  // text ("(%i)", or "(%i ==> %s)" when request 2 names the id; no name here); the name edit
  // limited to 32 characters, and a name that is not empty.
  virtual int GetObjectIdText(int request, int id, CStringW& text);
  // A hook of the object pages and dialogs for device classes that need one; no device class
  // here fills it and nothing calls it (0). It keeps its place among the operations.
  virtual int ObjectUiHook();
  virtual int InitObjectNameEdit(HWND edit);
  virtual BOOL IsObjectNameValid(HWND edit);
  // The download targets of the soft-font dialog's target combo: no model here offers any, so
  // the combo is left empty.
  void FillDownloadTargets(HWND combo);

  virtual int AdjustBarcodeFont(SPrnBarcodeFont& entry);
  virtual int ValidateCounterFont(SPrnCounterFont& entry);
  // A date-font entry as the dialog stores it; nothing to correct, 1.
  virtual int ValidateDateFont(SPrnDateFont& entry);

  // The diagnostic log named by the printer setting DiagLogFileName: formatted lines appended
  // (the format is the code's own, never outside text; at most 1023 bytes a call), nothing while
  // the setting is empty (result 1); 0 on a file error.
  virtual int LogPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual int LogVPrintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  virtual BOOL IsLogEnabled();
  virtual int LogWrite(const void* bytes, int count);
  virtual int DeleteLog();

  // The XML driver profile: this printer's family, device fonts, font table, engine model and
  // resolutions merged into the profile file an application names (escape 8150). Written only
  // when the model lists its engine model names.
  struct SFcFont {
    CStringW strId;
    CStringW strFaceName;
    int nHeight = 0;
    int nAscent = 0;
    int nInternalLeading = 0;
    int nWidth = 0;
    CStringW strLmFont;
    CStringW strLmConvHeight;
  };
  virtual void GenerateXmlProfile(LPCWSTR path);
  virtual void AddXmlDeviceFonts(pugi::xml_node fonts, std::vector<SFcFont>& list);
  virtual CStringW FindXmlDeviceFont(pugi::xml_node fonts, const SFcFont& font);
  virtual CStringW MakeXmlDeviceFontId(pugi::xml_node fonts, const SFcFont& font);
  virtual CStringW FindXmlDeviceFontTable(pugi::xml_node tables, const std::vector<SFcFont>& list);
  virtual CStringW AddXmlDeviceFontTable(pugi::xml_node tables, const std::vector<SFcFont>& list);
  virtual CStringW GetXmlAttribute(pugi::xml_node element, LPCWSTR name, LPCWSTR def);

  // The device's answer to a capability question (DC_ code): the settings are loaded and the
  // given device mode (may be null) merged first. -1 for a code the device does not answer; a
  // null output gets the same answer with nothing written.
  virtual int DeviceCapabilities(int capability, void* output, const DEVMODEW* devMode);
  // Opens the device on a printer.
  virtual BOOL Open(HANDLE printer, int tableSelector, int spoolFlag);
  // The device-mode block for the graphics module (abi/GdiDevMode.h): built from the given
  // application device mode (may be null) after the device's state is loaded; a block given
  // back comes back as its copy. Null when the block would need more than dmDriverExtra can
  // count. *blockSize (may be null) receives its length.
  virtual std::unique_ptr<BYTE[]> BuildGdiDevMode(const DEVMODEW* app, size_t* blockSize);
  // The bytes the block needs after its public part for an application device mode of appSize
  // bytes, with the font database as it is built now.
  size_t GdiDevModeExtraBytes(size_t appSize);
  // Whether the block of the device's collections as they now are fits its 16-bit length: what
  // the dialogs ask before they take one more font (the font database is built afresh).
  BOOL GdiDevModeFits();
  // The same for a collection about to be saved over what is stored (under the save's lock):
  // the other collections of the block as they are stored, or as this device will store them
  // where it changed them too. TRUE for a collection the block does not hold.
  BOOL StoredGdiDevModeFitsWith(const CPrnObjectArray& saving);
  // TRUE for a block of this build (dmDriverExtra of a whole header, and the build stamp).
  virtual BOOL IsGdiDevMode(const DEVMODEW* devMode);
  // Section writers: header is the block header, dest the section's place (null: only the size
  // is reported in size); with a destination they fill the section's header fields too.
  virtual BOOL WriteBarcodeTypes(BYTE* header, BYTE* dest, size_t& size);
  virtual BOOL WritePictures(BYTE* header, BYTE* dest, size_t& size);
  virtual BOOL WriteWidthCallback(BYTE* header, BYTE* dest, size_t& size);
  virtual BOOL WriteDeviceFonts(BYTE* header, const CFontDatabase* db, BYTE* dest, size_t& size);
  virtual BOOL WriteDeviceFont(BYTE* header, const SFontDat& font, BYTE* dest, size_t& size);
  virtual BOOL WriteGlyphSets(BYTE* header, const CFontDatabase* db, BYTE* dest, size_t& size);
  virtual BOOL WriteGlyphSet(BYTE* header, const _FD_GLYPHSET* glyphSet, BYTE* dest, size_t& size);
  virtual BOOL WriteFontSubstitutions(BYTE* header, BYTE* dest, size_t& size);
  virtual BOOL WriteCounterFonts(BYTE* header, BYTE* dest, size_t& size);
  // The 1800-byte halftone description; FALSE (left zero) when the parameters give no method.
  virtual BOOL WriteHalftoneInfo(BYTE* dest);

  // A text item from a TEXTOUT body whose parts were checked to lie in the record.
  virtual int LoadTextData(STextData& item, const STextRecordBody& body);
  // Its information records (retried while the error can pass), and the printer data, read and
  // written under the printer's own identity inside an access bracket.
  virtual BOOL GetPrinterInfo(std::unique_ptr<BYTE[]>& buffer, DWORD level);
  virtual BOOL GetPrinterDriver(std::unique_ptr<BYTE[]>& buffer, DWORD level);
  virtual BOOL WinBeginAccessRegistry(BOOL write);
  virtual BOOL WinEndAccessRegistry();
  virtual BOOL GetPrinterDataBinary(LPCWSTR name, LPBYTE buffer, DWORD& size);
  virtual BOOL GetPrinterDataString(LPCWSTR name, CStringW& text);
  virtual BOOL SetPrinterDataBinary(LPCWSTR name, const BYTE* data, DWORD size);
  virtual BOOL SetPrinterDataString(LPCWSTR name, LPCWSTR text);
  // The job's write path to the printer with its statistics, page hooks of the job (1 here),
  // and raw jobs outside any spooled document.
  virtual BOOL BeginJobStatistics();
  virtual int OnStartPage();
  virtual int WriteToPrinter(const BYTE* bytes, int count);
  virtual int OnEndPage();
  virtual BOOL LogJobResult();
  virtual BOOL StartRawJob(LPCWSTR documentName);
  virtual BOOL EndRawJob();
  // Ends the raw job as cancelled: what the output buffer still holds is dropped, the spooler
  // drops the job (the port is closed without waiting for the printer) and does not record it
  // printed; the access bracket closes as with EndRawJob. FALSE when no job was open or the
  // spooler refused. Not one of the operations, so that their table keeps its layout.
  BOOL AbortRawJob();
  virtual BOOL IsRawJobOpen();
  // The model's data files beside the module, the media published as printer forms, and the
  // printer's own default device mode.
  virtual BOOL FindDataFile(CFileName& path, LPCWSTR ext);
  virtual void RegisterForms(CPrnMedia& media, BOOL onlyWhenMissing);
  virtual void LoadPrinterDefaultDevMode();
  // The document statistics report to the event log.
  virtual void ReportPrintSuccess();
  // Paper placement against the print head, unit conversions through the resolution table
  // (axis bit 0 set: x), and the small geometry answers of the device.
  virtual void JustifyPaper(RECT& margins);
  virtual void AdjustPrintableRect(RECT& rect);
  virtual int MmToDots(int value, int axis);
  virtual int DotsToMm(int value, int axis);
  virtual int TenthMmToDots(int value, int axis);
  virtual int DotsToTenthMm(int value, int axis);
  virtual int GetDeviceRotation();
  virtual void GetPrintOriginOffset(POINT& offset);
  virtual void AlignRectTo32Dots(RECT& rect);
  virtual void FormatObjectId(int kind, int id, CStringW& text);
  // The device class's built-in tailor code number index; FALSE when it has no such code.
  virtual BOOL GetBuiltInTailorCode(int index, SPrnTailorCode& code);
  // Hooks when the job's output has been opened and closed.
  virtual BOOL OnOutputOpened(BOOL createBitmap);
  virtual int OnOutputClosed();
  // Whether a font may be downloaded as a soft font, and whether it may be mapped to a
  // printer font.
  virtual BOOL IsFontDownloadable(const LOGFONTW& font, const TEXTMETRICW& metrics, int fontType);
  virtual BOOL IsFontMappable(const LOGFONTW& font, const TEXTMETRICW& metrics, int fontType);
  // Hook between the start and the end of a raw job; writes nothing here.
  virtual int WriteRawJobBody(int reserved);

  // Device output of the job, of bitmap bands, lines, text runs and barcodes (the engine-bound
  // device does the work; 1 here).
  virtual int DeviceStartDoc();
  virtual int DeviceStartPage();
  virtual int DeviceEndPage();
  virtual int DeviceEndDoc();
  // The device mode's copy count changed inside the document (SETCOPYCOUNT): the device prints
  // the pages from now on in that many copies.
  virtual int DeviceCopiesChanged();
  virtual int DeviceBitmap(const BYTE* row, const RECT& deviceRect, POINT start, int rowCount, int rowLength,
                           int rowIndex);
  virtual int DeviceLine(RECT& rect, int kind, int width, int half, int direction, int value);
  virtual int DeviceLogFontText(STextData* item, const SFontDat* font, SMeasureFont* measure, const char* text8,
                                LPCWSTR text16, RECT* runBox, int first, int count);
  virtual int DeviceFontText(STextData* item, const SFontDat* font, const char* text8, LPCWSTR text16, RECT* runBox,
                             int first, int count);
  virtual int DeviceBarcode(const SBarcodeJob& record, const SBarcodeRec& definition, const SBarcodeExtra* extra,
                            POINT position, RECT* box, int quadrant);
  // What the printer itself is asked to store, remove or fill: every device class of this
  // driver accepts each at once without output (1), so the soft-font dialog may always add a
  // font and the first stored picture serves every request.
  virtual int DeviceReserved();
  virtual int CanAddSoftFont(HWND parent, CPrnSoftFonts& fonts, const SPrnSoftFont* candidate);
  virtual int DeviceDeleteSoftFont(const SPrnSoftFont& entry);
  virtual int DeviceDownloadSoftFont(HDC dc, const SPrnSoftFont& entry);
  virtual int DeviceDeleteFormat(const SPrnFormat& entry);
  virtual int DeviceDeletePicture(const SPrnPicture& picture);
  virtual int MatchStoredPicture(const SPrnPicture* picture, const SPictureRecord* request, int rotation);
  virtual int DeviceRecallPicture(const SPrnPicture* picture, const SPictureRecord* request, int relativeRotation,
                                  const RECT& box, POINT position, int quadrant);
  virtual int DeviceTextField(const STextFieldBlock& field);

  // Starts a page when none is open; 0 when it cannot.
  int EnsurePageStarted();
  // Ends a picture capture: the page bitmap gets its saved pixels back, with the captured
  // drawing on them when keepDrawing is set; the copy is freed.
  void EndPictureCapture(BOOL keepDrawing);

  // Members, in declaration order.
  std::unique_ptr<pugi::xml_document, SXmlDocDeleter> pXmlDoc;  // the XML document of the driver profile
  std::unique_ptr<SModelDescriptor> pModel;
  std::unique_ptr<BYTE[]> pDevMode;
  std::unique_ptr<SPrnProp> pPrnProp;
  std::vector<BYTE> CallerDevMode;
  std::unique_ptr<CDrvConfig> pConfig;
  CStringW strPrinterName;
  CStringW strPortName;
  CStringW strServerName;
  CStringW strDeviceName;
  HANDLE hJobPrinter = nullptr;
  HANDLE hDataPrinter = nullptr;
  HANDLE hRevertToken = nullptr;
  uint32_t nRawJobId = 0;
  int nSpoolerTable = 0;
  int bAborted = 0;
  int nBytesWritten = 0;
  uint32_t dwStartTick = 0;
  int nWriteMs = 0;
  int bWriteFailed = 0;  // a printer write of this job took less than it was given
  DWORD dwWriteError = 0;  // the error of the first printer write that failed
  int bOutputFailed = 0;  // a document of this job could not make its printer output
  DWORD dwJobError = 0;   // why the job failed, when the device knows (the first reason)
  int bDocumentOpen = 0;  // the record stream started a document and has not ended it yet
  // The stream's ENDDOC was read: the document's end (its output to the port) waits for the end
  // of the stream, so that a record after it fails the job before anything is printed.
  int bDocumentEnded = 0;
  int bDocumentEndRun = 0;  // FinishRecordStream ran the document's end
  int bDriverDefault = 0;
  int bReadOnly = 0;
  int bChanged = 0;
  // The value name of the collection whose last save was refused: another save changed the
  // same records since they were read.
  CStringW strSaveConflict;
  // The printer's "CustMaxPrintableCy" in 0.01 mm; 0 when it gives no length.
  int nCustMaxPrintableCy = 0;
  // The text of each printer-data value as this device last read or wrote it (no entry: not
  // read; null: no text value was stored). SavePrinterSettings writes a setting only where what
  // it would write differs, so that a setting another program changed since and this device did
  // not is kept.
  std::map<std::u16string, std::optional<std::u16string>> StoredTexts;
  void* pCallerDevModeOut = nullptr;
  RECT PaperMargins = {};
  POINT PaperOffsetMm = {};
  SIZE PrintableSizeMm = {};
  SIZE PrintableSize = {};
  RECT PrintableRect = {};
  // What limits each side of PrintableRect (left, top, right, bottom) and its setting's value:
  // the label itself, the print head's width, the printable length, or the printer's print
  // width, label shift or label top.
  enum EPrintableEdge { kEdgeLabel, kEdgeHeadWidth, kEdgePrintableLength, kEdgePrintWidth, kEdgeLabelShift, kEdgeLabelTop };
  struct SPrintableEdge {
    EPrintableEdge nKind = kEdgeLabel;
    int nValue = 0;
  };
  SPrintableEdge PrintableEdges[4] = {};
  POINT PrintOriginMm = {};
  POINT PrintOrigin = {};
  POINT PrintOffsetMm = {};
  POINT PageOrigin = {};
  POINT PaperOffset = {};
  int nDeviceRotation = 0;
  int nPageRotation = 0;
  int nSuppressCount = 0;  // text and page bands are dropped while above 0
  int nJobOverrides = 0;   // 1 copies, 2 cutter, 4 format mode, 8 format name set by escapes
  CDibImage PageBitmap;
  CStringW strDocumentName;
  int bPageOpen = 0;
  int nPageCount = 0;
  int nBitmapRects = 0;
  int nPageDrawings = 0;                 // records of the page that carry something to draw
  int nPageInk = 0;                      // outputs of the page that reach the printer as ink
  std::vector<CStringW> PageDrawnItems;  // the first of the drawn items, for the refusal
  int bPageItemsUnlisted = 0;            // drawn items beyond those
  std::unique_ptr<CSpoolDstBuffer> pOutBuffer;  // while the job's output is open
  // The copy of the printer output while open: it takes the diagnostic output file's place
  // when the output closes.
  std::unique_ptr<CFile> pDiagOutput;
  SDrvOutHdr RecordHeader = {};
  int nHeaderBytes = 0;
  std::unique_ptr<BYTE[]> pRecordBody;
  BYTE* pRecordWrite = nullptr;
  int nRecordCapacity = 0;
  uint32_t nRecordSkipped = 0;  // body bytes read past of a refused record
  std::vector<std::unique_ptr<BYTE[]>> RecordQueue;
  static constexpr size_t kMaxPageRecordBytes = kMaxReplayedPageBytes;
  std::vector<std::unique_ptr<BYTE[]>> PageRecords;  // of the open page, while it has copies
  size_t nPageRecordBytes = 0;
  int bPageRecordsLost = 0;   // a record of the open page was not kept
  int bPageSerialField = 0;   // the open page took a counter field (a serial the printer steps)
  int bReplayingPage = 0;     // the page's records run again for a further copy
  int nPageCopy = 0;          // which copy of its page a page a copy prints (from 0)
  int nPageCopies = 0;        // the copies of the page printed a copy at a time (0 when none is)
  POINT EscapeOrigin = {};
  // Set by an escape whose 0 is its answer, not a failure (a printer without picture slots, a
  // picture inside a picture): the application's drawing goes on as drawn, and so does the job.
  int bEscapeDeclined = 0;
  std::unique_ptr<CFontDatabase> pFontDatabase;  // built on first use
  int bBarcodeFontText = 0;                      // set while a barcode-font text is printed
  int bCounterFieldPending = 0;
  SCounterField PendingCounterField = {};
  std::vector<SPageSerial> PageSerials;  // the texts of the open page the printer steps
  std::vector<std::unique_ptr<SCounterData>> Counters;  // of the current page
  std::vector<SCounterReservation> CounterReservations;  // of the job
  int bDateFontPending = 0;
  SPendingDateFont PendingDateFont;
  CMulString CartridgeCache;                     // items of the running cartridge enumeration
  CStringW strTextEscapePath;                    // text-escape fields file of the page
  std::vector<std::unique_ptr<STextData>> PendingTexts;  // held text items, owned
  int nEscapeTextDepth = 0;                      // escape texts inside escape texts
  std::unique_ptr<BYTE[]> pCaptureCopy;          // the page bitmap's pixels while a picture is captured
  int nCaptureSize = 0;                          // bytes of the copy
  int bCaptureActive = 0;                        // the page bitmap holds only the picture being captured
  int nCapturePictureId = 0;                     // id of the picture being stored
  int nOpenPictures = 0;                         // accepted BEGINPICTUREs not yet ended
  int nRefusedPictures = 0;                      // refused (nested) BEGINPICTUREs not yet ended
  int nAskedFormatMode = 0;                      // the stored-format mode chosen at the prompt
  WCHAR szAskedFormatName[32] = {};              // the format name chosen at the prompt
  int bPrintStatic = 1;                          // the page's static content is printed
  int bNoStoredFormat = 1;                       // no stored format is stored or recalled on this page
  int nFormatId = -1;                            // format to store or recall; -1: none of that name
  int nFormatStartSize = 0;                      // output bytes when the page started
  int nFormatEndSize = -1;                       // output bytes when the stored format ended; -1 while open
  CTrueTypeDb TrueTypeDb;                        // the built-in TrueType metrics
};

// The help file that belongs to a module path: its folder, the first two characters of its
// file name, then "PD____.Hlp".
CStringW MakeHelpFilePath(const CFileName& modulePath);

// A printer name as one safe folder-name component: separators, drive colons and the other
// characters a folder name cannot hold become '_', and "." or ".." cannot climb out.
CStringW MakeSafeFolderName(const CStringW& name);

// The device-mode block's build stamp: fixed for one build, different from other builds.
uint32_t GetBuildStamp();
// IsGdiDevMode without a device.
BOOL IsGdiDevModeBlock(const DEVMODEW* devMode);
// Frees a block that BuildGdiDevMode made and whose ownership was handed out as an address.
void FreeGdiDevMode(BYTE* block);

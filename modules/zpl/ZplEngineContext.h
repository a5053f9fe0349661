// One context of the ZPL engine: the model and settings it was opened with, its output (a file,
// or nothing for a port such as "LPT1"), the selected font, barcode and pen, the label being
// built and the callbacks the driver registered. The context-free answers (handle 0) are the
// static operations.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "abi/EngineApi.h"
#include "modules/zpl/ZplDeflater.h"
#include "modules/zpl/ZplFieldEncoder.h"
#include "modules/zpl/ZplDevMode.h"
#include "modules/zpl/ZplFonts.h"
#include "modules/zpl/ZplOutputFile.h"

class CZplEngineContext {
 public:
  CZplEngineContext(const SZplModel& model, std::u16string modelName, const SZplSettings& settings,
                    std::u16string outputName);
  CZplEngineContext(const CZplEngineContext&) = delete;
  CZplEngineContext& operator=(const CZplEngineContext&) = delete;

  // Calls on one context are serialised; the driver's callbacks may call back on the same thread.
  std::recursive_mutex& Mutex() { return mutex_; }
  void SetHandle(HENGINECTX handle) { handle_ = handle; }
  HENGINECTX Handle() const { return handle_; }
  const SZplModel& Model() const { return *model_; }
  const SZplSettings& Settings() const { return settings_; }
  bool WritesNothing() const { return noOutput_; }

  // Context-free answers.
  static bool IsNoOutputPort(LPCWSTR name);
  static void FillDeviceInfo(const SZplModel& model, SEngineDeviceInfo* info);
  static int DrvCaps(int group, int index, const SZplFontChoice* font);
  static int DevCaps(const SZplModel& model, int index, void* output);
  static int EnumFonts(int dpi, LPCWSTR face, PFN_EngineEnumFont callback, void* context);
  static int EnumCodes(LPCWSTR filter, PFN_EngineEnumCode callback, void* context);
  static int GlobalEscape(int code, int inputSize, const void* input, void* output);
  // Settings from a device mode handed in (at most TotalSize bytes are read).
  static SZplSettings AcceptDevMode(const SEngineDevMode* devMode, const SZplModel& model);
  // The device mode rewritten with checked values when it is a whole device mode of this engine;
  // FALSE when it cannot be rewritten in place.
  static bool NormalizeDevMode(SEngineDevMode* devMode, const SZplModel& model);
  // Engine load flags of ForceWTD.
  static void SetLoadFlags(unsigned flags);
  static unsigned LoadFlags();

  // Job.
  int StartDoc(const DOCINFOW* info);
  int StartPage();
  int EndPage();
  int EndDoc();
  int Reset(const SEngineDevMode* devMode, SEngineDeviceInfo* info);
  void Close();

  // Fonts and text.
  int SelectFont(const LOGFONTW* font);
  int TextOut(const POINT* position, LPCWSTR text, int count, int color, int opaque, int background);
  int TextExtent(LPCWSTR text, int count) const;
  int TextMetrics(TEXTMETRICW* metrics) const;
  int Caps(int group, int index) const { return DrvCaps(group, index, &font_); }

  // Barcodes.
  int SelectCode(const SEngineCodeInfo* code);
  int CodeOut(const POINT* position, LPCWSTR data, int count);
  int CodeMetrics(SEngineCodeMetrics* metrics) const;
  // The serial field of the pending counter starting at `start`; empty when it cannot be one.
  std::string SerialField(const std::string& start) const;
  // The ^FD data and ^SF mask of a serial whose start ^SN cannot carry: "" without a digit.
  std::string MaskedSerialField(const std::string& data) const;
  int HumanFont(LOGFONTW* font) const;

  // Lines, boxes and bitmaps.
  int SelectPen(const SEnginePen* pen);
  int PatBlt(const POINT* position, const SIZE* size, int rop);
  int Output(WORD style, WORD count, const POINT* points);
  int PrintDib(const POINT* position, const SIZE* size, const void* bitmap, int rop);

  // Variables, escapes and callbacks.
  void SetVarInfo(int kind, const SEngineVarInfo* info);
  int Escape(int code, int inputSize, const void* input, void* output);
  int SetCountry(int country, int measurement);
  void SetAppEventCallback(PFN_EngineAppEvent callback) { appEvent_ = callback; }

 private:
  struct SCounter {
    bool bPending = false;
    std::string strStart;
    long long nIncrement = 1;
    int nRepeat = 1;
  };

  int ReportEvent(const char* text1, const char* text2, int a, int b);
  bool InPage() const { return docOpen_ && pageOpen_; }
  std::string LabelHeader() const;
  // The label header's print width (^PW) and length (^LL) in dots.
  int PrintWidthDots() const;
  int LabelLengthDots() const;
  // Queues the selected downloaded face's file when this job has not sent it; false when it
  // cannot be read.
  bool DownloadSelectedFace();
  // Writes what the label holds so far to a regular output file once it has grown to
  // kLabelPieceBytes (or `now`), so that a large picture's fields are not held whole; the faces
  // queued so far go first. Faces queued after that are put in before the label at its end
  // (EndPage).
  void WriteLabelPiece(bool now = false);
  // The label's printer language from byte `at` on (counted from the label's start) taken out
  // again, from the file where it was written there already.
  void DropLabelFrom(long long at);
  long long LabelSize() const { return labelWritten_ + static_cast<long long>(label_.size()); }
  std::string Box(long long x0, long long y0, long long x1, long long y1, int thickness, bool white) const;

  std::recursive_mutex mutex_;
  HENGINECTX handle_ = 0;
  const SZplModel* model_;
  std::u16string modelName_;
  SZplSettings settings_;
  std::u16string outputName_;
  std::string outputPath_;  // Linux path of the output file; empty when it cannot be mapped
  bool noOutput_ = false;
  CZplOutputFile file_;
  bool docOpen_ = false;
  bool pageOpen_ = false;
  bool writeFailed_ = false;
  std::string label_;          // the label's printer language not written yet
  long long pageStart_ = 0;    // where the page's bytes start in the file
  long long labelAt_ = -1;     // and its label, once a piece of it is written (-1 before)
  long long headerBytes_ = 0;  // the label's header: a label of this size holds no field yet
  long long labelWritten_ = 0; // the label's bytes written so far
  int pageWriteError_ = 0;     // the errno of a piece that could not be written
  int replicates_ = 1;
  CZplDeflater deflater_;  // the graphic fields' deflate stream, kept from field to field
  CZplFieldEncoder fieldEncoder_;  // and the threads that encode a picture's large fields beside it

  SZplFontChoice font_;
  LOGFONTW selected_{};                // the logical font font_ was chosen for
  std::set<std::string> downloaded_;  // the TrueType objects sent in this job
  std::vector<std::u16string> downloadedFaces_;  // and their faces' names, in the order sent
  size_t syncAnswered_ = 0;  // the count the first escape SYNCDOWNLOADEDFONTS of the job answered
  std::string downloads_;             // and those still to go before the label being built
  SEngineCodeInfo code_{};
  bool haveCode_ = false;
  SEnginePen pen_{0, 1, 1, 0};
  SCounter counter_;
  PFN_EngineAppEvent appEvent_ = nullptr;
  SEngineMeasureCallback measure_{};
  std::u16string printerName_;
  std::u16string portName_;
  std::u16string objectName_;
  int jobMode_ = 0;
  int country_ = 0;
  int measurement_ = 0;
};

// The ZPL engine's contexts: jobs, labels, text, barcodes, boxes and graphic fields.
#include "modules/zpl/ZplEngineContext.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "modules/zpl/ZplBitmap.h"
#include "modules/zpl/ZplControl.h"
#include "modules/zpl/ZplFailureScript.h"
#include "modules/zpl/ZplFontList.h"
#include "modules/zpl/ZplGraphicField.h"
#include "modules/zpl/ZplSymbologies.h"
#include "modules/zpl/ZplText.h"
#include "modules/zpl/ZplTrueType.h"
#include "platform/files/Paths.h"

namespace {

std::atomic<unsigned> g_loadFlags{0};

constexpr int kMaxCoordinate = 32000;
// The size from which a label being built is written out to a regular file as it grows.
constexpr size_t kLabelPieceBytes = 65536;
// The most faces one job reports as newly downloaded.
constexpr size_t kMaxFacesAnswered = 1000;

// Capability words of group 5: the date tokens, offset units and language tags the driver may
// use. The date is formatted by the driver and printed as text, so every token it knows is
// accepted, and the empty language list (with bit 0 of index 1) accepts its literal characters.
constexpr int kDateTokens = 0xFFFF;       // index 0: d ... ww
constexpr int kDateLanguageList = 1;      // index 1
constexpr int kTimeTokens = 0x0D9F;       // index 2: h, hh, hhh, hhhh, am|pm, n, nn, s, ss
constexpr int kOffsetUnits = 0x1E;        // index 3: months, days, hours, minutes
constexpr int kLanguages1 = 0xFDFF;       // index 4: (UK) ... (SF)
constexpr int kLanguages2 = 0x1FFF;       // index 5: (PO) ... (LT)

std::u16string Bounded(LPCWSTR text, size_t max) {
  std::u16string out;
  if (!text) return out;
  while (out.size() < max && text[out.size()]) out += text[out.size()];
  return out;
}

std::string BoundedAnsi(const char* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n]) ++n;
  return std::string(text, n);
}

// The vector (x, y) turned by a quadrant as the driver turns it: (y, -x) for one quarter.
POINT Turn(long long x, long long y, int q) {
  switch (q & 3) {
    case 1: return POINT{static_cast<LONG>(y), static_cast<LONG>(-x)};
    case 2: return POINT{static_cast<LONG>(-x), static_cast<LONG>(-y)};
    case 3: return POINT{static_cast<LONG>(-y), static_cast<LONG>(x)};
    default: return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
  }
}

long long Clamp(long long v) { return std::clamp<long long>(v, 0, kMaxCoordinate); }

bool IsLight(int colour) {
  const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return r * 30 + g * 59 + b * 11 >= 128 * 100;
}

bool ParseLong(const char* text, size_t max, long long& out) {
  std::string s = BoundedAnsi(text, max);
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (first != last && *first == '+') ++first;
  long long v = 0;
  auto [p, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || p != last || first == last) return false;
  out = v;
  return true;
}

}  // namespace

CZplEngineContext::CZplEngineContext(const SZplModel& model, std::u16string modelName, const SZplSettings& settings,
                                     std::u16string outputName)
    : model_(&model), modelName_(std::move(modelName)), settings_(settings), outputName_(std::move(outputName)) {
  noOutput_ = outputName_.empty() || IsNoOutputPort(outputName_.c_str());
  if (!noOutput_) {
    DWORD err = 0;
    outputPath_ = QvPathToLinux(outputName_.c_str(), true, &err);
    if (err != 0) outputPath_.clear();
  }
  LOGFONTW lf{};
  lf.lfHeight = 30;
  font_ = CZplFonts::Choose(lf);
}

// ---------------------------------------------------------------------------------------------
// Context-free answers

bool CZplEngineContext::IsNoOutputPort(LPCWSTR name) {
  std::u16string n = Bounded(name, 16);
  if (!n.empty() && n.back() == u':') n.pop_back();
  for (char16_t& c : n)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  if (n == u"NUL" || n == u"PRN" || n == u"AUX" || n == u"FILE") return true;
  if (n.size() == 4 && (n.compare(0, 3, u"LPT") == 0 || n.compare(0, 3, u"COM") == 0) && n[3] >= u'1' &&
      n[3] <= u'9')
    return true;
  return false;
}

void CZplEngineContext::FillDeviceInfo(const SZplModel& model, SEngineDeviceInfo* info) {
  if (!info) return;
  info->nDpiX = static_cast<SHORT>(model.nDpi);
  info->nDpiY = static_cast<SHORT>(model.nDpi);
}

int CZplEngineContext::DrvCaps(int group, int index, const SZplFontChoice* font) {
  if (group == ENGINE_CAPS_FONTS) {
    // Magnifications of the selected font: bitmap fonts 1 to 10 in each direction.
    if ((index == 2 || index == 3) && font && font->pFace && !font->pFace->bScalable)
      return CZplFonts::kMagnificationMask;
    return 0;
  }
  if (group == ENGINE_CAPS_DATES) {
    switch (index) {
      case 0: return kDateTokens;
      case 1: return kDateLanguageList;
      case 2: return kTimeTokens;
      case 3: return kOffsetUnits;
      case 4: return kLanguages1;
      case 5: return kLanguages2;
      default: return 0;
    }
  }
  return 0;
}

int CZplEngineContext::DevCaps(const SZplModel& model, int index, void* output) {
  switch (index) {
    case ENGINE_DC_MINEXTENT:
    case ENGINE_DC_MAXEXTENT: {
      if (!output) return -1;
      const int v[2] = {index == ENGINE_DC_MINEXTENT ? model.nMinWidth : model.nMaxWidth,
                        index == ENGINE_DC_MINEXTENT ? model.nMinLength : model.nMaxLength};
      std::memcpy(output, v, sizeof(v));
      return 1;
    }
    case ENGINE_DC_PAPERSUPPORT: {
      static const int kCodes[] = {ENGINE_PAPER_LABELGAP, ENGINE_PAPER_CONTINUOUS, ENGINE_PAPER_LABELMARK};
      if (output) std::memcpy(output, kCodes, sizeof(kCodes));
      return 3;
    }
    default:
      return -1;
  }
}

int CZplEngineContext::EnumFonts(int dpi, LPCWSTR face, PFN_EngineEnumFont callback, void* context) {
  if (!callback) return -1;
  const SZplFontFace* only = nullptr;
  if (face && *face) {
    only = CZplFonts::FindFace(face);
    if (!only) return 0;
  }
  int reported = 0;
  for (int i = 0; i < CZplFonts::Count(); ++i) {
    const SZplFontFace& f = CZplFonts::At(i);
    if (only && only != &f) continue;
    ENUMLOGFONTEXW font;
    TEXTMETRICW metrics;
    int type = 0;
    CZplFonts::Describe(f, dpi, font, metrics, type);
    ++reported;
    if (!callback(&font, &metrics, type, context)) break;
  }
  return reported;
}

int CZplEngineContext::EnumCodes(LPCWSTR filter, PFN_EngineEnumCode callback, void* context) {
  if (!callback) return -1;
  const std::u16string only = Bounded(filter, 256);
  const bool rss = (g_loadFlags.load() & ENGINE_LOAD_BARCODE_RSS) != 0;
  auto offered = [&](const SZplSymbology& s) {
    if (s.bNeedsRssModule && !rss) return false;
    return only.empty() || only.find(s.wLetter) != std::u16string::npos;
  };
  int count = 0;
  for (int i = 0; i < CZplSymbologies::Count(); ++i) count += offered(CZplSymbologies::At(i)) ? 1 : 0;
  int index = 0;
  for (int i = 0; i < CZplSymbologies::Count(); ++i) {
    const SZplSymbology& s = CZplSymbologies::At(i);
    if (!offered(s)) continue;
    SEngineCodeInfo record;
    CZplSymbologies::Describe(s, record);
    if (!callback(&record, index++, count, context)) break;
  }
  return index;
}

int CZplEngineContext::GlobalEscape(int code, int inputSize, const void* input, void* output) {
  if (inputSize < 0 || (inputSize > 0 && !input)) return -1;
  switch (code) {
    case ENGINE_ESC_QUERYESCSUPPORT: {
      if (inputSize < 4) return 0;
      int asked = 0;
      std::memcpy(&asked, input, sizeof(asked));
      switch (asked) {
        case ENGINE_ESC_QUERYESCSUPPORT: case ENGINE_ESC_QUERYENGINETEXT: case ENGINE_ESC_QUERYDATELANGUAGES:
        case ENGINE_ESC_SETPRINTERNAME: case ENGINE_ESC_QUERYVARIABLEFIELDS: case ENGINE_ESC_SETOBJECTNAME:
        case ENGINE_ESC_SETPRINTERINFO: case ENGINE_ESC_SETJOBMODE: case ENGINE_ESC_SYNCDOWNLOADEDFONTS:
        case ENGINE_ESC_SETMEASURECALLBACK: case ENGINE_ESC_QUERYSETTINGS: case ZPL_ESC_SETFAILURES:
        case ZPL_ESC_RAISEAPPEVENT: case ENGINE_ESC_QUERYPRINTAREA:
          return 1;
        default:
          return 0;
      }
    }
    case ENGINE_ESC_QUERYENGINETEXT:
    case ENGINE_ESC_QUERYDATELANGUAGES: {
      if (!output) return -1;
      char text[ENGINE_TEXT_ESCAPE_SIZE] = {};
      if (code == ENGINE_ESC_QUERYENGINETEXT) std::snprintf(text, sizeof(text), "ZPL II label printer engine 1.0");
      std::memcpy(output, text, sizeof(text));
      return 1;
    }
    case ENGINE_ESC_QUERYVARIABLEFIELDS:
      return 0;  // named variable fields are not taken: counters and dates only
    case ZPL_ESC_SETFAILURES:
      CZplFailureScript::Instance().Set(std::string_view(static_cast<const char*>(input),
                                                         static_cast<size_t>(inputSize)));
      return 1;
    case ENGINE_ESC_SETPRINTERNAME:
    case ENGINE_ESC_SETOBJECTNAME:
    case ENGINE_ESC_SETPRINTERINFO:
    case ENGINE_ESC_SETJOBMODE:
    case ENGINE_ESC_SYNCDOWNLOADEDFONTS:
    case ENGINE_ESC_SETMEASURECALLBACK:
    case ENGINE_ESC_QUERYSETTINGS:
    case ZPL_ESC_RAISEAPPEVENT:
    case ENGINE_ESC_QUERYPRINTAREA:
      return -1;  // these need a context
    default:
      return 0;  // not an escape of this engine
  }
}

SZplSettings CZplEngineContext::AcceptDevMode(const SEngineDevMode* dm, const SZplModel& model) {
  const SZplSettings defaults = CZplDevMode::Defaults(model, nullptr);
  if (!dm) return defaults;
  // The record says how long it is; it never gets more than the size this engine answered.
  const size_t claimed = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
  const size_t available = std::min(claimed, static_cast<size_t>(CZplDevMode::TotalSize()));
  return CZplDevMode::Accept(reinterpret_cast<const BYTE*>(dm), available, model, defaults);
}

bool CZplEngineContext::NormalizeDevMode(SEngineDevMode* dm, const SZplModel& model) {
  if (!dm) return false;
  const size_t claimed = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
  if (dm->dmSize != sizeof(SEngineDevMode) || claimed < static_cast<size_t>(CZplDevMode::TotalSize())) return false;
  const SZplSettings s = AcceptDevMode(dm, model);
  SZplDevMode out;
  CZplDevMode::Write(s, model, &out);
  std::memcpy(dm, &out, sizeof(out));
  return true;
}

void CZplEngineContext::SetLoadFlags(unsigned flags) { g_loadFlags.store(flags); }
unsigned CZplEngineContext::LoadFlags() { return g_loadFlags.load(); }

// ---------------------------------------------------------------------------------------------
// Job

int CZplEngineContext::ReportEvent(const char* text1, const char* text2, int a, int b) {
  return appEvent_ ? appEvent_(text1, text2, a, b, handle_) : 0;
}

int CZplEngineContext::StartDoc(const DOCINFOW*) {
  if (docOpen_) return -1;
  writeFailed_ = false;
  if (!noOutput_) {
    const int err = outputPath_.empty() ? ENOENT : file_.Open(outputPath_);
    if (err != 0) {
      const std::string name = CZplText::ToUtf8(outputName_);
      ReportEvent(name.c_str(), "The output file cannot be opened.", err, 0);
      return -1;
    }
  }
  docOpen_ = true;
  pageOpen_ = false;
  // A printer may have been switched off between jobs: each job sends the faces it uses.
  downloaded_.clear();
  downloadedFaces_.clear();
  syncAnswered_ = 0;
  downloads_.clear();
  return 1;
}

int CZplEngineContext::PrintWidthDots() const {
  const SZplSettings& s = settings_;
  const int width = s.nPrintWidth > 0 ? s.nPrintWidth : CZplModels::ToDots(*model_, s.nPaperWidth);
  return std::clamp(width, 1, model_->nHeadWidthDots);
}

int CZplEngineContext::LabelLengthDots() const {
  return std::clamp(CZplModels::ToDots(*model_, settings_.nPaperLength), 1, kMaxCoordinate);
}

std::string CZplEngineContext::LabelHeader() const {
  const SZplSettings& s = settings_;
  const int width = PrintWidthDots();
  const int length = LabelLengthDots();
  std::string h = "^XA\n^CI28^PW" + CZplText::Num(width) + "^LL" + CZplText::Num(length) + "^LH0,0";
  h += s.nPaperSupport == ENGINE_PAPER_CONTINUOUS ? "^MNN" : s.nPaperSupport == ENGINE_PAPER_LABELMARK ? "^MNM" : "^MNY";
  if (s.nPrintMethod == ZPL_METHOD_DIRECT) h += "^MTD";
  if (s.nPrintMethod == ZPL_METHOD_TRANSFER) h += "^MTT";
  static const char* const kModes[] = {"", "^MMT", "^MMP", "^MMC", "^MMR"};
  h += kModes[std::clamp(s.nPrintMode, 0, 4)];
  if (s.nPrintSpeed > 0) h += "^PR" + CZplText::Num(s.nPrintSpeed);
  if (s.nDarkness >= 0) {
    char dark[8];
    std::snprintf(dark, sizeof(dark), "~SD%02d", std::clamp(s.nDarkness, 0, 30));
    h += dark;
  }
  if (s.nLabelTop != 0) h += "^LT" + CZplText::Num(s.nLabelTop);
  if (s.nLabelShift != 0) h += "^LS" + CZplText::Num(s.nLabelShift);
  return h + "\n";
}

int CZplEngineContext::StartPage() {
  if (!docOpen_ || pageOpen_) return -1;
  pageOpen_ = true;
  replicates_ = 1;
  counter_ = SCounter();
  label_ = LabelHeader();
  headerBytes_ = static_cast<long long>(label_.size());
  pageStart_ = file_.Size();
  labelAt_ = -1;
  labelWritten_ = 0;
  pageWriteError_ = 0;
  return 1;
}

void CZplEngineContext::WriteLabelPiece(bool now) {
  if (pageWriteError_ != 0) {
    label_.clear();  // the page fails at its end: nothing more of it is kept
    return;
  }
  if (noOutput_ || !file_.IsRegular() || label_.empty() || (!now && label_.size() < kLabelPieceBytes)) return;
  bool ok = true;
  if (labelAt_ < 0) {
    ok = file_.Write(downloads_);
    downloads_.clear();
    labelAt_ = file_.Size();
  }
  ok = ok && file_.Write(label_);
  if (!ok) pageWriteError_ = errno ? errno : EIO;
  labelWritten_ += static_cast<long long>(label_.size());
  label_.clear();
}

void CZplEngineContext::DropLabelFrom(long long at) {
  if (at >= labelWritten_) {
    label_.resize(static_cast<size_t>(at - labelWritten_));
    return;
  }
  label_.clear();
  if (pageWriteError_ == 0 && !file_.Truncate(labelAt_ + at)) pageWriteError_ = errno ? errno : EIO;
  labelWritten_ = at;
}

int CZplEngineContext::EndPage() {
  if (!InPage()) return -1;
  pageOpen_ = false;
  // Uncollated job copies print each label that many times.
  long long copies = settings_.nLabelCopies;
  if (!settings_.bCollate) copies *= settings_.nJobCopies;
  copies = std::min<long long>(copies, CZplDevMode::kMaxLabelCopies);
  label_ += "^PQ" + CZplText::Num(copies) + ",0," + CZplText::Num(replicates_) + ",Y\n^XZ\n";
  // The faces the label's texts are in go before it.
  const std::string downloads = std::move(downloads_);
  const std::string label = std::move(label_);
  label_.clear();
  downloads_.clear();
  const long long labelAt = labelAt_;
  labelAt_ = -1;
  labelWritten_ = 0;
  if (noOutput_) return 1;
  int error = pageWriteError_;
  pageWriteError_ = 0;
  if (error == 0) {
    const bool ok = labelAt >= 0 ? file_.Insert(labelAt, downloads) && file_.Write(label)
                                 : file_.Write(downloads) && file_.Write(label);
    if (!ok) error = errno ? errno : EIO;
  }
  if (error != 0) {
    writeFailed_ = true;
    const std::string name = CZplText::ToUtf8(outputName_);
    ReportEvent(name.c_str(), "The output file cannot be written.", error, 0);
    return -1;
  }
  return 1;
}

int CZplEngineContext::EndDoc() {
  if (!docOpen_) return -1;
  int result = 1;
  if (pageOpen_ && EndPage() < 0) result = -1;
  docOpen_ = false;
  pageOpen_ = false;
  if (noOutput_) return result;
  if (settings_.bCollate && settings_.nJobCopies > 1 && !writeFailed_ && !file_.Repeat(settings_.nJobCopies - 1))
    result = -1;
  if (!file_.Close() || writeFailed_) result = -1;
  return result;
}

int CZplEngineContext::Reset(const SEngineDevMode* devMode, SEngineDeviceInfo* info) {
  if (devMode) settings_ = AcceptDevMode(devMode, *model_);
  FillDeviceInfo(*model_, info);
  return 1;
}

void CZplEngineContext::Close() {
  // A job that was not ended keeps the labels written so far, but no piece of an unended one.
  if (pageOpen_ && labelAt_ >= 0) file_.Truncate(pageStart_);
  labelAt_ = -1;
  labelWritten_ = 0;
  docOpen_ = false;
  pageOpen_ = false;
  label_.clear();
  downloads_.clear();
  file_.Close();
}

// ---------------------------------------------------------------------------------------------
// Fonts and text

int CZplEngineContext::SelectFont(const LOGFONTW* font) {
  if (!font) return -1;
  font_ = CZplFonts::Choose(*font);
  selected_ = *font;
  if (font_.bExactFace) return 1;
  // A face the printer has no font of prints in a downloaded copy of it when it is installed
  // here; the copy is sent with the first text in it (TextOut).
  if (const std::optional<SZplTrueTypeFace> face = CZplTrueType::Find(*font, font_.nHeight)) {
    font_.strObject = face->strObject;
    font_.nObjectAscent = face->nAscent;
    font_.bExactFace = true;
  }
  return font_.bExactFace ? 1 : 0;
}

bool CZplEngineContext::DownloadSelectedFace() {
  if (font_.strObject.empty() || downloaded_.count(font_.strObject)) return true;
  std::string command = CZplTrueType::DownloadCommand(selected_, font_.strObject);
  if (command.empty()) return false;
  downloads_ += command;
  downloaded_.insert(font_.strObject);
  downloadedFaces_.push_back(CZplTrueType::ListName(selected_));
  return true;
}

int CZplEngineContext::TextOut(const POINT* position, LPCWSTR text, int count, int color, int, int) {
  if (!InPage() || !position || !text || count < 0) return -1;
  if (count == 0) return 0;
  // A face whose file cannot be sent prints in the scalable font.
  if (!DownloadSelectedFace()) {
    font_.strObject.clear();
    font_.bExactFace = false;
  }
  const std::u16string_view run(text, static_cast<size_t>(count));
  // The driver gives the top-left corner of the text in its own orientation; the field is
  // placed by the start of its baseline, which turns with the text.
  const POINT base = Turn(0, CZplFonts::Ascent(font_), font_.nQuadrant);
  std::string field = "^FT" + CZplText::Pair(Clamp(static_cast<long long>(position->x) + base.x),
                                             Clamp(static_cast<long long>(position->y) + base.y)) +
                      CZplFonts::Command(font_);
  if (IsLight(color)) field += "^FR";
  bool serial = false;
  if (counter_.bPending) {
    // A counter steps from label to label (and copy to copy) in the printer.
    std::string sn = SerialField(counter_.strStart);
    // A start that ^SN cannot carry (a mark of the printer language, a comma) goes as the field's
    // data, escaped as any text, with a mask that steps its rightmost number.
    if (sn.empty()) sn = MaskedSerialField(CZplText::ToUtf8(run));
    if (!sn.empty()) {
      field += sn;
      replicates_ = std::max(replicates_, counter_.nRepeat);
      serial = true;
    }
    counter_.bPending = false;
  }
  if (!serial) field += CZplText::Field(CZplText::ToUtf8(run));
  label_ += field + "\n";
  return 1;
}

std::string CZplEngineContext::SerialField(const std::string& start) const {
  const bool digits = !start.empty() && std::any_of(start.begin(), start.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The start is the driver's text in its code page: a letter above ASCII is no UTF-8 as it
  // stands, and goes as field data (MaskedSerialField).
  const bool plain = std::none_of(start.begin(), start.end(), [](char c) {
    return c == '^' || c == '~' || c == ',' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80;
  });
  if (!digits || !plain) return std::string();
  // The printer steps the rightmost run of digits within its width, and blanks are no digits:
  // blanks that fill a number are sent as zeros the printer shows as blanks, so that the number
  // grows into them ("  8" becomes 008 without leading zeros: "  8", "  9", " 10").
  const size_t end = start.find_last_of("0123456789") + 1;
  size_t first = start.find_last_not_of("0123456789", end - 1);
  first = first == std::string::npos ? 0 : first + 1;
  size_t blanks = first;
  while (blanks > 0 && start[blanks - 1] == ' ') --blanks;
  if (blanks < first && (start[first] != '0' || end - first == 1)) {
    const std::string zeros = start.substr(0, blanks) + std::string(first - blanks, '0') + start.substr(first);
    return "^SN" + zeros + "," + CZplText::Num(counter_.nIncrement) + ",N^FS";
  }
  return "^SN" + start + "," + CZplText::Num(counter_.nIncrement) + ",Y^FS";
}

std::string CZplEngineContext::MaskedSerialField(const std::string& data) const {
  const size_t last = data.find_last_of("0123456789");
  if (last == std::string::npos) return std::string();
  size_t first = data.find_last_not_of("0123456789", last);
  first = first == std::string::npos ? 0 : first + 1;
  const std::string mask = std::string(last + 1 - first, 'D') + std::string(data.size() - last - 1, '%');
  return CZplText::FieldData(data) + "^SF" + mask + "," + CZplText::Num(counter_.nIncrement) + "^FS";
}

int CZplEngineContext::TextExtent(LPCWSTR text, int count) const {
  if (!text || count <= 0) return 0;
  const std::u16string_view run(text, static_cast<size_t>(count));
  // A downloaded face is measured with the face itself, the printer's fonts by their tables.
  std::optional<SIZE> size;
  if (!font_.strObject.empty()) size = CZplTrueType::TextSize(selected_, font_.nHeight, font_.nWidth, run);
  if (!size) size = SIZE{CZplFonts::TextWidth(font_, run), CZplFonts::CellHeight(font_)};
  const int w = std::clamp<int>(size->cx, 0, 0xFFFF);
  const int h = std::clamp<int>(size->cy, 0, 0xFFFF);
  return static_cast<int>(static_cast<unsigned>(w) | (static_cast<unsigned>(h) << 16));
}

int CZplEngineContext::TextMetrics(TEXTMETRICW* metrics) const {
  if (!metrics) return -1;
  if (!font_.strObject.empty() && CZplTrueType::Metrics(selected_, font_.nHeight, font_.nWidth, *metrics)) return 1;
  CZplFonts::Metrics(font_, model_->nDpi, *metrics);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Barcodes

int CZplEngineContext::SelectCode(const SEngineCodeInfo* code) {
  if (!code) return -1;
  if (!CZplSymbologies::Find(code->wLetter)) {
    haveCode_ = false;
    return -1;
  }
  code_ = *code;
  haveCode_ = true;
  return 1;
}

int CZplEngineContext::CodeOut(const POINT* position, LPCWSTR data, int count) {
  if (!InPage() || !position || !data || count < 0 || !haveCode_) return -1;
  const SZplSymbology* s = CZplSymbologies::Find(code_.wLetter);
  if (!s) return -1;
  if (count == 0) return 0;
  const std::string utf8 = CZplText::ToUtf8(std::u16string_view(data, static_cast<size_t>(count)));
  std::string serial;
  if (counter_.bPending) {
    // A serial barcode: the printer steps its data from label to label (and copy to copy); a
    // symbology whose field cannot take a serial number is refused rather than printed fixed.
    counter_.bPending = false;
    serial = SerialField(counter_.strStart.empty() ? utf8 : counter_.strStart);
    if (serial.empty() || !CZplSymbologies::TakesSerial(*s)) return -1;
    replicates_ = std::max(replicates_, counter_.nRepeat);
  }
  label_ += CZplSymbologies::Fields(*s, code_, *position, utf8, serial);
  return 1;
}

int CZplEngineContext::CodeMetrics(SEngineCodeMetrics* metrics) const {
  if (!metrics || !haveCode_) return -1;
  const SZplSymbology* s = CZplSymbologies::Find(code_.wLetter);
  if (!s) return -1;
  CZplSymbologies::Metrics(*s, code_, *metrics);
  return 1;
}

int CZplEngineContext::HumanFont(LOGFONTW* font) const {
  if (!font) return -1;
  // The interpretation line is printed in font A, magnified with the module width.
  const SZplFontFace& a = CZplFonts::At(0);
  const int n = haveCode_ ? CZplSymbologies::Narrow(code_) : 1;
  const BYTE outPrecision = font->lfOutPrecision, quality = font->lfQuality;
  std::memset(font, 0, sizeof(*font));
  font->lfHeight = a.nHeight * n;
  font->lfWidth = (a.nWidth + a.nGap) * n;
  font->lfWeight = FW_NORMAL;
  font->lfCharSet = ANSI_CHARSET;
  font->lfOutPrecision = outPrecision;
  font->lfQuality = quality;
  font->lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  for (size_t i = 0; a.pszFace[i] && i < LF_FACESIZE - 1; ++i) font->lfFaceName[i] = a.pszFace[i];
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Lines, boxes and bitmaps

int CZplEngineContext::SelectPen(const SEnginePen* pen) {
  if (!pen) return -1;
  pen_ = *pen;
  return 1;
}

std::string CZplEngineContext::Box(long long x0, long long y0, long long x1, long long y1, int thickness,
                                   bool white) const {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = Clamp(x0);
  y0 = Clamp(y0);
  x1 = Clamp(x1);
  y1 = Clamp(y1);
  const long long w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return std::string();
  const long long t = std::clamp<long long>(thickness, 1, std::min(w, h));
  return "^FO" + CZplText::Pair(x0, y0) + "^GB" + CZplText::Pair(w, h) + "," + CZplText::Num(t) + "," +
         (white ? "W" : "B") + ",0^FS\n";
}

int CZplEngineContext::PatBlt(const POINT* position, const SIZE* size, int rop) {
  if (!InPage() || !position || !size) return -1;
  bool white = false, reverse = false;
  switch (static_cast<DWORD>(rop)) {
    case BLACKNESS:
    case PATCOPY:
      break;
    case WHITENESS:
      white = true;
      break;
    case DSTINVERT:
      reverse = true;
      break;
    default:
      return -1;
  }
  const long long x0 = position->x, y0 = position->y;
  // A filled box is a box whose border is as thick as its smaller side.
  std::string box = Box(x0, y0, x0 + size->cx, y0 + size->cy, kMaxCoordinate, white);
  if (box.empty()) return 0;
  if (reverse) box.insert(box.find("^GB"), "^FR");
  label_ += box;
  return 1;
}

int CZplEngineContext::Output(WORD style, WORD count, const POINT* points) {
  if (!InPage() || !points) return -1;
  if (pen_.nStyle == 5) return 0;  // a null pen draws nothing
  const int w = std::max(pen_.nWidth, 1);
  const bool white = (pen_.nColor & 0xFFFFFF) == 0xFFFFFF;
  if (style == ENGINE_OS_RECTANGLE) {
    if (count < 2) return -1;
    // The points are the pen's centre line; the outline lies as much inside as outside it.
    const long long h = w / 2;
    std::string box = Box(static_cast<long long>(points[0].x) - h, static_cast<long long>(points[0].y) - h,
                          static_cast<long long>(points[1].x) + (w - h), static_cast<long long>(points[1].y) + (w - h), w,
                          white);
    if (box.empty()) return 0;
    label_ += box;
    return 1;
  }
  if (style == ENGINE_OS_POLYLINE) {
    if (count < 2) return -1;
    const long long h = w / 2;
    for (int i = 0; i + 1 < count; ++i) {
      const POINT a = points[i], b = points[i + 1];
      if (a.x == b.x || a.y == b.y) {
        label_ += Box(std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, static_cast<long long>(std::max(a.x, b.x)) + (w - h),
                      static_cast<long long>(std::max(a.y, b.y)) + (w - h), w, white);
      } else {
        const long long x0 = Clamp(std::min(a.x, b.x)), y0 = Clamp(std::min(a.y, b.y));
        const long long dw = std::max<long long>(Clamp(std::max(a.x, b.x)) - x0, 1);
        const long long dh = std::max<long long>(Clamp(std::max(a.y, b.y)) - y0, 1);
        const bool falling = (b.x - a.x > 0) == (b.y - a.y > 0);
        label_ += "^FO" + CZplText::Pair(x0, y0) + "^GD" + CZplText::Pair(dw, dh) + "," + CZplText::Num(w) + "," +
                  (white ? "W" : "B") + "," + (falling ? "L" : "R") + "^FS\n";
      }
    }
    return 1;
  }
  return -1;
}

int CZplEngineContext::PrintDib(const POINT* position, const SIZE* size, const void* bitmap, int rop) {
  if (!InPage() || !position || !bitmap) return -1;
  // The fields are cut from the bitmap where it lies: the picture is never copied whole.
  CZplDib image;
  if (!CZplDib::Open(bitmap, CZplBitmap::PackedDibBytes(bitmap), size, static_cast<DWORD>(rop), image)) return -1;
  // What lies left of or above the label's origin is cut off.
  auto before = [](LONG at) { return at < 0 ? static_cast<int>(std::min<int64_t>(-int64_t{at}, INT_MAX)) : 0; };
  RECT ink;
  if (!image.InkBounds(before(position->x), before(position->y), ink)) return 0;
  const int64_t left = int64_t{position->x} + ink.left, top0 = int64_t{position->y} + ink.top;
  if (left > kMaxCoordinate || top0 > kMaxCoordinate) return 0;
  const int x = static_cast<int>(left), y = static_cast<int>(top0);
  const int width = ink.right - ink.left, height = ink.bottom - ink.top;
  // A graphic field holds at most kFieldBytes bytes of rows (a wider row alone): taller pictures
  // become several fields, each trimmed of its own white margins.
  // The fields go into the label as they are encoded, and out to the file whenever the label
  // has grown large; a field that fails takes the picture's fields out again, from the file too.
  // They are encoded a batch at a time, the hexadecimal fields of a batch side by side; Z64
  // fields are deflated one after the other, so one is held at a time.
  const int rowsPerField = std::max(1, CZplGraphicField::kFieldBytes / ((width + 7) / 8));
  const size_t batch =
      settings_.nGraphicsCompression == ZPL_GF_ASCII ? 2 * static_cast<size_t>(CZplFieldEncoder::Threads()) : 1;
  const long long start = LabelSize();
  // A small picture of one field that is the label's first ink may go reversed over a box
  // (CZplFieldEncoder::OverBox): nothing lies beneath it that the reversal would turn.
  const size_t pictureBytes = static_cast<size_t>((width + 7) / 8) * static_cast<size_t>(height);
  const bool overBox = start == headerBytes_ && height <= rowsPerField &&
                       CZplDeflater::LevelFor(pictureBytes) == CZplDeflater::kSmallPictureLevel;
  std::vector<CZplFieldEncoder::SField> fields;
  for (int top = 0; top < height;) {
    fields.clear();
    for (; top < height && fields.size() < batch; top += rowsPerField) {
      CZplBitmap part = image.Extract(ink.left, ink.top + top, width, std::min(rowsPerField, height - top));
      int px = x, py = y + top;
      part.CropAndTrim(px, py);
      if (part.IsEmpty() || py > kMaxCoordinate) continue;
      fields.push_back({px, py, std::move(part), {}});
    }
    if (!fieldEncoder_.Encode(fields, settings_.nGraphicsCompression, deflater_, pictureBytes, overBox)) {
      DropLabelFrom(start);
      return -1;
    }
    // Each field goes into the label as it is, without a copy of its text on the way; what the
    // batch held is let go before the next one is cut.
    for (CZplFieldEncoder::SField& field : fields) {
      // What the label holds goes out before a field would take it past a piece.
      if (label_.size() + field.box.size() + field.text.size() >= kLabelPieceBytes) WriteLabelPiece(true);
      label_ += field.box;
      label_ += "^FO";
      label_ += CZplText::Pair(field.x, field.y);
      label_ += field.text;
      label_ += "^FS\n";
      field = CZplFieldEncoder::SField();
    }
    WriteLabelPiece();
  }
  return LabelSize() == start ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Variables, escapes and callbacks

void CZplEngineContext::SetVarInfo(int kind, const SEngineVarInfo* info) {
  counter_ = SCounter();
  if (kind != ENGINE_VAR_COUNTER || !info) return;
  // Dates and texts print as the text that follows; a counter becomes a serial field.
  const int length = std::clamp(info->nLength, 0, 1023);
  counter_.strStart = BoundedAnsi(info->szData, static_cast<size_t>(length));
  long long v = 0;
  counter_.nIncrement = ParseLong(info->szIncrement, sizeof(info->szIncrement), v) && v >= -2147483647 &&
                                v <= 2147483647
                            ? v
                            : 1;
  counter_.nRepeat =
      ParseLong(info->szRepeat, sizeof(info->szRepeat), v) && v >= 1 && v <= CZplDevMode::kMaxLabelCopies
          ? static_cast<int>(v)
          : 1;
  counter_.bPending = true;
}

int CZplEngineContext::Escape(int code, int inputSize, const void* input, void* output) {
  if (inputSize < 0 || (inputSize > 0 && !input)) return -1;
  switch (code) {
    case ENGINE_ESC_SETPRINTERNAME:
      printerName_ = Bounded(static_cast<LPCWSTR>(input), std::min(inputSize, 260));
      return 1;
    case ENGINE_ESC_SETOBJECTNAME:
      if (inputSize < 64) return -1;
      objectName_ = Bounded(static_cast<LPCWSTR>(input), 31);
      return 1;
    case ENGINE_ESC_SETPRINTERINFO: {
      if (inputSize < static_cast<int>(sizeof(SEnginePrinterNames))) return -1;
      SEnginePrinterNames names;
      std::memcpy(&names, input, sizeof(names));
      if (names.cbSize != sizeof(SEnginePrinterNames)) return -1;
      printerName_ = Bounded(names.szPrinter, 31);
      portName_ = Bounded(names.szPort, 259);
      return 1;
    }
    case ENGINE_ESC_SETJOBMODE:
      if (inputSize < 4) return -1;
      std::memcpy(&jobMode_, input, sizeof(jobMode_));
      return 1;
    case ENGINE_ESC_QUERYPRINTAREA: {
      // The label header's ^PW, ^LL, ^LS and ^LT.
      if (!output) return -1;
      const SEnginePrintArea area{sizeof(SEnginePrintArea), PrintWidthDots(), LabelLengthDots(), settings_.nLabelShift,
                                  settings_.nLabelTop};
      std::memcpy(output, &area, sizeof(area));
      return 1;
    }
    case ENGINE_ESC_SYNCDOWNLOADEDFONTS: {
      // The list comes at the end of the job, after the labels went out with their faces: the
      // answer is the faces this job sent that the printer was not known to hold. The first
      // call (no output) counts them, the second names them in a block sized by that count.
      const std::optional<std::vector<std::u16string>> fresh =
          CZplFontList::NotListed(input, static_cast<size_t>(inputSize), downloadedFaces_);
      if (!fresh) return -1;
      if (!output) {
        // Far below what a driver's answer block is made for; the rest is sent again next job.
        syncAnswered_ = std::min<size_t>(fresh->size(), kMaxFacesAnswered);
        return static_cast<int>(syncAnswered_);
      }
      std::vector<std::u16string> names = *fresh;
      names.resize(std::min(names.size(), syncAnswered_));
      if (names.empty()) return 0;
      CZplFontList::WriteAnswer(names, output);
      return 1;
    }
    case ENGINE_ESC_SETMEASURECALLBACK:
      if (inputSize < static_cast<int>(sizeof(SEngineMeasureCallback))) return -1;
      std::memcpy(&measure_, input, sizeof(measure_));
      return 1;
    case ENGINE_ESC_QUERYSETTINGS: {
      const std::string text = CZplDevMode::Describe(settings_, *model_);
      int capacity = 0;
      if (inputSize >= 4) std::memcpy(&capacity, input, sizeof(capacity));
      if (output && capacity > 0 && text.size() < static_cast<size_t>(capacity))
        std::memcpy(output, text.c_str(), text.size() + 1);
      return static_cast<int>(text.size() + 1);
    }
    case ZPL_ESC_RAISEAPPEVENT: {
      if (inputSize < static_cast<int>(sizeof(SZplAppEventRequest))) return -1;
      SZplAppEventRequest request;
      std::memcpy(&request, input, sizeof(request));
      const std::string t1 = BoundedAnsi(request.szText1, sizeof(request.szText1));
      const std::string t2 = BoundedAnsi(request.szText2, sizeof(request.szText2));
      return ReportEvent(t1.c_str(), t2.c_str(), request.a, request.b);
    }
    case ENGINE_ESC_QUERYENGINETEXT: {
      if (!output) return -1;
      char text[ENGINE_TEXT_ESCAPE_SIZE] = {};
      std::string model = CZplText::ToUtf8(modelName_);
      std::snprintf(text, sizeof(text), "ZPL II label printer engine 1.0, model %.64s, %d dpi", model.c_str(),
                    model_->nDpi);
      std::memcpy(output, text, sizeof(text));
      return 1;
    }
    default:
      return GlobalEscape(code, inputSize, input, output);
  }
}

int CZplEngineContext::SetCountry(int country, int measurement) {
  country_ = country;
  measurement_ = measurement;
  return 1;
}

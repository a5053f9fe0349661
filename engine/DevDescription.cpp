// The description of a printer's device, as lines of text.
#include "engine/DevDescription.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/DevType.h"
#include "driver/FontDatabase.h"
#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"
#include "engine/LumoraDummytDriverEngine.h"

namespace {

// printf into the end of a string.
void QvAppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Turns an opened printer device into a readable report, built by appending formatted lines to one
// string. DescribeDevice sets the order: identity and engine first, then paper, capability words,
// sheet pages, barcodes and fonts. Engine fonts are read through a separate engine context that
// EngineFonts opens and closes itself, while device fonts come from the database that
// PrintDeviceFonts has the device build. Parts that cannot be obtained are reported as missing or
// empty, and the report goes on.
void QvAppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring call below uses up args, so the writing call needs its own copy, taken
  // beforehand.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    const size_t at = out.size();
    // One extra byte makes room for the terminator that vsnprintf writes; the second resize drops
    // it again. Appending "abc" to 10 characters goes to 14, then back to 13.
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, again);
    out.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
}

std::string Utf8(const CStringW& text) { return text.ToUtf8(); }
std::string Utf8(const std::u16string& text) { return CStringW(text.c_str()).ToUtf8(); }


std::string Mm(int hundredths) {
  char text[32];
  // The sign is printed separately because integer division loses it for small values: -50 would
  // give 0 whole millimetres, and now reads "-0.50 mm". 10150 reads "101.50 mm".
  std::snprintf(text, sizeof(text), "%s%d.%02d mm", hundredths < 0 ? "-" : "", std::abs(hundredths) / 100,
                std::abs(hundredths) % 100);
  return text;
}

const char* PaperSupportName(int code) {
  static const char* const kNames[] = {"LABELGAP",       "CONTINUOUS",     "LABELMARK", "LABELHOLE",  "VARLENGTH",
                                       "LABELMARKABOVE", "LABELMARKBELOW", "LABELNOTCH", "FANFOLDINTO", "FANFOLDOVER",
                                       "LOWERDOWN",      "LOWERUP",        "UPPERDOWN", "UPPERUP",    "ADVANCEDGAP",
                                       "ADVANCEDNOTCH"};
  // Codes count from 1 and the names from 0; a code outside 1 to 16 still gets printable text.
  return code >= 1 && code <= 16 ? kNames[code - 1] : "?";
}

// Holds its own copies of the values, because the lists are used after the engine context they
// came from is closed.
struct SEngineFont {
  std::string face;
  int height, width, type;
};

int CollectFont(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType, void* context) {
  // Returning 1 asks the enumeration to go on, following the GDI callback convention, so an entry
  // without data does not end the list.
  if (!font || !context) return 1;
  // One element more than the face field and zeroed, so a name that fills all of LF_FACESIZE is
  // still terminated.
  WCHAR face[LF_FACESIZE + 1] = {};
  for (int i = 0; i < LF_FACESIZE && font->elfLogFont.lfFaceName[i]; ++i) face[i] = font->elfLogFont.lfFaceName[i];
  static_cast<std::vector<SEngineFont>*>(context)->push_back(
      {Utf8(CStringW(face)), metrics ? static_cast<int>(metrics->tmHeight) : 0,
       metrics ? static_cast<int>(metrics->tmAveCharWidth) : 0, fontType});
  return 1;
}

// The fonts the engine reports, asked on a context of their own (families first, then the sizes
// of each raster face).
std::vector<SEngineFont> EngineFonts(CDevVX& dev) {
  std::vector<SEngineFont> fonts;
  std::vector<BYTE> engineDevMode = dev.MakeEngineDevMode();
  SEngineDeviceInfo info;
  const HENGINECTX handle = dev.OpenEngineContext(engineDevMode.data(), info, u"LPT1");
  // Without a context the list is empty, and the report shows 0 engine fonts.
  if (!handle) return fonts;
  dev.pEngine->EnumFontsW(handle, nullptr, &CollectFont, &fonts);
  std::vector<SEngineFont> families;
  // Moves the families aside and leaves fonts empty, so it can be refilled with the final rows
  // while the families are walked.
  families.swap(fonts);
  for (const SEngineFont& f : families) {
    // A scalable face has no fixed sizes to list, so its family entry is the final row. A raster
    // face is asked for again by name and gives one row per size.
    if (!(f.type & RASTER_FONTTYPE)) {
      fonts.push_back(f);
      continue;
    }
    std::vector<SEngineFont> sizes;
    dev.pEngine->EnumFontsW(handle, CStringW::FromUtf8(f.face), &CollectFont, &sizes);
    // A raster face that reports no sizes keeps its family entry instead of vanishing from the
    // report.
    if (sizes.empty()) sizes.push_back(f);
    fonts.insert(fonts.end(), sizes.begin(), sizes.end());
  }
  // The context stays open until the last per-face query is done; the only earlier return is the
  // one where it never opened.
  dev.CloseEngineContext(handle);
  return fonts;
}

const char* FontKindName(int kind) {
  switch (kind) {
    case kFontKindResident: return "resident";
    case kFontKindCartridge: return "cartridge";
    case kFontKindSoft: return "soft font";
    case kFontKindBarcode: return "barcode font";
    default: return "?";
  }
}

// The font database as text items name its fonts: index, face, height, width, ascent, kind,
// and "scalable" or the allowed magnifications.
void PrintDeviceFonts(std::string& out, CDev& dev) {
  // The build has to come before the pointer is read, and it works on the device itself, so
  // describing a device can change its state.
  if (!dev.BuildFontDatabase() || !dev.pFontDatabase) {
    QvAppendFormat(out, "Device fonts: the font database cannot be built\n");
    return;
  }
  const CFontDatabase& db = *dev.pFontDatabase;
  QvAppendFormat(out, "Device fonts: %d\n", static_cast<int>(db.GetSize()));
  for (int i = 0; i < static_cast<int>(db.GetSize()); ++i) {
    const SFontDat* f = db.FontAt(i);
    // An empty slot is skipped but still counted in the total above, and the numbers of later
    // fonts stay their database indexes.
    if (!f) continue;
    std::u16string face;
    for (int c = 0; c < LF_FACESIZE && f->lf.lfFaceName[c]; ++c) face += f->lf.lfFaceName[c];
    std::string size;
    if (f->bScaleable) {
      size = "scalable";
    } else {
      // Gives text such as "magnifications 1x1 2x2"; without a list only the word itself remains.
      size = "magnifications";
      for (int m = 0; f->pMagnifications && m < f->nMagnifications; ++m)
        size += " " + std::to_string(f->pMagnifications[m].cx) + "x" + std::to_string(f->pMagnifications[m].cy);
    }
    QvAppendFormat(out, "  %2d %s, height %d, width %d, ascent %d, %s, %s%s\n", i, Utf8(face).c_str(),
                static_cast<int>(f->lf.lfHeight), static_cast<int>(f->lf.lfWidth), f->Ascent, FontKindName(f->nKind),
                size.c_str(),
                (f->lf.lfPitchAndFamily & 2) ? ", proportional" : "");
  }
}

}  // namespace

std::string DescribeDevice(const CStringW& printerName, CDevVX& dev) {
  std::string out;
  // The model and the engine are used without a null check from here on, so the device must have
  // both set before the call.
  const SModelDescriptor& m = *dev.pModel;
  QvAppendFormat(out, "Printer: %s\n", Utf8(printerName).c_str());
  QvAppendFormat(out, "Family: %s\n", Utf8(dev.strFamily).c_str());
  QvAppendFormat(out, "Model: %s\n", Utf8(dev.strModel).c_str());
  QvAppendFormat(out, "Model file: %s\n", Utf8(dev.strModelFile).c_str());
  if (dynamic_cast<CLumoraDummytDriverEngine*>(dev.pEngine)) {
    QvAppendFormat(out, "Engine: none could be loaded; the stand-in engine answers and jobs print nothing\n");
  } else {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(dev.pEngine->GetModule(), path, MAX_PATH);
    std::string version;
    // Each half of the version packs two 16-bit numbers: a dwFileVersionMS of 0x00020005 prints as
    // "2.5". Without version data the path stands alone.
    if (const VS_FIXEDFILEINFO* v = dev.pEngine->GetVersionInfo()) {
      char text[64];
      std::snprintf(text, sizeof(text), ", version %u.%u.%u.%u", v->dwFileVersionMS >> 16, v->dwFileVersionMS & 0xFFFF,
                    v->dwFileVersionLS >> 16, v->dwFileVersionLS & 0xFFFF);
      version = text;
    }
    QvAppendFormat(out, "Engine: %s%s\n", Utf8(CStringW(path)).c_str(), version.c_str());
  }
  QvAppendFormat(out, "Resolution: %d x %d dpi\n", dev.Resolution.nDotsX, dev.Resolution.nDotsY);
  QvAppendFormat(out, "Paper width: %s to %s, default %s\n", Mm(m.nMinPaperWidth).c_str(), Mm(m.nMaxPaperWidth).c_str(),
              Mm(m.nDefPaperWidth).c_str());
  QvAppendFormat(out, "Paper length: %s to %s, default %s\n", Mm(m.nMinPaperLength).c_str(), Mm(m.nMaxPaperLength).c_str(),
              Mm(m.nDefPaperLength).c_str());
  // The line is put together in pieces: codes 1 and 2 with default 1 read "Paper support: 1
  // LABELGAP, 2 CONTINUOUS; default 1".
  QvAppendFormat(out, "Paper support:");
  if (m.PaperSupports.nCount == 0) QvAppendFormat(out, " none reported");
  for (int i = 0; i < m.PaperSupports.nCount; ++i)
    QvAppendFormat(out, "%s %d %s", i ? "," : "", m.PaperSupports.pList[i], PaperSupportName(m.PaperSupports.pList[i]));
  QvAppendFormat(out, "; default %d\n", m.PaperSupports.nDefault);
  QvAppendFormat(out, "Engine device mode: %d bytes\n", dev.nEngineDevModeSize);
  QvAppendFormat(out, "Capability words:");
  for (unsigned index = 0; index < 4; ++index) QvAppendFormat(out, " 0/%u=0x%08X", index, static_cast<unsigned>(dev.GetEngineCaps(0, index)));
  for (unsigned index = 0; index < 6; ++index) QvAppendFormat(out, " 5/%u=0x%08X", index, static_cast<unsigned>(dev.GetEngineCaps(5, index)));
  QvAppendFormat(out, "\n");
  QvAppendFormat(out, "Engine text: %s\n", Utf8(dev.GetEngineInfoText()).c_str());
  // The pages of the two sheets, in the order the sheets show them.
  for (const int printerSheet : {1, 0}) {
    QvAppendFormat(out, "%s sheet pages:", printerSheet ? "Printer" : "Document");
    SPropPageInfo* page = nullptr;
    // The number of pages is not known beforehand; the loop runs until the device refuses an index
    // or gives no page.
    for (int i = 0; dev.GetPageInfo(i, printerSheet, !printerSheet, &page) && page; ++i)
      QvAppendFormat(out, " %d", page->nPageId);
    QvAppendFormat(out, "\n");
  }

  int offered = 0;
  // Slot 0 of the barcode table is left out here and in the listing below, so the count agrees
  // with the rows. A model without a table counts 0.
  for (int t = 1; t < kBarcodeTypeCount; ++t) offered += m.pBarcodeDefs && m.pBarcodeDefs[t] ? 1 : 0;
  QvAppendFormat(out, "Barcode types: %d\n", offered);
  for (int t = 1; t < kBarcodeTypeCount; ++t)
    if (m.pBarcodeDefs && m.pBarcodeDefs[t]) QvAppendFormat(out, "  %2d %s\n", t, Utf8(dev.GetRecordedBarcodeName(t)).c_str());

  // Collected before anything is printed, because the line with the count comes ahead of the rows.
  const std::vector<SEngineFont> fonts = EngineFonts(dev);
  QvAppendFormat(out, "Engine fonts: %zu\n", fonts.size());
  for (const SEngineFont& f : fonts)
    QvAppendFormat(out, "  %s, %s, height %d, width %d\n", f.face.c_str(), (f.type & RASTER_FONTTYPE) ? "raster" : "scalable",
                f.height, f.width);

  PrintDeviceFonts(out, dev);
  return out;
}


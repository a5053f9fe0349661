// The per-type barcode rules of the device: the model's definitions, the type families (fixed
// ratio, EAN/UPC, digits only, two-dimensional ...), fixed data lengths, add-on digits, the
// symbol width formula, the type list and names, and the barcode-font dialog's fields.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "abi/BarcodeData.h"
#include "driver/Dev.h"
#include "resources/ResourceIds.h"

namespace {

// Answers what a barcode type number means, from three sources: the model's definition table, type
// ranges fixed in the code, and the barcodedata helpers. GetBarcodeDefinition and
// IsBarcodePrintable decide whether OutputBarcode may print a record, and GetBarcodeWidth then
// gives the length of its bars in dots. The dialog functions reuse the same type families to
// choose their fields. Nothing here is kept between calls; only the model's table is read.
constexpr int kFirstType = 1;
constexpr int kLastType = 73;

bool InRange(int type, int first, int last) { return type >= first && type <= last; }

int Saturate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

int CDev::CopyBarcodeDefinition(int type, SBarcodeRec& out) { return GetBarcodeDefinition(type, out); }

// A null buffer asks for the count alone; otherwise the buffer needs one byte per count, with type
// 1 in byte 0.
int CDev::GetBarcodeAvailability(BYTE* out) {
  const int count = std::max(0, pModel->nBarcodeDefs);
  for (int type = 1; out && type <= count; ++type) {
    SBarcodeRec def;
    GetBarcodeDefinition(type, def);
    out[type - 1] = def.bSkip;
  }
  return count;
}

// The result is 1 even for an absent type, so callers must look at bSkip: the 1 set there fails
// IsBarcodePrintable, which wants 2.
int CDev::GetBarcodeDefinition(int type, SBarcodeRec& out) {
  std::memset(&out, 0, sizeof(out));
  if (type > 0 && type < pModel->nBarcodeDefs && pModel->pBarcodeDefs && pModel->pBarcodeDefs[type]) {
    std::memcpy(&out, pModel->pBarcodeDefs[type], sizeof(out));
  } else {
    out.bSkip = 1;  // byte 0 of an absent definition
  }
  return 1;
}

// bSkip reads differently in the two records: 2 marks a printable definition, while a job's record
// prints with 0. A module that rounds to 0 dots is refused too: 4 tenths become (4 + 5) / 10 = 0.
int CDev::IsBarcodePrintable(const SBarcodeRec& record, const SBarcodeRec& definition) {
  return definition.bSkip == 2 && record.bNarrow != 0 && record.bWide != 0 ? 1 : 0;
}

int CDev::GetBarcodeWidth(int type, const SBarcodeJob& record, const SBarcodeExtra* extra) {
  if (!InRange(type, kFirstType, kLastType)) return 1;
  const int64_t n = record.Rec.bNarrow;
  // The ratio times ten; a narrow module of 0 has none (and such a record is never printed).
  const int64_t r = n != 0 ? (static_cast<int64_t>(record.Rec.bWide) * 10) / n : 0;
  const int64_t L = record.Rec.nDataLength;
  const bool block = extra && extra->bHas24;
  // The block's count of symbol characters replaces the data length in the formulas that test for
  // it.
  const int64_t c = block ? GetBlockInt(extra->Block24, kBlock24SymbolChars) : 0;
  // The symbol as the printer draws it, where its width is known: a turned barcode is placed
  // from its far end. A record without data (a barcode font's sample) measures its length in 0s.
  if (!block && n != 0) {
    // The cap bounds the allocation; the formulas below still use the full L.
    const std::string sample(static_cast<size_t>(std::min<int64_t>(L, 4096)), '0');
    const std::string data =
        record.pData ? barcodedata::PrinterData(type, barcodedata::UnframedData(type, RecordData(record))) : sample;
    // A negative width means unknown and falls through to the formulas.
    if (const int exact = barcodedata::SymbolWidth(type, static_cast<int>(n), record.Rec.bWide, data); exact >= 0)
      return exact;
  }
  int64_t w = 1;
  switch (type) {
    // r is in tenths, so the sum is too, and the 5 rounds it. With L 3, narrow 2 and wide 5, r is
    // 25 and the width (560 * 2 + 5) / 10 = 112.
    case 1: w = ((L * (2 * r + 70) + 4 * r + 60 + (L + 1) * 10) * n + 5) / 10; break;
    case 2:
    // Characters go in pairs, an odd one taking a whole pair: L 5 counts as 3.
    case 64: w = (((L + 1) / 2) * (4 * r * n + 60 * n) + r * n + 60 * n + 5) / 10; break;
    case 4: w = (L * (60 * n + 3 * n * r) + (L + 1) * 10 * n + 5) / 10; break;
    case 7:
      w = block ? (c * (60 * n + 3 * n * r) + (c + 1) * 10 * n + 5) / 10
                : (L * (60 * n + 3 * n * r) + (L + 1) * 10 * n + 5) / 10;
      break;
    // The block's count gets no characters added: c 7 and L 5 both give 64 modules.
    case 8: w = block ? n * (9 * c + 1) : n * ((L + 2) * 9 + 1); break;
    case 9: case 10: case 11: case 36: case 37: case 38: case 47: case 48:
      w = block ? n * (11 * c + 13) : n * ((L + 1) * 11 + 13);
      break;
    case 19: w = (L * n * 1462) / 100; break;
    case 20: w = 67 * n; break;
    case 23: case 26: w = 95 * n; break;
    case 29: w = 51 * n; break;
    case 32: w = 47 * n; break;
    case 33: w = 20 * n; break;
    case 21: case 22: case 24: case 25: case 27: case 28: case 30: case 31: {
      const int base = type <= 22 ? 20 : type <= 25 ? 23 : type <= 28 ? 26 : 29;
      const int addOn = GetAddOnDigits(type) == 2 ? 33 : 32;
      // Main symbol, gap of nine modules and add-on are measured separately. By the formulas, type
      // 24 with two add-on digits and n 2 gives 190 + 18 + 40 = 248.
      w = static_cast<int64_t>(GetBarcodeWidth(base, record, extra)) + 9 * n + GetBarcodeWidth(addOn, record, extra);
      break;
    }
    case 35: w = block ? (c * 4 + 16) * (n + n * r / 10) + n : (L * 4 + 16) * (n + n * r / 10) + n; break;
    case 42: w = (L * n * 1088) / 100; break;
    case 46: w = (L * n * 1262) / 100; break;
    // The pair formula of type 2 with seven pairs, whatever the data length.
    case 49: w = (7 * (4 * r * n + 60 * n) + r * n + 60 * n + 5) / 10; break;
    case 67: w = (L * n * 1066) / 100; break;
    case 69: w = (L * n * 738) / 100; break;
    case 70: w = (L * n * 569) / 100; break;
    case 68: case 71: case 72: case 73: w = 10; break;
    default: w = 1; break;
  }
  // The sums run in 64 bits because a block's count can be huge; the result is held at the ends of
  // int rather than wrapped.
  return Saturate(w);
}

// For these types OutputBarcodeFontText ignores the entry's ratio and makes the wide module twice
// the narrow one.
int CDev::IsFixedRatioBarcode(int type) {
  return InRange(type, 8, 11) || InRange(type, 20, 33) || InRange(type, 36, 39) || type == 47 || type == 48 ||
                 type == 63 || InRange(type, 67, 73)
             ? 1
             : 0;
}

int CDev::IsEanUpcBarcode(int type) { return InRange(type, 20, 33) ? 1 : 0; }

int CDev::IsCodeSubsetBarcode(int type) { return InRange(type, 9, 11) || InRange(type, 36, 38) || type == 51 || type == 52 ? 1 : 0; }

int CDev::IsDigitsOnlyBarcode(int type) { return barcodedata::IsDigitsOnly(type) ? 1 : 0; }

int CDev::IsCapitalsOnlyBarcode(int type) { return barcodedata::IsCapitalsOnly(type) ? 1 : 0; }

int CDev::GetBarcodeDataLength(int type, BOOL withCheck) {
  const int length = barcodedata::FixedLength(type);
  return withCheck && barcodedata::TakesCheckCharacter(type) ? length + 1 : length;
}

int CDev::MayHaveDescenders(int type) { return !IsDigitsOnlyBarcode(type) && !IsCapitalsOnlyBarcode(type) ? 1 : 0; }

int CDev::IsEanUpcBarcodeAlt(int type) { return IsEanUpcBarcode(type); }

int CDev::GetAddOnDigits(int type) { return barcodedata::AddOnDigits(type); }

int CDev::IsTwoDimensionalBarcode(int type) { return barcodedata::IsTwoDimensional(type) ? 1 : 0; }

int CDev::IsFullEanUpcBarcode(int type) { return type == 23 || type == 26 || type == 29 ? 1 : 0; }

// n counts from 0 over the defined types only: with 1, 4 and 7 defined, n 1 gives 4 and n 3
// returns 0, which ends an enumeration. bSkip is not looked at, so a listed type need not be
// printable.
int CDev::GetBarcodeType(int n, int* type) {
  if (n < 0) return 0;
  int seen = 0;
  for (int t = 1; t < pModel->nBarcodeDefs; ++t) {
    if (!pModel->pBarcodeDefs || !pModel->pBarcodeDefs[t]) continue;
    if (seen++ == n) {
      if (type) *type = t;
      return 1;
    }
  }
  return 0;
}

int CDev::EnumBarcodeTypes(int n, int* type) { return GetBarcodeType(n, type); }

void CDev::GetBarcodeTypeName(int type, CStringW& name) {
  // A type outside both ranges leaves the name empty instead of the caller's old text.
  name.Empty();
  if (InRange(type, 1, 66))
    name.LoadString(static_cast<UINT>(IDS_BARCODE_TYPE_NAMES + type - 1));
  else if (InRange(type, 67, 73))
    name.LoadString(static_cast<UINT>(IDS_BARCODE_TYPE_NAMES_67 + type - 67));
}

int IsBarcodeControlShown(CDev& dev, int type, int id) {
  const bool twoD = dev.IsTwoDimensionalBarcode(type) != 0;
  switch (id) {
    case IDC_BARCODE_NARROW: return 1;
    case IDC_BARCODE_RATIO: return !twoD && !dev.IsFixedRatioBarcode(type) && type != 61 ? 1 : 0;
    // Type 54 keeps its height field whatever the first test says.
    case IDC_BARCODE_HEIGHT: return (!twoD && type != 61) || type == 54 ? 1 : 0;
    case IDC_BARCODE_HUMAN_READABLE: return !twoD && type != 61 ? 1 : 0;
    case IDC_QR_MODEL:
    case IDC_QR_MAGNIFICATION:
    case IDC_QR_CORRECTION: return type == 54 ? 1 : 0;
    case IDC_PDF_COMPACTION:
    case IDC_PDF_SECURITY:
    case IDC_PDF_TRUNCATED:
    case IDC_PDF_COLUMNS:
    case IDC_PDF_ROWS:
    case IDC_PDF_ROW_HEIGHT: return type == 62 ? 1 : 0;
    // A new dialog field needs a case above, or EnableBarcodeControls hides it.
    default: return 0;
  }
}

void CDev::EnableBarcodeControls(const SPrnBarcodeFont* entry, int id, HWND control, HWND label) {
  if (!entry) return;
  // The control and its label are shown and enabled, or hidden and disabled, together.
  const BOOL shown = IsBarcodeControlShown(*this, entry->nType, id) ? TRUE : FALSE;
  for (HWND window : {control, label}) {
    if (!window) continue;
    EnableWindow(window, shown);
    ShowWindow(window, shown ? SW_SHOW : SW_HIDE);
  }
}

// A nonzero answer makes OutputBarcode refuse a barcode that does not lie whole on the printable
// area.
int CDev::ClipBarcodes() { return 1; }

int CDev::AdjustBarcodeFont(SPrnBarcodeFont&) { return 0; }

// Symbology table and barcode fields of the ZPL engine.
#include "modules/zpl/ZplSymbologies.h"

#include <algorithm>
#include <cstring>

#include "modules/zpl/ZplFonts.h"
#include "modules/zpl/ZplText.h"

namespace {

using S = EZplSymbol;
// Letters differ by case: 'A' is Code 93 and 'a' is UPC-E + 2. For the check digit and the
// readable text, 0 means never, 1 when the code asks for it and 2 always. The order of the rows is
// the order that At counts in.
const SZplSymbology kSymbologies[] = {
    {u'1', S::Code11, u"Code 11", false, false, 2, 1, false},
    {u'2', S::Interleaved2of5, u"Interleaved 2 of 5", false, true, 1, 1, false},
    {u'3', S::Code39, u"Code 39", false, true, 1, 1, false},
    {u'8', S::Ean8, u"EAN-8", false, false, 2, 1, false},
    {u'9', S::UpcE, u"UPC-E", false, false, 2, 1, false},
    {u'A', S::Code93, u"Code 93", false, false, 2, 1, false},
    {u'C', S::Code128, u"Code 128", false, false, 2, 1, false},
    {u'E', S::Ean13, u"EAN-13", false, false, 2, 1, false},
    {u'I', S::Industrial2of5, u"Industrial 2 of 5", false, true, 0, 1, false},
    {u'K', S::Codabar, u"Codabar", false, true, 0, 1, false},
    {u'L', S::Logmars, u"LOGMARS", false, true, 2, 2, false},
    {u'M', S::Msi, u"MSI", false, true, 1, 1, false},
    {u'P', S::Plessey, u"Plessey", false, true, 1, 1, false},
    {u'U', S::UpcA, u"UPC-A", false, false, 2, 1, false},
    {u'y', S::Itf14, u"ITF-14", false, true, 2, 1, false},
    {u'e', S::Ean8Add2, u"EAN-8 + 2", false, false, 2, 1, false},
    {u'f', S::Ean8Add5, u"EAN-8 + 5", false, false, 2, 1, false},
    {u'g', S::Ean13Add2, u"EAN-13 + 2", false, false, 2, 1, false},
    {u'h', S::Ean13Add5, u"EAN-13 + 5", false, false, 2, 1, false},
    {u'c', S::UpcAAdd2, u"UPC-A + 2", false, false, 2, 1, false},
    {u'd', S::UpcAAdd5, u"UPC-A + 5", false, false, 2, 1, false},
    {u'a', S::UpcEAdd2, u"UPC-E + 2", false, false, 2, 1, false},
    {u'b', S::UpcEAdd5, u"UPC-E + 5", false, false, 2, 1, false},
    {u'z', S::Qr, u"QR Code", true, false, 0, 0, false},
    {u'{', S::Pdf417, u"PDF417", true, false, 0, 0, false},
    {u'6', S::DataMatrix, u"Data Matrix", true, false, 0, 0, false},
    {u'|', S::DataBar, u"GS1 DataBar", false, false, 2, 0, true},
};

const char* YesNo(bool v) { return v ? "Y" : "N"; }

// The vector (x, y) turned by a quadrant, counter-clockwise as the page sees it.
POINT Turn(long x, long y, int q) {
  // The mask brings any quadrant into 0 to 3. With y growing downward, one quadrant turns (10, 0),
  // pointing right, into (0, -10), pointing up.
  switch (q & 3) {
    case 1: return POINT{static_cast<LONG>(y), static_cast<LONG>(-x)};
    case 2: return POINT{static_cast<LONG>(-x), static_cast<LONG>(-y)};
    case 3: return POINT{static_cast<LONG>(-y), static_cast<LONG>(x)};
    default: return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
  }
}

std::string Origin(const char* cmd, long long x, long long y) {
  // Positions are held within 0 to 32000, so a field that would start off the label is moved to
  // its edge. The wide parameters let callers add offsets without overflow before the limit
  // applies.
  return std::string(cmd) + CZplText::Pair(std::clamp<long long>(x, 0, 32000), std::clamp<long long>(y, 0, 32000));
}

// Sub-types of the driver's seven RSS14 types to the command language's symbology numbers, and
// the segments per row (22 for a single row).
void DataBarType(int subType, int& type, int& segments) {
  // Expanded and expanded stacked share type 6 and differ only in the segments per row, so both
  // results are needed. An unknown sub-type is printed as omnidirectional.
  segments = 22;
  switch (subType) {
    case 2: type = 3; break;   // stacked
    case 3: type = 4; break;   // stacked omnidirectional
    case 4: type = 5; break;   // limited
    case 5: type = 6; break;   // expanded
    case 6: type = 2; break;   // truncated
    case 7: type = 6; segments = 4; break;  // expanded stacked
    default: type = 1; break;  // omnidirectional
  }
}

}  // namespace

int CZplSymbologies::Count() { return static_cast<int>(sizeof(kSymbologies) / sizeof(kSymbologies[0])); }
// An index out of range gives the nearest end of the table, so -1 gives Code 11.
const SZplSymbology& CZplSymbologies::At(int index) { return kSymbologies[std::clamp(index, 0, Count() - 1)]; }

const SZplSymbology* CZplSymbologies::Find(WORD letter) {
  for (const SZplSymbology& s : kSymbologies)
    if (s.wLetter == letter) return &s;
  return nullptr;
}

void CZplSymbologies::Describe(const SZplSymbology& s, SEngineCodeInfo& r) {
  std::memset(&r, 0, sizeof(r));
  r.wLetter = s.wLetter;
  r.bSelect = 1;
  r.bHumanReadable = s.nHuman != 0 ? 1 : 0;
  // Only a fixed check digit is reported as on; an optional one starts off, while readable text
  // starts on wherever the symbol can have it.
  r.bCheck = s.nCheck == 2 ? 1 : 0;
  r.bOne40 = 1;
  size_t i = 0;
  // At most 31 characters are copied, so the closing zero lands at index 31 at the latest.
  for (; s.pszName[i] && i < 31; ++i) r.szName[i] = s.pszName[i];
  r.szName[i] = 0;
}

// Metrics and Fields both take the module width from here, so that what is measured and what is
// printed agree.
int CZplSymbologies::Narrow(const SEngineCodeInfo& code) { return std::clamp(code.nNarrow, 1, 10); }

void CZplSymbologies::Metrics(const SZplSymbology& s, const SEngineCodeInfo& code, SEngineCodeMetrics& out) {
  std::memset(&out, 0, sizeof(out));
  out.nNarrow = Narrow(code);
  out.bRatio = static_cast<BYTE>(s.bVariableRatio ? std::clamp<int>(code.bRatio, 20, 30) : 20);
  // The same rule as in Fields, for the check digit and the readable text alike; a change to one
  // must be made in the other.
  out.bCheck = static_cast<BYTE>(s.nCheck == 2 || (s.nCheck == 1 && code.bCheck) ? 1 : 0);
  out.bHumanReadable = static_cast<BYTE>(s.nHuman == 2 || (s.nHuman == 1 && code.bHumanReadable) ? 1 : 0);
}

bool CZplSymbologies::TakesSerial(const SZplSymbology& s) {
  // The symbols listed are those whose branch in Fields writes its data directly and so would
  // ignore a serial field. A branch that starts or stops using fd must change sides here.
  switch (s.eSymbol) {
    case S::Ean8Add2: case S::Ean8Add5: case S::Ean13Add2: case S::Ean13Add5: case S::UpcAAdd2: case S::UpcAAdd5:
    case S::UpcEAdd2: case S::UpcEAdd5: case S::Qr: case S::Pdf417: case S::DataMatrix: case S::Codabar:
      return false;
    default:
      return true;
  }
}

std::string CZplSymbologies::Fields(const SZplSymbology& s, const SEngineCodeInfo& code, POINT p,
                                    std::string_view data, std::string_view serial) {
  // The caller's values are first brought into range, then the ^BY line, the two possible origins
  // and the data writer are prepared, and the switch joins them into the one command of the
  // symbol.
  const int n = Narrow(code);
  // The ratio is held in tenths and written as a decimal, 25 as 2.5. Symbols of a fixed ratio get
  // 3.0, which the printer does not apply to them.
  const int ratio = s.bVariableRatio ? std::clamp<int>(code.bRatio, 20, 30) : 30;
  const int h = std::clamp(code.nHeight, 1, 32000);
  const int q = CZplFonts::Quadrant(code.nRotation);
  const char o = CZplFonts::Orientation(q);
  const bool human = s.nHuman == 2 || (s.nHuman == 1 && code.bHumanReadable);
  const bool check = s.nCheck == 2 || (s.nCheck == 1 && code.bCheck);
  const std::string f = YesNo(human);
  const std::string hs = CZplText::Num(h);
  const std::string os(1, o);

  // ^BY stays in force for the fields after it, so it is written before each symbol and nothing is
  // left over from the one before.
  std::string out = "^BY" + CZplText::Num(n) + "," + CZplText::Num(ratio / 10) + "." + CZplText::Num(ratio % 10) +
                    "," + hs + "\n";
  // Linear symbols are placed by the base of their bars, so that they turn with their field.
  const POINT base = Turn(0, h, q);
  // For p = (100, 50) and a height of 80, an upright symbol has its base at (100, 130); turned by
  // one quadrant, the base vector (0, 80) becomes (80, 0) and the field starts at (180, 50).
  const std::string linear = Origin("^FT", static_cast<long long>(p.x) + base.x, static_cast<long long>(p.y) + base.y);
  const std::string topLeft = Origin("^FO", p.x, p.y);
  // The field data, or the serial field that stands for it.
  auto fd = [&](std::string_view d) { return serial.empty() ? CZplText::Field(d) : std::string(serial); };

  // Prints the main symbol and its add-on as two fields, since the add-on has a command of its
  // own, ^BS. The main symbol's width in modules is needed to place the second field.
  auto addOn = [&](const char* baseCmd, int baseModules, size_t digits, const std::string& tail) {
    std::string body(data);
    std::string extra;
    // The last digits are the add-on: 14 characters with an add-on of 2 split into 12 and 2. Data
    // no longer than the add-on goes whole into the main symbol, and no second field is written.
    if (body.size() > digits) {
      extra = body.substr(body.size() - digits);
      body.resize(body.size() - digits);
    }
    std::string r = linear + baseCmd + os + "," + hs + "," + f + ",N" + tail + CZplText::Field(body) + "\n";
    if (!extra.empty()) {
      // The add-on starts 9 modules after the main symbol, along the turned reading direction: for
      // EAN-13 at 2 dots per module that is (95 + 9) * 2 = 208 dots, upward when turned by one
      // quadrant.
      const POINT shift = Turn(static_cast<long>(baseModules + 9) * n, 0, q);
      // The add-on's bars are shorter but share the base line; the lower bound keeps a height of 1
      // from becoming 0.
      const int ah = std::max(1, h * 85 / 100);
      r += Origin("^FT", static_cast<long long>(p.x) + base.x + shift.x, static_cast<long long>(p.y) + base.y + shift.y) +
           "^BS" + os + "," + CZplText::Num(ah) + "," + f + CZplText::Field(extra) + "\n";
    }
    return r;
  };

  switch (s.eSymbol) {
    case S::Code11: out += linear + "^B1" + os + ",N," + hs + "," + f + ",N" + fd(data); break;
    case S::Interleaved2of5:
      out += linear + "^B2" + os + "," + hs + "," + f + ",N," + YesNo(check) + fd(data);
      break;
    case S::Itf14: {
      // Thirteen digits get their check digit from the printer; fourteen carry it.
      out += linear + "^B2" + os + "," + hs + "," + f + ",N," + YesNo(data.size() == 13) + fd(data);
      break;
    }
    case S::Code39: out += linear + "^B3" + os + "," + YesNo(check) + "," + hs + "," + f + ",N" + fd(data); break;
    case S::Ean8: out += linear + "^B8" + os + "," + hs + "," + f + ",N" + fd(data); break;
    // The closing Y, here and for UPC-A, has the check digit printed in the readable text.
    case S::UpcE: out += linear + "^B9" + os + "," + hs + "," + f + ",N,Y" + fd(data); break;
    case S::Code93: out += linear + "^BA" + os + "," + hs + "," + f + ",N,N" + fd(data); break;
    case S::Code128: {
      // '>' and the character after it are an invocation code to the printer: ">0" is '>'.
      std::string body;
      // "A>B" is therefore sent as "A>0B".
      for (const char c : data) body += c == '>' ? std::string(">0") : std::string(1, c);
      out += linear + "^BC" + os + "," + hs + "," + f + ",N,N,N" + fd(body);
      break;
    }
    case S::Ean13: out += linear + "^BE" + os + "," + hs + "," + f + ",N" + fd(data); break;
    case S::Industrial2of5: out += linear + "^BI" + os + "," + hs + "," + f + ",N" + fd(data); break;
    case S::Codabar: {
      // The driver wraps the data in "@<start>" and "@<stop>".
      std::string body(data);
      char start = 'A', stop = 'A';
      auto isStartStop = [](char c) { return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd'); };
      if (body.size() >= 2 && body[0] == '@' && isStartStop(body[1])) {
        // Clearing this bit turns a small letter into its capital, 'b' into 'B'.
        start = static_cast<char>(body[1] & ~0x20);
        body.erase(0, 2);
      }
      // The length is tested again because the start mark may be gone by now: "@A" alone counts as
      // a start only. "@B123@c" gives start B, data 123 and stop C; without marks both stay A.
      if (body.size() >= 2 && body[body.size() - 2] == '@' && isStartStop(body.back())) {
        stop = static_cast<char>(body.back() & ~0x20);
        body.resize(body.size() - 2);
      }
      out += linear + "^BK" + os + ",N," + hs + "," + f + ",N," + start + "," + stop + CZplText::Field(body);
      break;
    }
    case S::Logmars: out += linear + "^BL" + os + "," + hs + ",N" + fd(data); break;
    // A prints no check digit, B a single modulo 10 digit.
    case S::Msi: out += linear + "^BM" + os + "," + (check ? "B" : "A") + "," + hs + "," + f + ",N,N" + fd(data); break;
    case S::Plessey: out += linear + "^BP" + os + "," + YesNo(check) + "," + hs + "," + f + ",N" + fd(data); break;
    case S::UpcA: out += linear + "^BU" + os + "," + hs + "," + f + ",N,Y" + fd(data); break;
    // The add-on symbols return at once because addOn ends its own lines; the others get their
    // line end after the switch. 67, 95 and 51 are the widths of the main symbols in modules.
    case S::Ean8Add2: return out + addOn("^B8", 67, 2, "");
    case S::Ean8Add5: return out + addOn("^B8", 67, 5, "");
    case S::Ean13Add2: return out + addOn("^BE", 95, 2, "");
    case S::Ean13Add5: return out + addOn("^BE", 95, 5, "");
    case S::UpcAAdd2: return out + addOn("^BU", 95, 2, ",Y");
    case S::UpcAAdd5: return out + addOn("^BU", 95, 5, ",Y");
    case S::UpcEAdd2: return out + addOn("^B9", 51, 2, ",Y");
    case S::UpcEAdd5: return out + addOn("^B9", 51, 5, ",Y");
    // Written with N whatever the rotation, since ^BQ has no turned form.
    case S::Qr:
      // Error correction M, automatic input mode; the module size is the narrow module.
      out += topLeft + "^BQN,2," + CZplText::Num(n) + CZplText::Field("MA," + std::string(data));
      break;
    // Rows are three modules tall; the module width itself comes from ^BY.
    case S::Pdf417: out += topLeft + "^B7" + os + "," + CZplText::Num(3 * n) + ",0,,,N" + CZplText::Field(data); break;
    // 200 selects the ECC 200 form of the symbol.
    case S::DataMatrix: out += topLeft + "^BX" + os + "," + CZplText::Num(n) + ",200" + CZplText::Field(data); break;
    case S::DataBar: {
      int type = 1, segments = 22;
      DataBarType(code.nSubType, type, segments);
      // ^FO places the top left of the field's area whatever its turn: a turned symbol's area
      // begins at the corner of its turned box, not where its own top left turned to. The
      // symbols of a fixed run (all but the expanded ones) are that many modules long, as tall
      // as the bars.
      static const int kRunModules[] = {0, 96, 96, 50, 50, 74};
      std::string origin = topLeft;
      // The table is indexed by type, with its entry 0 as a filler. The expanded type 6 has a
      // length that depends on its data, so it keeps the plain origin.
      if (q != 0 && type >= 1 && type <= 5) {
        const long run = static_cast<long>(kRunModules[type]) * n;
        long dx = 0, dy = 0;
        // The smallest x and y of the turned corners, starting from 0 for the corner that stays
        // put. For type 1 with 2-dot modules, height 80 and one quadrant, the run is 192 dots and
        // the offset (0, -192), so p = (300, 400) gives an origin of (300, 208).
        for (const POINT c : {Turn(run, 0, q), Turn(0, h, q), Turn(run, h, q)}) dx = std::min<long>(dx, c.x), dy = std::min<long>(dy, c.y);
        origin = Origin("^FO", static_cast<long long>(p.x) + dx, static_cast<long long>(p.y) + dy);
      }
      out += origin + "^BR" + os + "," + CZplText::Num(type) + "," + CZplText::Num(n) + ",1," + hs + "," +
             CZplText::Num(segments) + fd(data);
      break;
    }
  }
  return out + "\n";
}

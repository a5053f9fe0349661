// The round trip's label descriptions: items stacked down the page, each in a band of its own so
// that none covers another, kept clear of the edges by more than the printer's print offsets.
#include "tests/support/LabelCaseGenerator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "abi/BarcodeData.h"
#include "tests/support/ZplLabelReader.h"

namespace qvtest {

namespace {

// A small, fast generator whose stream depends on nothing but its seed (std::mt19937's
// distributions differ between libraries; these do not).
class CRng {
 public:
  // The streams of neighbouring seeds share nothing: the seed is mixed before it is used.
  explicit CRng(uint64_t seed) : m_state(seed) { m_state = Next() ^ 0x2545F4914F6CDD1Dull; }
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  double Mm(double lo, double hi) { return std::round((lo + (hi - lo) * static_cast<double>(Next() % 10001) / 10000.0) * 10) / 10; }
  template <class T>
  const T& Pick(const std::vector<T>& v) { return v[static_cast<size_t>(Int(0, static_cast<int>(v.size()) - 1))]; }

 private:
  uint64_t m_state;
};

std::string Fmt(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// Three decimals, for lengths of whole dots.
std::string Fmt3(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// The length as the description writes it (Fmt's hundredths): what the driver reads, and so
// what the printed dots are worked out from (6.225 is written 6.22, whose dot is another).
double Written(double v) { return std::strtod(Fmt(v).c_str(), nullptr); }

// A JSON string of UTF-8 text.
std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The driver's barcode types as `qvprint info` lists them, with what their data is and how the
// printer language draws them.
struct SType {
  int number;
  const char* name;
  const char* symbology;
  enum EData { Digits, EvenDigits, Code39, Upper, Ascii, Hex, Gtin, Fixed } data;
  int mainDigits;   // Fixed: the digits before the check digit
  int addOn;        // 0, 2 or 5
  double modules;   // modules a character (or the whole symbol for fixed types)
  bool hasRatio;
};

const std::vector<SType>& Types() {
  static const std::vector<SType> types = {
      {1, "Industrial 2 of 5", "I", SType::Digits, 0, 0, 14, true},
      {2, "Interleaved 2 of 5", "2", SType::EvenDigits, 0, 0, 9, true},
      {4, "Code 39", "3", SType::Code39, 0, 0, 16, true},
      {8, "Code 93", "A", SType::Upper, 0, 0, 9, false},
      {9, "Code 128", "C", SType::Ascii, 0, 0, 11, false},
      {19, "MSI", "M", SType::Digits, 0, 0, 12, true},
      {20, "EAN-8", "8", SType::Fixed, 7, 0, 67, false},
      {21, "EAN-8 + 2", "8", SType::Fixed, 7, 2, 67, false},
      {22, "EAN-8 + 5", "8", SType::Fixed, 7, 5, 67, false},
      {23, "EAN-13", "E", SType::Fixed, 12, 0, 95, false},
      {24, "EAN-13 + 2", "E", SType::Fixed, 12, 2, 95, false},
      {25, "EAN-13 + 5", "E", SType::Fixed, 12, 5, 95, false},
      {26, "UPC-A", "U", SType::Fixed, 11, 0, 95, false},
      {27, "UPC-A + 2", "U", SType::Fixed, 11, 2, 95, false},
      {28, "UPC-A + 5", "U", SType::Fixed, 11, 5, 95, false},
      {29, "UPC-E", "9", SType::Fixed, 7, 0, 51, false},
      {30, "UPC-E + 2", "9", SType::Fixed, 7, 2, 51, false},
      {31, "UPC-E + 5", "9", SType::Fixed, 7, 5, 51, false},
      {34, "LOGMARS", "L", SType::Code39, 0, 0, 16, true},
      {35, "Plessey", "P", SType::Hex, 0, 0, 16, true},
      {42, "Code 11", "1", SType::Digits, 0, 0, 11, false},
      {46, "Codabar", "K", SType::Digits, 0, 0, 14, true},
      {49, "ITF-14", "2", SType::Fixed, 13, 0, 160, false},
      {53, "Data Matrix", "X", SType::Ascii, 0, 0, 0, false},
      {54, "QR Code", "Q", SType::Ascii, 0, 0, 0, false},
      {62, "PDF417", "7", SType::Ascii, 0, 0, 0, false},
      {67, "RSS14 Omnidirectional", "R", SType::Gtin, 13, 0, 96, false},
      {68, "RSS14 Omnidirectional Stacked", "R", SType::Gtin, 13, 0, 50, false},
      {69, "RSS14 Truncated", "R", SType::Gtin, 13, 0, 96, false},
      {70, "RSS14 Limited", "R", SType::Gtin, 13, 0, 74, false},
      {71, "RSS14 Stacked", "R", SType::Gtin, 13, 0, 50, false},
      {72, "RSS14 Expanded", "R", SType::Gtin, 13, 0, 200, false},
      {73, "RSS14 Expanded Stacked", "R", SType::Gtin, 13, 0, 120, false},
  };
  return types;
}

struct SPrinterDevFont {
  const char* name;
  int heightDots;  // 0: scalable
};
const SPrinterDevFont kFonts[] = {{"ZPL A", 9},  {"ZPL B", 11}, {"ZPL D", 18}, {"ZPL E", 28},
                                  {"ZPL F", 26}, {"ZPL G", 60}, {"ZPL H", 21}, {"ZPL 0", 0}};

// Builds one case: the description's items as JSON and what the labels carry.
class CCaseBuilder {
 public:
  CCaseBuilder(uint64_t seed, int index, const std::string& today)
      : rng_(CRng(seed).Next() ^ CRng(static_cast<uint64_t>(index) + 0x51ED27ull).Next()),
        extra_(CRng(seed ^ 0x5EC0DD5EEDull).Next() ^ CRng(static_cast<uint64_t>(index) + 0xE7DA11ull).Next()),
        edge_(CRng(seed ^ 0xED6EED6Eull).Next() ^ CRng(static_cast<uint64_t>(index) + 0xED6E5ull).Next()),
        fill_(CRng(seed ^ 0xF111C4A5ull).Next() ^ CRng(static_cast<uint64_t>(index) + 0xF1115ull).Next()),
        clash_(CRng(seed ^ 0xC1A54EDull).Next() ^ CRng(static_cast<uint64_t>(index) + 0xC1A5ull).Next()),
        setup_(CRng(seed ^ 0x5E7095E7ull).Next() ^ CRng(static_cast<uint64_t>(index) + 0x5E7Dull).Next()),
        today_(today) {
    c_.name = "seed " + std::to_string(seed) + " case " + std::to_string(index);
    index_ = index;
  }

  SLabelCase Build() {
    // The printer; one that prints TrueType as graphics is its twin's stand-in (below).
    std::vector<SRoundTripPrinter> printers;
    for (const SRoundTripPrinter& p : RoundTripPrinters())
      if (!p.trueTypeAsGraphics && !p.settable) printers.push_back(p);
    printer_ = printers[static_cast<size_t>(rng_.Int(0, static_cast<int>(printers.size()) - 1))];
    c_.printer = printer_.name;
    offX_ = printer_.offsetX, offY_ = printer_.offsetY;
    // The paper, as it runs through the printer; the page is turned on it for landscape.
    paperW_ = rng_.Mm(40, std::min(100.0, printer_.maxPaperWidth - 1));
    paperL_ = rng_.Mm(30, 90);
    landscape_ = rng_.Chance(25);
    pageW_ = landscape_ ? paperL_ : paperW_;
    pageH_ = landscape_ ? paperW_ : paperL_;
    copies_ = rng_.Chance(50) ? 1 : rng_.Int(2, 5);
    const bool copiesByArgument = copies_ > 1 && rng_.Chance(30);
    c_.labels = copies_;
    // Now and then the printer's settings are the case's own (on a settable printer of the
    // model, the page upright): a print width, label top and shift, print offsets and printable
    // length drawn from a stream of their own; and now and then a label larger than the printer
    // prints, which is refused whole.
    const bool ownSetup = setup_.Chance(5);
    const int oversize = setup_.Chance(3) ? setup_.Int(1, 3) : 0;
    if (ownSetup) {
      for (const SRoundTripPrinter& p : RoundTripPrinters())
        if (p.settable && p.model == printer_.model) printer_ = p;
      c_.printer = printer_.name;
      landscape_ = false;
      pageW_ = paperW_, pageH_ = paperL_;
    }
    if (oversize == 1) {
      // Wider than the printer prints, and too long to print turned.
      paperW_ = setup_.Mm(106, 130), paperL_ = setup_.Mm(110, 200);
    } else if (oversize == 2) {
      paperL_ = setup_.Mm(992, 1100);  // longer than the printer's longest label
    } else if (oversize == 3) {
      // Smaller than the model's least label: its refusal is another's to make (the draw keeps
      // the other cases as they are).
    }
    if (oversize == 1 || oversize == 2) {
      pageW_ = landscape_ ? paperL_ : paperW_;
      pageH_ = landscape_ ? paperW_ : paperL_;
    }
    c_.paperWidth = MmToDots(paperW_, printer_.dpi);
    c_.paperLength = MmToDots(paperL_, printer_.dpi);
    margin_ = 3 + std::max(std::fabs(printer_.offsetX), std::fabs(printer_.offsetY));
    stackL_ = stackT_ = margin_;
    stackR_ = pageW_ - margin_, stackB_ = pageH_ - margin_;
    if (ownSetup) DrawSetup();
    if (!landscape_) PrintableArea();
    // An item at an edge, planned before the items are stacked so that the stack leaves it room.
    std::swap(rng_, edge_);
    PlanEdgeItem();
    std::swap(rng_, edge_);
    y_ = stackT_;

    const int wanted = rng_.Int(1, 6);
    for (int k = 0; k < wanted; ++k) AddItem();
    if (items_.empty()) AddText();
    // The item kinds and options added to the generator later draw from a stream of their own,
    // after the items above, so that a case's first items stay what they were. The printer that
    // prints TrueType as graphics stands in for its twin now and then, where no text is in a
    // face of the font mapping (which does not apply then: that text would print as graphics).
    for (const SRoundTripPrinter& p : RoundTripPrinters())
      if (p.trueTypeAsGraphics && p.model == printer_.model && p.offsetX == printer_.offsetX &&
          p.offsetY == printer_.offsetY && !printer_.trueTypeDownload && !printer_.settable && !mappedFace_ && extra_.Chance(30)) {
        printer_ = p;
        c_.printer = p.name;
      }
    std::swap(rng_, extra_);
    const int more = rng_.Chance(45) ? rng_.Int(1, 2) : 0;
    for (int k = 0; k < more; ++k) AddLaterItem();
    std::swap(rng_, extra_);
    // Items at and across the label's right side and foot, from a stream of their own: inside
    // they print whole, across they are refused naming the side.
    std::swap(rng_, edge_);
    AddEdgeItem();
    std::swap(rng_, edge_);
    if (oversize == 1 || oversize == 2) Refuse("larger than");
    // A job that must fail may fail first for an item at an edge, naming that edge.
    if (c_.expectFailure && !c_.mayFailText.empty()) {
      if (!c_.failureText.empty()) c_.failureText += "|" + c_.mayFailText;
      c_.mayFailText.clear();
    }
    // Now and then a font of another kind is added under a name the label's items print in: the
    // dialog refuses it naming the clash, and the label then prints as it would without it.
    if (clash_.Chance(2)) AddClashingFont();
    // A label with no room for any item is refused: it would print blank.
    if (items_.empty()) {
      c_.expectFailure = true;
      c_.failureText = "no items";
    }

    std::string json = "{\"document\": " + Json(c_.name) + ", \"width_mm\": " + Fmt(paperW_) +
                       ", \"height_mm\": " + Fmt(paperL_);
    if (landscape_ || rng_.Chance(50)) json += std::string(", \"orientation\": ") + (landscape_ ? "\"landscape\"" : "\"portrait\"");
    if (copiesByArgument) {
      c_.arguments = {"--copies", std::to_string(copies_)};
    } else if (copies_ > 1 || rng_.Chance(50)) {
      json += ", \"copies\": " + std::to_string(copies_);
    }
    json += ", \"items\": [\n";
    for (size_t k = 0; k < items_.size(); ++k) json += "  " + items_[k] + (k + 1 < items_.size() ? ",\n" : "\n");
    json += "]}\n";
    c_.json = json;
    if (!c_.expectFailure) c_.downloads = static_cast<int>(downloadedFaces_.size());
    return c_;
  }

 private:
  // The job must fail; with one refused item its error says `part`, with more any one of them.
  void Refuse(const std::string& part) {
    c_.failureText = c_.expectFailure ? std::string() : part;
    c_.expectFailure = true;
  }
  std::string Where(const char* kind) const { return "items[" + std::to_string(items_.size()) + "] (" + kind + ")"; }

  // A band of `height` mm down the page, or false when the page is full.
  bool Band(double height, double& top) {
    if (y_ + height > stackB_) return false;
    top = y_;
    y_ += height + 1.5;
    return true;
  }
  double Left(double width) {
    const double room = stackR_ - stackL_ - width;
    return room <= 0 ? stackL_ : stackL_ + rng_.Mm(0, room);
  }

  // Expected rectangle on the printed label, from one on the page in dots: the print offsets
  // move it (the page origin: portrait (x, -y), landscape (-y, -x)), and landscape turns the
  // page onto the paper.
  void Place(SExpectedItem& e, int x, int y, int w, int h) const {
    ToLabel(x, y, w, h);
    e.x = x, e.y = y, e.w = w, e.h = h;
  }
  void ToLabel(int& x, int& y, int& w, int& h) const {
    const int ox = MmToDots(offX_, printer_.dpi), oy = MmToDots(offY_, printer_.dpi);
    if (!landscape_) {
      // The label shift and top move what prints (on an upright page only).
      x += ox - c_.setup.shift;
      y += c_.setup.top - oy;
    } else {
      x -= oy;
      y -= ox;
      const int px = x;
      x = c_.paperWidth - (y + h), y = px;
      std::swap(w, h);
    }
  }

  // Adds what the labels must carry of an item; its ink lies in the box Room gave it last (or
  // where the item says), on the printed label. A box and a level or upright line are their
  // ink.
  void Expect(SExpectedItem e) {
    if (e.kind == SExpectedItem::Box) {
      e.inkX = e.x, e.inkY = e.y, e.inkW = e.w, e.inkH = e.h, e.inkExact = true;
    } else if (e.inkW == 0) {
      int x = Dots(lastBox_.x), y = Dots(lastBox_.y), w = Dots(lastBox_.x + lastBox_.w) - x, h = Dots(lastBox_.y + lastBox_.h) - y;
      ToLabel(x, y, w, h);
      e.inkX = x, e.inkY = y, e.inkW = w, e.inkH = h;
    }
    c_.items.push_back(std::move(e));
  }

  int Dots(double mm) const { return MmToDots(mm, printer_.dpi); }

  // The printer's orientation of a text turned by `rotation` (counter-clockwise) on the page,
  // which landscape turns a quarter clockwise on the paper.
  char Orientation(int rotation) const { return "NBIR"[(rotation / 90 + (landscape_ ? 3 : 0)) % 4]; }

  // The font an item names (its JSON: a name in quotes, or an index) as `owner` names its kind.
  void Named(const std::string& jsonFont, const char* owner) {
    if (jsonFont.size() > 2 && jsonFont.front() == '"') names_.push_back({jsonFont.substr(1, jsonFont.size() - 2), owner});
  }

  // A barcode, counter or date font (not of the name's own kind) named as a font an item prints
  // in, now and then in other letter case, through the printer sheet's dialog: refused.
  void AddClashingFont() {
    if (names_.empty()) return;
    const auto& [name, owner] = clash_.Pick(names_);
    std::vector<int> kinds;  // 0 barcode, 1 counter, 2 date
    for (int k = 0; k < 3; ++k)
      if (owner != std::vector<std::string>{"a barcode font", "a counter font", "a date font"}[static_cast<size_t>(k)])
        kinds.push_back(k);
    std::string typed = name;
    if (clash_.Chance(40))
      for (char& ch : typed) ch = static_cast<char>(clash_.Chance(50) ? std::toupper(static_cast<unsigned char>(ch)) : std::tolower(static_cast<unsigned char>(ch)));
    switch (clash_.Pick(kinds)) {
      case 0: c_.pagesSteps = {"--press", "212", "--press", "103", "--set", "102=" + typed, "--set", "104=Code 128", "--ok", "--ok"}; break;
      case 1: c_.pagesSteps = {"--command", "250", "--press", "103", "--set", "102=" + typed, "--pick", "104=ZPL 0", "--set", "106=1", "--ok", "--ok"}; break;
      default: c_.pagesSteps = {"--press", "260", "--press", "102", "--set", "101=" + typed, "--ok", "--ok"}; break;
    }
    c_.pagesRefusal = typed + " is already the name of " + owner + ".";
  }

  void AddItem() {
    const int r = rng_.Int(0, 99);
    if (r < 22) AddText();
    else if (r < 48) AddBarcode();
    else if (r < 60) AddCounter();
    else if (r < 65) AddDate();
    else if (r < 72) AddField();
    else if (r < 80) AddBox();
    else if (r < 88) AddLine();
    else if (r < 92) AddPicture();
    else if (r < 96) AddBarcodeFontText();
    else AddRefused();
  }

  std::string Letters(int len) {
    std::string s;
    for (int k = 0; k < len; ++k) s += static_cast<char>('A' + rng_.Int(0, 25));
    return s;
  }

  std::string RandomText(int maxLen, bool latin1) {
    static const std::string kAscii =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -./:#()+%&*,;=?!'\"\\^~_<>[]{}|`$@";
    std::string s;
    const int len = rng_.Int(1, maxLen);
    for (int k = 0; k < len; ++k) {
      if (latin1 && rng_.Chance(10)) s += Latin1ToUtf8(std::string(1, static_cast<char>(rng_.Int(0xA1, 0xFF))));
      else s += kAscii[static_cast<size_t>(rng_.Int(0, static_cast<int>(kAscii.size()) - 1))];
    }
    // Blanks at an end are kept by the label but a run of blanks alone prints nothing.
    if (s.front() == ' ') s.front() = 'X';
    if (s.back() == ' ') s.back() = 'Y';
    // The text escape and another, CNT or DATE after it are an instruction to the driver (the
    // page's fields file, a counter, a date), which prints no text of its own.
    if (s.front() == '@' && (s.compare(1, 1, "@") == 0 || s.compare(1, 3, "CNT") == 0 || s.compare(1, 4, "DATE") == 0))
      s.front() = 'W';
    return s;
  }

  // A device font (by index or name) and a height it prints at exactly.
  std::string FontAndHeight(double& heightMm) {
    const int f = rng_.Int(0, 7);
    if (kFonts[f].heightDots == 0) {
      heightMm = rng_.Mm(2, 7);
    } else {
      int mag = rng_.Int(1, 3);
      while (mag > 1 && kFonts[f].heightDots * mag * 25.4 / 203 > 9) --mag;
      // The font's dots are those of a 203 dpi head: a 300 dpi printer scales the same fonts.
      heightMm = std::round(kFonts[f].heightDots * mag * 25.4 / 203 * 100) / 100;
    }
    return rng_.Chance(50) ? std::to_string(f) : Json(kFonts[f].name);
  }

  int Rotation() {
    static const std::vector<int> turns = {0, 90, 180, 270};
    return rng_.Chance(60) ? 0 : rng_.Pick(turns);
  }

  // Space for an item of (width x height) mm turned by `rotation`; false when it does not fit.
  bool Room(double width, double height, int rotation, double& x, double& y) {
    const bool upright = rotation == 90 || rotation == 270;
    const double w = upright ? height : width, h = upright ? width : height;
    if (edgeNow_) return EdgePlace(w, h, x, y);
    if (w > stackR_ - stackL_) return false;
    if (!Band(h, y)) return false;
    x = Left(w);
    lastBox_ = {x, y, w, h};
    // The item's corner is its box's top-left corner on the page whatever its turn.
    return true;
  }

  void AddText() {
    double h = 0;
    int kind = rng_.Int(0, 9);
    SExpectedItem e;
    e.kind = SExpectedItem::Text;
    std::string font;
    bool latin1 = true;
    // A printer that prints TrueType as graphics applies no font mapping (an edge item comes
    // after the stand-in is chosen): the mapped face is a drawn one there.
    if (kind >= 6 && kind < 8 && printer_.trueTypeAsGraphics) kind = 8;
    if (kind < 6) {
      font = FontAndHeight(h);
    } else if (kind < 8) {
      font = "\"DejaVu Sans\"";  // mapped to ZPL 0
      h = rng_.Mm(2, 7);
      mappedFace_ = true;
    } else {
      font = "\"DejaVu Serif\"";  // no device font, no mapping: graphics (or downloaded)
      h = rng_.Mm(3, 7);
      e.deviceFont = printer_.trueTypeDownload;
      if (e.deviceFont) e.downloadedHeight = Dots(h);
      latin1 = false;
    }
    // A drawn text's first letter is where its ink is looked for: letters only, none of them small.
    const std::string text = latin1 ? RandomText(12, true) : Letters(rng_.Int(2, 8));
    const int rotation = e.deviceFont ? Rotation() : 0;
    // Wide enough for the widest font's cells (and the renderer's own glyphs).
    // A text in a downloaded face is drawn by the renderer in a font of its own at the width the
    // printer is given (its glyphs are not the face's): its ink may be wider still.
    const double width = static_cast<double>(text.size()) * h * (e.downloadedHeight ? 1.4 : 1.0) + 2;
    double x = 0, y = 0;
    if (!Room(width, h * 1.3, rotation, x, y)) return;
    e.where = Where("text");
    e.perLabel = {text};
    if (!e.deviceFont) Place(e, Dots(x + h * 0.2), Dots(y + h * 0.4), Dots(h * 0.2), Dots(h * 0.2));
    if (e.deviceFont) e.orientation = Orientation(rotation);
    if (e.downloadedHeight) downloadedFaces_.insert("DejaVu Serif");
    items_.push_back("{\"kind\": \"text\", \"font\": " + font + ", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y) +
                     ", \"height_mm\": " + Fmt(h) + (rotation ? ", \"rotation\": " + std::to_string(rotation) : "") +
                     ", \"text\": " + Json(text) + "}");
    Expect(e);
    Named(font, kind < 6 ? "a font of the printer" : "a font installed on this computer");
  }

  // One to maxLen characters of the set, with no blank at either end.
  std::string Chars(const std::string& set, int maxLen) {
    std::string s;
    const int len = rng_.Int(1, maxLen);
    for (int i = 0; i < len; ++i) s += set[static_cast<size_t>(rng_.Int(0, static_cast<int>(set.size()) - 1))];
    if (s.front() == ' ') s.front() = 'Q';
    if (s.back() == ' ') s.back() = 'Z';
    return s;
  }

  std::string Digits(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>('0' + rng_.Int(0, 9));
    return s;
  }

  void AddBarcode() {
    const SType& t = rng_.Pick(Types());
    std::string data, content, addOn;
    bool refused = false;
    std::string refusal;
    switch (t.data) {
      case SType::Digits: data = Digits(rng_.Int(1, 10)); break;
      case SType::EvenDigits: data = Digits(2 * rng_.Int(1, 5)); break;
      case SType::Code39:
      case SType::Upper:
        data = Chars("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-. $/+%", 8);
        break;
      case SType::Ascii:
        data = Chars("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -./:#()+%&*,;=?!_<>", 10);
        break;
      case SType::Hex: {
        static const std::string k = "0123456789ABCDEF";
        const int len = rng_.Int(1, 8);
        for (int i = 0; i < len; ++i) data += k[static_cast<size_t>(rng_.Int(0, 15))];
        break;
      }
      case SType::Gtin:
        data = (t.number == 70 ? std::string(1, static_cast<char>('0' + rng_.Int(0, 1))) : Digits(1)) + Digits(12);
        break;
      case SType::Fixed: {
        std::string main = t.number >= 29 && t.number <= 31 ? "0" + Digits(6) : Digits(t.mainDigits);
        const std::string forCheck = t.number >= 29 && t.number <= 31 ? UpcEAsUpcA(main) : main;
        const char check = Mod10CheckDigit(forCheck);
        content = main + check;
        data = main;
        const int variant = rng_.Int(0, 9);
        if (variant < 4) {
          data += check;
        } else if (variant == 4) {
          // A wrong check digit: refused.
          data += static_cast<char>('0' + (check - '0' + rng_.Int(1, 9)) % 10);
          refused = true;
          refusal = "check digit";
        }
        if (t.addOn) {
          addOn = Digits(t.addOn);
          data += addOn;
        }
        break;
      }
    }
    if (content.empty()) content = data;
    if (t.number == 2 && data.size() % 2) content = "0" + data;
    const bool byName = rng_.Chance(50);
    const int narrowDots = rng_.Int(1, printer_.dpi > 250 ? 4 : 3);
    const double narrow = std::round(narrowDots * 25.4 / printer_.dpi * 1000) / 1000;
    const double height = rng_.Mm(5, 15);
    const bool hr = rng_.Chance(70);
    double ratio = 0;
    if (t.hasRatio && rng_.Chance(30)) ratio = rng_.Int(20, 30) / 10.0;
    const double r = ratio > 0 ? ratio : 3.0;
    double modules = 0;
    if (t.data == SType::Fixed || t.data == SType::Gtin) modules = t.modules + (t.addOn ? 9 + t.addOn * 10 : 0) + 14;
    else if (t.number == 53 || t.number == 54 || t.number == 62) modules = 60;
    else modules = (static_cast<double>(data.size()) + 4) * (t.modules + (t.hasRatio ? 3 * (r - 2) : 0)) + 20;
    // The EAN/UPC digits printed outside the bars take room before and after them.
    const barcodedata::SDigitsOutside outside = hr ? barcodedata::DigitsOutsideBars(t.number) : barcodedata::SDigitsOutside{};
    const double before = outside.nBefore * narrow, after = outside.nAfter * narrow;
    const double width = modules * narrow * 1.25 + 3 + before + after;
    const double tall = (t.number == 53 || t.number == 54 || t.number == 62) ? std::max(height, width) : height + (hr ? 4 : 0) + 1;
    int rotation = Rotation();
    double x = 0, y = 0;
    if (!Room(width, tall, rotation, x, y)) {
      rotation = 0;
      if (!Room(width, tall, 0, x, y)) return;
    }
    // The bars' corner sits past the digits on the page's left (or top) of the symbol's run:
    // those before the bars, or those after them where the symbol runs back across the page
    // (turned over) or up it (turned 90 degrees; turned 270 it runs down from its start).
    const double lead = rotation == 180 || rotation == 90 ? after : before;
    if (rotation == 90 || rotation == 270) y += lead;
    else x += lead;
    // The corner is the bars' top-left; the human-readable line runs under the bars in the
    // symbol's turn: above them on the page when turned over, left of them turned 270 degrees.
    if (hr && rotation == 180) y += 4;
    if (hr && rotation == 270) x += 4;
    SExpectedItem e;
    e.kind = SExpectedItem::Barcode;
    e.where = Where("barcode");
    e.symbology = t.symbology;
    e.orientation = Orientation(rotation);
    e.perLabel = {content};
    e.addOn = addOn;
    e.ratio = ratio;
    std::string json = "{\"kind\": \"barcode\", \"type\": " + (byName ? Json(t.name) : std::to_string(t.number)) +
                       ", \"data\": " + Json(data) + ", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y) +
                       ", \"narrow_mm\": " + Fmt(narrow) + ", \"height_mm\": " + Fmt(height);
    // The wide module now and then as a length of whole dots rather than a ratio.
    if (ratio > 0 && extra_.Chance(30)) {
      const int wideDots = static_cast<int>(std::lround(narrowDots * ratio));
      e.ratio = static_cast<double>(wideDots) / narrowDots;
      json += ", \"wide_mm\": " + Fmt3(std::round(wideDots * 25.4 / printer_.dpi * 1000) / 1000);
    } else if (ratio > 0) {
      json += ", \"ratio\": " + Fmt(ratio);
    }
    if (!hr || rng_.Chance(30)) json += std::string(", \"human_readable\": ") + (hr ? "true" : "false");
    if (rotation) json += ", \"rotation\": " + std::to_string(rotation);
    items_.push_back(json + "}");
    // RSS14 Expanded is as wide as the printer encodes its data, a two-dimensional symbol as
    // large as its data makes it: a label file cannot place them.
    if (t.number == 72 || t.number == 73) {
      refused = true;
      refusal = "RSS14 Expanded";
    } else if (t.number == 53 || t.number == 54 || t.number == 62) {
      refused = true;
      refusal = "two-dimensional";
    }
    if (refused) {
      Refuse(refusal);
    } else {
      Expect(e);
    }
  }

  // Text in a barcode font of the printer prints as that barcode: the bars are as tall as the
  // font's barcode height (the dialog's 200 %) of the text's em, 7/8 of its cell, and the
  // human-readable line goes below them.
  void AddBarcodeFontText() {
    const bool code128 = rng_.Chance(50);
    std::string data;
    static const std::string k39 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int len = rng_.Int(1, 8);
    for (int i = 0; i < len; ++i) data += k39[static_cast<size_t>(rng_.Int(0, static_cast<int>(k39.size()) - 1))];
    const double h = rng_.Mm(4, 9);
    const double bars = 2 * std::round(Dots(h) * 7.0 / 8) * 25.4 / printer_.dpi + 0.3;
    // Turned and named by index now and then (drawn from the later choices' stream).
    int rotation = extra_.Chance(25) ? extra_.Int(1, 3) * 90 : 0;
    const bool byIndex = extra_.Chance(25);
    double x = 0, y = 0;
    const double width = static_cast<double>(len + 4) * 16 * 0.375 + 8, tall = bars + 4 + 1;
    if (!Room(width, tall, rotation, x, y)) {
      if (rotation == 0 || !Room(width, tall, rotation = 0, x, y)) return;
    }
    // The human-readable line runs under the bars in the text's turn: above them on the page
    // when turned over, left of them turned 270 degrees (as a barcode item's).
    if (rotation == 180) y += 4;
    if (rotation == 270) x += 4;
    SExpectedItem e;
    e.kind = SExpectedItem::Barcode;
    e.where = Where("text");
    e.symbology = code128 ? "C" : "3";
    e.orientation = Orientation(rotation);
    e.perLabel = {data};
    const std::string font = byIndex ? std::to_string(BarcodeFontIndex() + (code128 ? 0 : 1)) : code128 ? "\"Bar128\"" : "\"Bar39\"";
    items_.push_back("{\"kind\": \"text\", \"font\": " + font + ", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y) +
                     ", \"height_mm\": " + Fmt(h) + (rotation ? ", \"rotation\": " + std::to_string(rotation) : "") +
                     ", \"text\": " + Json(data) + "}");
    Expect(e);
    Named(font, "a barcode font");
  }

  void AddCounter() {
    double h = 0;
    const std::string font = FontAndHeight(h);
    const bool driver = rng_.Chance(45);
    const int digits = rng_.Int(1, 6);
    long long top = 1;
    for (int k = 0; k < digits; ++k) top *= 10;
    const int step = rng_.Chance(75) ? rng_.Int(1, 3) : -rng_.Int(1, 3);
    const int perStep = rng_.Chance(70) ? 1 : rng_.Int(2, 3);
    const long long span = static_cast<long long>(std::abs(step)) * ((copies_ - 1) / perStep);
    // A start whose serials all fit the places, none below 0.
    if (span >= top) return;
    const long long lo = step < 0 ? span : 0, hi = step < 0 ? top - 1 : top - 1 - span;
    long long start = lo + static_cast<long long>(rng_.Next() % static_cast<uint64_t>(std::max(1LL, hi - lo + 1)));
    // Near the largest (or, falling, the smallest) start whose serials all fit their places.
    if (rng_.Chance(15)) start = step < 0 ? lo + rng_.Int(0, static_cast<int>(std::min(2LL, hi - lo))) : hi - rng_.Int(0, static_cast<int>(std::min(2LL, hi - lo)));
    // Fills: zeros, blanks, or another printable character (a page a copy, each its own number).
    static const char kOtherFills[] = "*#x-.";
    const bool zero = rng_.Chance(70), blank = !zero && rng_.Chance(60);
    std::string fill(1, zero ? '0' : blank ? ' ' : kOtherFills[rng_.Int(0, 4)]);
    // Any other character a description may hold: printable ASCII prints, anything else (a
    // control character, DEL, a letter beyond ASCII, two characters, none) is refused.
    bool fillRefused = false;
    if (!zero && !blank) fill = OtherFill(fillRefused);
    const int rotation = Rotation();
    const double width = (digits + 1) * h * 1.0 + 2;
    double x = 0, y = 0;
    if (!Room(width, h * 1.3, rotation, x, y)) return;
    // A driver counter may restart: rising past its limit with "wrap", falling below its limit.
    std::string restart;
    long long limit = 0;
    bool restarts = false;
    if (driver && step > 0 && rng_.Chance(25)) {
      limit = start + static_cast<long long>(step) * rng_.Int(0, 2);
      restart = ", \"wrap\": true, \"limit\": " + std::to_string(limit);
      restarts = true;
    } else if (driver && step < 0 && rng_.Chance(50)) {
      limit = rng_.Int(0, static_cast<int>(std::min<long long>(start - span, 1000000)));
      restart = ", \"limit\": " + std::to_string(limit);
      restarts = true;
    }
    SExpectedItem e;
    e.kind = SExpectedItem::Text;
    e.where = Where("counter");
    e.orientation = Orientation(rotation);
    long long value = start;
    for (int copy = 0; copy < copies_; ++copy) {
      if (copy > 0 && copy % perStep == 0) {
        value += step;
        if (restarts && (step > 0 ? value > limit : value < limit)) value = start;
      }
      const std::string v = std::to_string(value);
      std::string shown;
      for (size_t k = v.size(); k < static_cast<size_t>(digits); ++k) shown += fill;
      e.perLabel.push_back(shown + v);
    }
    const std::string settings = ", \"height_mm\": " + Fmt(h) + (rotation ? ", \"rotation\": " + std::to_string(rotation) : "") +
                                 ", \"start\": " + std::to_string(start) + ", \"step\": " + std::to_string(step) +
                                 ", \"labels_per_step\": " + std::to_string(perStep) + ", \"digits\": " + std::to_string(digits) +
                                 ", \"fill\": " + Json(fill);
    std::string stepping;
    if (driver) {
      stepping = ", \"stepped_by\": \"driver\", \"file\": \"rt" + std::to_string(index_) + "-" + std::to_string(items_.size()) +
                 ".ini\", \"key\": \"n\"" + restart;
    } else {
      if (rng_.Chance(50)) stepping = ", \"stepped_by\": \"printer\"";
    }
    auto place = [&](double px, double py) {
      return "{\"kind\": \"counter\", \"font\": " + font + ", \"x_mm\": " + Fmt(px) + ", \"y_mm\": " + Fmt(py) + settings +
             stepping + "}";
    };
    items_.push_back(place(x, y));
    Named(font, "a font of the printer");
    if (fillRefused) {
      Refuse("\"fill\" must be one printable ASCII character");
      return;
    }
    Expect(e);
    // A driver counter placed again on the label (a ticket and its stub: the same file and
    // key): each label carries its one value in both places.
    if (driver && rng_.Chance(25) && Room(width, h * 1.3, rotation, x, y)) {
      e.where = Where("counter");
      items_.push_back(place(x, y));
      Expect(e);
    }
  }

  // A counter's fill other than "0" and a blank, from its own stream: a printable ASCII
  // character, or (`refused`) one the description does not take.
  std::string OtherFill(bool& refused) {
    if (fill_.Chance(85)) {
      char c = static_cast<char>(fill_.Int(0x21, 0x7E));
      if (c == '0') c = '*';
      return std::string(1, c);
    }
    refused = true;
    switch (fill_.Int(0, 6)) {
      case 0: return std::string(1, static_cast<char>(fill_.Int(1, 0x1F)));
      case 1: return "\x7f";
      case 2: return std::string(1, '\0');
      case 3: return Latin1ToUtf8(std::string(1, static_cast<char>(fill_.Int(0xA0, 0xFF))));
      case 4: return "\xE2\x82\xAC";  // the euro sign
      case 5: return "ab";
      default: return "";
    }
  }

  void AddDate() {
    double h = 0;
    const std::string font = FontAndHeight(h);
    const int rotation = Rotation();
    double x = 0, y = 0;
    if (!Room(11 * h + 2, h * 1.3, rotation, x, y)) return;
    const bool known = rng_.Chance(90);
    items_.push_back("{\"kind\": \"date\", \"font\": " + font + ", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y) +
                     ", \"height_mm\": " + Fmt(h) + (rotation ? ", \"rotation\": " + std::to_string(rotation) : "") +
                     ", \"date_font\": " + (known ? "\"Stamp\"" : "\"No such date font\"") + "}");
    ExpectTextOrRefusal(known, "date font", "date", today_, rotation);
    if (!known) return;
    Named(font, "a font of the printer");
    Named("\"Stamp\"", "a date font");
  }

  void AddField() {
    const double th = rng_.Mm(2.5, 6);
    std::string text;
    static const std::string k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -./:#";
    const int len = rng_.Int(1, 10);
    for (int i = 0; i < len; ++i) text += k[static_cast<size_t>(rng_.Int(0, static_cast<int>(k.size()) - 1))];
    if (text.front() == ' ') text.front() = 'F';
    if (text.back() == ' ') text.back() = 'G';
    const double w = len * th * 1.0 + rng_.Mm(2, 10), h = th * 1.3 + rng_.Mm(0, 5);
    double x = 0, y = 0;
    if (!Room(w, h, 0, x, y)) return;
    static const std::vector<std::string> aligns = {"left", "center", "right"}, valigns = {"top", "middle", "bottom"};
    const bool scalable = rng_.Chance(70);
    mappedFace_ = mappedFace_ || !scalable;
    items_.push_back("{\"kind\": \"field\", \"font\": " + std::string(scalable ? "\"ZPL 0\"" : "\"DejaVu Sans\"") +
                     ", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y) + ", \"width_mm\": " + Fmt(w) +
                     ", \"height_mm\": " + Fmt(h) + ", \"text_height_mm\": " + Fmt(th) + ", \"align\": " +
                     Json(rng_.Pick(aligns)) + ", \"valign\": " + Json(rng_.Pick(valigns)) + ", \"text\": " + Json(text) + "}");
    // A field prints in the printer's own fonts: a TrueType face is refused.
    ExpectTextOrRefusal(scalable, "no device font", "field", text);
  }

  // An item that prints `text` on every label, or, when it cannot print, the refusal the job
  // must fail with.
  void ExpectTextOrRefusal(bool prints, const char* refusal, const char* where, const std::string& text, int rotation = 0) {
    if (!prints) {
      Refuse(refusal);
      return;
    }
    SExpectedItem e;
    e.kind = SExpectedItem::Text;
    e.where = Where(where);
    e.perLabel = {text};
    e.orientation = Orientation(rotation);
    Expect(e);
  }

  void AddBox() {
    const double w = rng_.Mm(5, std::max(5.0, stackR_ - stackL_ - 1)), h = rng_.Mm(3, 15);
    const double t = Written(rng_.Int(1, 8) * 0.125 + 0.1);
    double x = 0, y = 0;
    if (!Room(w, h, 0, x, y)) return;
    x = Written(x), y = Written(y);
    SExpectedItem e;
    e.kind = SExpectedItem::Box;
    e.where = Where("box");
    e.t = Dots(t);
    Place(e, Dots(x), Dots(y), Dots(w), Dots(h));
    items_.push_back("{\"kind\": \"box\", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y) + ", \"width_mm\": " + Fmt(w) +
                     ", \"height_mm\": " + Fmt(h) + ", \"line_width_mm\": " + Fmt(t) + "}");
    Expect(e);
  }

  void AddLine() {
    const int kind = rng_.Int(0, 4);  // 0-1 level, 2-3 upright, 4 slanted
    const double t = Written(rng_.Int(1, 6) * 0.125 + 0.1);
    const double len = rng_.Mm(5, std::max(5.0, std::min(stackR_ - stackL_, stackB_ - stackT_) - 2));
    double x = 0, y = 0;
    SExpectedItem e;
    e.where = Where("line");
    std::string json;
    if (kind < 2) {
      if (!Room(len, t + 1, 0, x, y)) return;
      x = Written(x);
      const double yl = Written(y + 0.5 + t / 2), x2 = Written(x + len);
      json = "{\"kind\": \"line\", \"x1_mm\": " + Fmt(x) + ", \"y1_mm\": " + Fmt(yl) + ", \"x2_mm\": " + Fmt(x2) +
             ", \"y2_mm\": " + Fmt(yl) + ", \"width_mm\": " + Fmt(t) + "}";
      e.kind = SExpectedItem::Box;
      e.t = Dots(t);
      Place(e, Dots(x), Dots(yl) - Dots(t) / 2, Dots(x2) - Dots(x), Dots(t));
    } else if (kind < 4) {
      if (!Room(t + 1, len, 0, x, y)) return;
      y = Written(y);
      const double xl = Written(x + 0.5 + t / 2), y2 = Written(y + len);
      json = "{\"kind\": \"line\", \"x1_mm\": " + Fmt(xl) + ", \"y1_mm\": " + Fmt(y) + ", \"x2_mm\": " + Fmt(xl) +
             ", \"y2_mm\": " + Fmt(y2) + ", \"width_mm\": " + Fmt(t) + "}";
      e.kind = SExpectedItem::Box;
      e.t = Dots(t);
      Place(e, Dots(xl) - Dots(t) / 2, Dots(y), Dots(t), Dots(y2) - Dots(y));
    } else {
      const double dy = rng_.Mm(2, 10);
      if (!Room(len, dy + t + 1, 0, x, y)) return;
      json = "{\"kind\": \"line\", \"x1_mm\": " + Fmt(x + t) + ", \"y1_mm\": " + Fmt(y + t) + ", \"x2_mm\": " +
             Fmt(x + len - t) + ", \"y2_mm\": " + Fmt(y + dy) + ", \"width_mm\": " + Fmt(t) + "}";
      e.kind = SExpectedItem::Graphic;
      Place(e, Dots(x + len / 2) - 1, Dots(y + t + (dy - t) / 2) - 1, 2, 2);
    }
    items_.push_back(json);
    Expect(e);
  }

  void AddPicture() {
    const double w = rng_.Mm(5, 20);
    double x = 0, y = 0;
    if (!Room(w, w, 0, x, y)) return;
    c_.needsPicture = true;
    static const std::vector<std::string> renders = {"threshold", "dither", "halftone"};
    items_.push_back("{\"kind\": \"image\", \"file\": \"logo.png\", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y) +
                     ", \"width_mm\": " + Fmt(w) + ", \"height_mm\": " + Fmt(w) + ", \"render\": " +
                     Json(rng_.Pick(renders)) + "}");
    SExpectedItem e;
    e.kind = SExpectedItem::Graphic;
    e.where = Where("image");
    Place(e, Dots(x), Dots(y), Dots(x + w) - Dots(x), Dots(y + w) - Dots(y));
    Expect(e);
  }

  // The kinds and options added after the first generator: texts in a soft font's face, fills,
  // pictures by their other options, and barcodes and barcode-font texts by theirs.
  void AddLaterItem() {
    const int r = rng_.Int(0, 99);
    if (r < 40) AddSoftFaceText();
    else if (r < 52) AddFill();
    else if (r < 62) AddPictureByItsOptions();
    else if (r < 74) AddBarcode();
    else if (r < 86) AddBarcodeFontText();
    else AddCounterFontText();
  }

  // A text in the face of one of the printers' soft fonts. A soft font serves only a regular text
  // of its own height, and none when the document prints TrueType as graphics: such a text prints
  // in it (downloaded once, before its first text); any other text in the face prints as the face
  // does, as graphics or, where the document downloads faces, in the face downloaded at its own
  // height.
  void AddSoftFaceText() {
    const std::vector<SRoundTripSoftFont>& softs = RoundTripSoftFonts();
    const SRoundTripSoftFont& soft = rng_.Pick(softs);
    const int own = SoftFontDots(soft, printer_.dpi);
    double h = 0;
    if (rng_.Chance(60)) {
      // The soft font's height, or a dot either side of it, in hundredths of a millimetre.
      const int dots = own + rng_.Int(-1, 1);
      h = std::round(dots * 2540.0 / printer_.dpi) / 100;
      while (Dots(h) < dots) h += 0.01;
      while (Dots(h) > dots) h -= 0.01;
    } else {
      do h = rng_.Mm(2.5, 7);
      while (std::abs(Dots(h) - own) <= 1);
    }
    // By the face's name; a text of a soft font's height now and then by the soft font's index,
    // which names that device font (in its own style) whatever the document's TrueType option.
    const bool ownHeight = std::abs(Dots(h) - own) <= 1;
    const bool byIndex = ownHeight && rng_.Chance(30);
    const bool served = byIndex || (ownHeight && !soft.bold && !printer_.trueTypeAsGraphics);
    SExpectedItem e;
    e.kind = SExpectedItem::Text;
    e.deviceFont = served || printer_.trueTypeDownload;
    if (e.deviceFont) e.downloadedHeight = served ? own : Dots(h);
    // Capital letters only: a drawn text's ink is looked for at its first letter.
    const std::string text = Letters(rng_.Int(2, 8));
    // A text in the face the job downloads turned now and then (drawn from the later choices'
    // stream): the reader measures it from the font file in every turn. A soft font that serves
    // the text cannot be turned (its text is refused saying so).
    int rotation = e.deviceFont && !served && extra_.Chance(30) ? extra_.Int(1, 3) * 90 : 0;
    double x = 0, y = 0;
    const double width = static_cast<double>(text.size()) * h * (e.deviceFont ? 1.4 : 1.0) + 2;
    if (!Room(width, h * 1.3, rotation, x, y)) {
      if (rotation == 0 || !Room(width, h * 1.3, rotation = 0, x, y)) return;
    }
    e.where = Where("text");
    e.perLabel = {text};
    if (!e.deviceFont) Place(e, Dots(x + h * 0.2), Dots(y + h * 0.4), Dots(h * 0.2), Dots(h * 0.2));
    if (e.deviceFont) downloadedFaces_.insert(soft.face + (byIndex && soft.bold ? " Bold" : ""));
    if (e.deviceFont) e.orientation = Orientation(rotation);
    const int index = SoftFontIndex() + static_cast<int>(&soft - softs.data());
    items_.push_back("{\"kind\": \"text\", \"font\": " + (byIndex ? std::to_string(index) : Json(soft.face)) +
                     ", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y) + ", \"height_mm\": " + Fmt(h) +
                     (rotation ? ", \"rotation\": " + std::to_string(rotation) : "") + ", \"text\": " + Json(text) + "}");
    Expect(e);
    if (!byIndex) Named(Json(soft.face), "a soft font");
  }

  // A text in the printers' counter font: a serial the printer steps by the font's step every
  // label, its rightmost digits keeping their places, in the font's device font (scalable).
  void AddCounterFontText() {
    const SRoundTripCounterFont& lot = RoundTripCounterFont();
    const int digits = rng_.Int(1, 4);
    long long top = 1;
    for (int k = 0; k < digits; ++k) top *= 10;
    const long long span = static_cast<long long>(lot.step) * (copies_ - 1);
    if (span >= top) return;
    const long long start = static_cast<long long>(rng_.Next() % static_cast<uint64_t>(top - span));
    const std::string prefix = Letters(rng_.Int(0, 2)) + (rng_.Chance(50) ? "-" : "");
    const double h = rng_.Mm(2.5, 6);
    const int rotation = Rotation();
    auto shown = [&](long long v) {
      const std::string t = std::to_string(v);
      return prefix + std::string(static_cast<size_t>(digits) - std::min(static_cast<size_t>(digits), t.size()), '0') + t;
    };
    double x = 0, y = 0;
    if (!Room(static_cast<double>(prefix.size() + digits) * h * 1.0 + 2, h * 1.3, rotation, x, y)) return;
    SExpectedItem e;
    e.kind = SExpectedItem::Text;
    e.where = Where("text");
    e.orientation = Orientation(rotation);
    for (int copy = 0; copy < copies_; ++copy) e.perLabel.push_back(shown(start + static_cast<long long>(lot.step) * copy));
    items_.push_back("{\"kind\": \"text\", \"font\": " + Json(lot.name) + ", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y) +
                     ", \"height_mm\": " + Fmt(h) + (rotation ? ", \"rotation\": " + std::to_string(rotation) : "") +
                     ", \"text\": " + Json(e.perLabel.front()) + "}");
    Expect(e);
    Named(Json(lot.name), "a counter font");
  }

  // A black fill; now and then a white one over its right half, which leaves the left half.
  void AddFill() {
    const double w = rng_.Mm(4, std::max(4.0, std::min(40.0, stackR_ - stackL_ - 1))), h = rng_.Mm(2, 10);
    double x = 0, y = 0;
    if (!Room(w, h, 0, x, y)) return;
    const bool named = rng_.Chance(50);  // black is the default
    items_.push_back("{\"kind\": \"fill\", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y) + ", \"width_mm\": " + Fmt(w) +
                     ", \"height_mm\": " + Fmt(h) + (named ? ", \"color\": \"black\"" : "") + "}");
    SExpectedItem e;
    e.kind = SExpectedItem::Graphic;
    e.where = Where("fill");
    double inkW = w;
    // Not at an edge: there the white half would keep the ink off the side it crosses.
    if (!edgeItem_ && rng_.Chance(30)) {
      inkW = w / 2;
      items_.push_back("{\"kind\": \"fill\", \"x_mm\": " + Fmt(x + w / 2) + ", \"y_mm\": " + Fmt(y) +
                       ", \"width_mm\": " + Fmt(w / 2) + ", \"height_mm\": " + Fmt(h) + ", \"color\": \"white\"}");
    }
    Place(e, Dots(x), Dots(y), Dots(inkW), Dots(h));
    e.inkX = e.x, e.inkY = e.y, e.inkW = e.w, e.inkH = e.h, e.inkExact = true;
    Expect(e);
  }

  // The printer's settings of a case that gives its own: a print width narrower than the label,
  // a label top and shift, print offsets and a printable length shorter than the label, each now
  // and then.
  void DrawSetup() {
    SRoundTripSetup& s = c_.setup;
    const int w = c_.paperWidth;
    // (Within the head's width, which Printer Setup takes: a label too wide for it is refused.)
    if (setup_.Chance(50)) s.printWidth = std::min(w - setup_.Int(1, w / 3), MmToDots(printer_.maxPaperWidth, printer_.dpi));
    if (setup_.Chance(50)) s.top = setup_.Int(-120, 120);
    if (setup_.Chance(50)) s.shift = setup_.Int(-printer_.dpi / 3, printer_.dpi / 3);
    if (setup_.Chance(40)) s.offsetX = setup_.Mm(-3, 3), s.offsetY = setup_.Mm(-3, 3);
    if (setup_.Chance(30)) s.maxPrintable = static_cast<int>(std::lround((paperL_ - setup_.Mm(2, paperL_ / 3)) * 100));
    c_.printWidth = s.printWidth;
    // The printable length counts from where the label's format begins, which the top moves down.
    if (s.maxPrintable) c_.printLength = MmToDots(s.maxPrintable / 100.0, printer_.dpi) + std::max(0, s.top);
    offX_ = s.offsetX, offY_ = s.offsetY;
    c_.render = true;
  }

  // What the printer prints of the upright page, in the page's millimetres: the label, within
  // the print width, moved by the label shift and top and the print offsets, no longer than the
  // printable length; each side with the words a refusal names it by (two, either of which it
  // may say, where the label file's own check may refuse it first).
  void PrintableArea() {
    const int w = c_.paperWidth, l = c_.paperLength;
    const int ox = MmToDots(offX_, printer_.dpi), oy = MmToDots(offY_, printer_.dpi);
    const SRoundTripSetup& s = c_.setup;
    const int pw = s.printWidth > 0 ? s.printWidth : w;
    struct SLimit {
      int at;
      const char* name;
    };
    // In the page's dots: the label's are the page's moved by (ox, -oy).
    std::vector<SLimit> sides[4] = {
        {{0, "left side"}, {-ox, "left side"}},
        {{0, "top"}, {oy, "top"}},
        {{w, "right side"}, {w - ox, "right side"}},
        {{l, "foot"}, {l + oy, "foot"}},
    };
    if (s.shift > 0) sides[0].push_back({s.shift - ox, "the label shift|its left side"});
    if (pw + s.shift < w) sides[2].push_back({pw + s.shift - ox, pw < w ? "the print width|its right side" : "the label shift|its right side"});
    if (s.top < 0) sides[1].push_back({-s.top + oy, "the label top|its top"});
    if (s.top > 0) sides[3].push_back({l - s.top + oy, "the label top|its foot"});
    const int maxDots = s.maxPrintable ? MmToDots(s.maxPrintable / 100.0, printer_.dpi) : l;
    if (maxDots < l) sides[3].push_back({maxDots + oy, "the printable length|its foot"});
    for (int side = 0; side < 4; ++side) {
      const bool low = side < 2;
      int at = sides[side].front().at;
      for (const SLimit& m : sides[side]) at = low ? std::max(at, m.at) : std::min(at, m.at);
      std::string name;
      for (const SLimit& m : sides[side])
        if (std::abs(m.at - at) <= 2) name = name.empty() || name == m.name ? m.name : "reaches past";
      area_[side] = at * 25.4 / printer_.dpi;
      areaName_[side] = name;
    }
    stackL_ = std::max(stackL_, area_[0] + 3), stackT_ = std::max(stackT_, area_[1] + 3);
    stackR_ = std::min(stackR_, area_[2] - 3), stackB_ = std::min(stackB_, area_[3] - 3);
    areaKnown_ = true;
  }

  // An item at, across or past one side of what the printer prints of the page (PrintableArea),
  // planned before the stack: the stack leaves a strip along the top or the foot for it.
  void PlanEdgeItem() {
    if (!areaKnown_ || !rng_.Chance(20)) return;
    edgeSide_ = rng_.Int(0, 3);
    edgeKind_ = rng_.Int(0, 12);
    edgeHow_ = rng_.Int(0, 2);
    if (edgeSide_ == 1) stackT_ = std::max(stackT_, area_[1] + kEdgeStrip);
    if (edgeSide_ == 3) stackB_ = std::min(stackB_, area_[3] - kEdgeStrip);
  }

  // The place of the planned edge item of (w x h) mm on the page, `edgeRoom_` from its side
  // (less than 0: across it): along the left or right side in a band of the stack, along the top
  // or the foot in its strip.
  bool EdgePlace(double w, double h, double& x, double& y) {
    const double size = edgeSide_ == 0 || edgeSide_ == 2 ? w : h;
    const double d = edgePast_ ? -size - edgeRoom_ : edgeAcross_ > 0 ? -edgeAcross_ * size : edgeRoom_;
    if (edgeSide_ == 0 || edgeSide_ == 2) {
      x = Written(edgeSide_ == 0 ? area_[0] + d : area_[2] - w - d);
      if (edgeSide_ == 0 ? x + w > stackR_ : x < stackL_) return false;
      if (!Band(h, y)) return false;
    } else {
      if (h > kEdgeStrip - 1.5 || w > stackR_ - stackL_) return false;
      x = Written(Left(w));
      y = Written(edgeSide_ == 1 ? area_[1] + d : area_[3] - h - d);
    }
    edgeNow_ = false;
    lastBox_ = {x, y, w, h};
    return true;
  }

  // The planned edge item: a fill, a box or a picture (whose box is its ink), a level, upright or
  // slanted line, or a text (a device font, a TrueType face, a soft font's face, a barcode font,
  // the counter font), a barcode of any type with its human-readable line in any turn, a
  // counter, a date or a field, whose boxes the driver measures. Inside its side it prints whole;
  // across or past it the job is refused naming that side; where the driver's measure decides
  // (a measured item at the side), either.
  void AddEdgeItem() {
    if (edgeSide_ < 0) return;
    const bool exact = edgeKind_ <= 2, line = edgeKind_ == 3;
    const bool lowSide = edgeSide_ == 0 || edgeSide_ == 1;
    enum { kInside, kAt, kAcross } how = edgeHow_ == 0 ? kInside : edgeHow_ == 1 && !exact && !line ? kAt : kAcross;
    if (exact) edgeRoom_ = how == kInside ? rng_.Mm(0.3, 1) : -rng_.Mm(0.5, 5);
    else if (line) edgeRoom_ = how == kInside ? rng_.Mm(0.3, 1) : -rng_.Mm(2, 5);
    else if (how == kInside) edgeRoom_ = rng_.Mm(0.5, 2);
    else if (how == kAt) edgeRoom_ = lowSide ? rng_.Mm(-0.3, 0.3) : 0;
    else edgeRoom_ = lowSide ? -rng_.Mm(0.6, 4) : rng_.Mm(0.5, 3);
    // At a right side or a foot, a measured item's box (an estimate at least as large as the
    // item) reaches across the side by up to half its size; past it, the item begins beyond it.
    edgeAcross_ = how == kAt && !lowSide ? rng_.Mm(0, 50) / 100 : 0;
    edgePast_ = how == kAcross && !exact && !line && !lowSide;
    const size_t items = items_.size();
    const bool failing = c_.expectFailure;
    edgeNow_ = edgeItem_ = true;
    static void (CCaseBuilder::*const kAdd[])() = {
        &CCaseBuilder::AddFill,          &CCaseBuilder::AddBox,         &CCaseBuilder::AddPicture,
        &CCaseBuilder::AddLine,          &CCaseBuilder::AddText,        &CCaseBuilder::AddSoftFaceText,
        &CCaseBuilder::AddBarcode,       &CCaseBuilder::AddBarcode,     &CCaseBuilder::AddCounter,
        &CCaseBuilder::AddDate,          &CCaseBuilder::AddField,       &CCaseBuilder::AddBarcodeFontText,
        &CCaseBuilder::AddCounterFontText};
    (this->*kAdd[edgeKind_])();
    edgeNow_ = edgePast_ = edgeItem_ = false;
    edgeAcross_ = 0;
    if (items_.size() == items) return;  // no room for it
    // Across the label's left side or top its place is below 0, which the label file refuses
    // naming the item's place ("x_mm", "y1_mm" ...).
    std::string side = areaName_[edgeSide_];
    if (edgeSide_ < 2) side += "|_mm\" must be a number from 0";
    // A measured item's box across the left side or the top may hold no ink there (a glyph's
    // bearing, a cell's leading): the driver, which checks ink drawn as graphics, may print it
    // whole, and the ink says whether it did.
    if (how == kAcross && !exact && !line && lowSide) how = kAt;
    // Across, the job fails; the item's ink is kept for the drawing of a job that printed.
    if (how == kAcross) {
      Refuse(side);
      return;
    }
    // Refused for what it is; at or across a side it may be refused for its place first.
    if (c_.expectFailure && !failing) {
      if (how != kInside) c_.failureText += "|" + side;
      return;
    }
    c_.render = true;
    // At a side, where the job fails for another item, it may fail for this one first.
    if (how == kAt && c_.expectFailure) c_.failureText.clear();
    else if (how == kAt) c_.mayFailText = side;
  }

  // The picture at its own size (a pixel a dot), by one side (the other keeps its aspect), or
  // thresholded at a level of its own.
  void AddPictureByItsOptions() {
    const int kind = rng_.Int(0, 2);
    const int pixels = 160;  // logo.png is 160 x 160
    double w = kind == 0 ? pixels * 25.4 / printer_.dpi : rng_.Mm(5, 20);
    double x = 0, y = 0;
    if (!Room(w + 0.5, w + 0.5, 0, x, y)) return;
    c_.needsPicture = true;
    std::string json = "{\"kind\": \"image\", \"file\": \"logo.png\", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y);
    if (kind == 1) json += rng_.Chance(50) ? ", \"width_mm\": " + Fmt(w) : ", \"height_mm\": " + Fmt(w);
    if (kind == 2) json += ", \"width_mm\": " + Fmt(w) + ", \"height_mm\": " + Fmt(w);
    if (kind == 2 || rng_.Chance(30)) json += ", \"render\": \"threshold\", \"threshold\": " + std::to_string(rng_.Int(60, 200));
    items_.push_back(json + "}");
    SExpectedItem e;
    e.kind = SExpectedItem::Graphic;
    e.where = Where("image");
    const int side = kind == 0 ? pixels : Dots(x + w) - Dots(x);
    Place(e, Dots(x), Dots(y), side, side);
    Expect(e);
  }

  // Items the driver must refuse: the job fails and prints nothing.
  void AddRefused() {
    double x = 0, y = 0;
    if (!Room(20, 6, 0, x, y)) return;
    const int kind = rng_.Int(0, 5);
    const std::string at = ", \"x_mm\": " + Fmt(x) + ", \"y_mm\": " + Fmt(y);
    Refuse(kind == 0 ? "No Such Face" : kind == 5 ? "label" : "");
    switch (kind) {
      case 0:
        items_.push_back("{\"kind\": \"text\", \"font\": \"No Such Face\"" + at + ", \"height_mm\": 4, \"text\": \"Face\"}");
        break;
      case 1:
        items_.push_back("{\"kind\": \"field\", \"font\": \"No Such Face\"" + at +
                         ", \"width_mm\": 20, \"height_mm\": 6, \"text_height_mm\": 4, \"text\": \"Lot\"}");
        break;
      case 2:
        items_.push_back("{\"kind\": \"counter\", \"font\": \"No Such Face\"" + at + ", \"height_mm\": 4, \"digits\": 3}");
        break;
      case 3:
        // Small letters in Code 39 and LOGMARS, Latin-1 in Code 128.
        items_.push_back("{\"kind\": \"barcode\", \"type\": " + std::string(rng_.Chance(50) ? "4" : "34") +
                         ", \"data\": \"A" + std::string(1, static_cast<char>('a' + rng_.Int(0, 25))) + "\"" + at +
                         ", \"narrow_mm\": 0.25, \"height_mm\": 5}");
        break;
      case 4:
        items_.push_back("{\"kind\": \"barcode\", \"type\": \"Code 128\", \"data\": " + Json("A" + Latin1ToUtf8("\xE9")) + at +
                         ", \"narrow_mm\": 0.25, \"height_mm\": 5}");
        break;
      default:
        // A text reaching past the right edge of the page.
        items_.push_back("{\"kind\": \"text\", \"font\": \"ZPL 0\", \"x_mm\": " + Fmt(pageW_ - 3) + ", \"y_mm\": " + Fmt(y) +
                         ", \"height_mm\": 4, \"text\": \"Past the edge\"}");
        break;
    }
  }

  CRng rng_, extra_, edge_, fill_, clash_, setup_;
  // The strip along the top or the foot that the stack leaves an edge item (mm).
  static constexpr double kEdgeStrip = 22;
  double offX_ = 0, offY_ = 0;  // the print offsets the case prints with (mm)
  // Where the stack of items lies on the page (mm), and what the printer prints of the page
  // (left, top, right, foot) with the words its refusals name each side by.
  double stackL_ = 0, stackT_ = 0, stackR_ = 0, stackB_ = 0;
  double area_[4] = {};
  std::string areaName_[4];
  bool areaKnown_ = false;
  // The box (mm, page) Room or EdgePlace gave last: where the item placed there has its ink.
  struct SBox {
    double x = 0, y = 0, w = 0, h = 0;
  } lastBox_;
  // The edge item planned: its side, kind and placing; while edgeNow_, Room places it there.
  int edgeSide_ = -1, edgeKind_ = 0, edgeHow_ = 0;
  double edgeRoom_ = 0, edgeAcross_ = 0;
  bool edgeNow_ = false, edgePast_ = false, edgeItem_ = false;
  std::string today_;
  std::set<std::string> downloadedFaces_;
  // The font names the label's printed items name, each with what it is as the font dialogs'
  // refusal says ("a barcode font", "a font installed on this computer", ...).
  std::vector<std::pair<std::string, std::string>> names_;
  bool mappedFace_ = false;
  int index_ = 0;
  SLabelCase c_;
  SRoundTripPrinter printer_;
  double paperW_ = 0, paperL_ = 0, pageW_ = 0, pageH_ = 0, margin_ = 0, y_ = 0;
  bool landscape_ = false;
  int copies_ = 1;
  std::vector<std::string> items_;
};

}  // namespace

int MmToDots(double mm, int dpi) {
  const long long hundredths = std::llround(std::fabs(mm) * 100);
  const long long dots = (hundredths * dpi + 1270) / 2540;
  return static_cast<int>(mm < 0 ? -dots : dots);
}

const std::vector<SRoundTripPrinter>& RoundTripPrinters() {
  static const std::vector<SRoundTripPrinter> printers = {
      {"RT203", "TL203", 203, 0, 0, 104.1, false},
      {"RT300", "TL300", 300, 0, 0, 104.1, false},
      {"RT203-Shifted", "TL203", 203, 2.5, -1.5, 104.1, false},
      {"RT300-Shifted", "TL300", 300, -1.5, 2, 104.1, false},
      {"RT300-Download", "TL300", 300, 0, 0, 104.1, true},
      {"RT203-Graphics", "TL203", 203, 0, 0, 104.1, false, true},
      {"RT203-Setup", "TL203", 203, 0, 0, 104.1, false, false, true},
      {"RT300-Setup", "TL300", 300, 0, 0, 104.1, false, false, true},
  };
  return printers;
}

const std::vector<SRoundTripSoftFont>& RoundTripSoftFonts() {
  static const std::vector<SRoundTripSoftFont> fonts = {{"Liberation Sans", 12, false, 1854, 434},
                                                         {"Liberation Serif", 10, true, 1825, 443}};
  return fonts;
}

int SoftFontDots(const SRoundTripSoftFont& font, int dpi) {
  // The size is the em (in decipoints, 1/720 inch); the cell is the ascent and the descent above
  // and below the baseline, each rounded to whole dots.
  const int em = (font.points * 10 * dpi + 360) / 720;
  return (em * font.ascent + 1024) / 2048 + (em * font.descent + 1024) / 2048;
}

const SRoundTripCounterFont& RoundTripCounterFont() {
  static const SRoundTripCounterFont font = {"Lot", "ZPL 0", 3};
  return font;
}

int SoftFontIndex() { return static_cast<int>(std::size(kFonts)); }
int BarcodeFontIndex() { return SoftFontIndex() + static_cast<int>(RoundTripSoftFonts().size()); }

SLabelCase GenerateLabelCase(uint64_t seed, int index, const std::string& today) {
  return CCaseBuilder(seed, index, today).Build();
}

}  // namespace qvtest

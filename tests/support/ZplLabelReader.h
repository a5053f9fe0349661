// A reader of the printer language (ZPL II) for the tests, written from the language's command
// reference and sharing nothing with the engine module that writes it: a job's bytes become the
// labels the printer would print, each with its fields (texts, barcodes, boxes, graphics) at
// their positions, the serial fields stepped from label to label and the replicates and stored
// formats expanded as the printer does.
//
// What it reads: ^XA ^XZ, ^FO ^FT ^FS ^FD ^FV ^FH ^FN ^FR ^FX ^FB ^FW, ^A ^CF ^CI ^BY, the
// barcodes ^B1 ^B2 ^B3 ^B7 ^B8 ^B9 ^BA ^BC ^BE ^BI ^BK ^BL ^BM ^BP ^BQ ^BR ^BS ^BU ^BX, ^GB ^GD
// ^GF, ^SN ^SF, ^PQ, ^DF ^XF, ~DY ~DG ^XG, ^LH ^LS ^LT ^PW ^LL ^PO; the settings that do not change
// what a label carries (^MN ^MT ^MM ^PR ~SD ^JU ...) are passed over. A command it does not know
// is reported (Errors), so that a job using one is not read as if it were absent; so is a font
// of ^A@ that neither the job downloaded before it nor the printer holds (the printer would print
// the text in its default font).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

struct SZplField {
  enum EKind { Text, Barcode, Box, Diagonal, Graphic, Recall };
  EKind kind = Text;
  int x = 0, y = 0;        // dots on the label, ^LH, ^LS and ^LT applied
  bool baseline = false;   // ^FT (the text's baseline, a barcode's bottom left) rather than ^FO
  char orientation = 'N';  // N, R, I, B
  char font = 0;           // texts: the font letter or digit ('@' for a named font)
  std::string fontName;    // ^A@: the font's object, drive and extension filled in ("E:NAME.TTF")
  int fontHeight = 0, fontWidth = 0;
  std::string symbology;         // barcodes: the command's letters after ^B ("E", "C", "S" ...)
  std::vector<std::string> parameters;  // the barcode command's parameters
  int moduleWidth = 2;           // ^BY at the field: the narrow module and the wide-to-narrow ratio
  double ratio = 3.0;
  int width = 0, height = 0, thickness = 0;  // boxes and graphics (dots)
  bool reverse = false;
  int fieldNumber = -1;          // ^FN
  std::string data;              // the field's data as printed on this label (UTF-8)
  // Serialization: the field steps from label to label.
  bool serial = false;
};

// One printed label.
struct SZplLabel {
  int width = 0, length = 0;  // ^PW and ^LL in dots (0 when not given)
  int top = 0, shift = 0;     // ^LT and ^LS as the label prints with them
  long long quantity = 1;     // ^PQ's count of its format
  // The printer's settings the label prints with: the arguments of the last ^MN ^MT ^MM ^PR ~SD
  // ^MD ^PO the job gave (a setting no command gave is the printer's own: not listed).
  std::map<std::string, std::string> settings;
  std::vector<SZplField> fields;
  int format = 0;  // the ^XA ... ^XZ of the job it came from (0-based)
};

struct SZplJob {
  std::vector<SZplLabel> labels;
  // The objects ~DY and ~DG stored, in the order they came, drive and extension filled in
  // ("E:NAME.TTF", "R:LOGO.GRF"); an object sent twice is listed twice.
  std::vector<std::string> downloads;
  // The bytes of the TrueType files ~DY downloaded (hexadecimal or binary), by object.
  std::map<std::string, std::string> fontFiles;
  std::vector<std::string> errors;     // what could not be read
  std::string outsideFormats;          // bytes outside every ^XA ... ^XZ and download
};

// What a barcode field encodes as a scanner reads it: the check digits the printer adds or
// computes, EAN and UPC data cut to its length, a QR field's mode prefix removed.
std::string BarcodeContent(const SZplField& field);
// Latin-1 bytes as UTF-8.
std::string Latin1ToUtf8(const std::string& latin1);
// The check digit of the EAN/UPC and ITF family (weights 3 and 1 from the right).
char Mod10CheckDigit(const std::string& digits);
// The UPC-A number (11 digits, no check digit) a UPC-E number (number system and six digits)
// stands for: its check digit is that number's.
std::string UpcEAsUpcA(const std::string& e);

// Where a barcode field's ink lies on the label, worked out from the command reference alone
// (for the symbols the renderer draws otherwise or not at all, and for every turn): the bars'
// run from the symbology's modules (^BY's narrow module, its wide module the nearest whole dots
// to the ratio), their height from the command, and the human-readable line at least as tall as
// font A's cell (9 dots) on the side the command puts it; an EAN or UPC digit printed before or
// after the bars at least as wide as font A's (5 dots). ^FT places a linear symbol by the bottom
// left of its bars in the field's turn, ^FO a two-dimensional one by its top left. `known`:
// false where the reference leaves the size to the data's encoding (QR, PDF417, Data Matrix,
// RSS Expanded).
struct SZplExtent {
  bool known = false;
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom past the last dot
  // Dots the run may be longer than the box by, where the reference leaves a detail open (the
  // check characters of Code 11, Plessey's stop, Industrial 2 of 5's gaps).
  int runSlack = 0;
};
SZplExtent ZplBarcodeExtent(const SZplField& field);

// Where a text in a TrueType font the job downloaded has its ink, from the font file itself
// (its units an em, ascent and descent, each glyph's advance and box): ^A@'s height scales the
// face, and as the reference does not say whether that height is the em or the cell (ascent and
// descent), `least` is the ink at the cell's scale (the smaller) and `most` at the em's. ^FT
// places the text by the start of its baseline in its turn, ^FO by the top left of its cell.
// Not `known` for another font, a file the reader cannot read, or a character the face lacks.
struct SZplTextExtent {
  bool known = false;
  SZplExtent least, most;
};
SZplTextExtent ZplDownloadedTextExtent(const SZplField& field, const SZplJob& job);

class CZplLabelReader {
 public:
  // `onPrinter`: the objects the printer holds before the job ("E:NAME.TTF").
  explicit CZplLabelReader(std::set<std::string> onPrinter = {}) : onPrinter_(std::move(onPrinter)) {}
  SZplJob Read(const std::string& bytes);

 private:
  struct SFormat;
  void Command(const std::string& cmd, const std::string& args);
  void EndField();
  void EndFormat();
  void Fail(const std::string& what);

  // The running state, as the printer keeps it between and inside formats.
  struct SState {
    int homeX = 0, homeY = 0, shift = 0, top = 0;
    int width = 0, length = 0;
    std::map<std::string, std::string> settings;
    char defaultFont = 'A';
    int defaultFontHeight = 9, defaultFontWidth = 5;
    char fieldOrientation = 'N';
    int moduleWidth = 2;
    double ratio = 3.0;
    char hexIndicator = 0;  // ^FH in the current field
    bool utf8 = false;
  } state_;
  SZplField field_;
  bool inField_ = false, hasData_ = false;
  std::string serialStart_;  // ^SN's value or the ^FD of a ^SF field
  long long serialStep_ = 0;
  bool serialZeros_ = true;
  std::string serialMask_;
  bool inFormat_ = false, storing_ = false;
  std::string storeName_, recallName_;
  struct SSerial {
    size_t field;
    std::string start;
    long long step;
    bool zeros;
    std::string mask;
  };
  std::vector<SZplField> fields_;
  std::vector<SSerial> serials_;
  long long quantity_ = 1, replicates_ = 0;
  struct SStored {
    std::vector<SZplField> fields;
    std::vector<SSerial> serials;
  };
  std::map<std::string, SStored> stored_;
  SZplJob job_;
  int formatIndex_ = 0;
  std::set<std::string> onPrinter_, downloaded_;
};

// The first label of `format` (a job's bytes up to its first label's ^XZ) for a renderer that
// ignores ^LS and ^LT and cuts at ^PW, drawn `margin` dots right of and below where the label's
// dots lie: the label shift and top are folded into the label home as the command reference
// moves the fields by them, ^PW ^LL ^LS ^LT go, and a serial field prints its first value as plain
// data (^SN's start; ^SF's mask goes). Every dot the fields make is then on the picture, those
// the printer would not print too, so that ink past the label's edges can be seen.
std::string ZplForInkCanvas(const std::string& format, int margin);

// An object's name as the printer stores it: upper case, the drive (R: when none is given) and
// the extension (`extension` when none is given).
std::string ZplObjectName(const std::string& name, const std::string& extension);

}  // namespace qvtest

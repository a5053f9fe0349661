// Label descriptions made from a seed for the round trip through `qvprint label`, each with what
// every printed label must carry: the texts, the barcodes' content as a scanner reads it, the
// serial of each copy, the boxes and graphics where they lie; or that the job must fail with one
// error line and print nothing. Now and then a case first tries to add a barcode, counter or date
// font under a name one of its items prints in (another kind of font, a soft font, a printer font
// or an installed face), which the font dialog must refuse naming the clash. A case depends only
// on the seed and its number, so any one case of a long run can be made again alone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// A printer of the round trip's root: its model, resolution and print offsets (the label
// adjustment of its document defaults, in millimetres as the dialog takes them).
struct SRoundTripPrinter {
  std::string name;
  std::string model;  // "TL203" or "TL300"
  int dpi = 203;
  double offsetX = 0, offsetY = 0;
  double maxPaperWidth = 104.1;
  bool trueTypeDownload = false;  // the document's TrueType option: download the faces it lacks
  bool trueTypeAsGraphics = false;  // the document's "Print TrueType as graphics"
  // Its settings are the case's own (SRoundTripSetup): the runner sets them before the job.
  bool settable = false;
};

// The printer's settings a case prints with, where it gives its own: Printer Setup's print width
// (dots, 0: the label's), label top (dot rows) and label shift (dots), the label adjustment (mm)
// and the printable length (CustMaxPrintableCy, 0.01 mm; 0: the model's).
struct SRoundTripSetup {
  int printWidth = 0, top = 0, shift = 0;
  double offsetX = 0, offsetY = 0;
  int maxPrintable = 0;
  bool operator==(const SRoundTripSetup&) const = default;
};

// The printers every case may use, made by the runner with these objects: the date font
// "Stamp" (ISO dates), the barcode fonts "Bar128" (Code 128) and "Bar39" (Code 39), the font
// mapping DejaVu Sans -> ZPL 0, the soft fonts of RoundTripSoftFonts() and the counter font of
// RoundTripCounterFont().
const std::vector<SRoundTripPrinter>& RoundTripPrinters();

// A soft font as the soft-font dialog adds it: a TrueType face at a size in points, regular or
// bold; with the face's ascent and descent in its units (2048 an em), which make its cell.
struct SRoundTripSoftFont {
  std::string face;
  int points = 12;
  bool bold = false;
  int ascent = 0, descent = 0;
};
const std::vector<SRoundTripSoftFont>& RoundTripSoftFonts();
// The soft font's cell height in dots at a resolution (the dialog keeps points; the driver
// makes dots of them).
int SoftFontDots(const SRoundTripSoftFont& font, int dpi);
// The printers' counter font: a text in it is a serial the printer steps by `step` every label.
struct SRoundTripCounterFont {
  std::string name, deviceFont;
  int step = 1;
};
const SRoundTripCounterFont& RoundTripCounterFont();

// `qvprint info`'s index of the first soft font and of the barcode font "Bar128" ("Bar39" is the
// next): the printer's resident fonts come first, then its soft fonts, then its barcode fonts.
int SoftFontIndex();
int BarcodeFontIndex();

struct SExpectedItem {
  enum EKind { Text, Barcode, Graphic, Box };
  EKind kind = Text;
  std::string where;  // "items[3] (text)"
  // Text: the text of each label (one entry: the same on every label). Barcode: the main
  // symbol's content of each label.
  std::vector<std::string> perLabel;
  std::string symbology;   // barcodes: the command letters the printer draws it with ("E", "C" ...)
  std::string addOn;       // the add-on symbol's content (^BS), when the type has one
  double ratio = 0;        // the wide-to-narrow ratio asked for (0: not given)
  bool deviceFont = true;  // a text the printer prints in a font of its own (else a graphic)
  // Texts: the cell height in dots (+-1) of the font the job downloads that the text must print
  // in (^A@: a soft font, or a TrueType face downloaded); 0: any device font.
  int downloadedHeight = 0;
  // Texts in a device font: the orientation it prints in (^A's N, R, I, B); 0: not checked.
  // Barcodes: the orientation they print in, for the ink (0: upright).
  char orientation = 0;
  // Box and Graphic: the rectangle on the printed label in dots (left, top, width, height, line),
  // with the slack allowed on each side; Graphic: the ink must lie within a graphic field
  // covering the rectangle.
  int x = 0, y = 0, w = 0, h = 0, t = 0;
  // Where the label file put the item on the printed label (dots): the renderer's ink of it lies
  // in this box and only there (0 wide: not measured). `inkExact`: the ink fills the box to
  // within a dot on every side (fills, boxes, level and upright lines).
  int inkX = 0, inkY = 0, inkW = 0, inkH = 0;
  bool inkExact = false;
};

struct SLabelCase {
  std::string name;     // "seed 7 case 12" or the finding's name
  std::string printer;  // one of RoundTripPrinters()
  std::string json;     // the label description
  std::vector<std::string> arguments;  // after `qvprint label PRINTER FILE`
  bool expectFailure = false;
  std::string failureText;  // a part the error line must hold (may be empty)
  int labels = 1;           // the labels the job prints
  int paperWidth = 0, paperLength = 0;  // the label in dots, as ^LL gives it
  // The settings of a settable printer; the print width (^PW, 0: the label's) and the part of the
  // label the printer prints (dots from its top-left corner; 0: all of it).
  SRoundTripSetup setup;
  int printWidth = 0, printLength = 0;
  // The job may also fail, where the driver's measure of an item at an edge may put it past the
  // edge, with an error holding this text; when it prints, every item's ink lies on the label.
  std::string mayFailText;
  bool render = false;  // drawn by the renderer and its ink measured whatever the sample
  std::vector<SExpectedItem> items;
  // Known faults the case touches (names of the table of known faults in the runner).
  std::vector<std::string> faults;
  // Counters files written before the job into the user's counter folder (name, content); the
  // check that a named file still holds its content after the job.
  std::vector<std::pair<std::string, std::string>> counterFiles;
  bool counterFilesUnchanged = false;
  bool needsPicture = false;  // the description names "logo.png" beside it
  // The fonts the job downloads (soft fonts and TrueType faces), each once before its first
  // use; -1: not counted.
  int downloads = -1;
  // Steps of `qvprint pages PRINTER --out DIR ... --apply` run before the label (a font added
  // under a name that is taken): they fail with exit 2 saying `pagesRefusal`, and change nothing.
  std::vector<std::string> pagesSteps;
  std::string pagesRefusal;
};

// Case `index` of the run of `seed`; `today` is the date the printer's date font "Stamp" gives
// (YYYY-MM-DD).
SLabelCase GenerateLabelCase(uint64_t seed, int index, const std::string& today);

// The dots of a length in millimetres at a resolution, rounded to the nearest dot.
int MmToDots(double mm, int dpi);

}  // namespace qvtest

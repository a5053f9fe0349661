// The round trip: label descriptions made from a seed (tests/support/LabelCaseGenerator.h) and
// the cases of faults found before, each printed with `qvprint label` to a file port, and the
// port's bytes read back by the tests' own reader of the printer language
// (tests/support/ZplLabelReader.h): every label of the job carries each item's data as the
// description says, inside the label, or the job fails with one error line and prints nothing.
// A sample of the jobs, and every job with an item at an edge or printed with settings of its own,
// is also drawn by the renderer (tests/e2e/zpl-render) on a picture larger than the label: each
// item's ink must lie where the label file put it and whole on what the printer prints of the
// label (the print width, the printable length), and the barcodes read by zbarimg must read as
// the label's data.
//
//   QV_ROUNDTRIP_SEED   the seed (default 20261217)
//   QV_ROUNDTRIP_COUNT  the generated cases, shared out over the shards (default 240)
//   QV_ROUNDTRIP_CASE   only this case number (with the seed: one case made again)
//   QV_ROUNDTRIP_RENDER every how many-th case is rendered besides those that must be (default 6;
//                       0: only those)
//   QV_ROUNDTRIP_LOG    a file each case's outcome is appended to, one line a case
//   QV_ROUNDTRIP_KEEP   a folder the drawn labels are copied to (N.zpl as drawn, N.pgm)
//
// Cases of faults not mended yet are listed in kKnownFaults with the fault they show: a case
// touching one of them may fail without failing the run; one that passes fails it, so that the
// entry goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/InstalledRoot.h"
#include "tests/support/LabelCaseGenerator.h"
#include "tests/support/PgmPicture.h"
#include "tests/support/QvprintRun.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZplLabelReader.h"
#include "tests/support/ZplRenderer.h"

namespace fs = std::filesystem;

namespace {

using qvtest::SExpectedItem;
using qvtest::SLabelCase;
using qvtest::SZplField;
using qvtest::SZplJob;

// ---------------------------------------------------------------------------------------------
// Known faults: the outcomes that differ from the label today, each with the fault it shows.

// A case that names a fault and passes fails the run, so that an entry goes as soon as its fault
// does.
const std::map<std::string, std::string> kKnownFaults = {};

// ---------------------------------------------------------------------------------------------
// The cases of the faults found before: each names the fault it shows, or none once mended.

long long EnvNumber(const char* name, long long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoll(v, nullptr, 10) : fallback;
}

// The one moment that every process of the round trip takes as now (its wall clock held there),
// so that the date-font dialog of the setup, the dates printed and the dates the cases expect are
// one date even when a run crosses midnight: QV_ROUNDTRIP_NOW_MS when given (a run at 23:59:59.9
// shows it), else the time this process first asks.
int64_t RoundTripNowMs() {
  static const int64_t now = [] {
    const long long given = EnvNumber("QV_ROUNDTRIP_NOW_MS", -1);
    if (given >= 0) return static_cast<int64_t>(given);
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch()).count());
  }();
  return now;
}

std::vector<std::string> RoundTripClock() { return {"QV_WALL_CLOCK_MS=" + std::to_string(RoundTripNowMs())}; }

std::string Today() {
  char text[16];
  const std::time_t now = static_cast<std::time_t>(RoundTripNowMs() / 1000);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

SExpectedItem Text(const std::string& where, std::vector<std::string> perLabel) {
  SExpectedItem e;
  e.kind = SExpectedItem::Text;
  e.where = where;
  e.perLabel = std::move(perLabel);
  return e;
}

SExpectedItem Barcode(const std::string& where, const std::string& symbology, std::vector<std::string> perLabel,
                      const std::string& addOn = {}) {
  SExpectedItem e;
  e.kind = SExpectedItem::Barcode;
  e.where = where;
  e.symbology = symbology;
  e.perLabel = std::move(perLabel);
  e.addOn = addOn;
  return e;
}

SLabelCase Case(const std::string& name, const std::string& printer, double w, double h, const std::string& items,
                int copies = 1) {
  SLabelCase c;
  c.name = name;
  c.printer = printer;
  c.json = "{\"width_mm\": " + std::to_string(w) + ", \"height_mm\": " + std::to_string(h) +
           ", \"copies\": " + std::to_string(copies) + ", \"items\": [" + items + "]}";
  c.labels = copies;
  const int dpi = printer.rfind("RT300", 0) == 0 ? 300 : 203;
  c.paperWidth = qvtest::MmToDots(w, dpi);
  c.paperLength = qvtest::MmToDots(h, dpi);
  return c;
}

SLabelCase Refused(SLabelCase c, const std::string& part = {}) {
  c.expectFailure = true;
  c.failureText = part;
  return c;
}

SLabelCase With(SLabelCase c, std::vector<SExpectedItem> items, std::vector<std::string> faults = {}) {
  c.items = std::move(items);
  c.faults = std::move(faults);
  return c;
}

// An item whose ink lies in this box (dots on the label).
SExpectedItem Measured(SExpectedItem e, int x, int y, int w, int h) {
  e.inkX = x, e.inkY = y, e.inkW = w, e.inkH = h;
  return e;
}

std::string BarcodeItem(const std::string& type, const std::string& data, const std::string& extra = {}) {
  return "{\"kind\": \"barcode\", \"type\": " + type + ", \"data\": \"" + data +
         "\", \"x_mm\": 5, \"y_mm\": 5, \"narrow_mm\": 0.25, \"height_mm\": 10" + extra + "}";
}

// A text in a face at (x, y) mm, `height` mm high.
std::string FaceText(const std::string& font, double x, double y, double height, const std::string& text) {
  char item[256];
  std::snprintf(item, sizeof item, R"({"kind": "text", "font": %s, "x_mm": %g, "y_mm": %g, "height_mm": %g, "text": "%s"})",
                font.c_str(), x, y, height, text.c_str());
  return item;
}

// A text printed in a font the job downloads, of `dots` cell height.
SExpectedItem Downloaded(const std::string& where, const std::string& text, int dots) {
  SExpectedItem e = Text(where, {text});
  e.downloadedHeight = dots;
  return e;
}

// A text drawn as graphics at (x, y) mm, `height` mm high, on an unturned label without print
// offsets: its ink is looked for in its first letter.
SExpectedItem Drawn(const std::string& where, const std::string& text, double x, double y, double height, int dpi) {
  SExpectedItem e = Text(where, {text});
  e.deviceFont = false;
  e.x = qvtest::MmToDots(x + height * 0.2, dpi);
  e.y = qvtest::MmToDots(y + height * 0.4, dpi);
  e.w = e.h = qvtest::MmToDots(height * 0.2, dpi);
  return e;
}

SLabelCase Downloading(SLabelCase c, int downloads) {
  c.downloads = downloads;
  return c;
}

std::string Counter(const std::string& y, const std::string& params) {
  return "{\"kind\": \"counter\", \"font\": \"ZPL 0\", \"x_mm\": 5, \"y_mm\": " + y + ", \"height_mm\": 4, " + params + "}";
}

std::vector<SLabelCase> FindingCases() {
  std::vector<SLabelCase> cases = {
      // Add-ons: 12 + 2, 11 + 5 and 7 + 5 digits; the same with the check digit, and a wrong one.
      With(Case("EAN-13 + 2 without its check digit", "RT203", 100, 40, BarcodeItem("\"EAN-13 + 2\"", "40063813339312")),
           {Barcode("items[0]", "E", {"4006381333931"}, "12")}),
      With(Case("EAN-13 + 2 with its check digit", "RT300", 100, 40, BarcodeItem("24", "400638133393112")),
           {Barcode("items[0]", "E", {"4006381333931"}, "12")}),
      With(Case("UPC-A + 5 from 16 digits", "RT203", 100, 40, BarcodeItem("\"UPC-A + 5\"", "0123456789051234")),
           {Barcode("items[0]", "U", {"012345678905"}, "51234")}),
      With(Case("EAN-8 + 5 from 12 digits", "RT203", 100, 40, BarcodeItem("22", "123456712345")),
           {Barcode("items[0]", "8", {"12345670"}, "12345")}),
      // Wrong check digits: the right ones are 4006381333931, 01234565 and 12345678901231.
      Refused(Case("EAN-13 + 2 with a wrong check digit", "RT203", 100, 40, BarcodeItem("24", "400638133393012")),
              "check digit"),
      Refused(Case("UPC-E with a wrong check digit", "RT203", 100, 40, BarcodeItem("\"UPC-E\"", "01234560")), "check digit"),
      Refused(Case("ITF-14 with a wrong check digit", "RT300", 100, 40, BarcodeItem("49", "12345678901230")), "check digit"),
      // Every type `qvprint info` lists: by name as by number; the two-dimensional ones are
      // refused, as the README says (their size comes from the printer's encoding).
      With(Case("RSS14 Truncated by name", "RT203", 100, 40, BarcodeItem("\"RSS14 Truncated\"", "0400638133393")),
           {Barcode("items[0]", "R", {"0400638133393"})}),
      // Turned, an RSS-14's area has its top left where the label puts the turned symbol (^FO
      // places that corner in every turn): 96 modules of 2 dots by 10 mm.
      With(Case("RSS-14 turned 90 degrees", "RT203", 60, 40, BarcodeItem("67", "0400638133393", ", \"rotation\": 90")),
           {Measured(Barcode("items[0]", "R", {"0400638133393"}), 40, 40, 80, 192)}),
      With(Case("RSS-14 turned over", "RT203", 60, 40, BarcodeItem("67", "0400638133393", ", \"rotation\": 180")),
           {Measured(Barcode("items[0]", "R", {"0400638133393"}), 40, 40, 192, 80)}),
      With(Case("RSS-14 Limited turned 270 degrees", "RT203", 60, 40, BarcodeItem("70", "0400638133393", ", \"rotation\": 270")),
           {Measured(Barcode("items[0]", "R", {"0400638133393"}), 40, 40, 80, 148)}),
      With(Case("RSS-14 Stacked turned over", "RT203", 60, 40, BarcodeItem("71", "0400638133393", ", \"rotation\": 180")),
           {Measured(Barcode("items[0]", "R", {"0400638133393"}), 40, 40, 100, 80)}),
      // Plessey is as long as its bits make it (the box was a dot wide): turned over it lies in its
      // place, and across the label's right side it is refused.
      With(Case("Plessey turned over", "RT203", 60, 40, BarcodeItem("35", "12AB", ", \"rotation\": 180, \"human_readable\": false")),
           {Measured(Barcode("items[0]", "P", {"12AB"}), 40, 40, 258, 80)}),
      Refused(Case("Plessey across the right side", "RT203", 40, 30,
                   R"({"kind": "barcode", "type": 35, "data": "12AB", "x_mm": 20, "y_mm": 5, "narrow_mm": 0.25, "height_mm": 10})"),
              "right side"),
      Refused(Case("QR Code", "RT203", 100, 40, BarcodeItem("\"QR Code\"", "QV-12345")), "two-dimensional"),
      Refused(Case("Data Matrix", "RT300", 100, 40, BarcodeItem("53", "QV-12345")), "two-dimensional"),
      Refused(Case("PDF417", "RT203", 100, 40, BarcodeItem("62", "QV-12345")), "two-dimensional"),
      // A type the printer does not know is refused.
      Refused(Case("barcode type 3", "RT203", 100, 40, BarcodeItem("3", "12345"))),
      // Barcode fonts: the text is the barcode's data and is checked as such; a counter in it
      // steps.
      Refused(Case("Latin-1 in a Code 39 barcode font", "RT203", 100, 40,
                   R"({"kind": "text", "font": "Bar39", "x_mm": 5, "y_mm": 5, "height_mm": 10, "text": "éé"})")),
      With(Case("a counter in a barcode font", "RT203", 100, 40,
                R"({"kind": "text", "font": "Bar128", "x_mm": 5, "y_mm": 5, "height_mm": 10, "text": "@CNT1;1@12345"})", 3),
           {Barcode("items[0]", "C", {"12345", "12346", "12347"})}),
      // Counters.
      With(Case("a printer counter beside a driver counter", "RT203", 60, 30,
                Counter("5", R"("start": 100, "digits": 3, "stepped_by": "printer")") + ", " +
                    Counter("15", R"("start": 1, "digits": 2, "stepped_by": "driver", "file": "beside.ini", "key": "n")"),
                3),
           {Text("items[0]", {"100", "101", "102"}), Text("items[1]", {"01", "02", "03"})}),
      With(Case("a driver counter with 3 labels a step", "RT300", 60, 30,
                Counter("5", R"("start": 1, "digits": 2, "labels_per_step": 3, "stepped_by": "driver", "file": "per.ini", "key": "n")"),
                7),
           {Text("items[0]", {"01", "01", "01", "02", "02", "02", "03"})}),
      With(Case("a driver counter counting down", "RT203", 60, 30,
                Counter("5", R"("start": 7, "step": -1, "digits": 3, "stepped_by": "driver", "file": "down.ini", "key": "n")"),
                3),
           {Text("items[0]", {"007", "006", "005"})}),
      With(Case("a driver counter counting down in blanks, two labels a step", "RT300", 60, 30,
                Counter("5", R"("start": 10, "step": -3, "digits": 3, "fill": " ", "labels_per_step": 2, "stepped_by": "driver",
                               "file": "down2.ini", "key": "n")"),
                5),
           {Text("items[0]", {" 10", " 10", "  7", "  7", "  4"})}),
      With(Case("two printer counters with their own labels a step", "RT203", 60, 30,
                Counter("5", R"("start": 10, "step": -2, "digits": 2)") + ", " +
                    Counter("15", R"("start": 1, "step": 1, "labels_per_step": 2, "digits": 1)"),
                4),
           {Text("items[0]", {"10", "08", "06", "04"}), Text("items[1]", {"1", "1", "2", "2"})}),
      With(Case("a printer counter filled with blanks stepping past 9", "RT203", 60, 30,
                Counter("5", R"("start": 8, "digits": 3, "fill": " ")"), 4),
           {Text("items[0]", {"  8", "  9", " 10", " 11"})}),
      With(Case("a printer counter filled with blanks counting down past 10", "RT300", 60, 30,
                Counter("5", R"("start": 11, "step": -1, "digits": 4, "fill": " ")"), 3),
           {Text("items[0]", {"  11", "  10", "   9"})}),
      Refused(Case("a driver counter outgrowing its 4 digits", "RT203", 60, 30,
                   Counter("5", R"("start": 9998, "digits": 4, "stepped_by": "driver", "file": "grow.ini", "key": "n")"), 4)),
      // Print offsets that move a line, a box or a picture off the label fail the job, as they do
      // for texts and barcodes.
      Refused(Case("a box pushed off the right edge by the print offsets", "RT203-Shifted", 60, 30,
                   R"({"kind": "box", "x_mm": 40, "y_mm": 5, "width_mm": 19, "height_mm": 10, "line_width_mm": 0.5})")),
      Refused(Case("a line pushed off the left edge by the print offsets", "RT300-Shifted", 60, 30,
                   R"({"kind": "line", "x1_mm": 0.5, "y1_mm": 10, "x2_mm": 40, "y2_mm": 10, "width_mm": 0.5})")),
      Refused(Case("a picture pushed off the top by the print offsets", "RT300-Shifted", 60, 30,
                   R"({"kind": "image", "file": "logo.png", "x_mm": 10, "y_mm": 0.5, "width_mm": 10, "height_mm": 10})")),
      // Labels with nothing on them.
      Refused(Case("a label without items", "RT203", 60, 30, "")),
      // Fields and counters in a face the printer has no font of, as a text in it.
      Refused(Case("a field in a face the printer lacks", "RT203", 60, 30,
                   R"({"kind": "field", "font": "No Such Face", "x_mm": 5, "y_mm": 5, "width_mm": 40, "height_mm": 8,
                       "text_height_mm": 4, "text": "Lot 7"})"),
              "No Such Face"),
      Refused(Case("a counter in a face the printer lacks", "RT300", 60, 30,
                   R"({"kind": "counter", "font": "No Such Face", "x_mm": 5, "y_mm": 5, "height_mm": 4, "digits": 3})"),
              "No Such Face"),
      // A field text too long for the label names the item, not the print offsets.
      Refused(Case("a field text too long for the label", "RT203", 40, 20,
                   R"({"kind": "field", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "width_mm": 36, "height_mm": 8,
                       "text_height_mm": 6, "text": "A text far too long for this small label"})"),
              "items[0]"),
      // A date font the printer lacks is refused for that, however long its name.
      Refused(Case("an unknown date font with a long name", "RT203", 60, 30,
                   R"({"kind": "date", "font": "ZPL 0", "x_mm": 5, "y_mm": 5, "height_mm": 6, "date_font": "No such date font"})"),
              "date font"),
      // Code 128 data holding '>' reads as that data.
      With(Case("Code 128 data with '>'", "RT203", 100, 40, BarcodeItem("9", "AB>:C")), {Barcode("items[0]", "C", {"AB>:C"})}),
      With(Case("Code 128 data ending in '>'", "RT300", 100, 40, BarcodeItem("\"Code 128\"", ">>1>")),
           {Barcode("items[0]", "C", {">>1>"})}),
      // One character after '>' at its end (seed 5501 case 4362: the renderer draws it without).
      [] {
        SLabelCase c = With(Case("Code 128 data with '>' before its last character", "RT203", 100, 40, BarcodeItem("9", "T(iUi>d")),
                            {Barcode("items[0]", "C", {"T(iUi>d"})});
        c.render = true;
        return c;
      }(),
      // The ratio asked for is the ratio printed.
      [] {
        SExpectedItem e = Barcode("items[0]", "3", {"AB12"});
        e.ratio = 3.0;
        return With(Case("Code 39 at ratio 3", "RT203", 100, 40, BarcodeItem("4", "AB12", ", \"ratio\": 3")), {e});
      }(),
      Refused(Case("LOGMARS with small letters", "RT203", 100, 40, BarcodeItem("34", "ab")), "small letters"),
      // Items the label itself puts past its edge are refused whole, naming the edge (the bands
      // held only what lay on the label, and the job printed).
      Refused(Case("a fill past the right side", "RT203", 101.6, 50.8,
                   R"({"kind": "fill", "x_mm": 95, "y_mm": 10, "width_mm": 16, "height_mm": 16})"),
              "the fill (16.0 x 16.0 mm at 95.0, 10.0 mm) does not lie on the 101.6 x 50.8 mm label: it reaches past its right side"),
      Refused(Case("a fill past the foot", "RT300", 101.6, 50.8,
                   R"({"kind": "fill", "x_mm": 10, "y_mm": 45, "width_mm": 16, "height_mm": 16})"),
              "it reaches past its foot"),
      Refused(Case("a picture past the right side", "RT203", 101.6, 50.8,
                   R"({"kind": "image", "file": "logo.png", "x_mm": 95, "y_mm": 10, "width_mm": 16, "height_mm": 16})"),
              "the picture (16.0 x 16.0 mm at 95.0, 10.0 mm)"),
      Refused(Case("a slanted line past the right side", "RT203", 101.6, 50.8,
                   R"({"kind": "line", "x1_mm": 10, "y1_mm": 10, "x2_mm": 110, "y2_mm": 30, "width_mm": 0.5})"),
              "the slanted line ("),
      // The digits EAN-13 prints before its bars lie on the label too.
      Refused(Case("EAN-13 with its first digit left of the label", "RT203", 60, 30,
                   R"({"kind": "barcode", "type": 23, "data": "400638133393", "x_mm": 0, "y_mm": 2, "narrow_mm": 0.25,
                       "height_mm": 10})"),
              "it reaches past its left side"),
      // ZPL font 0 prints wider than its old metrics: the box holds the ink as it prints.
      Refused(Case("a font 0 text whose last letter ran past the edge", "RT203", 40, 20,
                   FaceText("\"ZPL 0\"", 30, 5, 5, "Wxyz")),
              "it reaches past its right side"),
      // Special texts that would print nothing.
      Refused(Case("a text naming a fields file that is none", "RT203", 60, 30, FaceText("\"ZPL 0\"", 5, 5, 4, "@@home: 12 Main St")),
              "cannot be carried out"),
      Refused(Case("a counter prefix before blanks", "RT300", 60, 30, FaceText("\"ZPL 0\"", 5, 5, 4, "@CNT1;1@   ")),
              "cannot be carried out"),
  };
  // A driver counter turned as a text is turned: it prints where that text would, in the label.
  for (const int turn : {90, 180, 270}) {
    const std::string item = R"({"kind": "counter", "font": "ZPL E", "x_mm": 30.3, "y_mm": 3, "height_mm": 3.5, "rotation": )" +
                             std::to_string(turn) + R"(, "start": 902, "digits": 3, "stepped_by": "driver", "file": "turned.ini", "key": "n"})";
    cases.push_back(With(Case("a driver counter turned " + std::to_string(turn) + " degrees", "RT203", 75.7, 46.3, item),
                         {Text("items[0]", {"902"})}));
  }
  // Soft fonts (Liberation Sans 12 pt, 38 dots at 203 dpi and 56 at 300; Liberation Serif 10 pt
  // bold, 31 and 46): a regular text of the soft font's own height prints in it, downloaded once
  // for the job's copies; a text of another height, or regular in the bold soft font's face, or
  // any with TrueType printed as graphics, prints as the face does.
  const std::string sans = "\"Liberation Sans\"", serif = "\"Liberation Serif\"";
  const int softIndex = qvtest::SoftFontIndex();
  cases.push_back(Downloading(
      With(Case("a soft font's own height by face and by index, three copies", "RT203", 70, 40,
                FaceText(sans, 3, 3, 4.73, "SOFT") + ", " + FaceText(sans, 3, 12, 4.75, "AGAIN") + ", " +
                    FaceText(std::to_string(softIndex), 3, 21, 4.73, "INDEX"),
                3),
           {Downloaded("items[0]", "SOFT", 38), Downloaded("items[1]", "AGAIN", 38), Downloaded("items[2]", "INDEX", 38)}),
      1));
  cases.push_back(Downloading(
      With(Case("a soft font's face at another height or style", "RT203", 70, 40,
                FaceText(sans, 3, 3, 6, "OTHER") + ", " + FaceText(serif, 3, 14, 3.88, "BOLD")),
           {Drawn("items[0]", "OTHER", 3, 3, 6, 203), Drawn("items[1]", "BOLD", 3, 14, 3.88, 203)}),
      0));
  cases.push_back(Downloading(
      With(Case("a soft font's own height with TrueType as graphics", "RT203-Graphics", 70, 40,
                FaceText(sans, 3, 3, 4.73, "SOFT") + ", " + FaceText("\"DejaVu Sans\"", 3, 14, 5, "MAPPED") + ", " +
                    FaceText(std::to_string(softIndex), 3, 24, 4.73, "INDEX")),
           {Drawn("items[0]", "SOFT", 3, 3, 4.73, 203), Drawn("items[1]", "MAPPED", 3, 14, 5, 203),
            Downloaded("items[2]", "INDEX", 38)}),
      1));
  cases.push_back(Downloading(
      With(Case("a soft font's face where the document downloads faces", "RT300-Download", 70, 40,
                FaceText(sans, 3, 3, 4.75, "SOFT") + ", " + FaceText(sans, 3, 12, 6, "OTHER") + ", " +
                    FaceText(serif, 3, 22, 3.88, "BOLD"),
                2),
           {Downloaded("items[0]", "SOFT", 56), Downloaded("items[1]", "OTHER", 71), Downloaded("items[2]", "BOLD", 46)}),
      2));
  // The bold soft font named by its index prints in its bold face: downloaded beside the
  // regular face a text of another height takes (it printed in the regular face).
  cases.push_back(Downloading(
      With(Case("the bold soft font by its index beside its face's regular", "RT300-Download", 70, 40,
                FaceText(std::to_string(softIndex + 1), 3, 3, 3.88, "BOLD") + ", " + FaceText(serif, 3, 12, 6, "REG")),
           {Downloaded("items[0]", "BOLD", 46), Downloaded("items[1]", "REG", 71)}),
      2));
  // A text in a face the job downloads turns with a landscape page, as one in a printer font
  // does (it printed as if the page were upright).
  {
    SLabelCase c = Case("a downloaded face on a landscape label", "RT300-Download", 40.7, 65.3,
                        FaceText("\"DejaVu Serif\"", 12.4, 17.75, 3.98, "MK") + ", " +
                            FaceText("\"ZPL 0\"", 12.4, 7, 3.98, "ZPL") + ", " +
                            R"({"kind": "text", "font": "DejaVu Serif", "x_mm": 12.4, "y_mm": 27.75, "height_mm": 3.98,
                                "text": "UP", "rotation": 90})");
    c.json.insert(1, "\"orientation\": \"landscape\", ");
    SExpectedItem upright = Downloaded("items[0]", "MK", 47), zpl = Text("items[1]", {"ZPL"}), up = Downloaded("items[2]", "UP", 47);
    upright.orientation = zpl.orientation = 'R';
    up.orientation = 'N';
    cases.push_back(Downloading(With(c, {upright, zpl, up}), 1));
  }
  // A text in the counter font (3 a label) beside a printer serial of two labels a step: a page
  // a copy, each with its own serials (the text printed its start on every page).
  cases.push_back(With(Case("a counter-font text beside a serial of two labels a step", "RT203", 60, 30,
                            FaceText("\"Lot\"", 5, 15, 4, "A-07") + ", " +
                                Counter("5", R"("start": 1, "digits": 2, "labels_per_step": 2)"),
                            4),
                       {Text("items[0]", {"A-07", "A-10", "A-13", "A-16"}), Text("items[1]", {"01", "01", "02", "02"})}));
  // The same near the right edge: each page's text is laid out as its value alone (measured
  // with the driver's counter prefix before it, it was refused as running off the label).
  cases.push_back(With(Case("a counter-font text near the edge of a label printed a page a copy", "RT300", 60, 30,
                            FaceText("\"Lot\"", 47, 15, 5.2, "6404") + ", " +
                                Counter("5", R"("start": 1, "digits": 2, "labels_per_step": 2)"),
                            3),
                       {Text("items[0]", {"6404", "6407", "6410"}), Text("items[1]", {"01", "01", "02"})}));
  // Bars of a barcode-font text twice the text's em high reach past the label's foot: refused,
  // naming the barcode's box.
  cases.push_back(Refused(Case("a barcode-font text whose bars run past the foot", "RT203", 67, 38.9,
                               FaceText("\"Bar128\"", 3.3, 19.2, 11.5, "VP3W")),
                          "the barcode of the text (19.8 x 20.3 mm"));
  // A driver counter in a bitmap font at a height half way between two of its magnifications
  // (2.25 mm at 300 dpi: 26.6 dots, between 18 and 36): the driver printed it at the larger,
  // where its text takes the smaller, and so off the label once turned.
  cases.push_back(
      With(Case("a driver counter in a bitmap font half way between two sizes, turned 90 degrees", "RT300", 52.3, 37.7,
                R"({"kind": "counter", "font": 2, "x_mm": 35.4, "y_mm": 3, "height_mm": 2.25, "rotation": 90, "start": 3342,
                    "step": -3, "labels_per_step": 2, "digits": 4, "stepped_by": "driver", "file": "half.ini", "key": "n",
                    "limit": 2072})",
                3),
           {Text("items[0]", {"3342", "3342", "3339"})}));
  // A driver counter filled with blanks on one page the printer copies: each copy its number.
  cases.push_back(With(Case("a driver counter filled with blanks over the copies of one page", "RT203", 60, 30,
                            Counter("5", R"("start": 98, "digits": 4, "fill": " ", "stepped_by": "driver", "file": "blank.ini",
                                           "key": "n")"),
                            4),
                       {Text("items[0]", {"  98", "  99", " 100", " 101"})}));
  // Printer counters whose fill the printer's serial field cannot show over the copies: blanks
  // where a falling value loses a digit (it showed 07), another character (**9 went on as **0).
  cases.push_back(With(Case("a printer counter filled with blanks falling from its full width", "RT300", 60, 30,
                            Counter("5", R"("start": 13, "step": -3, "digits": 2, "fill": " ")"), 5),
                       {Text("items[0]", {"13", "10", " 7", " 4", " 1"})}));
  // A driver counter filled with the text escape character prints its number: the job failed,
  // its text taken for an instruction.
  cases.push_back(With(Case("a driver counter filled with the text escape character", "RT300", 60, 30,
                            Counter("5", R"("start": 7, "digits": 3, "fill": "@", "stepped_by": "driver", "file": "at.ini",
                                           "key": "n")"),
                            2),
                       {Text("items[0]", {"@@7", "@@8"})}));
  cases.push_back(With(Case("a printer counter filled with stars", "RT203", 60, 30,
                            Counter("5", R"("start": 8, "digits": 3, "fill": "*")"), 3),
                       {Text("items[0]", {"**8", "**9", "*10"})}));
  // Lines as long as drawn and where the label says, to the nearest dot, at both ends: an upright
  // line from 6.22 to 30.92 mm is dots 73 to 364 at 300 dpi.
  {
    auto line = [](int x, int y, int w, int h) {
      SExpectedItem e;
      e.kind = SExpectedItem::Box;
      e.where = "items[" + std::string(w > h ? "0" : "1") + "]";
      e.x = x, e.y = y, e.w = w, e.h = h, e.t = std::min(w, h);
      return e;
    };
    cases.push_back(With(Case("a level and an upright line", "RT300", 93.9, 46.3,
                              R"({"kind": "line", "x1_mm": 6.2, "y1_mm": 3.86, "x2_mm": 34.5, "y2_mm": 3.86, "width_mm": 0.72},
                                 {"kind": "line", "x1_mm": 60.86, "y1_mm": 6.22, "x2_mm": 60.86, "y2_mm": 30.92, "width_mm": 0.72})"),
                         {line(73, 42, 334, 9), line(715, 73, 9, 292)}));
  }
  // A counter font named as the mapped face is refused, naming the clash, and a text in the face
  // then prints in the printer font it is mapped to (the font was taken, and the text printed as
  // that counter, Order077, Order078, ...).
  {
    SLabelCase c = With(Case("a counter font named as a mapped face", "RT203", 60, 30,
                             FaceText("\"DejaVu Sans\"", 5, 5, 4, "Order 77"), 3),
                        {Text("items[0]", {"Order 77"})});
    c.pagesSteps = {"--command", "250", "--press", "103", "--set", "102=DejaVu Sans", "--pick", "104=ZPL 0", "--set", "106=1", "--ok", "--ok"};
    c.pagesRefusal = "DejaVu Sans is already the name of a font installed on this computer.";
    cases.push_back(c);
  }
  // The other names a new font takes over, each refused naming the clash, the label printing as
  // it would without it: a counter font named as a barcode font (a text in "Bar128" printed the
  // barcode on both labels and the counter never counted), a barcode font named as a mapped face
  // (every text in the face printed as a Code 128) or as a printer font (listed twice in `info`),
  // and a counter font whose name holds a tab (its list showed half its name under Name).
  {
    const std::vector<std::string> counterFont = {"--command", "250", "--press", "103", "--pick", "104=ZPL 0", "--set", "106=1"};
    const std::vector<std::string> barcodeFont = {"--press", "212", "--press", "103", "--set", "104=Code 128"};
    struct SClash {
      const char* name;
      std::string items;
      std::vector<SExpectedItem> expected;
      bool counter;
      std::string typed, refusal;
    } clashes[] = {
        {"a counter font named as a barcode font",
         R"({"kind": "text", "font": "Bar128", "x_mm": 5, "y_mm": 5, "height_mm": 10, "text": "0042"})",
         {Barcode("items[0]", "C", {"0042"})}, true, "Bar128", "Bar128 is already the name of a barcode font."},
        {"a barcode font named as a mapped face", FaceText("\"DejaVu Sans\"", 5, 5, 4, "Order 77"),
         {Text("items[0]", {"Order 77"})}, false, "dejavu sans", "dejavu sans is already the name of a font installed on this computer."},
        {"a barcode font named as a printer font", FaceText("\"ZPL 0\"", 5, 5, 4, "Order 77"),
         {Text("items[0]", {"Order 77"})}, false, "ZPL 0", "ZPL 0 is already the name of a font of the printer."},
        {"a counter font whose name holds a tab", FaceText("\"ZPL 0\"", 5, 5, 4, "Order 77"),
         {Text("items[0]", {"Order 77"})}, true, "Tab\tName", "A font name cannot hold a tab, a line break or another control character."},
    };
    for (const SClash& k : clashes) {
      SLabelCase c = With(Case(k.name, "RT203", 60, 30, k.items, 2), k.expected);
      c.pagesSteps = k.counter ? counterFont : barcodeFont;
      const std::vector<std::string> name = {"--set", "102=" + k.typed, "--ok", "--ok"};
      c.pagesSteps.insert(c.pagesSteps.end(), name.begin(), name.end());
      c.pagesRefusal = k.refusal;
      cases.push_back(c);
    }
  }
  // {} alone: no size, no items.
  SLabelCase empty = Refused(Case("an empty description", "RT203", 60, 30, ""));
  empty.json = "{}";
  cases.push_back(empty);
  // A counters file whose value is no number fails the job and is left as it was.
  SLabelCase notNumber =
      Refused(Case("a counters file whose value is no number", "RT203", 60, 30,
                   Counter("5", R"("start": 1, "digits": 3, "stepped_by": "driver", "file": "bad.ini", "key": "n")")),
              "no number");
  notNumber.counterFiles = {{"bad.ini", "[wamu OLE Counters]\nn=abc\n"}};
  notNumber.counterFilesUnchanged = true;
  cases.push_back(notNumber);
  // The printer's own settings narrow what it prints: a box just inside the print width, the
  // label shift and top, or the printable length prints whole where the settings move it; one
  // across that edge is refused naming the setting (were it printed, its ink would show it cut).
  {
    struct SEdgeRow {
      const char* edge;
      qvtest::SRoundTripSetup setup;
      double boxX, boxY;        // a 10 x 10 mm box inside the edge
      double acrossX, acrossY;  // one across it
    };
    qvtest::SRoundTripSetup width, shiftTop, length;
    width.printWidth = 400;
    shiftTop.shift = 40, shiftTop.top = -40;
    length.top = 20, length.maxPrintable = 2000;
    const SEdgeRow rows[] = {
        {"the print width", width, 39.5, 5, 45, 17},
        {"the label shift", shiftTop, 5.5, 5.5, 4, 17},
        {"the printable length", length, 5, 8, 30, 17.5},
    };
    for (const SEdgeRow& r : rows) {
      auto setUp = [&](SLabelCase c) {
        c.setup = r.setup;
        c.printWidth = r.setup.printWidth;
        if (r.setup.maxPrintable) c.printLength = qvtest::MmToDots(r.setup.maxPrintable / 100.0, 203) + std::max(0, r.setup.top);
        c.render = true;
        return c;
      };
      auto box = [](double x, double y) {
        char item[160];
        std::snprintf(item, sizeof item,
                      R"({"kind": "box", "x_mm": %g, "y_mm": %g, "width_mm": 10, "height_mm": 10, "line_width_mm": 0.5})", x, y);
        return std::string(item);
      };
      // The box where it prints: the shift moves it left, the top down.
      auto printed = [&](double x, double y) {
        SExpectedItem e;
        e.kind = SExpectedItem::Box;
        e.where = "items[0]";
        e.x = e.inkX = qvtest::MmToDots(x, 203) - r.setup.shift, e.y = e.inkY = qvtest::MmToDots(y, 203) + r.setup.top;
        e.w = e.h = e.inkW = e.inkH = 80, e.t = 4, e.inkExact = true;
        return e;
      };
      cases.push_back(setUp(With(Case(std::string("a box just inside ") + r.edge, "RT203-Setup", 60, 30, box(r.boxX, r.boxY)),
                                 {printed(r.boxX, r.boxY)})));
      cases.push_back(setUp(Refused(With(Case(std::string("a box across ") + r.edge, "RT203-Setup", 60, 30, box(r.acrossX, r.acrossY)),
                                         {printed(r.acrossX, r.acrossY)}),
                                    r.edge)));
    }
  }
  // A fill past a printable length shorter than the label: refused naming it (it printed cut to
  // the printable length, exit 0).
  {
    SLabelCase c = Case("a fill past the printable length", "RT203-Setup", 60, 40,
                        R"({"kind": "fill", "x_mm": 5, "y_mm": 22, "width_mm": 10, "height_mm": 6})");
    c.setup.maxPrintable = 2500;
    c.printLength = qvtest::MmToDots(25, 203);
    c.render = true;
    SExpectedItem fill;
    fill.kind = SExpectedItem::Graphic;
    fill.where = "items[0]";
    fill.inkX = 40, fill.inkY = 176, fill.inkW = 80, fill.inkH = 48, fill.inkExact = true;
    cases.push_back(Refused(With(c, {fill}), "the printable length"));
  }
  // A fill whose rows are whole bytes of ink: the engine writes them as row fills ('!'), which
  // the renderer reads otherwise than printers (seed 5502 case 2846: its ink began 3 dots late).
  {
    SLabelCase c = Case("a fill whose rows are whole bytes of ink", "RT203", 63.3, 54.1,
                        R"({"kind": "fill", "x_mm": 18.2, "y_mm": 14, "width_mm": 30, "height_mm": 3.6})");
    c.render = true;
    SExpectedItem fill;
    fill.kind = SExpectedItem::Graphic;
    fill.where = "items[0]";
    fill.x = fill.inkX = 145, fill.y = fill.inkY = 112, fill.w = fill.inkW = 240, fill.h = fill.inkH = 29;
    fill.inkExact = true;
    cases.push_back(With(c, {fill}));
  }
  // A label wider than the printer prints and too long to print turned is refused with the
  // printer's limits.
  cases.push_back(Refused(Case("a label too wide to print, too long to turn", "RT300", 120, 150,
                               FaceText("\"ZPL 0\"", 5, 5, 5, "WIDE")),
                          "larger than"));
  for (SLabelCase& c : cases)
    if (c.json.find("logo.png") != std::string::npos) c.needsPicture = true;
  return cases;
}

// ---------------------------------------------------------------------------------------------
// Settings of a run.

constexpr int kShards = 32;

// ---------------------------------------------------------------------------------------------
// The root of the round trip's printers, made once and copied for each shard; the ports name the
// printing process's working folder, so that each shard's port files lie in its own folder.

std::string Run(const std::string& root, std::vector<std::string> args, const std::string& scratch, int* code) {
  const qvtest::SQvprintResult r = qvtest::RunQvprint(root, args, scratch, {}, RoundTripClock());
  if (code) *code = r.code;
  return r.out + r.err;
}

class CRoundTripRoot {
 public:
  // Makes the template (when missing or made from other driver files) and copies it to `root`.
  static bool CopyTo(const std::string& root, std::string* why) {
    const fs::path cache = fs::path(QV_BINARY_DIR) / "test-cache";
    const fs::path templ = cache / "roundtrip-root";
    std::error_code ec;
    fs::create_directories(cache, ec);
    // The installed template first (it takes its own lock); its stamp keys this one.
    const std::string scratchRoot = (cache / "roundtrip-installed").string();
    const int lockFd = ::open((cache / "roundtrip-root.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lockFd < 0 || ::lockf(lockFd, F_LOCK, 0) != 0) {
      if (why) *why = "cannot lock the round trip's template";
      return false;
    }
    struct SUnlock {
      int fd;
      ~SUnlock() { ::close(fd); }
    } unlock{lockFd};
    fs::remove_all(scratchRoot, ec);
    if (!qvtest::CopyInstalledRoot(scratchRoot, why)) return false;
    const std::string stamp = qvtest::ReadFile((cache / "installed-root.stamp").string()) + "recipe 5\n";
    const fs::path stampFile = cache / "roundtrip-root.stamp";
    if (qvtest::ReadFile(stampFile.string()) != stamp || !fs::is_directory(templ, ec)) {
      fs::remove(stampFile, ec);
      fs::remove_all(templ, ec);
      fs::rename(scratchRoot, templ, ec);
      if (ec || !Setup(templ.string(), (cache / "roundtrip-setup").string(), why)) return false;
      qvtest::WriteFile(stampFile.string(), stamp);
    }
    fs::remove_all(scratchRoot, ec);
    fs::create_directories(root, ec);
    fs::copy(templ, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      if (why) *why = "cannot copy the round trip's template: " + ec.message();
      return false;
    }
    return true;
  }

 private:
  static bool Setup(const std::string& root, const std::string& scratch, std::string* why) {
    auto step = [&](std::vector<std::string> args) {
      int code = -1;
      const std::string out = Run(root, args, scratch, &code);
      if (code != 0 && why) *why = "setting up the round trip's printers: " + args[0] + " " + args[1] + ": " + out;
      return code == 0;
    };
    const std::string today = Today();
    for (const qvtest::SRoundTripPrinter& p : qvtest::RoundTripPrinters()) {
      // /proc/self/cwd: the port file lies in the folder of the process that prints.
      if (!step({"add-printer", p.name, "--port", "file:/proc/self/cwd/" + p.name + ".prn", "--model", p.model}))
        return false;
      // The date font, the two barcode fonts, the font mapping, the soft fonts and the counter
      // font, through the printer sheet's dialogs as a user makes them.
      std::vector<std::string> objects = {
          "pages", p.name, "--out", scratch + "-pages", "--press", "260", "--press", "102", "--set", "101=Stamp",
          "--pick", "103=" + today, "--ok", "--ok", "--press", "212", "--press", "103", "--set", "102=Bar128",
          "--set", "104=Code 128", "--ok", "--press", "103", "--set", "102=Bar39", "--set", "104=Code 39", "--ok",
          "--ok", "--press", "211", "--pick", "103=DejaVu Sans", "--pick", "105=ZPL 0", "--ok", "--command", "214"};
      for (const qvtest::SRoundTripSoftFont& f : qvtest::RoundTripSoftFonts())
        objects.insert(objects.end(), {"--font", f.face + "," + std::to_string(f.points) + (f.bold ? ",bold" : ""), "--press", "103"});
      const qvtest::SRoundTripCounterFont& lot = qvtest::RoundTripCounterFont();
      objects.insert(objects.end(), {"--ok", "--command", "250", "--press", "103", "--set", "102=" + lot.name, "--pick",
                                     "104=" + lot.deviceFont, "--set", "106=" + std::to_string(lot.step), "--ok", "--ok",
                                     "--apply"});
      if (!step(objects)) return false;
      std::vector<std::string> document = {"pages", p.name, "--out", scratch + "-pages", "--document"};
      if (p.offsetX != 0 || p.offsetY != 0) {
        char x[32], y[32];
        std::snprintf(x, sizeof x, "102=%g", p.offsetX);
        std::snprintf(y, sizeof y, "104=%g", p.offsetY);
        document.insert(document.end(), {"--command", "372", "--set", x, "--set", y, "--ok"});
      }
      if (p.trueTypeDownload) document.insert(document.end(), {"--set", "514=1"});
      if (p.trueTypeAsGraphics) document.insert(document.end(), {"--set", "850=1"});
      document.push_back("--apply");
      if (document.size() > 6 && !step(document)) return false;
    }
    return true;
  }
};

// ---------------------------------------------------------------------------------------------
// The check of one job against its case.

struct SOutcome {
  std::vector<std::string> problems;
  void Add(const std::string& p) { problems.push_back(p); }
  bool Passed() const { return problems.empty(); }
};

std::string Show(const SZplField& f) {
  std::ostringstream s;
  s << (f.kind == SZplField::Barcode ? "^B" + f.symbology : f.kind == SZplField::Text ? std::string("text") : "field")
    << " at " << f.x << "," << f.y << " \"" << f.data << "\"";
  if (f.kind == SZplField::Text) s << " ^A" << f.font << f.orientation << " " << f.fontHeight << (f.fontName.empty() ? "" : " " + f.fontName);
  return s.str();
}

// Whether an error says the part, or one of its alternatives ("a|b").
bool Says(const std::string& err, const std::string& part) {
  size_t from = 0;
  for (;;) {
    const size_t bar = part.find('|', from);
    if (err.find(part.substr(from, bar == std::string::npos ? bar : bar - from)) != std::string::npos) return true;
    if (bar == std::string::npos) return false;
    from = bar + 1;
  }
}

bool Inside(const SZplField& f, int width, int length) {
  return f.x >= 0 && f.y >= 0 && (width <= 0 || f.x <= width) && (length <= 0 || f.y <= length);
}

int DpiOf(const SLabelCase& c) { return c.printer.rfind("RT300", 0) == 0 ? 300 : 203; }

std::string ExtentText(const qvtest::SZplExtent& x) {
  return std::to_string(x.left) + ".." + std::to_string(x.right - 1) + " x " + std::to_string(x.top) + ".." +
         std::to_string(x.bottom - 1);
}

// An item's extent as the reader works it out from the language's reference lies on what the
// printer prints of the label (the print width, the printable length; the shift and top are in
// the reader's positions) and in the box where the label file put the item, within a millimetre
// (a fifth of a text's size: an accent) and the slack the reference leaves. `least` is the
// smallest the item can be, `most` the largest.
void CheckExtent(const SLabelCase& c, const SExpectedItem& e, const std::string& what, const qvtest::SZplExtent& least,
                 const qvtest::SZplExtent& most, int slackX, int slackY, SOutcome& o) {
  const int width = c.printWidth > 0 ? std::min(c.printWidth, c.paperWidth) : c.paperWidth;
  const int length = c.printLength > 0 ? std::min(c.printLength, c.paperLength) : c.paperLength;
  // A dot either way: which dot of a turned field's origin is its first.
  if (least.left < -1 || least.top < -1 || least.right > width + 1 || least.bottom > length + 1)
    o.Add(what + " covers " + ExtentText(least) + ", past the " + std::to_string(width) + " x " + std::to_string(length) +
          " dots the printer prints");
  if (e.inkW <= 0 || e.inkH <= 0) return;
  int slack = DpiOf(c) / 25 + 1;
  if (e.kind == SExpectedItem::Text) slack = std::max(slack, std::min(e.inkW, e.inkH) / 5);
  if (most.left < e.inkX - slack - slackX || most.top < e.inkY - slack - slackY ||
      most.right > e.inkX + e.inkW + slack + slackX || most.bottom > e.inkY + e.inkH + slack + slackY)
    o.Add(what + " covers up to " + ExtentText(most) + ", not inside where the label file put it (" + std::to_string(e.inkX) +
          ".." + std::to_string(e.inkX + e.inkW - 1) + " x " + std::to_string(e.inkY) + ".." +
          std::to_string(e.inkY + e.inkH - 1) + ")");
}

// A barcode's extent from its modules, its height and its human-readable line in its turn
// (qvtest::ZplBarcodeExtent): every barcode, also those the renderer draws otherwise or not at all.
void CheckBarcodeExtent(const SLabelCase& c, const SExpectedItem& e, const SZplField& f, SOutcome& o) {
  const qvtest::SZplExtent x = qvtest::ZplBarcodeExtent(f);
  if (!x.known) return;
  const bool runsAcross = f.orientation == 'N' || f.orientation == 'I';
  CheckExtent(c, e,
              e.where + ": ^B" + f.symbology + " " + std::string(1, f.orientation) + " at " + std::to_string(f.x) + "," +
                  std::to_string(f.y),
              x, x, runsAcross ? x.runSlack : 0, runsAcross ? 0 : x.runSlack, o);
}

void CheckLabels(const SLabelCase& c, const SZplJob& job, SOutcome& o) {
  for (const std::string& e : job.errors) o.Add("the printer language: " + e);
  // The reader has seen every downloaded font come before its first use; each comes once.
  std::set<std::string> downloaded;
  for (const std::string& d : job.downloads)
    if (!downloaded.insert(d).second) o.Add("the job downloads " + d + " more than once");
  if (c.downloads >= 0 && static_cast<int>(downloaded.size()) != c.downloads)
    o.Add("the job downloads " + std::to_string(downloaded.size()) + " fonts, not " + std::to_string(c.downloads));
  if (static_cast<int>(job.labels.size()) != c.labels)
    o.Add("the job prints " + std::to_string(job.labels.size()) + " labels, not " + std::to_string(c.labels));
  for (size_t k = 0; k < job.labels.size() && k < static_cast<size_t>(c.labels); ++k) {
    const qvtest::SZplLabel& label = job.labels[k];
    const std::string at = "label " + std::to_string(k + 1) + ": ";
    const int printWidth = c.printWidth > 0 ? c.printWidth : c.paperWidth;
    if (std::abs(label.width - printWidth) > 1 || std::abs(label.length - c.paperLength) > 1)
      o.Add(at + "the label is " + std::to_string(label.width) + " x " + std::to_string(label.length) + " dots, not " +
            std::to_string(printWidth) + " x " + std::to_string(c.paperLength));
    if (label.top != c.setup.top || label.shift != c.setup.shift)
      o.Add(at + "the label prints with top " + std::to_string(label.top) + " and shift " + std::to_string(label.shift) +
            ", not " + std::to_string(c.setup.top) + " and " + std::to_string(c.setup.shift));
    std::vector<bool> used(label.fields.size(), false);
    auto take = [&](auto&& matches) -> const SZplField* {
      for (size_t i = 0; i < label.fields.size(); ++i)
        if (!used[i] && matches(label.fields[i])) {
          used[i] = true;
          return &label.fields[i];
        }
      return nullptr;
    };
    auto covered = [&](int x, int y) {
      for (const SZplField& f : label.fields)
        if (f.kind == SZplField::Graphic && x >= f.x && y >= f.y && x < f.x + f.width && y < f.y + f.height) return true;
      return false;
    };
    for (const SExpectedItem& e : c.items) {
      const std::string want = e.perLabel.empty() ? std::string() : e.perLabel[std::min(k, e.perLabel.size() - 1)];
      switch (e.kind) {
        case SExpectedItem::Text: {
          if (!e.deviceFont) {
            if (!covered(e.x + e.w / 2, e.y + e.h / 2))
              o.Add(at + e.where + " \"" + want + "\": no graphic where the text lies");
            break;
          }
          const SZplField* f = take([&](const SZplField& f) {
            return f.kind == SZplField::Text && f.data == want && (!e.orientation || f.orientation == e.orientation) &&
                   (!e.downloadedHeight || (f.font == '@' && std::abs(f.fontHeight - e.downloadedHeight) <= 1));
          });
          if (!f) {
            std::string seen;
            for (const SZplField& g : label.fields)
              if (g.kind == SZplField::Text) seen += " " + Show(g);
            o.Add(at + e.where + ": no text \"" + want + "\"" +
                  (e.downloadedHeight ? " in a downloaded font " + std::to_string(e.downloadedHeight) + " dots high" : "") +
                  (e.orientation ? std::string(" turned ") + e.orientation : std::string()) +
                  " (texts:" + seen + ")");
          } else if (!Inside(*f, label.width, label.length)) {
            o.Add(at + e.where + ": " + Show(*f) + " lies outside the label");
          } else if (k == 0 && e.downloadedHeight) {
            // The renderer draws a downloaded font in a face of its own: the font file says
            // where the text's ink lies.
            const qvtest::SZplTextExtent x = qvtest::ZplDownloadedTextExtent(*f, job);
            if (!x.known && job.fontFiles.count(f->fontName)) o.Add(e.where + ": " + Show(*f) + ": the reader cannot measure it in the font the job downloaded");
            // The reference leaves open whether ^A@'s height is the face's em or its cell: the
            // text is at least as large as at the cell's scale, and that much must lie in its
            // place and on the label (its far end moves with the scale).
            else if (x.known) CheckExtent(c, e, e.where + ": " + Show(*f), x.least, x.least, 0, 0, o);
          }
          break;
        }
        case SExpectedItem::Barcode: {
          const SZplField* f = take([&](const SZplField& f) {
            return f.kind == SZplField::Barcode && f.symbology == e.symbology && qvtest::BarcodeContent(f) == want;
          });
          if (!f) {
            std::string seen;
            for (const SZplField& g : label.fields)
              if (g.kind == SZplField::Barcode) seen += " ^B" + g.symbology + " reads \"" + qvtest::BarcodeContent(g) + "\"";
            o.Add(at + e.where + ": no ^B" + e.symbology + " reading \"" + want + "\" (barcodes:" + seen + ")");
            break;
          }
          if (!Inside(*f, label.width, label.length)) o.Add(at + e.where + ": " + Show(*f) + " lies outside the label");
          // The wide module is a whole number of dots: the printed one is the nearest to the
          // label's ratio of the printed narrow module (7.5 dots may print as 7 or 8; the ratio
          // the printer is given, in tenths, only has to make that number of dots).
          const int narrowDots = std::max(f->moduleWidth, 1);
          const double wideDots = std::round(narrowDots * f->ratio), wantDots = narrowDots * e.ratio;
          if (e.ratio > 0 && std::abs(wideDots - wantDots) > 0.5 + 1e-6)
            o.Add(at + e.where + ": printed at ratio " + std::to_string(f->ratio) + ", not " + std::to_string(e.ratio));
          const SZplField* addOn = nullptr;
          if (!e.addOn.empty() &&
              !(addOn = take([&](const SZplField& g) { return g.kind == SZplField::Barcode && g.symbology == "S" && g.data == e.addOn; })))
            o.Add(at + e.where + ": no add-on ^BS reading \"" + e.addOn + "\"");
          if (k == 0) {
            CheckBarcodeExtent(c, e, *f, o);
            if (addOn) CheckBarcodeExtent(c, e, *addOn, o);
          }
          break;
        }
        case SExpectedItem::Box: {
          const SZplField* f = take([&](const SZplField& f) {
            return f.kind == SZplField::Box && std::abs(f.x - e.x) <= 1 && std::abs(f.y - e.y) <= 1 &&
                   std::abs(f.width - e.w) <= 1 && std::abs(f.height - e.h) <= 1 &&
                   (e.w <= e.t + 1 || e.h <= e.t + 1 || std::abs(f.thickness - e.t) <= 1);
          });
          if (!f) {
            std::string seen;
            for (const SZplField& g : label.fields)
              if (g.kind == SZplField::Box)
                seen += " " + std::to_string(g.x) + "," + std::to_string(g.y) + " " + std::to_string(g.width) + "x" +
                        std::to_string(g.height) + "/" + std::to_string(g.thickness);
            o.Add(at + e.where + ": no ^GB " + std::to_string(e.x) + "," + std::to_string(e.y) + " " + std::to_string(e.w) +
                  "x" + std::to_string(e.h) + "/" + std::to_string(e.t) + " (boxes:" + seen + ")");
          }
          break;
        }
        case SExpectedItem::Graphic: {
          // The middle of its rectangle lies in a graphic field (a picture's corners may be white).
          if (!covered(e.x + e.w / 2, e.y + e.h / 2))
            o.Add(at + e.where + ": no graphic covers " + std::to_string(e.x) + "," + std::to_string(e.y) + " " +
                  std::to_string(e.w) + "x" + std::to_string(e.h));
          break;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The renderer and the barcode reader, on the first label of the jobs drawn. The label is drawn
// `margin` dots inside a larger picture with the label shift and top folded into its home
// (qvtest::ZplForInkCanvas: the renderer ignores ^LS and ^LT and cuts at ^PW), so that ink the
// printer would not print shows too.

using qvtest::FindOnPath;

using SPicture = qvtest::SPgmPicture;
using qvtest::ReadPgm;

// zbarimg's name of what the printer draws with these letters, for the symbologies both the
// renderer draws and zbarimg reads as they are.
std::vector<std::string> ZbarNames(const SExpectedItem& e) {
  if (e.symbology == "E") return {"EAN-13:"};
  if (e.symbology == "8") return {"EAN-8:"};
  if (e.symbology == "U") return {"UPC-A:", "EAN-13:0"};
  if (e.symbology == "C") return {"CODE-128:"};
  if (e.symbology == "3") return {"CODE-39:"};
  if (e.symbology == "A") return {"CODE-93:"};
  return {};
}

// A box of ink found on the picture, in the label's dots (right and bottom past the last dot).
struct SInkBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  long dots = 0;
  void Add(int x, int y) {
    if (dots++ == 0) {
      left = x, top = y, right = x + 1, bottom = y + 1;
      return;
    }
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
  }
  std::string Text() const {
    return std::to_string(left) + ".." + std::to_string(right - 1) + " x " + std::to_string(top) + ".." +
           std::to_string(bottom - 1);
  }
};

// Every item's ink on the first label: each black dot belongs to the item whose box (where the
// label file put it) holds it; an item with a box and no ink in it printed nothing; an exact
// item's ink is its box within a dot (the renderer draws a box one dot wider and taller than
// its size); ink past what the printer prints of the label (the label within the print width and
// the printable length) is cut by the printer and ink in no item's box is where no item was put.
// The renderer draws a turned barcode's human-readable line unturned and apart from its bars, and
// some symbols (RSS, Plessey, a turned Codabar of fine bars) as that line alone: only upright
// barcodes of the symbologies zbarimg reads have their ink measured, and on a label with another,
// ink in no item's box says nothing (the reader has
// checked where the printer places it, and the driver its box). A text in a font the job
// downloads is drawn in the renderer's own font, wider than the face: its ink is looked for, but
// what of it lies past the label is the renderer's font, not the face.
void CheckInk(const SLabelCase& c, const SPicture& pic, int margin, bool turnedBarcode, SOutcome& o) {
  const int width = c.printWidth > 0 ? std::min(c.printWidth, c.paperWidth) : c.paperWidth;
  const int length = c.printLength > 0 ? std::min(c.printLength, c.paperLength) : c.paperLength;
  std::vector<size_t> boxed;
  // Measured: upright barcodes of the symbologies the renderer draws as zbarimg reads them.
  auto turned = [&](const SExpectedItem& e) {
    return e.kind == SExpectedItem::Barcode && ((e.orientation && e.orientation != 'N') || ZbarNames(e).empty());
  };
  for (size_t i = 0; i < c.items.size(); ++i)
    if (c.items[i].inkW > 0 && c.items[i].inkH > 0) boxed.push_back(i);
  const bool allBoxed = !c.items.empty() && boxed.size() == c.items.size();
  std::vector<SInkBox> ink(c.items.size()), cut(c.items.size());
  SInkBox stray, strayCut;
  // An exact item's box is its ink within a dot; any other's within a millimetre (a glyph's accent
  // above its cell, the renderer's own fonts).
  const int slackMm = DpiOf(c) / 25;
  for (int py = 0; py < pic.height; ++py)
    for (int px = 0; px < pic.width; ++px) {
      if (!pic.Black(px, py)) continue;
      const int x = px - margin, y = py - margin;
      const bool off = x < 0 || y < 0 || x > width || y > length;
      // The item whose box holds the dot, else the nearest whose box and slack hold it.
      long nearest = -1, best = 0;
      for (size_t i : boxed) {
        const SExpectedItem& e = c.items[i];
        const int dx = std::max({e.inkX - x, x - (e.inkX + e.inkW - 1), 0});
        const int dy = std::max({e.inkY - y, y - (e.inkY + e.inkH - 1), 0});
        // A glyph's accent rises above its cell by a fifth of the text's height.
        const int slack = e.inkExact ? 1 : std::max(slackMm, std::min(e.inkW, e.inkH) / 5);
        if (dx > slack || dy > slack) continue;
        if (nearest < 0 || dx + dy < best) nearest = static_cast<long>(i), best = dx + dy;
        if (best == 0) break;
      }
      const bool owned = nearest >= 0;
      if (owned) (off ? cut : ink)[static_cast<size_t>(nearest)].Add(x, y);
      if (!owned) (off ? strayCut : stray).Add(x, y);
    }
  const std::string printed = " of the " + std::to_string(width) + " x " + std::to_string(length) + " dots the printer prints";
  for (size_t i : boxed) {
    const SExpectedItem& e = c.items[i];
    if (turned(e)) continue;
    const std::string box = std::to_string(e.inkX) + ".." + std::to_string(e.inkX + e.inkW - 1) + " x " +
                            std::to_string(e.inkY) + ".." + std::to_string(e.inkY + e.inkH - 1);
    if (cut[i].dots > 0 && !e.downloadedHeight)
      o.Add(e.where + ": its ink " + cut[i].Text() + " reaches past the label" + printed);
    if (ink[i].dots + cut[i].dots == 0) {
      o.Add(e.where + ": no ink where the label file put it (" + box + ")");
      continue;
    }
    if (!e.inkExact) continue;
    SInkBox all = ink[i];
    if (cut[i].dots) all.Add(cut[i].left, cut[i].top), all.Add(cut[i].right - 1, cut[i].bottom - 1);
    if (std::abs(all.left - e.inkX) > 1 || std::abs(all.top - e.inkY) > 1 || std::abs(all.right - (e.inkX + e.inkW)) > 1 ||
        std::abs(all.bottom - (e.inkY + e.inkH)) > 1)
      o.Add(e.where + ": its ink is " + all.Text() + ", not " + box);
  }
  if (!turnedBarcode && strayCut.dots > 0) o.Add("ink " + strayCut.Text() + " reaches past the label" + printed);
  if (allBoxed && !turnedBarcode && stray.dots > 0) o.Add("ink " + stray.Text() + " lies where the label file put no item");
}

class CDecoder {
 public:
  CDecoder() : node_(FindOnPath("node")), zbar_(FindOnPath("zbarimg")) {
    struct stat st;
    ok_ = !node_.empty() && !zbar_.empty() && stat((qvtest::NodeModules() + "/zpl-renderer-js").c_str(), &st) == 0;
  }
  bool Ok() const { return ok_; }

  // Keeps the job's first label to be drawn after the shard's jobs.
  void Queue(size_t index, const SLabelCase& c, const std::string& zpl, const std::string& dir) {
    const int dpi = DpiOf(c), dpmm = dpi == 300 ? 12 : 8, margin = dpi / 4;
    const std::string first = zpl.substr(0, zpl.find("^XZ") == std::string::npos ? zpl.size() : zpl.find("^XZ") + 3);
    std::error_code ec;
    fs::create_directories(dir + "/render", ec);
    const std::string base = dir + "/render/" + std::to_string(index);
    // The renderer reads a graphic field's row fill '!' otherwise than printers: it is spelled out.
    qvtest::WriteFile(base + ".zpl", qvtest::ZplForInkCanvas(qvtest::SpellOutRowFills(first), margin));
    qvtest::WriteFile(base + ".first.zpl", first);
    jobs_.push_back({index, base, margin, dpmm, qvtest::DotsAsInches(std::max(c.paperWidth, c.printWidth) + 2 * margin, dpmm),
                     qvtest::DotsAsInches(c.paperLength + 2 * margin, dpmm)});
  }

  // Draws every label queued and checks each against its case; the problems go to the case's
  // outcome.
  void CheckAll(const std::vector<SLabelCase>& cases, std::vector<SOutcome>& outcomes, const std::string& dir) {
    for (const SJob& j : jobs_) {
      // The renderer does not draw every command; a label it cannot draw leaves no picture.
      if (!qvtest::RenderZpl(node_, j.base + ".zpl", j.base + ".pgm", j.dpmm, j.widthInches, j.heightInches).ok) {
        ++undrawn_;
        continue;
      }
      SPicture pic;
      if (!ReadPgm(qvtest::ReadFile(j.base + ".pgm"), pic)) {
        outcomes[j.index].Add("the renderer's picture cannot be read");
        continue;
      }
      ++drawn_;
      const std::string first = qvtest::ReadFile(j.base + ".first.zpl");
      const SZplJob job = qvtest::CZplLabelReader().Read(first);
      // Fields the renderer does not draw as the printer does: turned barcodes, the symbologies
      // it draws without bars or elsewhere, texts in a downloaded font.
      static const std::set<std::string> kDrawn = {"E", "8", "U", "C", "3", "A"};
      const bool turned = !job.labels.empty() && std::any_of(job.labels[0].fields.begin(), job.labels[0].fields.end(),
                                                             [](const SZplField& f) {
                                                               return (f.kind == SZplField::Barcode &&
                                                                       (f.orientation != 'N' || !kDrawn.count(f.symbology))) ||
                                                                      (f.kind == SZplField::Text && f.font == '@');
                                                             });
      CheckInk(cases[j.index], pic, j.margin, turned, outcomes[j.index]);
      CheckBarcodes(cases[j.index], j.base, first, outcomes[j.index]);
    }
    // The pictures and what was drawn, kept for a look where asked.
    if (const char* keep = std::getenv("QV_ROUNDTRIP_KEEP"); keep && *keep) {
      std::error_code ec;
      fs::create_directories(keep, ec);
      fs::copy(dir + "/render", keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    }
    jobs_.clear();
  }

  int read = 0, unread = 0;
  int Drawn() const { return drawn_; }
  int Undrawn() const { return undrawn_; }

 private:
  struct SJob {
    size_t index;
    std::string base;
    int margin, dpmm;
    std::string widthInches, heightInches;
  };

  // Reads the picture's barcodes: a symbol read as other data than the case says is a problem;
  // one not read at all is counted only (the renderer's bars may be too fine for the reader).
  void CheckBarcodes(const SLabelCase& c, const std::string& base, const std::string& first, SOutcome& o) {
    // zbarimg reads PGM as it is.
    qvtest::RunProgram({zbar_, "--quiet", "-Sean2.disable", "-Sean5.disable", base + ".pgm"}, base + ".zbar",
                       base + ".zbar.err");
    const std::string decoded = qvtest::ReadFile(base + ".zbar");
    // The renderer draws a serial field's barcode without its data: the reader has read those.
    const SZplJob job = qvtest::CZplLabelReader().Read(first);
    auto serial = [&](const SExpectedItem& e) {
      if (job.labels.empty()) return false;
      return std::any_of(job.labels[0].fields.begin(), job.labels[0].fields.end(), [&](const SZplField& f) {
        return f.kind == SZplField::Barcode && f.serial && f.symbology == e.symbology;
      });
    };
    for (const SExpectedItem& e : c.items) {
      if (e.kind != SExpectedItem::Barcode || !e.addOn.empty()) continue;
      if (serial(e)) {
        ++unread;
        continue;
      }
      const std::vector<std::string> names = ZbarNames(e);
      if (names.empty()) continue;
      const std::string want = e.perLabel.front();
      bool found = false, sameKind = false;
      std::istringstream lines(decoded);
      std::string line;
      while (std::getline(lines, line)) {
        for (const std::string& n : names) {
          // zbarimg reads a Code 128 of one character as one of no data: that says nothing.
          if (line.rfind(n, 0) != 0 || line.size() == n.size()) continue;
          sameKind = true;
          const std::string value = line.substr(n.size());
          // The renderer drops a Code 128's last character where '>' comes just before it (the
          // printer's ">0" then that character): the printer-language reader has read it.
          const bool lastAfterEscape = n == "CODE-128:" && want.size() >= 2 && want[want.size() - 2] == '>';
          found = found || value == want || (n == "EAN-13:0" && value == want.substr(0, 12) + want.back()) ||
                  (n == "CODE-39:" && value == want) || (lastAfterEscape && value == want.substr(0, want.size() - 1));
        }
      }
      if (found) {
        ++read;
      } else if (sameKind && std::count_if(c.items.begin(), c.items.end(), [&](const SExpectedItem& x) {
                   return x.kind == SExpectedItem::Barcode && ZbarNames(x) == names;
                 }) == 1) {
        o.Add(e.where + ": zbarimg reads the first label's " + names.front() + " as other data: " + decoded);
      } else {
        ++unread;
      }
    }
  }

  std::string node_, zbar_;
  bool ok_ = false;
  std::vector<SJob> jobs_;
  int drawn_ = 0, undrawn_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The runner.

class LabelRoundTrip : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(CRoundTripRoot::CopyTo(dir_.File("root"), &why)) << why;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    // The printers' ports are in the working folder: this shard's port files lie in its own.
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    counters_ = dir_.File("root/ProgramData/qvdriver/Counters/" + UserName());
    std::error_code ec;
    fs::copy_file(qvtest::SourceDir() + "/modules/grx/samples/logo.png", dir_.File("logo.png"), ec);
  }
  void TearDown() override {
    if (!oldCwd_.empty()) (void)chdir(oldCwd_.c_str());
  }

  static std::string UserName() {
    const char* u = std::getenv("USER");
    if (u && *u) return u;
    return std::to_string(getuid()) == "0" ? "root" : "user";
  }

  // Gives a settable printer the case's settings, where they are not its settings already.
  bool ApplySetup(const SLabelCase& c, SOutcome& o) {
    const qvtest::SRoundTripPrinter* p = nullptr;
    for (const qvtest::SRoundTripPrinter& q : qvtest::RoundTripPrinters())
      if (q.name == c.printer) p = &q;
    if (!p || !p->settable) return true;
    qvtest::SRoundTripSetup& now = setups_[c.printer];
    const qvtest::SRoundTripSetup& want = c.setup;
    auto step = [&](std::vector<std::string> args) {
      const qvtest::SQvprintResult r = qvtest::RunQvprint(dir_.File("root"), args, dir_.File("qvprint"));
      if (r.code != 0) o.Add("setting the printer up: " + args[0] + " " + args[2] + ": " + r.out + r.err);
      return r.code == 0;
    };
    if (want.maxPrintable != now.maxPrintable &&
        !step(want.maxPrintable ? std::vector<std::string>{"set", c.printer, "CustMaxPrintableCy", std::to_string(want.maxPrintable)}
                                : std::vector<std::string>{"unset", c.printer, "CustMaxPrintableCy"}))
      return false;
    now.maxPrintable = want.maxPrintable;
    if (want == now) return true;
    char x[32], y[32];
    std::snprintf(x, sizeof x, "102=%g", want.offsetX);
    std::snprintf(y, sizeof y, "104=%g", want.offsetY);
    if (!step({"pages", c.printer, "--out", dir_.File("setup-pages"), "--document", "--press", "1100", "--set",
               "206=" + std::to_string(want.printWidth), "--set", "207=" + std::to_string(want.top), "--set",
               "208=" + std::to_string(want.shift), "--ok", "--command", "372", "--set", x, "--set", y, "--ok", "--apply"})) {
      setups_.erase(c.printer);  // not known now
      return false;
    }
    now = want;
    return true;
  }

  // Prints the case and checks what the port got; a printed job's first label is queued to be
  // drawn where `render`.
  SOutcome RunCase(size_t index, const SLabelCase& c, bool render) {
    SOutcome o;
    if (!ApplySetup(c, o)) return o;
    const std::string label = dir_.File("case.json");
    qvtest::WriteFile(label, c.json);
    const std::string port = dir_.File(c.printer + ".prn");
    qvtest::WriteFile(port, "");
    std::error_code ec;
    fs::create_directories(counters_, ec);
    for (const auto& [name, content] : c.counterFiles) qvtest::WriteFile(counters_ + "/" + name, content);
    if (!c.pagesSteps.empty()) {
      std::vector<std::string> steps = {"pages", c.printer, "--out", dir_.File("pages")};
      steps.insert(steps.end(), c.pagesSteps.begin(), c.pagesSteps.end());
      steps.push_back("--apply");
      const qvtest::SQvprintResult p = qvtest::RunQvprint(dir_.File("root"), steps, dir_.File("qvprint"));
      if (p.code != 2 || p.err.find(c.pagesRefusal) == std::string::npos)
        o.Add("the font dialog did not refuse \"" + c.pagesRefusal + "\" (exit " + std::to_string(p.code) + "): " + p.out + p.err);
    }
    std::vector<std::string> args = {"label", c.printer, label};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    const qvtest::SQvprintResult r = qvtest::RunQvprint(dir_.File("root"), args, dir_.File("qvprint"), {}, RoundTripClock());
    const std::string zpl = qvtest::ReadFile(port);
    const bool refusedAtAnEdge = !c.expectFailure && r.code != 0 && !c.mayFailText.empty();
    if (c.expectFailure || refusedAtAnEdge) {
      const std::string& part = c.expectFailure ? c.failureText : c.mayFailText;
      if (r.code == 0) o.Add("the job printed (exit 0) where it must fail");
      else if (std::count(r.err.begin(), r.err.end(), '\n') != 1 || r.err.rfind("qvprint: ", 0) != 0)
        o.Add("the failure (exit " + std::to_string(r.code) + ") is not one qvprint: line: " + r.err);
      else if (!Says(r.err, part))
        o.Add("the error does not say \"" + part + "\": " + r.err);
      if (!zpl.empty()) o.Add("the port received " + std::to_string(zpl.size()) + " bytes of a job that must fail");
      // What it printed is drawn too, where the case is drawn: its ink shows what was cut.
      if (r.code == 0 && render && decoder_.Ok()) decoder_.Queue(index, c, zpl, dir_.Path());
      if (refusedAtAnEdge) ++refusedAtAnEdge_;
    } else if (r.code != 0) {
      o.Add("the job failed (exit " + std::to_string(r.code) + "): " + r.err);
    } else {
      const SZplJob job = qvtest::CZplLabelReader().Read(zpl);
      CheckLabels(c, job, o);
      if (render && o.Passed() && decoder_.Ok()) decoder_.Queue(index, c, zpl, dir_.Path());
    }
    if (c.counterFilesUnchanged)
      for (const auto& [name, content] : c.counterFiles)
        if (qvtest::ReadFile(counters_ + "/" + name) != content) o.Add("the counters file " + name + " was changed");
    for (const auto& [name, content] : c.counterFiles) fs::remove(counters_ + "/" + name, ec);
    return o;
  }

  qvtest::TempDir dir_;
  std::string oldCwd_, counters_;
  CDecoder decoder_;
  std::map<std::string, qvtest::SRoundTripSetup> setups_;  // the settable printers' settings now
  int refusedAtAnEdge_ = 0;
};

TEST_P(LabelRoundTrip, Run) {
  const int shard = GetParam();
  const uint64_t seed = static_cast<uint64_t>(EnvNumber("QV_ROUNDTRIP_SEED", 20261217));
  const long long count = EnvNumber("QV_ROUNDTRIP_COUNT", 240);
  const long long only = EnvNumber("QV_ROUNDTRIP_CASE", -1);
  const long long renderEvery = EnvNumber("QV_ROUNDTRIP_RENDER", 6);
  const char* logPath = std::getenv("QV_ROUNDTRIP_LOG");
  const std::string today = Today();

  // The findings' cases first (shared out as the generated ones are), then the generated cases.
  std::vector<SLabelCase> cases;
  const std::vector<SLabelCase> findings = FindingCases();
  if (only < 0)
    for (size_t i = 0; i < findings.size(); ++i)
      if (static_cast<int>(i % kShards) == shard) cases.push_back(findings[i]);
  const size_t findingCases = cases.size();
  for (long long i = shard; i < count; i += kShards)
    if (only < 0 || i == only) cases.push_back(qvtest::GenerateLabelCase(seed, static_cast<int>(i), today));
  if (only >= 0 && only % kShards != shard) GTEST_SKIP() << "case " << only << " is another shard's";

  int passed = 0, knownFailed = 0, knownPassed = 0;
  std::map<std::string, int> knownSeen;
  const auto started = std::chrono::steady_clock::now();
  // Every case is printed first; the labels to be drawn are drawn together, then each case's
  // outcome is told.
  std::vector<SOutcome> outcomes;
  for (size_t k = 0; k < cases.size(); ++k) {
    const SLabelCase& c = cases[k];
    for (const std::string& f : c.faults) ASSERT_TRUE(kKnownFaults.count(f)) << c.name << ": unknown fault " << f;
    const bool render = c.render || (renderEvery > 0 && k % static_cast<size_t>(renderEvery) == 0 && !c.expectFailure);
    outcomes.push_back(RunCase(k, c, render));
  }
  decoder_.CheckAll(cases, outcomes, dir_.Path());
  for (size_t k = 0; k < cases.size(); ++k) {
    const SLabelCase& c = cases[k];
    SOutcome& o = outcomes[k];
    if (!o.Passed() && !(c.setup == qvtest::SRoundTripSetup{})) {
      char settings[256];
      std::snprintf(settings, sizeof settings,
                    "the printer's settings: print width %d, label top %d, label shift %d, print offsets %g, %g mm, "
                    "printable length %d (0.01 mm)",
                    c.setup.printWidth, c.setup.top, c.setup.shift, c.setup.offsetX, c.setup.offsetY, c.setup.maxPrintable);
      o.problems.push_back(settings);
    }
    if (!o.Passed()) o.problems.push_back("the description: " + c.json);
    std::string line = c.name + (c.pagesSteps.empty() ? "" : " (a font named as another)") + ": ";
    if (o.Passed()) {
      ++passed;
      // A known fault that no longer shows fails the run: its entry goes. A generated case
      // refused for another of its items says nothing of its faults.
      if (!c.faults.empty() && (!c.expectFailure || k < findingCases)) {
        ++knownPassed;
        ADD_FAILURE() << c.name << " passes now: the known fault " << c.faults.front()
                      << " no longer shows, and its entry goes from the table";
      }
      line += c.faults.empty() ? "passed" : "passed (known fault no longer shows)";
    } else if (!c.faults.empty()) {
      ++knownFailed;
      for (const std::string& f : c.faults) ++knownSeen[f];
      line += "known fault " + c.faults.front() + ": " + o.problems.front();
    } else {
      std::string all;
      for (const std::string& p : o.problems) all += "\n  " + p;
      ADD_FAILURE() << c.name << " (printer " << c.printer << "):" << all;
      line += "FAILED: " + o.problems.front();
    }
    if (logPath) {
      std::ofstream log(logPath, std::ios::app);
      log << line << "\n";
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("shard %d of seed %llu: %zu cases, %d passed (%d refused at an edge), %d failed as known faults, %d "
              "known-fault cases passed; %d labels drawn and their ink measured, %d the renderer could not draw; "
              "zbarimg read %d barcodes, %d not read; %.1f s\n",
              shard, static_cast<unsigned long long>(seed), cases.size(), passed, refusedAtAnEdge_, knownFailed,
              knownPassed, decoder_.Drawn(), decoder_.Undrawn(), decoder_.read, decoder_.unread, seconds);
  for (const auto& [fault, n] : knownSeen) std::printf("  known fault %s: %d cases\n", fault.c_str(), n);
  RecordProperty("Cases", static_cast<int>(cases.size()));
}

INSTANTIATE_TEST_SUITE_P(Shards, LabelRoundTrip, ::testing::Range(0, kShards));

}  // namespace

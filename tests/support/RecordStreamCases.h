// Record streams made from a seed as applications write them (tests/support/TestRecordStream.h),
// for the round trip through `qvprint print`: each case is a document of one to three pages
// with texts in the printer's fonts, text fields and counters in a printer font, a mapped face or
// one the printer lacks (counters plain or persistent, of a counters file the case's jobs share,
// a key now and then placed twice on a page, their fill any byte), texts that take a counter
// field over (a serial the printer steps, near the ends of its places now and then, and the
// page then one the printer copies, whatever its counters), lines, boxes, polylines,
// barcodes, graphic bands and picture brackets,
// the set-up escapes, copies, and device-mode changes between pages; with what every printed
// label must carry, or that the job must fail. Each case has a second stream, the same one
// damaged at one record (its kind, its size, a field, or its order), which must print whole or
// fail. A case depends only on the seed and its number.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qvtest {

struct SRecordItem {
  enum EKind { Text, Barcode, Box, Graphic };
  EKind kind = Text;
  std::string where;                  // "page 1 text 2"
  std::vector<std::string> perLabel;  // text or barcode content per label of its page (one: all alike)
  char font = 0;                      // texts: the font letter or digit it must print in (0: any)
  std::string symbology;              // barcodes: the command letters
  int x = 0, y = 0, w = 0, h = 0;     // position (texts: the baseline's start; -1: not checked)
  int slack = 1;                      // dots of slack on position and size
  size_t record = 0;                  // the index of the record that draws it
};

struct SRecordPage {
  int labels = 1;                  // the labels the page prints (its copies)
  int paperWidth = 0, paperLength = 0;  // dots of its device mode; 0: the printer's default
  std::vector<SRecordItem> items;
};

struct SRecordCase {
  std::string name;
  std::string stream;              // the stream as written
  bool expectFailure = false;
  std::string failureText;
  std::vector<SRecordPage> pages;
  std::string damaged;             // the same stream damaged at one record
  std::string damage;              // how: "kind", "size", "field" or "order", and where
  // A record the damaged stream dropped or moved elsewhere, or a line whose end points it moved:
  // what it draws may be missing from its page or drawn otherwise, as the damaged stream says
  // (-1: none).
  long long movedRecord = -1;
  // The damage moved, dropped or repeated a suppression escape: the texts and bands a
  // suppression then covers are not printed, as the damaged stream says.
  bool suppressionMoved = false;
  // The record the damage changed, moved, dropped or repeated.
  long long damagedRecord = -1;
  // The values the stream's persistent counters print (as written), each with the labels it is
  // on, and their DEFINECOUNTER records: the damaged stream, printed after it, goes on from the
  // counters file, and no value is on more labels of the two jobs than a step has, unless the
  // damage is to one of those records (another file, key or type).
  std::map<std::string, int> counterLabels;
  int counterPerStep = 1;
  std::vector<size_t> counterRecords;
};

// The printer the cases print on: a TL203 (203 dpi) whose font mapping maps "DejaVu Sans" to
// its font "ZPL 0".
inline constexpr const char* kRecordCaseMappedFace = "DejaVu Sans";

SRecordCase GenerateRecordCase(uint64_t seed, int index);

}  // namespace qvtest

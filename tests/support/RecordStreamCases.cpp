// The round trip's record-stream cases: what an application draws on a page, as records and
// escapes of the tests' own writer, and what the printer must print of it.
#include "tests/support/RecordStreamCases.h"

#include <algorithm>
#include <map>
#include <random>

#include "tests/support/TestRecordStream.h"
#include "tests/support/ZplLabelReader.h"

namespace qvtest {

namespace {

using R = CTestRecordStream;

// The printer's fonts 0 to 6 (ZPL A to H without C): cell height, width, ascent, letter.
struct SFont {
  int height, width, ascent;
  char letter;
};
constexpr SFont kFonts[] = {{9, 6, 7, 'A'},    {11, 9, 11, 'B'},  {18, 12, 14, 'D'}, {28, 20, 23, 'E'},
                            {26, 16, 21, 'F'}, {60, 48, 48, 'G'}, {21, 19, 21, 'H'}};
// Texts that carry the printer language's own marks (the command and control prefixes, the
// hexadecimal escape) and letters of the code page above ASCII, which must print as they are.
constexpr const char* kMarkedText = "AB^~_\\" "\xC4\xE9\xDF\xFC" "09";
// Every item lies within 450 x 440 dots, which every paper the cases choose (60 mm on) holds.
constexpr int kDpi = 203;

class CCaseMaker {
 public:
  CCaseMaker(uint64_t seed, int index)
      : m_random(seed * 1000003u + static_cast<uint64_t>(index)),
        m_counters(seed * 7919u + static_cast<uint64_t>(index) + 0xC0C0ull),
        m_index(index) {}

  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
  // The counters' fills and counters files come from a stream of their own, so that the other
  // items of a case stay what they were.
  int CounterInt(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_counters); }
  bool Chance(int percent) { return Int(1, 100) <= percent; }
  std::string Chars(const char* set, int length) {
    const std::string s(set);
    std::string out;
    for (int i = 0; i < length; ++i) out += s[static_cast<size_t>(Int(0, static_cast<int>(s.size()) - 1))];
    return out;
  }
  static int Mm100(int dots) { return (dots * 2540 + kDpi / 2) / kDpi; }
  // A counter's value as the label shows it: padded on the left with the fill to its digits (a
  // minus sign before a fill of "0"), or cut to its leftmost digits.
  static std::string CounterText(int value, int digits, char fill) {
    std::string text = std::to_string(value);
    const size_t width = static_cast<size_t>(digits);
    if (text.size() >= width) return text.substr(0, width);
    const size_t pad = width - text.size();
    text.insert(0, pad, fill);
    if (fill == '0' && text[pad] == '-') std::swap(text[0], text[pad]);
    return text;
  }

  SRecordCase Make(uint64_t seed, int index) {
    SRecordCase c;
    c.name = "seed " + std::to_string(seed) + " case " + std::to_string(index);
    CTestRecordStream s;
    const bool devMode = Chance(50);
    int paperW = 0, paperL = 0;
    if (devMode) {
      paperW = Int(60, 100) * 10;
      paperL = Int(60, 150) * 10;
    }
    s.StartDoc(0, devMode ? TestDevMode(paperW, paperL, 1) : std::vector<uint8_t>{},
               Chance(80) ? std::optional<std::u16string>(u"case") : std::nullopt);
    const int pages = Int(1, 3);
    // A copy count set by the escape holds for the pages after it, a device-mode change too.
    int copies = 1;
    for (int p = 0; p < pages; ++p) {
      if (p > 0 && Chance(40)) {
        // A new device mode between pages: another paper.
        paperW = Int(60, 100) * 10;
        paperL = Int(60, 150) * 10;
        s.StartDoc(static_cast<uint32_t>(Int(1, 3)), TestDevMode(paperW, paperL, 1), std::nullopt);
      }
      m_page = p;
      SRecordPage page;
      page.paperWidth = paperW ? (paperW * kDpi + 127) / 254 : 0;
      page.paperLength = paperL ? (paperL * kDpi + 127) / 254 : 0;
      s.StartPage();
      if (Chance(40)) {
        // A count below 1 sets one copy.
        const int asked = Chance(15) ? Int(-2, 0) : Int(1, 3);
        copies = std::max(asked, 1);
        s.Escape(kEscCopyCount, R::Int32Input(asked), 0, 0, 4);
      }
      page.labels = copies;
      SetUpEscapes(s);
      const int items = Int(1, 6);
      // Now and then one of the page's texts is a serial the printer steps (a counter field the
      // text takes over): the page is then one page the printer copies, whatever its counters.
      const int fieldAt = CounterInt(0, 99) < 20 ? CounterInt(0, items - 1) : -1;
      m_printerCopies = fieldAt >= 0 && page.labels > 1;
      m_fieldRepeat = 0;
      m_pageCounters = false;
      for (int i = 0; i < items; ++i) {
        const std::string where = "page " + std::to_string(p + 1) + " item " + std::to_string(i + 1);
        // Beside the page's other items, whose draws stay what they were.
        if (i == fieldAt) FieldText(s, page, c, where + " (a serial the printer steps)");
        const size_t before = page.items.size();
        Item(s, page, c, where);
        // The drawing record is the item's last (a picture's band lies inside its bracket).
        for (size_t k = before; k < page.items.size(); ++k)
          page.items[k].record = s.Records().size() - (page.items[k].kind == SRecordItem::Graphic && Bracketed(s) ? 2 : 1);
      }
      // The printer steps every serial of a label after one number of labels.
      if (m_printerCopies && m_pageCounters && m_fieldRepeat != m_perStep) Refuse(c, "step after different numbers of labels");
      s.EndPage();
      c.pages.push_back(page);
    }
    s.EndDoc();
    c.stream = s.Bytes();
    c.counterPerStep = std::max(m_perStep, 1);
    for (const auto& [key, k] : m_keys)
      for (const auto& [n, value] : k.values) ++c.counterLabels[value];
    Damage(s, c);
    return c;
  }

 private:
  static bool Bracketed(CTestRecordStream& s) {
    return s.Records().back().command == kRecEscape && s.Records().back().body.size() >= 4 &&
           s.Records().back().body[0] == (kEscEndPicture & 0xFF) && s.Records().back().body[1] == (kEscEndPicture >> 8);
  }

  // The escapes that set up a page or change nothing on this printer.
  void SetUpEscapes(CTestRecordStream& s) {
    if (Chance(20)) s.Escape(kEscQuerySupport, {static_cast<uint8_t>(Int(0, 255)), 0x1F});
    if (Chance(20)) s.Escape(kEscCutter, R::Int32Input(Int(0, 5)), 0, 0, 4);
    if (Chance(15)) s.Escape(kEscSelectFormat, R::FormatInput(0, Int(1, 9)));
    if (Chance(20)) s.Escape(kEscNull, {});
    if (Chance(15)) {
      s.Escape(kEscBeginSuppress, {1});
      s.Escape(kEscEndSuppress, {});
    }
    if (Chance(15)) s.Escape(kEscPassThrough, R::PassThroughInput("~SD15"));
  }

  void Item(CTestRecordStream& s, SRecordPage& page, SRecordCase& c, const std::string& where) {
    SRecordItem e;
    e.where = where;
    switch (Int(0, 8)) {
      case 0:
      case 1: {  // a text in a printer font
        const int f = Int(0, 6);
        const int length = std::clamp(200 / kFonts[f].width, 1, Int(2, 8));
        const std::string text = Chars(Chance(25) ? kMarkedText : "ABCDEFGHJKLMNPRSTUVWXYZ0123456789", length);
        const int x = Int(20, 220), y = Int(40 + kFonts[f].ascent, 380);
        s.DeviceText(f, x, y, text, kFonts[f].width, kFonts[f].height, kFonts[f].ascent);
        e.kind = SRecordItem::Text;
        e.perLabel = {Latin1ToUtf8(text)};
        e.font = kFonts[f].letter;
        e.x = x, e.y = y;
        break;
      }
      case 2: {  // a text field in a printer font, a mapped face or one the printer lacks
        const int pick = Int(0, 9);
        const std::string face = pick < 5 ? "ZPL 0" : pick < 9 ? kRecordCaseMappedFace : "Arial";
        const std::string text = Chars(Chance(25) ? kMarkedText : "abcdefghijkmnopqrstuvwxyz ABCDEFGH0123456789", Int(3, 8));
        const int height = Int(20, 50), x = Int(20, 200), y = Int(40, 360);
        s.Escape(kEscTextField, R::TextFieldInput(text, face, height, x, y, x + 240, y + height + 10));
        if (face == "Arial") Refuse(c, "asks for the face \"Arial\"");
        e.kind = SRecordItem::Text;
        e.perLabel = {Latin1ToUtf8(text)};
        e.font = '0';
        e.x = -1;
        break;
      }
      case 3: {  // a counter, stepped from label to label of the page
        const std::string face = Chance(70) ? "ZPL 0" : kRecordCaseMappedFace;
        // The printer steps all serials of a label after one number of labels.
        int digits = Int(3, 6), step = Int(1, 3), start = Int(0, 99);
        if (!m_perStep) m_perStep = Int(1, 2);
        const int perStep = m_perStep;
        const int x = Int(20, 200), y = Int(40, 360);
        // The fill byte: "0" mostly, else any byte. 0 is the record's default, "0"; one the
        // font cannot print (a control character, DEL, a byte above 127 widened as signed)
        // fails the job naming the counter; a fill other than "0" or a blank prints the page
        // a copy.
        const uint8_t fill = CounterInt(0, 99) < 80 ? '0' : static_cast<uint8_t>(CounterInt(0, 255));
        const bool printable = fill == 0 || (fill >= 0x20 && fill < 0x7F);
        // A persistent counter now and then, of one of two keys of the case's counters file:
        // it goes on from the file over the pages and jobs, a key placed twice on a page prints
        // one value in both places, and its values (six digits from 100000) never print again.
        std::string file, key;
        SCounterKey* persistent = nullptr;
        if (CounterInt(0, 99) < 35) {
          file = "rs" + std::to_string(m_index) + ".ini";
          key = CounterInt(0, 1) ? "k2" : "k1";
          SCounterKey& k = m_keys[key];
          if (!k.defined) k = SCounterKey{true, CounterInt(6, 7), CounterInt(100000, 899999), CounterInt(1, 3), -1, 0, 0};
          if (k.page != m_page) {
            // The printer cannot finish a step an earlier page began: a page it copies begins a
            // step of its own.
            if (m_printerCopies && m_perStep > 1) k.labels = (k.labels + m_perStep - 1) / m_perStep * m_perStep;
            k.offset = k.labels;
            k.labels += page.labels;
            k.page = m_page;
          }
          digits = k.digits, start = k.start, step = k.step;
          persistent = &k;
        }
        // A plain counter now and then starts below 0, falls below its limit or wraps past it.
        bool wrap = false;
        int limit = 0;
        if (!persistent) {
          const int how = CounterInt(0, 9);
          if (how < 2) start = CounterInt(-20, -1);
          if (how == 2 || how == 3) {
            wrap = true;
            limit = start + CounterInt(0, 4);
          } else if (how == 4 || how == 5) {
            step = -step;
            limit = start - CounterInt(0, 4);
          }
        }
        s.Escape(kEscDefineCounter, R::CounterInput(face, Mm100(Int(24, 40)), Mm100(x), Mm100(y), digits,
                                                    static_cast<char>(fill), start, step, perStep, file, key, wrap, limit));
        if (!printable) Refuse(c, "fill character");
        e.kind = SRecordItem::Text;
        e.font = '0';
        e.x = -1;
        const char shown = fill == 0 ? '0' : static_cast<char>(fill);
        bool returned = false, below = false, otherFill = false;
        for (int k = 0, value = start; k < page.labels; ++k) {
          const int at = persistent ? start + step * ((persistent->offset + k) / perStep) : value;
          below |= at < 0;
          otherFill |= fill != 0 && fill != '0' && fill != ' ' && static_cast<int>(std::to_string(at).size()) < digits;
          if (persistent) {
            const int n = persistent->offset + k;
            e.perLabel.push_back(CounterText(start + step * (n / perStep), digits, shown));
            persistent->values[n] = e.perLabel.back();
            continue;
          }
          e.perLabel.push_back(CounterText(value, digits, shown));
          if ((k + 1) % perStep == 0) {
            value += step;
            if ((wrap && step > 0 && value > limit) || (step < 0 && value < limit)) {
              value = start;
              returned |= k + 1 < page.labels;
            }
          }
        }
        // On a page the printer copies the printer steps the counter: it counts from 0 up,
        // shows zeros or blanks before a number and never returns to a start value.
        if (m_printerCopies && printable && (returned || below || otherFill)) Refuse(c, "cannot be stepped by the printer");
        m_pageCounters = true;
        if (persistent) c.counterRecords.push_back(s.Records().size() - 1);
        break;
      }
      case 4: {  // a line or a box
        const int kind = Int(0, 2) == 2 ? 4 : Int(1, 2), width = Int(1, 5);
        const int x = Int(20, 250), y = Int(40, 360);
        const int w = kind == 2 ? 0 : Int(20, 180), h = kind == 1 ? 0 : Int(20, 60);
        s.Escape(kEscLine, R::LineInput(x, y, x + w, y + h, kind, width));
        e.kind = SRecordItem::Box;
        e.x = x, e.y = y, e.w = w, e.h = h;
        e.slack = width + 1;
        break;
      }
      case 5: {  // a polyline of level and upright segments: a box each
        const int width = Int(1, 4), x = Int(20, 200), y = Int(40, 300), w = Int(20, 150), h = Int(20, 60);
        s.Polyline(static_cast<uint32_t>(width), {{x, y}, {x + w, y}, {x + w, y + h}});
        SRecordItem second = e;
        e.kind = second.kind = SRecordItem::Box;
        e.x = x, e.y = y, e.w = w, e.h = 0;
        second.x = x + w, second.y = y, second.w = 0, second.h = h;
        e.slack = second.slack = width + 1;
        second.where += " (second segment)";
        page.items.push_back(second);
        break;
      }
      case 6: {  // a barcode
        const int type = Int(0, 2);
        const int x = Int(20, 180), y = Int(40, 340), height = Int(30, 60);
        std::string data;
        if (type == 0) {
          data = Chars("0123456789", 12);
          e.symbology = "E";
          e.perLabel = {data + Mod10CheckDigit(data)};
        } else {
          data = Chars(type == 1 ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdef" : "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", Int(3, 6));
          e.symbology = type == 1 ? "C" : "3";
          e.perLabel = {data};
          // Code 128's data comes with a character each side, which the printer's engine drops.
          if (type == 1) data = "0" + data + "0";
        }
        s.Escape(kEscBarcode, R::BarcodeInput(type == 0 ? 23 : type == 1 ? 9 : 4, x, y, height, 2, 4, data, Chance(50)));
        e.kind = SRecordItem::Barcode;
        e.x = x, e.y = -1;
        break;
      }
      case 7:
      case 8: {  // a band of page graphics, in a picture bracket or not
        const int left = Int(3, 30) * 8, top = Int(40, 380), w = Int(2, 8) * 8, h = Int(8, 32);
        const bool picture = Chance(40);
        const auto record = R::PictureInput("Logo" + std::to_string(Int(1, 3)), Mm100(left), Mm100(top), Mm100(w), Mm100(h));
        if (picture) s.Escape(kEscBeginPicture, record);
        s.BlackBand(left, top, left + w, top + h);
        if (picture) s.Escape(kEscEndPicture, record);
        e.kind = SRecordItem::Graphic;
        e.x = left, e.y = top, e.w = w, e.h = h;
        break;
      }
    }
    page.items.push_back(e);
  }

  // A text in a printer font that takes a counter field over: its rightmost number is the
  // serial the printer steps by the field's increment after the field's labels, in the
  // number's own places (zeros kept). One that would leave those places over the page's copies
  // (past its last or below 0) fails the job, as a label's serial does.
  void FieldText(CTestRecordStream& s, SRecordPage& page, SRecordCase& c, const std::string& where) {
    if (!m_perStep) m_perStep = CounterInt(1, 2);
    const int places = CounterInt(1, 5);
    int room = 1;
    for (int i = 0; i < places; ++i) room *= 10;
    const int increment = CounterInt(0, 3) == 0 ? -CounterInt(1, 3) : CounterInt(1, 3);
    // Near either end of its places now and then.
    const int how = CounterInt(0, 5);
    const int value = how == 0 ? room - 1 - CounterInt(0, std::min(room - 1, 2))
                      : how == 1 ? CounterInt(0, std::min(room - 1, 2))
                                 : CounterInt(0, room - 1);
    // Mostly after the labels of the case's counters, now and then after others.
    const int perStep = CounterInt(0, 9) == 0 ? 3 - m_perStep : m_perStep;
    m_fieldRepeat = perStep;
    // Its letters now and then the printer language's marks, a comma or letters above ASCII.
    const bool marked = CounterInt(0, 3) == 0;
    auto letters = [&](int n) {
      const std::string set = marked ? std::string("AB^~_\\,") + "\xC4\xE9\xDF\xFC" : "ABCDEFGHJKLMNPRSTUVWXYZ";
      std::string t;
      for (int i = 0; i < n; ++i) t += set[static_cast<size_t>(CounterInt(0, static_cast<int>(set.size()) - 1))];
      return t;
    };
    const std::string prefix = letters(CounterInt(1, 3));
    const std::string suffix = CounterInt(0, 3) == 0 ? letters(CounterInt(1, 2)) : "";
    auto number = [&](long long v) {
      std::string t = std::to_string(v);
      return std::string(static_cast<size_t>(places) - t.size(), '0') + t;
    };
    const std::string text = prefix + number(value) + suffix;
    int f = CounterInt(0, 6);
    while (static_cast<int>(text.size()) * kFonts[f].width > 240) --f;
    const int x = CounterInt(20, 200), y = CounterInt(40 + kFonts[f].ascent, 380);
    const int digits = CounterInt(0, 2) == 0 ? 0 : CounterInt(0, 1) ? places : static_cast<int>(text.size());
    s.Escape(kEscCounterField, R::CounterFieldInput(digits, perStep, increment));
    s.DeviceText(f, x, y, text, kFonts[f].width, kFonts[f].height, kFonts[f].ascent);
    SRecordItem e;
    e.where = where;
    e.kind = SRecordItem::Text;
    e.font = kFonts[f].letter;
    e.x = x, e.y = y;
    e.record = s.Records().size() - 1;
    for (int k = 0; k < page.labels; ++k) {
      const long long v = value + static_cast<long long>(increment) * (k / perStep);
      if (v < 0 || v >= room) {
        Refuse(c, "The counter field of the text");
        break;
      }
      e.perLabel.push_back(Latin1ToUtf8(prefix + number(v) + suffix));
    }
    page.items.push_back(e);
  }

  // The same stream damaged at one record: its command, its size, one of its bytes, or its
  // place (moved, dropped or repeated).
  void Damage(const CTestRecordStream& written, SRecordCase& c) {
    CTestRecordStream s = written;
    std::vector<STestRecord>& records = s.Records();
    const size_t at = static_cast<size_t>(Int(0, static_cast<int>(records.size()) - 1));
    STestRecord& r = records[at];
    const std::string which = "record " + std::to_string(at) + " (command " + std::to_string(r.command) + ")";
    c.damagedRecord = static_cast<long long>(at);
    switch (Int(0, 3)) {
      case 0: {
        const uint32_t was = r.command;
        do r.command = static_cast<uint32_t>(Int(0, 13));
        while (r.command == was);
        c.damage = "kind: " + which + " made command " + std::to_string(r.command);
        break;
      }
      case 1: {
        const size_t was = r.body.size();
        const size_t size = Chance(50) && was >= 4 ? static_cast<size_t>(Int(0, static_cast<int>(was) - 1)) & ~size_t{3}
                                                   : was + 4 * static_cast<size_t>(Int(1, 8));
        r.body.resize(size, static_cast<uint8_t>(Int(0, 255)));
        c.damage = "size: " + which + " of " + std::to_string(was) + " bytes made " + std::to_string(size);
        break;
      }
      case 2: {
        if (r.body.empty()) {
          r.body.assign(4 * static_cast<size_t>(Int(1, 4)), static_cast<uint8_t>(Int(1, 255)));
          c.damage = "field: " + which + " given a body";
          break;
        }
        const size_t byte = static_cast<size_t>(Int(0, static_cast<int>(r.body.size()) - 1));
        const uint8_t was = r.body[byte];
        do r.body[byte] = static_cast<uint8_t>(Int(0, 255));
        while (r.body[byte] == was);
        c.damage = "field: " + which + " byte " + std::to_string(byte) + " " + std::to_string(was) + " made " +
                   std::to_string(r.body[byte]);
        // A line's end points moved make another line: a slanted one prints as graphics, a point
        // of the pen as nothing (as the damaged stream says).
        const bool line = r.command == kRecPolyline || (r.command == kRecEscape && r.body[0] == kEscLine && r.body[1] == 0);
        if (line) c.movedRecord = static_cast<long long>(at);
        break;
      }
      default: {
        const int how = Int(0, 2);
        c.suppressionMoved = r.command == kRecEscape && r.body.size() >= 4 && r.body[1] == (kEscBeginSuppress >> 8) &&
                             (r.body[0] == (kEscBeginSuppress & 0xFF) || r.body[0] == (kEscEndSuppress & 0xFF));
        if (how == 0 && records.size() > 1) {
          const size_t to = static_cast<size_t>(Int(0, static_cast<int>(records.size()) - 1));
          STestRecord moved = r;
          records.erase(records.begin() + static_cast<ptrdiff_t>(at));
          records.insert(records.begin() + static_cast<ptrdiff_t>(std::min(to, records.size())), moved);
          c.damage = "order: " + which + " moved to " + std::to_string(to);
          c.movedRecord = static_cast<long long>(at);
        } else if (how == 1) {
          records.erase(records.begin() + static_cast<ptrdiff_t>(at));
          c.damage = "order: " + which + " dropped";
          c.movedRecord = static_cast<long long>(at);
        } else {
          records.insert(records.begin() + static_cast<ptrdiff_t>(at), records[at]);
          c.damage = "order: " + which + " repeated";
        }
        break;
      }
    }
    c.damaged = s.Bytes();
  }

  // The job must fail; with more than one cause its error may say any of them.
  static void Refuse(SRecordCase& c, const std::string& part) {
    c.failureText = c.expectFailure && c.failureText != part ? std::string() : part;
    c.expectFailure = true;
  }

  // A persistent counter's key: its settings (the same wherever the case defines it) and its
  // labels: those of the pages before, and the first of the page it is on.
  struct SCounterKey {
    bool defined = false;
    int digits = 6, start = 0, step = 1;
    int page = -1, labels = 0, offset = 0;
    std::map<int, std::string> values;  // by the counter's label in the job
  };

  std::mt19937_64 m_random, m_counters;
  int m_index = 0, m_page = 0;
  std::map<std::string, SCounterKey> m_keys;
  int m_perStep = 0;  // the labels per step of the case's counters and serials
  bool m_printerCopies = false;  // the page in hand is one page the printer copies
  int m_fieldRepeat = 0;         // the labels a step of the page's serial the printer steps
  bool m_pageCounters = false;   // the page defines a counter
};

}  // namespace

SRecordCase GenerateRecordCase(uint64_t seed, int index) { return CCaseMaker(seed, index).Make(seed, index); }

}  // namespace qvtest

// The spool record reader: reassembly from any split of the stream, holding back and replay
// (a table of record sequences against the order of execution), failures inside a replay, the
// body buffer's growth, refused lengths, malformed bodies and the text item of a TEXTOUT.
#include <gtest/gtest.h>

#include "tests/support/FontFixture.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "abi/RecordStream.h"
#include "spool/TextData.h"

namespace {

using Bytes = std::vector<BYTE>;

// Stores the value low byte first and grows the buffer with zeros if the four bytes do not fit:
// 0x1234 becomes 34 12 00 00. Tests also use it to overwrite a field of a finished body.
void PutU32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// The length in the 8-byte header counts the body alone, so a record without a body is 8 bytes
// with length 0.
Bytes Record(uint32_t command, const Bytes& body) {
  Bytes r;
  PutU32(r, 0, command);
  PutU32(r, 4, static_cast<uint32_t>(body.size()));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

// The fixed part is 28 bytes. The input size goes to offset 4 and the input's place, counted from
// the start of the body, to offset 16; without input both stay 0. Offsets 8 and 12 take the origin
// and 24 the output size, which the routing test fills in.
Bytes EscapeBody(uint32_t escape, const Bytes& input = {}) {
  Bytes b(28, 0);
  PutU32(b, 0, escape);
  PutU32(b, 4, static_cast<uint32_t>(input.size()));
  if (!input.empty()) {
    PutU32(b, 16, 28);
    b.insert(b.end(), input.begin(), input.end());
  }
  return b;
}

// The slot at 84 points to the name right behind the 92 fixed bytes. The name is UTF-16, low byte
// first, and the two zero bytes at its end are required: a name without them is refused.
Bytes DocBody(const std::u16string& name) {
  Bytes b(92, 0);
  PutU32(b, 84, 92);
  for (char16_t c : name) {
    b.push_back(static_cast<BYTE>(c));
    b.push_back(static_cast<BYTE>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

using qvtest::MakeBaseDevice;

// A device that records each executed record as a short label and its body, instead of running
// it; the record numbered failAt (in execution order) fails.
class CRecordingDev : public CDev {
 public:
  CRecordingDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {}
  // Static, because the constructors call it while the base class is still being built.
  // make_unique clears the block, so the device mode starts as zeros of the model's size.
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
  int ExecuteRecord() override {
    std::string label;
    switch (RecordHeader.nCommand) {
      case DRVOUT_STARTDOC: label = "SD"; break;
      case DRVOUT_STARTPAGE: label = "SP"; break;
      case DRVOUT_ENDPAGE: label = "EP"; break;
      case DRVOUT_ENDDOC: label = "ED"; break;
      case DRVOUT_PAGEGRAPHICS: label = "G"; break;
      case DRVOUT_TEXTOUT: label = "T"; break;
      case DRVOUT_ESCAPE: {
        // Copied out with memcpy because the byte buffer promises no alignment for a 32-bit read.
        uint32_t e = 0;
        std::memcpy(&e, pRecordBody.get(), 4);
        label = "E" + std::to_string(e);
        break;
      }
      default: label = "?" + std::to_string(RecordHeader.nCommand);
    }
    labels.push_back(label);
    // The body is copied because the reader uses the same buffer again for later records. The
    // header's length sets the end, as the buffer may be longer than the body.
    bodies.emplace_back(pRecordBody.get(), pRecordBody.get() + RecordHeader.nLength);
    // The label is already stored here, so the first record counts as 1 and a failAt of 0 matches
    // none.
    return static_cast<int>(labels.size()) == failAt ? 0 : 1;
  }
  std::vector<std::string> labels;
  std::vector<Bytes> bodies;
  int failAt = 0;
};

// Feeds the bytes in pieces of the given sizes (cycled) as the entry point does; returns the
// AND of the reader's answers.
int Feed(CDev& dev, const Bytes& stream, const std::vector<size_t>& pieces) {
  int result = 1;
  size_t at = 0, k = 0;
  while (at < stream.size()) {
    // The last piece is cut to what is left, so a size above the stream's length, such as 1 << 20,
    // hands it over whole.
    size_t n = std::min(pieces[k++ % pieces.size()], stream.size() - at);
    // The reader may take less than it is offered, so the rest of the piece is offered again until
    // it is used up.
    while (n > 0) {
      DWORD consumed = 0;
      result &= dev.WriteRecordData(stream.data() + at, static_cast<DWORD>(n), consumed);
      EXPECT_GT(consumed, 0u);
      // A reader that takes nothing would keep this loop running for ever, so the feed gives up
      // with a failure.
      if (consumed == 0) return 0;
      at += consumed;
      n -= consumed;
    }
  }
  return result;
}

Bytes Concat(const std::vector<Bytes>& records) {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

Bytes SP() { return Record(DRVOUT_STARTPAGE, {}); }
Bytes EP() { return Record(DRVOUT_ENDPAGE, {}); }
Bytes ED() { return Record(DRVOUT_ENDDOC, {}); }
Bytes E(uint32_t escape) { return Record(DRVOUT_ESCAPE, EscapeBody(escape)); }
// 140 zero bytes are the shortest text body that is accepted; 139 are refused below.
Bytes T() { return Record(DRVOUT_TEXTOUT, Bytes(140, 0)); }

TEST(RecordStream, AnySplitGivesTheSameExecution) {
  // A band 16 pixels wide and 3 rows high needs 2 bytes a row, so 6 bytes follow the 20 fixed
  // ones. The later resize keeps those 20 and fills only the new bytes with 0x5A.
  Bytes band(20, 0);
  PutU32(band, 8, 16);
  PutU32(band, 12, 3);
  band.resize(20 + 3 * 2, 0x5A);
  // Longer than the 1024 bytes the body buffer starts with, so the buffer has to grow in the
  // middle of the stream. The changing byte pattern shows up pieces that are lost or stored in the
  // wrong place.
  Bytes big(5000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7);
  const Bytes stream = Concat({Record(DRVOUT_STARTDOC, DocBody(u"Job")), SP(), E(17), Record(DRVOUT_PAGEGRAPHICS, band),
                               T(), Record(DRVOUT_ESCAPE, EscapeBody(121, big)), EP(), SP(), E(230), T(), EP(), ED()});
  CRecordingDev whole;
  whole.BeginRecordStream();
  ASSERT_EQ(Feed(whole, stream, {stream.size()}), 1);
  // Not the order of the stream: escape 230 comes after the second page start but is executed
  // before it, because that page start is still held back.
  const std::vector<std::string> expected = {"SD", "SP", "E17", "G", "T", "E121", "EP", "E230", "SP", "T", "EP", "ED"};
  EXPECT_EQ(whole.labels, expected);

  // A fixed seed gives the same random splits on every run, so a failure can be repeated.
  std::mt19937 rng(1234);
  // Sizes around the 8-byte header: 1 and 3 cut it in several places, 7 and 1 split off its last
  // byte, 8 ends right behind it and 9 takes one byte of the body along.
  std::vector<std::vector<size_t>> splits = {{1}, {3}, {7, 1, 4096}, {8}, {9}};
  for (int i = 0; i < 5; ++i) {
    std::vector<size_t> random;
    for (int j = 0; j < 50; ++j) random.push_back(1 + rng() % 300);
    splits.push_back(random);
  }
  // The bodies are compared as well as the labels, since a wrongly joined body would still give
  // the right label for most records.
  for (const auto& split : splits) {
    CRecordingDev dev;
    dev.BeginRecordStream();
    EXPECT_EQ(Feed(dev, stream, split), 1);
    EXPECT_EQ(dev.labels, whole.labels) << "first piece " << split[0];
    EXPECT_EQ(dev.bodies, whole.bodies) << "first piece " << split[0];
  }
}

TEST(RecordStream, HoldingBackAndReplay) {
  struct Case {
    const char* what;
    std::vector<Bytes> records;
    std::vector<std::string> executed;  // after the last record
  };
  // Page starts and set-up escapes wait in a queue; a drawing record, a page end or the document
  // end runs the queue in order and then itself. In SP, E17, SP the second page start releases the
  // first two and then waits, so two labels appear. Escape 230 is put before a held page start,
  // and with none held it queues like the others.
  const Case cases[] = {
      {"a page start waits", {SP()}, {}},
      {"page start then end", {SP(), EP()}, {"SP", "EP"}},
      {"format selection goes before the held page start", {SP(), E(230), T()}, {"E230", "SP", "T"}},
      {"format selection without a page start keeps its place", {E(17), E(230), T()}, {"E17", "E230", "T"}},
      {"a set-up escape waits", {E(17)}, {}},
      {"a set-up escape runs before the page end", {E(17), EP()}, {"E17", "EP"}},
      {"a drawing escape runs at once", {E(131)}, {"E131"}},
      {"a drawing escape after a held page start", {SP(), E(131)}, {"SP", "E131"}},
      {"all six drawing escapes", {E(121), E(131), E(143), E(8001), E(8052), E(8080)},
       {"E121", "E131", "E143", "E8001", "E8052", "E8080"}},
      {"a second page start releases the first", {SP(), E(17), SP()}, {"SP", "E17"}},
      {"the document end releases everything", {E(17), SP(), E(18), ED()}, {"E17", "SP", "E18", "ED"}},
  };
  for (const Case& c : cases) {
    CRecordingDev dev;
    dev.BeginRecordStream();
    // One byte at a time, so holding back is tested together with reassembly of the header and
    // body.
    EXPECT_EQ(Feed(dev, Concat(c.records), {1}), 1) << c.what;
    EXPECT_EQ(dev.labels, c.executed) << c.what;
  }
}

TEST(RecordStream, AFailureInAReplayDropsTheRecordsBehindIt) {
  CRecordingDev dev;
  dev.BeginRecordStream();
  dev.failAt = 1;
  // The replay is started by the text, whose own result is not the call's answer.
  EXPECT_EQ(Feed(dev, Concat({E(17), E(18), T()}), {1 << 20}), 1);
  EXPECT_EQ(dev.labels, (std::vector<std::string>{"E17"}));
  // A record left in the queue would run again with the next drawing record.
  EXPECT_TRUE(dev.RecordQueue.empty());
  // The stream goes on; a record executed at once reports its failure.
  dev.failAt = 2;
  // With an empty queue the text runs at once as the second record executed, so its failure is the
  // answer. The next text is the third and succeeds.
  EXPECT_EQ(Feed(dev, T(), {1 << 20}), 0);
  EXPECT_EQ(Feed(dev, T(), {1 << 20}), 1);
  EXPECT_EQ(dev.labels, (std::vector<std::string>{"E17", "T", "T"}));
}

TEST(RecordStream, BodyBufferGrowsToExactlyTheLongestBody) {
  CRecordingDev dev;
  dev.BeginRecordStream();
  EXPECT_EQ(dev.nRecordCapacity, 1024);
  // The 140 bytes of the text fit in the first 1024; the 5000 bytes of the band do not, and the
  // new capacity is exactly 5000, not rounded up.
  Feed(dev, Concat({T(), Record(DRVOUT_PAGEGRAPHICS, Bytes(5000, 1))}), {100});
  EXPECT_EQ(dev.nRecordCapacity, 5000);
  const BYTE* buffer = dev.pRecordBody.get();
  Feed(dev, Record(DRVOUT_PAGEGRAPHICS, Bytes(100, 2)), {1});
  // The same pointer shows that a shorter body does not cause a new allocation.
  EXPECT_EQ(dev.pRecordBody.get(), buffer);
  // The buffer still has room for 5000 bytes, but the record must show just its own 100.
  EXPECT_EQ(dev.bodies.back(), Bytes(100, 2));
  dev.EndRecordStream();
  EXPECT_EQ(dev.pRecordBody, nullptr);
}

TEST(RecordStream, RefusedLengthIsReadPastAndTheStreamStaysInStep) {
  CRecordingDev dev;
  dev.BeginRecordStream();
  Bytes header;
  PutU32(header, 0, DRVOUT_PAGEGRAPHICS);
  // 2^31 is one more than a signed 32-bit length can hold. The header alone still answers 1,
  // because the failure is reported at the end of the body.
  PutU32(header, 4, 0x80000000u);
  EXPECT_EQ(Feed(dev, header, {8}), 1);
  // The body is consumed without being stored; its end reports the failure.
  const Bytes chunk(1 << 20, 0xEE);
  int result = 1;
  // 2 GiB go through in 2048 pieces of 1 MiB, the same chunk each time, so the test itself needs
  // little memory.
  for (uint64_t left = 0x80000000ull; left > 0;) {
    DWORD consumed = 0;
    const DWORD n = static_cast<DWORD>(std::min<uint64_t>(left, chunk.size()));
    // Overwritten and not combined with the earlier answers, so the check after the loop sees the
    // answer to the last piece.
    result = dev.WriteRecordData(chunk.data(), n, consumed);
    ASSERT_EQ(consumed, n);
    left -= n;
  }
  EXPECT_EQ(result, 0);
  // An unchanged capacity shows that no buffer was made for the refused length.
  EXPECT_EQ(dev.nRecordCapacity, 1024);
  EXPECT_TRUE(dev.labels.empty());
  // This text is recognised only if the reader stands exactly at the start of a header after
  // skipping the body.
  EXPECT_EQ(Feed(dev, T(), {3}), 1);
  EXPECT_EQ(dev.labels, (std::vector<std::string>{"T"}));
}

// Bodies whose parts reach outside them are refused before any handler runs.
TEST(RecordStream, MalformedBodiesAreRefused) {
  // Takes the body by value, so calls can be nested to change several fields while the source body
  // stays as it was.
  auto withU32 = [](Bytes b, size_t at, uint32_t v) {
    PutU32(b, at, v);
    return b;
  };
  Bytes noTerminator = DocBody(u"ab");
  // Without its last two bytes the name runs up to the very end of the body, and a search for its
  // end would read on past it.
  noTerminator.resize(noTerminator.size() - 2);
  // 220 bytes follow the fixed part, but the size field at 68 of the device mode claims 0x3FFF,
  // which is 16383.
  Bytes devModeTooLong(92 + 220, 0);
  PutU32(devModeTooLong, 72, 92);
  devModeTooLong[92 + 68] = 0xFF;  // dmSize 0x3FFF
  devModeTooLong[92 + 69] = 0x3F;
  Bytes band(20, 0);
  PutU32(band, 8, 64);
  PutU32(band, 12, 4);  // 4 rows of 8 bytes, none present
  // Left and right are both 5, so the width is 0 although the 16 bytes behind the fixed part are
  // there.
  Bytes noWidth = withU32(withU32(withU32(Bytes(20 + 16, 0), 0, 5), 8, 5), 12, 2);
  Bytes fontText(96, 0);
  PutU32(fontText, 92, static_cast<uint32_t>(-1));
  // Several rows aim at the arithmetic of the checks. 0x10000000 glyphs of 16 bytes are 2^32
  // bytes, which is 0 in 32 bits; an offset of 0xFFFFFFF0 wraps when a size is added. Others miss
  // narrowly: a rectangle of 16 bytes at 130 ends at 146 in a body of 140, and one input byte at
  // 28 lies just behind a body of 28.
  const struct {
    const char* what;
    uint32_t command;
    Bytes body;
  } cases[] = {
      {"short document record", DRVOUT_STARTDOC, Bytes(91, 0)},
      {"name offset outside", DRVOUT_STARTDOC, withU32(Bytes(92, 0), 84, 5000)},
      {"name without terminator", DRVOUT_STARTDOC, noTerminator},
      {"device mode longer than the body", DRVOUT_STARTDOC, devModeTooLong},
      {"device mode offset outside", DRVOUT_STARTDOC, withU32(Bytes(92, 0), 72, 0xFFFFFFF0u)},
      {"band rows missing", DRVOUT_PAGEGRAPHICS, band},
      {"band of no width", DRVOUT_PAGEGRAPHICS, noWidth},
      {"short band", DRVOUT_PAGEGRAPHICS, Bytes(19, 0)},
      {"short text", DRVOUT_TEXTOUT, Bytes(139, 0)},
      {"glyph count beyond the body", DRVOUT_TEXTOUT, withU32(withU32(Bytes(140, 0), 96, 0x10000000u), 100, 0)},
      {"rectangles beyond the body", DRVOUT_TEXTOUT, withU32(withU32(Bytes(140, 0), 120, 1), 124, 130)},
      {"own font outside", DRVOUT_TEXTOUT, withU32(withU32(Bytes(140, 0), 4, 6), 132, 100)},
      {"escape input beyond the body", DRVOUT_ESCAPE, withU32(withU32(EscapeBody(131), 4, 1), 16, 28)},
      {"polyline points beyond the body", DRVOUT_POLYLINE, withU32(Bytes(20, 0), 8, 3)},
      {"font text of negative length", DRVOUT_FONTTEXT, fontText},
      {"short font", DRVOUT_SELECTFONT, Bytes(91, 0)},
      {"command 6", 6, Bytes(4, 0)},
      {"command 13", 13, {}},
  };
  for (const auto& c : cases) {
    // A new device for each case, so a failure cannot carry over into the next. The escape row
    // uses 131 because that one runs at once; a held escape would not give its failure as the
    // answer.
    auto dev = MakeBaseDevice();
    dev->BeginRecordStream();
    EXPECT_EQ(Feed(*dev, Record(c.command, c.body), {1 << 20}), 0) << c.what;
  }
}

TEST(RecordStream, DecodersResolveSlotsInsideTheBody) {
  // A document record with a device mode of dmSize 220 + 8 extra bytes and a name.
  Bytes doc = DocBody(u"Label");
  // The name ends at 92 + 12 = 104, so the device mode starts at 106, behind a gap of two bytes.
  // Its place has to come from the slot at 72 and not from where the name ends.
  const uint32_t at = static_cast<uint32_t>(doc.size() + 2);
  PutU32(doc, 72, at);
  doc.resize(at + 228, 0);
  doc[at] = 'Q';
  // dmSize at 68 and dmDriverExtra at 70 add up to 220 + 8 = 228 bytes. The mark at 227 is the
  // last extra byte and is lost if dmSize alone is copied.
  doc[at + 68] = 220;
  doc[at + 70] = 8;
  doc[at + 227] = 0x77;
  auto d = DecodeDocRecord(doc);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->strName, CStringW(u"Label"));
  EXPECT_EQ(d->nDevModeBytes, 228u);
  EXPECT_EQ(d->GetDevMode()->dmDeviceName[0], u'Q');
  EXPECT_EQ(d->DevMode[227], 0x77);
  // Absent parts stay absent.
  auto none = DecodeDocRecord(Bytes(92, 0));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetDevMode(), nullptr);
  EXPECT_EQ(none->GetName(), nullptr);

  Bytes points(20, 0);
  // Two points of 8 bytes start at offset 20, so 24 is the y of the first and 28 the x of the
  // second. The -6 checks that coordinates are read as signed.
  PutU32(points, 8, 2);
  PutU32(points, 12, 20);
  PutU32(points, 20, 5);
  PutU32(points, 24, static_cast<uint32_t>(-6));
  PutU32(points, 28, 7);
  PutU32(points, 32, 8);
  auto line = DecodePolylineRecord(points);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->nCount, 2u);
  EXPECT_EQ(line->GetPoint(0).y, -6);
  EXPECT_EQ(line->GetPoint(1).x, 7);
}

TEST(RecordStream, TextItemFromTheRecord) {
  Bytes b(140, 0);
  // Each of the first 24 fields holds 100 plus its index, so an expected value names its slot:
  // Magnification.x is 103, field 3 at byte 12. The lines below replace the fields that need a
  // meaningful value.
  for (uint32_t i = 0; i < 24; ++i) PutU32(b, 4 * i, 100 + i);
  PutU32(b, 0, static_cast<uint32_t>(-1));
  PutU32(b, 4, 6);
  PutU32(b, 36, 3);  // a quarter turn: the only turns a text takes
  PutU32(b, 40, 1);
  // The parts lie one behind another: two glyphs of 16 bytes from 140 to 172, one rectangle of 16
  // bytes to 188, then 92 bytes of logical font. The count at 108 is 0, which leaves Rects1 empty.
  PutU32(b, 96, 2);
  PutU32(b, 100, 140);
  PutU32(b, 104, 0xDEAD);  // the slot's high half is not part of the offset
  PutU32(b, 108, 0);
  PutU32(b, 120, 1);
  PutU32(b, 124, 172);
  PutU32(b, 132, 188);
  // The first glyph gets 10 to 13 and the second 14 to 17, in the order character, x, y, advance.
  for (uint32_t i = 0; i < 8; ++i) PutU32(b, 140 + 4 * i, 10 + i);
  for (uint32_t i = 0; i < 4; ++i) PutU32(b, 172 + 4 * i, 50 + i);
  b.resize(188 + 92, 0);
  PutU32(b, 188, 33);
  b[188 + 28] = 'A';
  auto body = DecodeTextRecord(b);
  ASSERT_TRUE(body);
  auto dev = MakeBaseDevice();
  STextData item;
  EXPECT_EQ(dev->LoadTextData(item, *body), 1);
  EXPECT_EQ(item.nFontIndex, -1);
  EXPECT_EQ(item.nKind, 6);
  EXPECT_EQ(item.nCounterFont, 102);
  EXPECT_EQ(item.Magnification.x, 103);
  EXPECT_EQ(item.ScaleBase.y, 108);
  EXPECT_EQ(item.nJustification, 1);
  EXPECT_EQ(item.nAttribute, 111);
  EXPECT_EQ(item.nItalic, 112);
  EXPECT_EQ(item.CellBox.bottom, 117);
  EXPECT_EQ(item.nDescent, 123);
  ASSERT_EQ(item.Glyphs.size(), 2u);
  EXPECT_EQ(item.Glyphs[1].nChar, 14);
  EXPECT_EQ(item.Glyphs[1].Position.y, 16);
  EXPECT_EQ(item.Glyphs[1].nAdvance, 17);
  EXPECT_TRUE(item.Rects1.empty());
  ASSERT_EQ(item.Rects2.size(), 1u);
  EXPECT_EQ(item.Rects2[0].right, 52);
  EXPECT_EQ(item.LogFont.lfHeight, 33);
  EXPECT_EQ(item.LogFont.lfFaceName[0], u'A');
  EXPECT_EQ(item.pCounterData, nullptr);

  // Other kinds carry no font, and clear flags mean justification mode 2.
  PutU32(b, 4, 0);
  PutU32(b, 40, 0);
  // An offset far outside the body. Decoding still succeeds because the font slot is looked at for
  // kind 6 alone.
  PutU32(b, 132, 0xFFFFFF00u);  // not read for this kind
  auto plain = DecodeTextRecord(b);
  ASSERT_TRUE(plain);
  STextData other;
  dev->LoadTextData(other, *plain);
  EXPECT_EQ(other.nJustification, 2);
  EXPECT_EQ(other.LogFont.lfHeight, 0);
}


// The reader's own execution, with the output operations recorded: a TEXTOUT goes to the GDI
// text path only for a negative font index of a kind other than 6, an escape sees its origin
// only while it runs, and an unknown command fails without running anything.
class CRoutingDev : public CDev {
 public:
  CRoutingDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), CRecordingDev::MakeDevMode()) {}
  // The face name in the call text shows whether the logical font was loaded: Z for kind 6, empty
  // for kind 0.
  int OutputText(STextData* item) override {
    calls.push_back("text kind " + std::to_string(item->nKind) + " face " + CStringW(item->LogFont.lfFaceName).ToUtf8());
    return 1;
  }
  int OutputGdiText(STextData* item) override {
    calls.push_back("gdi kind " + std::to_string(item->nKind));
    return 1;
  }
  int Escape(int escape, DWORD, const BYTE*, DWORD outputSize, BYTE*) override {
    // The origin is read from the device's member and not from an argument, so it must be set
    // before Escape is called.
    calls.push_back("escape " + std::to_string(escape) + " at " + std::to_string(EscapeOrigin.x) + "," +
                    std::to_string(EscapeOrigin.y) + " out " + std::to_string(outputSize));
    return escapeAnswer;  // the record's result
  }
  int escapeAnswer = 1;
  std::vector<std::string> calls;
};

// A text body without glyphs but with usable magnification and scale, since zeros in the scale
// fields make the text fail. The face name Z sits at byte 28 of the logical font.
Bytes TextBody(int32_t fontIndex, uint32_t kind) {
  Bytes b(140, 0);
  PutU32(b, 0, static_cast<uint32_t>(fontIndex));
  PutU32(b, 4, kind);
  for (size_t at : {12u, 16u}) PutU32(b, at, 1);           // magnification 1
  for (size_t at : {20u, 24u, 28u, 32u}) PutU32(b, at, 4096);  // scale 1.0
  // The logical font (read for kind 6 only) right after the fixed part.
  PutU32(b, 132, 140);
  b.resize(140 + 92, 0);
  b[140 + 28] = 'Z';
  return b;
}

TEST(RecordStream, ExecutionRoutesEachRecord) {
  CRoutingDev dev;
  ASSERT_EQ(dev.BeginRecordStream(), 1);
  // Set by hand because no STARTDOC or STARTPAGE record is fed to this device.
  dev.bDocumentOpen = dev.bPageOpen = 1;  // the records lie in a page of the document
  Bytes escape = EscapeBody(4321);
  // The origin 17,-5 and the output size 8, which must turn up in the call text of the escape.
  PutU32(escape, 8, 17);
  PutU32(escape, 12, static_cast<uint32_t>(-5));
  PutU32(escape, 24, 8);
  using V = std::vector<std::string>;
  struct Case {
    Bytes stream;
    int result;
    V calls;
  } cases[] = {
      {Record(DRVOUT_TEXTOUT, TextBody(-1, 0)), 1, {"gdi kind 0"}},
      {Record(DRVOUT_TEXTOUT, TextBody(-1, 6)), 1, {"text kind 6 face Z"}},
      {Record(DRVOUT_TEXTOUT, TextBody(2, 0)), 1, {"text kind 0 face "}},
      {Record(DRVOUT_TEXTOUT, TextBody(2, 6)), 1, {"text kind 6 face Z"}},
      // The escape is held back until the next drawing record, then runs at its origin.
      {Concat({Record(DRVOUT_ESCAPE, escape), Record(DRVOUT_TEXTOUT, TextBody(-1, 0))}),
       1,
       {"escape 4321 at 17,-5 out 8", "gdi kind 0"}},
      {Record(99, Bytes(8, 0)), 0, {}},
      {Record(0, {}), 0, {}},
  };
  for (const Case& c : cases) {
    dev.calls.clear();
    EXPECT_EQ(Feed(dev, c.stream, {c.stream.size()}), c.result) << (c.calls.empty() ? "unknown" : c.calls[0]);
    EXPECT_EQ(dev.calls, c.calls);
    // Back at 0 after the stream, also for the case whose escape ran at 17,-5, so a later escape
    // cannot pick up an old origin.
    EXPECT_EQ(dev.EscapeOrigin.x, 0);
    EXPECT_EQ(dev.EscapeOrigin.y, 0);
  }
  // An escape that does not do what it carries fails its record and the job; the support
  // query's 0 is an answer.
  dev.escapeAnswer = 0;
  dev.calls.clear();
  // Escape 131 runs at once, so its 0 reaches the answer of the call directly.
  EXPECT_EQ(Feed(dev, Record(DRVOUT_ESCAPE, EscapeBody(131)), {1 << 20}), 0);
  EXPECT_EQ(dev.dwJobError, static_cast<DWORD>(ERROR_INVALID_DATA));
  // The device is used again, so the failure just provoked is cleared before the next check.
  dev.dwJobError = 0;
  dev.bOutputFailed = 0;
  // Escape 8 is QUERYESCSUPPORT, where 0 means not supported. It is held until the text, and the
  // job error must still be 0 after both have run.
  EXPECT_EQ(Feed(dev, Concat({Record(DRVOUT_ESCAPE, EscapeBody(8)), Record(DRVOUT_TEXTOUT, TextBody(-1, 0))}), {1 << 20}), 1);
  EXPECT_EQ(dev.dwJobError, 0u);
  dev.EndRecordStream();
}

// A base device with one font, whose runs are counted.
class CTextRunsDev : public CDev {
 public:
  CTextRunsDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), CRecordingDev::MakeDevMode()) {
    pFontDatabase = std::make_unique<CFontDatabase>();
    // The one font in the database, so index 0 is the valid index and 99 is not.
    qvtest::AddTestFont(*pFontDatabase, u"Mono", 24, 10, 20, kFontKindResident);
    PrintableSize = SIZE{400, 200};
    PrintableRect = RECT{0, 0, 400, 200};
    bDocumentOpen = bPageOpen = 1;  // the text lies in a page of the document
  }
  // Reports success without building anything, so the font added in the constructor stays the one
  // in use.
  BOOL BuildFontDatabase() override { return TRUE; }
  // Adds up the characters of the runs, so the total does not depend on how the text is divided
  // into runs.
  int DeviceLogFontText(STextData*, const SFontDat*, SMeasureFont*, const char*, LPCWSTR, RECT*, int, int count) override {
    printed += count;
    return 1;
  }
  int printed = 0;
};

TEST(RecordStream, TextRecordsThatCannotBeExecutedFailTheJob) {
  // "AB" in font 0 at (50, 50); each case damages one field.
  auto body = [](int32_t font, uint32_t kind, size_t at, uint32_t value) {
    Bytes b = TextBody(font, kind);
    // Cuts off the logical font that TextBody appends, so the glyphs start at 140 as the slot at
    // 100 says. The font slot is cleared to match.
    b.resize(140);
    PutU32(b, 96, 2);
    PutU32(b, 100, 140);
    PutU32(b, 132, 0);
    for (uint32_t c : {u'A', u'B'}) {
      const size_t g = b.size();
      b.resize(g + 16, 0);
      PutU32(b, g, c);
      // A stands at x 50 and B at 60, both inside the 400 by 200 printable area, so an undamaged
      // text prints both.
      PutU32(b, g + 4, 50 + (c - u'A') * 10);
      PutU32(b, g + 8, 50);
    }
    // Offset 0 means no damage. Nothing is lost by that, as the field at 0 is the font index,
    // which has its own parameter.
    if (at) PutU32(b, at, value);
    return b;
  };
  struct Case {
    const char* what;
    Bytes body;
    bool prints;
  };
  // Quadrants 0 to 3 are the valid turns, so 3 prints while 4 and -1 are the nearest values
  // outside. The two scale rows clear one field each, at 20 and at 32.
  const Case cases[] = {
      {"whole", body(0, 0, 0, 0), true},
      {"no device font, kind 0", body(-1, 0, 0, 0), false},
      {"negative font index", body(-5, 0, 0, 0), false},
      {"font index 99", body(99, 0, 0, 0), false},
      {"quadrant 3", body(0, 0, 36, 3), true},
      {"quadrant 4", body(0, 0, 36, 4), false},
      {"quadrant 7", body(0, 0, 36, 7), false},
      {"quadrant -1", body(0, 0, 36, 0xFFFFFFFFu), false},
      {"scale 0", body(0, 0, 20, 0), false},
      {"scale base 0", body(0, 0, 32, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new device for each case, because the count of printed characters and the job error would
    // otherwise add up or remain.
    CTextRunsDev dev;
    ASSERT_EQ(dev.BeginRecordStream(), 1);
    const Bytes stream = Record(DRVOUT_TEXTOUT, c.body);
    EXPECT_EQ(Feed(dev, stream, {stream.size()}), c.prints ? 1 : 0);
    // Either both characters are printed or none, so a damaged text must not leave part of itself
    // on the page.
    EXPECT_EQ(dev.printed, c.prints ? 2 : 0);
    EXPECT_EQ(dev.dwJobError, c.prints ? 0u : static_cast<DWORD>(ERROR_INVALID_DATA));
    dev.EndRecordStream();
  }
}

}  // namespace

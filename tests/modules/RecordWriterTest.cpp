// The record-stream writer of the graphics stand-in: the exact bytes of every record kind, the
// refusals, the file writer, and the whole stream of a small label.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modules/grx/GrxError.h"
#include "modules/grx/LabelDescription.h"
#include "modules/grx/RecordWriter.h"
#include "tests/modules/GrxTestStream.h"
#include "tests/support/TestSupport.h"

using grx::CGrxError;
using grx::CRecordWriter;
using Bytes = std::vector<uint8_t>;

namespace {

// Expected bytes written independently of the writer: little-endian values at literal offsets.
class CExpect {
 public:
  explicit CExpect(size_t size) : m_b(size, 0) {}
  CExpect& U32(size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) m_b.at(off + i) = uint8_t(v >> (8 * i));
    return *this;
  }
  CExpect& Raw(size_t off, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) m_b.at(off++) = b;
    return *this;
  }
  const Bytes& Get() const { return m_b; }

 private:
  Bytes m_b;
};

Bytes Hex(const char* hex) {
  Bytes out;
  for (const char* p = hex; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

LOGFONTW TestFont() {
  LOGFONTW lf;
  std::memset(&lf, 0, sizeof(lf));
  lf.lfHeight = -24;
  lf.lfWeight = 700;
  lf.lfItalic = 1;
  lf.lfPitchAndFamily = 0x22;
  lf.lfFaceName[0] = u'A';
  lf.lfFaceName[1] = u'\u00e9';
  return lf;
}

}  // namespace

TEST(RecordWriter, LifeCycleRecordsAreBareHeaders) {
  Bytes out;
  CRecordWriter w(out);
  w.StartPage();
  w.EndPage();
  w.EndDoc();
  EXPECT_EQ(out, Hex("0200000000000000 0300000000000000 0400000000000000"));
  EXPECT_EQ(w.GetBytesWritten(), 24u);
}

TEST(RecordWriter, StartDocCarriesDeviceModeAndNameBySlots) {
  // Device mode of 5 bytes at 92; the name follows on the next 4-byte boundary (100).
  const Bytes dm = {1, 2, 3, 4, 5};
  const Bytes got = CRecordWriter::BuildStartDoc(dm, std::u16string_view(u"A\u00e9"), 0);
  const Bytes want = CExpect(8 + 108)
                         .U32(0, 1)
                         .U32(4, 108)
                         .U32(8 + 72, 92)
                         .U32(8 + 84, 100)
                         .Raw(8 + 92, {1, 2, 3, 4, 5})
                         .Raw(8 + 100, {'A', 0, 0xE9, 0, 0, 0})
                         .Get();
  EXPECT_EQ(got, want);

  // Neither part: both slots 0, only the fixed 92 bytes; a restart carries its kind.
  EXPECT_EQ(CRecordWriter::BuildStartDoc({}, std::nullopt, 1), CExpect(100).U32(0, 1).U32(4, 92).U32(8, 1).Get());
  // An empty name is present (its terminator), unlike no name; the body is padded to 4 bytes.
  EXPECT_EQ(CRecordWriter::BuildStartDoc({}, std::u16string_view(u""), 0),
            CExpect(8 + 96).U32(0, 1).U32(4, 96).U32(8 + 84, 92).Get());
  EXPECT_THROW(CRecordWriter::BuildStartDoc({}, std::u16string_view(u"a\0b", 3), 0), CGrxError);
}

TEST(RecordWriter, PageGraphicsRowsStartAtTheByteOfLeft) {
  // left 13: rows hold (30 + 7) / 8 - 13 / 8 = 3 bytes each.
  EXPECT_EQ(CRecordWriter::GraphicsRowBytes(13, 30), 3u);
  const Bytes rows = {0xF0, 0x00, 0x7F, 0xAA, 0x55, 0xFF};
  EXPECT_EQ(CRecordWriter::BuildPageGraphics({13, 2, 30, 4}, rows),
            Hex("05000000 1c000000 0d000000 02000000 1e000000 04000000 00000000 f0007f aa55ff 0000"));

  struct SCase {
    RECT rc;
    size_t bytes;
  } bad[] = {
      {{13, 2, 30, 4}, 5},  // a byte short
      {{13, 2, 30, 4}, 7},  // a byte over
      {{-8, 0, 8, 1}, 2},   // left of 0
      {{8, 0, 8, 1}, 0},    // no width
      {{0, 3, 8, 3}, 0},    // no height
  };
  for (const auto& c : bad)
    EXPECT_THROW(CRecordWriter::BuildPageGraphics(c.rc, Bytes(c.bytes, 0xFF)), CGrxError)
        << c.rc.left << "," << c.rc.top << "," << c.rc.right << "," << c.rc.bottom << " with " << c.bytes;
}

TEST(RecordWriter, TextOutHeaderAndArrays) {
  grx::STextOutData t;
  t.nFontIndex = 3;
  t.nKind = 2;
  t.nCounterFont = 7;
  t.Magnification = {2, 3};
  t.Scale = {4096, 8192};
  t.ScaleBase = {10, 11};
  t.nQuadrant = 1;
  t.bJustifyMode1 = true;
  t.nAttribute = 9;
  t.nItalic = 1;
  t.nBold = 1;
  t.CellBox = {1, 2, 3, 4};
  t.nTextColor = 0x112233;
  t.nBackColor = 0xFFFFFF;
  t.nHeight = 40;
  t.nAveWidth = 20;
  t.nAscent = 30;
  t.nDescent = 10;
  t.Glyphs = {{'H', 100, 200, 16}, {'i', 116, 200, 8}};
  t.Rects1 = {{5, 6, 7, 8}};

  CExpect e(8 + 188);
  e.U32(0, 7).U32(4, 188);
  const uint32_t header[] = {3,        2,        7,  2,  3,  4096, 8192, 10,  11, 1, 1,   9, 1, 1, 1, 2, 3, 4,
                             0x112233, 0xFFFFFF, 40, 20, 30, 10,   2,    140, 0,  1, 172, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::size(header); ++i) e.U32(8 + 4 * i, header[i]);
  const uint32_t arrays[] = {'H', 100, 200, 16, 'i', 116, 200, 8, 5, 6, 7, 8};
  for (size_t i = 0; i < std::size(arrays); ++i) e.U32(8 + 140 + 4 * i, arrays[i]);
  EXPECT_EQ(CRecordWriter::BuildTextOut(t), e.Get());

  // TrueType text (kind 6) needs its LOGFONTW; the slot at 132 names it.
  t.nKind = 6;
  EXPECT_THROW(CRecordWriter::BuildTextOut(t), CGrxError);
  t.LogFont = TestFont();
  const Bytes withFont = CRecordWriter::BuildTextOut(t);
  ASSERT_EQ(withFont.size(), 8u + 188 + 92);
  EXPECT_EQ(grxtest::U32(withFont, 8 + 132), 188u);
  const Bytes font = CRecordWriter::BuildSelectFont(TestFont());
  EXPECT_EQ(Bytes(withFont.begin() + 8 + 188, withFont.end()), Bytes(font.begin() + 8, font.end()));
}

TEST(RecordWriter, EscapePolylineAndFontRecords) {
  const Bytes copies = {3, 0, 0, 0};
  EXPECT_EQ(CRecordWriter::BuildEscape(17, copies, {10, -20}, 4),
            Hex("08000000 20000000 11000000 04000000 0a000000 ecffffff 1c00000000000000 04000000 03000000"));
  // Without input the slot stays 0 and the body is the fixed part; odd input is padded.
  EXPECT_EQ(CRecordWriter::BuildEscape(8120, {}, {0, 0}, 0),
            Hex("08000000 1c000000 b81f0000 00000000 00000000 00000000 0000000000000000 00000000"));
  EXPECT_EQ(CRecordWriter::BuildEscape(19, Bytes{1, 0, 0x41}, {0, 0}, 0).size(), 8u + 28 + 4);

  const POINT pts[] = {{1, 2}, {-3, 4}};
  EXPECT_EQ(CRecordWriter::BuildPolyline(2, pts),
            Hex("0a000000 24000000 02000000 00000000 02000000 1400000000000000 01000000 02000000 fdffffff 04000000"));
  // No points: the slot still names the (empty) array at the end of the fixed part.
  EXPECT_EQ(CRecordWriter::BuildPolyline(0, {}), Hex("0a000000 14000000 00000000 00000000 00000000 1400000000000000"));

  CExpect font(8 + 92);
  font.U32(0, 11).U32(4, 92).U32(8, uint32_t(-24)).U32(8 + 16, 700).Raw(8 + 20, {1, 0, 0, 0, 0, 0, 0, 0x22});
  font.Raw(8 + 28, {'A', 0, 0xE9, 0});
  EXPECT_EQ(CRecordWriter::BuildSelectFont(TestFont()), font.Get());

  const Bytes text = {'x', 'y', 'z'};
  Bytes ft = CRecordWriter::BuildFontText(TestFont(), text);
  Bytes want = font.Get();
  want.resize(8 + 100);
  CExpect head(8);
  head.U32(0, 12).U32(4, 100);
  std::copy(head.Get().begin(), head.Get().end(), want.begin());
  want[8 + 92] = 3;
  want[8 + 96] = 'x';
  want[8 + 97] = 'y';
  want[8 + 98] = 'z';
  EXPECT_EQ(ft, want);
}

TEST(RecordWriter, FileWriterWritesTheSameBytes) {
  qvtest::TempDir dir;
  Bytes mem;
  {
    CRecordWriter v(mem);
    CRecordWriter f(dir.File("job.spl"));
    for (CRecordWriter* w : {&v, &f}) {
      w->StartDoc({}, std::u16string_view(u"job"));
      w->StartPage();
      w->PageGraphics({0, 0, 8, 1}, Bytes{0x0F});
      w->EndPage();
      w->EndDoc();
    }
    f.Close();
    EXPECT_EQ(f.GetBytesWritten(), mem.size());
    EXPECT_THROW(f.EndDoc(), CGrxError);  // closed
  }
  const std::string file = qvtest::ReadFile(dir.File("job.spl"));
  EXPECT_EQ(Bytes(file.begin(), file.end()), mem);
  EXPECT_THROW(CRecordWriter(dir.File("no/such/folder/job.spl")), CGrxError);
}

// A 1.6 x 1 mm label at 254 dpi (10 dots per mm) with a fill and two copies: the whole stream.
TEST(RecordWriter, SmallLabelWholeStream) {
  const char* json = R"({"document": "T", "width_mm": 1.6, "height_mm": 1, "copies": 2,
    "items": [{"kind": "fill", "x_mm": 0.4, "y_mm": 0.2, "width_mm": 0.4, "height_mm": 0.2}]})";
  const auto label = grx::CLabelDescription::Parse(json, [](const std::string&) -> Bytes { return {}; });
  grx::SRenderOptions o;
  o.nDpiX = o.nDpiY = 254;
  const Bytes stream = label.Render(o);

  // Public-only device mode: 220 bytes, orientation, user paper of 16 x 10 tenths, one copy.
  CExpect dm(220);
  dm.Raw(64, {0x01, 0x04}).Raw(68, {220, 0}).U32(72, 0x10F).Raw(76, {1, 0, 0, 1, 10, 0, 16, 0}).Raw(86, {1, 0});
  const Bytes page =
      Hex("0200000000000000"
          "05000000 18000000 00000000 02000000 08000000 04000000 00000000 f0 f0 0000"
          "0300000000000000");
  Bytes want = CRecordWriter::BuildStartDoc(dm.Get(), std::u16string_view(u"T"), 0);
  for (int copy = 0; copy < 2; ++copy) want.insert(want.end(), page.begin(), page.end());
  const Bytes end = Hex("0400000000000000");
  want.insert(want.end(), end.begin(), end.end());
  EXPECT_EQ(stream, want);

  // Read back: the records and their order, the device mode behind the slot.
  const auto recs = grxtest::SplitStream(stream);
  EXPECT_EQ(grxtest::Commands(recs), (std::vector<uint32_t>{1, 2, 5, 3, 2, 5, 3, 4}));
  const Bytes& doc = recs[0].Body;
  const uint32_t dmAt = grxtest::U32(doc, 72);
  ASSERT_EQ(dmAt, 92u);
  EXPECT_EQ(Bytes(doc.begin() + dmAt, doc.begin() + dmAt + 220), dm.Get());
  EXPECT_EQ(grxtest::U16(doc, grxtest::U32(doc, 84)), u'T');
}

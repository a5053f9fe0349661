// The tests' reader of the printer language against the command reference's own examples: what
// the round trip concludes about a job is only as good as this reading.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ZplLabelReader.h"

namespace {

using qvtest::CZplLabelReader;
using qvtest::SZplField;
using qvtest::SZplJob;

// The data of the first field of each label.
std::vector<std::string> FirstFields(const SZplJob& job) {
  std::vector<std::string> out;
  for (const auto& label : job.labels) out.push_back(label.fields.empty() ? "(none)" : label.fields[0].data);
  return out;
}

TEST(ZplLabelReader, SerialFieldsStepPerLabelAndPerReplicate) {
  struct Case {
    const char* what;
    const char* zpl;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"^SN with ^PQ", "^XA^FO50,50^A0N,30,30^SN001,1,Y^FS^PQ3^XZ", {"001", "002", "003"}},
      {"counting down", "^XA^FO5,5^SN0010,-3,Y^FS^PQ3,0,1,Y^XZ", {"0010", "0007", "0004"}},
      {"two labels a serial", "^XA^FO5,5^SN7,2,Y^FS^PQ4,0,2,Y^XZ", {"7", "7", "9", "9"}},
      {"the digits after a text", "^XA^FO5,5^SNLot 98,1,Y^FS^PQ3^XZ", {"Lot 98", "Lot 99", "Lot 00"}},
      {"blanks are no digits", "^XA^FO5,5^SN  9,1,Y^FS^PQ2^XZ", {"  9", "  0"}},
      {"leading zeros shown as blanks", "^XA^FO5,5^SN008,1,N^FS^PQ3,0,1,Y^XZ", {"  8", "  9", " 10"}},
      {"^SF mask", "^XA^FO5,5^FD AB19^SF%%dd,1^FS^PQ3^XZ", {" AB19", " AB20", " AB21"}},
      {"no ^PQ", "^XA^FO5,5^FDone^FS^XZ", {"one"}},
      {"two formats", "^XA^FO5,5^FDa^FS^XZ^XA^FO5,5^FDb^FS^PQ2^XZ", {"a", "b", "b"}},
      {"a stored format recalled with its field data",
       "^XA^DFR:F.ZPL^FS^FO5,5^A0N,20,20^FN1^FS^FO5,40^FDfixed^FS^XZ^XA^XFR:F.ZPL^FN1^FDfilled^FS^PQ2^XZ",
       {"filled", "filled"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SZplJob job = CZplLabelReader().Read(c.zpl);
    EXPECT_TRUE(job.errors.empty()) << job.errors.front();
    EXPECT_EQ(FirstFields(job), c.labels);
  }
}

TEST(ZplLabelReader, FieldDataPositionsAndBarcodes) {
  const SZplJob job = CZplLabelReader().Read(
      "^XA^CI28^PW812^LL406^LH10,20^FO8,8^GB796,390,4^FS^FT40,65^A0R,32,32^FH^FDa_5Eb_7Ec \xC3\xA9^FS"
      "^BY3,2.5,80^FT40,120^BEN,80,Y,N^FD400638133393^FS^FT248,120^BSN,68,Y^FD12^FS"
      "^FO1,1^BCN,80,Y,N,N,N^FD>:AB><C>=^FS^FO2,2^BQN,2,4^FDQA,hello^FS^FO3,3^B2N,80,Y,N,Y^FD1234567890123^FS"
      "^FO0,0^GFA,8,8,2,FFFFFFFFFFFFFFFF^FS^XZ");
  ASSERT_TRUE(job.errors.empty()) << job.errors.front();
  ASSERT_EQ(job.labels.size(), 1u);
  const auto& f = job.labels[0].fields;
  ASSERT_EQ(f.size(), 8u);
  EXPECT_EQ(job.labels[0].width, 812);
  EXPECT_EQ(job.labels[0].length, 406);
  EXPECT_EQ(f[0].kind, SZplField::Box);
  EXPECT_EQ(f[0].x, 18);  // ^LH moves every field
  EXPECT_EQ(f[0].y, 28);
  EXPECT_EQ(f[0].width, 796);
  EXPECT_EQ(f[0].thickness, 4);
  EXPECT_EQ(f[1].data, "a^b~c \xC3\xA9");
  EXPECT_EQ(f[1].orientation, 'R');
  EXPECT_TRUE(f[1].baseline);
  EXPECT_EQ(qvtest::BarcodeContent(f[2]), "4006381333931");
  EXPECT_DOUBLE_EQ(f[2].ratio, 2.5);
  EXPECT_EQ(f[2].moduleWidth, 3);
  EXPECT_EQ(f[3].symbology, "S");
  EXPECT_EQ(f[3].data, "12");
  EXPECT_EQ(qvtest::BarcodeContent(f[4]), "AB^C~");
  EXPECT_EQ(qvtest::BarcodeContent(f[5]), "hello");
  EXPECT_EQ(qvtest::BarcodeContent(f[6]), "12345678901231");  // ITF-14's check digit
  EXPECT_EQ(f[7].kind, SZplField::Graphic);
  EXPECT_EQ(f[7].width, 16);
  EXPECT_EQ(f[7].height, 4);

  // Latin-1 without ^CI28; a command the reader does not know is reported, not passed over.
  const SZplJob latin = CZplLabelReader().Read("^XA^FO1,1^FD\xE9^FS^XZ");
  EXPECT_EQ(latin.labels.at(0).fields.at(0).data, "\xC3\xA9");
  EXPECT_FALSE(CZplLabelReader().Read("^XA^FO1,1^QQ1^FDx^FS^XZ").errors.empty());
  EXPECT_FALSE(CZplLabelReader().Read("^XA^FO1,1^FDx^FS").errors.empty()) << "no ^XZ";
}

// A text in a font the job downloads (~DY, its extension given by a letter; ^A@ names it with
// drive and extension, R: and .FNT when left out) is read only after the download, or when the
// printer holds the font already: otherwise the printer would print it in its default font.
TEST(ZplLabelReader, AFontIsUsedOnlyAfterItsDownloadOrFromThePrinter) {
  const std::string font = "~DYE:SOFT,A,T,2,,0001\n", binary = std::string("~DYE:BIN,B,T,3,,") + "\x5E\x7E\x01";
  const std::string text = "^XA^FO1,1^A@N,38,45,E:SOFT.TTF^FDx^FS^XZ";
  struct Case {
    const char* what;
    std::string zpl;
    std::set<std::string> onPrinter;
    bool read;
    std::vector<std::string> downloads;
  };
  const Case cases[] = {
      {"downloaded before", font + text, {}, true, {"E:SOFT.TTF"}},
      {"downloaded after", text + font, {}, false, {"E:SOFT.TTF"}},
      {"never downloaded", text, {}, false, {}},
      {"held by the printer", text, {"E:SOFT.TTF"}, true, {}},
      {"another font downloaded", "~DYE:OTHER,A,T,2,,0001\n" + text, {}, false, {"E:OTHER.TTF"}},
      {"names in any case", "~dye:soft,A,T,2,,0001\n^XA^FO1,1^A@N,38,45,e:soft.ttf^FDx^FS^XZ", {}, true, {"E:SOFT.TTF"}},
      {"drive and extension left out", "~DYSOFT,A,B,2,,0001\n^XA^FO1,1^A@N,20,20,SOFT^FDx^FS^XZ", {}, true, {"R:SOFT.FNT"}},
      {"binary data holding carets", binary + "^XA^FO1,1^A@N,9,9,E:BIN.TTF^FDx^FS^XZ", {}, true, {"E:BIN.TTF"}},
      {"sent twice", font + font + text, {}, true, {"E:SOFT.TTF", "E:SOFT.TTF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SZplJob job = CZplLabelReader(c.onPrinter).Read(c.zpl);
    EXPECT_EQ(job.errors.empty(), c.read) << (job.errors.empty() ? "" : job.errors.front());
    EXPECT_EQ(job.downloads, c.downloads);
    ASSERT_EQ(job.labels.size(), 1u);
    ASSERT_EQ(job.labels[0].fields.size(), 1u);
    EXPECT_EQ(job.labels[0].fields[0].font, '@');
    EXPECT_EQ(job.labels[0].fields[0].data, "x");
  }
  EXPECT_EQ(CZplLabelReader().Read(font + text).labels[0].fields[0].fontName, "E:SOFT.TTF");
  EXPECT_EQ(CZplLabelReader().Read(font + text).labels[0].fields[0].fontHeight, 38);
}

}  // namespace

// A barcode's extent as the reference builds it: modules of the symbology at ^BY's narrow module
// and wide ratio, the height, the line below it, in each turn of a ^FT field.
TEST(ZplLabelReader, BarcodeExtentsFollowTheirModulesInEveryTurn) {
  struct Case {
    const char* what;
    const char* zpl;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      // "*A*": three characters of three wide (6) and six narrow (2) elements, two gaps of 2.
      {"Code 39", "^XA^BY2,3^FT100,200^B3N,N,50,N,N^FDA^FS^XZ", 100, 150, 194, 200},
      {"Code 39 turned", "^XA^BY2,3^FT100,200^B3R,N,50,N,N^FDA^FS^XZ", 100, 200, 150, 294},
      {"Code 39 upside down", "^XA^BY2,3^FT100,200^B3I,N,50,N,N^FDA^FS^XZ", 6, 200, 100, 250},
      {"Code 39 bottom up", "^XA^BY2,3^FT100,200^B3B,N,50,N,N^FDA^FS^XZ", 50, 106, 100, 200},
      // With its check character: four characters, three gaps.
      {"Code 39 with its check", "^XA^BY2,3^FT100,200^B3N,Y,50,N,N^FDA^FS^XZ", 100, 150, 226, 200},
      // Start, two characters, check: 11 modules each, stop 13: 57 modules of 2; the line below.
      {"Code 128", "^XA^BY2^FT10,100^BCN,40,Y,N,N^FDAB^FS^XZ", 10, 60, 124, 109},
      {"Code 128 subset C", "^XA^BY2^FT10,100^BCN,40,N,N,N^FD>;1234^FS^XZ", 10, 60, 124, 100},
      // Two pairs of (2 wide of 6, 3 narrow of 2) a digit, start 8, stop 6 + 4.
      {"Interleaved 2 of 5", "^XA^BY2,3^FT0,50^B2N,30,N,N,N^FD1234^FS^XZ", 0, 20, 90, 50},
      // 95 modules of 3; the leading digit before the bars, the line below them.
      {"EAN-13", "^XA^BY3^FT50,150^BEN,100,Y,N^FD400638133393^FS^XZ", 45, 50, 335, 159},
      {"EAN-13 turned, its line left of the bars", "^XA^BY3^FT50,150^BER,100,Y,N^FD400638133393^FS^XZ", 41, 145, 150, 435},
      {"UPC-A, digits on both sides", "^XA^BY2^FT50,150^BUN,80,Y,N,Y^FD01234567890^FS^XZ", 45, 70, 245, 159},
      {"add-on, its digits above", "^XA^BY2^FT50,150^BSN,60,Y^FD12^FS^XZ", 50, 81, 90, 150},
      // Type 1 placed by its top left: 96 modules of 2 wide, 40 tall; turned, the other way.
      {"RSS-14", "^XA^FO20,30^BRN,1,2,1,40,22^FD0123456789012^FS^XZ", 20, 30, 212, 70},
      {"RSS-14 turned", "^XA^FO20,30^BRB,1,2,1,40,22^FD0123456789012^FS^XZ", 20, 30, 60, 222},
  };
  for (const Case& c : cases) {
    const SZplJob job = CZplLabelReader().Read(c.zpl);
    ASSERT_EQ(job.labels.size(), 1u) << c.what;
    ASSERT_FALSE(job.labels[0].fields.empty()) << c.what;
    const qvtest::SZplExtent x = qvtest::ZplBarcodeExtent(job.labels[0].fields[0]);
    ASSERT_TRUE(x.known) << c.what;
    EXPECT_EQ(std::vector<int>({x.left, x.top, x.right, x.bottom}), std::vector<int>({c.left, c.top, c.right, c.bottom}))
        << c.what;
  }
  // Two-dimensional symbols take the size of their data's encoding: not worked out.
  EXPECT_FALSE(qvtest::ZplBarcodeExtent(CZplLabelReader().Read("^XA^FO5,5^BQN,2,4^FDMA,abc^FS^XZ").labels[0].fields[0]).known);
}

// A text in a TrueType font the job downloads: its ink from the font file's metrics, at the
// cell's scale and the em's, turned with its field about the start of its baseline.
TEST(ZplLabelReader, DownloadedTextExtentsComeFromTheFontFile) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  if (!in) GTEST_SKIP() << "no DejaVu Sans";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string file = bytes.str();
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex(2 * file.size(), '0');
  for (size_t k = 0; k < file.size(); ++k) {
    const unsigned char b = static_cast<unsigned char>(file[k]);
    hex[2 * k] = kHex[b >> 4], hex[2 * k + 1] = kHex[b & 15];
  }
  const std::string download = "~DYE:DV,A,T," + std::to_string(file.size()) + ",," + hex + "\n";
  // One job (the file is large): a field for each text and turn.
  const std::vector<std::pair<char, std::string>> texts = {{'N', "HH"}, {'R', "HH"}, {'I', "HH"},
                                                           {'N', "ii"}, {'N', "WW"}, {'N', "H\xE4\xB8\x80"}};
  std::string zpl = download + "^XA^CI28";
  for (const auto& [turn, text] : texts) zpl += "^FT100,100^A@" + std::string(1, turn) + ",40,40,E:DV.TTF^FD" + text + "^FS";
  const SZplJob job = CZplLabelReader().Read(zpl + "^XZ");
  ASSERT_TRUE(job.errors.empty());
  ASSERT_EQ(job.labels.size(), 1u);
  ASSERT_EQ(job.labels[0].fields.size(), texts.size());
  auto extent = [&](char turn, const std::string& text) {
    for (size_t k = 0; k < texts.size(); ++k)
      if (texts[k] == std::make_pair(turn, text)) return qvtest::ZplDownloadedTextExtent(job.labels[0].fields[k], job);
    return qvtest::SZplTextExtent{};
  };
  const qvtest::SZplTextExtent n = extent('N', "HH");
  ASSERT_TRUE(n.known);
  for (const qvtest::SZplExtent* x : {&n.least, &n.most}) {
    // On the baseline, right of its start, as tall as a capital of a 40-dot face.
    EXPECT_NEAR(x->bottom, 100, 1);
    EXPECT_GE(x->left, 100);
    EXPECT_GT(x->right - x->left, 40);
    EXPECT_LT(x->right - x->left, 80);
    EXPECT_GT(100 - x->top, 20);
    EXPECT_LT(100 - x->top, 40);
  }
  EXPECT_LE(n.most.top, n.least.top);
  EXPECT_GE(n.most.right, n.least.right);
  // "ii" is narrower than "WW".
  EXPECT_LT(extent('N', "ii").most.right, extent('N', "WW").most.right);
  // Turned a quarter clockwise it runs down from the origin, its top to the right.
  const qvtest::SZplTextExtent r = extent('R', "HH");
  ASSERT_TRUE(r.known);
  EXPECT_NEAR(r.most.left, 100, 1);
  EXPECT_NEAR(r.most.right - 100, 100 - n.most.top, 1);
  EXPECT_NEAR(r.most.top - 100, n.most.left - 100, 1);
  EXPECT_NEAR(r.most.bottom - 100, n.most.right - 100, 1);
  // Upside down it runs left of the origin and hangs below it.
  const qvtest::SZplTextExtent i = extent('I', "HH");
  EXPECT_NEAR(i.most.right, 100 - (n.most.left - 100), 1);
  EXPECT_NEAR(i.most.bottom, 100 + (100 - n.most.top), 1);
  // A character the face lacks: the reader cannot say.
  EXPECT_FALSE(extent('N', "H\xE4\xB8\x80").known);
}

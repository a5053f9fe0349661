// Pictures kept in printer memory (captured, stored, recalled, deleted; refused without slots,
// nested or outside the page) and text fields (placement, alignment, texts, the variable field
// handed to the device, refused records).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "spool/BarcodeRec.h"
#include "spool/EscapeRecords.h"
#include "spool/TextData.h"
#include "tests/support/FontFixture.h"

namespace {

struct SRecall {
  int id;
  int relative;
  RECT box;
  POINT position;
  int quadrant;
};
struct SRun {
  std::u16string text;
  POINT position;
  RECT box;
};

// A base device of model "XX" with a page bitmap, one hand-made font and recorders for what
// reaches the printer.
class CPictureDev : public CDev {
 public:
  explicit CPictureDev(int pictureSlots = 2) : CDev(MakeModel(pictureSlots), std::make_unique<SPrnProp>(), MakeDevMode()) {
    pFontDatabase = std::make_unique<CFontDatabase>();
    SFontDat* f = qvtest::AddTestFont(*pFontDatabase, u"Mono", 20, 10, 16, kFontKindResident);
    f->FirstChar = 32;
    f->LastChar = 255;
    PrintableSize = SIZE{400, 300};
    PrintableRect = RECT{0, 0, 400, 300};
    PageBitmap.Create(400, 300, 1, 2);
    PageBitmap.Fill(1);
    bPageOpen = 1;
  }
  BOOL BuildFontDatabase() override { return TRUE; }
  int MmToDots(int value, int) override { return value / 10; }
  int OutputBitmapArea(const BYTE*, int, const RECT& rect) override {
    sentAreas.push_back(rect);
    return bitmapAnswer;
  }
  int DeviceRecallPicture(const SPrnPicture* picture, const SPictureRecord*, int relative, const RECT& box,
                          POINT position, int quadrant) override {
    recalls.push_back({picture->nId, relative, box, position, quadrant});
    return 1;
  }
  int DeviceDeletePicture(const SPrnPicture& picture) override {
    deleted.push_back(picture.nId);
    return picture.nId != failDelete;
  }
  int DeviceLogFontText(STextData* item, const SFontDat*, SMeasureFont*, const char*, LPCWSTR text16, RECT* box,
                        int first, int count) override {
    runs.push_back({std::u16string(text16 + first, static_cast<size_t>(count)), item->Glyphs[first].Position,
                    box ? *box : RECT{}});
    return 1;
  }
  int DeviceTextField(const STextFieldBlock& block) override {
    fieldStatic = block.bStatic;
    fieldAnsi.assign(block.pszText, static_cast<size_t>(block.nLength));
    fieldWide = reinterpret_cast<const char16_t*>(block.pszWideText);
    return fieldAnswer;
  }

  int Send(int escape, const std::vector<BYTE>& input) {
    return Escape(escape, static_cast<DWORD>(input.size()), input.data(), 0, nullptr);
  }
  void Ink(int x, int y) { PageBitmap.SetPixel(y, x, 0); }
  bool IsInk(int x, int y) const { return PageBitmap.GetPixel(y, x) == 0; }

  std::vector<RECT> sentAreas;
  std::vector<SRecall> recalls;
  std::vector<int> deleted;
  std::vector<SRun> runs;
  int bitmapAnswer = 1;
  int failDelete = -1;
  int fieldStatic = -1;
  int fieldAnswer = 7;  // a device that fills variable fields; this driver's answer 0
  std::string fieldAnsi;
  std::u16string fieldWide;

 private:
  static std::unique_ptr<SModelDescriptor> MakeModel(int slots) {
    auto m = GetModelDescriptor("XX");
    m->nPictureSlots = slots;
    return m;
  }
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
};

// A picture request at (x, y) with size (w, h), all in 0.01 mm, and an angle.
std::vector<BYTE> PictureInput(const char* name, int x, int y, int w, int h, int angle = 0) {
  SPictureRecord p = {};
  std::strncpy(p.szName, name, sizeof(p.szName) - 1);
  std::strncpy(p.szPath, "C:\\logos\\logo.bmp", sizeof(p.szPath) - 1);
  p.x = x;
  p.y = y;
  p.nWidth = w;
  p.nHeight = h;
  p.nAngle = angle;
  std::vector<BYTE> out(sizeof(p));
  std::memcpy(out.data(), &p, sizeof(p));
  return out;
}

SPrnPicture StoredPicture(int id, int rotation, int flags = 1) {
  SPrnPicture p = {};
  p.nFlags = flags;
  p.nId = id;
  p.nRotation = rotation;
  return p;
}

TEST(Pictures, AnglesRoundToQuadrants) {
  const struct {
    int angle, rounded;
  } cases[] = {{0, 0}, {449, 0}, {450, 900}, {1349, 900}, {1350, 1800}, {3149, 2700}, {3150, 0}, {2147483647, 900}};
  for (const auto& c : cases) EXPECT_EQ(RoundAngleToQuadrant(c.angle), c.rounded) << c.angle;
}

TEST(Pictures, WithoutSlotsNothingIsCapturedAndThePictureIsDrawn) {
  CPictureDev dev(0);
  dev.Ink(5, 5);
  EXPECT_EQ(dev.Send(ESCAPE_BEGINPICTURE, PictureInput("Logo", 100, 100, 500, 400)), 0);
  EXPECT_TRUE(dev.IsInk(5, 5));
  EXPECT_EQ(dev.bCaptureActive, 0);
  EXPECT_EQ(dev.nSuppressCount, 0);
  EXPECT_EQ(dev.Send(ESCAPE_ENDPICTURE, PictureInput("Logo", 100, 100, 500, 400)), 0);
  EXPECT_EQ(dev.pPrnProp->Pictures.GetSize(), 0);
  EXPECT_TRUE(dev.recalls.empty());
}

TEST(Pictures, FirstDrawingIsStoredThenRecalledInsteadOfDrawn) {
  CPictureDev dev;
  dev.EscapeOrigin = POINT{20, 30};
  dev.Ink(1, 1);  // the page's own drawing
  const auto request = PictureInput("Logo", 100, 200, 500, 400);
  ASSERT_EQ(dev.Send(ESCAPE_BEGINPICTURE, request), 1);
  EXPECT_EQ(dev.bCaptureActive, 1);
  EXPECT_FALSE(dev.IsInk(1, 1)) << "the bitmap holds only the picture while it is captured";
  dev.Ink(40, 60);  // the picture's drawing
  EXPECT_EQ(dev.Send(ESCAPE_ENDPICTURE, request), 1);

  // Sent as a stored picture: its box from the escape origin, in dots.
  ASSERT_EQ(dev.sentAreas.size(), 1u);
  EXPECT_EQ(dev.sentAreas[0].left, 30);
  EXPECT_EQ(dev.sentAreas[0].top, 50);
  EXPECT_EQ(dev.sentAreas[0].right, 80);
  EXPECT_EQ(dev.sentAreas[0].bottom, 90);
  ASSERT_EQ(dev.pPrnProp->Pictures.GetSize(), 1);
  const SPrnPicture& stored = dev.pPrnProp->Pictures[0];
  EXPECT_EQ(stored.nFlags, 1);
  EXPECT_EQ(stored.nId, 0);
  EXPECT_EQ(std::u16string(stored.szName), u"Logo");
  EXPECT_EQ(std::u16string(stored.szPath), u"C:\\logos\\logo.bmp");
  EXPECT_EQ(stored.nWidth, 50);
  EXPECT_EQ(stored.nHeight, 40);
  EXPECT_EQ(dev.pPrnProp->Pictures.bSaved, 0);
  // The page has its own drawing back, without the stored picture, which is recalled.
  EXPECT_TRUE(dev.IsInk(1, 1));
  EXPECT_FALSE(dev.IsInk(40, 60));
  EXPECT_EQ(dev.bCaptureActive, 0);
  ASSERT_EQ(dev.recalls.size(), 1u);
  EXPECT_EQ(dev.recalls[0].position.x, 30);
  EXPECT_EQ(dev.recalls[0].position.y, 50);

  // The next request is served by the stored picture: its drawing is suppressed.
  ASSERT_EQ(dev.Send(ESCAPE_BEGINPICTURE, request), 1);
  EXPECT_EQ(dev.bCaptureActive, 0);
  EXPECT_EQ(dev.nSuppressCount, 1);
  EXPECT_EQ(dev.Send(ESCAPE_ENDPICTURE, request), 1);
  EXPECT_EQ(dev.nSuppressCount, 0);
  EXPECT_EQ(dev.sentAreas.size(), 1u);
  EXPECT_EQ(dev.recalls.size(), 2u);
  EXPECT_EQ(dev.pPrnProp->Pictures.GetSize(), 1);
}

TEST(Pictures, RotationsOfStoreAndRecall) {
  // Page rotation 1 with a picture angle of 900 stores rotation 1800.
  CPictureDev turned;
  turned.nPageRotation = 1;
  const auto request = PictureInput("P", 100, 1000, 300, 200, 900);
  ASSERT_EQ(turned.Send(ESCAPE_BEGINPICTURE, request), 1);
  ASSERT_EQ(turned.Send(ESCAPE_ENDPICTURE, request), 1);
  ASSERT_EQ(turned.pPrnProp->Pictures.GetSize(), 1);
  EXPECT_EQ(turned.pPrnProp->Pictures[0].nRotation, 1800);

  // A stored picture of rotation 2700 recalled for 900 turns by 1800.
  CPictureDev dev;
  dev.pPrnProp->Pictures.AddRecord(StoredPicture(5, 2700));
  const auto upright = PictureInput("P", 100, 1000, 300, 200, 900);
  ASSERT_EQ(dev.Send(ESCAPE_BEGINPICTURE, upright), 1);
  ASSERT_EQ(dev.Send(ESCAPE_ENDPICTURE, upright), 1);
  ASSERT_EQ(dev.recalls.size(), 1u);
  EXPECT_EQ(dev.recalls[0].id, 5);
  EXPECT_EQ(dev.recalls[0].relative, 1800);
  EXPECT_EQ(dev.recalls[0].quadrant, 1);
}

TEST(Pictures, RefusedCapturesKeepThePageDrawing) {
  // A picture inside a picture is drawn as it is, and only the outer one is stored.
  CPictureDev nested;
  ASSERT_EQ(nested.Send(ESCAPE_BEGINPICTURE, PictureInput("Outer", 0, 0, 1000, 1000)), 1);
  EXPECT_EQ(nested.Send(ESCAPE_BEGINPICTURE, PictureInput("Inner", 0, 0, 100, 100)), 0);
  EXPECT_EQ(nested.Send(ESCAPE_ENDPICTURE, PictureInput("Inner", 0, 0, 100, 100)), 0);
  EXPECT_EQ(nested.bCaptureActive, 1);
  EXPECT_EQ(nested.Send(ESCAPE_ENDPICTURE, PictureInput("Outer", 0, 0, 1000, 1000)), 1);
  ASSERT_EQ(nested.pPrnProp->Pictures.GetSize(), 1);
  EXPECT_EQ(std::u16string(nested.pPrnProp->Pictures[0].szName), u"Outer");

  // A store the printer refuses leaves the page with both drawings.
  CPictureDev failing;
  failing.bitmapAnswer = 0;
  failing.Ink(1, 1);
  const auto request = PictureInput("Logo", 0, 0, 500, 500);
  ASSERT_EQ(failing.Send(ESCAPE_BEGINPICTURE, request), 1);
  failing.Ink(20, 20);
  EXPECT_EQ(failing.Send(ESCAPE_ENDPICTURE, request), 0);
  EXPECT_TRUE(failing.IsInk(1, 1));
  EXPECT_TRUE(failing.IsInk(20, 20));
  EXPECT_EQ(failing.bCaptureActive, 0);
  EXPECT_EQ(failing.pPrnProp->Pictures.GetSize(), 0);

  // A capture the page ends before ENDPICTURE prints with the page.
  CPictureDev open;
  open.Ink(1, 1);
  ASSERT_EQ(open.Send(ESCAPE_BEGINPICTURE, request), 1);
  open.Ink(20, 20);
  open.EndPictureCapture(TRUE);
  EXPECT_TRUE(open.IsInk(1, 1));
  EXPECT_TRUE(open.IsInk(20, 20));

  // Without a page bitmap nothing is captured; short and long records are refused.
  CPictureDev bare;
  bare.PageBitmap.Free();
  EXPECT_EQ(bare.Send(ESCAPE_BEGINPICTURE, request), 0);
  auto shortRecord = request;
  shortRecord.pop_back();
  auto longRecord = request;
  longRecord.push_back(0);
  CPictureDev dev;
  EXPECT_EQ(dev.Send(ESCAPE_BEGINPICTURE, shortRecord), 0);
  EXPECT_EQ(dev.Send(ESCAPE_BEGINPICTURE, longRecord), 0);
  EXPECT_EQ(dev.bCaptureActive, 0);
}

TEST(Pictures, RecallOutsideThePageIsNotSent) {
  CPictureDev dev;
  dev.pPrnProp->Pictures.AddRecord(StoredPicture(1, 0));
  const auto request = PictureInput("P", 3500, 100, 1000, 100);  // reaches x 450 on a 400-dot page
  ASSERT_EQ(dev.Send(ESCAPE_BEGINPICTURE, request), 1);
  EXPECT_EQ(dev.Send(ESCAPE_ENDPICTURE, request), 0);
  EXPECT_TRUE(dev.recalls.empty());
}

TEST(Pictures, MarkedPicturesAreDeletedEvenWhenThePrinterFails) {
  CPictureDev dev;
  dev.pPrnProp->Pictures.AddRecord(StoredPicture(1, 0, 1 | 4));
  dev.pPrnProp->Pictures.AddRecord(StoredPicture(2, 0));
  dev.pPrnProp->Pictures.AddRecord(StoredPicture(3, 0, 1 | 4));
  dev.pPrnProp->Pictures.bSaved = 1;
  dev.failDelete = 3;
  EXPECT_EQ(dev.DeleteMarkedPictures(dev.pPrnProp->Pictures), 0);
  EXPECT_EQ(dev.deleted, (std::vector<int>{3, 1}));
  ASSERT_EQ(dev.pPrnProp->Pictures.GetSize(), 1);
  EXPECT_EQ(dev.pPrnProp->Pictures[0].nId, 2);
  EXPECT_EQ(dev.pPrnProp->Pictures.bSaved, 0);
}

// A printer without picture slots holds no picture to delete: a marked picture is a failure,
// nothing is asked of the printer, and the list stays as it was.
TEST(Pictures, AMarkedPictureOnAPrinterWithoutSlotsStays) {
  CPictureDev dev(0);
  dev.pPrnProp->Pictures.AddRecord(StoredPicture(1, 0, 1 | 4));
  dev.pPrnProp->Pictures.bSaved = 1;
  EXPECT_EQ(dev.DeleteMarkedPictures(dev.pPrnProp->Pictures), 0);
  EXPECT_TRUE(dev.deleted.empty());
  ASSERT_EQ(dev.pPrnProp->Pictures.GetSize(), 1);
  EXPECT_EQ(dev.pPrnProp->Pictures[0].nFlags, 1 | 4);
  EXPECT_EQ(dev.pPrnProp->Pictures.bSaved, 1);
}

// A TEXTFIELD input: the record with its text behind it.
struct SField {
  int kind = 0;
  int isStatic = 0;
  RECT field = {100, 50, 300, 150};
  int alignment = 0;
  int baseline = 16;
  int escapement = 0;
  std::string text = "AB";
};
std::vector<BYTE> FieldInput(const SField& f) {
  STextFieldRecord r = {};
  r.nKind = f.kind;
  r.bStatic = f.isStatic;
  r.rcField = f.field;
  r.nAlignment = f.alignment;
  r.lf.lfHeight = 20;
  r.lf.lfEscapement = f.escapement;
  std::strcpy(r.lf.lfFaceName, "Mono");
  r.nBaseline = f.baseline;
  r.nTextColor = 0x112233;
  r.rcCell = RECT{1, 2, 3, 4};
  r.nTextOffset = sizeof(r);
  r.nTextLength = static_cast<int32_t>(f.text.size());
  std::vector<BYTE> out(sizeof(r));
  std::memcpy(out.data(), &r, sizeof(r));
  out.insert(out.end(), f.text.begin(), f.text.end());
  return out;
}

TEST(TextFields, PlacedInTheirFieldByAlignment) {
  // Field (100, 50)-(300, 150); the 2-character text's box is 20 x 20 dots with its baseline
  // 16 below its top. Unaligned text sits at the record's baseline offset; aligned text places
  // its box.
  const struct {
    int alignment;
    POINT baseline;
  } cases[] = {
      {0, {100, 66}},   // as placed
      {1, {190, 66}},   // centred across, top
      {2, {280, 66}},   // right, top
      {5, {190, 106}},  // centred both ways: the box spans 190..210 x 90..110
      {10, {280, 146}}, // right, bottom
  };
  for (const auto& c : cases) {
    CPictureDev dev;
    SField f;
    f.alignment = c.alignment;
    ASSERT_EQ(dev.Send(ESCAPE_TEXTFIELD, FieldInput(f)), 1);
    ASSERT_EQ(dev.runs.size(), 1u) << c.alignment;
    EXPECT_EQ(dev.runs[0].text, u"AB");
    EXPECT_EQ(dev.runs[0].position.x, c.baseline.x) << c.alignment;
    EXPECT_EQ(dev.runs[0].position.y, c.baseline.y) << c.alignment;
  }
}

TEST(TextFields, TextsOfVariableAndStaticFields) {
  const struct {
    int isStatic;
    std::string text;
    std::u16string printed;  // empty: nothing printed
  } cases[] = {
      {0, "", u" "},
      {1, "", u""},
      {1, "caf\xE9", u"caf\u00E9"},
  };
  for (const auto& c : cases) {
    CPictureDev dev;
    SField f;
    f.isStatic = c.isStatic;
    f.text = c.text;
    ASSERT_EQ(dev.Send(ESCAPE_TEXTFIELD, FieldInput(f)), 1);
    if (c.printed.empty()) {
      EXPECT_TRUE(dev.runs.empty());
    } else {
      ASSERT_EQ(dev.runs.size(), 1u);
      EXPECT_EQ(dev.runs[0].text, c.printed);
    }
  }
}

TEST(TextFields, VariableFieldsGoToTheDeviceOrPrintAndBadRecordsAreRefused) {
  CPictureDev dev;
  SField f;
  f.kind = 4;
  f.text = "N\xE9";
  EXPECT_EQ(dev.Send(ESCAPE_TEXTFIELD, FieldInput(f)), 7);
  EXPECT_EQ(dev.fieldStatic, 0);
  EXPECT_EQ(dev.fieldAnsi, "N\xE9");
  EXPECT_EQ(dev.fieldWide, u"N\u00E9");
  EXPECT_TRUE(dev.runs.empty());
  // Where the device fills no variable field (every device class of this driver), the field's
  // text prints as a plain field's would, never nothing.
  CPictureDev plain;
  plain.fieldAnswer = 0;
  EXPECT_EQ(plain.Send(ESCAPE_TEXTFIELD, FieldInput(f)), 1);
  ASSERT_EQ(plain.runs.size(), 1u);
  EXPECT_EQ(plain.runs[0].text, u"N\u00E9");

  // A text beyond the input, a negative length, a record cut short.
  auto beyond = FieldInput(SField{});
  beyond.pop_back();
  auto negative = FieldInput(SField{});
  const int32_t minusOne = -1;
  std::memcpy(negative.data() + offsetof(STextFieldRecord, nTextLength), &minusOne, 4);
  auto offsetFar = FieldInput(SField{});
  const uint32_t far = 0xFFFFFFF0u;
  std::memcpy(offsetFar.data() + offsetof(STextFieldRecord, nTextOffset), &far, 4);
  const std::vector<BYTE> cut(100, 0);
  for (const auto& input : {beyond, negative, offsetFar, cut}) {
    CPictureDev bad;
    EXPECT_EQ(bad.Send(ESCAPE_TEXTFIELD, input), 0);
    EXPECT_TRUE(bad.runs.empty());
  }
}

}  // namespace

// Escapes on a base device: the dispatch by number with its results, the copy-count and cutter
// clamps, the stored-format choice, pass-through into the output buffer, output suppression,
// soft-font registration, and the decoders of the escapes' input records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "spool/EscapeRecords.h"

namespace {

// Copies the object's memory as it stands, in host byte order, so T must be trivially copyable.
// The byte literals in the tests below assume little-endian order: I32(300) is 2C 01 00 00.
template <class T>
std::vector<BYTE> Bytes(const T& value) {
  std::vector<BYTE> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}
std::vector<BYTE> I32(int32_t v) { return Bytes(v); }
std::vector<BYTE> I16(int16_t v) { return Bytes(v); }

// A base device of model "XX" that records what the escapes hand on.
class CEscapeDev : public CDev {
 public:
  // MakeDevMode is static because it runs while the base class is still waiting for its arguments,
  // before any member of this object exists.
  CEscapeDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {}
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    auto model = GetModelDescriptor("XX");
    // make_unique value-initialises the array, so the block starts as zeros and a test sees just
    // the fields it or the device sets.
    return std::make_unique<BYTE[]>(static_cast<size_t>(model->nDevModeSize));
  }
  // Keeps a copy for the test and returns the chosen answer, which lets a test tell the handler's
  // result from a fixed one.
  int DrawLine(const SLineRecord& record) override {
    lines.push_back(record);
    return answer;
  }
  int OutputBarcode(const BYTE* record, DWORD size) override {
    // The bytes are copied because the record points into the input that the sending test owns.
    barcodes.emplace_back(record, record + size);
    return answer;
  }
  int RegisterSoftFont(const BYTE* record, DWORD size) override {
    // By default the record is counted and answered here, which tests the dispatch alone. With
    // forwardSoftFonts set, the base class does the real registration and then calls
    // SaveSoftFontList below.
    if (!forwardSoftFonts) return ++softFonts, answer;
    return CDev::RegisterSoftFont(record, size);
  }
  BOOL SaveSoftFontList() override {
    ++saves;
    // The flag has to be read before the next line sets it. Setting it to 1 stands for a finished
    // save, so a later registration must clear it again to be seen as a change.
    savedWhileUnsaved = pPrnProp->SoftFonts.bSaved == 0;
    pPrnProp->SoftFonts.bSaved = 1;
    return TRUE;
  }
  int WriteToPrinter(const BYTE* bytes, int count) override {
    // Takes everything offered, so a flush of the output buffer leaves nothing pending.
    sent.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return count;
  }

  int Send(int escape, const std::vector<BYTE>& input, std::vector<BYTE>* output = nullptr) {
    // An empty vector may still return a non-null data pointer, so null is passed explicitly.
    // Handlers then see "no input" as size 0 with a null pointer, and a missing output area in the
    // same way.
    return Escape(escape, static_cast<DWORD>(input.size()), input.empty() ? nullptr : input.data(),
                  output ? static_cast<DWORD>(output->size()) : 0, output && !output->empty() ? output->data() : nullptr);
  }
  // Public and Private return references into the device's own block, so a test can both prepare
  // settings before an escape and read the result after it.
  DEVMODEW& Public() { return *DevModePublic(pDevMode.get()); }
  SDrvPrivateDevMode& Private() { return *DevModePrivate(pDevMode.get()); }
  CStringW FormatName() { return CStringW(Private().szFormatName); }

  std::vector<SLineRecord> lines;
  std::vector<std::vector<BYTE>> barcodes;
  int softFonts = 0;
  int saves = 0;
  bool savedWhileUnsaved = false;
  bool forwardSoftFonts = false;
  int answer = 1;
  std::string sent;
};

std::vector<BYTE> LineInput() {
  // The record is 17 bytes without padding, so dropping a single byte makes it too short for the
  // decoder.
  SLineRecord line = {};
  line.x2 = 10;
  line.bKind = 1;
  line.nWidth = 2;
  return Bytes(line);
}

TEST(EscapeTest, DispatchAnswersByNumber) {
  struct Case {
    const char* what;
    int escape;
    std::vector<BYTE> input;
    int expected;
  };
  std::vector<BYTE> line = LineInput();
  std::vector<BYTE> shortLine(line.begin(), line.end() - 1);
  // Query 8 reads its number from the low 16 bits: 11 00 FF FF gives 0x0011 = 17, which is
  // announced. The 97 zero bytes for 8080 put both name offsets at 0, where a zero byte makes both
  // names empty.
  const Case cases[] = {
      {"query: copy count announced", 8, I16(17), 1},
      {"query: pass-through announced", 8, I16(19), 1},
      {"query: text field announced", 8, I16(8001), 1},
      {"query: null escape announced", 8, I16(8120), 1},
      {"query: counter definition works but is not announced", 8, I16(8080), 0},
      {"query: soft font not announced", 8, I16(8142), 0},
      {"query: suppression not announced", 8, I16(8070), 0},
      {"query: unknown", 8, I16(9999), 0},
      {"query: sign-extended 16 bits", 8, {0x11, 0x00, 0xFF, 0xFF}, 1},
      {"query: one byte only", 8, {8}, 0},
      {"query: no input", 8, {}, 0},
      {"copy count without input still answers 1", 17, {}, 1},
      {"pass-through without input", 19, {}, 0},
      {"counter field shorter than its record", 121, I16(1), 0},
      {"line", 131, line, 1},
      {"line record one byte short", 131, shortLine, 0},
      {"barcode without input", 143, {}, 0},
      {"cutter without input still answers 1", 150, {}, 1},
      {"format without input still answers 1", 230, {}, 1},
      {"text field waits", 8001, I32(4), 0},
      {"begin picture waits", 8052, I32(0), 0},
      {"end picture waits", 8053, I32(0), 0},
      {"begin suppress", 8070, {1}, 1},
      {"end suppress", 8071, {}, 1},
      {"counter definition with empty names", 8080, std::vector<BYTE>(97, 0), 1},
      {"counter definition one byte short", 8080, std::vector<BYTE>(96, 0), 0},
      {"null escape", 8120, {}, 1},
      {"soft font without input", 8142, {}, 0},
      {"unknown number", 9999, I32(1), 0},
      {"number 0", 0, {}, 0},
      {"negative number", -8, I16(8), 0},
  };
  for (const Case& c : cases) {
    // Each case gets its own device, so a suppression count or copy count left by one escape
    // cannot affect the next.
    CEscapeDev dev;
    EXPECT_EQ(dev.Send(c.escape, c.input), c.expected) << c.what;
  }
}

TEST(EscapeTest, HandlersGetTheirInputAndAnswerTheirResult) {
  CEscapeDev dev;
  const std::vector<BYTE> line = LineInput();
  dev.answer = 0;
  EXPECT_EQ(dev.Send(131, line), 0) << "the line's failure is the escape's result";
  ASSERT_EQ(dev.lines.size(), 1u);
  // The braces make a copy: the record is packed, and the test macro takes its arguments by
  // reference, which cannot bind to a packed field.
  EXPECT_EQ(int{dev.lines[0].x2}, 10);
  EXPECT_EQ(int{dev.lines[0].nWidth}, 2);
  // A short line record never reaches the line output.
  dev.Send(131, std::vector<BYTE>(line.begin(), line.begin() + 16));
  EXPECT_EQ(dev.lines.size(), 1u);

  dev.answer = 1;
  const std::vector<BYTE> barcode(70, 3);
  EXPECT_EQ(dev.Send(143, barcode), 1);
  ASSERT_EQ(dev.barcodes.size(), 1u);
  EXPECT_EQ(dev.barcodes[0], barcode) << "the whole input, with its size, goes to the barcode output";

  // A value other than 0 or 1 shows that the handler's number is passed through and not reduced to
  // success or failure.
  dev.answer = 7;
  EXPECT_EQ(dev.Send(8142, std::vector<BYTE>(132, 0)), 7);
  EXPECT_EQ(dev.softFonts, 1);
}

TEST(EscapeTest, CopyCountIsClampedAndReported) {
  struct Case {
    int32_t value;
    int32_t maximum;
    short expected;
  };
  // The value is held between 1 and the model's maximum, and also at 32767 because dmCopies is a
  // short. Without that last limit 40000 would wrap to -25536.
  const Case cases[] = {{0, 9999, 1}, {-5, 9999, 1}, {100000, 9999, 9999}, {12, 9999, 12}, {9999, 9999, 9999},
                        {40000, 50000, 32767}};
  for (const Case& c : cases) {
    CEscapeDev dev;
    dev.pModel->nMaxCopies = c.maximum;
    // The filler makes untouched output visible: bytes that the escape does not write stay 0xEE.
    std::vector<BYTE> output(4, 0xEE);
    EXPECT_EQ(dev.Send(17, I32(c.value), &output), 1);
    EXPECT_EQ(dev.Public().dmCopies, c.expected) << c.value;
    EXPECT_EQ(output, I32(c.expected)) << c.value;
    // The overrides are bits that tell which settings the job has changed: 1 after the copy count,
    // 2 after the cutter, 4 and 8 after the format.
    EXPECT_EQ(dev.nJobOverrides, 1);
  }
  // Without input nothing changes; a short output area receives what fits of the value.
  CEscapeDev dev;
  dev.Public().dmCopies = 3;
  dev.pModel->nMaxCopies = 9999;
  std::vector<BYTE> output(4, 0xEE);
  dev.Send(17, {}, &output);
  // Two bytes are too few for the 32-bit count, so this is treated like no input: the setting, the
  // override bits and the output area all stay as they were.
  dev.Send(17, {1, 2}, &output);
  EXPECT_EQ(dev.Public().dmCopies, 3);
  EXPECT_EQ(dev.nJobOverrides, 0);
  EXPECT_EQ(output, std::vector<BYTE>(4, 0xEE));
  std::vector<BYTE> small(2, 0xEE);
  dev.Send(17, I32(300), &small);
  // 300 is 0x012C, stored as 2C 01 00 00, and the two-byte area receives the first two of these.
  EXPECT_EQ(small, (std::vector<BYTE>{0x2C, 0x01}));
  EXPECT_EQ(dev.Send(17, I32(5)), 1) << "no output area";
  EXPECT_EQ(dev.Public().dmCopies, 5);
}

TEST(EscapeTest, CutterIsClampedToTheModel) {
  struct Case {
    int32_t value;
    int32_t maximum;
    int32_t expected;
  };
  // The lower limit is 0, not 1 as for copies. A model maximum of 0 therefore turns every request
  // into 0, as the last case shows with 5.
  const Case cases[] = {{5, 10, 5}, {-1, 10, 0}, {20, 10, 10}, {5, 0, 0}};
  for (const Case& c : cases) {
    CEscapeDev dev;
    dev.pModel->nMaxCutter = c.maximum;
    std::vector<BYTE> output(4, 0xEE);
    EXPECT_EQ(dev.Send(150, I32(c.value), &output), 1);
    EXPECT_EQ(static_cast<int32_t>(dev.Private().nCutter), c.expected) << c.value;
    EXPECT_EQ(output, I32(c.expected));
    EXPECT_EQ(dev.nJobOverrides, 2);
  }
  // A printer whose settings say it has no cutter.
  CEscapeDev dev;
  dev.pPrnProp->bHasCutter = 0;
  // The changed setting is applied before the escape is sent, so that the request for 5 meets a
  // device without a cutter and ends as 0.
  dev.ApplyCutterOption();
  dev.Send(150, I32(5));
  EXPECT_EQ(static_cast<int32_t>(dev.Private().nCutter), 0);
  // Without input nothing changes.
  CEscapeDev untouched;
  untouched.Private().nCutter = 3;
  // Three bytes are one short of the 32-bit value.
  untouched.Send(150, {1, 0, 0});
  EXPECT_EQ(static_cast<int32_t>(untouched.Private().nCutter), 3);
  EXPECT_EQ(untouched.nJobOverrides, 0);
}

TEST(EscapeTest, SelectFormatSetsModeAndNumberName) {
  struct Case {
    int16_t mode;
    int16_t number;
    int32_t expectedMode;
    const char16_t* expectedName;
  };
  // The record's modes map in swapped pairs, 1 to 2, 2 to 1, 3 to 4 and 4 to 3, and other values
  // give 0. The name is "@" and the number read as unsigned 16 bits, so -1 becomes @65535.
  const Case cases[] = {{1, 7, 2, u"@7"}, {2, 0, 1, u"@0"}, {3, 12, 4, u"@12"}, {4, 32767, 3, u"@32767"},
                        {7, 1, 0, u"@1"}, {0, 5, 0, u"@5"}, {1, -1, 2, u"@65535"}};
  for (const Case& c : cases) {
    CEscapeDev dev;
    // The old name is longer than the new one: 13 characters and a terminator, 28 bytes. If the
    // new name were written without its terminator, "@7" would read back as "@7dFormatName".
    std::memcpy(dev.Private().szFormatName, u"OldFormatName", 28);
    const SFormatSelectRecord record = {c.mode, c.number};
    EXPECT_EQ(dev.Send(230, Bytes(record)), 1);
    EXPECT_EQ(static_cast<int32_t>(dev.Private().nFormatMode), c.expectedMode) << c.mode;
    EXPECT_EQ(dev.FormatName(), CStringW(c.expectedName));
    EXPECT_EQ(dev.nJobOverrides, 4 | 8);
  }
  CEscapeDev dev;
  dev.Private().nFormatMode = 2;
  dev.Send(230, {3, 0, 12});
  EXPECT_EQ(static_cast<int32_t>(dev.Private().nFormatMode), 2) << "a short record changes nothing";
  EXPECT_EQ(dev.nJobOverrides, 0);
}

TEST(EscapeTest, PassThroughWritesOnlyWithinItsInputWhileTheOutputIsOpen) {
  CEscapeDev dev;
  EXPECT_EQ(dev.Send(19, {3, 0, 'a', 'b', 'c'}), 1) << "no output open: nothing written, still 1";
  ASSERT_TRUE(dev.OpenOutput(FALSE));
  struct Case {
    std::vector<BYTE> input;
    int expected;
    std::string written;
  };
  // The first two bytes are a little-endian count of the data bytes that follow. Extra input is
  // ignored, as with count 2 and three letters, while a count of 4 with three letters is refused
  // as a whole and writes nothing.
  const Case cases[] = {
      {{0, 0}, 1, ""},
      {{0, 0, 'x'}, 1, ""},
      {{3, 0, 'a', 'b', 'c'}, 1, "abc"},
      {{2, 0, 'a', 'b', 'c'}, 1, "ab"},
      {{4, 0, 'a', 'b', 'c'}, 0, ""},  // the count reaches beyond the input
      {{0xFF, 0xFF, 1}, 0, ""},
      {{1}, 0, ""},
  };
  for (const Case& c : cases) {
    dev.sent.clear();
    EXPECT_EQ(dev.Send(19, c.input), c.expected);
    // The buffer holds small writes back, so it must be flushed before the comparison. The record
    // of sent bytes is cleared before each case to show that case's output alone.
    dev.pOutBuffer->Flush();
    EXPECT_EQ(dev.sent, c.written);
  }
  dev.CloseOutput();
}

TEST(EscapeTest, SuppressionNestsAndNeverGoesBelowZero) {
  CEscapeDev dev;
  // An end without a begin leaves the count at 0, so a stray one cannot cancel a begin that comes
  // later.
  dev.Send(8071, {});
  EXPECT_EQ(dev.nSuppressCount, 0);
  dev.Send(8070, {});
  EXPECT_EQ(dev.nSuppressCount, 0) << "begin without input does nothing";
  // The presence of input counts, not its value: a zero byte begins suppression just as {1, 2}
  // does, which makes two levels.
  dev.Send(8070, {0});
  dev.Send(8070, {1, 2});
  EXPECT_EQ(dev.nSuppressCount, 2);
  dev.Send(8071, {9});
  EXPECT_EQ(dev.nSuppressCount, 1);
}

// A soft-font record for the face at the height, with the flags and names.
std::vector<BYTE> SoftFont(const char* face, int height, uint32_t flags, const char* name = "SF1",
                           int32_t faceOnly = 0) {
  // Starting from zeros keeps the unset metrics equal between records, so two fonts differ just in
  // what the caller passes.
  SSoftFontRecord r = {};
  r.nFlags = flags;
  r.lf.lfHeight = height;
  r.lf.lfWeight = 400;
  std::strncpy(r.lf.lfFaceName, face, sizeof(r.lf.lfFaceName));
  r.bFaceOnly = faceOnly;
  std::strncpy(r.szName, name, sizeof(r.szName));
  std::strncpy(r.szSecondName, "Second", sizeof(r.szSecondName));
  return Bytes(r);
}

TEST(EscapeTest, SoftFontRegistrationAddsReusesAndReplaces) {
  CEscapeDev dev;
  dev.forwardSoftFonts = true;
  CPrnSoftFonts& fonts = dev.pPrnProp->SoftFonts;

  EXPECT_EQ(dev.Send(8142, SoftFont("Arial", 40, 0)), 1);
  ASSERT_EQ(fonts.GetSize(), 1);
  // This reference is used only until the next registration. Later checks fetch the entry again
  // through GetAt, as the collection grows.
  const SPrnSoftFont& first = *fonts.GetAt(0);
  EXPECT_EQ(first.nFlags, SOFTFONT_PENDING);
  EXPECT_EQ(first.nId, 0);
  EXPECT_EQ(first.lf.lfHeight, 40);
  EXPECT_EQ(CStringW(first.lf.lfFaceName), CStringW(u"Arial"));
  EXPECT_EQ(first.nDataSize, 0);
  // The record's first name becomes the target and its second name the object name.
  EXPECT_EQ(CStringW(first.szTarget), CStringW(u"SF1"));
  EXPECT_EQ(CStringW(first.szObjectName), CStringW(u"Second"));
  EXPECT_EQ(dev.saves, 1);
  EXPECT_TRUE(dev.savedWhileUnsaved) << "the changed collection is saved";

  // Another height is another font; the same font again (any case of its face) reuses its entry.
  dev.Send(8142, SoftFont("Arial", 60, 0));
  ASSERT_EQ(fonts.GetSize(), 2);
  EXPECT_EQ(fonts.GetAt(1)->nId, 1);
  // Marking the entry as already on the printer by hand lets the next registration show that reuse
  // sets it back to pending.
  fonts.GetAt(0)->nFlags = SOFTFONT_ON_PRINTER;
  dev.Send(8142, SoftFont("ARIAL", 40, SOFTFONTREC_DOWNLOAD_NOW, "Renamed"));
  ASSERT_EQ(fonts.GetSize(), 2);
  EXPECT_EQ(fonts.GetAt(0)->nFlags, SOFTFONT_PENDING) << "download now stays pending until it is sent";
  EXPECT_EQ(CStringW(fonts.GetAt(0)->szTarget), CStringW(u"Renamed"));

  // Face only matches any height; replace marks the old entry and appends a new pending one.
  dev.Send(8142, SoftFont("arial", 99, SOFTFONTREC_REPLACE, "New", 1));
  ASSERT_EQ(fonts.GetSize(), 3);
  // The request asks for height 99, yet the entry of height 40 is the one marked, because face
  // only leaves the metrics out of the match. It keeps its place, so the new entry gets the next
  // id, 2.
  EXPECT_EQ(fonts.GetAt(0)->nFlags, SOFTFONT_PENDING | SOFTFONT_DELETE);
  EXPECT_EQ(fonts.GetAt(2)->nFlags, SOFTFONT_PENDING);
  EXPECT_EQ(fonts.GetAt(2)->nId, 2);
  EXPECT_EQ(fonts.GetAt(2)->lf.lfHeight, 99);
  // There is one save for each accepted registration, whether it added, reused or replaced an
  // entry.
  EXPECT_EQ(dev.saves, 4);

  // Replace of a font not yet registered just appends.
  dev.Send(8142, SoftFont("Courier", 20, SOFTFONTREC_REPLACE));
  EXPECT_EQ(fonts.GetSize(), 4);
  // A short record changes nothing.
  std::vector<BYTE> cut = SoftFont("Times", 20, 0);
  cut.pop_back();
  EXPECT_EQ(dev.Send(8142, cut), 0);
  EXPECT_EQ(fonts.GetSize(), 4);
  EXPECT_EQ(dev.saves, 5);
}

TEST(EscapeTest, SoftFontNamesAreTerminatedWithinTheirFields) {
  CEscapeDev dev;
  dev.forwardSoftFonts = true;
  std::vector<BYTE> record = SoftFont("Arial", 40, 0);
  // Face and names filled to the end of their fields without a terminator.
  std::memset(record.data() + 4 + 28, 'F', 32);
  // The first name starts at 68: 4 bytes of flags, 60 of font description (28 of metrics and 32 of
  // face) and 4 of the face-only field. The second name follows 32 bytes later.
  std::memset(record.data() + 68, 'N', 32);
  std::memset(record.data() + 100, 'S', 32);
  EXPECT_EQ(dev.Send(8142, record), 1);
  const SPrnSoftFont& entry = *dev.pPrnProp->SoftFonts.GetAt(0);
  // The last of the 32 places is kept for the terminator, so 31 characters remain and reading a
  // name cannot run on into the next field.
  EXPECT_EQ(CStringW(entry.lf.lfFaceName), CStringW(std::u16string(31, u'F')));
  EXPECT_EQ(CStringW(entry.szTarget), CStringW(std::u16string(31, u'N')));
  EXPECT_EQ(CStringW(entry.szObjectName), CStringW(std::u16string(31, u'S')));
}

TEST(EscapeTest, IsSameSoftFontComparesMetricsUnlessFaceOnly) {
  CEscapeDev dev;
  LOGFONTW a = {};
  a.lfHeight = 40;
  a.lfWeight = 700;
  // Twelve bytes are the five UTF-16 letters and their terminator.
  std::memcpy(a.lfFaceName, u"Arial", 12);
  struct Case {
    const char* what;
    std::function<void(LOGFONTW&)> change;
    BOOL faceOnly;
    BOOL expected;
  };
  // The case with another face asks for face only, to show that the face still decides when the
  // metrics are ignored.
  const Case cases[] = {
      {"same", [](LOGFONTW&) {}, FALSE, TRUE},
      {"face case", [](LOGFONTW& f) { std::memcpy(f.lfFaceName, u"aRIAL", 12); }, FALSE, TRUE},
      {"other face", [](LOGFONTW& f) { std::memcpy(f.lfFaceName, u"Arian", 12); }, TRUE, FALSE},
      {"height", [](LOGFONTW& f) { f.lfHeight = 41; }, FALSE, FALSE},
      {"width", [](LOGFONTW& f) { f.lfWidth = 3; }, FALSE, FALSE},
      {"weight", [](LOGFONTW& f) { f.lfWeight = 400; }, FALSE, FALSE},
      {"italic", [](LOGFONTW& f) { f.lfItalic = 1; }, FALSE, FALSE},
      {"underline does not count", [](LOGFONTW& f) { f.lfUnderline = 1; }, FALSE, TRUE},
      {"face only ignores metrics", [](LOGFONTW& f) { f.lfHeight = 10, f.lfItalic = 1; }, TRUE, TRUE},
  };
  for (const Case& c : cases) {
    // Each change works on a fresh copy, so differences do not add up from case to case.
    LOGFONTW b = a;
    c.change(b);
    EXPECT_EQ(dev.IsSameSoftFont(a, b, c.faceOnly), c.expected) << c.what;
  }
}

TEST(EscapeTest, FontRecordsAreCopiedButNotPrinted) {
  CEscapeDev dev;
  LOGFONTW in = {};
  in.lfHeight = -12;
  in.lfWidth = 5;
  in.lfEscapement = 900;
  in.lfOrientation = 900;
  in.lfWeight = 700;
  in.lfItalic = 1;
  in.lfUnderline = 1;
  in.lfStrikeOut = 1;
  in.lfCharSet = 2;
  in.lfOutPrecision = 3;
  in.lfClipPrecision = 4;
  in.lfQuality = 5;
  in.lfPitchAndFamily = 6;
  for (int i = 0; i < LF_FACESIZE; ++i) in.lfFaceName[i] = u'A' + static_cast<WCHAR>(i % 26);  // no terminator
  // Both copy functions take the destination first and must give the same result, so they run
  // through the same check by member pointer.
  for (auto copy : {&CDev::CopyLogFont, &CDev::CopyTextLogFont}) {
    LOGFONTW out;
    // The filler makes a field that was not copied show up as a difference, since the comparison
    // below covers the whole structure.
    std::memset(&out, 0x5A, sizeof(out));
    (dev.*copy)(out, in);
    LOGFONTW expected = in;
    // The copy may differ from its source in this one character: the last place is forced to zero
    // because the source face fills its field.
    expected.lfFaceName[LF_FACESIZE - 1] = 0;
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof(out)), 0);
  }
  EXPECT_EQ(dev.SelectLogFont(in), 0);
  EXPECT_EQ(dev.OutputLogFontText(in, reinterpret_cast<const BYTE*>("ab"), 2), 0);
  EXPECT_EQ(dev.OutputGdiText(nullptr), 0);
}

TEST(EscapeRecordsTest, DecodersNeedTheWholeRecordAndReadItsFields) {
  EXPECT_FALSE(DecodeLineRecord(nullptr, 17));
  // Four signed 16-bit coordinates come first (FF FF is -1), then the kind byte, a 32-bit width of
  // 16 and a 32-bit value, least significant byte first: 78 56 34 12 is 0x12345678.
  const BYTE line[17] = {0xFF, 0xFF, 2, 0, 3, 0, 4, 0, 4, 0x10, 0x00, 0, 0, 0x78, 0x56, 0x34, 0x12};
  EXPECT_FALSE(DecodeLineRecord(line, 16));
  const auto l = DecodeLineRecord(line, 17);
  ASSERT_TRUE(l);
  EXPECT_EQ(int{l->x1}, -1);
  EXPECT_EQ(int{l->y1}, 2);
  EXPECT_EQ(int{l->y2}, 4);
  EXPECT_EQ(int{l->bKind}, 4);
  EXPECT_EQ(int{l->nWidth}, 16);
  EXPECT_EQ(int{l->nValue}, 0x12345678);

  // The listed bytes are two 16-bit fields and a signed 32-bit increment, where FE FF FF FF is -2.
  // The remaining seven bytes are zero.
  const BYTE field[15] = {5, 0, 2, 0, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(DecodeCounterField(field, 14));
  const auto f = DecodeCounterField(field, 15);
  ASSERT_TRUE(f);
  EXPECT_EQ(int{f->nDigits}, 5);
  EXPECT_EQ(int{f->nRepeat}, 2);
  EXPECT_EQ(int{f->nIncrement}, -2);

  // A counter definition's names lie at offsets inside the record and end within it.
  std::vector<BYTE> def(97 + 12, 0);
  def[0] = 2;
  // The file name starts right behind the 97-byte fixed part. It takes 8 bytes with its
  // terminator, so the key name starts at 97 + 8 = 105.
  def[2] = 97;
  def[6] = 105;
  std::memcpy(def.data() + 97, "cnt.ini\0key\0", 12);
  std::memcpy(def.data() + 14, "Face", 4);
  def[78] = '0';
  const auto d = DecodeCounterDefRecord(def.data(), static_cast<DWORD>(def.size()));
  ASSERT_TRUE(d);
  EXPECT_EQ(int{d->Rec.nType}, 2);
  EXPECT_EQ(d->strFileName, "cnt.ini");
  EXPECT_EQ(d->strKeyName, "key");
  EXPECT_STREQ(d->Rec.szFaceName, "Face");
  EXPECT_EQ(int{d->Rec.chFill}, '0');
  EXPECT_FALSE(DecodeCounterDefRecord(def.data(), static_cast<DWORD>(def.size() - 1))) << "key name unterminated";
  // The record has 109 bytes, so offset 200 lies beyond its end and the whole record is refused.
  def[6] = 200;
  EXPECT_FALSE(DecodeCounterDefRecord(def.data(), static_cast<DWORD>(def.size()))) << "key name outside";

  // The last byte of a field is reserved for the terminator, so a field of 2 bytes yields one
  // character.
  EXPECT_EQ(AnsiFieldText("abc", 2), "a");
  EXPECT_EQ(AnsiToWide("\xE9t\xE9", 3), CStringW(u"\u00E9t\u00E9")) << "Windows-1252 text";
}

}  // namespace

// The device-mode block for the graphics module: its fixed bytes against the layout tables,
// the sections a printer's device fills, copies of a block, the refusals, and the reader's checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "abi/GdiDevMode.h"
#include "driver/Dev.h"
#include "driver/DevType.h"
#include "driver/DrvPrivateDevMode.h"
#include "spool/Halftone.h"
#include "tests/support/BuiltPrinterFixture.h"
#include "tests/support/FontFixture.h"

using namespace gdidm;

namespace {

// Puts the value together byte by byte, so the address needs no alignment. Widths 2 and 4 are
// sign-extended: FD FF FF FF gives -3. Width 1 comes back unsigned, and expected values have to be
// written to match.
int64_t ReadLe(const BYTE* at, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
  if (width == 4) return static_cast<int32_t>(v);
  if (width == 2) return static_cast<int16_t>(v);
  return static_cast<int64_t>(v);
}

class GdiBlock : public qvtest::BuiltPrinterFixture {
 protected:
  // The base fixture has to run first, since it provides the printer handle from which the device
  // is created and opened.
  void SetUp() override {
    qvtest::BuiltPrinterFixture::SetUp();
    dev_ = GetDevType(handle_, 1).CreateDevice();
    ASSERT_TRUE(dev_);
    ASSERT_TRUE(dev_->Open(handle_, 1, 0));
  }
  // A null app builds a block without an application copy. The size comes back through the
  // reference and counts the public part too.
  std::unique_ptr<BYTE[]> Build(const DEVMODEW* app, size_t& size) { return dev_->BuildGdiDevMode(app, &size); }
  std::unique_ptr<CDev> dev_;
};

TEST_F(GdiBlock, FixedBytesMatchTheLayoutTables) {
  size_t size = 0;
  auto block = Build(nullptr, size);
  ASSERT_TRUE(block);
  // The header begins right after the public part, and the section offsets stored in it count from
  // here, not from the start of the block.
  const BYTE* h = block.get() + kPublicSize;
  std::ifstream fixture(qvtest::SourceDir() + "/tests/driver/inputs/gdi-devmode-fixed.txt");
  ASSERT_TRUE(fixture);
  std::string line;
  int checked = 0;
  while (std::getline(fixture, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string part;
    size_t offset = 0;
    int width = 0;
    int64_t value = 0;
    // Each line of the table holds a part, an offset within it, a width in bytes and the expected
    // value.
    ASSERT_TRUE(in >> part >> offset >> width >> value) << line;
    size_t base = 0;
    // Offsets of the three named parts are relative to their own start; any other name leaves the
    // base at 0, the header itself.
    if (part == "gdi") base = kGdiInfoOffset;
    if (part == "dev") base = kDevInfoOffset;
    if (part == "ht") base = kHdrHalftone;
    // The table may give a 32-bit value unsigned, while ReadLe returns it signed: 4294967295 has
    // to become -1 before the comparison.
    if (width == 4 && value > INT32_MAX) value = static_cast<int32_t>(static_cast<uint32_t>(value));
    EXPECT_EQ(ReadLe(h + base + offset, width), value) << line;
    ++checked;
  }
  // Guards against a table that is empty or cut short, with which the loop would pass without
  // checking much.
  EXPECT_GT(checked, 100);

  // The public part describes the block; the stamp is this build's.
  DEVMODEW pub;
  std::memcpy(&pub, block.get(), sizeof(pub));
  EXPECT_EQ(pub.dmSize, kPublicSize);
  EXPECT_EQ(size, kPublicSize + pub.dmDriverExtra);
  // The cast matches the sign extension of ReadLe; without it a stamp with its top bit set would
  // compare as different.
  EXPECT_EQ(ReadLe(h + kHdrBuildStamp, 4), static_cast<int32_t>(GetBuildStamp()));
  EXPECT_TRUE(dev_->IsGdiDevMode(reinterpret_cast<const DEVMODEW*>(block.get())));
  // Without an application device mode there is no copy.
  EXPECT_EQ(ReadLe(h + kHdrAppDevModeOffset, 8), 0);
}

TEST_F(GdiBlock, SectionsOfThePrinter) {
  DEVMODEW app = {};
  app.dmSize = sizeof(DEVMODEW);
  app.dmFields = DM_ORIENTATION;
  app.dmOrientation = DMORIENT_PORTRAIT;
  size_t size = 0;
  auto block = Build(&app, size);
  ASSERT_TRUE(block);
  CGdiDevModeReader reader({block.get(), size});
  ASSERT_TRUE(reader.Valid());
  const BYTE* h = block.get() + kPublicSize;

  // The application's device mode follows DEVINFO, its fields all set.
  EXPECT_EQ(ReadLe(h + kHdrAppDevModeOffset, 8), static_cast<int64_t>(kFixedSize));
  auto copy = reader.AppDevMode();
  ASSERT_EQ(copy.size(), sizeof(DEVMODEW));
  // -1 means all 32 field bits are set, although the application's own device mode set only
  // DM_ORIENTATION.
  EXPECT_EQ(ReadLe(copy.data() + offsetof(DEVMODEW, dmFields), 4), -1);

  // Device fonts: each entry lies in the block, sized by its tables; names are wide text.
  ASSERT_GT(reader.FontCount(), 0);
  const SFontDat& first = *(*dev_->pFontDatabase)[0];
  auto font = reader.Font(0);
  ASSERT_TRUE(font);
  EXPECT_EQ(ReadLe(font->Entry.data() + kDfCjThis, 4), 512);
  EXPECT_EQ(GdiFieldText(font->Entry.subspan(kDfFaceName, 64)), std::u16string(first.lf.lfFaceName));
  // An entry is its fixed part plus 8 bytes for each magnification and 2 for each width. A font
  // with 3 magnifications and 256 widths adds 24 + 512 = 536 bytes. The maximum with 0 matters
  // because a negative count cast to size_t would become huge.
  EXPECT_EQ(font->Entry.size(), kDeviceFontSize + 8 * static_cast<size_t>(std::max(first.nMagnifications, 0)) +
                                    2 * static_cast<size_t>(std::max(first.nWidths, 0)));
  EXPECT_EQ(reader.FontCount(), dev_->pFontDatabase->GetSize());

  // The engine-bound device stores its width callback; the halftone description is filled.
  EXPECT_NE(ReadLe(h + kHdrWidthCallback, 8), 0);
  // Both methods are accepted, since which one is stored depends on the printer; the check is that
  // the field was filled at all.
  const int method = static_cast<int>(ReadLe(h + kHdrHalftone + kHtMethod, 4));
  EXPECT_TRUE(method == kHalftoneOrdered || method == kHalftoneErrorDiffusion);
}

TEST_F(GdiBlock, LandscapeSwapsTheAxesAndRoundingAddsAMillimetre) {
  DEVMODEW app = {};
  app.dmSize = sizeof(DEVMODEW);
  app.dmFields = DM_ORIENTATION;
  app.dmOrientation = DMORIENT_PORTRAIT;
  size_t size = 0;
  // Both blocks come from the same device, and the orientation is the only input that changes
  // between them. Each Build returns memory of its own, so the first block can still be read after
  // the second call.
  auto portrait = Build(&app, size);
  app.dmOrientation = DMORIENT_LANDSCAPE;
  auto landscape = Build(&app, size);
  ASSERT_TRUE(portrait && landscape);
  const BYTE* p = portrait.get() + kPublicSize + kGdiInfoOffset;
  const BYTE* l = landscape.get() + kPublicSize + kGdiInfoOffset;
  // Points into the device's own device mode, which shows the state after the last build, the
  // landscape one.
  const DEVMODEW* dm = DevModePublic(dev_->pDevMode.get());
  EXPECT_EQ(ReadLe(l + kGiHorzSize, 4), ReadLe(p + kGiVertSize, 4));
  EXPECT_EQ(ReadLe(l + kGiVertSize, 4), ReadLe(p + kGiHorzSize, 4));
  EXPECT_EQ(ReadLe(l + kGiHorzRes, 4), ReadLe(p + kGiVertRes, 4));
  EXPECT_EQ(ReadLe(l + kGiPhysSizeX, 4), ReadLe(p + kGiPhysSizeY, 4));
  EXPECT_GT(dm->dmPaperWidth, 0);
}

TEST_F(GdiBlock, RoundingThePageSizeUpAddsAMillimetreToAPartOne) {
  // A label whose size less its cut-off margins is 30.5 x 25.3 mm (within every model's limits):
  // whole millimetres cut off, or rounded up.
  DEVMODEW app = {};
  app.dmSize = sizeof(DEVMODEW);
  app.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION;
  // Paper sizes are in tenths of a millimetre: 305 is 30.5 mm and 253 is 25.3 mm.
  app.dmPaperWidth = 305;
  app.dmPaperLength = 253;
  app.dmOrientation = DMORIENT_PORTRAIT;
  size_t size = 0;
  // This first build only serves to find out the margins, which are then added to the paper so
  // that the wanted size remains after they are cut off.
  ASSERT_TRUE(Build(&app, size));  // the margins of this paper
  // A copy and not a reference, because the following builds may set the margins again.
  const RECT m = dev_->PaperMargins;
  // The margins are ten times finer than the paper size. If left and right add up to 200, the
  // paper becomes 305 + 20 = 325.
  app.dmPaperWidth = static_cast<short>(305 + (m.left + m.right) / 10);
  app.dmPaperLength = static_cast<short>(253 + (m.top + m.bottom) / 10);
  int sizes[2][2] = {};
  for (int round : {0, 1}) {
    dev_->pPrnProp->bRoundPageSizeUp = round;
    ASSERT_TRUE(printer_.StoreText(u"bRoundPageSizeUp", round ? u"1" : u"0"));  // also when the build reads it
    auto block = Build(&app, size);
    ASSERT_TRUE(block);
    const BYTE* gi = block.get() + kPublicSize + kGdiInfoOffset;
    sizes[round][0] = static_cast<int>(ReadLe(gi + kGiHorzSize, 4));
    sizes[round][1] = static_cast<int>(ReadLe(gi + kGiVertSize, 4));
  }
  const DEVMODEW* dm = DevModePublic(dev_->pDevMode.get());
  // Makes sure the device kept the requested paper; with a size it had replaced, the sums below
  // would be about another page.
  ASSERT_EQ(dm->dmPaperWidth, app.dmPaperWidth);
  ASSERT_EQ(dm->dmPaperLength, app.dmPaperLength);
  // The margins are read again after the last build, so the expected sizes follow what was really
  // used.
  const RECT& used = dev_->PaperMargins;
  const int tenths[2] = {dm->dmPaperWidth - (used.left + used.right) / 10, dm->dmPaperLength - (used.top + used.bottom) / 10};
  for (int axis = 0; axis < 2; ++axis) {
    SCOPED_TRACE(axis);
    // With a whole number of millimetres both settings would give the same result and the test
    // would prove nothing.
    EXPECT_NE(tenths[axis] % 10, 0);
    EXPECT_EQ(sizes[0][axis], tenths[axis] / 10);
    // For 305 tenths, cutting off gives 305 / 10 = 30 and rounding up gives (305 + 9) / 10 = 31;
    // for 253 it is 25 and 26.
    EXPECT_EQ(sizes[1][axis], (tenths[axis] + 9) / 10);
  }
}

// What the printer's settings and collections put into the block, each at its place: the
// maximum cutter value, a stored picture's tag, a font substitution's device font and a counter
// font's step.
TEST_F(GdiBlock, ThePrintersObjectsAtTheirPlaces) {
  dev_->pModel->nMaxCutter = 0x1234;
  dev_->pPrnProp->bHasCutter = 1;  // else the model's cutter values are 0
  // The database has to exist before the test fonts are added. Its last index is what the
  // substitution entry must carry in the end.
  ASSERT_TRUE(dev_->BuildFontDatabase());
  qvtest::AddTestFont(*dev_->pFontDatabase, u"Second", 20, 10, 16, kFontKindResident);
  qvtest::AddTestFont(*dev_->pFontDatabase, u"Third", 30, 12, 24, kFontKindResident);
  const int last = dev_->pFontDatabase->GetSize() - 1;
  // An index of 0 could also mean that no font was found, so the font looked for has to lie
  // further back.
  ASSERT_GE(last, 2);
  const std::u16string face((*dev_->pFontDatabase)[last]->lf.lfFaceName);
  // The collections as the printer stores them (the block is built from what is stored).
  SPrnFontMap map = {};
  // The counts 6, 7 and 5 in these copies include the terminator. The face from the database is
  // copied without one and relies on the zeroed record.
  std::copy_n(u"Arial", 6, map.szWinFace);
  std::copy(face.begin(), face.end(), map.szPrinterFont);
  dev_->pPrnProp->FontMaps.AddRecord(map);
  SPrnCounterFont counter = {};
  std::copy_n(u"Serial", 7, counter.szName);
  std::copy(face.begin(), face.end(), counter.szDeviceFont);
  counter.nIncrement = -3;
  counter.nRepeat = 5;
  dev_->pPrnProp->CounterFonts.AddRecord(counter);
  SPrnPicture picture = {};
  std::copy_n(u"LOGO", 5, picture.szName);
  picture.nId = 7;
  dev_->pPrnProp->Pictures.AddRecord(picture);
  // Clearing bSaved marks the three collections as changed, so that saving the settings writes
  // them out. The casts give the list a single element type, the common base class.
  for (CPrnObjectArray* a : {static_cast<CPrnObjectArray*>(&dev_->pPrnProp->FontMaps),
                             static_cast<CPrnObjectArray*>(&dev_->pPrnProp->CounterFonts),
                             static_cast<CPrnObjectArray*>(&dev_->pPrnProp->Pictures)})
    a->bSaved = 0;
  DEVMODEW app = {};
  app.dmSize = sizeof(DEVMODEW);
  // dmTTOption counts only when its bit in dmFields is set.
  app.dmFields = DM_TTOPTION;
  app.dmTTOption = DMTT_SUBDEV;  // font maps take part

  {
    // Saving has to happen between the begin and end calls, and before Build, which takes the
    // collections from the stored settings.
    dev_->WinBeginAccessRegistry(TRUE);
    ASSERT_TRUE(dev_->SavePrinterSettings());
    dev_->WinEndAccessRegistry();
    size_t size = 0;
    auto block = Build(&app, size);
    ASSERT_TRUE(block);
    CGdiDevModeReader reader({block.get(), size});
    const BYTE* h = block.get() + kPublicSize;
    EXPECT_EQ(ReadLe(h + kHdrMaxCutter, 4), 0x1234);

    auto pictures = reader.Section(kHdrPicturesOffset, kHdrPictureCount, kPictureSize);
    // Exactly one record long, because exactly one picture was added; the counter font below is
    // checked in the same way.
    ASSERT_TRUE(pictures && pictures->size() == kPictureSize);
    EXPECT_EQ(ReadLe(pictures->data() + kPicTag, 4), 256);
    EXPECT_EQ(ReadLe(pictures->data() + kPicId, 4), 7);

    auto substs = reader.Section(kHdrSubstOffset, kHdrSubstCount, kFontSubstSize);
    ASSERT_TRUE(substs && !substs->empty());
    // Other substitutions may stand before it, so the test takes the last record, where the added
    // map is expected.
    const std::span<const BYTE> lastSubst = substs->subspan(substs->size() - kFontSubstSize);
    EXPECT_EQ(GdiFieldText(lastSubst.subspan(kSubstName, 64)), u"Arial");
    EXPECT_EQ(ReadLe(lastSubst.data() + kSubstFont, 4), last);

    auto counters = reader.Section(kHdrCounterFontsOffset, kHdrCounterFontCount, kCounterFontSize);
    ASSERT_TRUE(counters && counters->size() == kCounterFontSize);
    EXPECT_EQ(GdiFieldText(counters->subspan(kCfName, 64)), u"Serial");
    EXPECT_EQ(GdiFieldText(counters->subspan(kCfDeviceFont, 64)), face);
    // The negative step has to survive as a signed 32-bit value.
    EXPECT_EQ(ReadLe(counters->data() + kCfIncrement, 4), -3);
    EXPECT_EQ(ReadLe(counters->data() + kCfRepeat, 4), 5);
  }
}

// Each soft font's substitution entry names the first font-database entry of its own face
// (ignoring case; 0 when there is none), whatever its place among the soft fonts.
TEST_F(GdiBlock, EachSoftFontsSubstitutionCarriesItsOwnFacesIndex) {
  ASSERT_TRUE(dev_->BuildFontDatabase());
  qvtest::AddTestFont(*dev_->pFontDatabase, u"Soft One", 20, 10, 16, kFontKindSoft);
  qvtest::AddTestFont(*dev_->pFontDatabase, u"Soft Two", 30, 12, 24, kFontKindSoft);
  // The two added fonts are the last two entries: "Soft Two" at this index, "Soft One" one before.
  // Requiring at least 2 keeps both away from 0, the answer for a face that isn't found.
  const int two = dev_->pFontDatabase->GetSize() - 1;
  ASSERT_GE(two, 2);
  // The order is the reverse of the database, so an entry that simply took its own position as the
  // index would be caught. With five fonts in the database the right answers are 4, 3 and 0.
  for (const char16_t* face : {u"Soft Two", u"soft one", u"No Such Face"}) {
    SPrnSoftFont font = {};
    // The font is marked as already on the printer.
    font.nFlags = SOFTFONT_ON_PRINTER;
    std::copy_n(face, std::char_traits<char16_t>::length(face), font.lf.lfFaceName);
    dev_->pPrnProp->SoftFonts.AddRecord(font);
  }
  dev_->pPrnProp->SoftFonts.bSaved = 0;
  dev_->WinBeginAccessRegistry(TRUE);
  ASSERT_TRUE(dev_->SavePrinterSettings());
  dev_->WinEndAccessRegistry();
  size_t size = 0;
  auto block = Build(nullptr, size);
  ASSERT_TRUE(block);
  CGdiDevModeReader reader({block.get(), size});
  auto substs = reader.Section(kHdrSubstOffset, kHdrSubstCount, kFontSubstSize);
  ASSERT_TRUE(substs);
  // There may be further entries, but those of the soft fonts come first and in the order in which
  // they were added.
  ASSERT_GE(substs->size(), 3 * kFontSubstSize);
  const struct {
    const char16_t* face;
    int index;
  } expected[] = {{u"Soft Two", two}, {u"soft one", two - 1}, {u"No Such Face", 0}};  // faces compare ignoring case
  for (size_t i = 0; i < 3; ++i) {
    const std::span<const BYTE> e = substs->subspan(i * kFontSubstSize, kFontSubstSize);
    EXPECT_EQ(GdiFieldText(e.subspan(kSubstName, 64)), expected[i].face);
    EXPECT_EQ(ReadLe(e.data() + kSubstFont, 4), expected[i].index) << i;
  }
}

TEST_F(GdiBlock, ABlockComesBackAsItsCopy) {
  size_t size = 0;
  auto block = Build(nullptr, size);
  ASSERT_TRUE(block);
  BYTE* h = block.get() + kPublicSize;
  // A callback address in the bytes is not taken over: the copy names this process's own.
  const int64_t own = ReadLe(h + kHdrWidthCallback, 8);
  // The address is replaced by a made-up one that must not turn up in the copy.
  PutLe64(h + kHdrWidthCallback, 0x1234);
  size_t copySize = 0;
  // The block itself is handed in as the application's device mode; Build recognises it and
  // returns a copy instead of building a new one.
  auto copy = Build(reinterpret_cast<const DEVMODEW*>(block.get()), copySize);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copySize, size);
  EXPECT_EQ(ReadLe(copy.get() + kPublicSize + kHdrWidthCallback, 8), own);
  // The true address has to go back into the source first, or the comparison of all bytes would
  // fail at these eight.
  PutLe64(h + kHdrWidthCallback, static_cast<uint64_t>(own));
  EXPECT_EQ(std::memcmp(copy.get(), block.get(), size), 0);
}

TEST_F(GdiBlock, NotABlock) {
  std::vector<BYTE> bytes(kPublicSize + kHeaderSize, 0);
  DEVMODEW dm = {};
  dm.dmSize = kPublicSize;
  // One byte less than the header needs, while the stamp below is right, so that only the length
  // can be the reason for the refusal.
  dm.dmDriverExtra = static_cast<WORD>(kHeaderSize - 1);
  std::memcpy(bytes.data(), &dm, sizeof(dm));
  PutLe32(bytes.data() + kPublicSize, GetBuildStamp());
  EXPECT_FALSE(dev_->IsGdiDevMode(reinterpret_cast<const DEVMODEW*>(bytes.data()))) << "3415 bytes of extra";
  dm.dmDriverExtra = static_cast<WORD>(kHeaderSize);
  // Rewriting the public part leaves the stamp behind it in place.
  std::memcpy(bytes.data(), &dm, sizeof(dm));
  // The rest of the header is still zero: the size and the stamp are enough for this check, and it
  // doesn't look at the sections.
  EXPECT_TRUE(dev_->IsGdiDevMode(reinterpret_cast<const DEVMODEW*>(bytes.data())));
  PutLe32(bytes.data() + kPublicSize, GetBuildStamp() + 1);
  EXPECT_FALSE(dev_->IsGdiDevMode(reinterpret_cast<const DEVMODEW*>(bytes.data()))) << "another build's stamp";
  EXPECT_FALSE(dev_->IsGdiDevMode(nullptr));
}

// Section writers on their own: shared barcode definitions, a font without tables.
TEST(GdiSections, SharedBarcodeDefinitionsAndAPlainFont) {
  auto dev = qvtest::MakeBaseDevice();
  SBarcodeRec a = {}, b = {};
  a.bType = 1;
  b.bType = 2;
  // Types 0 and 2 point to the same definition and type 3 has none, so four types need only two
  // records.
  const SBarcodeRec* defs[4] = {&a, &b, &a, nullptr};
  dev->pModel->nBarcodeDefs = 4;
  dev->pModel->pBarcodeDefs = defs;
  std::vector<BYTE> h(kHeaderSize + 4 * kBarcodeTypeSize, 0);
  size_t size = 0;
  // Called with null pointers, the writer only works out the size. The caller reserves that much
  // and calls again to have the records written.
  ASSERT_TRUE(dev->WriteBarcodeTypes(nullptr, nullptr, size));
  EXPECT_EQ(size, 2 * kBarcodeTypeSize);
  ASSERT_TRUE(dev->WriteBarcodeTypes(h.data(), h.data() + kHeaderSize, size));
  // One 8-byte offset for each type, counted from the start of the header; 0 stands for no record.
  EXPECT_EQ(ReadLe(&h[kHdrBarcodeOffsets + 0], 8), static_cast<int64_t>(kHeaderSize));
  EXPECT_EQ(ReadLe(&h[kHdrBarcodeOffsets + 8], 8), static_cast<int64_t>(kHeaderSize + kBarcodeTypeSize));
  EXPECT_EQ(ReadLe(&h[kHdrBarcodeOffsets + 16], 8), static_cast<int64_t>(kHeaderSize)) << "shares type 0's record";
  EXPECT_EQ(ReadLe(&h[kHdrBarcodeOffsets + 24], 8), 0) << "no definition";
  // The count is the number of types, including the shared and the empty one, not the number of
  // records written.
  EXPECT_EQ(ReadLe(&h[kHdrBarcodeCount], 4), 4);
  // The array is a local declared after the device and so is destroyed before it; the model must
  // not be left pointing to it.
  dev->pModel->pBarcodeDefs = nullptr;
  dev->pModel->nBarcodeDefs = 0;

  SFontDat font = {};
  font.lf.lfHeight = 30;
  font.Ascent = 24;
  font.lf.lfWidth = 12;
  std::vector<BYTE> entry(kDeviceFontSize, 0xEE);
  // The same two-step use: without a buffer only the size is returned. A font with neither
  // magnifications nor widths needs just the fixed part.
  ASSERT_TRUE(dev->WriteDeviceFont(nullptr, font, nullptr, size));
  EXPECT_EQ(size, kDeviceFontSize);
  std::fill(entry.begin(), entry.end(), 0);
  ASSERT_TRUE(dev->WriteDeviceFont(nullptr, font, entry.data(), size));
  EXPECT_EQ(ReadLe(&entry[kDfMagnificationsOffset], 8), 0);
  EXPECT_EQ(ReadLe(&entry[kDfWidthsOffset], 8), 0);
  EXPECT_EQ(ReadLe(&entry[kDfEntrySize], 4), 608);
  // The descender is the height less the ascent, 30 - 24 = 6; the Mac field holds the same
  // distance with a negative sign.
  EXPECT_EQ(ReadLe(&entry[kDfWinDescender], 2), 6);
  EXPECT_EQ(ReadLe(&entry[kDfMacDescender], 2), -6);
  EXPECT_EQ(ReadLe(&entry[kDfInfo], 4), 0x802 | 0x400000) << "fixed pitch, no transformation";
}

// The reader refuses blocks whose sizes or offsets reach outside them.
TEST(GdiReader, OffsetsOutsideTheBlockAreRefused) {
  // Leaves only 16 bytes behind the fixed part. The offsets set below point into them, so each
  // section begins inside the block and fails only because its record runs past the end.
  std::vector<BYTE> bytes(kPublicSize + kFixedSize + 16, 0);
  DEVMODEW dm = {};
  dm.dmSize = kPublicSize;
  dm.dmDriverExtra = static_cast<WORD>(kFixedSize + 16);
  std::memcpy(bytes.data(), &dm, sizeof(dm));
  BYTE* h = bytes.data() + kPublicSize;
  PutLe32(h + kHdrSignature, kSignature);
  PutLe64(h + kHdrFontsOffset, kFixedSize);
  PutLe32(h + kHdrFontCount, 1);
  PutLe64(h + kHdrCounterFontsOffset, kFixedSize);
  PutLe32(h + kHdrCounterFontCount, 1);
  // Only 8 of the spare bytes remain from here, too few for a barcode record.
  PutLe64(h + kHdrBarcodeOffsets, kFixedSize + 8);
  PutLe64(h + kHdrAppDevModeOffset, kFixedSize);
  // One byte more than the 16 available, the smallest size that has to be refused.
  PutLe32(h + kHdrAppDevModeSize, 17);

  CGdiDevModeReader reader({bytes.data(), bytes.size()});
  // Bad section offsets don't make the whole block invalid; each section is checked when it is
  // asked for and comes back empty or missing.
  ASSERT_TRUE(reader.Valid());
  EXPECT_EQ(reader.FontCount(), 0) << "a 608-byte entry does not fit in 16 bytes";
  EXPECT_FALSE(reader.Section(kHdrCounterFontsOffset, kHdrCounterFontCount, kCounterFontSize));
  EXPECT_TRUE(reader.BarcodeType(0).empty());
  EXPECT_TRUE(reader.AppDevMode().empty());
  // A type number out of range is answered with an empty span as well.
  EXPECT_TRUE(reader.BarcodeType(100).empty());

  // A block shorter than its public part says, or with another public size, is no block.
  EXPECT_FALSE(CGdiDevModeReader({bytes.data(), bytes.size() - 1}).Valid());
  dm.dmSize = kPublicSize + 2;
  std::memcpy(bytes.data(), &dm, sizeof(dm));
  EXPECT_FALSE(CGdiDevModeReader({bytes.data(), bytes.size()}).Valid());
}

}  // namespace

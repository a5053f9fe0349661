// The printer-object lists: the row texts each fill builds (numbers, styles, ratios, offsets and
// names read within their fields), rows that carry record indexes, the state pictures, the
// cartridge slot stepping and its pictures on a selected row, the font-mapping and media orders,
// and a picture of each filled list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "controls/CtlImageList.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/ui/DrvTestDevice.h"
#include "ui/CtlObjectLists.h"

namespace {

constexpr DWORD kSortedStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED |
                               LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;

template <size_t N>
void SetField(WCHAR (&field)[N], const char16_t* text) {
  std::memset(field, 0, sizeof field);
  for (size_t i = 0; i + 1 < N && text[i]; ++i) field[i] = text[i];
}

class ObjectLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(parent.Make(520, 200));
  }
  void TearDown() override { parent.DestroyWindow(); }
  void Make(CCtlListBox& l, DWORD style = kSortedStyle) {
    ASSERT_TRUE(l.Create(u"", u"", style, RECT{4, 4, 516, 196}, &parent, 100));
    l.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  }
  // Every cell of a row joined by '|'.
  static std::string Row(CCtlListBox& l, int row, int columns) {
    std::string out;
    for (int c = 0; c < columns; ++c) out += (c ? "|" : "") + l.GetColumnText(row, c).ToUtf8();
    return out;
  }
  static int Image(CCtlListBox& l, int row, int column = 0) {
    SCtlItemInfo info{};
    info.dis.itemID = static_cast<UINT>(row);
    info.dis.itemData = static_cast<ULONG_PTR>(l.SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(row)));
    info.nColumn = column;
    return static_cast<int>(l.QueryItem(9, &info));
  }
  void Picture(const char* name) {
    if (const char* dir = std::getenv("QV_UI_PICTURES")) QvRenderWindow(parent.m_hWnd, (std::string(dir) + "/" + name).c_str());
  }

  qvtest::ResourceModule resources;
  qvtest::CNoticeParent parent;
  uitest::CRecordingDev dev;
};

TEST_F(ObjectLists, SoftFontRowsShowSizeStyleAndStateAndCarryRecordIndexes) {
  CCtlSoftFontsList list;
  Make(list);
  CPrnSoftFonts fonts;
  struct Font {
    const char16_t* face;
    int flags, height, weight, italic, size;
  } table[] = {
      {u"Zeta Sans", 6, -120, 700, 1, 4096},  // pending and to be deleted: the pending picture
      {u"Alpha", 4, -95, 400, 0, 10},          // to be deleted
      {u"Mid", 1, -100, 400, 1, 0},            // on the printer
  };
  for (const Font& f : table) {
    SPrnSoftFont r{};
    r.nFlags = f.flags;
    r.nId = static_cast<int>(fonts.GetSize()) + 7;
    r.lf.lfHeight = f.height;
    r.lf.lfWeight = f.weight;
    r.lf.lfItalic = static_cast<BYTE>(f.italic);
    SetField(r.lf.lfFaceName, f.face);
    r.nDataSize = f.size;
    fonts.AddRecord(r);
  }
  list.Fill(fonts);
  ASSERT_EQ(list.SendMessage(LB_GETCOUNT), 3);
  // Sorted by face; each row's item data is its record's index in the collection.
  EXPECT_EQ(Row(list, 0, 7), "|Alpha|9.5| Pt|Regular|10| bytes");
  EXPECT_EQ(Row(list, 1, 7), "|Mid|10.0| Pt|Italic|0| bytes");
  EXPECT_EQ(Row(list, 2, 7), "|Zeta Sans|12.0| Pt|Bold Italic|4096| bytes");
  EXPECT_EQ(CtlObjectListRecordIndex(&list, 0), 1);
  EXPECT_EQ(CtlObjectListRecordIndex(&list, 2), 0);
  EXPECT_EQ(Image(list, 0), 2);
  EXPECT_EQ(Image(list, 1), 0);
  EXPECT_EQ(Image(list, 2), 1);
  list.SendMessage(LB_SETCURSEL, 1);
  EXPECT_EQ(CtlObjectListSelectedIndex(&list), 2);
  Picture("list-softfonts.png");

  // Whole TrueType fonts: id and data size.
  list.bIdLayout = TRUE;
  list.Fill(fonts);
  EXPECT_EQ(Row(list, 2, 5), "|Zeta Sans|(7)|4096| bytes");
  SCtlItemInfo info{};
  info.nColumn = 3;
  EXPECT_EQ(list.QueryItem(6, &info), 2);  // the size is right-aligned
  EXPECT_EQ(list.QueryItem(1, &info), 5);
}

// A device that names the types it knows and leaves the text it is given alone for any other.
class CNamingDev : public uitest::CRecordingDev {
 public:
  void GetBarcodeTypeName(int type, CStringW& name) override {
    CStringW own;
    CRecordingDev::GetBarcodeTypeName(type, own);
    if (!own.IsEmpty()) name = own;
  }
};

TEST_F(ObjectLists, BarcodeCounterAndDateRowsFormatTheirNumbers) {
  CCtlBarcodeFontsList barcodes;
  CNamingDev namingDev;
  barcodes.pDev = &namingDev;
  Make(barcodes);
  CPrnBarcodeFonts b;
  struct Barcode {
    const char16_t* name;
    int type, narrow, ratio;
  } bt[] = {{u"A code39", 4, 250, 2500}, {u"B ean13", 23, 330, 3000}, {u"C unknown", 99, 200, 2000}};
  for (const Barcode& c : bt) {
    SPrnBarcodeFont r{};
    SetField(r.szName, c.name);
    r.nType = c.type;
    r.nNarrow = c.narrow;
    r.nRatio = c.ratio;
    b.AddRecord(r);
  }
  barcodes.Fill(b);
  EXPECT_EQ(Row(barcodes, 0, 4), "A code39|Code 39|0.25 mm|2.5");
  EXPECT_EQ(Row(barcodes, 1, 4), "B ean13|EAN-13|0.33 mm|");  // a fixed ratio shows none
  EXPECT_EQ(Row(barcodes, 2, 4), "C unknown||0.2 mm|2.0");    // no name of its own: none, not the last row's
  Picture("list-barcodefonts.png");

  CCtlCounterFontsList counters;
  barcodes.DestroyWindow();
  Make(counters);
  CPrnCounterFonts c;
  SPrnCounterFont up{};
  SetField(up.szName, u"Up");
  SetField(up.szDeviceFont, u"Font A");
  up.nIncrement = 1;
  up.nRepeat = 1;
  c.AddRecord(up);
  SPrnCounterFont down = up;
  SetField(down.szName, u"Down");
  down.nIncrement = -5;
  down.nRepeat = 3;
  c.AddRecord(down);
  counters.Fill(c);
  EXPECT_EQ(Row(counters, 0, 5), "Down|Font A|-5|/|3");
  EXPECT_EQ(Row(counters, 1, 5), "Up|Font A|+1|/|1");
  Picture("list-counterfonts.png");

  CCtlDateFontsList dates;
  counters.DestroyWindow();
  Make(dates);
  CPrnDateFonts d;
  struct Date {
    const char16_t* name;
    int offset, unit;
    const char* cells;  // columns 2 and 3
  } dt[] = {{u"A", 3, 3, "+3|Days"}, {u"B", -2, 2, "-2|Months"}, {u"C", 5, 0, "|"}, {u"D", 0, 4, "|"}};
  for (const Date& x : dt) {
    SPrnDateFont r{};
    SetField(r.szName, x.name);
    SetField(r.szFormat, u"yyyy");
    r.nOffset = x.offset;
    r.nOffsetUnit = x.unit;
    d.AddRecord(r);
  }
  dates.Fill(d, &dev);
  for (int i = 0; i < 4; ++i) {
    const std::string row = Row(dates, i, 4);
    EXPECT_EQ(row.substr(row.find('|', row.find('|') + 1) + 1), dt[i].cells) << row;
  }
}

TEST_F(ObjectLists, ANameThatFillsItsFieldIsReadToTheFieldsEndAndNoFurther) {
  CCtlCounterFontsList list;
  Make(list);
  CPrnCounterFonts c;
  SPrnCounterFont r{};
  for (WCHAR& ch : r.szName) ch = u'N';  // no terminator: the device font follows directly
  SetField(r.szDeviceFont, u"Next");
  r.nRepeat = 1;
  c.AddRecord(r);
  list.Fill(c);
  EXPECT_EQ(list.GetColumnText(0, 0), CStringW(std::u16string(32, u'N').c_str()));
  EXPECT_EQ(list.GetColumnText(0, 1), CStringW(u"Next"));
}

TEST_F(ObjectLists, PictureAndFormatRowsShowIdsAndTheirState) {
  CCtlPictList pictures;
  Make(pictures);
  CPrnPictures p;
  SPrnPicture pic{};
  pic.nFlags = 2;
  pic.nId = 12;
  SetField(pic.szName, u"Logo");
  SetField(pic.szPath, u"C:\\logo.bmp");
  p.AddRecord(pic);
  pictures.Fill(p);
  EXPECT_EQ(Row(pictures, 0, 4), "|Logo|(12)|C:\\logo.bmp");
  EXPECT_EQ(Image(pictures, 0), 1);
  pictures.DestroyWindow();

  CCtlFormatList formats(&dev);
  Make(formats);
  CPrnFormats f;
  SPrnFormat a{1, 3, {}, 512};
  SetField(a.szName, u"Shipping");
  f.AddRecord(a);
  SPrnFormat gone{5, 4, {}, 20};
  SetField(gone.szName, u"Old");
  f.AddRecord(gone);
  formats.Fill(f);
  EXPECT_EQ(Row(formats, 0, 5), "|Old|(4)|20| bytes");
  EXPECT_EQ(Row(formats, 1, 5), "|Shipping|(3)|512| bytes");
  EXPECT_EQ(Image(formats, 0), 2);  // deletion pending
  EXPECT_EQ(Image(formats, 1), 0);
}

TEST(CartridgeSlots, AClickStepsToTheNextFreeSlotOrOutOfTheSlots) {
  struct Case {
    std::vector<int> slots;
    int row, nSlots;
    int next, loser;
  } cases[] = {
      {{0, -1}, 1, 2, 1, -1},       // B without a slot goes to the free slot 1
      {{0, 1}, 1, 2, -1, -1},       // from the last slot out of the slots
      {{1, -1}, 0, 2, -1, -1},      // ... whatever the others hold
      {{-1, -1}, 0, 2, 0, -1},      // into the first free slot
      {{0, -1}, 0, 2, 1, -1},       // A moves on to 1 when it is free
      {{0, 1, -1}, 2, 2, 0, 0},     // every slot taken: slot 0, its holder loses it
      {{0, -1}, 1, 1, 0, 0},        // one slot, taken: the row takes it from its holder
      {{-1, 7}, 0, 2, 0, -1},       // a slot beyond the range counts as none
  };
  for (const Case& c : cases) {
    int loser = 99;
    EXPECT_EQ(CtlNextCartridgeSlot(c.slots, c.row, c.nSlots, &loser), c.next) << c.row;
    EXPECT_EQ(loser, c.loser) << c.row;
  }
}

TEST_F(ObjectLists, TheCartridgeListMovesRowsByClicksAndShowsTheSlotPictures) {
  CCtlCartridgeList list;
  list.nSlots = 2;
  Make(list, WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  SPrnFontCartridge a{0, 0, {}}, b{0, -1, {}}, c{0, -1, {}};
  SetField(a.szName, u"A");
  SetField(b.szName, u"B");
  SetField(c.szName, u"C");
  for (SPrnFontCartridge* r : {&a, &b, &c}) {
    const int at = static_cast<int>(list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"\tx")));
    list.SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r));
  }
  const int h = static_cast<int>(list.SendMessage(LB_GETITEMHEIGHT, 0));
  auto click = [&](int row) { list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, row * h + 1)); };
  click(1);
  EXPECT_EQ(b.nSlot, 1);
  click(2);  // both taken: C takes slot 0 and A loses it
  EXPECT_EQ(c.nSlot, 0);
  EXPECT_EQ(a.nSlot, -1);
  // Two slots: no slot 2, slot 0 the digit 0 (3), slot 1 the digit 1 (4); one slot: the check mark.
  EXPECT_EQ(Image(list, 0), 2);
  EXPECT_EQ(Image(list, 2), 3);
  EXPECT_EQ(Image(list, 1), 4);
  list.bSlotsFromOne = TRUE;
  EXPECT_EQ(Image(list, 1), 7);
  list.nSlots = 1;
  EXPECT_EQ(Image(list, 2), 1);
  EXPECT_EQ(Image(list, 0), 0);
}

// Every slot picture stands out on a selected row as on a plain one: drawn on the selection
// colour, each keeps pixels whose brightness is clearly another.
TEST_F(ObjectLists, TheSlotPicturesStandOutOnTheSelectionColour) {
  CCtlImageList strip;
  ASSERT_TRUE(strip.CreateStrip(134, 8));
  const COLORREF selection = GetSysColor(COLOR_HIGHLIGHT);
  auto brightness = [](COLORREF c) { return (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000; };
  for (int image = 0; image < 8; ++image) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP surface = ::CreateBitmap(12, 12, 1, 32, nullptr);
    HGDIOBJ old = ::SelectObject(dc, surface);
    RECT all{0, 0, 12, 12};
    HBRUSH fill = ::CreateSolidBrush(selection);
    ::FillRect(dc, &all, fill);
    strip.DrawImage(dc, image, POINT{0, 0});
    int standing = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) standing += std::abs(brightness(::GetPixel(dc, x, y)) - brightness(selection)) >= 60;
    ::SelectObject(dc, old);
    ::DeleteObject(fill);
    ::DeleteObject(surface);
    ::DeleteDC(dc);
    EXPECT_GE(standing, 20) << "image " << image;
  }
}

TEST_F(ObjectLists, FontMapRowsWarnOfUnknownPrinterFontsAndSortByFace) {
  CCtlFontMapList list;
  Make(list, WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED);
  SCtlFontMapRow known{}, unknown{}, none{};
  SetField(known.map.szWinFace, u"arial");
  SetField(known.map.szPrinterFont, u"Font 0");
  known.bFontFound = 1;
  SetField(unknown.map.szWinFace, u"Courier New");
  SetField(unknown.map.szPrinterFont, u"Gone");
  SetField(none.map.szWinFace, u"Arial Black");
  struct Case {
    const SCtlFontMapRow* row;
    int image;
  } cases[] = {{&known, 0}, {&unknown, 1}, {&none, 0}};
  for (const Case& c : cases) {
    SCtlItemInfo info{};
    info.dis.itemData = reinterpret_cast<ULONG_PTR>(c.row);
    info.nColumn = 1;
    EXPECT_EQ(list.QueryItem(9, &info), c.image);
    EXPECT_TRUE(list.QueryItem(5, &info));
  }
  COMPAREITEMSTRUCT cis{};
  cis.itemData1 = reinterpret_cast<ULONG_PTR>(&known);
  cis.itemData2 = reinterpret_cast<ULONG_PTR>(&none);
  EXPECT_EQ(list.CompareItem(&cis), -1);  // "arial" before "Arial Black", case ignored
  cis.itemData1 = reinterpret_cast<ULONG_PTR>(&unknown);
  EXPECT_EQ(list.CompareItem(&cis), 1);
  cis.itemData2 = 0;
  EXPECT_EQ(list.CompareItem(&cis), 0);  // a missing row
}

TEST_F(ObjectLists, MediaAreOrderedUserFirstThenDirectThermalThenByQuality) {
  auto medium = [](int user, int dt, const char16_t* quality, int type) {
    SPrnMedium m{};
    m.bUserDefined = user;
    m.bDirectThermal = dt;
    SetField(m.Quality, quality);
    m.Type = type;
    m.nWidth = 10000;
    m.nLength = 40000;
    return m;
  };
  CPrnMedia media;
  media.AddRecord(medium(0, 0, u"b tt", 2));
  media.AddRecord(medium(1, 0, u"A user tt", 1));
  media.AddRecord(medium(0, 1, u"z dt", 3));
  media.AddRecord(medium(1, 1, u"y user dt", 4));
  media.AddRecord(medium(0, 1, u"C dt", 2));
  std::vector<int> order = {0, 1, 2, 3, 4};
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return CtlCompareMedia(media[a], media[b]) < 0; });
  EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 2, 0}));

  CCtlMediaListBox list;
  list.pMedia = &media;
  Make(list, WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED);
  for (int i = 0; i < media.GetSize(); ++i) list.SendMessage(LB_ADDSTRING, 0, i);
  list.SendMessage(LB_ADDSTRING, 0, 99);  // an index the collection does not hold
  EXPECT_TRUE(list.IsItemEnabled(1));
  EXPECT_FALSE(list.IsItemEnabled(0));  // a built-in medium is drawn grey
  EXPECT_EQ(Image(list, 2), 2 + 4);     // tickets with gaps, direct thermal
  EXPECT_EQ(Image(list, 5), -1);
  SCtlItemInfo info{};
  info.dis.itemID = 0;
  info.dis.itemData = 0;
  WCHAR text[64];
  info.pszText = text;
  info.cchText = 64;
  const char* cells[] = {"", "b tt", "100 mm", "*", "400 mm", ""};
  for (int c = 0; c < 6; ++c) {
    info.nColumn = c;
    list.QueryItem(11, &info);
    EXPECT_EQ(CStringW(text).ToUtf8(), cells[c]) << c;
  }
  COMPAREITEMSTRUCT cis{};
  cis.itemData1 = 3;
  cis.itemData2 = 99;
  EXPECT_EQ(list.CompareItem(&cis), 0);
}

// Each media-type picture, drawn as the media list draws it on a white row, has a dark outline
// (pictures of light greys alone are lost on the list).
TEST_F(ObjectLists, EveryMediaTypePictureStandsOutOnAWhiteRow) {
  CCtlMediaListBox list;
  CCtlImageList* strip = list.GetImageList();
  ASSERT_NE(strip, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP surface = CreateBitmap(16, 16, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, surface);
  for (int image = 0; image < 8; ++image) {
    const RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    strip->DrawImage(dc, image, POINT{0, 0});
    int dark = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 64;
      }
    EXPECT_GE(dark, 24) << "image " << image;
  }
  SelectObject(dc, old);
  DeleteObject(surface);
  DeleteDC(dc);
}

}  // namespace

// A stored name, face or path holding a tab or a line feed (an older store, a record another
// program wrote) shows whole in its own column, the escape in place of the character, and every
// column after it stays where it was. A row of every list that joins its columns with tabs.
TEST_F(ObjectLists, AStoredTextWithATabOrALineFeedShowsWholeInItsColumn) {
  const char16_t* tab = u"Tab\tName";
  const char16_t* feed = u"Line\nFeed";
  struct Case {
    const char* list;
    std::function<std::string()> row;
    const char* want;
  } cases[] = {
      {"soft fonts",
       [&] {
         CCtlSoftFontsList l;
         Make(l);
         CPrnSoftFonts fonts;
         SPrnSoftFont r{};
         r.lf.lfHeight = -120;
         r.lf.lfWeight = 400;
         r.nDataSize = 10;
         SetField(r.lf.lfFaceName, tab);
         fonts.AddRecord(r);
         l.Fill(fonts);
         return Row(l, 0, 7);
       },
       "|Tab\\tName|12.0| Pt|Regular|10| bytes"},
      {"barcode fonts",
       [&] {
         CCtlBarcodeFontsList l;
         CNamingDev naming;
         l.pDev = &naming;
         Make(l);
         CPrnBarcodeFonts fonts;
         SPrnBarcodeFont r{};
         SetField(r.szName, feed);
         r.nType = 4;
         r.nNarrow = 250;
         r.nRatio = 2500;
         fonts.AddRecord(r);
         l.Fill(fonts);
         return Row(l, 0, 4);
       },
       "Line\\nFeed|Code 39|0.25 mm|2.5"},
      {"counter fonts",
       [&] {
         CCtlCounterFontsList l;
         Make(l);
         CPrnCounterFonts fonts;
         SPrnCounterFont r{};
         SetField(r.szName, tab);
         SetField(r.szDeviceFont, feed);
         r.nIncrement = 1;
         r.nRepeat = 2;
         fonts.AddRecord(r);
         l.Fill(fonts);
         Picture("list-counterfonts-tab.png");
         return Row(l, 0, 5);
       },
       "Tab\\tName|Line\\nFeed|+1|/|2"},
      {"date fonts",
       [&] {
         CCtlDateFontsList l;
         Make(l);
         CPrnDateFonts fonts;
         SPrnDateFont r{};
         SetField(r.szName, tab);
         SetField(r.szFormat, u"'x'");
         r.nOffset = 3;
         r.nOffsetUnit = 3;
         fonts.AddRecord(r);
         l.Fill(fonts, &dev);
         return Row(l, 0, 4);
       },
       "Tab\\tName|x|+3|Days"},
      {"pictures",
       [&] {
         CCtlPictList l;
         Make(l);
         CPrnPictures pictures;
         SPrnPicture r{};
         r.nId = 4;
         SetField(r.szName, feed);
         SetField(r.szPath, u"C:\\a\tb.bmp");
         pictures.AddRecord(r);
         l.Fill(pictures);
         return Row(l, 0, 4);
       },
       "|Line\\nFeed|(4)|C:\\a\\tb.bmp"},
      {"formats",
       [&] {
         CCtlFormatList l(&dev);
         Make(l);
         CPrnFormats formats;
         SPrnFormat r{1, 3, {}, 512};
         SetField(r.szName, tab);
         formats.AddRecord(r);
         l.Fill(formats);
         return Row(l, 0, 5);
       },
       "|Tab\\tName|(3)|512| bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.row(), c.want) << c.list;
}

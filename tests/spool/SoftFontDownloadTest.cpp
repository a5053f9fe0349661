// Soft-font download: the list worked through (removals last to first, pending fonts downloaded
// when Windows has their very face), the font data's size and its copy into the output buffer,
// as bytes or hexadecimal, failing when the printer takes less; the escape's download now.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "spool/DstBuffer.h"
#include "spool/EscapeRecords.h"
#include "tests/support/CountingSink.h"

namespace {

// Stands in for a printer: the delete and download hooks note entry ids and answer 1, so the tests
// can run the base device's list handling, size query, font data writer and escape, then read what
// reached the hooks. The download hook also measures the font selected in the DC it is handed,
// which shows whether the caller selected it first. One test works a whole list, one checks the
// data size and its copy into a sink of limited room, and the last sends the same download through
// the escape.
class CSoftFontDev : public CDev {
 public:
  CSoftFontDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {}
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
  int DeviceDeleteSoftFont(const SPrnSoftFont& entry) override {
    deleted.push_back(entry.nId);
    return 1;
  }
  int DeviceDownloadSoftFont(HDC dc, const SPrnSoftFont& entry) override {
    downloaded.push_back(entry.nId);
    int size = 0;
    // A failed size query is stored as -1, so it cannot pass for a real size in the checks.
    dataSizes.push_back(GetSelectedFontDataSize(&size, dc) ? size : -1);
    return 1;
  }
  BOOL SaveSoftFontList() override { return TRUE; }
  std::vector<int> deleted, downloaded, dataSizes;
};

SPrnSoftFont Entry(int id, int flags, const char16_t* face) {
  SPrnSoftFont e = {};
  e.nId = id;
  e.nFlags = flags;
  e.lf.lfHeight = -20;
  lstrcpynW(e.lf.lfFaceName, face, LF_FACESIZE);
  return e;
}


TEST(SoftFontDownload, ListIsWorkedThrough) {
  CSoftFontDev dev;
  CPrnSoftFonts& fonts = dev.pPrnProp->SoftFonts;
  fonts.AddRecord(Entry(1, SOFTFONT_ON_PRINTER | SOFTFONT_DELETE, u"DejaVu Sans"));
  // Entry 2 is not marked as on the printer, yet its removal reaches the delete hook as well.
  fonts.AddRecord(Entry(2, SOFTFONT_DELETE, u"DejaVu Sans"));
  fonts.AddRecord(Entry(3, SOFTFONT_PENDING, u"DejaVu Sans"));
  fonts.AddRecord(Entry(4, SOFTFONT_ON_PRINTER, u"DejaVu Serif"));
  fonts.bSaved = 1;
  EXPECT_TRUE(dev.DownloadPendingSoftFonts(fonts));
  // Index 1 goes before index 0, so a removal does not shift an entry still to be visited. Entries
  // 3 and 4 move up to indexes 0 and 1.
  EXPECT_EQ(dev.deleted, (std::vector<int>{2, 1}));
  ASSERT_EQ(fonts.GetSize(), 2);
  EXPECT_EQ(fonts[0].nId, 3);
  EXPECT_EQ(fonts[0].nFlags, SOFTFONT_ON_PRINTER);
  // It was set to 1 above so that the clearing shows.
  EXPECT_EQ(fonts.bSaved, 0);
  ASSERT_EQ(dev.dataSizes.size(), 1u);
  EXPECT_GT(dev.dataSizes[0], 1000) << "the device gets the font selected";

  // A face Windows does not have stays pending.
  fonts.AddRecord(Entry(5, SOFTFONT_PENDING, u"No Such Face Here"));
  EXPECT_FALSE(dev.DownloadPendingSoftFonts(fonts));
  EXPECT_EQ(fonts[2].nFlags, SOFTFONT_PENDING);
  // Entries 3 and 4 are on the printer by now, so the second pass sends neither again.
  EXPECT_EQ(dev.downloaded, (std::vector<int>{3}));
}

TEST(SoftFontDownload, FontDataSizeAndCopy) {
  CSoftFontDev dev;
  int size = 0;
  EXPECT_FALSE(dev.GetFontDataSize(&size, Entry(0, 0, u"No Such Face Here").lf));
  ASSERT_TRUE(dev.GetFontDataSize(&size, Entry(0, 0, u"DejaVu Sans").lf));
  EXPECT_GT(size, 1000);

  LOGFONTW lf = Entry(0, 0, u"DejaVu Sans").lf;
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  // Both rows with room for 5000 need font data larger than that; the check above only proves more
  // than 1000.
  const struct {
    BOOL hex;
    int room;
    BOOL result;
  } cases[] = {{FALSE, 1 << 30, TRUE}, {TRUE, 1 << 30, TRUE}, {FALSE, 5000, FALSE}, {TRUE, 5000, FALSE}};
  for (const auto& c : cases) {
    qvtest::CCountingSink sink;
    sink.room = c.room;
    CSpoolDstBuffer out(&sink);
    EXPECT_EQ(dev.WriteFontData(&out, dc, 0, c.hex), c.result) << c.hex << " " << c.room;
    if (c.result) {
      // Bytes still held in the buffer must reach the sink before they are counted.
      out.Flush();
      ASSERT_EQ(sink.received.size(), static_cast<size_t>(size) * (c.hex ? 2 : 1));
      if (c.hex) EXPECT_EQ(sink.received.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }
  }
  // GDI does not delete a font that is still selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
}

TEST(SoftFontDownload, EscapeDownloadsNowWithTheDataSize) {
  CSoftFontDev dev;
  SSoftFontRecord rec = {};
  rec.nFlags = SOFTFONTREC_DOWNLOAD_NOW;
  rec.lf.lfHeight = -20;
  // The record holds the face in narrow characters, unlike the UTF-16 list entries.
  std::strcpy(rec.lf.lfFaceName, "DejaVu Sans");
  std::vector<BYTE> input(sizeof(rec));
  std::memcpy(input.data(), &rec, sizeof(rec));
  EXPECT_EQ(dev.Escape(ESCAPE_DOWNLOADSOFTFONT, static_cast<DWORD>(input.size()), input.data(), 0, nullptr), 1);
  ASSERT_EQ(dev.pPrnProp->SoftFonts.GetSize(), 1);
  EXPECT_EQ(dev.pPrnProp->SoftFonts[0].nFlags, SOFTFONT_ON_PRINTER);
  EXPECT_GT(dev.pPrnProp->SoftFonts[0].nDataSize, 1000);
}

}  // namespace

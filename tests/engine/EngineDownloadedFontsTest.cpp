// The downloaded-font list kept in step with the engine at the end of a job: read from the
// printer's file, handed to the engine, the fonts it reports appended and written back; nothing
// happens outside TrueType download modes 2 and 3.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/DrvPrivateDevMode.h"
#include "engine/DevLM11.h"
#include "engine/LumoraDriverEngine.h"
#include "platform/files/Paths.h"
#include "tests/support/TestSupport.h"

namespace {

// An engine that downloaded the fonts it is given, beyond the list it is told about.
class CFontEngine : public CLumoraDriverEngine {
 public:
  int EscapeW(HENGINECTX, int code, int size, const void* input, void* output) override {
    if (code != ENGINE_ESC_SYNCDOWNLOADEDFONTS) return 0;
    SEngineFontListHeader header;
    std::memcpy(&header, input, sizeof(header));
    told.clear();
    for (int i = 0; i < header.nCount; ++i) {
      char16_t name[ENGINE_FONT_NAME_CHARS];
      std::memcpy(name, static_cast<const BYTE*>(input) + 8 + i * 200, sizeof(name));
      told.emplace_back(name);
    }
    downloadAll = header.bDownloadAll;
    ++calls;
    if (!output) return static_cast<int>(sent.size());
    const int32_t count = static_cast<int32_t>(sent.size());
    std::memcpy(output, &count, 4);
    for (size_t i = 0; i < sent.size(); ++i)
      std::memcpy(static_cast<BYTE*>(output) + 4 + i * 200, sent[i].c_str(), (sent[i].size() + 1) * 2);
    return 1;
  }
  std::vector<std::u16string> sent, told;
  int downloadAll = -1;
  int calls = 0;
};

class CFontListDev : public CDevLM11XX {
 public:
  explicit CFontListDev(std::string path) : CDevLM11XX("XX"), path_(std::move(path)) {}
  void GetDownloadedFontsPath(CStringW& path) override { path = QvPathFromLinux(path_); }
  std::string path_;
};

TEST(EngineDownloadedFonts, ListGrowsByWhatTheEngineDownloaded) {
  qvtest::TempDir dir;
  const std::string file = dir.File("DownloadedFonts.dat");
  CFontEngine engine;
  const struct {
    int mode;
    std::vector<std::u16string> sent;
    size_t listAfter;
  } jobs[] = {
      {2, {u"Arial", u"Verdana"}, 2},
      {3, {u"Tahoma"}, 3},
      {1, {u"Ignored"}, 0},  // no download mode: nothing read or exchanged
      {2, {}, 3},
  };
  for (const auto& job : jobs) {
    CFontListDev dev(file);
    dev.pEngine = &engine;
    dev.hJob = 42;
    DevModePrivate(dev.pDevMode)->nTrueTypeDownload = job.mode;
    engine.sent = job.sent;
    const int callsBefore = engine.calls;
    dev.SyncDownloadedFonts();
    dev.hJob = 0;
    dev.pEngine = nullptr;
    if (job.mode == 1) EXPECT_EQ(engine.calls, callsBefore);
    EXPECT_EQ(dev.pPrnProp->DownloadedFonts.size(), job.listAfter) << job.mode;
  }
  // The last job was told the whole list, and that mode 2 downloads everything.
  EXPECT_EQ(engine.told, (std::vector<std::u16string>{u"Arial", u"Verdana", u"Tahoma"}));
  EXPECT_EQ(engine.downloadAll, 1);
}

}  // namespace

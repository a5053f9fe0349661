// A whole label job through the spooler-side entry points with the built driver and its
// printer-language engine on a file port: the printer language that reaches the port, its
// independence from how the record stream is cut into writes, the job map while the job runs,
// and the engine's temporary file, which is gone afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "driver/Dev.h"
#include "driver/SpoolerSide.h"
#include "engine/DevVX.h"
#include "modules/grx/LabelDescription.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The sample label of the graphics stand-in, rendered at the model's resolution.
std::vector<uint8_t> SampleStream() {
  const auto label = grx::CLabelDescription::LoadFile(qvtest::SourceDir() + "/modules/grx/samples/sample-label.json");
  grx::SRenderOptions options;
  return label.Render(options);
}

// Files left in the platform's temporary folder.
std::vector<std::string> TempFiles() {
  WCHAR folder[MAX_PATH] = {};
  std::vector<std::string> files;
  if (!GetTempPathW(MAX_PATH, folder)) return files;
  DWORD error = 0;
  const std::string dir = QvPathToLinux(folder, false, &error);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) files.push_back(entry.path().filename().string());
  return files;
}

class EngineJobFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer_.Ok());
    handle_ = printer_.Open();
    ASSERT_TRUE(handle_);
  }
  void TearDown() override {
    if (handle_) ClosePrinter(handle_);
  }

  static qvtest::TestPrinter::Options BuiltDriver() {
    qvtest::TestPrinter::Options o;
    o.builtModelFile = u"QVLM11XX_ZPL_TL203.LMD";
    return o;
  }

  // Prints the stream in writes of the sizes that pieces gives (cycled), then answers what the
  // port received for this job.
  std::string PrintJob(const std::vector<uint8_t>& stream, const std::vector<size_t>& pieces, DWORD id) {
    const size_t before = qvtest::ReadFile(printer_.PortFile()).size();
    WCHAR name[] = u"label", raw[] = u"RAW";
    DOC_INFO_1W doc = {name, nullptr, raw};
    EXPECT_NE(StartDocPrinterW(handle_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    HANDLE job = SplStartDoc(handle_, id);
    EXPECT_TRUE(job) << GetLastError();
    if (!job) return {};
    size_t at = 0;
    for (size_t i = 0; at < stream.size(); ++i) {
      const size_t n = std::min(pieces[i % pieces.size()], stream.size() - at);
      DWORD written = 0;
      EXPECT_TRUE(SplWritePrinter(job, const_cast<uint8_t*>(stream.data() + at), static_cast<DWORD>(n), &written));
      EXPECT_EQ(written, n);
      at += n;
    }
    EXPECT_TRUE(SplEndDoc(job));
    EXPECT_TRUE(SplClose(job));
    EXPECT_TRUE(EndDocPrinter(handle_));
    return qvtest::ReadFile(printer_.PortFile()).substr(before);
  }

  qvtest::TestPrinter printer_{BuiltDriver()};
  HANDLE handle_ = nullptr;
};

TEST_F(EngineJobFixture, LabelReachesThePortTheSameHoweverTheStreamIsCut) {
  const std::vector<uint8_t> stream = SampleStream();
  ASSERT_GT(stream.size(), 64u);
  std::mt19937 random(18);
  std::vector<size_t> randomPieces;
  for (int i = 0; i < 64; ++i) randomPieces.push_back(1 + random() % 700);

  struct Case {
    const char* what;
    std::vector<size_t> pieces;
  };
  const Case cases[] = {{"whole", {stream.size()}}, {"one byte a time", {1}}, {"random pieces", randomPieces}};
  std::string first;
  DWORD id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = PrintJob(stream, c.pieces, id++);
    ASSERT_FALSE(out.empty());
    const size_t start = out.find("^XA"), graphic = out.find("^GF"), end = out.rfind("^XZ");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(graphic, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(start, graphic);
    EXPECT_LT(graphic, end);
    if (first.empty())
      first = out;
    else
      EXPECT_EQ(out, first);
  }
  // The engine's temporary files went with their jobs.
  for (const std::string& file : TempFiles()) EXPECT_NE(file.rfind("LmD", 0), 0u) << file;
}

TEST_F(EngineJobFixture, JobContextIsMappedWhileTheJobRuns) {
  const std::vector<uint8_t> stream = SampleStream();
  WCHAR name[] = u"label", raw[] = u"RAW";
  DOC_INFO_1W doc = {name, nullptr, raw};
  ASSERT_NE(StartDocPrinterW(handle_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  HANDLE job = SplStartDoc(handle_, 5);
  ASSERT_TRUE(job) << GetLastError();
  auto* device = dynamic_cast<CDevVX*>(SplJobDevice(job));
  ASSERT_NE(device, nullptr);
  // Everything but the ENDDOC record (the last 8 bytes: a header without a body).
  DWORD written = 0;
  ASSERT_TRUE(SplWritePrinter(job, const_cast<uint8_t*>(stream.data()), static_cast<DWORD>(stream.size() - 8), &written));
  ASSERT_NE(device->hJob, 0u);
  const HENGINECTX context = device->hJob;
  CDevVX* found = nullptr;
  EXPECT_TRUE(FindEngineJobDevice(context, &found));
  EXPECT_EQ(found, device);
  DWORD error = 0;
  const std::string tempFile = QvPathToLinux(device->strTempFile.GetString(), false, &error);
  EXPECT_TRUE(fs::exists(tempFile));
  fprintf(stderr, "DBG size %lld\n", (long long)fs::file_size(tempFile));
  // An application event of the running job reaches its device.
  EXPECT_EQ(EngineStringCallback("text", "more", 0, 66822, context), 6);
  EXPECT_EQ(EngineStringCallback("text", "more", 0, 1, context), 1);
  ASSERT_TRUE(SplWritePrinter(job, const_cast<uint8_t*>(stream.data() + stream.size() - 8), 8, &written));
  fprintf(stderr, "DBG temp %s exists %d pages %d\n", tempFile.c_str(), (int)fs::exists(tempFile), device->nPageCount);
  for (auto& f : TempFiles()) fprintf(stderr, "DBG tmp %s\n", f.c_str());
  EXPECT_TRUE(SplEndDoc(job));
  fprintf(stderr, "DBG written %d port %zu\n", device->nBytesWritten, qvtest::ReadFile(printer_.PortFile()).size());
  EXPECT_EQ(device->hJob, 0u);
  EXPECT_FALSE(FindEngineJobDevice(context, &found));
  EXPECT_TRUE(SplClose(job));
  EXPECT_TRUE(EndDocPrinter(handle_));
  EXPECT_FALSE(tempFile.empty());
  EXPECT_FALSE(fs::exists(tempFile));
}

TEST(EngineAppEvent, AnswersByEventNumberAndHandle) {
  // A handle no device entered answers 1 without its texts being read.
  EXPECT_EQ(EngineStringCallback(nullptr, nullptr, 0, 66822, static_cast<HENGINECTX>(0x5eed)), 1);
  EXPECT_FALSE(UnregisterEngineJob(static_cast<HENGINECTX>(0x5eed)));
}

}  // namespace

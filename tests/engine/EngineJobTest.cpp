// A whole label job with the built driver: the sample label's record stream handed to the
// driver module's spooler-side entry points on a printer with a file port, the printer language
// that its engine makes and that reaches the port, its independence from how the stream is cut
// into writes, and the engine's temporary file, which is gone afterwards. Also the job map while
// a job of the in-process device runs, and the application-event callback.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "driver/Dev.h"
#include "driver/SpoolerSide.h"
#include "engine/DevLM11.h"
#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"
#include "engine/LumoraDummytDriverEngine.h"
#include "driver/DrvPrivateDevMode.h"
#include "modules/grx/LabelDescription.h"
#include "spool/DstBuffer.h"
#include "tests/support/BuiltPrinterFixture.h"
#include "tests/support/CountingSink.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

typedef HANDLE (*PFN_StartDoc)(HANDLE, DWORD);
typedef BOOL (*PFN_Write)(HANDLE, LPVOID, DWORD, LPDWORD);
typedef BOOL (*PFN_Job)(HANDLE);

// The sample label of the graphics stand-in, rendered at 203 dpi.
// A label of graphics only (the bundled picture and fills), so that the job path is tested
// without the device fonts that text items need.
std::vector<uint8_t> SampleStream() {
  const auto label = grx::CLabelDescription::Parse(R"({
    "document": "Sample label", "width_mm": 101.6, "height_mm": 50.8,
    "items": [
      { "kind": "image", "file": "logo.png", "x_mm": 5, "y_mm": 5, "width_mm": 40.8, "height_mm": 40.8,
        "render": "dither" },
      { "kind": "fill", "x_mm": 50, "y_mm": 8, "width_mm": 46.6, "height_mm": 6 },
      { "kind": "fill", "x_mm": 0, "y_mm": 48.3, "width_mm": 101.6, "height_mm": 2.5 } ] })",
      qvtest::SourceDir() + "/modules/grx/samples");
  grx::SRenderOptions options;
  return label.Render(options);
}

// Names of the files in the platform's temporary folder.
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

class EngineJobFixture : public qvtest::BuiltPrinterFixture {
 protected:
  void TearDown() override {
    BuiltPrinterFixture::TearDown();
    if (module_) FreeLibrary(module_);
  }

  // Prints the stream through the built module's entry points in writes of the sizes that pieces
  // gives (cycled), and answers what the port received for this job.
  std::string PrintThroughModule(const std::vector<uint8_t>& stream, const std::vector<size_t>& pieces, DWORD id) {
    if (!module_) module_ = LoadLibraryW(QvPathFromLinux(qvtest::DriverDir() + "/qvPDLM11.DLL"));
    EXPECT_TRUE(module_) << GetLastError();
    if (!module_) return {};
    auto startDoc = reinterpret_cast<PFN_StartDoc>(GetProcAddress(module_, "DrvSplStartDoc"));
    auto write = reinterpret_cast<PFN_Write>(GetProcAddress(module_, "DrvSplWritePrinter"));
    auto endDoc = reinterpret_cast<PFN_Job>(GetProcAddress(module_, "DrvSplEndDoc"));
    auto close = reinterpret_cast<PFN_Job>(GetProcAddress(module_, "DrvSplClose"));
    EXPECT_TRUE(startDoc && write && endDoc && close);
    if (!startDoc || !write || !endDoc || !close) return {};

    const size_t before = qvtest::ReadFile(printer_.PortFile()).size();
    StartPortDocument();
    HANDLE job = startDoc(handle_, id);
    EXPECT_TRUE(job) << GetLastError();
    if (!job) return {};
    size_t at = 0;
    for (size_t i = 0; at < stream.size(); ++i) {
      const size_t n = std::min(pieces[i % pieces.size()], stream.size() - at);
      DWORD written = 0;
      EXPECT_TRUE(write(job, const_cast<uint8_t*>(stream.data() + at), static_cast<DWORD>(n), &written));
      EXPECT_EQ(written, n);
      at += n;
    }
    EXPECT_TRUE(endDoc(job));
    EXPECT_TRUE(close(job));
    EXPECT_TRUE(EndDocPrinter(handle_));
    return qvtest::ReadFile(printer_.PortFile()).substr(before);
  }

  HMODULE module_ = nullptr;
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
    const std::string out = PrintThroughModule(stream, c.pieces, id++);
    const size_t start = out.find("^XA"), graphic = out.find("^GF"), end = out.rfind("^XZ");
    ASSERT_NE(start, std::string::npos) << out;
    ASSERT_NE(graphic, std::string::npos) << out;
    ASSERT_NE(end, std::string::npos) << out;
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
  StartPortDocument();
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
  // An application event of the running job reaches its device.
  EXPECT_EQ(EngineStringCallback("text", "more", 0, 66822, context), 6);
  EXPECT_EQ(EngineStringCallback("text", "more", 0, 1, context), 1);
  // The ENDDOC record is taken; the engine job ends with the stream, at the spooler's end of the
  // document, so that no record after it can fail a job whose output went out.
  ASSERT_TRUE(SplWritePrinter(job, const_cast<uint8_t*>(stream.data() + stream.size() - 8), 8, &written));
  EXPECT_EQ(device->hJob, context);
  // With the stand-in engine (no engine module behind a device of this program when it runs
  // alone) no printer language was made, and the job says so instead of reporting success.
  const bool dummy = device->pEngine->IsDummy();
  EXPECT_EQ(SplEndDoc(job), dummy ? FALSE : TRUE);
  EXPECT_EQ(device->hJob, 0u);
  EXPECT_FALSE(FindEngineJobDevice(context, &found));
  EXPECT_FALSE(fs::exists(tempFile));
  EXPECT_EQ(SplClose(job), dummy ? FALSE : TRUE);
  EXPECT_TRUE(EndDocPrinter(handle_));
  EXPECT_EQ(qvtest::ReadFile(printer_.PortFile()).empty(), dummy);
}

// The end of the document on its own: an engine whose D_EndDoc answers as told, a printer that
// takes as many bytes as told, and a temporary file of a given size.
class CEndDocEngine : public CLumoraDriverEngine {
 public:
  int EndDoc(HENGINECTX) override { return answer; }
  void Disable(HENGINECTX handle) override { disabled.push_back(handle); }
  using CLumoraDriverEngine::SetDummy;
  int answer = 1;
  std::vector<HENGINECTX> disabled;
};

using qvtest::CCountingSink;

TEST(EngineEndDoc, CopiesTheTemporaryFileAndRemovesItOnEveryPath) {
  struct Case {
    const char* what;
    size_t fileSize;
    int engineAnswer;
    int printerRoom;
    int result;
    bool dummy = false;
  };
  const Case cases[] = {
      {"empty file", 0, 1, 1 << 30, 1},
      {"one whole block", 16384, 1, 1 << 30, 1},
      {"several blocks", 40000, 0, 1 << 30, 1},
      {"engine failed", 100, -1, 1 << 30, 0},
      {"printer took less", 50000, 1, 1000, 0},
      {"stand-in engine: no printer language", 100, 1, 1 << 30, 0, true},
  };
  qvtest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string content(c.fileSize, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('A' + i % 23);
    const std::string path = dir.File("LmD1.tmp");
    qvtest::WriteFile(path, content);

    CEndDocEngine engine;
    engine.answer = c.engineAnswer;
    engine.SetDummy(c.dummy);
    CCountingSink sink;
    sink.room = c.printerRoom;
    CDevLM11XX dev("XX");
    dev.pEngine = &engine;
    dev.hJob = 42;
    RegisterEngineJob(42, &dev);
    dev.strTempFile = QvPathFromLinux(path);
    dev.pOutBuffer = std::make_unique<CSpoolDstBuffer>(&sink);

    EXPECT_EQ(dev.DeviceEndDoc(), c.result);
    EXPECT_EQ(engine.disabled, std::vector<HENGINECTX>{42});
    EXPECT_EQ(dev.hJob, 0u);
    EXPECT_FALSE(FindEngineJobDevice(42, nullptr));
    EXPECT_FALSE(fs::exists(path));
    if (c.result) {
      dev.pOutBuffer->Flush();
      EXPECT_EQ(sink.received, content);
    }
    dev.pOutBuffer.reset();
  }
}

// An engine that records the job calls of a device, with scripted answers.
class CJobCallEngine : public CLumoraDummytDriverEngine {
 public:
  CJobCallEngine() : CLumoraDummytDriverEngine(u"C:\\none\\qvPDLM11.DLL") {}
  HENGINECTX EnableDriverW(SEngineDevMode*, SEngineDeviceInfo*, LPCWSTR model, LPCWSTR output, void*) override {
    calls.push_back("enable " + CStringW(model).ToUtf8());
    output_ = output ? CStringW(output) : CStringW();
    return handle;
  }
  void SetPFAppEventMT(HENGINECTX h, PFN_EngineAppEvent, void*) override { calls.push_back("appevent " + std::to_string(h)); }
  int EscapeW(HENGINECTX, int code, int size, const void* input, void*) override {
    std::string call = "escape " + std::to_string(code);
    if (code == ENGINE_ESC_SETJOBMODE && size == 4) call += " " + std::to_string(*static_cast<const int*>(input));
    calls.push_back(call);
    return code == ENGINE_ESC_QUERYVARIABLEFIELDS ? variableFields : 1;
  }
  int SetCountry(HENGINECTX, int, int, HFONT) override { return calls.push_back("country"), 1; }
  int SelectPen(HENGINECTX, const SEnginePen* pen) override {
    calls.push_back("pen " + std::to_string(pen->nStyle) + " " + std::to_string(pen->nWidth));
    return 1;
  }
  int StartDocW(HENGINECTX, const DOCINFOW* doc) override {
    calls.push_back("startdoc " + CStringW(doc->lpszDocName).ToUtf8() +
                    (CStringW(doc->lpszOutput) == output_ ? " into the context's file" : " elsewhere"));
    return startDoc;
  }
  int ResetDriver(HENGINECTX h, SEngineDevMode* devMode, SEngineDeviceInfo*) override {
    calls.push_back("reset " + std::to_string(h));
    // The copy count travels in the engine's private part (per label in this model).
    std::memcpy(&resetCopies, reinterpret_cast<const BYTE*>(devMode) + devMode->dmSize + ENGINE_PRIV_LABEL_COPIES,
                sizeof(resetCopies));
    return reset;
  }
  void Disable(HENGINECTX h) override { calls.push_back("disable " + std::to_string(h)); }
  HENGINECTX handle = 77;
  int variableFields = 0, startDoc = 1, reset = 0;
  int32_t resetCopies = 0;
  std::vector<std::string> calls;

 private:
  CStringW output_;
};

TEST(EngineStartDoc, CallSequenceAndEachFailure) {
  using V = std::vector<std::string>;
  const V whole = {"enable M1",    "appevent 77", "escape 8262", "escape 8229",
                   "country",      "pen 0 1",     "escape 8263 3", "startdoc Order into the context's file"};
  // A started document asks what the printer prints of each label.
  V started = whole;
  started.push_back("escape 8267");
  struct Case {
    const char* what;
    HENGINECTX handle;
    int variableFields, startDoc;
    int result, variableMode;
    V calls;
  } cases[] = {
      {"whole sequence", 77, 0, 1, 1, 0, started},
      {"named variable fields", 77, 5, 0, 1, 1, started},
      {"engine refuses the context", 0, 0, 1, 0, 0, {"enable M1"}},
      {"engine refuses the document", 77, 1, -1, 0, 1, whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CJobCallEngine engine;
    engine.handle = c.handle;
    engine.variableFields = c.variableFields;
    engine.startDoc = c.startDoc;
    auto dev = std::make_unique<CDevLM11XX>("XX");
    dev->pEngine = &engine;
    dev->strModel = u"M1";
    dev->strDocumentName = u"Order";
    // The stand-in's device mode travels in the driver's, as after an open.
    dev->nEngineDevModeSize = CLumoraDummytDriverEngine::kDevModeSize;
    dev->pModel->nDevModeSize = static_cast<int32_t>(kEngineDevModeOffset) + dev->nEngineDevModeSize;
    dev->BuildDefaultDevMode();
    EXPECT_EQ(dev->DeviceStartDoc(), c.result);
    EXPECT_EQ(engine.calls, c.calls);
    EXPECT_EQ(dev->bVariableMode, c.variableMode);
    EXPECT_EQ(dev->hJob, c.handle);
    if (c.handle) {
      CDevVX* found = nullptr;
      EXPECT_TRUE(FindEngineJobDevice(c.handle, &found));
      EXPECT_EQ(found, dev.get());
      EXPECT_TRUE(fs::exists(QvPathToLinux(dev->strTempFile, false, nullptr)));
    } else {
      EXPECT_TRUE(dev->strTempFile.IsEmpty() || !fs::exists(QvPathToLinux(dev->strTempFile, false, nullptr)));
    }
    if (c.result) {
      // A device mode changed inside the job reaches the engine job with D_ResetDriver.
      engine.calls.clear();
      DevModePublic(dev->pDevMode)->dmCopies = 4;
      const std::vector<BYTE> devMode(dev->pDevMode, dev->pDevMode + dev->pModel->nDevModeSize);
      EXPECT_EQ(dev->RestartDoc(reinterpret_cast<const DEVMODEW*>(devMode.data()), nullptr), 1);
      ASSERT_GE(engine.calls.size(), 2u);
      EXPECT_EQ(engine.calls[engine.calls.size() - 2], "reset 77");
      EXPECT_EQ(engine.calls.back(), "escape 8267");
      EXPECT_EQ(engine.resetCopies, 4);
      engine.reset = -1;
      EXPECT_EQ(dev->RestartDoc(reinterpret_cast<const DEVMODEW*>(devMode.data()), nullptr), 0);
    }
    // The device ends its context when it goes.
    const HENGINECTX handle = dev->hJob;
    dev.reset();
    if (handle) {
      EXPECT_EQ(engine.calls.back(), "disable 77");
      EXPECT_FALSE(FindEngineJobDevice(handle, nullptr));
    }
  }
}

TEST(EngineAppEvent, HandleWithoutDeviceAnswersOne) {
  // A handle no device entered answers 1 without its texts being read.
  EXPECT_EQ(EngineStringCallback(nullptr, nullptr, 0, 66822, static_cast<HENGINECTX>(0x5eed)), 1);
  EXPECT_FALSE(UnregisterEngineJob(static_cast<HENGINECTX>(0x5eed)));
}

}  // namespace

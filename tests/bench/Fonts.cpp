// Device fonts, text and barcodes: building the font database from the ZPL engine's fonts,
// laying out a label of 40 text items on a device with that database, and writing and reading
// barcode records; and the bytes on the wire of the bundled sample label (the printer's own text
// and barcodes) against the sample's records and its items drawn as pictures. Variable labels:
// a 40-item label with 4 counters and 2 dates through the record reader, 1 and 1,000 copies of
// a counter label stepped by the printer and by the driver (bytes on the wire per label, labels
// per second), and the date formatter.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "driver/FontDatabase.h"
#include "driver/ModelDescriptor.h"
#include "engine/DevVX.h"
#include "modules/grx/LabelDescription.h"
#include "platform/Win.h"
#include "spool/BarcodeRec.h"
#include "spool/PrinterDate.h"
#include "abi/RecordStream.h"
#include "spool/TextData.h"
#include "tests/bench/BenchPrinter.h"
#include "tests/support/DriverBinding.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// A base device that prints nothing, with a font database and barcode definitions.
class CQuietDev : public CDev {
 public:
  explicit CQuietDev(std::unique_ptr<CFontDatabase> fonts)
      : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), DevMode()) {
    PrintableSize = {812, 1218};
    PrintableRect = {0, 0, 812, 1218};
    bPageOpen = 1;
    std::memset(&m_def, 0, sizeof(m_def));
    m_def.bSkip = 2;
    for (auto& p : m_defs) p = &m_def;
    pModel->nBarcodeDefs = 74;
    pModel->pBarcodeDefs = m_defs;
    pFontDatabase = std::move(fonts);
  }

 private:
  static std::unique_ptr<BYTE[]> DevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
  SBarcodeRec m_def;
  const SBarcodeRec* m_defs[74] = {};
};

void BM_FontDatabaseBuild(benchmark::State& state) {
  CDevVX* dev = CBenchPrinter::Get().Device();
  if (!dev) return state.SkipWithError(CBenchPrinter::Get().Error().c_str());
  for (auto _ : state) {
    dev->FreeFontDatabase();
    benchmark::DoNotOptimize(dev->BuildFontDatabase());
  }
  state.counters["fonts"] = dev->pFontDatabase ? static_cast<double>(dev->pFontDatabase->GetSize()) : 0;
}
BENCHMARK(BM_FontDatabaseBuild)->Unit(benchmark::kMicrosecond);

// 40 text items in the engine's fonts, rendered and laid out by the device; every one lies whole on
// the label (ZPL D at 5 mm is some 3 mm a character: the second column's texts end near 92 mm).
std::string FortyTexts() {
  std::string items;
  for (int i = 0; i < 40; ++i) {
    const int row = i / 2, col = i % 2;
    items += std::string(i ? "," : "") + R"({"kind": "text", "font": ")" + (col ? "ZPL D" : "ZPL 0") +
             R"(", "x_mm": )" + std::to_string(2 + col * 50) + R"(, "y_mm": )" + std::to_string(2 + row * 7) +
             R"(, "height_mm": 5, "text": "Bench item )" + std::to_string(i) + R"("})";
  }
  return R"({"width_mm": 101.6, "height_mm": 152.4, "items": [)" + items + "]}";
}

void BM_TextLayout40(benchmark::State& state) {
  CDevVX* bound = CBenchPrinter::Get().Device();
  if (!bound || !bound->BuildFontDatabase()) return state.SkipWithError(CBenchPrinter::Get().Error().c_str());
  grx::SRenderOptions o;
  o.DeviceFonts = DeviceFontsOf(*bound);
  std::vector<uint8_t> stream;
  try {
    stream = grx::CLabelDescription::Parse(FortyTexts(), std::string(".")).Render(o);
  } catch (const std::exception& e) {
    return state.SkipWithError(e.what());  // a label the description refuses is the bench's own fault
  }
  std::vector<STextRecordBody> bodies;
  std::vector<std::vector<uint8_t>> keep;
  for (size_t pos = 0; pos + 8 <= stream.size();) {
    uint32_t command, length;
    std::memcpy(&command, &stream[pos], 4);
    std::memcpy(&length, &stream[pos + 4], 4);
    if (command == DRVOUT_TEXTOUT) keep.emplace_back(stream.begin() + pos + 8, stream.begin() + pos + 8 + length);
    pos += 8 + length;
  }
  for (const auto& k : keep) bodies.push_back(*DecodeTextRecord(k));
  CQuietDev dev(std::move(bound->pFontDatabase));
  for (auto _ : state) {
    for (const STextRecordBody& body : bodies) {
      STextData item;
      dev.LoadTextData(item, body);
      benchmark::DoNotOptimize(dev.OutputText(&item));
    }
  }
  state.counters["items"] = static_cast<double>(bodies.size());
}
BENCHMARK(BM_TextLayout40)->Unit(benchmark::kMicrosecond);

void BM_BarcodeRecords(benchmark::State& state) try {
  const auto label = grx::CLabelDescription::Parse(R"({"width_mm": 101.6, "height_mm": 50.8, "items": [
      {"kind": "barcode", "type": 9, "data": "QV-12345-ABCDEF", "x_mm": 5, "y_mm": 5, "narrow_mm": 0.25, "height_mm": 10},
      {"kind": "barcode", "type": 23, "data": "400638133393", "x_mm": 60, "y_mm": 5, "narrow_mm": 0.25, "height_mm": 10},
      {"kind": "barcode", "type": 4, "data": "CODE39", "x_mm": 5, "y_mm": 18, "narrow_mm": 0.25, "height_mm": 10,
       "rotation": 90}]})",
                                                   std::string("."));
  grx::SRenderOptions o;
  const grx::CPageGeometry page = label.GetPageGeometry(o);
  CQuietDev dev(std::make_unique<CFontDatabase>());
  for (auto _ : state) {
    for (const auto& item : label.GetItems()) {
      const auto& barcode = static_cast<const grx::CBarcodeItem&>(*item);
      const std::vector<uint8_t> rec = barcode.BuildRecord(page, o);
      benchmark::DoNotOptimize(dev.Escape(143, static_cast<DWORD>(rec.size()), rec.data(), 0, nullptr));
    }
  }
} catch (const std::exception& e) {
  state.SkipWithError(e.what());
}
BENCHMARK(BM_BarcodeRecords)->Unit(benchmark::kMicrosecond);

// The bundled sample label, in the source tree (a compiled file's own name may be relative).
std::string SampleLabel() { return QV_SOURCE_DIR "/modules/grx/samples/sample-label.json"; }

// Bytes of the sample label: its record stream, and the printer language at the port when it is
// printed. (The same label sent as one picture is measured by the end-to-end test, which has
// the renderer that draws it.)
void BM_SampleLabelWire(benchmark::State& state) try {
  CBenchPrinter& f = CBenchPrinter::Get();
  if (!f.Device()) return state.SkipWithError(f.Error().c_str());
  const std::string sample = SampleLabel();
  size_t records = 0;
  for (auto _ : state) benchmark::DoNotOptimize(PrintLabelFile("Bench", sample));
  // The port file collects every job: one more job alone gives the size of one label.
  std::error_code ec;
  std::filesystem::remove(f.Dir() + "/out.prn", ec);
  PrintLabelFile("Bench", sample);
  const auto wire = std::filesystem::file_size(f.Dir() + "/out.prn", ec);
  grx::SRenderOptions o;
  o.DeviceFonts = DeviceFontsOf(*f.Device());
  o.BarcodeTypeNames = BarcodeTypeNamesOf(*f.Device());
  records = grx::CLabelDescription::LoadFile(sample).Render(o).size();
  state.counters["record_bytes"] = static_cast<double>(records);  // with a public-only device mode
  state.counters["wire_bytes"] = ec ? 0.0 : static_cast<double>(wire);
} catch (const std::exception& e) {
  state.SkipWithError(e.what());
}
BENCHMARK(BM_SampleLabelWire)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Variable labels ----------------------------------------------------------------------

// A label file of the fixture's folder.
std::string WriteLabel(const std::string& name, const std::string& json) {
  const std::string path = CBenchPrinter::Get().Dir() + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(json.data(), 1, json.size(), f);
    std::fclose(f);
  }
  return path;
}

// Prints a label file for the bench's iterations, then once alone to count the port's bytes.
void PrintForBench(benchmark::State& state, const std::string& label, int copies) {
  CBenchPrinter& f = CBenchPrinter::Get();
  for (auto _ : state) benchmark::DoNotOptimize(PrintLabelFile("Bench", label, {}, copies));
  std::error_code ec;
  std::filesystem::remove(f.Dir() + "/out.prn", ec);
  PrintLabelFile("Bench", label, {}, copies);
  const auto wire = std::filesystem::file_size(f.Dir() + "/out.prn", ec);
  state.counters["wire_bytes"] = ec ? 0.0 : static_cast<double>(wire);
  state.counters["wire_bytes_per_label"] = ec ? 0.0 : static_cast<double>(wire) / copies;
  state.counters["labels_per_second"] =
      benchmark::Counter(static_cast<double>(copies) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// 40 items: 30 texts, 4 counters stepped by the printer, 2 dates of a printer date font, 4 boxes.
std::string FortyVariableItems() {
  std::string items;
  for (int i = 0; i < 40; ++i) {
    const int col = i % 2, row = i / 2;
    const std::string place = R"("font": "ZPL 0", "x_mm": )" + std::to_string(2 + col * 50) + R"(, "y_mm": )" +
                              std::to_string(2 + row * 7) + R"(, "height_mm": 5)";
    std::string item;
    if (i % 10 == 3)
      item = "{\"kind\": \"counter\", " + place + R"(, "start": 1, "step": 1, "digits": 6})";
    else if (i == 5 || i == 25)
      item = "{\"kind\": \"date\", " + place + R"(, "date_font": "Best before"})";
    else if (i % 10 == 9)
      item = R"({"kind": "box", "x_mm": )" + std::to_string(1 + col * 50) + R"(, "y_mm": )" + std::to_string(1 + row * 7) +
             R"(, "width_mm": 48, "height_mm": 6.5, "line_width_mm": 0.3})";
    else
      item = "{\"kind\": \"text\", " + place + R"(, "text": "Item )" + std::to_string(i) + R"("})";
    items += (i ? "," : "") + item;
  }
  return R"({"width_mm": 101.6, "height_mm": 152.4, "items": [)" + items + "]}";
}

void BM_VariableLabel40(benchmark::State& state) try {
  if (!CBenchPrinter::Get().Device()) return state.SkipWithError(CBenchPrinter::Get().Error().c_str());
  PrintForBench(state, WriteLabel("forty.json", FortyVariableItems()), 1);
} catch (const std::exception& e) {
  state.SkipWithError(e.what());
}
BENCHMARK(BM_VariableLabel40)->Unit(benchmark::kMillisecond)->Iterations(5);

// A counter label: stepped by the printer (one format and a copy count, the same bytes for 1 copy
// as for 1,000), by the driver (its counters file moved once, the copies one format the printer
// steps), or by the driver a page a copy (a fill of blanks, which the printer cannot step: the
// file moved once a page); the plain sample label for scale.
void BM_CounterLabelCopies(benchmark::State& state) try {
  CBenchPrinter& f = CBenchPrinter::Get();
  if (!f.Device()) return state.SkipWithError(f.Error().c_str());
  const int copies = static_cast<int>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  std::string label;
  if (kind == 2) {
    label = SampleLabel();
  } else {
    // The counters file by its name in the user's counter folder.
    const std::string driver = R"("digits": 6, "stepped_by": "driver", "file": "bench-counters.ini", "key": "Serial")";
    const std::string counter = kind == 0 ? R"("start": 1, "digits": 6)" : kind == 1 ? driver : driver + R"(, "fill": " ")";
    const std::string json = R"({"width_mm": 50, "height_mm": 25, "items": [
        {"kind": "text", "font": "ZPL 0", "x_mm": 3, "y_mm": 3, "height_mm": 4, "text": "Serial"},
        {"kind": "counter", "font": "ZPL 0", "x_mm": 20, "y_mm": 3, "height_mm": 4, )" + counter + "}]}";
    label = WriteLabel(kind == 0 ? "printer-counter.json" : kind == 1 ? "driver-counter.json" : "driver-pages.json", json);
  }
  PrintForBench(state, label, copies);
} catch (const std::exception& e) {
  state.SkipWithError(e.what());
}
BENCHMARK(BM_CounterLabelCopies)
    ->ArgNames({"copies", "kind"})  // kind 0 printer-stepped, 1 driver-stepped, 2 plain sample label,
                                    // 3 driver-stepped a page a copy
    ->Args({1, 0})->Args({1000, 0})->Args({1, 1})->Args({100, 1})->Args({1000, 1})->Args({1, 2})->Args({1000, 2})
    ->Args({100, 3})
    ->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DateFormat(benchmark::State& state) {
  CQuietDev dev(std::make_unique<CFontDatabase>());
  CPrinterDate date(&dev);
  const CTime now(2026, 12, 15, 18, 30, 0);
  CStringW out;
  for (auto _ : state) benchmark::DoNotOptimize(date.Format(out, now, u"'Best before' dd.mm.yyyy hh:nn", 3, 0));
}
BENCHMARK(BM_DateFormat);

}  // namespace

// Graphic-field encoding of the photo label (the dithered 4 x 6 inch picture at 203 dpi, as the
// graphics stand-in draws it): the engine's Z64 field as it stands, and the deflate candidates it
// was chosen from (zlib's levels and run-length strategy, libdeflate's levels where it is
// installed). Counters: compressed bytes and their ratio to zlib level 9.
#include <benchmark/benchmark.h>
#include <zlib.h>

#ifdef QV_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <cstdint>
#include <vector>

#include "modules/grx/LabelDescription.h"
#include "modules/zpl/ZplGraphicField.h"
#include "tests/bench/BenchLabels.h"

namespace {

using namespace benchlabels;

// The photo label's page, 1 = black, rows top down, as the engine hands it to the field.
const std::vector<uint8_t>& PhotoRows() {
  static const std::vector<uint8_t> rows = [] {
    const std::vector<uint8_t> bmp = PhotoBmp(600, 900);
    const auto label = grx::CLabelDescription::Parse(
        R"({ "width_mm": 101.6, "height_mm": 152.4, "items": [ { "kind": "image", "file": "photo.bmp",
             "x_mm": 0, "y_mm": 0, "width_mm": 101.6, "height_mm": 152.4, "render": "dither" } ] })",
        [&](const std::string&) { return bmp; });
    const grx::SRenderOptions options;
    const int width = label.GetPageGeometry(options).GetWidth();
    std::vector<uint8_t> out;
    label.DrawBands(options, [&](const grx::CBandRaster& band) {
      for (int y = band.GetTop(); y < band.GetBottom(); ++y)
        for (int x = 0; x < width; x += 8) {
          uint8_t b = 0;
          for (int bit = 0; bit < 8; ++bit)
            if (band.IsBlack(x + bit, y)) b |= static_cast<uint8_t>(0x80 >> bit);
          out.push_back(b);
        }
    });
    return out;
  }();
  return rows;
}

size_t Zlib(const std::vector<uint8_t>& in, int level, int strategy) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) return 0;
  std::vector<Bytef> out(deflateBound(&z, static_cast<uLong>(in.size())));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  const size_t size = z.total_out;
  deflateEnd(&z);
  return done ? size : 0;
}

double Level9Bytes() {
  static const double bytes = static_cast<double>(Zlib(PhotoRows(), 9, Z_DEFAULT_STRATEGY));
  return bytes;
}

void Report(benchmark::State& state, size_t bytes) {
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["vs_zlib9"] = Level9Bytes() > 0 ? static_cast<double>(bytes) / Level9Bytes() : 0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PhotoRows().size()));
}

// The engine's field: deflate, base64 and CRC; bytes are those of the deflate stream inside.
void BM_Z64Field(benchmark::State& state) {
  const std::vector<uint8_t>& rows = PhotoRows();
  size_t text = 0;
  for (auto _ : state) {
    const std::string field = CZplGraphicField::Z64(rows.data(), rows.size());
    benchmark::DoNotOptimize(field.data());
    text = field.size();
  }
  Report(state, (text - 10) / 4 * 3);  // less ":Z64:", ":" and the CRC, base64 back to bytes
}
BENCHMARK(BM_Z64Field)->Unit(benchmark::kMillisecond);

void BM_Zlib(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int strategy = static_cast<int>(state.range(1));
  size_t bytes = 0;
  for (auto _ : state) bytes = Zlib(PhotoRows(), level, strategy);
  Report(state, bytes);
  state.SetLabel(strategy == Z_RLE ? "run-length" : "default strategy");
}
BENCHMARK(BM_Zlib)
    ->Args({6, Z_DEFAULT_STRATEGY})
    ->Args({8, Z_DEFAULT_STRATEGY})
    ->Args({9, Z_DEFAULT_STRATEGY})
    ->Args({6, Z_RLE})
    ->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_LIBDEFLATE
void BM_Libdeflate(benchmark::State& state) {
  const std::vector<uint8_t>& rows = PhotoRows();
  libdeflate_compressor* c = libdeflate_alloc_compressor(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c, rows.size()));
  size_t bytes = 0;
  for (auto _ : state) bytes = libdeflate_zlib_compress(c, rows.data(), rows.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  Report(state, bytes);
}
BENCHMARK(BM_Libdeflate)->Arg(6)->Arg(9)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

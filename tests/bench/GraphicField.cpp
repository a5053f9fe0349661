// Graphic-field encoding of the photo label (the dithered 4 x 6 inch picture at 203 dpi, as the
// graphics stand-in draws it): the engine's Z64 field as it stands, and the deflate candidates it
// was chosen from (zlib's levels, strategies and match parameters, libdeflate's levels).
// Counters: compressed bytes and their ratio to zlib level 9.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <libdeflate.h>

#include <cstdint>
#include <vector>

#include "modules/grx/LabelDescription.h"
#include "modules/zpl/ZplDeflater.h"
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

// Match parameters of deflateTune: good length, lazy, nice length, chain.
struct STune {
  int good, lazy, nice, chain;
};

size_t Zlib(const std::vector<uint8_t>& in, int level, int strategy, int memLevel = 8, const STune* tune = nullptr) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 15, memLevel, strategy) != Z_OK) return 0;
  if (tune) deflateTune(&z, tune->good, tune->lazy, tune->nice, tune->chain);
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

// The engine's field: deflate, base64 and CRC; bytes are those of the deflate stream inside. The
// stream is kept from field to field as the engine's context keeps it.
void BM_Z64Field(benchmark::State& state) {
  const std::vector<uint8_t>& rows = PhotoRows();
  CZplDeflater deflater;
  size_t text = 0;
  for (auto _ : state) {
    const std::string field = CZplGraphicField::Z64(deflater, rows.data(), rows.size());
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
  state.SetLabel(strategy == Z_RLE ? "run-length" : strategy == Z_FILTERED ? "filtered" : "default strategy");
}
BENCHMARK(BM_Zlib)
    ->Args({6, Z_DEFAULT_STRATEGY})
    ->Args({8, Z_DEFAULT_STRATEGY})
    ->Args({9, Z_DEFAULT_STRATEGY})
    ->Args({6, Z_RLE})
    ->Args({8, Z_FILTERED})
    ->Args({9, Z_FILTERED})
    ->Unit(benchmark::kMillisecond);

// Level 9's lazy matching with other match parameters (the grid they were picked from ran good
// length 4-32, lazy 8-258, nice length 16-258 and chains 4-4096, at memory levels 8 and 9, with
// the default and filtered strategies): arguments good length, lazy, nice length, chain, memory
// level, strategy. Level 8 is (32, 128, 258, 1024) and level 9 (32, 258, 258, 4096); shorter
// chains than 1024 lose more than 1 % of level 9's bytes, and the filtered strategy 4 % at any.
void BM_ZlibTuned(benchmark::State& state) {
  const STune tune{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                   static_cast<int>(state.range(2)), static_cast<int>(state.range(3))};
  const int memLevel = static_cast<int>(state.range(4));
  const int strategy = static_cast<int>(state.range(5));
  size_t bytes = 0;
  for (auto _ : state) bytes = Zlib(PhotoRows(), 9, strategy, memLevel, &tune);
  Report(state, bytes);
  state.SetLabel(strategy == Z_FILTERED ? "filtered" : "default strategy");
}
BENCHMARK(BM_ZlibTuned)
    ->Args({32, 128, 258, 1024, 8, Z_DEFAULT_STRATEGY})   // level 8
    ->Args({8, 128, 258, 1536, 8, Z_DEFAULT_STRATEGY})   // the engine's before libdeflate (1 % over level 9)
    ->Args({8, 128, 258, 1536, 9, Z_DEFAULT_STRATEGY})
    ->Args({8, 128, 258, 1280, 8, Z_DEFAULT_STRATEGY})
    ->Args({12, 64, 258, 1024, 8, Z_DEFAULT_STRATEGY})
    ->Args({16, 32, 258, 1024, 8, Z_DEFAULT_STRATEGY})
    ->Args({10, 64, 64, 1536, 8, Z_DEFAULT_STRATEGY})
    ->Args({8, 16, 64, 384, 8, Z_DEFAULT_STRATEGY})
    ->Args({8, 128, 258, 1536, 8, Z_FILTERED})
    ->Unit(benchmark::kMillisecond);

void BM_Libdeflate(benchmark::State& state) {
  const std::vector<uint8_t>& rows = PhotoRows();
  libdeflate_compressor* c = libdeflate_alloc_compressor(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c, rows.size()));
  size_t bytes = 0;
  for (auto _ : state) bytes = libdeflate_zlib_compress(c, rows.data(), rows.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  Report(state, bytes);
}
BENCHMARK(BM_Libdeflate)->Arg(6)->Arg(8)->Arg(9)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

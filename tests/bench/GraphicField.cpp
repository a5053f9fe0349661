// Graphic-field encoding of the photo label (the dithered 4 x 6 inch picture at 203 dpi, as the
// graphics stand-in draws it): the engine's Z64 field as it stands, and the deflate candidates it
// was chosen from (zlib's levels, strategies and match parameters, libdeflate's levels, on the
// side-by-side table's grey and one-bit photos by size), and deflate over several threads on it
// and on the photo at 4 x 24 inch and 300 dpi: one zlib stream made in parts side by side, as
// parallel gzip tools make it, and libdeflate's streams of parts, each a field of its own.
// Counters: compressed bytes and their ratio to zlib level 9 (or libdeflate's 10) on the same rows.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <libdeflate.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "modules/grx/LabelDescription.h"
#include "modules/zpl/ZplDeflater.h"
#include "modules/zpl/ZplGraphicField.h"
#include "tests/bench/BenchLabels.h"
#include "tests/bench/BenchPictures.h"

namespace {

using namespace benchlabels;

// The photo label's page, 1 = black, rows top down, as the engine hands it to the field: 4 x 6
// inch at 203 dpi, or with `large` 4 x 24 inch at 300 dpi.
std::vector<uint8_t> DrawPhotoRows(bool large) {
    const std::vector<uint8_t> bmp = PhotoBmp(600, 900);
    const std::string height = large ? "609.6" : "152.4";
    const auto label = grx::CLabelDescription::Parse(
        R"({ "width_mm": 101.6, "height_mm": )" + height + R"(, "items": [ { "kind": "image", "file": "photo.bmp",
             "x_mm": 0, "y_mm": 0, "width_mm": 101.6, "height_mm": )" + height + R"(, "render": "dither" } ] })",
        [&](const std::string&) { return bmp; });
    grx::SRenderOptions options;
    if (large) options.nDpiX = options.nDpiY = 300;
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
}

const std::vector<uint8_t>& PhotoRows() {
  static const std::vector<uint8_t> rows = DrawPhotoRows(false);
  return rows;
}

const std::vector<uint8_t>& LargePhotoRows() {
  static const std::vector<uint8_t> rows = DrawPhotoRows(true);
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

double Level9Bytes(bool large = false) {
  static const double bytes[2] = {static_cast<double>(Zlib(PhotoRows(), 9, Z_DEFAULT_STRATEGY)),
                                  static_cast<double>(Zlib(LargePhotoRows(), 9, Z_DEFAULT_STRATEGY))};
  return bytes[large ? 1 : 0];
}

void Report(benchmark::State& state, size_t bytes, bool large = false) {
  const std::vector<uint8_t>& rows = large ? LargePhotoRows() : PhotoRows();
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["vs_zlib9"] = Level9Bytes(large) > 0 ? static_cast<double>(bytes) / Level9Bytes(large) : 0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rows.size()));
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

// A picture's PNG file as bytes: its rows (1 or 8 bits a pixel) written as the table writes them.
std::vector<uint8_t> PngBytes(int w, int h, int bits, const std::vector<uint8_t>& rows) {
  const std::string png = "/tmp/qv_bench_picture_" + std::to_string(getpid()) + ".png";
  benchpictures::WritePng(png, w, h, bits, rows);
  std::ifstream in(png, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(png.c_str());
  return bytes;
}

// The page of a label of one picture (a PNG, one pixel a dot, `render` as the label gives it) as
// the graphics stand-in draws it, 1 = black, rows top down.
std::vector<uint8_t> DrawPicturePage(const std::vector<uint8_t>& png, int w, int h, int dpi, const char* render) {
  const std::string size = R"("width_mm": )" + std::to_string(w * 25.4 / dpi) + R"(, "height_mm": )" + std::to_string(h * 25.4 / dpi);
  const auto label = grx::CLabelDescription::Parse(
      "{ " + size + R"(, "items": [ { "kind": "image", "file": "p.png", "x_mm": 0, "y_mm": 0, "render": ")" + render +
          R"(" } ] })",
      [&](const std::string&) { return png; });
  grx::SRenderOptions options;
  options.nDpiX = options.nDpiY = dpi;
  const int width = label.GetPageGeometry(options).GetWidth();
  std::vector<uint8_t> out;
  label.DrawBands(options, [&](const grx::CBandRaster& band) {
    for (uint8_t b : band.GetRows({0, band.GetTop(), width, band.GetBottom()})) out.push_back(static_cast<uint8_t>(~b));
  });
  return out;
}

// A page of the side-by-side table at 4 x 24 inch and 300 dpi: the photo (its grey PNG dithered)
// or the line art with a frame (the sparse picture in a frame 1 mm inside the edges).
std::vector<uint8_t> DrawTablePage(bool photo) {
  const int w = 1200, h = 7200;
  if (photo) return DrawPicturePage(PngBytes(w, h, 8, benchpictures::PhotoRows(w, h)), w, h, 300, "dither");
  return DrawPicturePage(PngBytes(w, h, 1, benchpictures::FramedRows(w, h, 12, 6)), w, h, 300, "threshold");
}

// The engine's choice of level for its large fields: every libdeflate level on the table's photo
// and line-art pages at 4 x 24 inch, 300 dpi, cut into graphic fields of the size the engine cuts
// (each deflated on its own), against level 10 (the level the engine took before).
// Counters: the fields' bytes, their ratio to level 10's, and the compressor's state in MB (what
// malloc handed it). Arguments: 0 photo, 1 line art; the level.
void BM_LibdeflateLevel(benchmark::State& state) {
  static const std::vector<uint8_t> pages[2] = {DrawTablePage(true), DrawTablePage(false)};
  const std::vector<uint8_t>& rows = pages[state.range(0)];
  const size_t field = CZplGraphicField::kFieldBytes / 150 * 150;  // 150 bytes a row
  auto compress = [&](libdeflate_compressor* c, std::vector<uint8_t>& out) {
    size_t bytes = 0;
    for (size_t at = 0; at < rows.size(); at += field) {
      const size_t n = std::min(field, rows.size() - at);
      bytes += libdeflate_zlib_compress(c, rows.data() + at, n, out.data(), out.size());
    }
    return bytes;
  };
  libdeflate_compressor* ten = libdeflate_alloc_compressor(10);
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(ten, field));
  const double tenBytes = static_cast<double>(compress(ten, out));
  libdeflate_free_compressor(ten);
  const int level = static_cast<int>(state.range(1));
  const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
  size_t bytes = 0;
  for (auto _ : state) bytes = compress(c, out);
  libdeflate_free_compressor(c);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["vs_level10"] = tenBytes > 0 ? static_cast<double>(bytes) / tenBytes : 0;
  state.counters["state_MB"] = static_cast<double>(after - before) / 1e6;
  state.SetLabel(state.range(0) == 0 ? "photo 4x24 in 300 dpi" : "line art with a frame 4x24 in 300 dpi");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_LibdeflateLevel)
    ->ArgsProduct({{0, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}})
    ->Unit(benchmark::kMillisecond);

// A picture label's page as the graphics stand-in draws it: kind 0 the grey photo it dithers, 1
// that photo dithered to one bit before it is handed over, 2 the line art of a form (both printed
// as they are).
std::vector<uint8_t> DrawPhotoPage(int kind, int w, int h, int dpi) {
  if (kind == 0) return DrawPicturePage(PngBytes(w, h, 8, benchpictures::PhotoRows(w, h)), w, h, dpi, "dither");
  const std::vector<uint8_t> rows = kind == 2 ? benchpictures::FormRows(w, h, dpi) : benchpictures::OneBitPhotoRows(w, h);
  return DrawPicturePage(PngBytes(w, h, 1, rows), w, h, dpi, "threshold");
}

// The graphic field's level by the picture: the side-by-side table's photos (grey, and one-bit)
// and form at 2 x 1 inch 203 dpi, 4 x 6 inch 300 dpi and 4 x 24 inch 300 dpi, cut into fields as
// the engine cuts them, each deflated on its own at a libdeflate level (0: zlib's level 9, as the
// engine's small fields), against level 10. Counters: bytes, their ratio to level 10's, the
// compressor's state in MB. Arguments: 0 grey, 1 one-bit, 2 form; the page; the level.
void BM_PhotoLevel(benchmark::State& state) {
  static const struct {
    int w, h, dpi;
    const char* name;
  } kPages[] = {{406, 203, 203, "2x1 in 203 dpi"}, {1200, 1800, 300, "4x6 in 300 dpi"}, {1200, 7200, 300, "4x24 in 300 dpi"}};
  static std::vector<uint8_t> pages[3][3];
  const int kind = static_cast<int>(state.range(0));
  const auto& page = kPages[state.range(1)];
  std::vector<uint8_t>& rows = pages[kind][state.range(1)];
  if (rows.empty()) rows = DrawPhotoPage(kind, page.w, page.h, page.dpi);
  const size_t rowBytes = (static_cast<size_t>(page.w) + 7) / 8;
  const size_t field = CZplGraphicField::kFieldBytes / rowBytes * rowBytes;
  const int level = static_cast<int>(state.range(2));
  auto compress = [&](int at, std::vector<uint8_t>& out) {
    size_t bytes = 0;
    libdeflate_compressor* c = at > 0 ? libdeflate_alloc_compressor(at) : nullptr;
    for (size_t from = 0; from < rows.size(); from += field) {
      const size_t n = std::min(field, rows.size() - from);
      if (c) {
        out.resize(libdeflate_zlib_compress_bound(c, n));
        bytes += libdeflate_zlib_compress(c, rows.data() + from, n, out.data(), out.size());
      } else {
        const std::vector<uint8_t> part(rows.begin() + static_cast<ptrdiff_t>(from), rows.begin() + static_cast<ptrdiff_t>(from + n));
        bytes += Zlib(part, 9, Z_DEFAULT_STRATEGY);
      }
    }
    if (c) libdeflate_free_compressor(c);
    return bytes;
  };
  std::vector<uint8_t> out;
  const double tenBytes = static_cast<double>(compress(10, out));
  const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
  libdeflate_compressor* probe = level > 0 ? libdeflate_alloc_compressor(level) : nullptr;
  const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
  if (probe) libdeflate_free_compressor(probe);
  size_t bytes = 0;
  for (auto _ : state) bytes = compress(level, out);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["vs_level10"] = tenBytes > 0 ? static_cast<double>(bytes) / tenBytes : 0;
  state.counters["state_MB"] = static_cast<double>(after - before) / 1e6;
  state.SetLabel(std::string(kind == 2 ? "form " : kind == 1 ? "one-bit photo " : "grey photo ") + page.name);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_PhotoLevel)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}, {0, 1, 4, 6, 7, 8, 9, 10, 12}})
    ->Unit(benchmark::kMillisecond);

// Runs work(i) for i in [0, count) on `threads` threads, this one among them.
template <typename Work>
void SideBySide(size_t count, int threads, const Work& work) {
  std::atomic<size_t> next{0};
  auto loop = [&] {
    for (size_t i; (i = next++) < count;) work(i);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(loop);
  loop();
  for (std::thread& t : pool) t.join();
}

// One zlib stream of `in` deflated in parts of `part` bytes side by side: each part raw at level 9,
// primed with the 32 KiB before it and ended on a byte boundary by a sync flush (the last one
// finished); the stream is the header, the parts and the Adler-32 of the whole. Answers its size,
// 0 when it is not `in` again.
size_t ParallelZlib(const std::vector<uint8_t>& in, size_t part, int threads, bool check) {
  const size_t count = (in.size() + part - 1) / part;
  std::vector<std::vector<uint8_t>> parts(count);
  uLong adler = 1;
  SideBySide(count + 1, threads, [&](size_t i) {
    if (i == count) {
      adler = adler32(1, in.data(), static_cast<uInt>(in.size()));
      return;
    }
    const size_t at = i * part, size = std::min(part, in.size() - at);
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    if (at > 0) {
      const size_t window = std::min<size_t>(at, 32768);
      deflateSetDictionary(&z, in.data() + at - window, static_cast<uInt>(window));
    }
    parts[i].resize(deflateBound(&z, static_cast<uLong>(size)) + 16);
    z.next_in = const_cast<Bytef*>(in.data() + at);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = parts[i].data();
    z.avail_out = static_cast<uInt>(parts[i].size());
    deflate(&z, i + 1 == count ? Z_FINISH : Z_SYNC_FLUSH);
    parts[i].resize(parts[i].size() - z.avail_out);
    deflateEnd(&z);
  });
  std::vector<uint8_t> stream = {0x78, 0xDA};
  for (const std::vector<uint8_t>& p : parts) stream.insert(stream.end(), p.begin(), p.end());
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<uint8_t>(adler >> shift));
  if (check) {
    std::vector<uint8_t> back(in.size());
    uLongf size = static_cast<uLongf>(back.size());
    if (uncompress(back.data(), &size, stream.data(), static_cast<uLong>(stream.size())) != Z_OK || back != in) return 0;
  }
  return stream.size();
}

// Arguments: 1 for the 4 x 24 inch photo at 300 dpi, the part's KiB, the threads.
void BM_ParallelZlib(benchmark::State& state) {
  const bool large = state.range(0) != 0;
  const std::vector<uint8_t>& rows = large ? LargePhotoRows() : PhotoRows();
  const size_t part = static_cast<size_t>(state.range(1)) * 1024;
  const int threads = static_cast<int>(state.range(2));
  if (ParallelZlib(rows, part, threads, true) == 0) {
    state.SkipWithError("the stream does not inflate to the rows");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) bytes = ParallelZlib(rows, part, threads, false);
  Report(state, bytes, large);
}
BENCHMARK(BM_ParallelZlib)
    ->Args({0, 32, 4})
    ->Args({1, 128, 4})
    ->Args({1, 128, 8})
    ->Args({1, 256, 4})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// libdeflate's streams of `fields` parts side by side, each a graphic field of its own (its
// header of about 30 bytes not counted). Arguments: 1 for the large photo, the level, the parts.
void BM_LibdeflateFields(benchmark::State& state) {
  const bool large = state.range(0) != 0;
  const std::vector<uint8_t>& rows = large ? LargePhotoRows() : PhotoRows();
  const int level = static_cast<int>(state.range(1));
  const size_t fields = static_cast<size_t>(state.range(2));
  const size_t part = (rows.size() + fields - 1) / fields;
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<size_t> sizes(fields);
    SideBySide(fields, static_cast<int>(fields), [&](size_t i) {
      libdeflate_compressor* c = libdeflate_alloc_compressor(level);
      const size_t at = i * part, size = std::min(part, rows.size() - at);
      std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c, size));
      sizes[i] = libdeflate_zlib_compress(c, rows.data() + at, size, out.data(), out.size());
      libdeflate_free_compressor(c);
    });
    bytes = 0;
    for (size_t n : sizes) bytes += n;
  }
  Report(state, bytes, large);
}
BENCHMARK(BM_LibdeflateFields)
    ->Args({0, 10, 1})
    ->Args({0, 12, 1})
    ->Args({0, 10, 4})
    ->Args({1, 10, 1})
    ->Args({1, 12, 1})
    ->Args({1, 10, 4})
    ->Args({1, 12, 4})
    ->Args({1, 10, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// zlib level 9 on the large photo, one thread: the bound the parallel streams are held to.
void BM_ZlibLarge(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) bytes = Zlib(LargePhotoRows(), 9, Z_DEFAULT_STRATEGY);
  Report(state, bytes, true);
}
BENCHMARK(BM_ZlibLarge)->Unit(benchmark::kMillisecond);

}  // namespace

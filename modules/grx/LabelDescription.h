// A label described in JSON, and its rendering into the spool record stream.
//
//   {
//     "document": "Shipping label",              optional document name
//     "width_mm": 101.6, "height_mm": 50.8,      the label as it runs through the printer
//     "orientation": "portrait",                 or "landscape": the page is drawn turned, so
//                                                it is height_mm wide and width_mm tall
//     "copies": 1,                               1 to 9999, one page per copy
//     "items": [                                 drawn in order, later over earlier
//       { "kind": "image", "file": "logo.png",   PNG or BMP, relative to the description
//         "x_mm": 5, "y_mm": 5,                  top-left corner on the page
//         "width_mm": 30, "height_mm": 30,       optional: without both, one image pixel per
//                                                dot; with one, the other keeps the aspect
//         "render": "threshold", "threshold": 128 },   or "render": "dither" (ordered 8 x 8)
//       { "kind": "fill", "x_mm": 0, "y_mm": 45, "width_mm": 101.6, "height_mm": 3,
//         "color": "black" }                     or "white"
//     ]
//   }
//
// Lengths are millimetres; the label size is kept in 0.1 mm (the device mode's unit) and item
// positions in 0.01 mm. Unknown keys, unknown item kinds and values out of range are refused
// with a CGrxError that names the place. Items are drawn at the printer's resolution into 1-bit
// graphics bands; an item kind that prints through the printer itself (text, barcodes, lines)
// writes its own records after the bands of its page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/grx/BandRaster.h"
#include "modules/grx/GrayImage.h"
#include "modules/grx/RecordWriter.h"

namespace grx {

enum class EOrientation { Portrait, Landscape };

// How the renderer meets the printer: its resolution, the band height, and the device mode that
// STARTDOC carries (the caller's bytes, e.g. the driver's default device mode, or, when empty, a
// public-only DEVMODEW). The label's orientation, paper size and a copy count of 1 are written
// into that device mode; the copies are pages of the stream.
struct SRenderOptions {
  int nDpiX = 203;
  int nDpiY = 203;
  int nBandHeight = 64;
  std::vector<uint8_t> DevMode;
  std::u16string strDeviceName;  // dmDeviceName of the public-only device mode
};

// The page of one rendering in dots, and the conversion from 0.01 mm as the driver does it:
// (|v| x dpi + 1270) / 2540 with the sign of v.
class CPageGeometry {
 public:
  CPageGeometry(int widthDots, int heightDots, int dpiX, int dpiY)
      : m_nWidth(widthDots), m_nHeight(heightDots), m_nDpiX(dpiX), m_nDpiY(dpiY) {}
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  LONG XToDots(int64_t hundredthsMm) const { return ToDots(hundredthsMm, m_nDpiX); }
  LONG YToDots(int64_t hundredthsMm) const { return ToDots(hundredthsMm, m_nDpiY); }
  static LONG ToDots(int64_t hundredthsMm, int dpi);

 private:
  int m_nWidth;
  int m_nHeight;
  int m_nDpiX;
  int m_nDpiY;
};

// One item of a label. The raster part is drawn band by band; DrawBand sees each band once.
class CLabelItem {
 public:
  virtual ~CLabelItem() = default;
  virtual const char* GetKind() const = 0;
  virtual void DrawBand(CBandRaster& band, const CPageGeometry& page) const = 0;
  // Records of the items the printer draws itself; raster items write none.
  virtual void WritePageRecords(CRecordWriter& writer, const CPageGeometry& page) const {}
};

// A rectangle filled black or white.
class CFillItem : public CLabelItem {
 public:
  CFillItem(int32_t x, int32_t y, int32_t cx, int32_t cy, bool black)
      : m_x(x), m_y(y), m_cx(cx), m_cy(cy), m_bBlack(black) {}
  const char* GetKind() const override { return "fill"; }
  void DrawBand(CBandRaster& band, const CPageGeometry& page) const override;

 private:
  int32_t m_x, m_y, m_cx, m_cy;  // 0.01 mm
  bool m_bBlack;
};

enum class EImageRender { Threshold, Dither };

// A picture scaled into its rectangle (nearest pixel) and made 1-bit by a threshold or by an
// ordered 8 x 8 dither anchored at the page origin. Pixels at least half transparent leave the
// page as it is; the others are laid over white first.
class CImageItem : public CLabelItem {
 public:
  CImageItem(CGrayImage image, int32_t x, int32_t y, std::optional<int32_t> cx, std::optional<int32_t> cy,
             EImageRender render, int threshold)
      : m_image(std::move(image)), m_x(x), m_y(y), m_cx(cx), m_cy(cy), m_render(render), m_nThreshold(threshold) {}
  const char* GetKind() const override { return "image"; }
  void DrawBand(CBandRaster& band, const CPageGeometry& page) const override;
  // The item's rectangle on the page, in dots (right and bottom exclusive).
  RECT GetDotRect(const CPageGeometry& page) const;
  // Whether an opaque grey value prints black at page dot (x, y).
  bool IsBlackAt(uint8_t gray, int x, int y) const;

 private:
  CGrayImage m_image;
  int32_t m_x, m_y;                   // 0.01 mm
  std::optional<int32_t> m_cx, m_cy;  // 0.01 mm
  EImageRender m_render;
  int m_nThreshold;  // black below it
};

// Reads the bytes of an image item's "file".
using ImageLoader = std::function<std::vector<uint8_t>(const std::string& file)>;

class CLabelDescription {
 public:
  static constexpr int kMaxCopies = 9999;

  static CLabelDescription Parse(std::string_view json, const ImageLoader& loadImage);
  // Image files relative to baseDir (a Linux folder).
  static CLabelDescription Parse(std::string_view json, const std::string& baseDir);
  static CLabelDescription LoadFile(const std::string& path);

  int GetPaperWidth() const { return m_nPaperWidth; }    // 0.1 mm
  int GetPaperLength() const { return m_nPaperLength; }  // 0.1 mm
  EOrientation GetOrientation() const { return m_orientation; }
  int GetCopies() const { return m_nCopies; }
  const std::optional<std::u16string>& GetDocumentName() const { return m_name; }
  const std::vector<std::unique_ptr<CLabelItem>>& GetItems() const { return m_items; }

  // The page in dots at the options' resolution (landscape swaps the sides).
  CPageGeometry GetPageGeometry(const SRenderOptions& options) const;
  // The device mode that STARTDOC carries (see SRenderOptions).
  std::vector<uint8_t> BuildDevMode(const SRenderOptions& options) const;
  // STARTDOC; per copy STARTPAGE, the inked bands top to bottom, the items' own records,
  // ENDPAGE; then ENDDOC.
  void Render(CRecordWriter& writer, const SRenderOptions& options) const;
  std::vector<uint8_t> Render(const SRenderOptions& options) const;

 private:
  int m_nPaperWidth = 0;
  int m_nPaperLength = 0;
  EOrientation m_orientation = EOrientation::Portrait;
  int m_nCopies = 1;
  std::optional<std::u16string> m_name;
  std::vector<std::unique_ptr<CLabelItem>> m_items;
};

}  // namespace grx

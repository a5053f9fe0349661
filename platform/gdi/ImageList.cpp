// Image lists: equally sized images, each with a mask (1 = transparent) when the list has
// ILC_MASK, added from bitmap strips and drawn with or without their masks; and the loading of
// bitmap resources and BMP files that strips come from. A packed bitmap is checked part by part
// (header, colour table, bits) against its size before any pixel is read.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/base/ByteReader.h"
#include "platform/base/Handle.h"
#include "platform/base/LastError.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Paint.h"
#include "platform/gdi/Surface.h"
#include "platform/modules/Resources.h"
#include "platform/ui/CommonControls.h"

namespace {

// Turns bitmap bytes into lists of small images and paints those images on device contexts. Bytes
// from a resource or a file go through ReadPackedDib, which checks them and rebuilds the header,
// and BitmapOf, which draws them into a 32-bit bitmap. Cut then copies that bitmap into separate
// pixel and transparency arrays, so a list does not depend on the source bitmap afterwards.
// ImageList_DrawEx reads those arrays, and MakeStrips joins them into bitmaps again for callers
// that want handles. Cutting and drawing hold QvGdiMutex, since both touch surfaces.
constexpr int kMaxSide = 4096;

// Both arrays are indexed by y * cx + x, and ImageList_DrawEx relies on their full size, so code
// that builds an image must fill both, even for a list without ILC_MASK.
struct Image {
  std::vector<uint32_t> pixels;     // cx * cy, rows top-down
  std::vector<uint8_t> transparent;  // cx * cy, 1 where the mask leaves the background
};

// Lives in the kernel handle table, not the GDI one, so DeleteObject does not accept its handle.
// The destructor runs when the last shared pointer goes, which may be after ImageList_Destroy if a
// call is still using the list.
class ImageListObject : public QvKernelObject {
 public:
  const char* Kind() const override { return "image list"; }
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  int grow = 0;
  // CLR_NONE means no background colour: masked pixels then leave the destination as it was.
  COLORREF back = CLR_NONE;
  std::vector<Image> images;
  // The strips ImageList_GetImageInfo hands out: the list keeps them, the caller never frees them.
  HBITMAP imageStrip = nullptr;
  HBITMAP maskStrip = nullptr;
  bool Masked() const { return (flags & ILC_MASK) != 0; }
  ~ImageListObject() override {
    if (imageStrip) DeleteObject(imageStrip);
    if (maskStrip) DeleteObject(maskStrip);
  }
};

// The list's images side by side in one 32-bit bitmap, and (with ILC_MASK) their masks in a
// monochrome one: white where the background shows through.
void MakeStrips(ImageListObject& l) {
  // The strips are rebuilt from the current images on each call, so a handle from an earlier
  // ImageList_GetImageInfo must not be used after the next one.
  if (l.imageStrip) DeleteObject(l.imageStrip);
  if (l.maskStrip) DeleteObject(l.maskStrip);
  l.imageStrip = l.maskStrip = nullptr;
  const int width = l.cx * static_cast<int>(l.images.size());
  if (width <= 0 || l.cy <= 0) return;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(l.cy));
  // Rows of the monochrome bitmap are padded to 16-bit words: a width of 20 gives 35 / 16 = 2
  // words, or 4 bytes.
  const size_t stride = ((static_cast<size_t>(width) + 15) / 16) * 2;
  std::vector<BYTE> mask(stride * static_cast<size_t>(l.cy));
  for (size_t i = 0; i < l.images.size(); ++i)
    for (int y = 0; y < l.cy; ++y)
      for (int x = 0; x < l.cx; ++x) {
        const size_t from = static_cast<size_t>(y) * static_cast<size_t>(l.cx) + static_cast<size_t>(x);
        const size_t column = i * static_cast<size_t>(l.cx) + static_cast<size_t>(x);
        const Image& img = l.images[i];
        if (from < img.pixels.size()) pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + column] = img.pixels[from];
        // The leftmost pixel is the highest bit of its byte: column 10 sets 0x80 >> 2 = 0x20 in
        // byte 1.
        if (from < img.transparent.size() && img.transparent[from])
          mask[static_cast<size_t>(y) * stride + column / 8] |= static_cast<BYTE>(0x80 >> (column % 8));
      }
  l.imageStrip = CreateBitmap(width, l.cy, 1, 32, pixels.data());
  if (l.Masked()) l.maskStrip = CreateBitmap(width, l.cy, 1, 1, mask.data());
}

std::shared_ptr<ImageListObject> ListOf(HIMAGELIST list) {
  // A handle of another kind fails the cast and is treated like a closed one. The shared pointer
  // keeps the list alive for the rest of the caller's work.
  auto l = QvLookupHandleAs<ImageListObject>(reinterpret_cast<HANDLE>(list));
  if (!l) SetLastError(ERROR_INVALID_HANDLE);
  return l;
}

// The images a bitmap holds for the list, cut from its left edge; its mask bitmap (white =
// transparent) or a mask colour marks the transparent pixels.
std::vector<Image> Cut(const ImageListObject& l, HBITMAP bitmap, HBITMAP mask, const COLORREF* maskColour) {
  std::vector<Image> out;
  std::shared_ptr<QvSurface> s = QvBitmapSurface(bitmap);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return out;
  }
  std::shared_ptr<QvSurface> m = mask ? QvBitmapSurface(mask) : nullptr;
  // Only whole images count: a strip 50 wide with cx 16 gives 3, and its last 2 columns are
  // ignored. A strip narrower than cx gives none, which callers see as an empty result. The
  // division relies on ImageList_Create refusing a cx of 0.
  const int count = s->Width() / l.cx;
  for (int n = 0; n < count; ++n) {
    Image img;
    // Filled with opaque black first, because the row loop stops early when the bitmap is shorter
    // than cy and the remaining rows keep these values.
    img.pixels.assign(static_cast<size_t>(l.cx) * static_cast<size_t>(l.cy), 0);
    img.transparent.assign(img.pixels.size(), 0);
    for (int y = 0; y < l.cy && y < s->Height(); ++y)
      for (int x = 0; x < l.cx; ++x) {
        const int sx = n * l.cx + x;
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(l.cx) + static_cast<size_t>(x);
        // Drops the top byte, so only the three colour channels are stored and compared with the
        // mask colour.
        uint32_t p = s->Row(y)[sx] & 0x00FFFFFFu;
        bool clear = false;
        if (l.Masked()) {
          // A mask colour takes precedence over a mask bitmap. Pixels that lie beyond the mask
          // bitmap's edges stay opaque.
          if (maskColour) {
            clear = p == QvPixelOf(*maskColour);
          } else if (m && sx < m->Width() && y < m->Height()) {
            // Any colour other than black counts as transparent, not just white.
            clear = (m->Row(y)[sx] & 0x00FFFFFFu) != 0;
          }
        }
        if (clear && maskColour) p = 0;  // masked pixels are black in the image
        img.pixels[at] = p;
        img.transparent[at] = clear ? 1 : 0;
      }
    out.push_back(std::move(img));
  }
  return out;
}

// Shared by ImageList_Add and ImageList_AddMasked. Returns the index of the first image added, or
// -1 when nothing was: a strip of 2 added to a list of 3 returns 3.
int Append(HIMAGELIST list, HBITMAP bitmap, HBITMAP mask, const COLORREF* maskColour) {
  auto l = ListOf(list);
  if (!l) return -1;
  // Held across both the reading of the bitmaps and the growth of the list, so drawing cannot meet
  // a half-grown vector.
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::vector<Image> add = Cut(*l, bitmap, mask, maskColour);
  if (add.empty()) return -1;
  const int first = static_cast<int>(l->images.size());
  for (Image& i : add) l->images.push_back(std::move(i));
  return first;
}

// Mixes each channel on its own and cuts the result to a whole number: 255 with 0 at 25 percent
// gives 19125 / 100 = 191. The top byte of the result is 0.
uint32_t Blend(uint32_t a, uint32_t b, int percentB) {
  auto ch = [&](int shift) {
    const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    return static_cast<uint32_t>((x * (100 - percentB) + y * percentB) / 100) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// The packed bitmap's header, as an info header (a core header is widened), its colour table
// and where its bits begin; false when any part does not fit.
struct PackedDib {
  std::vector<uint8_t> info;  // BITMAPINFOHEADER and the colour table as RGBQUADs
  // Points into the caller's buffer, which must outlive the call to BitmapOf.
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;  // as stored: negative for a top-down bitmap
};

// The offset counts from the start of the header; 0 means that the bits follow the colour table
// directly. The output is written only after every check has passed, so a failure leaves it
// untouched.
bool ReadPackedDib(const uint8_t* data, size_t size, size_t bitsOffset, PackedDib& out) {
  QvByteReader r(data, size);
  uint32_t headerSize = 0;
  if (!r.U32(headerSize)) return false;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  std::vector<RGBQUAD> colours;
  size_t colourBytes = 0;
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    // Core header sizes are unsigned 16-bit values, so such a bitmap is always bottom-up.
    uint16_t w, ht, planes, bits;
    if (!r.U16(w) || !r.U16(ht) || !r.U16(planes) || !r.U16(bits)) return false;
    h.biWidth = w;
    h.biHeight = ht;
    h.biPlanes = planes;
    h.biBitCount = bits;
    h.biCompression = BI_RGB;
    // The core header has no count field, so the table is taken as full: 4 bits mean 16 entries of
    // three bytes, 48 in all.
    const size_t entries = bits <= 8 ? (size_t{1} << bits) : 0;
    colourBytes = entries * 3;
    for (size_t i = 0; i < entries; ++i) {
      uint8_t b, g, rr;
      if (!r.U8(b) || !r.U8(g) || !r.U8(rr)) return false;
      colours.push_back(RGBQUAD{b, g, rr, 0});
    }
  } else if (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= 124) {
    // Longer headers, up to 124 bytes, begin with the same fields as the 40-byte one, so one path
    // reads them all.
    uint32_t w, ht, comp, sizeImage, xp, yp, used, important;
    uint16_t planes, bits;
    if (!r.U32(w) || !r.U32(ht) || !r.U16(planes) || !r.U16(bits) || !r.U32(comp) || !r.U32(sizeImage) || !r.U32(xp) ||
        !r.U32(yp) || !r.U32(used) || !r.U32(important))
      return false;
    // Passes over the extra fields so that the reader stands at the colour table; the branch
    // condition keeps the difference from going below zero.
    if (!r.Skip(headerSize - sizeof(BITMAPINFOHEADER))) return false;
    h.biWidth = static_cast<LONG>(w);
    // The cast to a signed type brings back the negative height of a top-down bitmap.
    h.biHeight = static_cast<LONG>(ht);
    h.biPlanes = planes;
    h.biBitCount = bits;
    h.biCompression = comp;
    if (comp != BI_RGB) return false;  // compressed and bit-field bitmaps are not read
    // A count of 0 means a full table at 8 bits or fewer (16 entries for 4 bits) and no table
    // above that.
    size_t entries = used ? used : (bits <= 8 ? (size_t{1} << bits) : 0);
    if (bits <= 8 && entries > (size_t{1} << bits)) entries = size_t{1} << bits;
    // Matters above 8 bits, where the line before sets no bound and the count comes straight from
    // the data.
    if (entries > 256) return false;
    colourBytes = entries * 4;
    for (size_t i = 0; i < entries; ++i) {
      uint8_t b, g, rr, x;
      if (!r.U8(b) || !r.U8(g) || !r.U8(rr) || !r.U8(x)) return false;
      colours.push_back(RGBQUAD{b, g, rr, 0});
    }
  } else {
    return false;
  }
  const int bits = h.biBitCount;
  if (h.biPlanes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) return false;
  // Widened before the sign is changed, because the lowest 32-bit value has no positive
  // counterpart in 32 bits.
  const long long width = h.biWidth, height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  // Capping both sides at 4096 keeps the sizes below small: at 32 bits the largest bitmap needs
  // 4096 * 4 * 4096 bytes, 64 MiB, which fits a DWORD.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if (bits <= 8 && colours.empty()) return false;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, or
  // 32 bytes.
  const size_t stride = static_cast<size_t>((width * bits + 31) / 32 * 4);
  const size_t need = stride * static_cast<size_t>(height);
  const size_t start = bitsOffset ? bitsOffset : r.Position();
  // The bits may not begin inside the header or table. Testing start against size first keeps the
  // subtraction from wrapping round.
  if (start < r.Position() || start > size || size - start < need) return false;
  (void)colourBytes;
  // States the number of entries really stored, which may differ from the source after a core
  // header or a cut count.
  h.biClrUsed = static_cast<DWORD>(colours.size());
  h.biSizeImage = static_cast<DWORD>(need);
  // Room for at least one colour, because BITMAPINFO ends in a one-element table and BitmapOf
  // passes this buffer as one.
  out.info.resize(sizeof(BITMAPINFOHEADER) + std::max<size_t>(1, colours.size()) * sizeof(RGBQUAD));
  std::memcpy(out.info.data(), &h, sizeof h);
  if (!colours.empty()) std::memcpy(out.info.data() + sizeof h, colours.data(), colours.size() * sizeof(RGBQUAD));
  out.bits = data + start;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(h.biHeight);
  return true;
}

// Converts any accepted depth to 32 bits by letting StretchDIBits draw it at its own size. The new
// bitmap belongs to the caller.
HBITMAP BitmapOf(const PackedDib& dib) {
  const int h = dib.height < 0 ? -dib.height : dib.height;
  HBITMAP bitmap = CreateBitmap(dib.width, h, 1, 32, nullptr);
  if (!bitmap) return nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bitmap);
  StretchDIBits(mem, 0, 0, dib.width, h, 0, 0, dib.width, h, dib.bits, reinterpret_cast<const BITMAPINFO*>(dib.info.data()),
                DIB_RGB_COLORS, SRCCOPY);
  // Puts the former object back, so the bitmap is returned unselected and DeleteObject will accept
  // it.
  SelectObject(mem, old);
  DeleteDC(mem);
  return bitmap;
}

// Takes over the bitmap it is given: the caller must go on with the returned handle only, which is
// either the same bitmap or a scaled one that replaces it.
HBITMAP Stretched(HBITMAP bitmap, int cx, int cy) {
  BITMAP bm{};
  // A size of 0 in either direction keeps the bitmap as it is; the other side is not scaled in
  // proportion.
  if (!GetObjectW(bitmap, sizeof bm, &bm) || cx <= 0 || cy <= 0 || (cx == bm.bmWidth && cy == bm.bmHeight)) return bitmap;
  HBITMAP out = CreateBitmap(cx, cy, 1, 32, nullptr);
  if (!out) return bitmap;
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  HGDIOBJ a = SelectObject(from, bitmap), b = SelectObject(to, out);
  StretchBlt(to, 0, 0, cx, cy, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  // Both bitmaps leave their contexts before the old one is deleted, since DeleteObject refuses a
  // selected bitmap.
  SelectObject(from, a);
  SelectObject(to, b);
  DeleteDC(from);
  DeleteDC(to);
  DeleteObject(bitmap);
  return out;
}

}  // namespace

HBITMAP QvBitmapFromPackedDib(const void* data, size_t size) {
  PackedDib dib;
  if (!data || !ReadPackedDib(static_cast<const uint8_t*>(data), size, 0, dib)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return BitmapOf(dib);
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  HRSRC found = FindResourceW(instance, name, RT_BITMAP);
  if (!found) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HGLOBAL data = LoadResource(instance, found);
  const void* bytes = data ? LockResource(data) : nullptr;
  // A bitmap resource has no file header, so its data starts at the info header. When loading
  // failed, the null pointer is reported as ERROR_INVALID_DATA.
  return QvBitmapFromPackedDib(bytes, bytes ? SizeofResource(instance, found) : 0);
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type != IMAGE_BITMAP || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP bitmap = nullptr;
  if (flags & LR_LOADFROMFILE) {
    std::string path;
    for (const char16_t* p = name; *p; ++p) path.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QvByteReader r(file.data(), file.size());
    uint16_t magic = 0, reserved1 = 0, reserved2 = 0;
    uint32_t fileSize = 0, offBits = 0;
    PackedDib dib;
    // A file that could not be opened leaves the stream failed without being at its end.
    if (!in.good() && !in.eof()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    // The order matters: the five reads cover the 14 bytes of the file header, so the size
    // subtraction is reached only when it cannot wrap. The stored offset counts from the start of
    // the file, hence the second subtraction: 54 becomes 40.
    if (!r.U16(magic) || magic != QV_BITMAP_FILE_TYPE || !r.U32(fileSize) || !r.U16(reserved1) || !r.U16(reserved2) ||
        !r.U32(offBits) || offBits < sizeof(BITMAPFILEHEADER) ||
        !ReadPackedDib(file.data() + sizeof(BITMAPFILEHEADER), file.size() - sizeof(BITMAPFILEHEADER),
                       offBits - sizeof(BITMAPFILEHEADER), dib)) {
      SetLastError(file.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_DATA);
      return nullptr;
    }
    bitmap = BitmapOf(dib);
  } else {
    bitmap = LoadBitmapW(instance, name);
  }
  if (!bitmap) return nullptr;
  return Stretched(bitmap, cx, cy);
}

// A positive cx is needed later, when Cut divides by it. The list starts without images whatever
// the initial count says.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide || initial < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto l = std::make_shared<ImageListObject>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->grow = grow;
  return reinterpret_cast<HIMAGELIST>(QvMakeHandle(std::move(l)));
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  // The kind is checked first, because QvReleaseHandle is given a plain HANDLE and must not get
  // one of another object.
  if (!ListOf(list)) return FALSE;
  return QvReleaseHandle(reinterpret_cast<HANDLE>(list));
}

int ImageList_GetImageCount(HIMAGELIST list) {
  auto l = ListOf(list);
  return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
  auto l = ListOf(list);
  if (!l || count > 0x10000) return FALSE;
  Image blank;
  blank.pixels.assign(static_cast<size_t>(l->cx) * static_cast<size_t>(l->cy), 0);
  blank.transparent.assign(blank.pixels.size(), 0);
  // Shrinking drops images from the end; growing appends opaque black ones meant to be filled by
  // ImageList_Replace.
  l->images.resize(count, blank);
  return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) { return Append(list, image, mask, nullptr); }

// The colour has an effect only on a list with ILC_MASK; without it Cut marks nothing transparent
// and keeps the colours.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor) {
  return Append(list, image, nullptr, &maskColor);
}

BOOL ImageList_Replace(HIMAGELIST list, int i, HBITMAP image, HBITMAP mask) {
  auto l = ListOf(list);
  if (!l) return FALSE;
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  if (i < 0 || i >= static_cast<int>(l->images.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<Image> add = Cut(*l, image, mask, nullptr);
  if (add.empty()) return FALSE;
  // Only the first image of the strip is used, however wide it is; the other indices do not
  // change.
  l->images[static_cast<size_t>(i)] = std::move(add.front());
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int i) {
  auto l = ListOf(list);
  if (!l) return FALSE;
  if (i == -1) {
    l->images.clear();
    return TRUE;
  }
  if (i < 0 || i >= static_cast<int>(l->images.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Later images move down by one, so indices a caller kept beyond i now name the next image.
  l->images.erase(l->images.begin() + i);
  return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style) {
  auto l = ListOf(list);
  if (!l) return FALSE;
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  if (i < 0 || i >= static_cast<int>(l->images.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return FALSE;
  // Recorded before visibility is tested, so a draw that is fully clipped is recorded as well.
  QvRecord(*canvas.dc, "ImageList_Draw", QvArgText(i), QvArgText(x), QvArgText(y), QvArgText(style));
  const Image& img = l->images[static_cast<size_t>(i)];
  // The size crops from the top left and does not scale: with cx 16, a dx of 10 draws 10 columns,
  // while 40 or 0 draws all 16.
  const int w = dx > 0 ? std::min(dx, l->cx) : l->cx;
  const int h = dy > 0 ? std::min(dy, l->cy) : l->cy;
  const COLORREF back = background == CLR_DEFAULT ? l->back : background;
  // CLR_NONE has the same effect as ILD_TRANSPARENT, whether it was passed in or came from the
  // list.
  const bool keepBackground = (style & ILD_TRANSPARENT) || back == CLR_NONE;
  // The stronger blend wins when both styles are set.
  const int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
  const uint32_t blendWith = QvPixelOf(foreground == CLR_DEFAULT || foreground == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : foreground);
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      // The canvas offsets turn the caller's point into surface coordinates, which the visibility
      // test and the pixel writes both use.
      const int sx = x + xx + canvas.ox, sy = y + yy + canvas.oy;
      if (!canvas.Visible(sx, sy)) continue;
      const size_t at = static_cast<size_t>(yy) * static_cast<size_t>(l->cx) + static_cast<size_t>(xx);
      const bool clear = l->Masked() && img.transparent[at];
      // Handled ahead of the colours, so background and blending do not affect it. On a list
      // without ILC_MASK the result is solid black.
      if (style & ILD_MASK) {
        // The mask itself: black where the image covers, white where it lets the background through.
        canvas.surface->SetPixelValue(sx, sy, clear ? 0x00FFFFFFu : 0);
        continue;
      }
      // Masked pixels get the plain background colour; blending applies to image pixels only.
      if (clear) {
        if (!keepBackground) canvas.surface->SetPixelValue(sx, sy, QvPixelOf(back));
        continue;
      }
      const uint32_t p = img.pixels[at];
      canvas.surface->SetPixelValue(sx, sy, blend ? Blend(p, blendWith, blend) : p);
    }
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int i, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(list, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  auto l = ListOf(list);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST list, int i, IMAGEINFO* info) {
  auto l = ListOf(list);
  if (!l || !info || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  *info = IMAGEINFO{};
  MakeStrips(*l);
  info->hbmImage = l->imageStrip;
  info->hbmMask = l->maskStrip;
  // The rectangle finds the image inside the strip: with cx 16, image 2 spans columns 32 to 48,
  // the right edge excluded.
  info->rcImage = RECT{i * l->cx, 0, (i + 1) * l->cx, l->cy};
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
  auto l = ListOf(list);
  // CLR_NONE is also a valid old colour, so the return value alone does not show a failure.
  if (!l) return CLR_NONE;
  const COLORREF old = l->back;
  l->back = color;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) {
  auto l = ListOf(list);
  return l ? l->back : CLR_NONE;
}

HIMAGELIST ImageList_LoadImageW(HINSTANCE instance, LPCWSTR bitmap, int cx, int grow, COLORREF maskColor, UINT type,
                                UINT flags) {
  if (type != IMAGE_BITMAP || cx <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Zero sizes keep the strip unscaled, as its width decides how many images it holds.
  auto image = static_cast<HBITMAP>(LoadImageW(instance, bitmap, type, 0, 0, flags & LR_LOADFROMFILE));
  if (!image) return nullptr;
  BITMAP bm{};
  GetObjectW(image, sizeof bm, &bm);
  // A strip narrower than one image holds none: it is refused rather than made an empty list.
  if (bm.bmWidth < cx) {
    DeleteObject(image);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  COLORREF mask = maskColor;
  if (mask == CLR_DEFAULT) {
    std::shared_ptr<QvSurface> s = QvBitmapSurface(image);
    // CLR_DEFAULT takes the top left pixel of the strip as the transparent colour for all images.
    mask = s ? s->Get(0, 0) : CLR_NONE;
  }
  const int count = bm.bmWidth / cx;
  // The height of the strip becomes the height of each image, and a mask is kept only when there
  // is a colour to make it from.
  HIMAGELIST list = ImageList_Create(cx, bm.bmHeight, ILC_COLOR32 | (mask != CLR_NONE ? ILC_MASK : 0), count, grow);
  if (list) {
    if (mask != CLR_NONE) {
      ImageList_AddMasked(list, image, mask);
    } else {
      ImageList_Add(list, image, nullptr);
    }
  }
  // The list holds its own copies of the pixels, so the strip is deleted whether or not a list was
  // made.
  DeleteObject(image);
  return list;
}

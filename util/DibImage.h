// CDibImage: one device-independent bitmap in a single movable global memory block laid out
// exactly like a BMP file: the 14-byte file header, the 40-byte info header, the colour table
// (one RGBQUAD per entry), then the pixel rows, bottom row first, each padded to a multiple of
// 4 bytes. The page raster, the bitmap bands, the halftoning target and the pictures of the
// user interface are such images.
//
// Row numbers count stored rows (row 0 is the bottom line of the picture), columns from the
// left. The accessors and pixel operations do no checks: the image must not be empty and rows
// and columns must lie inside it. The pixel rows start 54 + 4 x colour count bytes into the
// block, so they are 2-aligned only: read words from them with memcpy. The info header sits 2
// bytes past a 4-byte boundary too: read its fields by value and bind no reference to them
// (EXPECT_EQ, std::min and the like take references).
#pragma once

#include <memory>

#include "platform/Win.h"
#include "platform/base/GlobalMemory.h"
#include "platform/gdi/Bitmap.h"

class CDibImage {
 public:
  CDibImage();
  ~CDibImage();
  CDibImage(const CDibImage&) = delete;
  CDibImage& operator=(const CDibImage&) = delete;

  // Frees the block and the row table; the image is empty afterwards.
  void Free();
  // A new image of that size (0 allowed), bit count (1 to 32) and colour count; pixels and
  // colour table are not set. A colour count of 0 takes 2, 16 or 256 for 1, 4 or 8 bits, for
  // which the block then has no room: that fails. FALSE (image empty) on failure.
  BOOL Create(int width, int height, int bitCount, int colorCount);
  // Create with the header's size and bit count and its colours used (when 0: 2, 16 or 256 for
  // 1, 4 or 8 bits, else 0).
  BOOL CreateFromHeader(const BITMAPINFOHEADER& header);
  // Replaces the image with the file's content from the current position to its end, with or
  // without a leading file header; a 12-byte core header is widened to an info header. Refused
  // (FALSE, image empty): a short file, a wrong type, compression, a size that is not positive,
  // a bit count other than 1, 4, 8, 16, 24 or 32, and a colour table or rows that the bytes do
  // not hold. The file header's rows offset is not consulted: rows follow the colour table.
  BOOL Read(CFile& file, BOOL withFileHeader);
  // Opens the file read-only (binary) and reads it; FALSE when it cannot be opened.
  BOOL ReadFile(LPCWSTR path, BOOL withFileHeader);
  // Writes the whole block, file header included; FALSE for an empty image or a failed write.
  BOOL Write(CFile& file) const;
  // Creates or truncates the file and writes the image; FALSE when it cannot be created.
  BOOL WriteFile(LPCWSTR path) const;

  // Entry 0 black, every other entry white; FALSE when the table is empty.
  BOOL SetBlackWhitePalette();
  // Entry i the grey MulDiv(i, 255, count - 1); FALSE when the table is empty.
  BOOL SetGreyPalette();
  // A logical palette of the colour table (the caller deletes it); null when the table is empty.
  HPALETTE CreatePalette() const;
  // Copies colour-count entries, or height x stride bytes, in.
  void SetColors(const RGBQUAD* colors);
  void SetBits(const void* bits);
  // Replaces this image with a copy of the other (empty when the other is; FALSE, empty, when
  // the copy cannot be created).
  BOOL Copy(const CDibImage& other);
  // Stretches the whole image onto the destination rectangle; FALSE for an empty image or a
  // refused drawing.
  BOOL Draw(HDC dc, POINT at, SIZE size) const;

  // A palette index for 1, 4 and 8 bits, a COLORREF 0x00BBGGRR for 24 bits, 0 for others.
  DWORD GetPixel(int row, int column) const;
  void SetPixel(int row, int column, DWORD value);
  // The pixel's colour: its colour-table entry (0 for an index past the table), or the 24-bit
  // colour; 0 for other bit counts.
  COLORREF GetPixelColor(int row, int column) const;
  // Every pixel the value (for 1, 4 and 8 bits every byte, row padding included).
  void Fill(DWORD value);
  void FlipVertical();
  // This image becomes the source turned by code & 3 quarter turns: source row i, column j goes
  // to row j, column h - 1 - i for 1; row h - 1 - i, column w - 1 - j for 2; row w - 1 - j,
  // column i for 3 (w, h the source's size).
  BOOL RotateQuadrant(const CDibImage& source, int code);
  // This image becomes the source turned by the angle, inside the turned bounding rectangle,
  // sampled along the turned edges by the line DDA; pixels outside the turned picture are 0.
  BOOL RotateAngle(const CDibImage& source, double degrees);

  static BOOL IsClipboardDibAvailable();
  // Replaces the image with the clipboard's CF_DIB data; FALSE when the clipboard cannot be
  // opened, holds none, or holds a header that is refused as Read refuses it (compression, a
  // size that is not positive, an unknown bit count) or fewer bytes than its image needs.
  BOOL PasteFromClipboard(HWND owner);
  // Puts the block without its file header on the clipboard as CF_DIB; FALSE for an empty
  // image, a clipboard that cannot be opened, or one that refuses the data.
  BOOL CopyToClipboard(HWND owner) const;

  BYTE* GetBits() const { return m_pBits; }
  BITMAPINFOHEADER* GetInfoHeader() const { return m_pInfoHeader; }
  // The info header and colour table as one BITMAPINFO (40 + 4 x colour count bytes).
  BITMAPINFO* GetInfo() const { return reinterpret_cast<BITMAPINFO*>(m_pInfoHeader); }
  int GetWidthBytes() const { return m_nStride; }
  int GetWidth() const { return m_pInfoHeader->biWidth; }
  int GetHeight() const { return m_pInfoHeader->biHeight; }
  WORD GetBitCount() const { return m_pInfoHeader->biBitCount; }
  SIZE GetSize() const { return SIZE{GetWidth(), GetHeight()}; }
  RGBQUAD* GetColor(int n) const { return m_pColors + n; }
  int GetColorCount() const { return m_nColorCount; }
  BYTE* GetRow(int n) const { return m_pRows[n]; }
  BYTE* GetScanLine(int n) const { return m_pRows[n]; }
  BOOL IsEmpty() const { return m_pBlock == nullptr; }
  // The whole block (file header first) and its size in bytes.
  BYTE* GetBlock() const { return m_pBlock; }
  int GetBlockSize() const { return m_nBlockSize; }

 private:
  // Allocates and locks a block of that size (the image must be empty).
  BOOL AllocBlock(size_t bytes);
  // Points the fields into the block, checks that the block holds the headers, the colour
  // table and every row, writes both headers and builds the row table.
  BOOL CompleteHeaders();
  void WriteHeaders();
  BOOL ReadBlock(CFile& file, BOOL withFileHeader);
  BOOL WidenCoreHeader();

  BYTE* m_pBlock = nullptr;
  int m_nBlockSize = 0;
  BITMAPFILEHEADER* m_pFileHeader = nullptr;
  BITMAPINFOHEADER* m_pInfoHeader = nullptr;
  RGBQUAD* m_pColors = nullptr;
  int m_nColorCount = 0;
  BYTE* m_pBits = nullptr;
  int m_nStride = 0;
  std::unique_ptr<BYTE*[]> m_pRows;
  HGLOBAL m_hBlock = nullptr;
};

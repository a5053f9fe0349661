// The framework's drawing wrappers: CGdiObject and its pens, brushes, fonts, bitmaps and
// regions, and CDC with the paint and client contexts of a window. Each wrapper owns the handle
// it created (deleted with the object) unless it was attached; FromHandle answers a temporary
// wrapper for a handle no wrapper owns, which lives until DeleteTempMap (the framework's idle
// time).
#pragma once

#include "platform/framework/Geometry.h"
#include "platform/framework/Object.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/WindowDC.h"
#include "platform/text/String.h"
#include "platform/types/WinTypes.h"

// Wraps GDI handles in C++ objects, so that a drawing resource is released with its wrapper and
// drawing calls become methods of a context. The creating methods pass a fresh handle to Attach,
// which takes ownership of it. A context selects such an object and answers the previous one as a
// wrapper, which the caller selects back before the new object is destroyed, because GDI objects
// should not be deleted while selected. A temporary wrapper from FromHandle is borrowed and must
// not be kept past the next DeleteTempMap on its thread.
class CWnd;

// Holds at most one GDI object, with a null handle when there is none. Destruction deletes the
// object unless it is marked as stock.
class CGdiObject : public CObject {
 public:
  DECLARE_DYNAMIC(CGdiObject)
  CGdiObject() = default;
  ~CGdiObject() override;
  // A copy would leave two wrappers deleting one handle, while the map can name only one of them.
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  // Writing here directly bypasses the map and the release of the old object, yet the destructor
  // still deletes what it finds. FromHandle and DeleteTempMap do so for temporaries; elsewhere use
  // Attach and Detach.
  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  // Takes ownership and deletes the object held before. A null handle answers FALSE and leaves the
  // old object in place.
  BOOL Attach(HGDIOBJ object);
  // Hands the handle to the caller, who becomes responsible for deleting it; the wrapper is left
  // empty. Answers null if nothing was held.
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int size, LPVOID buffer) const { return ::GetObjectW(m_hObject, size, buffer); }
  [[nodiscard]] BOOL CreateStockObject(int index);
  // The wrapper of a handle: the one that owns it, or a temporary one.
  static CGdiObject* FromHandle(HGDIOBJ object);
  // Clears the temporary contexts as well as the objects, for the calling thread only. Pointers to
  // those temporaries dangle afterwards, so keep the handle instead and call FromHandle again.
  static void DeleteTempMap();
};

class CPen : public CGdiObject {
 public:
  DECLARE_DYNAMIC(CPen)
  CPen() = default;
  // A constructor cannot answer: a pen that cannot be made leaves the object without a handle
  // (GetSafeHandle null), which its user checks.
  CPen(int style, int width, COLORREF color) { (void)CreatePen(style, width, color); }
  // The new pen is made before Attach deletes the old one, so a failure keeps the old pen. The
  // creating methods of the other object classes work in the same order.
  [[nodiscard]] BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
  [[nodiscard]] BOOL CreatePenIndirect(const LOGPEN* pen) { return Attach(::CreatePenIndirect(pen)); }
  int GetLogPen(LOGPEN* pen) const { return GetObject(sizeof(LOGPEN), pen); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  static CPen* FromHandle(HPEN pen) { return static_cast<CPen*>(CGdiObject::FromHandle(pen)); }
};

class CBrush : public CGdiObject {
 public:
  DECLARE_DYNAMIC(CBrush)
  CBrush() = default;
  // As the pen's: a brush that cannot be made leaves the object without a handle.
  explicit CBrush(COLORREF color) { (void)CreateSolidBrush(color); }
  CBrush(int hatch, COLORREF color) { (void)CreateHatchBrush(hatch, color); }
  [[nodiscard]] BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  [[nodiscard]] BOOL CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
  [[nodiscard]] BOOL CreatePatternBrush(class CBitmap* bitmap);
  [[nodiscard]] BOOL CreateBrushIndirect(const LOGBRUSH* brush) { return Attach(::CreateBrushIndirect(brush)); }
  // The system colour brushes are shared: the wrapper holds one without owning it.
  [[nodiscard]] BOOL CreateSysColorBrush(int index);
  int GetLogBrush(LOGBRUSH* brush) const { return GetObject(sizeof(LOGBRUSH), brush); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  static CBrush* FromHandle(HBRUSH brush) { return static_cast<CBrush*>(CGdiObject::FromHandle(brush)); }
};

class CFont : public CGdiObject {
 public:
  DECLARE_DYNAMIC(CFont)
  [[nodiscard]] BOOL CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }
  [[nodiscard]] BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCWSTR face) {
    return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, face));
  }
  // A font of that size in tenths of a point on the context (the screen when null).
  [[nodiscard]] BOOL CreatePointFont(int pointSize, LPCWSTR face, class CDC* dc = nullptr);
  int GetLogFont(LOGFONTW* font) const { return GetObject(sizeof(LOGFONTW), font); }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  static CFont* FromHandle(HFONT font) { return static_cast<CFont*>(CGdiObject::FromHandle(font)); }
};

class CBitmap : public CGdiObject {
 public:
  DECLARE_DYNAMIC(CBitmap)
  [[nodiscard]] BOOL CreateBitmap(int width, int height, UINT planes, UINT bits, const void* data) {
    return Attach(::CreateBitmap(width, height, planes, bits, data));
  }
  [[nodiscard]] BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  static CBitmap* FromHandle(HBITMAP bitmap) { return static_cast<CBitmap*>(CGdiObject::FromHandle(bitmap)); }
};

class CRgn : public CGdiObject {
 public:
  DECLARE_DYNAMIC(CRgn)
  [[nodiscard]] BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
  [[nodiscard]] BOOL CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
  // This region is the destination and must already hold a handle, for example from
  // CreateRectRgn(0, 0, 0, 0); its old shape is overwritten. b may be null, which suits RGN_COPY,
  // but a may not.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(a->GetSafeHandle()),
                        static_cast<HRGN>(b ? b->GetSafeHandle() : nullptr), mode);
  }
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

// A device context whose ownership is recorded apart from the handle: an owned context is deleted
// on destruction, while a borrowed one is just forgotten.
class CDC : public CObject {
 public:
  DECLARE_DYNAMIC(CDC)
  CDC() = default;
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  BOOL Attach(HDC dc);
  HDC Detach();
  // Answers the attached wrapper if there is one, otherwise a temporary for this thread that does
  // not own the context. Null answers null.
  static CDC* FromHandle(HDC dc);
  static void DeleteTempMap();
  // Makes a memory context, which the wrapper then owns. With a null dc it is compatible with the
  // screen.
  [[nodiscard]] BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }
  BOOL DeleteDC();

  // Selection: the previous object of the kind as a wrapper (temporary when none owns it).
  CPen* SelectObject(CPen* pen) { return static_cast<CPen*>(Select(pen)); }
  CBrush* SelectObject(CBrush* brush) { return static_cast<CBrush*>(Select(brush)); }
  CFont* SelectObject(CFont* font) { return static_cast<CFont*>(Select(font)); }
  CBitmap* SelectObject(CBitmap* bitmap) { return static_cast<CBitmap*>(Select(bitmap)); }
  // Selecting a region sets the clipping area and answers a code for the kind of region, not the
  // previous region, so there is nothing to select back. The pointer must not be null here,
  // whereas SelectClipRgn accepts null.
  int SelectObject(CRgn* region) { return ::SelectClipRgn(m_hDC, static_cast<HRGN>(region->GetSafeHandle())); }
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  CGdiObject* SelectStockObject(int index);
  CFont* GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }

  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
  int SaveDC() { return ::SaveDC(m_hDC); }
  // A positive level is a value that SaveDC returned; a negative one counts back, so -1 undoes the
  // latest SaveDC.
  BOOL RestoreDC(int level) { return ::RestoreDC(m_hDC, level); }
  CPoint SetViewportOrg(int x, int y);
  CPoint SetWindowOrg(int x, int y);
  CPoint OffsetViewportOrg(int dx, int dy);
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
  int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
  int ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
  int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(region->GetSafeHandle()) : nullptr); }
  int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  // Draws up to but not including the end point, then makes it the current position: with a
  // one-pixel pen, MoveTo(0, 0) and LineTo(5, 0) colour pixels 0 to 4.
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
  BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  BOOL RoundRect(LPCRECT r, POINT corner) { return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, corner.x, corner.y); }
  // The brush must not be null. The right and bottom edges are left out: {0, 0, 10, 5} fills
  // columns 0 to 9 and rows 0 to 4.
  void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, static_cast<HBRUSH>(brush->GetSafeHandle())); }
  // Fills with one colour through the background colour, which it leaves as it was.
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, static_cast<HBRUSH>(brush->GetSafeHandle())); }
  void InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
  // A one-pixel frame: top and left in one colour, bottom and right in the other.
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  // The rectangle is writable because BF_ADJUST shrinks it to the area inside the edge.
  BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
  BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, rect, type, state); }
  // Drawn by XOR, so a second call with the same rectangle removes it.
  void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
  // src may be null for raster operations that read no source, such as PATCOPY.
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
  }
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
  }

  BOOL TextOut(int x, int y, LPCWSTR text, int count) { return ::TextOutW(m_hDC, x, y, text, count); }
  BOOL TextOut(int x, int y, const CStringW& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT count, const INT* dx) {
    return ::ExtTextOutW(m_hDC, x, y, options, rect, text, count, dx);
  }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CStringW& text, const INT* dx) {
    return ExtTextOut(x, y, options, rect, text.GetString(), static_cast<UINT>(text.GetLength()), dx);
  }
  // With DT_CALCRECT nothing is drawn and rect is resized to fit the text. A count of -1 means the
  // text is null-terminated.
  int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format) { return ::DrawTextW(m_hDC, text, count, rect, format); }
  int DrawText(const CStringW& text, LPRECT rect, UINT format) {
    return DrawText(text.GetString(), text.GetLength(), rect, format);
  }
  CSize GetTextExtent(LPCWSTR text, int count) const;
  CSize GetTextExtent(const CStringW& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }
  BOOL GetTextMetrics(LPTEXTMETRICW metrics) const { return ::GetTextMetricsW(m_hDC, metrics); }

 protected:
  // GDI replaces an object with one of the same kind, which is why the SelectObject overloads can
  // downcast the result. Answers null when object is null, with nothing selected, or when the
  // selection fails.
  CGdiObject* Select(CGdiObject* object);
  // Set by Attach and cleared by Detach. The paint and client contexts clear it after attaching,
  // because they give the handle back by another call.
  bool owned_ = false;  // the context is deleted with the wrapper
};

// The context of one WM_PAINT: BeginPaint on construction, EndPaint on destruction.
class CPaintDC : public CDC {
 public:
  DECLARE_DYNAMIC(CPaintDC)
  explicit CPaintDC(HWND window);
  // The framework window's own paint context (a null window gives no context).
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;
  // Filled by BeginPaint and handed to EndPaint by the destructor, so callers may read it, for
  // instance rcPaint for the area to repaint, but should leave it unchanged.
  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd;
};

// A window's client-area context for the wrapper's lifetime.
class CClientDC : public CDC {
 public:
  DECLARE_DYNAMIC(CClientDC)
  explicit CClientDC(HWND window);
  explicit CClientDC(CWnd* window);
  // Runs before CDC's destructor and empties the wrapper, so the base class finds no handle to
  // delete.
  ~CClientDC() override;

 protected:
  // Kept because ReleaseDC needs the same window that GetDC was given; null stands for the screen.
  HWND m_hWnd;
};

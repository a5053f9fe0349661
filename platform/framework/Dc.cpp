// The drawing wrappers: handle ownership, the handle maps, and the CDC operations that are more
// than a call.
#include "platform/framework/Dc.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/base/Math.h"
#include "platform/framework/Wnd.h"

// Ties GDI handles to wrapper objects and carries out the drawing steps that take several GDI
// calls. Attach enters a wrapper in a process-wide map under one mutex; FromHandle looks there
// first and otherwise makes a temporary wrapper in a map of the calling thread. The deleting
// methods go through Detach, so a handle has left the map before it is released. Temporaries must
// have their handles cleared before they are destroyed, since an object wrapper's destructor
// deletes what it holds.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)

namespace {

// The permanent maps: a handle to the wrapper that holds it.
std::mutex& MapLock() {
  // Allocated and never freed, as are the two maps below, so that wrappers destroyed during static
  // destruction can still take the lock and remove their entries.
  static auto* m = new std::mutex;
  return *m;
}
std::map<HGDIOBJ, CGdiObject*>& Objects() {
  static auto* m = new std::map<HGDIOBJ, CGdiObject*>;
  return *m;
}
std::map<HDC, CDC*>& Contexts() {
  static auto* m = new std::map<HDC, CDC*>;
  return *m;
}
// The temporary wrappers of this thread.
thread_local std::map<HGDIOBJ, std::unique_ptr<CGdiObject>> tempObjects;
thread_local std::map<HDC, std::unique_ptr<CDC>> tempContexts;

// Handles the wrapper holds without owning: stock objects and system colour brushes.
bool Shared(HGDIOBJ object) {
  std::shared_ptr<QvGdiObject> o = QvLookupGdiObject(object);
  return o && o->bStock;
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object) return FALSE;
  // Must come before the lock is taken: it reaches Detach, which locks the same non-recursive
  // mutex.
  DeleteObject();
  m_hObject = object;
  std::lock_guard<std::mutex> g(MapLock());
  Objects()[object] = this;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h) {
    std::lock_guard<std::mutex> g(MapLock());
    auto it = Objects().find(h);
    // Erased only if the entry names this wrapper: a temporary is not in the map, and a later
    // Attach of the same handle may have put another wrapper there.
    if (it != Objects().end() && it->second == this) Objects().erase(it);
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  HGDIOBJ h = Detach();
  if (!h) return FALSE;
  // A shared object is only let go of, which still counts as success; the wrapper is empty in
  // either case.
  return Shared(h) ? TRUE : ::DeleteObject(h);
}

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) {
  if (!object) return nullptr;
  {
    std::lock_guard<std::mutex> g(MapLock());
    auto it = Objects().find(object);
    if (it != Objects().end()) return it->second;
  }
  // The lock is already released, as this map belongs to the thread. A second call for the handle
  // returns the same wrapper until DeleteTempMap.
  auto& slot = tempObjects[object];
  if (!slot) {
    // The wrapper's class follows the handle's kind because the typed FromHandle methods downcast
    // the result without a check.
    switch (GetObjectType(object)) {
      case OBJ_PEN:
        slot = std::make_unique<CPen>();
        break;
      case OBJ_BRUSH:
        slot = std::make_unique<CBrush>();
        break;
      case OBJ_FONT:
        slot = std::make_unique<CFont>();
        break;
      case OBJ_BITMAP:
        slot = std::make_unique<CBitmap>();
        break;
      case OBJ_REGION:
        slot = std::make_unique<CRgn>();
        break;
      default:
        slot = std::make_unique<CGdiObject>();
        break;
    }
    slot->m_hObject = object;  // not in the permanent map, and never deleted by the wrapper
  }
  return slot.get();
}

void CGdiObject::DeleteTempMap() {
  // Without this the destructors would pass borrowed handles to DeleteObject.
  for (auto& [h, o] : tempObjects) o->m_hObject = nullptr;
  tempObjects.clear();
  for (auto& [h, dc] : tempContexts) dc->m_hDC = nullptr;
  tempContexts.clear();
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  return bitmap ? Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->m_hObject))) : FALSE;
}

BOOL CBrush::CreateSysColorBrush(int index) { return Attach(::GetSysColorBrush(index)); }

BOOL CFont::CreatePointFont(int pointSize, LPCWSTR face, CDC* dc) {
  LOGFONTW lf{};
  HDC measure = dc ? dc->m_hDC : ::GetDC(nullptr);
  // A point is 1/72 inch and the size is in tenths, hence 720: a size of 90 at 96 pixels per inch
  // gives 90 * 96 / 720 = 12, stored as -12. The minus sign asks for character height rather than
  // cell height.
  lf.lfHeight = -MulDiv(pointSize, ::GetDeviceCaps(measure, LOGPIXELSY), 720);
  if (!dc) ::ReleaseDC(nullptr, measure);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (face) lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return dc ? Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height)) : FALSE;
}

CDC::~CDC() {
  if (owned_) {
    DeleteDC();
  } else {
    Detach();
  }
}

BOOL CDC::Attach(HDC dc) {
  if (!dc) return FALSE;
  m_hDC = dc;
  owned_ = true;
  std::lock_guard<std::mutex> g(MapLock());
  Contexts()[dc] = this;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  if (h) {
    std::lock_guard<std::mutex> g(MapLock());
    auto it = Contexts().find(h);
    if (it != Contexts().end() && it->second == this) Contexts().erase(it);
  }
  m_hDC = nullptr;
  owned_ = false;
  return h;
}

BOOL CDC::DeleteDC() {
  HDC h = Detach();
  return h ? ::DeleteDC(h) : FALSE;
}

CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  {
    std::lock_guard<std::mutex> g(MapLock());
    auto it = Contexts().find(dc);
    if (it != Contexts().end()) return it->second;
  }
  auto& slot = tempContexts[dc];
  if (!slot) {
    slot = std::make_unique<CDC>();
    slot->m_hDC = dc;  // not owned: the handle stays when the temporary goes
  }
  return slot.get();
}

void CDC::DeleteTempMap() { CGdiObject::DeleteTempMap(); }

CGdiObject* CDC::Select(CGdiObject* object) {
  if (!object) return nullptr;
  return CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject));
}

CGdiObject* CDC::SelectStockObject(int index) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index))); }

CPoint CDC::SetViewportOrg(int x, int y) {
  POINT p{};
  ::SetViewportOrgEx(m_hDC, x, y, &p);
  return p;
}

CPoint CDC::SetWindowOrg(int x, int y) {
  POINT p{};
  ::SetWindowOrgEx(m_hDC, x, y, &p);
  return p;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  POINT p{};
  ::OffsetViewportOrgEx(m_hDC, dx, dy, &p);
  return p;
}

CPoint CDC::MoveTo(int x, int y) {
  POINT p{};
  ::MoveToEx(m_hDC, x, y, &p);
  return p;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  // With ETO_OPAQUE and no characters, the text call paints just the rectangle in the background
  // colour, so no brush has to be made.
  const COLORREF old = ::SetBkColor(m_hDC, color);
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  const RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  // For a 10 by 5 frame at (0, 0) the top line covers columns 0 to 8 and the left line rows 0 to
  // 3; the right line is column 9 and the bottom line row 4, both at full length. The top-right
  // and bottom-left corners therefore take the bottomRight colour.
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCWSTR text, int count) const {
  SIZE s{};
  ::GetTextExtentPoint32W(m_hDC, text, count, &s);
  return s;
}

CPaintDC::CPaintDC(HWND window) : m_hWnd(window) {
  HDC dc = ::BeginPaint(window, &m_ps);
  if (dc) {
    CDC::Attach(dc);
    owned_ = false;  // EndPaint releases it
  }
}

CPaintDC::CPaintDC(CWnd* window) : CPaintDC(window ? window->GetSafeHwnd() : HWND{}) {}

CPaintDC::~CPaintDC() {
  if (m_hDC) {
    // Takes the wrapper out of the map while the handle is still valid; once EndPaint has run, the
    // same handle value may be given out again.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
  }
}

CClientDC::CClientDC(HWND window) : m_hWnd(window) {
  HDC dc = ::GetDC(window);
  if (dc) {
    CDC::Attach(dc);
    owned_ = false;  // ReleaseDC releases it
  }
}

// A null window passes on a null handle, for which GetDC answers the context of the whole screen.
CClientDC::CClientDC(CWnd* window) : CClientDC(window ? window->GetSafeHwnd() : HWND{}) {}

CClientDC::~CClientDC() {
  if (HDC dc = Detach()) ::ReleaseDC(m_hWnd, dc);
}

// Pictures kept in printer memory and text fields. A picture's first drawing is captured from
// the page bitmap between BEGINPICTURE and ENDPICTURE, sent to the printer and recorded in the
// printer's picture list; a later request that a stored picture serves suppresses the drawing
// and recalls the stored picture. A text field is placed in its rectangle with an alignment in
// the best device font, or handed to the device as a variable field.
#include <algorithm>
#include <climits>
#include <cstring>

#include "driver/Dev.h"
#include "spool/BarcodeRec.h"
#include "spool/MarkedDeletions.h"
#include "spool/TextData.h"
#include "spool/TextMath.h"
#include "util/Orientation.h"

namespace {

using textmath::Sub;

constexpr int kAxisX = 1;
constexpr int kAxisY = 0;

int AddSat(int a, int b) { return SaturateInt(int64_t{a} + b); }

// The request in page dots: position from the escape's origin, size, angle to its quadrant.
SPictureRecord ConvertRequest(CDev& dev, const SPictureRecord& record) {
  SPictureRecord r = record;
  r.x = AddSat(dev.MmToDots(record.x, kAxisX), dev.EscapeOrigin.x);
  r.y = AddSat(dev.MmToDots(record.y, kAxisY), dev.EscapeOrigin.y);
  r.nWidth = dev.MmToDots(record.nWidth, kAxisX);
  r.nHeight = dev.MmToDots(record.nHeight, kAxisY);
  r.nAngle = RoundAngleToQuadrant(record.nAngle);
  return r;
}

// The rotation asked for, relative to the printer: 0 to 3599.
int RequestRotation(const CDev& dev, const SPictureRecord& request) {
  const int r = static_cast<int>((int64_t{dev.nPageRotation} * 900 + request.nAngle) % 3600);
  return r < 0 ? r + 3600 : r;
}

int PictureSlots(const CDev& dev) { return dev.pModel ? dev.pModel->nPictureSlots : 0; }

// A picture escape's 0 that is its answer: the picture is drawn as the application drew it.
int Declined(CDev& dev) {
  dev.bEscapeDeclined = 1;
  return 0;
}

void CopyWideField(WCHAR* out, size_t capacity, const char* ansi, size_t size) {
  const std::string text = AnsiFieldText(ansi, size);
  const CStringW wide = AnsiToWide(text.data(), static_cast<int>(text.size()));
  std::memset(out, 0, capacity * sizeof(WCHAR));
  const size_t n = std::min(static_cast<size_t>(wide.GetLength()), capacity - 1);
  std::memcpy(out, wide.GetString(), n * sizeof(WCHAR));
}

// The text field in the driver's messages: its text, cut to a few words.
CStringW TextFieldName(const STextFieldData& field) {
  constexpr size_t kShown = 40;
  const std::string& text = field.strText;
  const size_t n = std::min(text.size(), kShown);
  CStringW shown = AnsiToWide(text.data(), static_cast<int>(n));
  CStringW name;
  name.Format(u"The text field \"%s%s\"", shown.GetString(), text.size() > kShown ? u"..." : u"");
  return name;
}

}  // namespace

int CDev::EscTextField(const BYTE* input, DWORD size) {
  const auto field = DecodeTextFieldRecord(input, size);
  if (!field) return 0;
  // A static field belongs to the stored format's content.
  if (!IsTextFieldPrinted(field->Rec)) return 1;
  return field->Rec.nKind == 4 ? SendTextField(&*field) : PrintTextField(&*field);
}

int CDev::EscBeginPicture(const BYTE* input, DWORD size) {
  const auto record = DecodePictureRecord(input, size);
  if (!record) return 0;
  return BeginPicture(&*record);
}

int CDev::EscEndPicture(const BYTE* input, DWORD size) {
  const auto record = DecodePictureRecord(input, size);
  if (!record) return 0;
  return EndPicture(&*record);
}

int CDev::DeleteMarkedPictures(CPrnPictures& pictures) {
  return DeleteMarkedRecords(pictures, PictureSlots(*this) >= 1,
                             [&](const SPrnPicture& p) { return DeviceDeletePicture(p); });
}

int CDev::BeginPicture(const SPictureRecord* record) {
  if (!record) return 0;
  const SPictureRecord request = ConvertRequest(*this, *record);
  // Without picture slots the picture is drawn as it is: the 0 declines, it does not fail.
  if (PictureSlots(*this) < 1) return Declined(*this);
  // A picture inside a picture is drawn as it is; its ENDPICTURE is then ignored too.
  if (nOpenPictures > 0) {
    ++nRefusedPictures;
    return Declined(*this);
  }
  const int rotation = RequestRotation(*this, request);
  CPrnPictures& pictures = pPrnProp->Pictures;
  bool found = false;
  for (int i = 0; i < pictures.GetSize() && !found; ++i) found = MatchStoredPicture(pictures.GetAt(i), &request, rotation) != 0;
  if (found) {
    SuppressOutput();
  } else if (!BeginPictureCapture(&request)) {
    return 0;
  }
  ++nOpenPictures;
  return 1;
}

int CDev::EndPicture(const SPictureRecord* record) {
  if (!record) return 0;
  const SPictureRecord request = ConvertRequest(*this, *record);
  if (PictureSlots(*this) < 1) return Declined(*this);
  if (nRefusedPictures > 0) {
    --nRefusedPictures;
    return Declined(*this);
  }
  if (nOpenPictures > 0) --nOpenPictures;
  if (!bCaptureActive) {
    ResumeOutput();
  } else if (!StorePictureCapture(&request)) {
    return 0;
  }
  const int rotation = RequestRotation(*this, request);
  CPrnPictures& pictures = pPrnProp->Pictures;
  for (int i = 0; i < pictures.GetSize(); ++i) {
    const SPrnPicture* picture = pictures.GetAt(i);
    if (!MatchStoredPicture(picture, &request, rotation)) continue;
    int relative = rotation - picture->nRotation;
    if (relative < 0) relative += 3600;
    return RecallPicture(picture, &request, relative) ? 1 : 0;
  }
  return 0;
}

int CDev::PictureReserved(int, void*) { return 1; }

int CDev::BeginPictureCapture(const SPictureRecord*) {
  if (PageBitmap.IsEmpty()) return 0;
  const size_t bytes = static_cast<size_t>(PageBitmap.GetWidthBytes()) * static_cast<size_t>(PageBitmap.GetHeight());
  pCaptureCopy = std::make_unique<BYTE[]>(bytes);
  std::memcpy(pCaptureCopy.get(), PageBitmap.GetBits(), bytes);
  nCaptureSize = static_cast<int>(bytes);
  PageBitmap.Fill(1);
  bCaptureActive = 1;
  return 1;
}

int CDev::StorePictureCapture(const SPictureRecord* request) {
  if (!request || PageBitmap.IsEmpty()) return 0;
  const int before = pOutBuffer ? pOutBuffer->GetTotalLength() : 0;
  CPrnPictures& pictures = pPrnProp->Pictures;
  nCapturePictureId = pictures.FindFreeId(0, INT_MAX);

  const int quadrant = RotationQuadrant(request->nAngle);
  SIZE size = {request->nWidth, request->nHeight};
  if (quadrant % 2 != 0) SwapXY(size);
  RECT box;
  MakeOrientedRect(box, POINT{request->x, request->y}, size, quadrant);
  // Only what lies on the page bitmap is read.
  if (ClipRectToSize(box, PageBitmap.GetSize()) == CLIPRECT_EMPTY || !OutputBitmapArea(PageBitmap.GetBits(), PageBitmap.GetWidthBytes(), box)) {
    // The printer did not take the picture: it stays on the page as drawn, with what the page
    // held before it.
    EndPictureCapture(TRUE);
    return 0;
  }

  SPrnPicture picture = {};
  picture.nFlags = 1;
  picture.nId = nCapturePictureId;
  CopyWideField(picture.szName, std::size(picture.szName), request->szName, sizeof(request->szName));
  CopyWideField(picture.szPath, std::size(picture.szPath), request->szPath, sizeof(request->szPath));
  picture.nWidth = request->nWidth;
  picture.nHeight = request->nHeight;
  picture.nRotation = RequestRotation(*this, *request);
  picture.nSize = (pOutBuffer ? pOutBuffer->GetTotalLength() : 0) - before;
  pictures.AddRecord(picture);
  pictures.bSaved = 0;
  EndPictureCapture(FALSE);
  return 1;
}

void CDev::EndPictureCapture(BOOL keepDrawing) {
  if (bCaptureActive && pCaptureCopy && !PageBitmap.IsEmpty()) {
    BYTE* bits = PageBitmap.GetBits();
    const size_t bytes = std::min(static_cast<size_t>(nCaptureSize),
                                  static_cast<size_t>(PageBitmap.GetWidthBytes()) * static_cast<size_t>(PageBitmap.GetHeight()));
    // Ink is 0: the drawing joins what was saved by AND.
    if (keepDrawing)
      for (size_t i = 0; i < bytes; ++i) bits[i] &= pCaptureCopy[i];
    else
      std::memcpy(bits, pCaptureCopy.get(), bytes);
  }
  pCaptureCopy.reset();
  nCaptureSize = 0;
  bCaptureActive = 0;
}

int CDev::RecallPicture(const SPrnPicture* picture, const SPictureRecord* request, int relativeRotation) {
  if (!picture || !request) return 0;
  int quadrant = RotationQuadrant(request->nAngle);
  RECT box;
  MakeOrientedRect(box, POINT{request->x, request->y}, SIZE{request->nWidth, request->nHeight}, quadrant);
  POINT position = {box.left, box.top};
  position.x = AddSat(position.x, PageOrigin.x);
  position.y = AddSat(position.y, PageOrigin.y);
  box.left = AddSat(box.left, PageOrigin.x);
  box.right = AddSat(box.right, PageOrigin.x);
  box.top = AddSat(box.top, PageOrigin.y);
  box.bottom = AddSat(box.bottom, PageOrigin.y);
  // A recall must lie wholly on the page.
  if (ClipRectToSize(box, PrintableSize) != CLIPRECT_INSIDE) return 0;
  OrientPointInFrame(position, nPageRotation, PrintableSize);
  OrientRectInFrame(box, nPageRotation, PrintableSize);
  quadrant = ((quadrant + nPageRotation) % 4 + 4) % 4;
  const int recalled = DeviceRecallPicture(picture, request, relativeRotation, box, position, quadrant);
  if (recalled) NotePageInk();
  return recalled;
}

int CDev::PrintTextField(const STextFieldData* field) {
  if (!field) return 0;
  const STextFieldRecord& rec = field->Rec;
  STextData item;
  LOGFONTW lf = {};
  lf.lfHeight = rec.lf.lfHeight;
  lf.lfWidth = rec.lf.lfWidth;
  lf.lfEscapement = rec.lf.lfEscapement;
  lf.lfOrientation = rec.lf.lfOrientation;
  lf.lfWeight = rec.lf.lfWeight;
  lf.lfItalic = rec.lf.lfItalic;
  lf.lfUnderline = rec.lf.lfUnderline;
  lf.lfStrikeOut = rec.lf.lfStrikeOut;
  lf.lfCharSet = rec.lf.lfCharSet;
  lf.lfOutPrecision = rec.lf.lfOutPrecision;
  lf.lfClipPrecision = rec.lf.lfClipPrecision;
  lf.lfQuality = rec.lf.lfQuality;
  lf.lfPitchAndFamily = rec.lf.lfPitchAndFamily;
  CopyWideField(lf.lfFaceName, LF_FACESIZE, rec.lf.lfFaceName, sizeof(rec.lf.lfFaceName));
  // Without a device font nothing of it would print, and in another face it would print at
  // another size: the field fails.
  if (!MapItemFace(lf, TextFieldName(*field).GetString()) || !ChooseDeviceFont(&item, &lf)) return 0;

  // Each byte is the character of the same code.
  std::u16string text;
  text.reserve(field->strText.size());
  for (char c : field->strText) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  if (text.empty() && rec.bStatic == 0) text = u" ";

  const int q = RotationQuadrant(lf.lfEscapement);
  RECT frame = rec.rcField;
  OrientRect(frame, -q);
  POINT start = {frame.left, AddSat(frame.top, rec.nBaseline)};
  OrientPoint(start, q);
  SetTextGlyphs(&item, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), start);
  item.CellBox = rec.rcCell;

  if (rec.nAlignment != 0 && !item.Glyphs.empty()) {
    // The text's box laid out unturned from the origin: its size, and where its corner lies
    // against the first glyph's baseline point.
    const int quadrant = item.nQuadrant;
    item.nQuadrant = 0;
    item.nJustification = 1;
    item.Glyphs[0].Position = POINT{0, 0};
    SIZE extent;
    GetTextExtent(extent, &item);
    RECT box = {};
    GetGlyphRunRect(box, &item, 0, static_cast<int>(item.Glyphs.size()));
    item.nQuadrant = quadrant;

    const int cx = static_cast<int>((int64_t{frame.left} + frame.right) / 2);
    const int cy = static_cast<int>((int64_t{frame.top} + frame.bottom) / 2);
    int x = 0, y = 0;
    switch (rec.nAlignment & 3) {
      case 0: x = frame.left; break;
      case 1: x = Sub(cx, extent.cx / 2); break;
      case 2: x = Sub(frame.right, extent.cx); break;
      default: x = 0; break;
    }
    switch (rec.nAlignment & 12) {
      case 0: y = frame.top; break;
      case 4: y = Sub(cy, extent.cy / 2); break;
      case 8: y = Sub(frame.bottom, extent.cy); break;
      default: y = 0; break;
    }
    // (x, y) is where the box's corner goes; the glyph's point lies that far from it.
    POINT point = {Sub(x, box.left), Sub(y, box.top)};
    OrientPoint(point, quadrant);
    item.Glyphs[0].Position = point;
    item.nJustification = 1;
  }

  item.nTextColor = rec.nTextColor;
  item.nBackColor = rec.nBackColor;
  return PrintTextItem(&item) ? 1 : 0;
}

int CDev::SendTextField(const STextFieldData* field) {
  if (!field) return 0;
  const int length = static_cast<int>(std::min<size_t>(field->strText.size(), INT_MAX - 1));
  const CStringW wide = AnsiToWide(field->strText.data(), length);
  std::u16string terminated(wide.GetString(), static_cast<size_t>(wide.GetLength()));
  terminated.resize(static_cast<size_t>(length) + 1, u'\0');
  terminated.back() = u'\0';
  const STextFieldBlock block = {field->Rec.bStatic, field->strText.data(), length,
                                 reinterpret_cast<LPCWSTR>(terminated.c_str())};
  // A device that fills the field at the printer takes it; where none does (0), the field's text
  // prints where a plain field's would, never nothing.
  if (const int sent = DeviceTextField(block)) {
    if (std::any_of(field->strText.begin(), field->strText.end(), [](char c) { return c != ' '; })) NotePageInk();
    return sent;
  }
  return PrintTextField(field);
}

// Decoders of the private escapes' input records: every field is read through the bounds-checked
// record reader, and a record is decoded only when all of it lies within the input size.
#include "spool/EscapeRecords.h"

#include <cstring>
#include <span>

#include "abi/RecordStream.h"

namespace {

// A reader over the input when it holds at least `need` bytes.
std::optional<CRecordReader> ReaderFor(const BYTE* input, DWORD size, size_t need) {
  if (!input || size < need) return std::nullopt;
  // The span only refers to the input and copies nothing, so the input must stay valid while the
  // reader is in use.
  return CRecordReader(std::span<const BYTE>(input, size));
}

// These helpers turn a read the reader refuses into 0, so a caller cannot tell a missing field
// from a zero one. The decoders therefore have ReaderFor check the size of the whole fixed record
// before they read any field.
int16_t I16(const CRecordReader& r, size_t offset) { return static_cast<int16_t>(r.U16(offset).value_or(0)); }
uint16_t U16(const CRecordReader& r, size_t offset) { return r.U16(offset).value_or(0); }
int32_t I32(const CRecordReader& r, size_t offset) { return r.I32(offset).value_or(0); }
BYTE Byte(const CRecordReader& r, size_t offset) {
  auto part = r.Part(offset, 1, 1);
  return part ? (*part)[0] : 0;
}
// Copies a fixed text field and terminates it within the field.
void CopyField(const CRecordReader& r, size_t offset, char* out, size_t size) {
  // Clearing first leaves an empty text when the reader refuses the range. The last byte is then
  // overwritten in every case: a 32-byte field filled without a NUL keeps its first 31 characters.
  // The size must be at least 1.
  std::memset(out, 0, size);
  if (auto part = r.Part(offset, size, 1)) std::memcpy(out, part->data(), size);
  out[size - 1] = 0;
}


}  // namespace

// The offsets are those of LOGFONTA: five 4-byte numbers, then eight single bytes, which puts the
// face name at 28. Nothing reports a short input here, so the caller must already know that the
// whole structure lies inside it; the decoders below ensure this by checking the size of the
// record that contains it.
void ReadLogFontA(const CRecordReader& r, size_t at, LOGFONTA& lf) {
  lf.lfHeight = I32(r, at + 0);
  lf.lfWidth = I32(r, at + 4);
  lf.lfEscapement = I32(r, at + 8);
  lf.lfOrientation = I32(r, at + 12);
  lf.lfWeight = I32(r, at + 16);
  lf.lfItalic = Byte(r, at + 20);
  lf.lfUnderline = Byte(r, at + 21);
  lf.lfStrikeOut = Byte(r, at + 22);
  lf.lfCharSet = Byte(r, at + 23);
  lf.lfOutPrecision = Byte(r, at + 24);
  lf.lfClipPrecision = Byte(r, at + 25);
  lf.lfQuality = Byte(r, at + 26);
  lf.lfPitchAndFamily = Byte(r, at + 27);
  CopyField(r, at + offsetof(LOGFONTA, lfFaceName), lf.lfFaceName, sizeof(lf.lfFaceName));
}

std::optional<SCounterField> DecodeCounterField(const BYTE* input, DWORD size) {
  auto r = ReaderFor(input, size, sizeof(SCounterField));
  // An input longer than the record is accepted and the bytes after it are ignored; a shorter one
  // decodes to nothing, not to a partly filled record.
  if (!r) return std::nullopt;
  SCounterField f = {};
  f.nDigits = I16(*r, offsetof(SCounterField, nDigits));
  f.nRepeat = I16(*r, offsetof(SCounterField, nRepeat));
  f.nIncrement = I32(*r, offsetof(SCounterField, nIncrement));
  for (size_t i = 0; i < sizeof(f.Reserved8); ++i) f.Reserved8[i] = Byte(*r, offsetof(SCounterField, Reserved8) + i);
  return f;
}

std::optional<SLineRecord> DecodeLineRecord(const BYTE* input, DWORD size) {
  auto r = ReaderFor(input, size, sizeof(SLineRecord));
  if (!r) return std::nullopt;
  SLineRecord l = {};
  // The coordinates are read as signed and the width as unsigned 16-bit numbers: the bytes FF FF
  // give -1 for x1 but 65535 for nWidth.
  l.x1 = I16(*r, offsetof(SLineRecord, x1));
  l.y1 = I16(*r, offsetof(SLineRecord, y1));
  l.x2 = I16(*r, offsetof(SLineRecord, x2));
  l.y2 = I16(*r, offsetof(SLineRecord, y2));
  l.bKind = Byte(*r, offsetof(SLineRecord, bKind));
  l.nWidth = U16(*r, offsetof(SLineRecord, nWidth));
  l.nReserved = U16(*r, offsetof(SLineRecord, nReserved));
  l.nValue = I32(*r, offsetof(SLineRecord, nValue));
  return l;
}

std::optional<SFormatSelectRecord> DecodeFormatSelectRecord(const BYTE* input, DWORD size) {
  auto r = ReaderFor(input, size, sizeof(SFormatSelectRecord));
  if (!r) return std::nullopt;
  SFormatSelectRecord f = {};
  f.nMode = I16(*r, offsetof(SFormatSelectRecord, nMode));
  f.nNumber = I16(*r, offsetof(SFormatSelectRecord, nNumber));
  return f;
}

std::optional<SSoftFontRecord> DecodeSoftFontRecord(const BYTE* input, DWORD size) {
  auto r = ReaderFor(input, size, sizeof(SSoftFontRecord));
  if (!r) return std::nullopt;
  SSoftFontRecord s = {};
  s.nFlags = r->U32(offsetof(SSoftFontRecord, nFlags)).value_or(0);
  ReadLogFontA(*r, offsetof(SSoftFontRecord, lf), s.lf);
  s.bFaceOnly = I32(*r, offsetof(SSoftFontRecord, bFaceOnly));
  // Both names end inside their own fields, so later code can treat them as C strings even if the
  // sender filled a field completely.
  CopyField(*r, offsetof(SSoftFontRecord, szName), s.szName, sizeof(s.szName));
  CopyField(*r, offsetof(SSoftFontRecord, szSecondName), s.szSecondName, sizeof(s.szSecondName));
  return s;
}

// The input is a fixed record plus two NUL-terminated texts that the record locates by offset. The
// size check covers only the fixed part; the texts are checked one by one after the fields are
// read.
std::optional<SCounterDefData> DecodeCounterDefRecord(const BYTE* input, DWORD size) {
  auto r = ReaderFor(input, size, sizeof(SCounterDefRecord));
  if (!r) return std::nullopt;
  SCounterDefData d;
  SCounterDefRecord& c = d.Rec;
  c.nType = U16(*r, offsetof(SCounterDefRecord, nType));
  c.nFileOffset = U16(*r, offsetof(SCounterDefRecord, nFileOffset));
  c.nUnused4 = U16(*r, offsetof(SCounterDefRecord, nUnused4));
  c.nKeyOffset = U16(*r, offsetof(SCounterDefRecord, nKeyOffset));
  c.Unused8[0] = Byte(*r, offsetof(SCounterDefRecord, Unused8));
  c.Unused8[1] = Byte(*r, offsetof(SCounterDefRecord, Unused8) + 1);
  c.nValue10 = I32(*r, offsetof(SCounterDefRecord, nValue10));
  CopyField(*r, offsetof(SCounterDefRecord, szFaceName), c.szFaceName, sizeof(c.szFaceName));
  c.nCharWidth = I32(*r, offsetof(SCounterDefRecord, nCharWidth));
  c.nCharHeight = I32(*r, offsetof(SCounterDefRecord, nCharHeight));
  c.x = I32(*r, offsetof(SCounterDefRecord, x));
  c.y = I32(*r, offsetof(SCounterDefRecord, y));
  c.nRotation = I32(*r, offsetof(SCounterDefRecord, nRotation));
  c.nValue66 = I32(*r, offsetof(SCounterDefRecord, nValue66));
  c.nValue70 = I32(*r, offsetof(SCounterDefRecord, nValue70));
  c.nDigits = I32(*r, offsetof(SCounterDefRecord, nDigits));
  c.chFill = static_cast<char>(Byte(*r, offsetof(SCounterDefRecord, chFill)));
  c.nStart = I32(*r, offsetof(SCounterDefRecord, nStart));
  c.nStep = I32(*r, offsetof(SCounterDefRecord, nStep));
  c.nPerStep = I32(*r, offsetof(SCounterDefRecord, nPerStep));
  c.bWrap = U16(*r, offsetof(SCounterDefRecord, bWrap));
  c.nLimit = I32(*r, offsetof(SCounterDefRecord, nLimit));
  // The offsets count from the start of the input, not from the end of the fixed record. Being 16
  // bits wide, they can reach a text that starts at byte 65535 at the latest.
  auto file = ReadAnsiText(input, size, c.nFileOffset);
  auto key = ReadAnsiText(input, size, c.nKeyOffset);
  // One text that cannot be read drops the whole record. An empty text is not a failure: an offset
  // that points at a NUL gives an empty string.
  if (!file || !key) return std::nullopt;
  d.strFileName = std::move(*file);
  d.strKeyName = std::move(*key);
  return d;
}

std::optional<std::string> ReadAnsiText(const BYTE* input, DWORD size, size_t offset) {
  // This test has to come first, because size - offset below is unsigned and would wrap to a huge
  // search length for an offset past the end.
  if (!input || offset >= size) return std::nullopt;
  const void* end = std::memchr(input + offset, 0, size - offset);
  // The NUL must be found before the input ends. With size 10 and offset 7, the bytes "AB" and a
  // NUL give "AB", while "ABC" gives no value.
  if (!end) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(input + offset), static_cast<const BYTE*>(end) - (input + offset));
}

// The last byte of the field is never taken as text, which matches how CopyField terminates: a
// 4-byte field holding "ABCD" gives "ABC".
std::string AnsiFieldText(const char* field, size_t size) {
  if (!field || size == 0) return std::string();
  size_t length = 0;
  while (length + 1 < size && field[length]) ++length;
  return std::string(field, length);
}

CStringW AnsiToWide(const char* text, int count) {
  CStringW out;
  // A count of -1 would tell MultiByteToWideChar to look for a NUL itself, so negative counts stop
  // here. With a positive count the text needs no terminator, and none is added to the converted
  // length.
  if (!text || count <= 0) return out;
  // The first call only measures and the second converts into a buffer of that size. If either
  // fails the result is empty, which callers cannot tell from an empty text.
  const int needed = MultiByteToWideChar(CP_ACP, 0, text, count, nullptr, 0);
  if (needed <= 0) return out;
  std::u16string buffer(static_cast<size_t>(needed), u'\0');
  const int written = MultiByteToWideChar(CP_ACP, 0, text, count, buffer.data(), needed);
  if (written > 0) out = CStringW(buffer.data(), written);
  return out;
}

namespace {
RECT ReadRect(const CRecordReader& r, size_t at) {
  // Four consecutive 32-bit numbers in RECT's own order: left, top, right, bottom. They are taken
  // as they come, so a rectangle may arrive with its edges reversed.
  return RECT{I32(r, at), I32(r, at + 4), I32(r, at + 8), I32(r, at + 12)};
}
}  // namespace

std::optional<SPictureRecord> DecodePictureRecord(const BYTE* input, DWORD size) {
  // Unlike the other decoders, this one demands the exact size, so a longer input is refused as
  // well.
  if (size != sizeof(SPictureRecord)) return std::nullopt;
  auto r = ReaderFor(input, size, sizeof(SPictureRecord));
  if (!r) return std::nullopt;
  SPictureRecord p = {};
  CopyField(*r, offsetof(SPictureRecord, szName), p.szName, sizeof(p.szName));
  CopyField(*r, offsetof(SPictureRecord, szPath), p.szPath, sizeof(p.szPath));
  p.x = I32(*r, offsetof(SPictureRecord, x));
  p.y = I32(*r, offsetof(SPictureRecord, y));
  p.nWidth = I32(*r, offsetof(SPictureRecord, nWidth));
  p.nHeight = I32(*r, offsetof(SPictureRecord, nHeight));
  p.nAngle = I32(*r, offsetof(SPictureRecord, nAngle));
  return p;
}

// A fixed record whose text is located by an offset from the start of the input and a length in
// bytes. As with the counter record, the size check covers the fixed part only.
std::optional<STextFieldData> DecodeTextFieldRecord(const BYTE* input, DWORD size) {
  auto r = ReaderFor(input, size, sizeof(STextFieldRecord));
  if (!r) return std::nullopt;
  STextFieldData d;
  STextFieldRecord& t = d.Rec;
  t.nKind = I32(*r, offsetof(STextFieldRecord, nKind));
  t.bStatic = I32(*r, offsetof(STextFieldRecord, bStatic));
  t.rcField = ReadRect(*r, offsetof(STextFieldRecord, rcField));
  t.nAlignment = I32(*r, offsetof(STextFieldRecord, nAlignment));
  ReadLogFontA(*r, offsetof(STextFieldRecord, lf), t.lf);
  t.nBaseline = I32(*r, offsetof(STextFieldRecord, nBaseline));
  t.nTextColor = I32(*r, offsetof(STextFieldRecord, nTextColor));
  t.nBackColor = I32(*r, offsetof(STextFieldRecord, nBackColor));
  t.rcCell = ReadRect(*r, offsetof(STextFieldRecord, rcCell));
  t.nTextOffset = r->U32(offsetof(STextFieldRecord, nTextOffset)).value_or(0);
  t.nTextLength = I32(*r, offsetof(STextFieldRecord, nTextLength));
  // The text must lie wholly within the input.
  if (t.nTextLength < 0) return std::nullopt;
  // The length must be known not to be negative before this cast: -1 would turn into the largest
  // size_t.
  auto text = r->Part(t.nTextOffset, static_cast<size_t>(t.nTextLength), 1);
  if (!text) return std::nullopt;
  // The text is copied by its length, so it needs no terminator and keeps any NUL bytes inside it,
  // unlike the counter record's texts, which end at their first NUL.
  d.strText.assign(reinterpret_cast<const char*>(text->data()), text->size());
  return d;
}

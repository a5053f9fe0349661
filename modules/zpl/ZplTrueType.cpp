// Finding, naming and sending the TrueType faces the ZPL engine downloads.
#include "modules/zpl/ZplTrueType.h"

#include <cstdio>
#include <vector>

#include "platform/gdi/FaceDC.h"

namespace {

char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The face name of a logical font, read within its field.
std::u16string FaceOf(const LOGFONTW& font) {
  std::u16string face;
  for (size_t i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i) face += font.lfFaceName[i];
  return face;
}

// The logical font at a cell height, upright and in its TrueType outline.
LOGFONTW AtHeight(const LOGFONTW& font, int height) {
  LOGFONTW lf = font;
  lf.lfHeight = height;
  lf.lfWidth = 0;
  lf.lfEscapement = lf.lfOrientation = 0;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  return lf;
}

// A context with the font at a cell height selected, when the platform chose the very face asked
// for (not a fallback).
class CFaceContext {
 public:
  CFaceContext(const LOGFONTW& font, int height) : m_dc(AtHeight(font, height)) {}
  HDC Get() const { return m_dc.HasAskedFace() ? m_dc.Get() : nullptr; }

 private:
  QvFaceDC m_dc;
};

}  // namespace

std::string CZplTrueType::ObjectName(const LOGFONTW& font) {
  const std::u16string face = FaceOf(font);
  uint32_t hash = 2166136261u;  // FNV-1a over the folded face, the weight and the slant
  auto mix = [&](uint32_t v) {
    hash ^= v;
    hash *= 16777619u;
  };
  std::string letters;
  for (char16_t c : face) {
    const char16_t f = Fold(c);
    mix(f);
    if (letters.size() < 4 && ((f >= u'A' && f <= u'Z') || (f >= u'0' && f <= u'9'))) letters += static_cast<char>(f);
  }
  mix(font.lfWeight >= FW_BOLD ? 1u : 0u);
  mix(font.lfItalic ? 1u : 0u);
  char name[16];
  std::snprintf(name, sizeof(name), "%s%04X", letters.empty() ? "TT" : letters.c_str(), (hash ^ (hash >> 16)) & 0xFFFF);
  return std::string("E:") + name + ".TTF";
}

std::optional<SZplTrueTypeFace> CZplTrueType::Find(const LOGFONTW& font, int height) {
  if (height < 1) return std::nullopt;
  CFaceContext context(font, height);
  TEXTMETRICW tm{};
  if (!context.Get() || !GetTextMetricsW(context.Get(), &tm)) return std::nullopt;
  return SZplTrueTypeFace{ObjectName(font), tm.tmAscent};
}

std::string CZplTrueType::DownloadCommand(const LOGFONTW& font, const std::string& object) {
  CFaceContext context(font, 32);
  if (!context.Get()) return std::string();
  const DWORD size = GetFontData(context.Get(), 0, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0 || size > kMaxFileBytes) return std::string();
  std::vector<uint8_t> file(size);
  if (GetFontData(context.Get(), 0, 0, file.data(), size) != size) return std::string();
  // The object's name without its extension; T: a TrueType file; A: the bytes as hex digits.
  const std::string name = object.substr(0, object.rfind('.'));
  std::string command = "~DY" + name + ",A,T," + std::to_string(size) + ",,";
  static const char kHex[] = "0123456789ABCDEF";
  command.reserve(command.size() + 2 * file.size() + 1);
  for (uint8_t b : file) {
    command += kHex[b >> 4];
    command += kHex[b & 15];
  }
  return command + "\n";
}

std::u16string CZplTrueType::ListName(const LOGFONTW& font) {
  std::u16string name = FaceOf(font);
  if (font.lfWeight >= FW_BOLD) name += u" Bold";
  if (font.lfItalic) name += u" Italic";
  return name;
}

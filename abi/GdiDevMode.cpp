// The bounds-checked reader of the device-mode block.
#include "abi/GdiDevMode.h"

using namespace gdidm;

// Checks a device-mode block once, in the constructor, then hands out views of its parts. The
// constructor cuts the body that follows the public part, puts the header reader over it, tests
// the signature and records where each font entry starts; the accessors work from that state
// alone. Section offsets are 64-bit fields counted from the start of the body. The body is a view
// of the caller's bytes, not a copy, so those bytes must outlive the reader.
CGdiDevModeReader::CGdiDevModeReader(std::span<const BYTE> bytes) {
  CRecordReader whole(bytes);
  auto size = whole.U16(offsetof(DEVMODEW, dmSize));
  auto extra = whole.U16(offsetof(DEVMODEW, dmDriverExtra));
  // The extra part must hold at least the 4048 fixed bytes. Returning here leaves the body empty
  // and Valid() false.
  if (!size || !extra || *size != kPublicSize || *extra < kFixedSize) return;
  if (bytes.size() < kPublicSize + *extra) return;
  m_body = bytes.subspan(kPublicSize, *extra);
  m_header = CRecordReader(m_body);
  // An empty optional never equals a value, so a failed read also means invalid. Body() stays set
  // even then.
  m_valid = m_header.I32(kHdrSignature) == kSignature;
  if (!m_valid) return;
  // The font entries lie one after the other from the fonts' offset, each as long as it says.
  const auto count = m_header.I32(kHdrFontCount).value_or(0);
  const auto first = HeaderU64(kHdrFontsOffset).value_or(0);
  if (count <= 0 || first == 0) return;
  uint64_t at = first;
  for (int i = 0; i < count; ++i) {
    // Compared in 64 bits before the cast, so a huge offset is neither truncated nor wrapped by
    // adding the field offset.
    if (at > m_body.size()) break;
    auto entrySize = m_header.U32(static_cast<size_t>(at) + kDfEntrySize);
    // The minimum of 608 makes every step advance, so a body of at most 65,535 bytes ends the walk
    // whatever the count says. A bad entry hides where the next begins, so the walk stops and
    // keeps the earlier ones.
    if (!entrySize || *entrySize < kDeviceFontSize || !m_header.Has(static_cast<size_t>(at), *entrySize)) break;
    m_fontOffsets.push_back(static_cast<size_t>(at));
    at += *entrySize;
  }
}

std::optional<uint64_t> CGdiDevModeReader::HeaderU64(size_t offset) const {
  auto lo = m_header.U32(offset);
  auto hi = m_header.U32(offset + 4);
  if (!lo || !hi) return std::nullopt;
  // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
  return static_cast<uint64_t>(*hi) << 32 | *lo;
}

std::span<const BYTE> CGdiDevModeReader::HeaderPart(size_t offset, size_t size) const {
  auto part = m_header.Part(offset, size, 1);
  return part ? *part : std::span<const BYTE>();
}

std::optional<std::span<const BYTE>> CGdiDevModeReader::Section(size_t offsetField, size_t countField,
                                                                size_t elementSize) const {
  if (!m_valid) return std::nullopt;
  auto offset = HeaderU64(offsetField);
  auto count = m_header.I32(countField);
  if (!offset || !count || *count < 0) return std::nullopt;
  // A count of zero is a valid empty section whatever its offset says; nullopt is kept for broken
  // fields.
  if (*count == 0) return std::span<const BYTE>();
  return m_header.Part(*offset, static_cast<uint64_t>(*count), elementSize);
}

std::span<const BYTE> CGdiDevModeReader::AppDevMode() const {
  if (!m_valid) return {};
  auto offset = HeaderU64(kHdrAppDevModeOffset);
  auto size = m_header.U32(kHdrAppDevModeSize);
  if (!offset || !size || *offset == 0 || *size == 0) return {};
  auto part = m_header.Part(*offset, *size, 1);
  return part ? *part : std::span<const BYTE>();
}

std::span<const BYTE> CGdiDevModeReader::BarcodeType(int type) const {
  // Type 100 would read at 2488 + 800 = 3288, which is the barcode count and no offset.
  if (!m_valid || type < 0 || type >= kMaxBarcodeTypes) return {};
  auto offset = HeaderU64(kHdrBarcodeOffsets + 8 * static_cast<size_t>(type));
  if (!offset || *offset == 0) return {};
  auto part = m_header.Part(*offset, kBarcodeTypeSize, 1);
  return part ? *part : std::span<const BYTE>();
}

int CGdiDevModeReader::FontCount() const { return static_cast<int>(m_fontOffsets.size()); }

std::optional<SGdiFontView> CGdiDevModeReader::Font(int index) const {
  if (index < 0 || index >= FontCount()) return std::nullopt;
  const size_t at = m_fontOffsets[static_cast<size_t>(index)];
  // The constructor has read this field for every recorded offset, so the optional holds a value.
  const uint32_t entrySize = *m_header.U32(at + kDfEntrySize);
  SGdiFontView view;
  view.Entry = m_body.subspan(at, entrySize);
  CRecordReader entry(view.Entry);
  // The magnification and width parts are counted from the entry's start and must lie in it.
  const int32_t magnifications = entry.I32(kDfMagnificationCount).value_or(0);
  const uint32_t magOffset = entry.U32(kDfMagnificationsOffset).value_or(0);
  if (magnifications > 0 && magOffset != 0) {
    auto part = entry.Part(magOffset, static_cast<uint64_t>(magnifications), 8);
    // A part that is declared but does not fit rejects the whole font, while a zero count or
    // offset just leaves it empty. Callers must therefore expect nullopt even for an index below
    // FontCount().
    if (!part) return std::nullopt;
    view.Magnifications = *part;
  }
  const int32_t widths = entry.I32(kDfWidthCount).value_or(0);
  const uint32_t widthOffset = entry.U32(kDfWidthsOffset).value_or(0);
  if (widths > 0 && widthOffset != 0) {
    auto part = entry.Part(widthOffset, static_cast<uint64_t>(widths), 2);
    if (!part) return std::nullopt;
    view.Widths = *part;
  }
  return view;
}

std::u16string GdiFieldText(std::span<const BYTE> field) {
  std::u16string text;
  // Stops before an odd last byte; a field without a NUL is taken whole.
  for (size_t i = 0; i + 1 < field.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(field[i] | field[i + 1] << 8);
    if (!c) break;
    text.push_back(c);
  }
  return text;
}

// Defaults, checked reading and writing of the ZPL engine's device mode.
#include "modules/zpl/ZplDevMode.h"

#include <algorithm>
#include <cstring>

#include "modules/zpl/ZplProfile.h"

namespace {

// Little-endian reads inside [0, size) only.
class CByteReader {
 public:
  // Null data counts as size 0, so each read fails instead of touching the pointer.
  CByteReader(const BYTE* data, size_t size) : data_(data), size_(data ? size : 0) {}
  bool U16(size_t at, uint16_t& out) const {
    // Testing at > size_ first keeps size_ - at from wrapping below zero, and no sum at + 2 is
    // formed that could overflow.
    if (at > size_ || size_ - at < 2) return false;
    out = static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8));
    return true;
  }
  bool I16(size_t at, int& out) const {
    uint16_t v = 0;
    if (!U16(at, v)) return false;
    // The cast through int16_t restores the sign: bytes FF FF give -1, not 65535, so the callers'
    // v > 0 tests turn it down.
    out = static_cast<int16_t>(v);
    return true;
  }
  bool I32(size_t at, int& out) const {
    if (at > size_ || size_ - at < 4) return false;
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    uint32_t v = static_cast<uint32_t>(data_[at]) | (static_cast<uint32_t>(data_[at + 1]) << 8) |
                 (static_cast<uint32_t>(data_[at + 2]) << 16) | (static_cast<uint32_t>(data_[at + 3]) << 24);
    out = static_cast<int32_t>(v);
    return true;
  }
  // Offsets in the new reader count from `at`, and its end is clipped to this reader's end, so
  // nested readers can only shrink. A start at or past the end gives an empty reader.
  CByteReader Sub(size_t at, size_t limit) const {
    if (at >= size_) return CByteReader(nullptr, 0);
    return CByteReader(data_ + at, std::min(limit, size_ - at));
  }

 private:
  const BYTE* data_;
  size_t size_;
};

// Both ends count as inside.
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// These tables serve twice: as the choices offered to the user and as the texts Describe looks up
// by value.
constexpr SZplChoice kMethods[] = {
    {u"Printer's setting", ZPL_METHOD_PRINTER}, {u"Direct thermal", ZPL_METHOD_DIRECT},
    {u"Thermal transfer", ZPL_METHOD_TRANSFER}};
constexpr SZplChoice kModes[] = {{u"Printer's setting", ZPL_MODE_PRINTER}, {u"Tear off", ZPL_MODE_TEAROFF},
                                 {u"Peel off", ZPL_MODE_PEELOFF},          {u"Cutter", ZPL_MODE_CUTTER},
                                 {u"Rewind", ZPL_MODE_REWIND}};
constexpr SZplChoice kCompressions[] = {{u"Z64 (deflated)", ZPL_GF_Z64}, {u"ASCII (hexadecimal)", ZPL_GF_ASCII}};
// The media handling the engine reports (D_DevCapsW 19), by the names the driver gives them.
constexpr SZplChoice kPaperSupports[] = {{u"Label with gaps", ENGINE_PAPER_LABELGAP},
                                         {u"Continuous", ENGINE_PAPER_CONTINUOUS},
                                         {u"Label with marks", ENGINE_PAPER_LABELMARK}};

// Works per UTF-16 unit, so a character outside the basic plane becomes two question marks; a null
// text gives an empty string.
std::string Ascii(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// "value (its choice's text)", or the value alone when no choice has it.
std::string Named(int value, std::span<const SZplChoice> choices) {
  for (const SZplChoice& c : choices)
    if (c.value == value) return std::to_string(value) + " (" + Ascii(c.text) + ")";
  return std::to_string(value);
}

}  // namespace

// The spans point at constants of static lifetime, so callers may keep them.
std::span<const SZplChoice> CZplDevMode::PrintMethods() { return kMethods; }
std::span<const SZplChoice> CZplDevMode::PrintModes() { return kModes; }
std::span<const SZplChoice> CZplDevMode::Compressions() { return kCompressions; }

// Prints the settings as they are, without validating them; a choice value not in its table shows
// as a bare number.
std::string CZplDevMode::Describe(const SZplSettings& s, const SZplModel& model) {
  std::string out;
  auto line = [&](const char* name, const std::string& value) { out += std::string(name) + ": " + value + "\n"; };
  line("media handling", Named(s.nPaperSupport, kPaperSupports));
  line("print method", Named(s.nPrintMethod, kMethods));
  line("print mode", Named(s.nPrintMode, kModes));
  // Any negative darkness reads as the printer's setting, while 0 is a real darkness and is
  // printed plainly.
  line("darkness", s.nDarkness < 0 ? std::to_string(s.nDarkness) + " (Printer's setting)" : std::to_string(s.nDarkness));
  line("print speed", s.nPrintSpeed > 0 ? std::to_string(s.nPrintSpeed) + " (" + std::to_string(s.nPrintSpeed) + " in/s)"
                                        : std::to_string(s.nPrintSpeed) + " (Printer's setting)");
  line("print width", s.nPrintWidth > 0 ? std::to_string(s.nPrintWidth) + " (dots)"
                                        : std::to_string(s.nPrintWidth) + " (the label's width)");
  line("label top", std::to_string(s.nLabelTop) + " (dot rows)");
  line("label shift", std::to_string(s.nLabelShift) + " (dots)");
  line("graphics compression", Named(s.nGraphicsCompression, kCompressions));
  line("resolution", std::to_string(model.nDpi) + " dpi");
  return out;
}

// Layers the profile over the model's values, then validates against `base`, which the profile
// never touched. A bad profile value therefore falls back to the model's or the structure's
// initial value, not to itself: a darkness of 99 from the profile ends as 15.
SZplSettings CZplDevMode::Defaults(const SZplModel& model, const CZplProfile* profile) {
  SZplSettings s;
  s.nPaperWidth = model.nDefWidth;
  s.nPaperLength = model.nDefLength;
  s.nPrintSpeed = model.nDefSpeed;
  if (profile) profile->Apply(model.pszName, s);
  SZplSettings base;
  base.nPaperWidth = model.nDefWidth;
  base.nPaperLength = model.nDefLength;
  base.nPrintSpeed = model.nDefSpeed;
  return Validate(s, model, base);
}

// Paper sizes are pulled to the nearest limit, while other numbers out of range are replaced as a
// whole. Only the sizes, darkness and speed look at `def`; the remaining fields fall back to fixed
// values. `def` need not be valid itself, since what is taken from it is checked too.
SZplSettings CZplDevMode::Validate(const SZplSettings& in, const SZplModel& model, const SZplSettings& def) {
  SZplSettings s = in;
  auto pick = [](int v, bool ok, int fallback) { return ok ? v : fallback; };
  s.nPaperWidth = s.nPaperWidth > 0 ? std::clamp(s.nPaperWidth, model.nMinWidth, model.nMaxWidth)
                                    : std::clamp(def.nPaperWidth, model.nMinWidth, model.nMaxWidth);
  // A length asked for may reach LongestLabel, but one taken from `def` is held to the model's
  // nMaxLength.
  const int longest = CZplModels::LongestLabel(model);
  s.nPaperLength = s.nPaperLength > 0 ? std::clamp(s.nPaperLength, model.nMinLength, longest)
                                      : std::clamp(def.nPaperLength, model.nMinLength, model.nMaxLength);
  s.nLabelCopies = pick(s.nLabelCopies, InRange(s.nLabelCopies, 1, kMaxLabelCopies), 1);
  s.nJobCopies = pick(s.nJobCopies, InRange(s.nJobCopies, 1, kMaxJobCopies), 1);
  // -1 passes because it stands for the printer's setting. A darkness of 45 becomes 20 when `def`
  // holds 20, and 15 when `def` holds 40.
  s.nDarkness = pick(s.nDarkness, InRange(s.nDarkness, -1, 30), InRange(def.nDarkness, -1, 30) ? def.nDarkness : 15);
  // 0 is let through apart from the range, since it means the printer's setting and may lie below
  // the model's slowest speed.
  const bool speedOk = s.nPrintSpeed == 0 || InRange(s.nPrintSpeed, model.nMinSpeed, model.nMaxSpeed);
  const bool defSpeedOk = def.nPrintSpeed == 0 || InRange(def.nPrintSpeed, model.nMinSpeed, model.nMaxSpeed);
  s.nPrintSpeed = pick(s.nPrintSpeed, speedOk, defSpeedOk ? def.nPrintSpeed : model.nDefSpeed);
  // This and the other choice checks test only the first and last constant, so the values between
  // them must stay without gaps; a new choice at the end needs its bound moved here.
  s.nPaperSupport = pick(s.nPaperSupport, InRange(s.nPaperSupport, ENGINE_PAPER_LABELGAP, ENGINE_PAPER_LABELMARK),
                         ENGINE_PAPER_LABELGAP);
  s.nPrintMethod = pick(s.nPrintMethod, InRange(s.nPrintMethod, ZPL_METHOD_PRINTER, ZPL_METHOD_TRANSFER),
                        ZPL_METHOD_DIRECT);
  s.nPrintWidth = pick(s.nPrintWidth, InRange(s.nPrintWidth, 0, model.nHeadWidthDots), 0);
  s.nGraphicsCompression = pick(s.nGraphicsCompression, InRange(s.nGraphicsCompression, ZPL_GF_Z64, ZPL_GF_ASCII),
                                ZPL_GF_Z64);
  s.nPrintMode = pick(s.nPrintMode, InRange(s.nPrintMode, ZPL_MODE_PRINTER, ZPL_MODE_REWIND), ZPL_MODE_TEAROFF);
  s.nLabelTop = pick(s.nLabelTop, InRange(s.nLabelTop, -120, 120), 0);
  s.nLabelShift = pick(s.nLabelShift, InRange(s.nLabelShift, -9999, 9999), 0);
  return s;
}

// Starts from the defaults, lays the public part over them, then the private part, and validates
// last, so a later source wins and a field that cannot be read leaves the earlier value standing.
SZplSettings CZplDevMode::Accept(const BYTE* data, size_t available, const SZplModel& model,
                                 const SZplSettings& defaults) {
  SZplSettings s = defaults;
  CByteReader whole(data, available);
  uint16_t dmSize = 0, dmExtra = 0;
  // The record must reach at least through the four bytes of dmFields. Null data also ends here,
  // because the reader is then empty.
  if (!whole.U16(offsetof(SEngineDevMode, dmSize), dmSize) ||
      !whole.U16(offsetof(SEngineDevMode, dmDriverExtra), dmExtra) ||
      dmSize < offsetof(SEngineDevMode, dmFields) + 4)
    return Validate(defaults, model, defaults);
  // Nothing beyond what the record says it holds is read.
  const CByteReader dm = whole.Sub(0, static_cast<size_t>(dmSize) + dmExtra);
  // The split follows the record's own dmSize, not this engine's structure, so a public part of
  // another length still leaves the private offsets right. With dmSize 156, dmDriverExtra 256 and
  // only 200 bytes available, `priv` holds 44 bytes: the print width at 40 is read, the
  // compression at 44 is not.
  const CByteReader pub = dm.Sub(0, dmSize);
  const CByteReader priv = dm.Sub(dmSize, dmExtra);

  int v = 0;
  bool collate = false;
  // Zero or negative sizes and copies count as not given.
  if (pub.I16(offsetof(SEngineDevMode, dmPaperWidth), v) && v > 0) s.nPaperWidth = v;
  if (pub.I16(offsetof(SEngineDevMode, dmPaperLength), v) && v > 0) s.nPaperLength = v;
  if (pub.I16(offsetof(SEngineDevMode, dmCopies), v) && v > 0) s.nLabelCopies = v;
  if (pub.I16(offsetof(SEngineDevMode, dmCollate), v)) collate = v == 1;
  s.bCollate = collate;

  // The values the driver writes are read whatever engine made the private part.
  int pw = 0, pl = 0;
  // The private sizes only fill a gap: they are used when neither the public part nor the defaults
  // gave a positive size.
  if (s.nPaperWidth <= 0 && priv.I32(ENGINE_PRIV_PAPER_WIDTH, pw) && pw > 0) s.nPaperWidth = pw;
  if (s.nPaperLength <= 0 && priv.I32(ENGINE_PRIV_PAPER_LENGTH, pl) && pl > 0) s.nPaperLength = pl;
  // Overrides dmCopies, which has only 16 bits. Write stores 40000 copies as 32767 in the public
  // part and 40000 here, and reading it back gives 40000. A value below 1 is turned into 1 by
  // Validate.
  if (priv.I32(ENGINE_PRIV_LABEL_COPIES, v)) s.nLabelCopies = v;
  if (priv.I32(ENGINE_PRIV_JOB_COPIES, v)) s.nJobCopies = v;
  if (priv.I32(ENGINE_PRIV_PAPER_SUPPORT, v)) s.nPaperSupport = v;

  // The engine's own values only from a private part this engine wrote.
  int sig = 0, ver = 0;
  if (priv.I32(offsetof(SZplDevModePrivate, dwSignature), sig) && static_cast<DWORD>(sig) == ZPL_DM_SIGNATURE &&
      priv.I32(offsetof(SZplDevModePrivate, dwVersion), ver) && static_cast<DWORD>(ver) == ZPL_DM_VERSION) {
    // The results can be ignored because I32 leaves its target alone when it fails, so a private
    // part cut short keeps the defaults for the fields it lacks.
    priv.I32(offsetof(SZplDevModePrivate, nDarkness), s.nDarkness);
    priv.I32(offsetof(SZplDevModePrivate, nPrintSpeed), s.nPrintSpeed);
    priv.I32(offsetof(SZplDevModePrivate, nPrintMethod), s.nPrintMethod);
    priv.I32(offsetof(SZplDevModePrivate, nPrintWidth), s.nPrintWidth);
    priv.I32(offsetof(SZplDevModePrivate, nGraphicsCompression), s.nGraphicsCompression);
    priv.I32(offsetof(SZplDevModePrivate, nPrintMode), s.nPrintMode);
    priv.I32(offsetof(SZplDevModePrivate, nLabelTop), s.nLabelTop);
    priv.I32(offsetof(SZplDevModePrivate, nLabelShift), s.nLabelShift);
  }
  return Validate(s, model, defaults);
}

// Stores the settings without checking them, so they should come from Validate, Accept or
// Defaults; the public sizes are narrowed to 16 bits.
void CZplDevMode::Write(const SZplSettings& s, const SZplModel& model, SZplDevMode* out) {
  // Clears the reserved and unset fields, and supplies the zero that ends the device name.
  std::memset(out, 0, sizeof(*out));
  SEngineDevMode& pub = out->pub;
  size_t i = 0;
  // Stops one short of the array so that the terminating zero survives; a longer model name is
  // cut.
  for (const char16_t* p = model.pszName; *p && i < ENGINE_DM_NAMESIZE - 1; ++p)
    pub.dmDeviceName[i++] = static_cast<BYTE>(*p < 0x80 ? *p : '?');
  pub.dmSpecVersion = 0x0401;
  pub.dmDriverVersion = 0x0100;
  pub.dmSize = sizeof(SEngineDevMode);
  pub.dmDriverExtra = sizeof(SZplDevModePrivate);
  // Names the public fields that carry values and must grow with them. Accept does not consult it;
  // it goes by the sizes and the values.
  pub.dmFields = ENGINE_DM_ORIENTATION | ENGINE_DM_PAPERSIZE | ENGINE_DM_PAPERLENGTH | ENGINE_DM_PAPERWIDTH |
                 ENGINE_DM_COPIES | ENGINE_DM_PRINTQUALITY | ENGINE_DM_YRESOLUTION | ENGINE_DM_COLLATE;
  pub.dmOrientation = 1;
  pub.dmPaperSize = 256;  // a size of its own
  pub.dmPaperLength = static_cast<SHORT>(s.nPaperLength);
  pub.dmPaperWidth = static_cast<SHORT>(s.nPaperWidth);
  pub.dmScale = 100;
  // Capped at the largest 16-bit value, since a plain cast of 40000 would come out negative; the
  // private part keeps the full count.
  pub.dmCopies = static_cast<SHORT>(std::min(s.nLabelCopies, 32767));
  pub.dmPrintQuality = static_cast<SHORT>(model.nDpi);
  pub.dmYResolution = static_cast<SHORT>(model.nDpi);
  pub.dmCollate = s.bCollate ? 1 : 0;

  SZplDevModePrivate& p = out->priv;
  // Accept takes the engine's own values back only when both of these match, so a change to the
  // private layout needs a new version.
  p.dwSignature = ZPL_DM_SIGNATURE;
  p.dwVersion = ZPL_DM_VERSION;
  p.nHostFlag8 = 1;
  p.nLabelCopies = s.nLabelCopies;
  p.nJobCopies = s.nJobCopies;
  p.nHostFlag20 = 1;
  p.nDarkness = s.nDarkness;
  p.nPrintSpeed = s.nPrintSpeed;
  p.nPaperSupport = s.nPaperSupport;
  p.nPrintMethod = s.nPrintMethod;
  p.nPrintWidth = s.nPrintWidth;
  p.nGraphicsCompression = s.nGraphicsCompression;
  p.nPrintMode = s.nPrintMode;
  p.nLabelTop = s.nLabelTop;
  p.nLabelShift = s.nLabelShift;
  p.nPaperWidth = s.nPaperWidth;
  p.nPaperLength = s.nPaperLength;
  p.nHost192 = 1;
  p.nHost196 = 1;
  // The second pair repeats the paper size with length before width, the reverse of the first
  // pair; both must hold the same size.
  p.nPaperLength2 = s.nPaperLength;
  p.nPaperWidth2 = s.nPaperWidth;
}

// Reading the user's profile file of the ZPL engine.
#include "modules/zpl/ZplProfile.h"

#include <charconv>
#include <fstream>

#include "modules/zpl/ZplDevMode.h"
#include "platform/files/Paths.h"

namespace {

// Taking '\r' off as well lets files with CR LF line ends parse like the others. The result points
// into the caller's text and is good only as long as that text is.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool ParseInt(const std::string& text, int& out) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars reads a minus sign but refuses a plus, so a leading plus is stepped over here.
  if (first != last && *first == '+') ++first;
  int v = 0;
  auto [p, ec] = std::from_chars(first, last, v);
  // The number must fill the whole text: "12x", an empty text and a value too large for int are
  // refused, and out then keeps its old value.
  if (ec != std::errc() || p != last) return false;
  out = v;
  return true;
}

}  // namespace

std::string CZplProfile::Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

void CZplProfile::Parse(std::string_view text) {
  sections_.clear();
  std::string current;
  bool inSection = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // Without a final line break the rest of the text is the last line, and the emptied view ends
    // the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) {
        // A heading that is never closed also ends the section before it, so the keys below it are
        // dropped and not credited to the wrong section.
        inSection = false;
        continue;
      }
      // A section named twice is merged, as both headings lead to the same upper-case entry.
      current = Upper(Trim(line.substr(1, close - 1)));
      inSection = true;
      continue;
    }
    size_t eq = line.find('=');
    if (!inSection || eq == std::string_view::npos) continue;
    // The split is at the first '=', so a value may hold further ones.
    std::string key = Upper(Trim(line.substr(0, eq)));
    if (key.empty()) continue;
    // The first value of a key counts, as the platform's profile reader answers.
    sections_[current].emplace(key, std::string(Trim(line.substr(eq + 1))));
  }
}

bool CZplProfile::Load(LPCWSTR platformPath) {
  // Cleared before the first check, so that every early return leaves an empty profile and not the
  // one loaded before.
  sections_.clear();
  if (!platformPath || !*platformPath) return false;
  DWORD err = 0;
  std::string path = QvPathToLinux(platformPath, false, &err);
  if (path.empty() || err != 0) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One byte more than the limit is asked for, which tells a file of exactly 262144 bytes (taken)
  // from a longer one (refused) without asking for its size.
  std::string text(kMaxFileSize + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  size_t got = static_cast<size_t>(in.gcount());
  if (got > kMaxFileSize) return false;
  text.resize(got);
  Parse(text);
  return true;
}

void CZplProfile::ApplySection(const std::string& section, SZplSettings& st) const {
  auto s = sections_.find(section);
  if (s == sections_.end()) return;
  for (const auto& [key, raw] : s->second) {
    // Raised to capitals like the keys, so the comparisons below must be written in capitals too.
    // Each key sets a field of its own, so the map's alphabetical order does not matter.
    const std::string value = Upper(raw);
    int n = 0;
    if (key == "DARKNESS") {
      if (value == "PRINTER") st.nDarkness = -1;
      else if (ParseInt(value, n) && n >= 0 && n <= 30) st.nDarkness = n;
    } else if (key == "PRINTSPEED") {
      // 0 stands for the printer's own speed, which is why a typed 0 is not accepted as a number.
      if (value == "PRINTER") st.nPrintSpeed = 0;
      else if (ParseInt(value, n) && n > 0 && n <= 14) st.nPrintSpeed = n;
    } else if (key == "PRINTMETHOD") {
      if (value == "DIRECTTHERMAL") st.nPrintMethod = ZPL_METHOD_DIRECT;
      else if (value == "THERMALTRANSFER") st.nPrintMethod = ZPL_METHOD_TRANSFER;
      else if (value == "PRINTER") st.nPrintMethod = ZPL_METHOD_PRINTER;
    } else if (key == "PRINTMODE") {
      if (value == "TEAROFF") st.nPrintMode = ZPL_MODE_TEAROFF;
      else if (value == "PEELOFF") st.nPrintMode = ZPL_MODE_PEELOFF;
      else if (value == "CUTTER") st.nPrintMode = ZPL_MODE_CUTTER;
      else if (value == "REWIND") st.nPrintMode = ZPL_MODE_REWIND;
      else if (value == "PRINTER") st.nPrintMode = ZPL_MODE_PRINTER;
    } else if (key == "PRINTWIDTH") {
      if (ParseInt(value, n) && n >= 0 && n <= 32000) st.nPrintWidth = n;
    } else if (key == "COMPRESSION") {
      if (value == "Z64") st.nGraphicsCompression = ZPL_GF_Z64;
      else if (value == "ASCII") st.nGraphicsCompression = ZPL_GF_ASCII;
    } else if (key == "LABELTOP") {
      if (ParseInt(value, n) && n >= -120 && n <= 120) st.nLabelTop = n;
    } else if (key == "LABELSHIFT") {
      if (ParseInt(value, n) && n >= -9999 && n <= 9999) st.nLabelShift = n;
    }
  }
}

void CZplProfile::Apply(std::u16string_view model, SZplSettings& settings) const {
  ApplySection("ZPL", settings);
  std::string name = "ZPL ";
  // The name must come out as Parse stored the heading: TL203 looks for "ZPL TL203", with one
  // blank between. A character outside ASCII becomes '?'.
  for (char16_t c : model) name += (c < 0x80) ? static_cast<char>(c) : '?';
  ApplySection(Upper(name), settings);
}

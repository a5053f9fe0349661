// Fuzzes the code-page conversions: any bytes as UTF-8 or ANSI, any code units as UTF-16, with
// exact and short output buffers. 1252 must round-trip every byte; UTF-8 must be stable once
// decoded.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/CodePage.h"

namespace {

// Feeds each input through the conversions in both directions and aborts when a result breaks a
// rule. Decode and Encode first ask for the needed length, then convert into exactly that much
// room, so a wrong length shows at once. Decode returns empty text for refused input, while Encode
// treats a refusal as a failure.
std::u16string Decode(UINT cp, const char* s, int n, DWORD flags = 0) {
  if (n <= 0) return {};
  const int need = MultiByteToWideChar(cp, flags, s, n, nullptr, 0);
  if (need <= 0) return {};
  std::u16string out(static_cast<size_t>(need), u'\0');
  if (MultiByteToWideChar(cp, flags, s, n, out.data(), need) != need) abort();
  // A need of 1 is left out because a buffer length of 0 would ask for the size instead of
  // failing.
  if (need > 1) {  // one short must fail, not overrun
    std::u16string tight(static_cast<size_t>(need - 1), u'\0');
    if (MultiByteToWideChar(cp, flags, s, n, tight.data(), need - 1) != 0) abort();
  }
  return out;
}

std::string Encode(UINT cp, const std::u16string& w) {
  if (w.empty()) return {};
  BOOL used = FALSE;
  // The Windows rules forbid the used-default pointer with UTF-8.
  BOOL* pUsed = cp == CP_UTF8 ? nullptr : &used;
  const int n = static_cast<int>(w.size());
  const int need = WideCharToMultiByte(cp, 0, w.data(), n, nullptr, 0, nullptr, pUsed);
  if (need <= 0) abort();
  std::string out(static_cast<size_t>(need), '\0');
  if (WideCharToMultiByte(cp, 0, w.data(), n, out.data(), need, nullptr, pUsed) != need) abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const int n = static_cast<int>(size);

  const std::u16string ansi = Decode(CP_ACP, bytes, n);
  if (size && Encode(CP_ACP, ansi) != std::string(bytes, size)) abort();

  // Compared as text, not bytes: a lone FF becomes U+FFFD, which encodes as three other bytes.
  const std::u16string utf = Decode(CP_UTF8, bytes, n);
  const std::string again = Encode(CP_UTF8, utf);
  if (Decode(CP_UTF8, again.data(), static_cast<int>(again.size())) != utf) abort();
  Decode(CP_UTF8, bytes, n, MB_ERR_INVALID_CHARS);

  std::u16string units(size / 2, u'\0');
  // Low byte first, so 41 00 gives A; an odd last byte is dropped.
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  Encode(CP_ACP, units);
  const std::string u8 = Encode(CP_UTF8, units);
  Decode(CP_UTF8, u8.data(), static_cast<int>(u8.size()), MB_ERR_INVALID_CHARS);  // our own UTF-8 is valid
  // Asked directly, since Decode would hide a refusal behind an empty result.
  if (!u8.empty() && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, u8.data(), static_cast<int>(u8.size()),
                                         nullptr, 0) == 0)
    abort();
  return 0;
}

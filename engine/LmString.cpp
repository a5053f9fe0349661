// The owning converters between the engine side's ANSI text and the device side's wide text.
#include "engine/LmString.h"

#include <cstring>

namespace {

int WideLength(LPCWSTR text, int max) {
  int n = 0;
  if (text)
    while ((max < 0 || n < max) && text[n]) ++n;
  return n;
}

}  // namespace

CLmString::CLmString(LPCWSTR text) : CLmString(text, -1) {}

CLmString::CLmString(LPCWSTR text, int count) {
  const int chars = WideLength(text, count);
  int bytes = chars > 0 ? WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr) : 0;
  if (bytes < 0) bytes = 0;
  // One byte more than the converted text with its terminator.
  m_text = std::make_unique<char[]>(static_cast<size_t>(bytes) + 2);
  if (bytes > 0) bytes = WideCharToMultiByte(CP_ACP, 0, text, chars, m_text.get(), bytes, nullptr, nullptr);
  m_length = bytes > 0 ? bytes : 0;
  m_text[static_cast<size_t>(m_length)] = 0;
}

CLmString::~CLmString() = default;

CDevString::CDevString(LPCSTR text) { Convert(text, text ? static_cast<int>(std::strlen(text)) : 0); }

CDevString::CDevString(const void* buffer, size_t size) {
  const char* text = static_cast<const char*>(buffer);
  size_t n = 0;
  if (text) {
    const void* nul = std::memchr(text, 0, size);
    n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
  }
  if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  Convert(text, static_cast<int>(n));
}

void CDevString::Convert(LPCSTR text, int bytes) {
  int chars = bytes > 0 ? MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0) : 0;
  if (chars < 0) chars = 0;
  // One character more than the converted text with its terminator.
  m_text = std::make_unique<WCHAR[]>(static_cast<size_t>(chars) + 2);
  if (chars > 0) chars = MultiByteToWideChar(CP_ACP, 0, text, bytes, m_text.get(), chars);
  m_length = chars > 0 ? chars : 0;
  m_text[static_cast<size_t>(m_length)] = 0;
}

CDevString::~CDevString() = default;

// String lists.
#include "util/MulString.h"

#include <algorithm>
#include <string>

// Stores strings one after another, each with its terminator, in a single buffer, with parallel
// tables of item pointers and lengths. Splitting, loading and item-by-item building all end in
// Add, which makes room in both before it writes. Because the item pointers point into the buffer,
// whatever replaces or copies the buffer must also recompute them.
IMPLEMENT_DYNAMIC(CMulString, CObject)

namespace {
constexpr uint64_t kBufferStep = 512;
constexpr int kTableStep = 32;
}  // namespace

CMulString::CMulString()
    : m_buffer(std::make_unique<WCHAR[]>(kBufferStep)),
      m_capacity(kBufferStep),
      m_items(std::make_unique<WCHAR*[]>(kTableStep)),
      m_lengths(std::make_unique<int64_t[]>(kTableStep)),
      m_tableCapacity(kTableStep) {}

// Delegating to the default constructor first gives SetText a buffer and tables to write into.
CMulString::CMulString(LPCWSTR text, int separator) : CMulString() { SetText(text, separator); }

CMulString::CMulString(UINT stringId, HINSTANCE module) : CMulString() { LoadString(stringId, module); }

CMulString::~CMulString() = default;

CMulString::CMulString(const CMulString& other) : CMulString() { Copy(other); }

CMulString& CMulString::operator=(const CMulString& other) {
  if (this != &other) Copy(other);
  return *this;
}

// Only the counts go back to zero; the memory is kept for the next filling.
void CMulString::Clear() {
  m_used = 0;
  m_count = 0;
}

void CMulString::GrowBuffer(uint64_t needed) {
  if (needed <= m_capacity) return;
  // Rounds the shortfall up to whole steps: from 512 to a needed 1100 it is 588, so two steps and
  // a capacity of 1536.
  const uint64_t steps = (needed - m_capacity + kBufferStep - 1) / kBufferStep;
  const uint64_t capacity = m_capacity + steps * kBufferStep;
  auto buffer = std::make_unique<WCHAR[]>(capacity);
  std::copy(m_buffer.get(), m_buffer.get() + m_used, buffer.get());
  // Each pointer keeps its offset in the new buffer. This has to happen before the old buffer,
  // which the offsets are measured from, is freed below.
  for (int i = 0; i < m_count; ++i) m_items[i] = buffer.get() + (m_items[i] - m_buffer.get());
  m_buffer = std::move(buffer);
  m_capacity = capacity;
}

void CMulString::GrowTables(int needed) {
  if (needed <= m_tableCapacity) return;
  // Rounds up to a multiple of 32, so a 33rd item gives tables of 64.
  const int capacity = ((needed + kTableStep - 1) / kTableStep) * kTableStep;
  auto items = std::make_unique<WCHAR*[]>(static_cast<size_t>(capacity));
  auto lengths = std::make_unique<int64_t[]>(static_cast<size_t>(capacity));
  std::copy(m_items.get(), m_items.get() + m_count, items.get());
  std::copy(m_lengths.get(), m_lengths.get() + m_count, lengths.get());
  m_items = std::move(items);
  m_lengths = std::move(lengths);
  m_tableCapacity = capacity;
}

void CMulString::Add(LPCWSTR text, int64_t count) {
  if (!text) text = u"";
  const uint64_t length = count < 0 ? qv_wcslen(text) : static_cast<uint64_t>(count);
  // The text may lie in this buffer, which growing frees: keep it as an offset until then.
  const WCHAR* base = m_buffer.get();
  const bool inside = text >= base && text < base + m_capacity;
  const uint64_t offset = inside ? static_cast<uint64_t>(text - base) : 0;
  GrowBuffer(m_used + length + 1);
  GrowTables(m_count + 1);
  if (inside) text = m_buffer.get() + offset;
  WCHAR* item = m_buffer.get() + m_used;
  std::copy(text, text + length, item);  // copy forward: the source never lies after the target
  item[length] = 0;
  m_items[m_count] = item;
  m_lengths[m_count] = static_cast<int64_t>(length);
  ++m_count;
  // The terminator counts as used, so the next item starts right after it.
  m_used += length + 1;
}

void CMulString::SetText(LPCWSTR text, int separator) {
  Clear();
  if (!text || !*text) return;
  WCHAR sep;
  if (separator >= 0) {
    sep = static_cast<WCHAR>(separator & 0xFFFF);
  } else {
    // Stepping past the separator keeps it from producing an empty first item: "|a|b" gives "a"
    // and "b".
    sep = *text++;
  }
  const WCHAR* start = text;
  for (const WCHAR* p = text;; ++p) {
    // The end of the text closes an item just as a separator does, so empty items are kept: "a;;b"
    // split at ';' gives "a", "" and "b", and a trailing separator adds an empty last item.
    if (*p == sep || *p == 0) {
      Add(start, p - start);
      if (*p == 0) break;
      start = p + 1;
    }
  }
}

BOOL CMulString::LoadString(UINT stringId, HINSTANCE module) {
  CStringW text;
  if (module) {
    auto buffer = std::make_unique<WCHAR[]>(1024);
    const int n = LoadStringW(module, stringId, buffer.get(), 1024);
    text = CStringW(buffer.get(), n);
  } else if (text.LoadString(stringId)) {
    // Gives this path the same limit as the one above, whose 1024 characters include the
    // terminator.
    text.Truncate(1023);
  }
  SetText(text, -1);
  return TRUE;
}

// The other list must not be this one, since Clear zeroes the counts that are read afterwards;
// operator= checks for that. Clearing first also means that growing has no old items to carry
// over.
void CMulString::Copy(const CMulString& other) {
  Clear();
  GrowBuffer(other.m_used);
  GrowTables(other.m_count);
  std::copy(other.m_buffer.get(), other.m_buffer.get() + other.m_used, m_buffer.get());
  std::copy(other.m_lengths.get(), other.m_lengths.get() + other.m_count, m_lengths.get());
  for (int i = 0; i < other.m_count; ++i) m_items[i] = m_buffer.get() + (other.m_items[i] - other.m_buffer.get());
  m_used = other.m_used;
  m_count = other.m_count;
}

// SetText with separator -1 reverses this as long as no item holds the separator: "a" and "b"
// joined with ';' give ";a;b".
CStringW CMulString::Join(WCHAR separator) const {
  CStringW out;
  for (int i = 0; i < m_count; ++i) {
    out += separator;
    out.Append(m_items[i], static_cast<int>(m_lengths[i]));
  }
  return out;
}

BOOL CMulString::FillListBox(HWND listBox, BOOL emptyFirst) const {
  if (emptyFirst) SendMessageW(listBox, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < m_count; ++i) SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_items[i]));
  return TRUE;
}

BOOL CMulString::FillComboBox(HWND comboBox, BOOL emptyFirst) const {
  if (emptyFirst) SendMessageW(comboBox, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < m_count; ++i) SendMessageW(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_items[i]));
  return TRUE;
}

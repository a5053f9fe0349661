// The kinds of file `qvprint print` takes, and the header walk over a record stream as it is
// spooled.
#include "tools/qvprint/PrintFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "abi/RecordStream.h"

namespace {

uint32_t Le32(const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

}  // namespace

EPrintFile ClassifyPrintFile(const std::vector<char>& head) {
  const auto first = std::find_if(head.begin(), head.end(), [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; });
  // A record stream begins with a record's command code, never with text: a file that begins
  // with '{' is a label description, which qvprint label renders into a stream and prints.
  if (first != head.end() && *first == '{' && (first - head.begin() > 0 || head.size() < 4 || head[1] != 0))
    return EPrintFile::LabelDescription;
  // The printer's language: commands of a caret or a tilde and their letters (^XA, ~DG ...).
  if (first != head.end() && first + 1 != head.end() && (*first == '^' || *first == '~') &&
      std::isalpha(static_cast<unsigned char>(first[1])))
    return EPrintFile::PrinterLanguage;
  // A record's command code is a small number: its upper bytes are 0, which no text, picture or
  // other file format begins with. A file too short for a code is a stream cut short.
  if (head.size() < 4 || (head[2] == 0 && head[3] == 0)) return EPrintFile::Records;
  return EPrintFile::Other;
}

size_t CSpooledRecords::Take(const char* bytes, size_t size) {
  size_t i = 0;
  while (i < size && !m_stopped) {
    if (m_bodyLeft > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(m_bodyLeft, size - i));
      i += n;
      m_bodyLeft -= n;
      if (m_bodyLeft == 0 && m_stopAfterBody) m_stopped = true;
      continue;
    }
    const size_t n = std::min(sizeof(m_header) - m_held, size - i);
    std::memcpy(m_header + m_held, bytes + i, n);
    m_held += n;
    i += n;
    if (m_held < sizeof(m_header)) break;
    m_held = 0;
    const uint32_t command = Le32(m_header), length = Le32(m_header + 4);
    m_recordAt = m_offset + i - sizeof(m_header);
    if (length > kMaxPrintRecordBody) {
      m_tooLong = length;
      m_stopped = true;
      break;
    }
    const bool known = (command >= DRVOUT_STARTDOC && command <= DRVOUT_PAGEGRAPHICS) || command == DRVOUT_TEXTOUT ||
                       command == DRVOUT_ESCAPE || (command >= DRVOUT_POLYLINE && command <= DRVOUT_FONTTEXT);
    // The driver judges the refused record itself, whole: its reason is the job's.
    if (!known || (m_first && command != DRVOUT_STARTDOC)) m_stopAfterBody = true;
    m_first = false;
    m_bodyLeft = length;
    if (length == 0 && m_stopAfterBody) m_stopped = true;
  }
  m_offset += i;
  return i;
}

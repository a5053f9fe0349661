// What `qvprint print` takes and how it reads it: a record stream, which the printer's driver
// despools, or a file in the printer's language, sent to the port as it is; and the walk over a
// record stream's headers as it is spooled, which ends the stream at the first record the driver
// refuses at once and refuses a body longer than a record may hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The longest record body `print` spools: a band of page graphics, the largest record a label
// has, takes a few megabytes on the widest and longest label at 600 dpi.
inline constexpr uint32_t kMaxPrintRecordBody = 64u << 20;
// The file is read and spooled a piece at a time: a long stream is never held whole.
inline constexpr size_t kPrintReadBytes = size_t{1} << 20;

enum class EPrintFile { Records, PrinterLanguage, LabelDescription, Other };

// What the file is, from its first bytes.
EPrintFile ClassifyPrintFile(const std::vector<char>& head);

class CSpooledRecords {
 public:
  // How many of the `size` bytes to spool: fewer once the stream ends at a refused record.
  size_t Take(const char* bytes, size_t size);
  // Nothing more is spooled: the stream ended at a refused record (or a body too long).
  bool Stopped() const { return m_stopped; }
  // The body length of a record longer than a record may hold; 0 when none came.
  uint32_t TooLong() const { return m_tooLong; }
  // Where the last record's header began.
  uint64_t RecordAt() const { return m_recordAt; }

 private:
  unsigned char m_header[8] = {};
  size_t m_held = 0;
  uint64_t m_bodyLeft = 0, m_offset = 0, m_recordAt = 0;
  uint32_t m_tooLong = 0;
  bool m_first = true, m_stopAfterBody = false, m_stopped = false;
};

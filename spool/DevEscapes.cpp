// Escapes of the record stream: the dispatch by escape number, and the handlers of the standard
// escapes (support query, copy count, pass-through) and of the driver's set-up escapes (cutter,
// stored-format choice, output suppression); the counter escapes live with the counters. Each
// handler reads its input only within the size the ESCAPE record carried.
#include <algorithm>
#include <cstring>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "spool/EscapeRecords.h"
#include "abi/RecordStream.h"

namespace {

// A little-endian 32-bit value into an output area, as many of its bytes as the area holds.
void WriteOutputValue(BYTE* output, DWORD outputSize, int32_t value) {
  if (!output || outputSize == 0) return;
  BYTE bytes[4];
  std::memcpy(bytes, &value, sizeof(bytes));
  std::memcpy(output, bytes, std::min<size_t>(outputSize, sizeof(bytes)));
}

std::optional<int32_t> ReadInputValue(const BYTE* input, DWORD size) {
  if (!input || size < 4) return std::nullopt;
  return CRecordReader(std::span<const BYTE>(input, size)).I32(0);
}

}  // namespace

int CDev::Escape(int escape, DWORD inputSize, const BYTE* input, DWORD outputSize, BYTE* output) {
  // No input is a null input with size 0, and likewise for the output area.
  if (!input || inputSize == 0) {
    input = nullptr;
    inputSize = 0;
  }
  if (!output || outputSize == 0) {
    output = nullptr;
    outputSize = 0;
  }
  switch (escape) {
    case ESCAPE_QUERYESCSUPPORT:
      return EscQuerySupport(input, inputSize);
    case ESCAPE_SETCOPYCOUNT:
      // A page a copy's further copies print one label each, and send what passes through once.
      if (!bReplayingPage) EscSetCopyCount(input, inputSize, output, outputSize);
      return 1;
    case ESCAPE_PASSTHROUGH:
      return bReplayingPage ? 1 : EscPassThrough(input, inputSize);
    case ESCAPE_SETCOUNTERFIELD:
      return EscCounterField(input, inputSize);
    case ESCAPE_DRAWLINE:
      return EscLine(input, inputSize);
    case ESCAPE_DRAWBARCODE:
      return EscBarcode(input, inputSize);
    case ESCAPE_SETCUTTER:
      EscSetCutter(input, inputSize, output, outputSize);
      return 1;
    case ESCAPE_SELECTFORMAT:
      EscSelectFormat(input, inputSize);
      return 1;
    case ESCAPE_TEXTFIELD:
      return EscTextField(input, inputSize);
    case ESCAPE_BEGINPICTURE:
      return EscBeginPicture(input, inputSize);
    case ESCAPE_ENDPICTURE:
      return EscEndPicture(input, inputSize);
    case ESCAPE_BEGINSUPPRESS:
      EscSuppressOutput(input, inputSize);
      return 1;
    case ESCAPE_ENDSUPPRESS:
      EscResumeOutput();
      return 1;
    case ESCAPE_DEFINECOUNTER:
      return EscDefineCounter(input, inputSize);
    case ESCAPE_NULLESCAPE:
      OnNullEscape();
      return 1;
    case ESCAPE_DOWNLOADSOFTFONT:
      return EscDownloadSoftFont(input, inputSize);
    default:
      return 0;
  }
}

int CDev::OnNullEscape() { return 0; }

int CDev::EscQuerySupport(const BYTE* input, DWORD size) {
  if (!input || size < 2) return 0;
  const auto escape = static_cast<int16_t>(CRecordReader(std::span<const BYTE>(input, size)).U16(0).value_or(0));
  switch (escape) {
    case ESCAPE_QUERYESCSUPPORT:
    case ESCAPE_SETCOPYCOUNT:
    case ESCAPE_PASSTHROUGH:
    case ESCAPE_SETCOUNTERFIELD:
    case ESCAPE_DRAWLINE:
    case ESCAPE_DRAWBARCODE:
    case ESCAPE_SETCUTTER:
    case ESCAPE_SELECTFORMAT:
    case ESCAPE_TEXTFIELD:
    case ESCAPE_NULLESCAPE:
      return 1;
    default:
      // The picture, suppression, counter-definition and soft-font escapes work but are not
      // announced.
      return 0;
  }
}

int CDev::EscSetCopyCount(const BYTE* input, DWORD size, BYTE* output, DWORD outputSize) {
  const auto value = ReadInputValue(input, size);
  if (!value) return 0;
  // The copy count is a 16-bit field: a model maximum beyond it is held to it.
  const int maximum = std::clamp(pModel->nMaxCopies, 1, 32767);
  DEVMODEW* dm = DevModePublic(pDevMode.get());
  dm->dmCopies = static_cast<short>(std::clamp(*value, 1, maximum));
  nJobOverrides |= 1;
  // The copies the printer makes and the steps of the counters are both this count.
  if (!DeviceCopiesChanged()) return 0;
  WriteOutputValue(output, outputSize, static_cast<int16_t>(dm->dmCopies));
  return 1;
}

int CDev::EscPassThrough(const BYTE* input, DWORD size) {
  std::span<const BYTE> bytes;
  if (!PassThroughBytes(input, size, bytes)) return 0;
  if (pOutBuffer && !bytes.empty()) pOutBuffer->WriteData(bytes.data(), static_cast<int>(bytes.size()));
  return 1;
}

int CDev::PassThroughBytes(const BYTE* input, DWORD size, std::span<const BYTE>& bytes) {
  bytes = {};
  if (!input || size < 2) return 0;
  const uint16_t count = CRecordReader(std::span<const BYTE>(input, size)).U16(0).value_or(0);
  // A count beyond the input is a malformed record: nothing of it is sent.
  if (count > size - 2) return DamagedRecord();
  bytes = std::span<const BYTE>(input + 2, count);
  return 1;
}

int CDev::EscLine(const BYTE* input, DWORD size) {
  const auto record = DecodeLineRecord(input, size);
  if (!record) return DamagedRecord();
  return DrawLine(*record);
}

int CDev::EscBarcode(const BYTE* input, DWORD size) {
  if (!input || size == 0) return 0;
  return OutputBarcode(input, size);
}

int CDev::EscSetCutter(const BYTE* input, DWORD size, BYTE* output, DWORD outputSize) {
  const auto value = ReadInputValue(input, size);
  if (!value) return 0;
  SDrvPrivateDevMode* priv = DevModePrivate(pDevMode.get());
  const int32_t cutter = std::clamp(*value, 0, std::max(pModel->nMaxCutter, 0));
  priv->nCutter = cutter;
  nJobOverrides |= 2;
  WriteOutputValue(output, outputSize, cutter);
  return 1;
}

int CDev::EscSelectFormat(const BYTE* input, DWORD size) {
  const auto record = DecodeFormatSelectRecord(input, size);
  if (!record) return DamagedRecord();
  int mode = 0;
  switch (record->nMode) {
    case 1: mode = 2; break;
    case 2: mode = 1; break;
    case 3: mode = 4; break;
    case 4: mode = 3; break;
    default: mode = 0; break;
  }
  SDrvPrivateDevMode* priv = DevModePrivate(pDevMode.get());
  priv->nFormatMode = mode;
  // The format number is taken as unsigned 16 bits, so the "@" name is always a plain decimal.
  CStringW name;
  name.Format(u"@%u", static_cast<unsigned>(static_cast<uint16_t>(record->nNumber)));
  WCHAR field[32] = {};
  const int length = std::min(name.GetLength(), 31);
  std::memcpy(field, name.GetString(), static_cast<size_t>(length) * sizeof(WCHAR));
  std::memcpy(priv->szFormatName, field, sizeof(field));
  nJobOverrides |= 4 | 8;
  return 1;
}

int CDev::EscSuppressOutput(const BYTE* input, DWORD size) {
  if (!input || size == 0) return 0;
  return SuppressOutput();
}

int CDev::EscResumeOutput() {
  ResumeOutput();
  return 1;
}

int CDev::EscDownloadSoftFont(const BYTE* input, DWORD size) {
  if (!input || size == 0) return 0;
  return RegisterSoftFont(input, size);
}

// qvprint: text conversions and error descriptions shared by the commands.
#include <cstdio>
#include <string>

#include "abi/JobErrors.h"
#include "platform/base/ErrorText.h"
#include "platform/spooler/Port.h"
#include "tools/qvprint/Qvprint.h"

std::string Utf8(const CStringW& text) { return text.ToUtf8(); }
std::string Utf8(const std::u16string& text) { return CStringW(std::u16string_view(text)).ToUtf8(); }
CStringW Wide(const std::string& utf8) { return CStringW::FromUtf8(utf8); }

std::string Shown(std::u16string_view text) {
  std::u16string out;
  for (const char16_t c : text) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
                         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    if (c == u'\r') out += u"\\r";
    else if (c == u'\n') out += u"\\n";
    else if (c == u'\t') out += u"\\t";
    else if (!control) out += c;
    else {
      char escape[8];
      std::snprintf(escape, sizeof escape, c <= 0xFF ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
      for (const char* e = escape; *e; ++e) out += static_cast<char16_t>(*e);
    }
  }
  return Utf8(out);
}

std::string Shown(const std::string& utf8) { return Shown(Wide(utf8).Str()); }

// The driver's own codes are named here; the platform's through the layer's table.
std::string ErrorText(DWORD error) {
  struct Name {
    DWORD code;
    const char* text;
  };
  static const Name kDriverNames[] = {
      {QV_ERROR_COUNTER_NAME,
       "a counter's file must be a plain name in the user's counter folder (no folder, drive or \"..\") and its key a "
       "plain name without '='"},
      {QV_ERROR_COUNTER_FILE,
       "a counter's file was refused: it is a link, no regular file or not the user's own, or the user's counter "
       "folder is not the user's own"},
      {QV_ERROR_COUNTER_READ_ONLY, "a counter's value cannot be stored: its file or the user's counter folder is read-only"},
      {QV_ERROR_COUNTER_STORE, "a counter's value cannot be stored: the disk is full or the file system failed"},
      {QV_ERROR_UNKNOWN_DATE_FONT, "a date item names a date font the printer does not have"},
      {QV_ERROR_DATE_OUT_OF_RANGE,
       "a date item's date font has an offset that moves the date beyond the years it can be printed in (1970 to 3000)"},
      {QV_ERROR_OFF_LABEL,
       "an item (a text, a barcode, a line, a box or a picture) would not lie whole on what the printer prints of the "
       "label (the label within the print head, the print width and the printable length, moved by the label top, "
       "the label shift and the print offsets), and the printer would cut it or leave it out"},
      {QV_ERROR_BARCODE_DATA,
       "a barcode (a barcode item, a text in a barcode font or a barcode record) holds data its barcode type does not "
       "take (characters outside its set, a wrong number of digits or check digit, a NUL)"},
      {QV_ERROR_PRINTER_ENDED_EARLY,
       "the printer did not take the job: it ended the connection before the job's end, or with bytes of the job it "
       "never acknowledged"},
      {QV_ERROR_BARCODE_TYPE,
       "a barcode (a text in a barcode font or a barcode record) is of a type the printer does not print, or has a "
       "narrow or wide module of 0"},
      {QV_ERROR_ENGINE_MODULE,
       "the printer's engine module would not load: no engine module of the model's family is installed beside the "
       "driver"},
      {QV_ERROR_DATE_UNPRINTABLE,
       "a date item's date font has a format with characters the printer's fonts cannot print (only Latin-1 prints)"},
      {QV_ERROR_RECORD_ORDER,
       "the job's records are out of order (a page outside the document, a drawing outside a page, a second start or "
       "end of the document or of a page): nothing of it was printed"},
      {QV_ERROR_SPECIAL_TEXT,
       "a text that begins with the escape character (a counter, a date or a field of the text-escape fields file) "
       "cannot be carried out: its numbers, its closing escape character, its fields file or its field is missing or "
       "wrong"},
      {QV_ERROR_UNKNOWN_FACE,
       "a text field or a counter asks for a face that is no font of the printer and that its font mapping does not "
       "map"},
      {QV_ERROR_COUNTER_VALUE,
       "a counter's file holds a value that is no number: the file is left as it is (correct or remove the value)"},
      {QV_ERROR_COUNTER_OVERFLOW,
       "a counter would print a number that does not fit its digits, and cut to them it would repeat one printed "
       "before (the counter and its value are in qvprint events)"},
      {QV_ERROR_COUNTER_REPEAT,
       "two serial numbers of one label step after different numbers of labels, and the printer steps all of a "
       "label's serials alike"},
      {QV_ERROR_COUNTER_COPIES,
       "a counter the driver steps is on a page the printer copies, where the printer cannot step it as the driver "
       "would (a value below 0, a fill other than 0 or blanks, or a wrap among the copies; see qvprint events)"},
      {QV_ERROR_COUNTER_UNPRINTABLE,
       "a counter cannot print: the printer has no device font of its face, or its fill is a character its font does "
       "not print (the counter is in qvprint events)"},
  };
  for (const Name& n : kDriverNames)
    if (n.code == error) return std::string(n.text) + " (error " + std::to_string(error) + ")";
  // The file that blocks the port, for its owner or an administrator to remove.
  if (error == QV_ERROR_PORT_LOCK_BLOCKED) {
    const std::string file = QvPort::BlockingLockFile();
    return "the port is blocked by " + (file.empty() ? std::string("its lock file") : file) +
           ", which is no lock file the spooler made (a link, a folder or another kind of file, or not mode 0644) "
           "and which this user may not replace: its owner or an administrator must remove it (error " +
           std::to_string(error) + ")";
  }
  return QvErrorText(error);
}

int JobFailureExit(DWORD error) {
  switch (error) {
    case QV_ERROR_OFF_LABEL:
    case QV_ERROR_BARCODE_DATA:
    case QV_ERROR_BARCODE_TYPE:
    case QV_ERROR_UNKNOWN_FACE:
    case QV_ERROR_COUNTER_OVERFLOW:
    case QV_ERROR_COUNTER_REPEAT:
    case QV_ERROR_COUNTER_COPIES:
    case QV_ERROR_COUNTER_UNPRINTABLE:
      return kExitUsage;
    case ERROR_HANDLE_EOF:
    case ERROR_INVALID_DATA:
    case ERROR_GEN_FAILURE:
    case QV_ERROR_COUNTER_NAME:
    case QV_ERROR_UNKNOWN_DATE_FONT:
    case QV_ERROR_DATE_OUT_OF_RANGE:
    case QV_ERROR_DATE_UNPRINTABLE:
    case QV_ERROR_RECORD_ORDER:
    case QV_ERROR_SPECIAL_TEXT:
      return kExitDamaged;
    case ERROR_ACCESS_DENIED:
    case QV_ERROR_COUNTER_FILE:
    case QV_ERROR_COUNTER_READ_ONLY:
    case QV_ERROR_COUNTER_VALUE:
      return kExitDenied;
    case QV_ERROR_COUNTER_STORE:
      return kExitFailed;
    case ERROR_BAD_FORMAT:
    case ERROR_MOD_NOT_FOUND:
    case ERROR_PROC_NOT_FOUND:
    case ERROR_INVALID_IMAGE_HASH:
    case QV_ERROR_ENGINE_MODULE:
      return kExitModule;
    default:
      return kExitPort;
  }
}

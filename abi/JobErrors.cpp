// Words for the driver's own job error codes, for whoever tells a user why a job or a save
// failed: the layer's error text asks this table first while a module of ours is loaded.
#include "abi/JobErrors.h"

#include "platform/base/ErrorText.h"

namespace {

// Adds the table to the layer's error texts while this module is loaded.
struct SJobErrorTexts {
  // Hands the layer a pointer to the lookup function, not a copy of the table, so the layer calls
  // back into this module for each text it asks for. The table consists of constants, so it can be
  // searched as soon as this has run, whatever other static objects are still to be constructed.
  SJobErrorTexts() { QvAddErrorTextSource(&QvJobErrorWords); }
  // Has to run before the module's code goes away: otherwise the layer would keep a pointer to a
  // function that is no longer mapped and call it at the next error text.
  ~SJobErrorTexts() { QvRemoveErrorTextSource(&QvJobErrorWords); }
  // A copy would not register anything, yet its destructor would remove the source while the
  // original still counts on it.
  SJobErrorTexts(const SJobErrorTexts&) = delete;
  SJobErrorTexts& operator=(const SJobErrorTexts&) = delete;
};
// Nothing reads this object; its lifetime is the registration. It is constructed with the module's
// other static objects and destroyed with them, so removing it as unused would drop these words
// from the layer's texts.
const SJobErrorTexts kRegistered;

}  // namespace

// Searches the table from the top and returns the text of the first equal code. The pointer is to
// a string literal in this module: callers must not free it, nor keep it after the module is
// unloaded.
const char* QvJobErrorWords(DWORD error) {
  struct Name {
    DWORD code;
    const char* text;
  };
  // Each text is a clause without a capital or a full stop, because QvJobErrorText puts the error
  // number straight after it. A new code in the header needs an entry here too, or it is answered
  // with null like a foreign code. The order of entries has no effect as long as the codes differ.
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
      {QV_ERROR_BARCODE_TYPE,
       "a barcode (a text in a barcode font or a barcode record) is of a type the printer does not print, or has a "
       "narrow or wide module of 0"},
      {QV_ERROR_ENGINE_MODULE,
       "the printer's engine module would not load: no engine module of the model's family is installed beside the "
       "driver"},
      {QV_ERROR_DATE_UNPRINTABLE,
       "a date item's date font has a format with characters the printer's fonts cannot print (only Latin-1 prints)"},
      {QV_ERROR_BLOCK_FULL,
       "with these fonts the description of the printer that every application receives would pass its limit of "
       "65,535 bytes (another program stored fonts meanwhile), and the printer would print nothing: they were not "
       "stored; remove fonts the printer no longer needs first"},
      {QV_ERROR_LABEL_REFUSED,
       "the label was refused as it was drawn: an item the printer cannot print as given (off the label, barcode data "
       "or a barcode type it does not take); nothing of it was printed"},
      {QV_ERROR_RECORD_ORDER,
       "the job's records are out of order (a page outside the document, a drawing outside a page, a second start or "
       "end of the document or of a page): nothing of it was printed"},
      {QV_ERROR_SPECIAL_TEXT,
       "a special text cannot be carried out: a text that begins with the escape character (a counter, a date or a "
       "field of the text-escape fields file) whose numbers, closing escape character, fields file or field is missing "
       "or wrong, or that would print blanks only, or a text in a counter or barcode font of blanks only"},
      {QV_ERROR_BLANK_LABEL,
       "the label would print blank: none of its items puts any ink on it (a text of blanks only, a fields-file "
       "instruction, which prints nothing itself, graphics without a black dot)"},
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
  // Compares the whole code, bit 29 included, so the platform's error 5 does not match 0x20000005.
  for (const Name& n : kDriverNames)
    if (n.code == error) return n.text;
  // Null tells the caller that the code is not one of these. Calling QvErrorText here instead
  // would recurse, since the layer asks this function first.
  return nullptr;
}

std::string QvJobErrorText(DWORD error) {
  // Asks the table directly, so the driver's codes get their words without relying on the
  // registration. The number is written in decimal: 0x20000007 ends in "(error 536870919)". The
  // first operand must be a std::string, as two character pointers cannot be added.
  if (const char* words = QvJobErrorWords(error)) return std::string(words) + " (error " + std::to_string(error) + ")";
  // Codes outside the table, 0 among them, get the layer's text unchanged, with no number added
  // here.
  return QvErrorText(error);
}

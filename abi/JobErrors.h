// The driver's own reasons for a failed job, beside the platform's error codes: the spooler-side
// entry points end a job with them and the job record keeps them, so that whoever printed it
// can say what happened. They are application-defined codes (bit 29 set, which the platform's
// own codes never have).
#pragma once

#include <string>

#include "platform/types/WinTypes.h"

enum : DWORD {
  // A counter's file or key is not a plain name (a separator, "..", a drive, '=' in a key).
  QV_ERROR_COUNTER_NAME = 0x20000001u,
  // A counter's file is a link, no regular file, not the user's own, or lies in a counter folder
  // that is not the user's own.
  QV_ERROR_COUNTER_FILE = 0x20000002u,
  // A counter's file or the user's counter folder may not be written (read-only).
  QV_ERROR_COUNTER_READ_ONLY = 0x20000003u,
  // A counter's value could not be stored (the disk is full or the file system failed).
  QV_ERROR_COUNTER_STORE = 0x20000004u,
  // A date item names a date font the printer does not have: the label would print without it.
  QV_ERROR_UNKNOWN_DATE_FONT = 0x20000005u,
  // A date item's date font moves the date beyond the years the driver prints (1970 to 3000).
  QV_ERROR_DATE_OUT_OF_RANGE = 0x20000006u,
  // An item (a text, a barcode, a line, a box, a picture) would not lie on the label whole where
  // the print offsets put it: the printer would cut it or leave it out.
  QV_ERROR_OFF_LABEL = 0x20000007u,
  // A barcode (an item, a text in a barcode font or a DRAWBARCODE record) holds data its type
  // does not take: characters outside its set, a wrong length or check digit, a NUL.
  QV_ERROR_BARCODE_DATA = 0x20000008u,
  // A date item's date font has a format with characters the printer's fonts cannot print.
  QV_ERROR_DATE_UNPRINTABLE = 0x20000009u,
  // A barcode of a type the printer does not print (no definition of the model), or with a
  // narrow or wide module of 0: the label would print without it.
  QV_ERROR_BARCODE_TYPE = 0x2000000Au,
  // The printer's engine module (the family's printer-language engine) would not load: a
  // stand-in answers the device, and it makes no printer commands.
  QV_ERROR_ENGINE_MODULE = 0x2000000Bu,
  // A collection of printer objects was not saved: with it, the description of the printer that
  // every application receives would pass its 65,535 bytes, and the printer would print nothing.
  QV_ERROR_BLOCK_FULL = 0x2000000Cu,
  // The program that printed the label refused it as it drew it (an item the printer cannot
  // print as given): nothing of it reached the printer.
  QV_ERROR_LABEL_REFUSED = 0x2000000Du,
  // A record lies outside its document or page (a page before the document's start or after its
  // end, a drawing outside a page, a second start or end): the stream cannot print as written.
  QV_ERROR_RECORD_ORDER = 0x20000010u,
  // A special text cannot be carried out (a text that begins with the escape character and names a
  // counter, a date or a field that cannot be, or a counter- or barcode-font text of blanks): the
  // label would print without it.
  QV_ERROR_SPECIAL_TEXT = 0x20000011u,
  // A text field or a counter asks for a face that is no printer font and that the printer's font
  // mapping does not map: it would print in another font at another size, or not at all.
  QV_ERROR_UNKNOWN_FACE = 0x20000012u,
  // A page whose records carry something to draw puts no ink on the label (texts of blanks only, a
  // fields-file instruction, graphics without a black dot): it would print blank.
  QV_ERROR_BLANK_LABEL = 0x20000013u,
  // A counter's file holds a value that is no number (or none an int holds): taking the start
  // value would print numbers again, so the file is left as it is.
  QV_ERROR_COUNTER_VALUE = 0x20000021u,
  // A counter would print a value that does not fit its places: cut to them it would repeat a
  // number already printed.
  QV_ERROR_COUNTER_OVERFLOW = 0x20000022u,
  // Two counters the printer steps on one label step after different numbers of labels, and the
  // printer keeps one for the whole label.
  QV_ERROR_COUNTER_REPEAT = 0x20000023u,
  // A counter the driver steps is on a page the printer copies, and the printer cannot step it
  // as the driver would (its value below 0, a fill other than "0", or a wrap among the copies).
  QV_ERROR_COUNTER_COPIES = 0x20000024u,
  // A counter the job defines cannot print: the printer has no device font of its face, or its
  // fill is a character its font does not print. The label would print without it.
  QV_ERROR_COUNTER_UNPRINTABLE = 0x20000025u,
};

// The words of one of these codes (null for a code that is none of them), and the code told with
// its words ("... (error 536870923)"), the layer's description for any other code.
const char* QvJobErrorWords(DWORD error);
std::string QvJobErrorText(DWORD error);

// The driver's event that names the item off the label (QV_ERROR_OFF_LABEL) and the edge it
// reaches past begins with this text.
inline constexpr char16_t kOffLabelEventPrefix[] = u"An item off the label: ";
// The start of the driver's warning that names a page that would print blank and its items.
inline constexpr char16_t kBlankLabelEventPrefix[] = u"A label that would print blank: ";
// The start of the driver's warning that names a special text that cannot be carried out and why.
inline constexpr char16_t kSpecialTextEventPrefix[] = u"A special text that cannot be carried out: ";

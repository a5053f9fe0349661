// The data rules of the barcode types, shared by the driver and the graphics module: the types
// that take digits only or no small letters, the character set of each type, the fixed data
// lengths, the add-on digits and their separator, the check digits of the EAN/UPC family and
// ITF-14, and the one check of a barcode's data against its type that every barcode passes (a
// barcode item, a text in a barcode font and a DRAWBARCODE record alike).
#pragma once

#include <string>
#include <string_view>

namespace barcodedata {

// Types whose characters are digits (Code 11, 42, and Codabar, 46, with their few signs and
// Codabar's start and stop characters, which CheckData takes): their texts have no descenders.
bool IsDigitsOnly(int type);    // 1-3, 19-33, 42, 46-50, 64-71
bool IsCapitalsOnly(int type);  // 4
bool IsTwoDimensional(int type);  // 43-45, 53-60, 62
// Types whose data the engine-bound device takes without its first and last character: their
// records carry one more character before and after the data.
bool IsFramed(int type);  // 8, 9, 10, 36, 39, 47, 63
// Codabar's data: the start and stop characters it gives (its first and last characters, when
// both are A, B, C or D, in either case; told in capitals) and the characters between them;
// without them, the printer's own start and stop ('A') around the whole data.
struct CodabarParts {
  std::string_view body;
  char start = 'A';
  char stop = 'A';
};
CodabarParts SplitCodabar(std::string_view data);
// The characters Codabar encodes between its start and stop: digits and - $ : / . +
bool IsCodabarCharacter(char c);
// A record's data without the characters around it of a framed type.
std::string_view UnframedData(int type, std::string_view recordData);
// The fixed number of data characters without the check character, -1 when the type has none.
int FixedLength(int type);
// Whether data of a fixed length may also carry its check character (all but the add-ons alone).
bool TakesCheckCharacter(int type);
// The digits of the add-on of types 21, 22, 24, 25, 27, 28, 30 and 31 (2 or 5); else 0.
int AddOnDigits(int type);
// The modulo-10 check digit of an EAN/UPC number (its digits without the check digit).
int EanCheckDigit(std::string_view digits);
// The check digit a number of the type takes (its digits without the check digit; UPC-E's
// from the UPC-A number it stands for); -1 for a type without one.
int CheckDigit(int type, std::string_view digits);

// The data of an add-on type split into its main number and its add-on: one separator (a space,
// '+' or '-') may stand between them and belongs to neither. Types without an add-on keep all
// their data in `main`.
struct SAddOnParts {
  std::string_view main, addOn;
  bool bSeparator = false;
};
SAddOnParts SplitAddOn(int type, std::string_view data);

// Empty when the data suits the type; else what is wrong with it, to follow "barcode type N "
// ("takes 12 digits (or 13 with the check digit), not 3").
std::string CheckData(int type, std::string_view data);

// The data as the printer takes it: the separator before an add-on and a check digit that was
// given (and is right: CheckData) left out, so that the printer draws the check digit it
// computes itself.
std::string PrinterData(int type, std::string_view data);

// The width in dots of the symbol the printer draws for the data as it takes it (PrinterData,
// without the characters around framed types), with its start and stop characters and the check
// characters it adds; -1 for a type whose width this does not know (its estimate then stands).
// The box of a turned barcode is reckoned from its far end: an estimate would move it.
int SymbolWidth(int type, int narrow, int wide, std::string_view data);

// The human-readable digits the EAN/UPC types print outside their bars, in narrow modules along
// the bars' run: EAN-13's first digit before the bars, UPC-A's and UPC-E's number system before
// and their check digit after them (not after an add-on, which comes behind it). 0 elsewhere.
struct SDigitsOutside {
  int nBefore = 0, nAfter = 0;
};
SDigitsOutside DigitsOutsideBars(int type);

}  // namespace barcodedata

// The data rules of the barcode types, shared by the driver and the graphics module: the types
// that take digits only or no small letters, the fixed data lengths, the EAN/UPC check digit,
// and the one check of a barcode's data against its type that a barcode and a text in a barcode
// font both pass.
#pragma once

#include <string>
#include <string_view>

namespace barcodedata {

bool IsDigitsOnly(int type);    // 1-3, 19-33, 42, 46-50, 64-71
bool IsCapitalsOnly(int type);  // 4
// The fixed number of data characters without the check character, -1 when the type has none.
int FixedLength(int type);
// Whether data of a fixed length may also carry its check character (all but the add-ons alone).
bool TakesCheckCharacter(int type);
// The modulo-10 check digit of an EAN/UPC number (its digits without the check digit).
int EanCheckDigit(std::string_view digits);
// Empty when the data suits the type; else what is wrong with it, to follow "barcode type N "
// ("takes 12 digits (or 13 with the check digit), not 3").
std::string CheckData(int type, std::string_view data);

}  // namespace barcodedata

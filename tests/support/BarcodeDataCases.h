// Barcode data that every way a barcode takes (a barcode item of a label, a text in a barcode
// font, an application's DRAWBARCODE record) must treat alike: printed when the type takes it,
// refused (the job fails) when it does not. Add-on types with and without their check digit
// and with a separator, a wrong check digit on each EAN/UPC family, characters beyond ASCII in
// the symbologies of ASCII, a NUL that would cut the data.
#pragma once

#include <string>
#include <vector>

namespace qvtest {

struct SBarcodeDataCase {
  int type;
  std::string data;
  bool prints;
  const char* why = "";  // part of the refusal's text
};

inline std::vector<SBarcodeDataCase> BarcodeDataCases() {
  using namespace std::string_literals;
  return {
      {23, "400638133393", true},
      {23, "4006381333931", true},
      {23, "4006381333932", false, "check digit of 4006381333932 is wrong"},
      {23, "40063813339X", false, "digits only"},
      {23, "4\0"s "0638133393"s, false, "NUL"},
      {24, "40063813339312", true},            // EAN-13 + 2 without its check digit
      {24, "400638133393112", true},           // ... with it
      {24, "400638133393 12", true},           // ... with a separator before the add-on
      {24, "400638133393212", false, "is wrong"},
      {25, "40063813339312345", true},
      {25, "400638133393912345", false, "is wrong"},
      {21, "963850712", true},                 // EAN-8 + 2
      {21, "9638507412", true},
      {21, "9638507512", false, "is wrong"},
      {22, "9638507545678", false, "is wrong"},
      {27, "0360002914512", true},             // UPC-A + 2
      {27, "03600029145212", true},
      {28, "036000291453" "12345", false, "is wrong"},
      {30, "042526112", true},                 // UPC-E + 2: its check digit from the UPC-A number
      {30, "0425261412", true},
      {31, "0425261512345", false, "is wrong"},
      {20, "96385075", false, "is wrong"},
      {26, "036000291453", false, "is wrong"},
      {49, "12345678901231", true},            // ITF-14 with its check digit
      {49, "12345678901234", false, "is wrong"},
      {18, "12345678901231", true},            // ... of the other ITF-14 type
      {18, "12345678901234", false, "is wrong"},
      {29, "01234543", true},                  // UPC-E ending in 4: the check digit of 01234000005
      {29, "01234547", false, "is wrong"},
      {31, "0425261412345", true},             // UPC-E + 5 with the UPC-A number's check digit
      {23, "4006381333900", true},             // a check digit of 0
      {9, "AB\x7f", false, "printable ASCII"},  // DEL, the first byte past ~
      {9, "AB~", true},
      {4, "\xe9\xe9", false, "printable ASCII"},   // Code 39
      {8, "\xe9\xe9", false, "printable ASCII"},   // Code 93
      {9, "AB\xe9", false, "printable ASCII"},     // Code 128
      {34, "A\xe9", false, "printable ASCII"},     // LOGMARS
      {35, "12\xe9", false, "printable ASCII"},    // Plessey
      {9, "AB-12", true},
      {4, "a", false, "no small letters"},
  };
}

}  // namespace qvtest

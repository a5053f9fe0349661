// The run-time class records of the printer-object collections.
#include "driver/PrnObjects.h"

IMPLEMENT_DYNAMIC(CPrnMedia, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnFontMaps, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnSoftFonts, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnFontCartridges, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnBarcodeFonts, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnCounterFonts, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnDateFonts, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnFormats, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnPictures, CPrnObjectArray)

// Any text as the model file's configuration: the bytes after the first line, read in the ANSI
// code page (or, when the first byte is odd, as UTF-8), loaded and asked for every key the
// system uses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/DrvConfig.h"

namespace {

const char16_t* const kIntKeys[] = {
    u"UI/DocumentProperties/Label/bShow",
    u"UI/DocumentProperties/Graphics/bShow",
    u"UI/DocumentProperties/Fonts/bShow",
    u"UI/DocumentProperties/Advanced/bShow",
    u"UI/PrinterProperties/PrinterSettings/bShow",
    u"UI/PrinterProperties/PrinterSettings/FontMapping/bShow",
    u"UI/DocumentProperties/Label/Copies/bShow",
    u"UI/DocumentProperties/Label/TestPrint/bShow",
    u"UI/DocumentProperties/Advanced/TruTypeAsGraphics/bShow",
    u"UI/DocumentProperties/Advanced/TrueTypeDownloadManagement/bShow",
    u"Device/AdjustDevInfoToDocProp",
    u"Device/CanCollate",
    u"LmDevice/DelayedFontLoad",
    u"PrinterObjects/BarcodeFonts/BarcodeModules/BarcodeModuleRSS",
    u"PrinterObjects/BarcodeFonts/bEnable",
    u"PrinterObjects/BarcodeFonts/bClip",
    u"PrinterObjects/CounterFonts/bEnable",
    u"PrinterObjects/DateFonts/bEnable",
    u"Fonts/bConcatenateSpecialTexts",
    u"Fonts/bUseCustomGetTextExtent",
    u"Fonts/DeviceFonts/Enumerate",
    u"Graphics/bCanOptimize",
    u"Graphics/bDefOptimize",
    u"Defaults/DocumentProperties/PaperWidth",
    u"Defaults/DocumentProperties/PaperLength",
};
// The last two entries are patterns in XPath form, matching any element and any attribute, instead
// of one fixed path.
const char16_t* const kTextKeys[] = {
    u"PrinterObjects/CounterFonts/MaxValue", u"SeparatorPage/Prefix", u"SeparatorPage/Postfix", u"//*", u"*/@*",
};
const char16_t* const kEnumKeys[] = {
    u"UI/DocumentProperties/Label/MediaType", u"LmDevice/CopyCountMode", u"PrinterObjects/BarcodeFonts/AlignX",
    u"PrinterObjects/BarcodeFonts/AlignY", u"Fonts/TrueTypeMode", u"Defaults/DocumentProperties/PaperSupport",
};
// Handed to GetEnum together with kValues and the count 5, so both arrays must keep at least five
// entries when either is edited.
const LPCWSTR kNames[] = {u"LABELGAP", u"CONTINUOUS", u"AlignLeft", u"NbLabelInJob", u"DEFAULT"};
const int kValues[] = {1, 2, 0, 1, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte is only the code page flag, so an input of one byte stands for an empty
  // configuration.
  if (size == 0 || size > 1 << 16) return 0;
  const bool utf8 = data[0] & 1;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Keeps what precedes the first NUL; without one, find gives npos and the whole string stays.
  bytes = bytes.substr(0, bytes.find('\0'));
  CStringW text;
  if (utf8) {
    text = CStringW::FromUtf8(bytes);
  } else if (!bytes.empty()) {
    // The first call only measures and the second fills the buffer. The length is passed
    // explicitly, so n counts no terminator; wide supplies its own for c_str(). Empty input skips
    // this branch because MultiByteToWideChar rejects a length of 0.
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    text = CStringW(wide.c_str());
  }
  // The configuration is the text after the first line.
  const int nl = text.Find(u'\n');
  // For "m\n<a/>" nl is 1 and "<a/>" remains. Text with no newline, or with one at position 0, is
  // kept whole.
  if (nl >= 1) text = text.Mid(nl + 1);

  CDrvConfig config;
  // The outcome of loading is not consulted, so the lookups below also run on a configuration
  // whose text was refused.
  config.LoadXmlText(text.GetString());
  for (LPCWSTR key : kIntKeys) config.GetInt(key, 1);
  CStringW out;
  for (LPCWSTR key : kTextKeys) config.GetString(out, key, u"def");
  for (LPCWSTR key : kEnumKeys) config.GetEnum(key, 0, 5, kValues, kNames);
  CStringArray list;
  config.GetStringList(u"PrinterObjects/BarcodeFonts/BarcodeTypes/BarcodeType", list);
  // Gets the same array as the call above, in whatever state that call left it.
  config.GetStringList(u"//*", list);
  config.GetBool(u"UI", TRUE);
  return 0;
}

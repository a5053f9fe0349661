// qvprint: the driver's text settings and the rule by which it reads numbers and flags.
#include "tools/qvprint/PrinterSettings.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <strings.h>

#include "platform/files/Paths.h"
#include "platform/text/String.h"

namespace {

// A text setting longer than this is not read: the driver keeps its default.
constexpr size_t kMaxTextChars = 1023;

// The driver's number rule: white space, a sign, decimal digits, white space; the empty text is
// 0 and a number beyond 32 bits its nearest limit. False when it reads no number.
bool DriverReadsNumber(const std::string& text, int64_t& value) {
  size_t i = 0;
  // The bound is checked here, so both white-space loops stop at the end of the text.
  auto space = [&](size_t at) { return at < text.size() && std::string(" \t\n\v\f\r").find(text[at]) != std::string::npos; };
  while (space(i)) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t n = 0;
  size_t digits = 0;
  // Every digit is consumed and counted, but `n` stops growing once it is past 2^33. That is
  // already beyond the 32-bit limits and leaves room in 64 bits for one more step, so a number of
  // any length cannot overflow and still ends at its limit.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
    if (n <= INT64_C(1) << 33) n = n * 10 + (text[i] - '0');
  while (space(i)) ++i;
  // Anything left over, as in "12a" or "1 2", is no number. Without digits only empty or blank
  // text passes, as 0; a lone sign is refused, and the search is what finds a '+', which leaves
  // `negative` false.
  if (i != text.size() || (digits == 0 && (negative || text.find_first_of("+-") != std::string::npos))) return false;
  n = negative ? -n : n;
  // "3000000000" becomes 2147483647 here, and "-3000000000" becomes -2147483648.
  value = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : n;
  return true;
}

// The text as the plain number it must be: digits with an optional minus sign.
bool IsPlainNumber(const std::string& text) {
  // At most ten digits may follow the sign, the length of the 32-bit limits. Leading zeros and
  // ten-digit numbers beyond the limits still pass, and the caller finds them by comparing the
  // text with the number read.
  const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > start && text.size() <= start + 10 && text.find_first_not_of("0123456789", start) == std::string::npos;
}

}  // namespace

const std::vector<SDriverSetting>& DriverSettings() {
  // Each row gives the name, the kind that selects the check, the default as messages quote it,
  // and a description. The table is built at the first call and stays until the program ends, so
  // pointers to its rows remain valid.
  static const std::vector<SDriverSetting> kSettings = {
      {"InitializeMode", ESettingKind::Number, "the model's (1 when it initialises the printer, else 0)",
       "how the printer is initialised"},
      {"bInitialize", ESettingKind::Flag, "the model's", "the printer is initialised at the next job"},
      {"ResolutionIdx", ESettingKind::Number, "0", "the model's resolution, by its place in the model's list"},
      {"bHasCutter", ESettingKind::Flag, "0", "the printer has a cutter"},
      {"MemoryCard", ESettingKind::Number, "0", "the printer's memory card"},
      {"bHasRfIdProgrammer", ESettingKind::Number, "0", "the printer has an RFID programmer"},
      {"bRoundPageSizeUp", ESettingKind::Flag, "0", "page sizes are rounded up"},
      {"bUseCodeTailoring", ESettingKind::Flag, "1", "tailor codes are used"},
      {"bEditCodeTailoring", ESettingKind::Flag, "0", "tailor codes may be edited"},
      {"bTailorCode", ESettingKind::Flag, "0", "1 turns tailor codes and their editing on"},
      {"bSimulatedJobCut", ESettingKind::Flag, "0", "the cut after each job is simulated"},
      {"bEventLogPrintSuccess", ESettingKind::Flag, "0", "each printed job is written to the event log"},
      {"TextEscapeChar", ESettingKind::CharCode, "64", "the character code of the text escape ('@' is 64)"},
      {"DocPropImmuneFields", ESettingKind::Number, "0", "document settings the application may not change"},
      {"DocPropExtraImmuneFields", ESettingKind::Number, "0", "more document settings the application may not change"},
      {"CustMaxPrintableCy", ESettingKind::Number, "the model's", "the longest printable label (0 or less: the model's)"},
      {"DiagLogFileName", ESettingKind::Path, "", "the diagnostic log file"},
      {"DiagOutputFileName", ESettingKind::Path, "", "the file that gets a copy of the printer's output"},
      {"SeparatorPage", ESettingKind::Path, "", "the file printed before each job"},
      {"ExecuteAfterPrint", ESettingKind::Flag, "0", "run ExeFilePath after each printed job"},
      {"ExeFilePath", ESettingKind::Path, "", "the program to run after each printed job"},
      {"ExeArgs", ESettingKind::Text, "",
       "its arguments ({DOCUMENT} and {PORT} inside one stand for the document's and the port's names)"},
      {"SPLUserModePrinterDriver", ESettingKind::Text, "the driver module", "the module of the driver's folder that despools"},
  };
  return kSettings;
}

const SDriverSetting* FindDriverSetting(const std::string& name) {
  // Case is ignored in the match, and the caller gets the table's own row, so later messages spell
  // the name as the table does.
  for (const SDriverSetting& s : DriverSettings())
    if (strcasecmp(s.name, name.c_str()) == 0) return &s;
  return nullptr;
}

// An empty result means that the driver would take the value exactly as written. The numeric
// checks go from text that reads as no number, through text that reads as a number written
// differently, to a number outside the kind's range.
std::string SettingValueProblem(const SDriverSetting& setting, const std::string& text) {
  const std::string name = setting.name;
  if (setting.kind == ESettingKind::Text || setting.kind == ESettingKind::Path) {
    size_t chars = 0;  // UTF-16 units, as the driver counts: a character above U+FFFF takes two
    // Bytes of the form 10xxxxxx continue a UTF-8 character and add nothing; its first byte adds
    // 1, or 2 from 0xF0 up. So a two-byte "é" counts 1 and a four-byte emoji 2.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
    if (chars > kMaxTextChars)
      return name + " is longer than " + std::to_string(kMaxTextChars) + " characters: the driver would not read it";
    return {};
  }
  int64_t read = 0;
  const bool number = DriverReadsNumber(text, read);
  std::string what = setting.kind == ESettingKind::Flag       ? "a flag (0 or 1)"
                     : setting.kind == ESettingKind::CharCode ? "a character code (a number from 1 to 65535)"
                                                              : "a number";
  if (!number) {
    std::string problem = name + " is " + what + ": the driver reads no number in '" + text + "' and would use " +
                          (*setting.defaultValue ? std::string(setting.defaultValue) : "its default");
    // A single character was probably meant as itself, so its code is offered: '@' gets the hint
    // that it is 64.
    if (setting.kind == ESettingKind::CharCode && text.size() == 1)
      problem += " ('" + text + "' is " + std::to_string(static_cast<unsigned char>(text[0])) + ")";
    return problem;
  }
  // The number read must print back as the same text. "007" is reported as read as 7, "+5" as 5,
  // "-0" and the empty text as 0, and "3000000000" as 2147483647.
  if (!IsPlainNumber(text) || std::to_string(read) != text)
    return name + " is " + what + ": the driver would read '" + text + "' as " + std::to_string(read);
  if (setting.kind == ESettingKind::Flag && read != 0 && read != 1)
    return name + " is " + what + ": the driver would read " + text + " as 1";
  // The message shows the low 16 bits: 65600 would be read as 64, and -1 as 65535.
  if (setting.kind == ESettingKind::CharCode && (read < 1 || read > 65535))
    return name + " is " + what + ": the driver would read " + text + " as " + std::to_string(read & 0xFFFF);
  return {};
}

// `problem` must not be null. It is cleared first because an empty result alone does not tell a
// refusal from an empty setting; only a refusal fills it.
std::string StoredPathText(const std::string& text, std::string* problem) {
  problem->clear();
  const bool drive = text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' && text[2] == '\\';
  // An empty text, a drive path such as C:\x and a name that starts with two backslashes are
  // stored unchanged. "C:x" has no backslash after the colon and goes on as a Linux path.
  if (text.empty() || drive || text.rfind("\\\\", 0) == 0) return text;
  // A Linux path: a name with '\\' in it would read as two names in the platform's form.
  if (text.find('\\') != std::string::npos) {
    *problem = "the driver reads paths in the platform's form, where '\\' separates folders: '" + text +
               "' cannot be named so (give a path without '\\', or in the platform's form, C:\\... or Z:\\...)";
    return {};
  }
  std::error_code ec;
  // A relative name is fixed against the current folder now, since the stored text keeps no trace
  // of that folder: "../a.log" given in /home/u becomes /home/a.log. The dots are resolved on the
  // text alone, so the file need not exist and links are not followed.
  const std::string absolute = std::filesystem::absolute(text, ec).lexically_normal().string();
  // When no absolute path can be formed, the text is converted as it was given.
  return QvPathFromLinux(ec ? text : absolute).ToUtf8();
}

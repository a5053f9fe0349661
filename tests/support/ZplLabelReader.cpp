// The tests' reader of the printer language: commands as the command reference describes them.
#include "tests/support/ZplLabelReader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <utility>

namespace qvtest {

namespace {

std::vector<std::string> Split(const std::string& args) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = args.find(',', start);
    out.push_back(args.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string Arg(const std::vector<std::string>& a, size_t i) { return i < a.size() ? a[i] : std::string(); }

// A number parameter; `fallback` when it is left out.
long long Num(const std::vector<std::string>& a, size_t i, long long fallback) {
  const std::string s = Arg(a, i);
  if (s.empty()) return fallback;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  return end && end != s.c_str() ? v : fallback;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The serial's next value: the rightmost run of digits steps by `step` (and so many times),
// keeping its width, as ^SN and ^SF with a decimal mask do; leading zeros kept or made blanks.
std::string StepSerial(const std::string& start, long long step, long long times, bool zeros) {
  size_t end = start.size();
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(start[end - 1]))) --end;
  if (end == 0) return start;
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(start[begin - 1])) && end - begin < 12) --begin;
  const std::string digits = start.substr(begin, end - begin);
  long long modulo = 1;
  for (size_t i = 0; i < digits.size(); ++i) modulo *= 10;
  long long v = std::strtoll(digits.c_str(), nullptr, 10);
  v = ((v + step * times) % modulo + modulo) % modulo;
  std::string text = std::to_string(v);
  text = std::string(digits.size() - std::min(digits.size(), text.size()), zeros ? '0' : ' ') + text;
  return start.substr(0, begin) + text + start.substr(end);
}

// ^SF: the mask's decimal places ('D', 'd') step by the increment, right-aligned; '%' places
// are left as they are.
std::string StepMasked(const std::string& data, const std::string& mask, long long step, long long times) {
  std::string out = data;
  // The mask applies to the data's last mask-length characters.
  const size_t n = std::min(out.size(), mask.size());
  const size_t at = out.size() - n;
  long long carry = step * times;
  for (size_t i = n; i-- > 0 && carry != 0;) {
    const char m = mask[mask.size() - n + i];
    if (m != 'D' && m != 'd') continue;
    char& c = out[at + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    long long v = (c - '0') + carry;
    carry = v >= 0 ? v / 10 : -((9 - v) / 10);
    v -= carry * 10;
    c = static_cast<char>('0' + v);
  }
  return out;
}

const std::set<std::string> kPassedOver = {
    "MN", "MT", "MM", "PR", "SD", "JU", "JZ", "MD", "LR", "CC", "CT", "CD", "JS", "MF", "MP", "KN", "KP", "JM",
    "PF", "PM", "PP", "SZ", "TA", "CM", "JA", "ID", "HH", "HS", "HI", "HM", "WC", "JB", "JC", "JD", "JE", "JR",
    "MU", "NC", "NI", "RS", "SE", "SL", "SS", "ST", "SX", "WD", "EG", "JL", "JW", "ML", "PH", "PS", "JT"};

}  // namespace

// The code page of ^CI0 is Latin-1 for the characters a label uses.
std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

char Mod10CheckDigit(const std::string& digits) {
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[digits.size() - 1 - i] - '0';
    sum += i % 2 == 0 ? 3 * d : d;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string UpcEAsUpcA(const std::string& e) {
  if (e.size() < 7 || !AllDigits(e.substr(0, 7))) return e;
  const std::string d = e.substr(1, 6);
  const char last = d[5];
  std::string body;
  if (last <= '2') body = d.substr(0, 2) + last + "0000" + d.substr(2, 3);
  else if (last == '3') body = d.substr(0, 3) + "00000" + d.substr(3, 2);
  else if (last == '4') body = d.substr(0, 4) + "00000" + d.substr(4, 1);
  else body = d.substr(0, 5) + "0000" + last;
  return e.substr(0, 1) + body;
}

std::string BarcodeContent(const SZplField& f) {
  const std::string& d = f.data;
  auto digitsThenCheck = [&](size_t n) {
    std::string body = d.substr(0, std::min(n, d.size()));
    if (body.size() < n || !AllDigits(body)) return "(unprintable " + f.symbology + ": " + d + ")";
    return body + Mod10CheckDigit(body);
  };
  const std::string& s = f.symbology;
  if (s == "E") return digitsThenCheck(12);
  if (s == "8") return digitsThenCheck(7);
  if (s == "U") return digitsThenCheck(11);
  if (s == "9") {
    // Number system 0 or 1 and six digits; the printer adds the check digit of the UPC-A
    // number they stand for.
    const std::string body = d.substr(0, std::min<size_t>(7, d.size()));
    if (body.size() < 7 || !AllDigits(body)) return "(unprintable 9: " + d + ")";
    return body + Mod10CheckDigit(UpcEAsUpcA(body));
  }
  if (s == "2") {
    // ^B2o,h,f,g,e: e adds the check digit; an odd number of digits gets a leading zero.
    std::string body = d;
    if (Arg(f.parameters, 4) == "Y") body += Mod10CheckDigit(body);
    if (body.size() % 2 == 1) body = "0" + body;
    return body;
  }
  if (s == "C") {
    // Subset B as the field data gives it: '>' and the next character are an invocation code
    // (">:" starts subset B; "><", ">0" and ">=" are the code values 62, 30 and 94, which are
    // '^', '>' and '~' in subset B); the other codes (functions, subset changes) are shown by
    // name, as they are no characters of the data.
    std::string out;
    for (size_t k = 0; k < d.size(); ++k) {
      if (d[k] != '>' || k + 1 >= d.size()) {
        out += d[k];
        continue;
      }
      const char code = d[++k];
      if (code == '<') out += '^';
      else if (code == '0') out += '>';
      else if (code == '=') out += '~';
      else if (code == ':' && k == 1) continue;
      else out += std::string("<invocation >") + code + ">";
    }
    return out;
  }
  if (s == "Q") {
    // Field data "Ma,data": error correction letter, input mode, comma.
    const size_t comma = d.find(',');
    return comma != std::string::npos && comma <= 3 ? d.substr(comma + 1) : d;
  }
  return d;
}

std::string ZplObjectName(const std::string& name, const std::string& extension) {
  std::string out;
  for (char c : name) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (out.find(':') == std::string::npos) out = "R:" + out;
  if (out.find('.') == std::string::npos) out += "." + extension;
  return out;
}

SZplJob CZplLabelReader::Read(const std::string& bytes) {
  *this = CZplLabelReader(std::move(onPrinter_));
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const char c = bytes[i];
    if (c != '^' && c != '~') {
      if (!inFormat_ && c != '\r' && c != '\n' && c != ' ') job_.outsideFormats += c;
      ++i;
      continue;
    }
    // The command's name: two characters (^A takes one, its font follows).
    if (i + 1 >= n) break;
    std::string cmd(1, bytes[i + 1]);
    size_t at = i + 2;
    const bool tilde = c == '~';
    if (!(cmd == "A" && !tilde)) {
      if (at >= n) break;
      cmd += bytes[at++];
    }
    for (char& ch : cmd) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (tilde) cmd = "~" + cmd;
    if (!inFormat_ && cmd != "XA" && cmd.rfind("~", 0) != 0) job_.outsideFormats += std::string(1, c) + cmd;
    // Arguments run to the next command; a field's data to the next caret; a download's data
    // for as many bytes as it says when they are binary.
    size_t end = at;
    if (cmd == "FD" || cmd == "FV" || cmd == "FX" || cmd == "SN") {
      while (end < n && bytes[end] != '^' && bytes[end] != '~') ++end;
    } else if (cmd == "~DY" || cmd == "~DG" || cmd == "GF") {
      // Parameters up to the data, then the data.
      const int commas = cmd == "~DY" ? 5 : cmd == "~DG" ? 3 : 4;
      int seen = 0;
      while (end < n && seen < commas && bytes[end] != '^' && bytes[end] != '~') seen += bytes[end++] == ',';
      const std::vector<std::string> p = Split(bytes.substr(at, end - at));
      const bool binary = (cmd == "~DY" && Arg(p, 1) == "B") || (cmd == "GF" && Arg(p, 0) == "B");
      if (binary) {
        const long long count = Num(p, cmd == "GF" ? 1 : 3, 0);
        end = std::min(n, end + static_cast<size_t>(std::max(0LL, count)));
      } else {
        while (end < n && bytes[end] != '^' && bytes[end] != '~') ++end;
      }
    } else {
      while (end < n && bytes[end] != '^' && bytes[end] != '~') ++end;
    }
    std::string args = bytes.substr(at, end - at);
    if (cmd != "FD" && cmd != "FV" && cmd != "SN") {
      // Line ends between commands are not part of them.
      while (!args.empty() && (args.back() == '\n' || args.back() == '\r')) args.pop_back();
    }
    Command(cmd, args);
    i = end;
  }
  if (inFormat_) Fail("the job ends inside a format (no ^XZ)");
  return job_;
}

void CZplLabelReader::Fail(const std::string& what) { job_.errors.push_back(what); }

void CZplLabelReader::Command(const std::string& cmd, const std::string& args) {
  const std::vector<std::string> a = Split(args);
  // The printer's settings stay as the last command of each kind left them, format to format.
  static const std::set<std::string> kSettings = {"MN", "MT", "MM", "PR", "~SD", "MD", "PO"};
  if (kSettings.count(cmd)) state_.settings[cmd] = args;
  if (cmd == "XA") {
    if (inFormat_) Fail("^XA inside a format");
    inFormat_ = true;
    fields_.clear();
    serials_.clear();
    quantity_ = 1;
    replicates_ = 0;
    storing_ = false;
    recallName_.clear();
    state_.homeX = state_.homeY = 0;
    return;
  }
  if (cmd.rfind("~", 0) == 0) {
    if (cmd == "~DY" || cmd == "~DG") {
      // ~DYd:o,f,x,t,w,data names the object without its extension, which x gives; ~DGd:o.x,t,w,data
      // is a graphic (.GRF unless named otherwise).
      std::string object = ZplObjectName(Arg(a, 0), "GRF");
      if (cmd == "~DY") {
        static const std::map<std::string, std::string> kExtensions = {
            {"B", "FNT"}, {"E", "TTE"}, {"G", "GRF"}, {"P", "PNG"}, {"T", "TTF"}, {"X", "PCX"}};
        const auto ext = kExtensions.find(Arg(a, 2));
        if (ext == kExtensions.end()) {
          Fail("~DY" + Arg(a, 0) + " of an extension the reader does not know: \"" + Arg(a, 2) + "\"");
          return;
        }
        object = ZplObjectName(Arg(a, 0).substr(0, Arg(a, 0).find('.')), ext->second);
      }
      job_.downloads.push_back(object);
      downloaded_.insert(object);
    } else if (cmd != "~SD" && cmd != "~JA" && cmd != "~TA" && cmd != "~JC" && cmd != "~JS") {
      Fail("unknown command " + cmd);
    }
    return;
  }
  if (!inFormat_) {
    Fail("^" + cmd + " outside a format");
    return;
  }
  if (cmd == "XZ") {
    if (inField_) EndField();
    EndFormat();
    return;
  }
  if (cmd == "FO" || cmd == "FT") {
    if (inField_) EndField();
    field_ = SZplField();
    inField_ = true;
    hasData_ = false;
    serialStart_.clear();
    serialMask_.clear();
    serialStep_ = 0;
    field_.x = static_cast<int>(Num(a, 0, 0)) + state_.homeX - state_.shift;
    field_.y = static_cast<int>(Num(a, 1, 0)) + state_.homeY + state_.top;
    field_.baseline = cmd == "FT";
    field_.orientation = state_.fieldOrientation;
    field_.font = state_.defaultFont;
    field_.fontHeight = state_.defaultFontHeight;
    field_.fontWidth = state_.defaultFontWidth;
    field_.moduleWidth = state_.moduleWidth;
    field_.ratio = state_.ratio;
    state_.hexIndicator = 0;
    return;
  }
  // Commands of a field need one; a field without ^FO takes 0,0.
  auto ensureField = [&] {
    if (inField_) return;
    Command("FO", "0,0");
  };
  if (cmd == "A") {
    ensureField();
    if (args.empty()) return;
    field_.font = args[0];
    std::vector<std::string> p = Split(args.substr(1));
    if (field_.font == '@') {
      field_.orientation = Arg(p, 0).empty() ? field_.orientation : Arg(p, 0)[0];
      field_.fontHeight = static_cast<int>(Num(p, 1, field_.fontHeight));
      field_.fontWidth = static_cast<int>(Num(p, 2, field_.fontHeight));
      field_.fontName = ZplObjectName(Arg(p, 3), "FNT");
      if (!downloaded_.count(field_.fontName) && !onPrinter_.count(field_.fontName))
        Fail("^A@ names " + field_.fontName + ", which the job has not downloaded before it and the printer does not hold");
    } else {
      field_.orientation = Arg(p, 0).empty() ? field_.orientation : Arg(p, 0)[0];
      field_.fontHeight = static_cast<int>(Num(p, 1, field_.fontHeight));
      field_.fontWidth = static_cast<int>(Num(p, 2, field_.fontHeight));
    }
    return;
  }
  if (cmd == "FD" || cmd == "FV") {
    ensureField();
    std::string data = args;
    if (state_.hexIndicator) {
      std::string out;
      for (size_t k = 0; k < data.size(); ++k) {
        if (data[k] == state_.hexIndicator && k + 2 < data.size() + 0 && HexValue(data[k + 1]) >= 0 &&
            HexValue(data[k + 2]) >= 0) {
          out += static_cast<char>(HexValue(data[k + 1]) * 16 + HexValue(data[k + 2]));
          k += 2;
        } else {
          out += data[k];
        }
      }
      data = out;
    }
    field_.data = state_.utf8 ? data : Latin1ToUtf8(data);
    hasData_ = true;
    return;
  }
  if (cmd == "FH") {
    ensureField();
    state_.hexIndicator = args.empty() ? '_' : args[0];
    return;
  }
  if (cmd == "FS") {
    if (inField_) EndField();
    return;
  }
  if (cmd == "FN") {
    ensureField();
    field_.fieldNumber = static_cast<int>(Num(a, 0, 0));
    return;
  }
  if (cmd == "FR") {
    ensureField();
    field_.reverse = true;
    return;
  }
  if (cmd == "FX" || cmd == "FB" || cmd == "FP" || cmd == "TB") return;  // comments; block layout keeps the text
  if (cmd == "FW") {
    if (!args.empty()) state_.fieldOrientation = args[0];
    return;
  }
  if (cmd == "CF") {
    if (!Arg(a, 0).empty()) state_.defaultFont = Arg(a, 0)[0];
    state_.defaultFontHeight = static_cast<int>(Num(a, 1, state_.defaultFontHeight));
    state_.defaultFontWidth = static_cast<int>(Num(a, 2, state_.defaultFontHeight));
    return;
  }
  if (cmd == "CI") {
    state_.utf8 = Num(a, 0, 0) == 28;
    return;
  }
  if (cmd == "BY") {
    state_.moduleWidth = static_cast<int>(Num(a, 0, state_.moduleWidth));
    if (!Arg(a, 1).empty()) state_.ratio = std::strtod(Arg(a, 1).c_str(), nullptr);
    if (inField_) {
      field_.moduleWidth = state_.moduleWidth;
      field_.ratio = state_.ratio;
    }
    return;
  }
  if (cmd.size() == 2 && cmd[0] == 'B') {
    static const std::set<char> kBarcodes = {'1', '2', '3', '7', '8', '9', 'A', 'C', 'E', 'I', 'K',
                                             'L', 'M', 'P', 'Q', 'R', 'S', 'U', 'X'};
    if (!kBarcodes.count(cmd[1])) {
      Fail("unknown barcode command ^" + cmd);
      return;
    }
    ensureField();
    field_.kind = SZplField::Barcode;
    field_.symbology = cmd.substr(1);
    field_.parameters = a;
    if (!Arg(a, 0).empty() && cmd != "BR") field_.orientation = Arg(a, 0)[0];
    if (cmd == "BR" && !Arg(a, 0).empty()) field_.orientation = Arg(a, 0)[0];
    return;
  }
  if (cmd == "GB") {
    ensureField();
    field_.kind = SZplField::Box;
    field_.thickness = static_cast<int>(Num(a, 2, 1));
    field_.width = std::max(static_cast<int>(Num(a, 0, 1)), field_.thickness);
    field_.height = std::max(static_cast<int>(Num(a, 1, 1)), field_.thickness);
    hasData_ = true;
    return;
  }
  if (cmd == "GD") {
    ensureField();
    field_.kind = SZplField::Diagonal;
    field_.width = static_cast<int>(Num(a, 0, 3));
    field_.height = static_cast<int>(Num(a, 1, 3));
    field_.thickness = static_cast<int>(Num(a, 2, 1));
    hasData_ = true;
    return;
  }
  if (cmd == "GF") {
    ensureField();
    field_.kind = SZplField::Graphic;
    const long long total = Num(a, 2, 0), row = Num(a, 3, 0);
    if (row <= 0 || total < 0) Fail("^GF without its row size");
    field_.width = static_cast<int>(row * 8);
    field_.height = row > 0 ? static_cast<int>(total / row) : 0;
    hasData_ = true;
    return;
  }
  if (cmd == "XG") {
    ensureField();
    field_.kind = SZplField::Recall;
    field_.data = Arg(a, 0);
    hasData_ = true;
    return;
  }
  if (cmd == "SN") {
    ensureField();
    field_.serial = true;
    serialStart_ = Arg(a, 0);
    serialStep_ = Num(a, 1, 1);
    serialZeros_ = Arg(a, 2) != "N";
    field_.data = serialStart_;
    hasData_ = true;
    return;
  }
  if (cmd == "SF") {
    ensureField();
    field_.serial = true;
    serialMask_ = Arg(a, 0);
    const std::string inc = Arg(a, 1);
    serialStep_ = inc.empty() ? 1 : std::strtoll(inc.c_str(), nullptr, 10);
    return;
  }
  if (cmd == "PQ") {
    quantity_ = std::max(1LL, Num(a, 0, 1));
    replicates_ = std::max(0LL, Num(a, 2, 0));
    return;
  }
  if (cmd == "LH") {
    state_.homeX = static_cast<int>(Num(a, 0, 0));
    state_.homeY = static_cast<int>(Num(a, 1, 0));
    return;
  }
  // The commands that set one number of the state: label shift, label top, print width, length.
  static const std::pair<const char*, int SState::*> kOneNumber[] = {
      {"LS", &SState::shift}, {"LT", &SState::top}, {"PW", &SState::width}, {"LL", &SState::length}};
  for (const auto& [name, member] : kOneNumber)
    if (cmd == name) {
      state_.*member = static_cast<int>(Num(a, 0, 0));
      return;
    }
  if (cmd == "PO") {
    if (Arg(a, 0) == "I") Fail("^POI (the label printed upside down) is not read");
    return;
  }
  if (cmd == "DF") {
    storing_ = true;
    storeName_ = Arg(a, 0);
    return;
  }
  if (cmd == "XF") {
    recallName_ = Arg(a, 0);
    if (!stored_.count(recallName_)) Fail("^XF" + recallName_ + " recalls a format never stored");
    return;
  }
  if (kPassedOver.count(cmd)) return;
  Fail("unknown command ^" + cmd);
}

void CZplLabelReader::EndField() {
  inField_ = false;
  if (field_.serial) {
    std::string start = serialStart_.empty() ? field_.data : serialStart_;
    serials_.push_back({fields_.size(), start, serialStep_, serialZeros_, serialMask_});
  }
  if (field_.kind == SZplField::Text && !hasData_ && field_.fieldNumber < 0) return;  // nothing printed
  fields_.push_back(field_);
}

void CZplLabelReader::EndFormat() {
  inFormat_ = false;
  const int format = formatIndex_++;
  if (storing_) {
    stored_[storeName_] = {fields_, serials_};
    return;
  }
  std::vector<SZplField> fields = fields_;
  std::vector<SSerial> serials = serials_;
  if (!recallName_.empty()) {
    auto it = stored_.find(recallName_);
    if (it == stored_.end()) return;
    // The stored fields, their ^FN data from this format; this format's own fields after them.
    std::vector<SZplField> merged = it->second.fields;
    std::vector<SSerial> mergedSerials = it->second.serials;
    for (SZplField& f : merged) {
      if (f.fieldNumber < 0) continue;
      for (const SZplField& given : fields)
        if (given.fieldNumber == f.fieldNumber) f.data = given.data;
    }
    for (const SSerial& s : serials) {
      const int number = fields[s.field].fieldNumber;
      for (size_t k = 0; k < merged.size(); ++k)
        if (number >= 0 && merged[k].fieldNumber == number) mergedSerials.push_back({k, s.start, s.step, s.zeros, s.mask});
    }
    for (const SZplField& f : fields)
      if (f.fieldNumber < 0) merged.push_back(f);
    fields = std::move(merged);
    serials = std::move(mergedSerials);
  }
  // A field number left without data prints nothing.
  fields.erase(std::remove_if(fields.begin(), fields.end(),
                              [](const SZplField& f) { return f.fieldNumber >= 0 && f.data.empty() && f.kind <= SZplField::Barcode; }),
               fields.end());
  const long long perSerial = std::max(1LL, replicates_);
  const long long count = std::min<long long>(quantity_, 100000);
  for (long long k = 0; k < count; ++k) {
    SZplLabel label;
    label.width = state_.width;
    label.length = state_.length;
    label.top = state_.top;
    label.shift = state_.shift;
    label.quantity = quantity_;
    label.settings = state_.settings;
    label.format = format;
    label.fields = fields;
    for (const SSerial& s : serials) {
      if (s.field >= label.fields.size()) continue;
      SZplField& f = label.fields[s.field];
      const long long times = k / perSerial;
      f.data = s.mask.empty() ? StepSerial(s.start, s.step, times, s.zeros) : StepMasked(s.start, s.mask, s.step, times);
    }
    job_.labels.push_back(std::move(label));
  }
}

std::string ZplForInkCanvas(const std::string& format, int margin) {
  const SZplJob job = CZplLabelReader().Read(format);
  const int shift = job.labels.empty() ? 0 : job.labels.front().shift, top = job.labels.empty() ? 0 : job.labels.front().top;
  auto home = [&](int x, int y) { return "^LH" + std::to_string(x + margin - shift) + "," + std::to_string(y + margin + top); };
  std::string out;
  // A barcode placed by ^FT stands on its bars' foot (its human-readable line below it); the
  // renderer stands it on the line's foot, so an upright one is placed by its top (^FO) instead.
  size_t ftAt = std::string::npos;
  int ftX = 0, ftY = 0, barHeight = 10;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if ((c != '^' && c != '~') || i + 2 >= format.size()) {
      out += c;
      ++i;
      continue;
    }
    std::string cmd = format.substr(i + 1, 2);
    for (char& ch : cmd) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    size_t end = i + 3;
    while (end < format.size() && format[end] != '^' && format[end] != '~') ++end;
    const std::vector<std::string> a = Split(format.substr(i + 3, end - i - 3));
    if (c == '^' && cmd == "XA") {
      out += "^XA" + home(0, 0);
    } else if (c == '^' && cmd == "LH") {
      out += home(static_cast<int>(Num(a, 0, 0)), static_cast<int>(Num(a, 1, 0)));
    } else if (c == '^' && cmd == "SN") {
      out += "^FD" + Arg(a, 0);
    } else if (c == '^' && (cmd == "PW" || cmd == "LL" || cmd == "LS" || cmd == "LT" || cmd == "SF")) {
      // left out
    } else {
      if (c == '^' && cmd[0] == 'B' && cmd != "BY" && cmd != "BR" && ftAt != std::string::npos) {
        // The bar height is the command's second parameter, its third after a check-digit flag.
        static const std::set<std::string> kThird = {"B1", "B3", "BK", "BM", "BP"};
        const long long h = Num(a, kThird.count(cmd) ? 2 : 1, barHeight);
        if (Arg(a, 0).empty() || Arg(a, 0) == "N")
          out.replace(ftAt, out.size() - ftAt, "^FO" + std::to_string(ftX) + "," + std::to_string(ftY - h));
      }
      if (c == '^' && cmd == "BY") barHeight = static_cast<int>(Num(a, 2, barHeight));
      ftAt = std::string::npos;
      if (c == '^' && cmd == "FT") ftAt = out.size(), ftX = static_cast<int>(Num(a, 0, 0)), ftY = static_cast<int>(Num(a, 1, 0));
      out += format.substr(i, end - i);
    }
    i = end;
  }
  return out;
}

}  // namespace qvtest

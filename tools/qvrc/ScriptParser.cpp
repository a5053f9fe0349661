// The resource script reader: a lexer for numbers, strings, words and braces, and a
// recursive-descent parser of the statements.
#include "tools/qvrc/ScriptParser.h"

#include "platform/text/Utf.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace qvrc {
namespace {

// Reads resource script text into a Script in two passes. Lexer cuts the whole text into tokens
// closed by an End token, then Parser walks them, with Statement choosing a method by keyword and
// each method adding its finished result to the Script. Numeric names from #define and #include go
// into a table owned by ScriptParser, so they carry over from one call to the next. Errors in the
// script are thrown as Failure and turned into a message by ParseText; whatever was added to the
// Script before the error stays there.
enum class Tok { Number, String, Word, Punct, End };

// A string is kept in both encodings because the lexer cannot know which one the statement will
// need: file names and narrow data take bytes, string tables and resource names take wide.
struct Token {
  Tok kind = Tok::End;
  int line = 0;
  uint32_t number = 0;
  std::string text;      // word text, or the punctuation character
  std::string bytes;     // string: UTF-8 source bytes, \xHH as one raw byte
  std::u16string wide;   // string: UTF-16, \xHH as U+00HH, \uHHHH as one code unit
  bool wideLiteral = false;  // L"..."
};

// io marks a file that could not be read, as opposed to a mistake in the script; it ends up in the
// caller's *ioError.
struct Failure {
  int line;
  std::string message;
  bool io = false;
};

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must have tested c with IsHex, as other characters give a meaningless value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
// '#' counts as a letter so that "#define" and "#include" come out as one word. Code that takes a
// name therefore has to reject a leading '#' itself.
bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#'; }
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

// Decodes one UTF-8 sequence at text[i]; advances i. FALSE when it is not well-formed.
bool DecodeUtf8(const std::string& text, size_t& i, uint32_t& cp) {
  // Goes through uint8_t because char may be signed, which would make bytes from 0x80 up negative.
  const auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t c = b(i);
  // The high bits of the first byte give the length; 0 stands for a byte that cannot start a
  // sequence. For C3 A9 the length is 2, and 3 shifted left by 6 plus 0x29 gives U+00E9.
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return false;
  cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The smallest code point allowed for each length, which rejects overlong forms: C0 80 decodes
  // to 0, below 0x80. Surrogates are refused too, and i moves only on success.
  static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += n;
  return true;
}

class Lexer {
 public:
  explicit Lexer(const std::string& text) : s_(text) {}

  // The result ends with exactly one End token, and Parser relies on it to stay inside the vector.
  std::vector<Token> Run() {
    std::vector<Token> out;
    for (;;) {
      SkipBlanks();
      Token t;
      t.line = line_;
      if (i_ >= s_.size()) {
        out.push_back(t);
        return out;
      }
      const char c = s_[i_];
      if (c >= '0' && c <= '9') {
        LexNumber(t);
      } else if (c == 'L' && i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
        // Steps over the L so that LexString starts at the quote. This case has to precede the
        // word case, since L also begins words such as LANGUAGE.
        ++i_;
        LexString(t);
        t.wideLiteral = true;
      } else if (c == '"') {
        LexString(t);
      } else if (IsWordStart(c)) {
        t.kind = Tok::Word;
        while (i_ < s_.size() && IsWordChar(s_[i_])) t.text += s_[i_++];
      } else if (c == '{' || c == '}' || c == ',') {
        t.kind = Tok::Punct;
        t.text = std::string(1, c);
        ++i_;
      } else {
        throw Failure{line_, std::string("unexpected character '") + c + "'"};
      }
      out.push_back(std::move(t));
    }
  }

 private:
  void SkipBlanks() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
        // Kept so that an unclosed comment is reported where it opens, not at the end of the text.
        const int start = line_;
        i_ += 2;
        while (i_ + 1 < s_.size() && !(s_[i_] == '*' && s_[i_ + 1] == '/')) {
          if (s_[i_] == '\n') ++line_;
          ++i_;
        }
        if (i_ + 1 >= s_.size()) throw Failure{start, "unterminated comment"};
        i_ += 2;
      } else {
        return;
      }
    }
  }

  // Reads decimal or 0x numbers with any run of u and l suffixes. A leading zero does not mean
  // octal: 010 is 10. There are no signs.
  void LexNumber(Token& t) {
    t.kind = Tok::Number;
    uint64_t v = 0;
    bool any = false;
    if (s_[i_] == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
      i_ += 2;
      while (i_ < s_.size() && IsHex(s_[i_])) {
        v = v * 16 + static_cast<uint64_t>(HexValue(s_[i_++]));
        any = true;
        // Testing after each digit keeps v far below the 64-bit limit, however long the number is.
        if (v > 0xFFFFFFFFull) throw Failure{line_, "number too large"};
      }
    } else {
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
        v = v * 10 + static_cast<uint64_t>(s_[i_++] - '0');
        any = true;
        if (v > 0xFFFFFFFFull) throw Failure{line_, "number too large"};
      }
    }
    // Reached by "0x" without a digit after it.
    if (!any) throw Failure{line_, "malformed number"};
    while (i_ < s_.size() && (s_[i_] == 'u' || s_[i_] == 'U' || s_[i_] == 'l' || s_[i_] == 'L')) ++i_;
    // Rejects "12ab" as a whole instead of splitting it into a number and a word.
    if (i_ < s_.size() && IsWordChar(s_[i_])) throw Failure{line_, "malformed number"};
    t.number = static_cast<uint32_t>(v);
  }

  // Expects i_ at the opening quote and leaves it after the closing one. Each character is added
  // to both bytes and wide.
  void LexString(Token& t) {
    t.kind = Tok::String;
    ++i_;  // opening quote
    for (;;) {
      if (i_ >= s_.size() || s_[i_] == '\n') throw Failure{t.line, "unterminated string"};
      const char c = s_[i_];
      if (c == '"') {
        ++i_;
        return;
      }
      if (c != '\\') {
        uint32_t cp = 0;
        const size_t start = i_;
        if (!DecodeUtf8(s_, i_, cp)) throw Failure{line_, "text is not UTF-8"};
        t.bytes.append(s_, start, i_ - start);
        QvAppendUtf16(t.wide, cp);
        continue;
      }
      if (++i_ >= s_.size()) throw Failure{t.line, "unterminated string"};
      const char e = s_[i_++];
      uint32_t cp = 0;
      switch (e) {
        case 'n': cp = '\n'; break;
        case 't': cp = '\t'; break;
        case 'r': cp = '\r'; break;
        // Takes just the one digit, so "\012" is a NUL followed by the characters 1 and 2.
        case '0': cp = 0; break;
        case '"': cp = '"'; break;
        case '\'': cp = '\''; break;
        case '\\': cp = '\\'; break;
        // Reads at most two digits, unlike C++: "\x41B" is A followed by B. "\xE9" adds the single
        // byte E9 to bytes, which need not be valid UTF-8, and U+00E9 to wide.
        case 'x': {
          int digits = 0;
          while (digits < 2 && i_ < s_.size() && IsHex(s_[i_])) {
            cp = cp * 16 + static_cast<uint32_t>(HexValue(s_[i_++]));
            ++digits;
          }
          if (!digits) throw Failure{line_, "\\x needs hexadecimal digits"};
          t.bytes += static_cast<char>(cp);  // a raw byte in narrow data
          t.wide += static_cast<char16_t>(cp);
          continue;
        }
        case 'u': {
          for (int k = 0; k < 4; ++k) {
            if (i_ >= s_.size() || !IsHex(s_[i_])) throw Failure{line_, "\\u needs four hexadecimal digits"};
            cp = cp * 16 + static_cast<uint32_t>(HexValue(s_[i_++]));
          }
          QvAppendUtf8(t.bytes, cp);
          t.wide += static_cast<char16_t>(cp);
          continue;
        }
        default: throw Failure{line_, std::string("unknown escape \\") + e};
      }
      // The escapes that get here are all below 0x80, so one byte and one code unit hold the same
      // value.
      t.bytes += static_cast<char>(cp);
      t.wide += static_cast<char16_t>(cp);
    }
  }

  // A reference, so the text must outlive the lexer.
  const std::string& s_;
  size_t i_ = 0;
  int line_ = 1;
};

// "a/b.rc" gives "a", "b.rc" gives "." and "/b.rc" gives "/".
std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string Resolve(const std::string& baseDir, const std::string& file) {
  if (!file.empty() && file[0] == '/') return file;
  return baseDir + "/" + file;
}

// Opened as binary because the bytes may go into a resource unchanged. An empty file succeeds with
// empty text, and out is left alone on failure.
bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  if (f.bad()) return false;
  out = s.str();
  return true;
}

// Each statement method is entered with its keyword still the current token and returns with the
// token after the statement current.
class Parser {
 public:
  Parser(std::vector<Token> toks, std::string baseDir, std::map<std::string, uint32_t>& defines, Script& out)
      : t_(std::move(toks)), baseDir_(std::move(baseDir)), defines_(defines), out_(out) {}

  void Run() {
    while (Peek().kind != Tok::End) Statement();
  }

 private:
  const Token& Peek() const { return t_[pos_]; }
  // Stays on the End token, so reading on at the end of the script is harmless. The reference
  // remains valid after moving on, because t_ does not change while parsing.
  const Token& Next() {
    const Token& t = t_[pos_];
    if (t.kind != Tok::End) ++pos_;
    return t;
  }
  bool IsWord(const char* w) const { return Peek().kind == Tok::Word && Peek().text == w; }
  bool IsPunct(char c) const { return Peek().kind == Tok::Punct && Peek().text[0] == c; }
  // Reports the line of the current token. Where the offending token is already consumed, the code
  // throws Failure with a saved line instead.
  [[noreturn]] void Fail(const std::string& message) const { throw Failure{Peek().line, message}; }
  void Expect(char c) {
    if (!IsPunct(c)) Fail(std::string("expected '") + c + "'");
    Next();
  }
  void SkipComma() {
    if (IsPunct(',')) Next();
  }

  // Takes a literal or a name defined earlier; there are no expressions.
  uint32_t Number() {
    const Token& t = Peek();
    if (t.kind == Tok::Number) return Next().number;
    if (t.kind == Tok::Word) {
      auto it = defines_.find(t.text);
      if (it != defines_.end()) {
        Next();
        return it->second;
      }
      Fail("unknown name '" + t.text + "'");
    }
    Fail("expected a number");
  }
  uint16_t Number16() {
    const uint32_t v = Number();
    // Number has already moved past the value, so its line is found one token back.
    if (v > 0xFFFF) throw Failure{t_[pos_ - 1].line, "number does not fit 16 bits"};
    return static_cast<uint16_t>(v);
  }

  // One or more adjacent string literals.
  Token Text() {
    if (Peek().kind != Tok::String) Fail("expected a string");
    Token joined = Next();
    while (Peek().kind == Tok::String) {
      const Token& more = Next();
      joined.bytes += more.bytes;
      joined.wide += more.wide;
      // A single L makes the whole run wide: "A" L"B" counts as L"AB".
      joined.wideLiteral = joined.wideLiteral || more.wideLiteral;
    }
    return joined;
  }

  // A word is looked up first among the defined names, then among the built-in type words, and
  // only then taken as a text. A #define of BITMAP therefore overrides the built-in 2, and a
  // built-in word also becomes an id in the place of the name. A quoted "BITMAP" stays a text.
  ResName Name() {
    ResName r;
    const Token& t = Peek();
    if (t.kind == Tok::Number) {
      const uint32_t v = Next().number;
      if (v == 0 || v > 0xFFFF) throw Failure{t.line, "resource ids are 1 to 65535"};
      r.id = static_cast<uint16_t>(v);
      return r;
    }
    if (t.kind == Tok::Word) {
      if (defines_.count(t.text)) {
        const uint32_t v = defines_[t.text];
        if (v == 0 || v > 0xFFFF) Fail("resource ids are 1 to 65535");
        Next();
        r.id = static_cast<uint16_t>(v);
        return r;
      }
      static const std::map<std::string, uint16_t> kTypes = {
          {"CURSOR", 1}, {"BITMAP", 2}, {"DIALOG", 5}, {"RCDATA", 10}, {"GROUP_CURSOR", 12}};
      auto known = kTypes.find(t.text);
      if (known != kTypes.end()) {
        Next();
        r.id = known->second;
        return r;
      }
      if (t.text[0] == '#') Fail("unexpected '" + t.text + "'");
      r.isName = true;
      for (char c : Next().text) r.name += static_cast<char16_t>(c);
      return r;
    }
    if (t.kind == Tok::String) {
      Token s = Text();
      // The upper limit is what the writer's 16-bit length count can hold.
      if (s.wide.empty() || s.wide.size() > 0xFFFF) throw Failure{s.line, "resource names are 1 to 65535 characters"};
      // "#123" names the id 123, as the readers take it.
      if (s.wide.size() > 1 && s.wide[0] == u'#') {
        uint32_t v = 0;
        size_t k = 1;
        // Stops once v passes 0xFFFF, so a long row of digits cannot overflow. "#0", "#70000" and
        // "#12a" all fail the test below and remain texts.
        for (; k < s.wide.size() && s.wide[k] >= u'0' && s.wide[k] <= u'9' && v <= 0xFFFF; ++k)
          v = v * 10 + (s.wide[k] - u'0');
        if (k == s.wide.size() && v > 0 && v <= 0xFFFF) {
          r.id = static_cast<uint16_t>(v);
          return r;
        }
      }
      r.isName = true;
      r.name = s.wide;
      return r;
    }
    Fail("expected a resource type or name");
  }

  // Keywords must match exactly, including case.
  void Statement() {
    if (IsWord("#define")) return Define();
    if (IsWord("#include")) return Include();
    if (IsWord("LANGUAGE")) {
      Next();
      // Holds for the statements that follow, until the next LANGUAGE; the language is one number
      // such as 0x0409.
      language_ = Number16();
      return;
    }
    if (IsWord("STRINGTABLE")) return StringTable();
    if (IsWord("RESOURCE")) return ResourceStatement();
    if (IsWord("VERSIONINFO")) return VersionInfoStatement();
    Fail(Peek().kind == Tok::Word ? "unknown statement '" + Peek().text + "'" : "expected a statement");
  }

  // The value is worked out here, so redefining a name later affects only the uses after that
  // point.
  void Define() {
    Next();
    if (Peek().kind != Tok::Word || Peek().text[0] == '#') Fail("expected a name after #define");
    const std::string name = Next().text;
    const uint32_t value = Number();
    defines_[name] = value;
    // A repeated name keeps its first place in the list and takes the new value.
    for (auto& [known, v] : out_.names)
      if (known == name) {
        v = value;
        return;
      }
    out_.names.emplace_back(name, value);
  }

  // Headers are scanned line by line and not parsed: their own #include lines are not followed,
  // and a #define under an #if counts whatever the condition. Their names go into defines_ but not
  // into out_.names.
  void Include() {
    const int line = Next().line;
    if (Peek().kind != Tok::String) Fail("expected a file name after #include");
    const std::string file = Resolve(baseDir_, Text().bytes);
    std::string text;
    if (!ReadWholeFile(file, text)) throw Failure{line, "cannot read " + file, true};
    out_.dependencies.push_back(file);
    // Only the "#define NAME number" lines of a header count; everything else is C++.
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
      size_t i = l.find_first_not_of(" \t");
      if (i == std::string::npos || l[i] != '#') continue;
      i = l.find_first_not_of(" \t", i + 1);
      if (i == std::string::npos || l.compare(i, 6, "define") != 0) continue;
      i += 6;
      // Requires a blank after the word, so that a longer word beginning with "define" does not
      // match.
      if (i >= l.size() || (l[i] != ' ' && l[i] != '\t')) continue;
      i = l.find_first_not_of(" \t", i);
      if (i == std::string::npos || !IsWordStart(l[i]) || l[i] == '#') continue;
      size_t e = i;
      while (e < l.size() && IsWordChar(l[e])) ++e;
      const std::string name = l.substr(i, e - i);
      std::string rest = l.substr(e);
      // Lets a value in parentheses, such as (5), be read as a plain number.
      for (char& c : rest)
        if (c == '(' || c == ')') c = ' ';
      try {
        std::vector<Token> toks = Lexer(rest).Run();
        // The End token is one of the two, so this asks for at least one real token. Values like
        // -1 or 1 << 3 make the lexer throw and are passed over.
        if (toks.size() >= 2 && toks[0].kind == Tok::Number) defines_[name] = toks[0].number;
      } catch (const Failure&) {
        // not a numeric define
      }
    }
  }

  // Strings are stored under the current language, so the same id may appear again under another
  // one. The commas are optional.
  void StringTable() {
    Next();
    Expect('{');
    while (!IsPunct('}')) {
      if (Peek().kind == Tok::End) Fail("expected '}'");
      const int line = Peek().line;
      const uint16_t id = Number16();
      SkipComma();
      Token text = Text();
      SkipComma();
      if (text.wide.size() > 0xFFFF) throw Failure{line, "string longer than 65535 characters"};
      // emplace does not overwrite, so a second text for the same language and id is caught here.
      if (!out_.strings.emplace(std::make_pair(language_, id), text.wide).second)
        throw Failure{line, "string id " + std::to_string(id) + " defined twice"};
    }
    Next();
  }

  void ResourceStatement() {
    Resource r;
    r.line = Next().line;
    r.type = Name();
    r.name = Name();
    r.language = language_;
    // The writer builds these two types itself. Name has already turned defined names and "#6"
    // into ids, so those spellings are caught as well.
    if (!r.type.isName && (r.type.id == 6 || r.type.id == 16))
      throw Failure{r.line, "string tables and version information have statements of their own"};
    if (IsWord("FILE")) {
      Next();
      if (Peek().kind != Tok::String) Fail("expected a file name after FILE");
      const std::string file = Resolve(baseDir_, Text().bytes);
      std::string bytes;
      if (!ReadWholeFile(file, bytes)) throw Failure{r.line, "cannot read " + file, true};
      out_.dependencies.push_back(file);
      r.data.assign(bytes.begin(), bytes.end());
    } else {
      Expect('{');
      // Items are laid end to end with no terminator or padding, and commas only separate them:
      // "A", L"B", 0 gives 41 42 00 00. Without the first comma the strings join and both become
      // wide.
      while (!IsPunct('}')) {
        const Token& t = Peek();
        if (t.kind == Tok::String) {
          Token s = Text();
          if (s.wideLiteral) {
            for (char16_t u : s.wide) {
              r.data.push_back(static_cast<uint8_t>(u & 0xFF));
              r.data.push_back(static_cast<uint8_t>(u >> 8));
            }
          } else {
            r.data.insert(r.data.end(), s.bytes.begin(), s.bytes.end());
          }
        } else if (t.kind == Tok::Number || t.kind == Tok::Word) {
          const uint32_t v = Number();
          if (v > 0xFF) throw Failure{t.line, "inline numbers are bytes (0 to 255)"};
          r.data.push_back(static_cast<uint8_t>(v));
        } else if (IsPunct(',')) {
          Next();
        } else {
          // The End token also lands here, so a missing brace cannot loop forever.
          Fail("expected '}'");
        }
      }
      Next();
    }
    out_.resources.push_back(std::move(r));
  }

  // Reads one to four numbers and fills the rest with zeros, so 1,2 means 1.2.0.0. The zeros are
  // written explicitly because the entry may be repeated, and the last one wins.
  void Version4(uint16_t (&v)[4]) {
    Next();
    for (int i = 0; i < 4; ++i) {
      v[i] = Number16();
      if (!IsPunct(',')) {
        for (int k = i + 1; k < 4; ++k) v[k] = 0;
        return;
      }
      // A comma after the fourth number is left in place, and the caller then rejects it as an
      // unknown entry.
      if (i < 3) Next();
    }
  }

  void VersionInfoStatement() {
    const int line = Next().line;
    if (out_.version) throw Failure{line, "a second VERSIONINFO"};
    // Filled in locally and handed over at the closing brace, so a failure halfway leaves
    // out_.version empty.
    VersionInfo v;
    v.language = language_;
    Expect('{');
    while (!IsPunct('}')) {
      if (IsWord("FILEVERSION")) Version4(v.fileVersion);
      else if (IsWord("PRODUCTVERSION")) Version4(v.productVersion);
      else if (IsWord("FILEFLAGSMASK")) Next(), v.fileFlagsMask = Number();
      else if (IsWord("FILEFLAGS")) Next(), v.fileFlags = Number();
      else if (IsWord("FILEOS")) Next(), v.fileOs = Number();
      else if (IsWord("FILETYPE")) Next(), v.fileType = Number();
      else if (IsWord("FILESUBTYPE")) Next(), v.fileSubtype = Number();
      else if (IsWord("STRINGFILEINFO")) StringFileInfo(v);
      else if (IsWord("VARFILEINFO")) VarFileInfo(v);
      else Fail(Peek().kind == Tok::End ? "expected '}'" : "unknown VERSIONINFO entry");
    }
    Next();
    out_.version = std::move(v);
  }

  // Adds one string table per STRINGFILEINFO entry; several entries give several tables.
  void StringFileInfo(VersionInfo& v) {
    Next();
    VersionInfo::StringTable table;
    const int line = Peek().line;
    table.key = Text().wide;
    if (table.key.size() != 8) throw Failure{line, "a string table key is 8 hexadecimal digits, e.g. \"040904B0\""};
    // The range test has to come before the cast, which would cut U+0141 down to 'A'.
    for (char16_t c : table.key)
      if (c > 0x7F || !IsHex(static_cast<char>(c)))
        throw Failure{line, "a string table key is 8 hexadecimal digits, e.g. \"040904B0\""};
    Expect('{');
    while (!IsPunct('}')) {
      if (IsWord("VALUE")) Next();
      const int keyLine = Peek().line;
      if (Peek().kind != Tok::String) Fail("expected \"Key\", \"Text\"");
      // The key is a single literal, taken with Next and not Text, which would join adjacent
      // strings.
      std::u16string key = Next().wide;
      Expect(',');
      // The text joins adjacent strings up to the next entry's key (a string followed by ',').
      if (Peek().kind != Tok::String) Fail("expected a string");
      std::u16string value;
      // Looks one token past the next string to tell more text from a new key: "A", "x" "y" "B",
      // "z" gives A = "xy" and B = "z". The extra step stays inside the vector, because a string
      // is never the last token.
      do {
        value += Next().wide;
      } while (Peek().kind == Tok::String && !(t_[pos_ + 1].kind == Tok::Punct && t_[pos_ + 1].text == ","));
      SkipComma();
      if (key.empty()) throw Failure{keyLine, "empty version key"};
      // The writer ends the key with a NUL, so one inside would cut it short.
      if (key.find(u'\0') != std::u16string::npos) throw Failure{keyLine, "a version key cannot hold NUL"};
      table.values.emplace_back(std::move(key), std::move(value));
    }
    Next();
    v.stringTables.push_back(std::move(table));
  }

  void VarFileInfo(VersionInfo& v) {
    Next();
    // Set even when the braces are empty; the writer then emits a Translation without a value.
    v.hasVarFileInfo = true;
    Expect('{');
    while (!IsPunct('}')) {
      if (!IsWord("TRANSLATION")) Fail("expected TRANSLATION");
      Next();
      for (;;) {
        const uint16_t lang = Number16();
        Expect(',');
        const uint16_t cp = Number16();
        // 0x0409, 1200 becomes 0x04B00409.
        v.translations.push_back(static_cast<uint32_t>(lang) | (static_cast<uint32_t>(cp) << 16));
        if (!IsPunct(',')) break;
        Next();
      }
    }
    Next();
  }

  std::vector<Token> t_;
  size_t pos_ = 0;
  std::string baseDir_;
  std::map<std::string, uint32_t>& defines_;
  Script& out_;
  // Starts afresh with each Parser, so a LANGUAGE does not carry over to the next script, unlike
  // the defined names.
  uint16_t language_ = kDefaultLanguage;
};

}  // namespace

bool ScriptParser::ParseText(const std::string& text, const std::string& displayName, const std::string& baseDir,
                             Script& out, std::string& error, bool* ioError) {
  if (ioError) *ioError = false;
  try {
    // The lexer finishes before the first statement runs, so a lexical error anywhere in the
    // script leaves out untouched.
    Parser(Lexer(text).Run(), baseDir, defines_, out).Run();
    return true;
  } catch (const Failure& f) {
    error = displayName + ":" + std::to_string(f.line) + ": " + f.message;
    if (ioError) *ioError = f.io;
    return false;
  }
}

// Relative names in the script resolve against the script's own directory, not the current one.
bool ScriptParser::ParseFile(const std::string& path, Script& out, std::string& error, bool* ioError) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    error = path + ": cannot read the script";
    if (ioError) *ioError = true;
    return false;
  }
  return ParseText(text, path, DirOf(path), out, error, ioError);
}

}  // namespace qvrc

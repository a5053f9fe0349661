// The XML driver profile: an application keeps one XML file for its font and driver conversion,
// and asks the driver (escape 8150) to merge this printer into it: the family with its device
// fonts and named font tables, and the printer with its engine model, its font table and its
// resolutions.
//
// Elements are found by walking the document and comparing names and attributes in code: no
// printer or font name ever becomes part of a path expression. The file is read only when it is
// a plain file, and written to a temporary file in its own folder that then replaces it, so a
// failed save leaves the old profile whole.
#include <pugixml.hpp>

#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "platform/files/Paths.h"
#include "spool/ClientFile.h"
#include "util/MsgBox.h"

void SXmlDocDeleter::operator()(pugi::xml_document* doc) const { delete doc; }

namespace {

// No profile an application keeps comes near this; a larger file is refused, not loaded.
constexpr LONGLONG kMaxProfileBytes = 64LL << 20;

// What the XML parser reports when the document lacks an element the merge needs: the merge
// ends without saving and the error reaches the caller's exception handling.
class CXmlProfileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void ReportConversionError() { CtlMsgBox(u"Error in font conversion"); }

std::string Utf8(const CStringW& text) { return text.ToUtf8(); }
std::string Utf8(LPCWSTR text) { return CStringW(text ? text : u"").ToUtf8(); }

// The first element child of `parent` named `name`; the parser's error when there is none.
pugi::xml_node RequireChild(pugi::xml_node parent, const char* name) {
  pugi::xml_node child = parent.child(name);
  if (!child) throw CXmlProfileError(std::string("no element \"") + name + "\"");
  return child;
}

// A new element appended as the last child of `parent`.
pugi::xml_node AppendElement(pugi::xml_node parent, const char* name) {
  pugi::xml_node child = parent.append_child(name);
  if (!child) AfxThrowMemoryException();
  return child;
}

void SetAttribute(pugi::xml_node element, const char* name, const std::string& value) {
  pugi::xml_attribute a = element.attribute(name);
  if (!a) a = element.append_attribute(name);
  if (!a || !a.set_value(value.c_str())) AfxThrowMemoryException();
}

// Decimal text to int as the C library's conversion reads it: leading blanks, a sign, digits up
// to the first other character; no digits give 0, and a value beyond int is held at its limit.
int DecimalToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

// A fixed text field up to its first NUL.
CStringW FieldText(const WCHAR* field, size_t capacity) {
  size_t n = 0;
  while (n < capacity && field[n]) ++n;
  return CStringW(field, static_cast<int>(n));
}

std::string Decimal(int value) { return std::to_string(value); }

// The first "yrvdrivers/driverfamilies" below the document element, as the path selects it.
pugi::xml_node SelectFamilies(pugi::xml_node root) {
  for (pugi::xml_node drivers : root.children("yrvdrivers"))
    if (pugi::xml_node families = drivers.child("driverfamilies")) return families;
  throw CXmlProfileError("no element \"yrvdrivers/driverfamilies\"");
}

// The whole file in memory; false when it cannot be read or is too large.
bool ReadWholeFile(LPCWSTR path, std::vector<char>& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart <= kMaxProfileBytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                           read == bytes.size());
  }
  CloseHandle(file);
  return ok;
}

// The document written to a temporary file in the profile's folder, which then replaces the
// profile in one step. Any failure removes the temporary file and leaves the profile as it was.
bool SaveReplacing(const pugi::xml_document& doc, LPCWSTR path) {
  std::string text;
  struct SStringWriter : pugi::xml_writer {
    std::string& out;
    explicit SStringWriter(std::string& o) : out(o) {}
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
  } writer(text);
  doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
  if (text.size() > 0xFFFFFFFFu) return false;

  CStringW full;
  DWORD err = 0;
  if (!QvFullPlatformPath(path, full, &err)) return false;
  const int slash = full.ReverseFind(u'\\');
  if (slash <= 0) return false;
  const CStringW folder = full.Left(slash + 1);
  WCHAR temp[MAX_PATH + 1] = {};
  if (GetTempFileNameW(folder.GetString(), u"qvp", 0, temp) == 0) return false;
  bool ok = false;
  HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    ok = (text.empty() || WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) &&
         written == text.size();
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
  }
  ok = ok && MoveFileExW(temp, full.GetString(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileW(temp);
  return ok;
}

}  // namespace

void CDev::GenerateXmlProfile(LPCWSTR path) {
  const WCHAR* const* names = pModel ? pModel->pEngineNames : nullptr;
  if (!names) return;

  // The names the profile needs: the model's own and one per resolution index, each within the
  // list (which ends at its first null entry).
  int nameCount = 0;
  while (names[nameCount]) ++nameCount;
  const int modelIndex = pModel->nEngineModelIndex;
  const int resolutions = pModel->pResolutions ? pModel->nResolutions : 0;
  if (modelIndex < 0 || modelIndex >= nameCount || resolutions < 0 || resolutions > nameCount) {
    ReportConversionError();
    return;
  }

  pXmlDoc.reset(new pugi::xml_document);
  pugi::xml_document& doc = *pXmlDoc;
  std::vector<char> bytes;
  if (!path || !IsPlainClientFile(path, FALSE) || !ReadWholeFile(path, bytes) ||
      !doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration) ||
      !doc.document_element()) {
    ReportConversionError();
    return;
  }

  try {
    const std::string familyCode(pModel->DevType, strnlen(pModel->DevType, 2));
    pugi::xml_node families = SelectFamilies(doc.document_element());
    pugi::xml_node family;
    for (pugi::xml_node f : families.children("driverfamily"))
      if (familyCode == f.attribute("family").value()) {
        family = f;
        break;
      }
    pugi::xml_node fonts, tables;
    if (family) {
      pugi::xml_node conv = RequireChild(family, "conversiondata");
      fonts = RequireChild(conv, "devicefonts");
      tables = RequireChild(conv, "devicefontstables");
    } else {
      family = AppendElement(families, "driverfamily");
      SetAttribute(family, "family", familyCode);
      pugi::xml_node conv = AppendElement(family, "conversiondata");
      fonts = AppendElement(conv, "devicefonts");
      tables = AppendElement(conv, "devicefontstables");
    }
    pugi::xml_node models = family.child("drivermodels");
    if (!models) models = AppendElement(family, "drivermodels");

    const std::string printer = Utf8(strPrinterName);
    for (pugi::xml_node m : models.children("drivermodel"))
      if (printer == m.attribute("model").value()) {
        models.remove_child(m);
        break;
      }
    pugi::xml_node model = AppendElement(models, "drivermodel");
    SetAttribute(model, "model", printer);
    pugi::xml_node mconv = AppendElement(model, "conversiondata");
    SetAttribute(AppendElement(mconv, "lmdriver"), "model", Utf8(names[modelIndex]));
    pugi::xml_node ref = AppendElement(mconv, "devicefonttableref");
    pugi::xml_node subtypes = AppendElement(model, "driversubtypes");
    for (int i = 0; i < resolutions; ++i) {
      const SResolutionEntry& r = pModel->pResolutions[i];
      pugi::xml_node st = AppendElement(subtypes, "driversubtype");
      SetAttribute(st, "index", std::to_string(static_cast<unsigned>(i)));
      SetAttribute(st, "resolution",
                   std::to_string(static_cast<unsigned>(r.nId)) + " x " + std::to_string(static_cast<unsigned>(r.nIdY)));
      SetAttribute(AppendElement(AppendElement(st, "conversiondata"), "lmdriver"), "model", Utf8(names[i]));
    }

    BuildFontDatabase();
    std::vector<SFcFont> list;
    AddXmlDeviceFonts(fonts, list);
    CStringW id = FindXmlDeviceFontTable(tables, list);
    if (id.IsEmpty()) id = AddXmlDeviceFontTable(tables, list);
    SetAttribute(ref, "id", Utf8(id));
  } catch (CException&) {
    // Out of memory or another framework failure while merging: nothing is saved.
    ReportConversionError();
    return;
  }

  if (SaveReplacing(doc, path)) {
    std::fputs("profile generated", stdout);
    std::fflush(stdout);
  } else {
    ReportConversionError();
  }
}

void CDev::AddXmlDeviceFonts(pugi::xml_node fonts, std::vector<SFcFont>& list) {
  if (!pFontDatabase) return;
  for (int i = 0; i < static_cast<int>(pFontDatabase->GetSize()); ++i) {
    const SFontDat* f = pFontDatabase->FontAt(i);
    if (!f || f->nKind != kFontKindResident) continue;
    SFcFont font;
    font.strFaceName = FieldText(f->lf.lfFaceName, LF_FACESIZE);
    font.nHeight = f->lf.lfHeight;
    font.nAscent = f->Ascent;
    font.nInternalLeading = f->InternalLeading;
    font.nWidth = f->lf.lfWidth;
    font.strLmFont = FieldText(f->LmFont, 32);
    font.strLmConvHeight = FieldText(f->LmConvHeight, 32);
    font.strId = FindXmlDeviceFont(fonts, font);
    if (font.strId.IsEmpty()) {
      font.strId = MakeXmlDeviceFontId(fonts, font);
      pugi::xml_node element = AppendElement(fonts, "devicefont");
      pugi::xml_node metrics = AppendElement(element, "yrvfontmetrics");
      pugi::xml_node conversion = AppendElement(element, "fontconversion");
      SetAttribute(element, "id", Utf8(font.strId));
      SetAttribute(element, "facename", Utf8(font.strFaceName));
      SetAttribute(metrics, "height", Decimal(font.nHeight));
      SetAttribute(metrics, "ascent", Decimal(font.nAscent));
      SetAttribute(metrics, "internalleading", Decimal(font.nInternalLeading));
      SetAttribute(metrics, "width", Decimal(font.nWidth));
      SetAttribute(conversion, "lmfont", Utf8(font.strLmFont));
      SetAttribute(conversion, "heightconversion", Utf8(font.strLmConvHeight));
    }
    list.push_back(font);
  }
}

CStringW CDev::FindXmlDeviceFont(pugi::xml_node fonts, const SFcFont& font) {
  const std::string face = Utf8(font.strFaceName), lmFont = Utf8(font.strLmFont), conv = Utf8(font.strLmConvHeight);
  for (pugi::xml_node child : fonts.children()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_node metrics = RequireChild(child, "yrvfontmetrics");
    pugi::xml_node conversion = RequireChild(child, "fontconversion");
    // An absent number counts as 0, an absent text as empty.
    auto number = [&](const char* name) { return DecimalToInt(metrics.attribute(name).value()); };
    if (face == child.attribute("facename").value() && number("height") == font.nHeight &&
        number("ascent") == font.nAscent && number("internalleading") == font.nInternalLeading &&
        number("width") == font.nWidth && lmFont == conversion.attribute("lmfont").value() &&
        conv == conversion.attribute("heightconversion").value())
      return GetXmlAttribute(child, u"id", u"");
  }
  return CStringW();
}

CStringW CDev::MakeXmlDeviceFontId(pugi::xml_node fonts, const SFcFont& font) {
  for (unsigned n = 1;; ++n) {
    CStringW candidate;
    candidate.Format(u"%s %u", font.strFaceName.GetString(), n);
    const std::string text = Utf8(candidate);
    bool used = false;
    for (pugi::xml_node child : fonts.children())
      if (child.type() == pugi::node_element && text == child.attribute("id").value()) {
        used = true;
        break;
      }
    if (!used) return candidate;
  }
}

CStringW CDev::FindXmlDeviceFontTable(pugi::xml_node tables, const std::vector<SFcFont>& list) {
  for (pugi::xml_node table : tables.children()) {
    if (table.type() != pugi::node_element) continue;
    size_t k = 0;
    bool same = true;
    for (pugi::xml_node ref : table.children()) {
      if (ref.type() != pugi::node_element) continue;
      if (k >= list.size() || Utf8(list[k].strId) != ref.attribute("id").value()) {
        same = false;
        break;
      }
      ++k;
    }
    if (same && k == list.size()) return GetXmlAttribute(table, u"id", u"");
  }
  return CStringW();
}

CStringW CDev::AddXmlDeviceFontTable(pugi::xml_node tables, const std::vector<SFcFont>& list) {
  unsigned n = 1;
  for (pugi::xml_node table : tables.children("devicefontstable")) {
    (void)table;
    ++n;
  }
  // The number after the tables there are; a hand-edited profile may hold that id already, and
  // two tables of one id would make the printer's reference ambiguous, so the next free one.
  auto taken = [&](const std::string& id) {
    for (pugi::xml_node table : tables.children())
      if (table.type() == pugi::node_element && id == table.attribute("id").value()) return true;
    return false;
  };
  CStringW id;
  for (;; ++n) {
    id.Format(u"table %u", n);
    if (!taken(Utf8(id))) break;
  }
  pugi::xml_node table = AppendElement(tables, "devicefontstable");
  SetAttribute(table, "id", Utf8(id));
  for (const SFcFont& font : list) SetAttribute(AppendElement(table, "devicefontref"), "id", Utf8(font.strId));
  return id;
}

CStringW CDev::GetXmlAttribute(pugi::xml_node element, LPCWSTR name, LPCWSTR def) {
  pugi::xml_attribute a = element.attribute(Utf8(name).c_str());
  if (!a) return CStringW(def ? def : u"");
  return CStringW::FromUtf8(a.value());
}

// The model configuration: the XML document of the model file, parsed with pugixml and queried
// with its path selection.
#include "driver/DrvConfig.h"

#include <climits>
#include <string>

#include <pugixml.hpp>

class CDrvConfigDocument {
 public:
  pugi::xml_document doc;
  pugi::xml_node root;
};

namespace {

// Model files are small; anything larger than this is no model file.
constexpr ULONGLONG kMaxFileBytes = 16u * 1024 * 1024;

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsXmlSpace(s[b])) ++b;
  while (e > b && IsXmlSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// All descendant text of a node (character data and CDATA sections, in document order), trimmed
// at both ends; the value of a text, comment or processing-instruction node itself.
std::string NodeText(const pugi::xpath_node& selected) {
  if (selected.attribute()) return Trimmed(selected.attribute().value());
  pugi::xml_node node = selected.node();
  switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
      return Trimmed(node.value());
    default:
      break;
  }
  std::string text;
  // Walks the subtree without recursion: deep documents cannot exhaust the stack.
  pugi::xml_node cur = node.first_child();
  while (cur) {
    if (cur.type() == pugi::node_pcdata || cur.type() == pugi::node_cdata) text += cur.value();
    if (cur.first_child()) {
      cur = cur.first_child();
      continue;
    }
    while (cur && cur != node && !cur.next_sibling()) cur = cur.parent();
    if (!cur || cur == node) break;
    cur = cur.next_sibling();
  }
  return Trimmed(text);
}

// The nodes a key selects, relative to the root element; empty for a key that is no valid path
// or selects no nodes.
pugi::xpath_node_set Select(const CDrvConfigDocument& doc, LPCWSTR key) {
  if (!key) return {};
  try {
    pugi::xpath_query query(CStringW(key).ToUtf8().c_str());
    if (query.return_type() != pugi::xpath_type_node_set) return {};
    return query.evaluate_node_set(doc.root);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

CDrvConfig::~CDrvConfig() = default;

BOOL CDrvConfig::LoadXml(LPCWSTR text) {
  m_root = ParseXml(text);
  return m_root != nullptr;
}

BOOL CDrvConfig::LoadXmlText(LPCWSTR text) { return LoadXml(text); }

BOOL CDrvConfig::LoadFile(LPCWSTR path) {
  m_root = ParseXmlFile(path);
  return m_root != nullptr;
}

BOOL CDrvConfig::LoadFileText(LPCWSTR path) {
  CStringW text;
  ReadFileText(text, path);
  if (text.IsEmpty()) return FALSE;
  return LoadXmlText(text.GetString());
}

void CDrvConfig::GetString(CStringW& out, LPCWSTR key, LPCWSTR def) {
  if (m_root) {
    pugi::xpath_node_set nodes = Select(*m_root, key);
    if (!nodes.empty()) {
      out = CStringW::FromUtf8(NodeText(nodes.first()));
      return;
    }
  }
  out = def ? def : u"";
}

int CDrvConfig::GetInt(LPCWSTR key, int def) {
  CStringW text;
  GetString(text, key, u"");
  const int n = text.GetLength();
  int i = 0;
  while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i >= n || text[i] < u'0' || text[i] > u'9') return def;
  long long value = 0;
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

BOOL CDrvConfig::GetBool(LPCWSTR key, BOOL def) {
  CStringW text;
  GetString(text, key, def ? u"yes" : u"no");
  return text.CompareNoCase(u"yes") == 0;
}

int CDrvConfig::GetEnum(LPCWSTR key, int def, int count, const int* values, const LPCWSTR* names) {
  if (!values || !names) return def;
  CStringW text;
  GetString(text, key, u"");
  for (int i = 0; i < count; ++i)
    if (names[i] && text.CompareNoCase(names[i]) == 0) return values[i];
  return def;
}

int CDrvConfig::GetStringList(LPCWSTR key, CStringArray& list) {
  list.RemoveAll();
  if (!m_root) return 0;
  for (const pugi::xpath_node& node : Select(*m_root, key)) list.Add(CStringW::FromUtf8(NodeText(node)));
  return static_cast<int>(list.GetSize());
}

void CDrvConfig::ReadFileText(CStringW& out, LPCWSTR path) {
  out.Empty();
  if (!path) return;
  try {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return;
    const ULONGLONG length = file.GetLength();
    if (length == 0 || length > kMaxFileBytes) return;
    std::string bytes(static_cast<size_t>(length), '\0');
    const UINT got = file.Read(bytes.data(), static_cast<UINT>(length));
    bytes.resize(got);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
      std::u16string wide((bytes.size() - 2) / 2, u'\0');
      for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(b[2 + 2 * i] | (b[3 + 2 * i] << 8));
      out = CStringW(wide.c_str());
    } else if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
      out = CStringW::FromUtf8(std::string_view(bytes).substr(3));
    } else {
      const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
      if (n <= 0) return;
      std::u16string wide(static_cast<size_t>(n), u'\0');
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
      out = CStringW(wide.c_str());
    }
  } catch (const CException&) {
    out.Empty();
  } catch (const std::bad_alloc&) {
    out.Empty();
  }
}

CDrvConfigRoot CDrvConfig::ParseXml(LPCWSTR text) {
  if (!text || !*text) return nullptr;
  try {
    auto doc = std::make_shared<CDrvConfigDocument>();
    const std::string utf8 = CStringW(text).ToUtf8();
    // The document type declaration is parsed only to be refused: no DTD, no entity of its.
    // Parsing as a fragment keeps text outside the root element, so that it can be refused too.
    const unsigned options =
        pugi::parse_default | pugi::parse_doctype | pugi::parse_declaration | pugi::parse_fragment;
    pugi::xml_parse_result result = doc->doc.load_buffer(utf8.data(), utf8.size(), options, pugi::encoding_utf8);
    if (!result) return nullptr;
    // Exactly one element at the top, beside the declaration, comments and processing
    // instructions.
    pugi::xml_node root;
    for (pugi::xml_node child : doc->doc.children()) {
      switch (child.type()) {
        case pugi::node_element:
          if (root) return nullptr;
          root = child;
          break;
        case pugi::node_declaration:
        case pugi::node_comment:
        case pugi::node_pi:
          break;
        default:
          return nullptr;
      }
    }
    if (!root) return nullptr;
    doc->root = root;
    return doc;
  } catch (const CException&) {
    return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

CDrvConfigRoot CDrvConfig::ParseXmlFile(LPCWSTR path) {
  CStringW text;
  ReadFileText(text, path);
  if (text.IsEmpty()) return nullptr;
  return ParseXml(text.GetString());
}

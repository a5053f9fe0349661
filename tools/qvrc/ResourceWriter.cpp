// Writing the resource blob, the string-table blocks and the version resource.
#include "tools/qvrc/ResourceWriter.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "platform/modules/ResourceFormat.h"

namespace qvrc {
namespace {

// Turns a parsed Script into one little-endian byte blob. Build gathers the script's resources,
// adds an entry for each block of strings in use and one for the version information, sorts them
// all, then writes header, index, names and data in that order. The index is reserved as zeros and
// filled in later, since offsets are known only once names and data are appended: the Put helpers
// append, the Set helpers overwrite bytes already there. The version resource is first built as a
// tree of VersionNode, which WriteNode flattens.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
// Overwrites in place, so at and at + 1 must already lie inside b.
void Set16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Set16(b, at, static_cast<uint16_t>(v));
  Set16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
// Pads with zeros to a multiple of to, counted from the start of b: size 10 with to 4 becomes 12,
// and size 12 stays.
void Align(std::vector<uint8_t>& b, size_t to) {
  while (b.size() % to) b.push_back(0);
}

// One node of the version tree: {wLength, wValueLength, wType, key, padding, value, padding,
// children}. Every node starts on a 32-bit boundary of the resource.
struct VersionNode {
  std::u16string key;
  uint16_t type = qvres::kVersionTypeText;
  std::vector<uint8_t> value;
  uint16_t valueLength = 0;  // characters for text values, bytes for binary ones
  std::vector<VersionNode> children;
};

// Writes the node, then its children depth first. One translation under the key "Translation"
// takes 6 + 24 bytes, 2 of padding and 4 of value, so its wLength is 36.
void WriteNode(const VersionNode& n, std::vector<uint8_t>& out) {
  // Comes before start is taken, so the padding between siblings counts in the parent's length but
  // in neither sibling's.
  Align(out, 4);
  const size_t start = out.size();
  Put16(out, 0);  // wLength, set below
  Put16(out, n.valueLength);
  Put16(out, n.type);
  for (char16_t c : n.key) Put16(out, c);
  Put16(out, 0);
  Align(out, 4);
  out.insert(out.end(), n.value.begin(), n.value.end());
  for (const VersionNode& child : n.children) WriteNode(child, out);
  // Covers the children too, so it can be set only after they are written. The cast is exact as
  // long as the whole tree stays within 65535 bytes, which Build checks.
  Set16(out, start, static_cast<uint16_t>(out.size() - start));
}

// The terminating NUL belongs to the value and to its length: "AB" gives 6 bytes and a valueLength
// of 3.
VersionNode TextNode(const std::u16string& key, const std::u16string& text) {
  VersionNode n;
  n.key = key;
  for (char16_t c : text) Put16(n.value, c);
  Put16(n.value, 0);
  n.valueLength = static_cast<uint16_t>(text.size() + 1);
  return n;
}

// The first number goes into the high word: {1, 2} becomes 0x00010002.
uint32_t Pack(const uint16_t v[2]) { return (static_cast<uint32_t>(v[0]) << 16) | v[1]; }

using SortKey = std::tuple<bool, uint16_t, std::u16string, bool, uint16_t, std::u16string, uint16_t>;
// Orders by type, then name, then language, with ids ahead of texts because false sorts before
// true. The unused half of a ResName keeps its default, so it does not disturb the comparison.
// Texts compare by code unit, so case matters.
SortKey KeyOf(const Resource& r) {
  return {r.type.isName, r.type.id, r.type.name, r.name.isName, r.name.id, r.name.name, r.language};
}

// For error messages only: ids as digits, texts in quotes with non-ASCII units shown as '?'.
std::string Describe(const ResName& n) {
  if (!n.isName) return std::to_string(n.id);
  std::string s;
  for (char16_t c : n.name) s += c < 0x80 ? static_cast<char>(c) : '?';
  return "\"" + s + "\"";
}

}  // namespace

// Blocks count from 1, so id 17 is the second string of block 2. An id without a string still gets
// a zero count, because a string's place in the block is what tells its id.
std::vector<uint8_t> ResourceWriter::StringBlock(const Script& script, uint16_t language, uint16_t block) {
  std::vector<uint8_t> out;
  const uint32_t first = (static_cast<uint32_t>(block) - 1) * qvres::kStringsPerBlock;
  // The counter is wider than an id because the last block, 4096, ends at 65536, which 16 bits
  // cannot hold.
  for (uint32_t id = first; id < first + qvres::kStringsPerBlock; ++id) {
    auto it = script.strings.find({language, static_cast<uint16_t>(id)});
    const std::u16string text = it == script.strings.end() ? std::u16string() : it->second;
    Put16(out, static_cast<uint16_t>(text.size()));
    for (char16_t c : text) Put16(out, c);
  }
  return out;
}

std::vector<uint8_t> ResourceWriter::VersionBlock(const VersionInfo& info) {
  VersionNode root;
  root.key = u"VS_VERSION_INFO";
  root.type = qvres::kVersionTypeBinary;
  const uint16_t fv[2][2] = {{info.fileVersion[0], info.fileVersion[1]}, {info.fileVersion[2], info.fileVersion[3]}};
  const uint16_t pv[2][2] = {{info.productVersion[0], info.productVersion[1]},
                             {info.productVersion[2], info.productVersion[3]}};
  // The field order is that of VS_FIXEDFILEINFO; the two zeros at the end are the file date, left
  // unset.
  const uint32_t fixed[13] = {qvres::kFixedFileInfoSignature,
                              qvres::kFixedFileInfoStrucVersion,
                              Pack(fv[0]),
                              Pack(fv[1]),
                              Pack(pv[0]),
                              Pack(pv[1]),
                              info.fileFlagsMask,
                              info.fileFlags,
                              info.fileOs,
                              info.fileType,
                              info.fileSubtype,
                              0,
                              0};
  static_assert(sizeof(fixed) == qvres::kFixedFileInfoSize);
  for (uint32_t v : fixed) Put32(root.value, v);
  root.valueLength = static_cast<uint16_t>(qvres::kFixedFileInfoSize);

  if (!info.stringTables.empty()) {
    VersionNode sfi;
    sfi.key = u"StringFileInfo";
    for (const auto& table : info.stringTables) {
      VersionNode t;
      t.key = table.key;
      for (const auto& kv : table.values) t.children.push_back(TextNode(kv.first, kv.second));
      sfi.children.push_back(std::move(t));
    }
    root.children.push_back(std::move(sfi));
  }
  if (info.hasVarFileInfo) {
    VersionNode vfi;
    vfi.key = u"VarFileInfo";
    VersionNode var;
    var.key = u"Translation";
    var.type = qvres::kVersionTypeBinary;
    // The language sits in the low word and so comes first in the bytes: 0x04B00409 is stored as
    // 09 04 B0 04.
    for (uint32_t t : info.translations) Put32(var.value, t);
    var.valueLength = static_cast<uint16_t>(var.value.size());
    vfi.children.push_back(std::move(var));
    root.children.push_back(std::move(vfi));
  }
  std::vector<uint8_t> out;
  WriteNode(root, out);
  return out;
}

bool ResourceWriter::Build(const Script& script, std::vector<uint8_t>& blob, std::string& error) {
  std::vector<Resource> all = script.resources;
  std::set<std::pair<uint16_t, uint16_t>> blocks;  // (language, block)
  // Ids 0 to 15 fall in block 1, 16 to 31 in block 2. The set keeps one entry however many strings
  // share a block.
  for (const auto& s : script.strings) blocks.insert({s.first.first, static_cast<uint16_t>(s.first.second / 16 + 1)});
  for (const auto& b : blocks) {
    Resource r;
    r.type.id = qvres::kTypeString;
    r.name.id = b.second;
    r.language = b.first;
    r.data = StringBlock(script, b.first, b.second);
    all.push_back(std::move(r));
  }
  if (script.version) {
    Resource r;
    r.type.id = qvres::kTypeVersion;
    r.name.id = 1;
    r.language = script.version->language;
    r.data = VersionBlock(*script.version);
    // Lengths in the version tree are 16 bits wide. No node is longer than the root, so this one
    // test covers them all.
    if (r.data.size() > 0xFFFF) {
      error = "version information larger than 65535 bytes";
      return false;
    }
    all.push_back(std::move(r));
  }
  // Sorting puts equal keys side by side for the check below. Being stable, it keeps the later
  // definition second, and that is the one whose line the message gives.
  std::stable_sort(all.begin(), all.end(), [](const Resource& a, const Resource& b) { return KeyOf(a) < KeyOf(b); });
  for (size_t i = 1; i < all.size(); ++i)
    if (KeyOf(all[i - 1]) == KeyOf(all[i])) {
      error = "line " + std::to_string(all[i].line) + ": resource " + Describe(all[i].type) + " " +
              Describe(all[i].name) + " defined twice for language " + std::to_string(all[i].language);
      return false;
    }

  std::vector<uint8_t> out;
  out.insert(out.end(), qvres::kMagic, qvres::kMagic + 4);
  Put16(out, qvres::kFormatVersion);
  Put16(out, static_cast<uint16_t>(qvres::kHeaderSize));
  Put32(out, static_cast<uint32_t>(all.size()));
  Put32(out, qvres::kHeaderSize);
  const size_t index = out.size();
  // Entries are addressed by offset from here on, as appending may move the vector's storage.
  out.resize(index + all.size() * qvres::kEntrySize, 0);

  // Gives the value of a type or name field: the id itself, or the offset of a counted text
  // appended here, marked with kNameFlag. The text has no terminator, and a repeated one is
  // written again.
  auto nameField = [&](const ResName& n) -> uint32_t {
    if (!n.isName) return n.id;
    Align(out, 2);
    const uint32_t at = static_cast<uint32_t>(out.size());
    Put16(out, static_cast<uint16_t>(n.name.size()));
    for (char16_t c : n.name) Put16(out, c);
    return at | qvres::kNameFlag;
  };
  for (size_t i = 0; i < all.size(); ++i) {
    const size_t e = index + i * qvres::kEntrySize;
    Set32(out, e + qvres::kEntType, nameField(all[i].type));
    Set32(out, e + qvres::kEntName, nameField(all[i].name));
    Set16(out, e + qvres::kEntLanguage, all[i].language);
    Set16(out, e + qvres::kEntReserved, 0);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    Align(out, qvres::kDataAlign);
    const size_t e = index + i * qvres::kEntrySize;
    // Tested before the casts below, so offset and size both fit in 31 bits.
    if (out.size() + all[i].data.size() > 0x7FFFFFFF) {
      error = "resources larger than 2 GB";
      return false;
    }
    Set32(out, e + qvres::kEntOffset, static_cast<uint32_t>(out.size()));
    Set32(out, e + qvres::kEntSize, static_cast<uint32_t>(all[i].data.size()));
    out.insert(out.end(), all[i].data.begin(), all[i].data.end());
  }
  // The caller's blob is replaced only on success.
  blob = std::move(out);
  return true;
}

}  // namespace qvrc

// qvrc, the resource compiler: turns a resource script into the binary blob that a module
// carries in its ".qvrsrc" section (layout in platform/modules/ResourceFormat.h).
//
// Usage: qvrc [--depfile FILE] [--ids FILE] SCRIPT OUTPUT
//        qvrc --ids FILE SCRIPT
//   --depfile FILE  also write a make-style dependency file listing every file the script read
//   --ids FILE      write a C++ header of the names the script #define's, so that the code names
//                   its string and control ids as the script does; without OUTPUT, only that
// Exit codes: 0 done; 1 an error in the script; 2 bad usage; 3 a file could not be read or written.
// Each error is one line on stderr: "qvrc: FILE:LINE: message".
//
// Script syntax (UTF-8 text)
//   Comments:  // to the end of the line, /* ... */
//   Numbers:   decimal or 0x hexadecimal (a trailing U or L is ignored), or a #define'd name
//   Strings:   "..." with the escapes \n \t \r \0 \" \' \\ \xHH \uHHHH; adjacent strings join
//              (across lines too). L"..." is the same text meant as UTF-16 in inline data; a
//              join with an L"..." part is UTF-16 as a whole.
//
//   #define NAME number        names a number for the rest of the script
//   #include "file.h"          takes the "#define NAME number" lines of a C/C++ header, so the
//                              code and the script share their ids; other lines are skipped
//   LANGUAGE number            language of the resources that follow (default 0x0409)
//
//   STRINGTABLE { id, "text" ... }
//       String resources; the comma is optional. Ids are 0 to 65535, each once per language.
//
//   RESOURCE type name FILE "path"      the data is the file (path relative to the script)
//   RESOURCE type name { item ... }     inline data; items are "text" (its UTF-8 bytes, \xHH one
//                                       byte), L"text" (UTF-16 little-endian) and numbers 0-255
//                                       (one byte each), optionally separated by commas
//       type and name: a number (an id 1-65535), a "quoted name" ("#12" means the id 12) or a
//       bare word (a name; the words CURSOR, BITMAP, DIALOG, RCDATA and GROUP_CURSOR are the
//       types 1, 2, 5, 10 and 12). A DIALOG holds a dialog template (DLGTEMPLATE), a CURSOR one
//       cursor image (hot spot, then the bitmap), a GROUP_CURSOR its directory.
//
//   VERSIONINFO {
//       FILEVERSION a, b, c, d          PRODUCTVERSION a, b, c, d
//       FILEFLAGSMASK n  FILEFLAGS n  FILEOS n  FILETYPE n  FILESUBTYPE n
//       STRINGFILEINFO "040904B0" { [VALUE] "Key", "Text" ... }  one per language and code page;
//                                       the key is one string, the comma after it is needed
//       VARFILEINFO { TRANSLATION 0x0409, 1200 [, lang, codepage ...] }
//   }
//       The version resource (type 16, id 1); at most one per script. Defaults: FILEFLAGSMASK
//       0x3F, FILEOS 0x40004, FILETYPE 2 (a library), the rest 0.
//
// Example:
//   #include "driver/Resource.h"
//   STRINGTABLE {
//     1, "qvDriver"
//     IDS_TITLE, "Label settings"
//   }
//   RESOURCE TXT FONTS FILE "fonts.ini"
//   RESOURCE RCDATA 7 { "abc" 0 L"wide" }
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/qvrc/ResourceWriter.h"
#include "tools/qvrc/ScriptParser.h"

namespace {

constexpr int kExitScript = 1;
constexpr int kExitUsage = 2;
constexpr int kExitIo = 3;

int Usage() {
  std::fprintf(stderr, "usage: qvrc [--depfile FILE] [--ids FILE] SCRIPT OUTPUT | qvrc --ids FILE SCRIPT\n");
  return kExitUsage;
}

// The script's own names as constants, in the script's order.
std::string IdHeader(const qvrc::Script& script, const std::string& scriptPath) {
  const size_t slash = scriptPath.find_last_of('/');
  const std::string name = slash == std::string::npos ? scriptPath : scriptPath.substr(slash + 1);
  std::string out = "// The string and control ids that " + name +
                    " names, written by qvrc from the script: do not edit.\n#pragma once\n\n";
  for (const auto& [id, value] : script.names)
    out += "inline constexpr int " + id + " = " + std::to_string(static_cast<int32_t>(value)) + ";\n";
  return out;
}

std::string DepEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

// Writes through a temporary file, so a failed run never leaves a partial output behind.
bool WriteAtomically(const std::string& path, const void* data, size_t size) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    f.close();
    if (!f) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool SameContent(const std::string& path, const std::string& content) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  const std::string old((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return old == content;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string depfile;
  std::string idsFile;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--depfile" || args[i] == "--ids") {
      if (i + 1 >= args.size()) return Usage();
      (args[i] == "--ids" ? idsFile : depfile) = args[i + 1];
      ++i;
    } else if (args[i] == "--help" || args[i] == "-h") {
      Usage();
      return 0;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage();
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2 && !(positional.size() == 1 && !idsFile.empty() && depfile.empty())) return Usage();
  const std::string& scriptPath = positional[0];
  const std::string outputPath = positional.size() == 2 ? positional[1] : std::string();

  qvrc::Script script;
  qvrc::ScriptParser parser;
  std::string error;
  bool ioError = false;
  if (!parser.ParseFile(scriptPath, script, error, &ioError)) {
    std::fprintf(stderr, "qvrc: %s\n", error.c_str());
    return ioError ? kExitIo : kExitScript;
  }
  std::vector<uint8_t> blob;
  if (!qvrc::ResourceWriter::Build(script, blob, error)) {
    std::fprintf(stderr, "qvrc: %s: %s\n", scriptPath.c_str(), error.c_str());
    return kExitScript;
  }
  if (!outputPath.empty() && !WriteAtomically(outputPath, blob.data(), blob.size())) {
    std::fprintf(stderr, "qvrc: %s: cannot write the output\n", outputPath.c_str());
    return kExitIo;
  }
  if (!idsFile.empty()) {
    // Left alone when its names are unchanged, so that a new text recompiles none of the code.
    const std::string header = IdHeader(script, scriptPath);
    if (!SameContent(idsFile, header) && !WriteAtomically(idsFile, header.data(), header.size())) {
      std::fprintf(stderr, "qvrc: %s: cannot write the id header\n", idsFile.c_str());
      return kExitIo;
    }
  }
  if (!depfile.empty()) {
    std::string deps = DepEscape(outputPath) + ":";
    for (const std::string& d : script.dependencies) deps += " " + DepEscape(d);
    deps += "\n";
    if (!WriteAtomically(depfile, deps.data(), deps.size())) {
      std::fprintf(stderr, "qvrc: %s: cannot write the dependency file\n", depfile.c_str());
      return kExitIo;
    }
  }
  return 0;
}

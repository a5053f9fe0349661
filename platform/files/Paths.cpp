// Platform paths and Linux paths: the system root, path completion and normalisation, the
// case-insensitive name lookup, the current directory and the standard folders.
#include "platform/files/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/UserDatabase.h"

namespace {

// The folder behind drive C: and what has been prepared in it, one for the process. Hold lock for
// each access to the fields; work on the disk is done with it released.
struct RootState {
  std::mutex lock;
  std::string root;       // empty until chosen
  std::string readyRoot;  // the root whose standard folders were made
  // Standard folders found or made, by root, folder and name: each later request checks its
  // folder with one look instead of walking and making the path again.
  std::map<std::string, std::string> folders;
};
// Left undestroyed on purpose of order: code that still runs while statics are being torn down at
// exit finds the state and its mutex intact.
RootState& Root() {
  static RootState* state = new RootState;  // lives to process exit
  return *state;
}

// The current directory in platform form, shared by all threads. While set is false, dir has no
// meaning and QvCurrentDirectory fills it on first use.
struct CwdState {
  std::mutex lock;
  bool set = false;
  CStringW dir;
};
CwdState& Cwd() {
  static CwdState* state = new CwdState;
  return *state;
}

// Falls back to "/" when getcwd fails, for instance because the working directory was deleted, so
// callers get an absolute path in either case.
std::string LinuxWorkingDir() {
  std::vector<char> buf(PATH_MAX + 1);
  if (getcwd(buf.data(), buf.size())) return buf.data();
  return "/";
}

// "/a//b/./c/../d/" -> "/a/b/d" (by text; ".." above "/" stays at "/").
std::string NormalizeLinux(const std::string& path) {
  std::string abs = path;
  // A relative or empty path is completed here, so the result starts with '/' and callers may cut
  // off its first character.
  if (abs.empty() || abs[0] != '/') abs = LinuxWorkingDir() + "/" + abs;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < abs.size()) {
    size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string seg = abs.substr(i, j - i);
    if (seg == "..") {
      // ".." drops the component before it without asking the disk. Where that component is a
      // link, the result can differ from the folder the kernel would reach.
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// The root is the one folder whose text already ends in '/', so it is joined without a second one.
std::string JoinLinux(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// A relative HOME is ignored in favour of the user database. Empty when neither gives an absolute
// path, which sends DefaultRoot on to its folder in /tmp.
std::string HomeDir() {
  const char* home = getenv("HOME");
  if (home && home[0] == '/') return home;
  const QvUserEntry user = QvLookUpUser(geteuid());
  return user.home.size() && user.home[0] == '/' ? user.home : std::string();
}

std::string DefaultRoot() {
  const char* env = getenv("QV_SYSTEM_ROOT");
  // A relative QV_SYSTEM_ROOT is completed from the Linux working directory, whereas a relative
  // XDG_DATA_HOME is passed over.
  if (env && *env) return NormalizeLinux(env);
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return NormalizeLinux(std::string(xdg) + "/qvdriver/root");
  std::string home = HomeDir();
  if (!home.empty()) return NormalizeLinux(home + "/.local/share/qvdriver/root");
  return "/tmp/qvdriver-" + std::to_string(geteuid()) + "/root";
}

// The name serves as one folder name under C:\Users, so it must be valid on the platform: the user
// database is tried first, then USER, then the fixed "user".
std::u16string UserName() {
  const QvUserEntry user = QvLookUpUser(geteuid());
  std::u16string name;
  if (!user.name.empty()) name = QvNameFromLinux(user.name);
  if (name.empty() || !QvIsValidPlatformName(name)) {
    const char* env = getenv("USER");
    name = env ? QvNameFromLinux(env) : std::u16string();
  }
  // QvIsValidPlatformName accepts "." and "..", which as folder names would mean C:\Users itself
  // or its parent, so they are refused here.
  if (name.empty() || !QvIsValidPlatformName(name) || name == u"." || name == u"..") name = u"user";
  return name;
}

// Returns 0 or an errno value. Recurses upwards until a folder exists, then creates on the way
// back: with only /a present, /a/b/c makes /a/b first and then /a/b/c.
int MkdirP(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    int e = MkdirP(path.substr(0, slash));
    if (e) return e;
  }
  // EEXIST counts as success because another thread or process may have made the folder since the
  // stat above.
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return 0;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// For drive letters and the "UNC" prefix. File names are compared with QvCompareNoCase instead.
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Finds a name in a Linux folder: as written, else ignoring case. 0 and the name on disk, or
// ENOENT, or ENOTDIR when the folder is no folder.
int LookupName(const std::string& dir, const std::u16string& name16, const std::string& name8,
               std::string& found) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as an existing name.
  // A hit here also saves reading the folder.
  if (lstat(JoinLinux(dir, name8).c_str(), &st) == 0) {
    found = name8;
    return 0;
  }
  if (errno == ENOTDIR) return ENOTDIR;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be read gives ENOENT, the same as a name that is not there.
  if (!d) return errno == ENOTDIR ? ENOTDIR : ENOENT;
  bool any = false;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::u16string n16 = QvNameFromLinux(n);
    if (QvCompareNoCase(n16.c_str(), name16.c_str()) != 0) continue;
    // Keeps the smallest match so that the answer does not depend on the order readdir delivers:
    // with "Readme" and "README" on disk, "readme" finds "README", as 'E' sorts before 'e'.
    if (!any || n < found) found = n;
    any = true;
  }
  closedir(d);
  return any ? 0 : ENOENT;
}

// Makes the folders of `components` under a Linux folder, reusing names that differ in case.
int MakeFoldersUnder(const std::string& base, const std::vector<std::u16string>& components,
                     std::string* made = nullptr) {
  // cur follows the spelling found on disk, so a "windows" folder already there is entered and no
  // second "Windows" is made beside it. Returns 0 or an errno value, and *made is set on success
  // alone.
  std::string cur = base;
  for (const auto& c : components) {
    std::string c8, found;
    if (!QvNameToLinux(c, c8)) return EINVAL;
    int r = LookupName(cur, c, c8, found);
    if (r == ENOTDIR) return ENOTDIR;
    if (r != 0) {
      found = c8;
      // EEXIST is accepted because the folder may have been made by someone else since the lookup.
      if (mkdir(JoinLinux(cur, found).c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    cur = JoinLinux(cur, found);
  }
  if (made) *made = cur;
  return 0;
}

// The components below C:\, shared by the code that makes the folders and the code that names
// them, so the two agree.
std::vector<std::u16string> FolderComponents(QvFolder folder) {
  switch (folder) {
    case QvFolder::Windows: return {u"Windows"};
    case QvFolder::System: return {u"Windows", u"System32"};
    case QvFolder::Temp: return {u"Temp"};
    case QvFolder::CommonAppData: return {u"ProgramData"};
    case QvFolder::ProgramFiles: return {u"Program Files"};
    case QvFolder::Profile: return {u"Users", UserName()};
    case QvFolder::Documents: return {u"Users", UserName(), u"Documents"};
    case QvFolder::AppData: return {u"Users", UserName(), u"AppData", u"Roaming"};
    case QvFolder::LocalAppData: return {u"Users", UserName(), u"AppData", u"Local"};
  }
  return {};
}

// Creates the root and its standard folders the first time a root is used.
void EnsureRootReady(const std::string& root) {
  {
    RootState& s = Root();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.readyRoot == root) return;
    // Marked before the work, so a failure is not tried again here for the same root.
    // QvStandardFolder makes its own folder when it finds it missing.
    s.readyRoot = root;
  }
  // The error is dropped because callers meet it themselves: QvPathToLinux looks at the root and
  // reports ERROR_PATH_NOT_FOUND when it is no folder.
  if (MkdirP(root) != 0) return;
  // Windows and Profile are not listed since they are parents: making System makes C:\Windows, and
  // making Documents makes C:\Users\<user>.
  for (QvFolder f : {QvFolder::System, QvFolder::Temp, QvFolder::CommonAppData, QvFolder::ProgramFiles,
                     QvFolder::Documents, QvFolder::AppData, QvFolder::LocalAppData})
    MakeFoldersUnder(root, FolderComponents(f));
}

// A path split into its root ("C:" or "\\server\share") and components.
struct ParsedPath {
  std::u16string root;
  bool unc = false;
  bool longForm = false;  // written with "\\?\": no trimming, no length limit
  bool trailing = false;  // written with a trailing separator
  std::vector<std::u16string> components;

  // Root "C:" without components gives "C:\". The trailing separator is added just where
  // components exist, or a root would end in two. A "\\?\" prefix is not written back.
  std::u16string Text() const {
    std::u16string out = root + u"\\";
    for (size_t i = 0; i < components.size(); ++i) {
      if (i) out += u'\\';
      out += components[i];
    }
    if (trailing && !components.empty()) out += u'\\';
    return out;
  }
};

// Works on text and does not check that the path exists. Paths that are not fully qualified are
// completed from the current directory and parsed again by one recursive call. err is written on
// failure only.
bool ParseFullPath(std::u16string_view input, ParsedPath& out, DWORD& err) {
  // Only "\\?\" as written, with backslashes, is the long form: "\\?/" is a name like any
  // other, so normalising a path never turns it into a long-form one.
  const bool longForm = input.size() >= 4 && input.substr(0, 4) == u"\\\\?\\";
  std::u16string p(input);
  for (auto& c : p)
    if (c == u'/') c = u'\\';
  if (p.empty()) {
    err = ERROR_PATH_NOT_FOUND;
    return false;
  }
  out = ParsedPath();
  if (longForm) {
    out.longForm = true;
    p.erase(0, 4);
    // "\\?\UNC\server\share" becomes "\\server\share", so the UNC branch below handles both
    // spellings.
    if (p.size() >= 4 && UpperAscii(p[0]) == u'U' && UpperAscii(p[1]) == u'N' && UpperAscii(p[2]) == u'C' &&
        p[3] == u'\\')
      p = u"\\\\" + p.substr(4);
    if (p.empty()) {
      err = ERROR_INVALID_NAME;
      return false;
    }
  }
  std::u16string rest;
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') {
    // For "\\server\share\x", s is 8 and t is 14, which gives the server, the share and "x" as the
    // rest.
    size_t s = p.find(u'\\', 2);
    std::u16string server = p.substr(2, s == std::u16string::npos ? std::u16string::npos : s - 2);
    // This also refuses "\\?/x": it is not the long form, and its server part "?" holds a
    // forbidden character.
    if (!QvIsValidPlatformName(server) || server == u"." || server == u"..") {
      err = ERROR_INVALID_NAME;
      return false;
    }
    out.unc = true;
    out.root = u"\\\\" + server;
    if (s != std::u16string::npos) {
      size_t t = p.find(u'\\', s + 1);
      std::u16string share = p.substr(s + 1, t == std::u16string::npos ? std::u16string::npos : t - s - 1);
      if (share.empty() && t != std::u16string::npos) {  // "\\server\\x": no share
        err = ERROR_INVALID_NAME;
        return false;
      }
      // A server alone, with or without a separator after it, is accepted and becomes the whole
      // root.
      if (!share.empty()) {
        if (!QvIsValidPlatformName(share) || share == u"." || share == u"..") {
          err = ERROR_INVALID_NAME;
          return false;
        }
        out.root += u"\\" + share;
      }
      if (t != std::u16string::npos) rest = p.substr(t + 1);
    }
  } else if (p.size() >= 2 && IsAsciiLetter(p[0]) && p[1] == u':') {
    if (p.size() >= 3 && p[2] == u'\\') {
      out.root = p.substr(0, 2);
      rest = p.substr(3);
    } else {
      // Drive-relative: from the current directory when it is on that drive, else the drive's root.
      CStringW cwd = QvCurrentDirectory();
      std::u16string base = cwd.Str();
      // With C:\a current, "C:b" becomes "C:\a\b", while "D:b" starts from "D:\". The doubled
      // separator this can produce vanishes when the rest is split, and the full drive root ends
      // the recursion.
      if (!(base.size() >= 2 && UpperAscii(base[0]) == UpperAscii(p[0]) && base[1] == u':'))
        base = p.substr(0, 2) + u"\\";
      return ParseFullPath(p.size() > 2 ? base + u"\\" + p.substr(2) : base, out, err);
    }
  } else {
    // The long form must name a drive or a server itself; it is not completed from the current
    // directory.
    if (out.longForm) {
      err = ERROR_INVALID_NAME;
      return false;
    }
    CStringW cwd = QvCurrentDirectory();
    std::u16string base = cwd.Str();
    if (p[0] == u'\\') {
      // Rooted: the root of the current directory's drive.
      if (base.size() < 2 || base[1] != u':') base = u"C:";
      // One leading '\' keeps the drive and drops the folders: with C:\a current, "\x" is "C:\x".
      // Two of them were taken as UNC above.
      return ParseFullPath(base.substr(0, 2) + p, out, err);
    }
    return ParseFullPath(base + u"\\" + p, out, err);
  }
  // Noted before splitting, which loses it. For "C:\" the rest is empty, so a bare root does not
  // count as trailing.
  out.trailing = !rest.empty() && rest.back() == u'\\';
  size_t i = 0;
  std::vector<std::u16string> segs;
  while (i <= rest.size()) {
    size_t j = rest.find(u'\\', i);
    if (j == std::u16string::npos) j = rest.size();
    // Empty pieces between repeated separators are skipped, so "a\\b" and "a\b" give the same
    // components.
    if (j > i) segs.push_back(rest.substr(i, j - i));
    i = j + 1;
  }
  // "." and ".." first, then the trimming of dots and blanks on what is left.
  for (const auto& seg : segs) {
    if (seg == u".") continue;
    if (seg == u"..") {
      // ".." at the root has no effect: "C:\a\..\..\b" is "C:\b".
      if (!out.components.empty()) out.components.pop_back();
      continue;
    }
    out.components.push_back(seg);
  }
  if (!out.longForm) {
    auto& comps = out.components;
    for (size_t k = 0; k < comps.size(); ++k) {
      std::u16string& seg = comps[k];
      // A single final dot goes, so "a." becomes "a", but "a.." keeps both here. The loop below
      // may still strip them if it is the last component.
      if (seg.size() >= 2 && seg.back() == u'.' && seg[seg.size() - 2] != u'.') seg.pop_back();
    }
    // Without a trailing separator the last component loses every trailing dot and blank; a
    // component that is left empty goes, and the one before it becomes the last.
    while (!out.trailing && !comps.empty()) {
      std::u16string& last = comps.back();
      while (!last.empty() && (last.back() == u'.' || last.back() == u' ')) last.pop_back();
      if (!last.empty()) break;
      // For "C:\dir\..." the component "..." is trimmed to nothing and removed; "dir" is then the
      // last one and is trimmed in turn.
      comps.pop_back();
    }
  }
  return true;
}

}  // namespace

void QvSetSystemRoot(std::string linuxDir) {
  std::string root = NormalizeLinux(linuxDir);
  {
    RootState& s = Root();
    std::lock_guard<std::mutex> g(s.lock);
    s.root = root;
    // Clearing this makes EnsureRootReady look at the folders again even when the same root is set
    // a second time.
    s.readyRoot.clear();
  }
  // Called after the lock is released, because EnsureRootReady takes the same mutex, which is not
  // recursive.
  EnsureRootReady(root);
}

std::string QvSystemRootLinux() {
  RootState& s = Root();
  std::lock_guard<std::mutex> g(s.lock);
  // Chosen at the first request and then kept, so later changes to the environment have no effect.
  // DefaultRoot runs under the lock and must not call back into code that takes it.
  if (s.root.empty()) s.root = DefaultRoot();
  return s.root;
}

// On failure full is left as it was. A null path gives ERROR_INVALID_PARAMETER here, but
// ERROR_PATH_NOT_FOUND in QvPathToLinux.
bool QvFullPlatformPath(LPCWSTR path, CStringW& full, DWORD* err) {
  DWORD e = 0;
  ParsedPath parsed;
  if (!path || !ParseFullPath(path, parsed, e)) {
    if (err) *err = path ? e : ERROR_INVALID_PARAMETER;
    return false;
  }
  full = CStringW(std::u16string_view(parsed.Text()));
  if (err) *err = 0;
  return true;
}

// Parses the path, refuses what cannot be mapped, converts every name, then looks on disk. A
// result can come with an error set, so callers must check *err and not just for an empty string.
std::string QvPathToLinux(LPCWSTR winPath, bool forCreate, DWORD* err) {
  DWORD dummy = 0;
  DWORD& e = err ? *err : dummy;
  e = 0;
  ParsedPath parsed;
  if (!winPath) {
    e = ERROR_PATH_NOT_FOUND;
    return std::string();
  }
  if (!ParseFullPath(winPath, parsed, e)) return std::string();
  if (parsed.unc) {
    e = ERROR_BAD_NETPATH;
    return std::string();
  }
  // Measured on the completed path, so a short relative path can be refused when the current
  // directory is long.
  if (!parsed.longForm && parsed.Text().size() >= MAX_PATH) {
    e = ERROR_FILENAME_EXCED_RANGE;
    return std::string();
  }
  std::vector<std::string> names8;
  for (const auto& c : parsed.components) {
    std::string n8;
    if (!QvIsValidPlatformName(c) || !QvNameToLinux(c, n8)) {
      e = ERROR_INVALID_NAME;
      return std::string();
    }
    // Both lengths matter: 100 characters of three UTF-8 bytes each are within 255 units but make
    // 300 bytes, over Linux's NAME_MAX of 255.
    if (c.size() > 255 || n8.size() > NAME_MAX) {
      e = ERROR_FILENAME_EXCED_RANGE;
      return std::string();
    }
    names8.push_back(n8);
  }
  std::string cur;
  // UNC roots have returned by now, so the first character is the drive letter.
  char16_t drive = UpperAscii(parsed.root[0]);
  if (drive == u'C') {
    cur = QvSystemRootLinux();
    EnsureRootReady(cur);
  } else if (drive == u'Z') {
    cur = "/";
  } else {
    e = ERROR_PATH_NOT_FOUND;
    return std::string();
  }
  struct stat st;
  const size_t n = parsed.components.size();
  // Most paths are written as they are on disk: one look at the whole path finds them, where
  // the walk below looks at every component twice.
  if (n > 0) {
    std::string exact = cur;
    for (const auto& name : names8) exact = JoinLinux(exact, name);
    // stat follows links, so a dangling link is not found here and is left to the walk, whose
    // lstat does find it.
    if (stat(exact.c_str(), &st) == 0) {
      if (parsed.trailing) exact += '/';
      return exact;
    }
  }
  // Once a component is missing, the remaining names are appended as given without a look at the
  // disk, and the error already set stays.
  bool missing = false;
  if (stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    missing = true;
    e = ERROR_PATH_NOT_FOUND;
  }
  for (size_t i = 0; i < n; ++i) {
    bool last = i + 1 == n;
    std::string name = names8[i];
    if (!missing) {
      std::string found;
      int r = LookupName(cur, parsed.components[i], names8[i], found);
      if (r == 0) {
        name = found;
        // Just the folders on the way must be folders; the last component may be of another kind,
        // and the caller finds that out.
        if (!last) {
          std::string next = JoinLinux(cur, name);
          if (stat(next.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            missing = true;
            e = ERROR_PATH_NOT_FOUND;
          }
        }
      } else {
        missing = true;
        // With "a\b" and no "a", the path is not found. With "a" present and no "b", it is 0 for
        // creating and ERROR_FILE_NOT_FOUND otherwise.
        e = (r == ENOTDIR || !last) ? ERROR_PATH_NOT_FOUND : (forCreate ? 0 : ERROR_FILE_NOT_FOUND);
      }
    }
    cur = JoinLinux(cur, name);
  }
  if (parsed.trailing && cur != "/") cur += '/';
  return cur;
}

CStringW QvPathFromLinux(const std::string& linuxPath) {
  std::string abs = NormalizeLinux(linuxPath);
  std::string root = NormalizeLinux(QvSystemRootLinux());
  auto relativeTo = [](const std::string& path, const std::string& base, std::string& rel) {
    if (base == "/") {
      rel = path.substr(1);
      return true;
    }
    if (path == base) {
      rel.clear();
      return true;
    }
    // The '/' after the base is required, so with root "/r" the path "/r/a" lies inside and "/rx"
    // does not.
    if (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/') {
      rel = path.substr(base.size() + 1);
      return true;
    }
    return false;
  };
  std::string rel;
  std::u16string out;
  bool inRoot = relativeTo(abs, root, rel);
  if (!inRoot) {
    // A second try with links resolved, for a path that reaches the root by another way. realpath
    // gives null for a path that does not exist, which then stays on drive Z:.
    char* realRoot = realpath(root.c_str(), nullptr);
    char* realPath = realpath(abs.c_str(), nullptr);
    if (realRoot && realPath) inRoot = relativeTo(realPath, realRoot, rel);
    free(realRoot);
    free(realPath);
  }
  if (inRoot) {
    out = u"C:\\";
  } else {
    out = u"Z:\\";
    // Drops the leading '/', since "Z:\" already stands for it. This also replaces anything left
    // in rel.
    rel = abs.substr(1);
  }
  for (char& c : rel)
    if (c == '/') c = '\\';
  out += QvNameFromLinux(rel);
  return CStringW(std::u16string_view(out));
}

CStringW QvCurrentDirectory() {
  CwdState& s = Cwd();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.set) {
    // Runs with this lock held and takes the Root lock inside, so the order is Cwd before Root;
    // code holding the Root lock must not ask for the current directory.
    s.dir = QvPathFromLinux(LinuxWorkingDir());
    s.set = true;
  }
  return s.dir;
}

DWORD QvSetCurrentDirectory(LPCWSTR path) {
  if (!path || !*path) return ERROR_INVALID_PARAMETER;
  CStringW full;
  DWORD e = 0;
  if (!QvFullPlatformPath(path, full, &e)) return e;
  // The lock is not yet held, since completing a relative path above calls QvCurrentDirectory,
  // which takes it.
  std::string linuxPath = QvPathToLinux(full, false, &e);
  if (e) return e;
  struct stat st;
  if (stat(linuxPath.c_str(), &st) != 0) return QvErrnoToError(errno);
  if (!S_ISDIR(st.st_mode)) return ERROR_DIRECTORY;
  std::u16string text = full.Str();
  // "C:\" has three characters and keeps its separator, while "C:\a\" is stored as "C:\a". The
  // letter case stays as the caller wrote it.
  if (text.size() > 3 && text.back() == u'\\') text.pop_back();
  CwdState& s = Cwd();
  std::lock_guard<std::mutex> g(s.lock);
  s.dir = CStringW(std::u16string_view(text));
  s.set = true;
  return 0;
}

CStringW QvStandardFolderPath(QvFolder folder) {
  std::u16string out = u"C:";
  for (const auto& c : FolderComponents(folder)) out += u"\\" + c;
  return CStringW(std::u16string_view(out));
}

CStringW QvStandardFolder(QvFolder folder, DWORD* err) {
  std::string root = QvSystemRootLinux();
  EnsureRootReady(root);
  const CStringW path = QvStandardFolderPath(folder);
  // The root is part of the key, so after QvSetSystemRoot the folders of the former root are not
  // mistaken for those of the new one.
  const std::string key = root + '\n' + path.ToUtf8();
  std::string known;
  {
    RootState& s = Root();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.folders.find(key);
    if (it != s.folders.end()) known = it->second;
  }
  struct stat st;
  // The remembered folder may have been deleted since, so it is checked on each request and made
  // again below when it is gone.
  if (!known.empty() && stat(known.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (err) *err = 0;
    return path;
  }
  int r = MkdirP(root);
  // known receives the Linux path with the spelling found on disk, while the caller gets the
  // standard platform spelling.
  if (r == 0) r = MakeFoldersUnder(root, FolderComponents(folder), &known);
  if (r != 0) {
    if (err) *err = QvErrnoToError(r);
    return CStringW();
  }
  {
    RootState& s = Root();
    std::lock_guard<std::mutex> g(s.lock);
    s.folders[key] = known;
  }
  if (err) *err = 0;
  return path;
}

// Takes the errno value itself, so callers must read errno before another call can change it.
// Several values share one code, and an unlisted one gives ERROR_GEN_FAILURE.
DWORD QvErrnoToError(int e) {
  switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case ESPIPE: return ERROR_SEEK;
    case EFBIG: return ERROR_DISK_FULL;
    case ETXTBSY:
    case EAGAIN: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_IO_DEVICE;
    default: return ERROR_GEN_FAILURE;
  }
}

// Converts without judging the characters: '/' passes through, so names are checked with
// QvIsValidPlatformName as well. On failure out may hold the part already converted.
bool QvNameToLinux(std::u16string_view name, std::string& out) {
  out.clear();
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    uint32_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
      // Joins the pair into one code point: D83D DE00 is 0x10000 + 0xF400 + 0x200 = 0x1F600,
      // written below as F0 9F 98 80. The extra step of i skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes: U+00E9 gives C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes: U+20AC gives E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

std::u16string QvNameFromLinux(std::string_view name) { return CStringW::FromUtf8(name).Str(); }

// Judges one component, not a path, as both separators are refused. "." and ".." pass, so callers
// for whom they matter test them separately. Length is not checked here.
bool QvIsValidPlatformName(std::u16string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c < 0x20) return false;
    switch (c) {
      case u'<':
      case u'>':
      case u':':
      case u'"':
      case u'|':
      case u'?':
      case u'*':
      case u'/':
      case u'\\': return false;
      default: break;
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate needs a low one right after it, and the pair is then skipped together; a
      // low one met on its own is refused below.
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// The module loader: module records, reference counts, the entry calls at attach and detach,
// exports, the built-in modules of the layer, and module file names.
#include "platform/modules/Modules.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/files/InstalledFiles.h"
#include "platform/files/Paths.h"
#include "platform/modules/BuiltinModules.h"
#include "platform/modules/ElfSections.h"
#include "platform/modules/ModulePaths.h"
#include "platform/modules/ResourceBlob.h"
#include "platform/modules/ResourceFormat.h"
#include "platform/text/String.h"

namespace {

typedef BOOL (*DllMainFn)(HINSTANCE, DWORD, LPVOID);

constexpr uint16_t kElfSharedObject = 3;
constexpr DWORD kKnownFlags = LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH |
                              LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
constexpr DWORD kDataFileFlags =
    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;

enum class State { Loaded, Attaching, Detaching };

struct ModuleRecord {
  std::string identity;  // real path of the file; "builtin:<folded name>" for built-ins
  CStringW path;         // full platform path (what GetModuleFileNameW answers)
  CStringW fileName;     // last component of the path
  void* dl = nullptr;
  link_map* map = nullptr;
  QvBuiltinLookup lookup = nullptr;
  DllMainFn entry = nullptr;
  bool builtin = false;
  bool dataFile = false;
  bool program = false;
  bool attached = false;  // the entry answered TRUE to DLL_PROCESS_ATTACH and has not detached
  int refs = 0;
  State state = State::Loaded;
  QvResourceBlob resources;

  HMODULE Handle() { return reinterpret_cast<HMODULE>(this); }
};

struct Loader {
  std::recursive_mutex lock;
  std::vector<std::unique_ptr<ModuleRecord>> records;  // in load order
  struct Builtin {
    CStringW name;
    QvBuiltinLookup lookup;
  };
  std::vector<Builtin> builtins;
  ModuleRecord* program = nullptr;
};

// Lives to process exit, after every static user (built-ins register from static initialisers).
Loader& L() {
  static Loader* loader = new Loader;
  return *loader;
}

ModuleRecord* FindRecord(HMODULE h) {
  for (auto& r : L().records)
    if (r->Handle() == h) return r.get();
  return nullptr;
}

void RemoveRecord(ModuleRecord* rec) {
  auto& v = L().records;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->get() == rec) {
      v.erase(it);
      return;
    }
}

CStringW LastComponent(const CStringW& path) {
  int cut = -1;
  for (int i = 0; i < path.GetLength(); ++i)
    if (path[i] == u'\\' || path[i] == u'/') cut = i;
  return path.Mid(cut + 1);
}

bool HasSeparator(LPCWSTR name) {
  for (; *name; ++name)
    if (*name == u'\\' || *name == u'/') return true;
  return false;
}

// ".DLL" for a name without an extension; a trailing '.' only says "no extension".
CStringW WithDefaultExtension(const CStringW& name) {
  CStringW file = LastComponent(name);
  if (!file.IsEmpty() && file[file.GetLength() - 1] == u'.') return name.Left(name.GetLength() - 1);
  if (file.Find(u'.') < 0) return name + u".DLL";
  return name;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file's real path, remembered with the file it named: a module is looked up on every load
// and every load of a module already loaded, and resolving the path walks each of its folders.
std::string RealPath(const std::string& path) {
  struct Known {
    std::string real;
    dev_t dev;
    ino_t ino;
  };
  static std::mutex lock;
  static auto* known = new std::unordered_map<std::string, Known>;  // lives to process exit
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  {
    std::lock_guard<std::mutex> g(lock);
    auto it = known->find(path);
    if (it != known->end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino) return it->second.real;
  }
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  std::free(real);
  std::lock_guard<std::mutex> g(lock);
  (*known)[path] = Known{out, st.st_dev, st.st_ino};
  return out;
}

std::string Normalised(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

// A loaded object's resources are used where the loader mapped them (pages are read only when a
// resource is); a data file's, and any section the loader does not map as it is in the file,
// are read.
void ReadResources(const QvByteSource& src, ModuleRecord& rec) {
  DWORD err = 0;
  QvElfSection section;
  if (!QvFindElfSection(src, qvres::kSectionName, &section, &err)) return;
  if (rec.map && QvElfSectionIsMapped(src, section)) {
    const auto* image = reinterpret_cast<const uint8_t*>(rec.map->l_addr + section.address);
    if (rec.resources.ParseView(image, static_cast<size_t>(section.size))) return;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(section.size));
  if (src.ReadAt(section.offset, bytes.data(), bytes.size())) rec.resources.Parse(std::move(bytes));
}

// A symbol counts as the module's own only when it is defined in the module's object itself.
void* OwnSymbol(const ModuleRecord& rec, const char* name) {
  void* sym = dlsym(rec.dl, name);
  if (!sym) return nullptr;
  Dl_info info;
  link_map* where = nullptr;
  if (!dladdr1(sym, &info, reinterpret_cast<void**>(&where), RTLD_DL_LINKMAP) || where != rec.map) return nullptr;
  return sym;
}

ModuleRecord* Program() {
  Loader& l = L();
  if (l.program) return l.program;
  auto rec = std::make_unique<ModuleRecord>();
  rec->program = true;
  rec->refs = 1;
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  rec->identity = exe;
  rec->path = QvModulePathFromLinux(exe);
  rec->fileName = LastComponent(rec->path);
  rec->dl = dlopen(nullptr, RTLD_NOW);
  if (rec->dl) dlinfo(rec->dl, RTLD_DI_LINKMAP, &rec->map);
  QvFileSource src;
  DWORD err = 0;
  if (!exe.empty() && src.Open(exe, &err)) ReadResources(src, *rec);
  l.program = rec.get();
  l.records.push_back(std::move(rec));
  return l.program;
}

ModuleRecord* RecordOrProgram(HMODULE h) { return h ? FindRecord(h) : Program(); }

const Loader::Builtin* FindBuiltin(const CStringW& name) {
  for (auto& b : L().builtins)
    if (b.name.CompareNoCase(name) == 0) return &b;
  return nullptr;
}

ModuleRecord* LoadedByFileName(const CStringW& name) {
  for (auto& r : L().records)
    if (!r->dataFile && r->state != State::Detaching && r->fileName.CompareNoCase(name) == 0) return r.get();
  return nullptr;
}

ModuleRecord* LoadedByIdentity(const std::string& identity, bool dataFile) {
  ModuleRecord* data = nullptr;
  for (auto& r : L().records) {
    if (r->identity != identity || r->state == State::Detaching) continue;
    if (!r->dataFile) return r.get();  // a normal load serves both kinds of request
    data = r.get();
  }
  return dataFile ? data : nullptr;
}

// Runs the entry of every module still attached, newest first, while the process ends. It is
// registered after each attach, so it runs before the static destructors of that module.
void DetachAtExit() {
  std::lock_guard<std::recursive_mutex> g(L().lock);
  std::vector<ModuleRecord*> snapshot;
  for (auto& r : L().records) snapshot.push_back(r.get());
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    ModuleRecord* rec = *it;
    bool present = false;
    for (auto& r : L().records) present = present || r.get() == rec;  // freed by an earlier detach
    if (!present || !rec->attached || rec->state != State::Loaded) continue;
    rec->state = State::Detaching;
    rec->attached = false;
    try {
      rec->entry(rec->Handle(), DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
    } catch (...) {
    }
  }
}

DWORD DlopenError() {
  const char* msg = dlerror();
  std::string text = msg ? msg : "";
  if (text.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  if (text.find("cannot open shared object") != std::string::npos) return ERROR_MOD_NOT_FOUND;
  return ERROR_BAD_FORMAT;
}

// Maps a file found on disk; the loader lock is held.
HMODULE LoadFile(const std::string& linuxPath, bool dataFile) {
  const std::string identity = RealPath(linuxPath);
  if (identity.empty() || !IsRegularFile(identity)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (ModuleRecord* existing = LoadedByIdentity(identity, dataFile)) {
    ++existing->refs;
    return existing->Handle();
  }
  // An installed file whose bytes changed since its installation is not mapped: a damaged
  // module could crash the process inside the system loader.
  if (const DWORD changed = QvCheckInstalledFile(identity)) {
    SetLastError(changed);
    return nullptr;
  }

  QvFileSource src;
  DWORD err = 0;
  if (!src.Open(identity, &err)) {
    SetLastError(err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? ERROR_MOD_NOT_FOUND : err);
    return nullptr;
  }
  uint16_t objectType = 0;
  if (QvCheckElfHeader(src, &objectType) != QvElfCheck::Ok || (!dataFile && objectType != kElfSharedObject) ||
      (!dataFile && !QvElfSegmentsInFile(src))) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }

  auto rec = std::make_unique<ModuleRecord>();
  rec->identity = identity;
  rec->path = QvModulePathFromLinux(Normalised(linuxPath));
  rec->fileName = LastComponent(rec->path);
  rec->dataFile = dataFile;
  rec->refs = 1;
  if (dataFile) {
    ReadResources(src, *rec);
    ModuleRecord* r = rec.get();
    L().records.push_back(std::move(rec));
    return r->Handle();
  }

  dlerror();
  rec->dl = dlopen(identity.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!rec->dl) {
    SetLastError(DlopenError());
    return nullptr;
  }
  if (dlinfo(rec->dl, RTLD_DI_LINKMAP, &rec->map) != 0) rec->map = nullptr;
  ReadResources(src, *rec);
  rec->entry = reinterpret_cast<DllMainFn>(OwnSymbol(*rec, QV_DLLMAIN_SYMBOL));
  ModuleRecord* r = rec.get();
  L().records.push_back(std::move(rec));
  if (!r->entry) return r->Handle();  // a resource-only module

  // During its attach the module may load itself or others again: the lock is recursive, and a
  // second load of this record only counts.
  r->state = State::Attaching;
  BOOL ok = FALSE;
  try {
    ok = r->entry(r->Handle(), DLL_PROCESS_ATTACH, nullptr);
  } catch (...) {
    ok = FALSE;
  }
  if (!ok) {
    // The entry has undone its own start-up; references it took on itself go with the module.
    void* dl = r->dl;
    RemoveRecord(r);
    dlclose(dl);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  r->state = State::Loaded;
  r->attached = true;
  std::atexit(DetachAtExit);
  return r->Handle();
}

HMODULE LoadBuiltin(const Loader::Builtin& b) {
  CStringW folded = b.name;
  folded.MakeUpper();
  const std::string identity = "builtin:" + folded.ToUtf8();
  for (auto& r : L().records)
    if (r->identity == identity) {
      ++r->refs;
      return r->Handle();
    }
  auto rec = std::make_unique<ModuleRecord>();
  rec->identity = identity;
  rec->builtin = true;
  rec->lookup = b.lookup;
  rec->fileName = b.name;
  // Named in the system folder without making it: built-ins are registered while the process
  // starts, before the program has chosen its root.
  rec->path = QvStandardFolderPath(QvFolder::System) + u"\\" + b.name;
  rec->refs = 1;
  ModuleRecord* r = rec.get();
  L().records.push_back(std::move(rec));
  return r->Handle();
}

// The Linux path of a module file named without a folder, searched in the current directory and
// then in the system directory; empty when neither has it.
std::string SearchBareName(const CStringW& name) {
  DWORD err = 0;
  std::string here = QvModulePathToLinux(name, &err);
  if (!here.empty() && IsRegularFile(here)) return here;
  CStringW sys;
  if (QvModuleSystemDir(sys)) {
    std::string there = QvModulePathToLinux(sys + u"\\" + name, &err);
    if (!there.empty() && IsRegularFile(there)) return there;
  }
  return {};
}

}  // namespace

void QvRegisterBuiltinModule(LPCWSTR fileName, QvBuiltinLookup lookup) {
  if (!fileName || !*fileName) return;
  std::lock_guard<std::recursive_mutex> g(L().lock);
  CStringW name(fileName);
  for (auto& b : L().builtins)
    if (b.name.CompareNoCase(name) == 0) {
      b.lookup = lookup;
      for (auto& r : L().records)
        if (r->builtin && r->fileName.CompareNoCase(name) == 0) r->lookup = lookup;
      return;
    }
  L().builtins.push_back({name, lookup});
}

HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
  if (!fileName || file || (flags & ~kKnownFlags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!*fileName) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const bool dataFile = (flags & kDataFileFlags) != 0;
  std::lock_guard<std::recursive_mutex> g(L().lock);

  if (HasSeparator(fileName)) {
    DWORD err = 0;
    std::string linuxPath = QvModulePathToLinux(fileName, &err);
    if (linuxPath.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    return LoadFile(linuxPath, dataFile);
  }

  const CStringW name = WithDefaultExtension(fileName);
  if (const Loader::Builtin* b = FindBuiltin(name)) return LoadBuiltin(*b);
  if (ModuleRecord* loaded = LoadedByFileName(name)) {
    ++loaded->refs;
    return loaded->Handle();
  }
  std::string found = SearchBareName(name);
  if (found.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return LoadFile(found, dataFile);
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::recursive_mutex> g(L().lock);
  ModuleRecord* rec = FindRecord(module);
  if (!rec) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (rec->program || rec->state == State::Detaching) return TRUE;
  if (rec->refs > 1 || rec->state == State::Attaching) {
    // The reference of the load still running keeps a module that is attaching.
    if (rec->refs > 1) --rec->refs;
    return TRUE;
  }
  rec->refs = 0;
  if (rec->attached) {
    rec->state = State::Detaching;
    rec->attached = false;
    try {
      rec->entry(rec->Handle(), DLL_PROCESS_DETACH, nullptr);
    } catch (...) {
    }
  }
  void* dl = rec->dl;
  RemoveRecord(rec);
  if (dl) dlclose(dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  std::lock_guard<std::recursive_mutex> g(L().lock);
  ModuleRecord* rec = module ? FindRecord(module) : nullptr;
  if (!rec) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // No module of the system exports by ordinal.
  if (!procName || IS_INTRESOURCE(procName) || rec->dataFile) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC proc = nullptr;
  if (rec->builtin) proc = rec->lookup ? rec->lookup(procName) : nullptr;
  else if (rec->dl) proc = reinterpret_cast<FARPROC>(OwnSymbol(*rec, procName));
  if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
  return proc;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  std::lock_guard<std::recursive_mutex> g(L().lock);
  if (!moduleName) return Program()->Handle();
  ModuleRecord* found = nullptr;
  if (HasSeparator(moduleName)) {
    DWORD err = 0;
    std::string linuxPath = QvModulePathToLinux(moduleName, &err);
    std::string identity = linuxPath.empty() ? std::string() : RealPath(linuxPath);
    if (!identity.empty()) {
      Program();
      found = LoadedByIdentity(identity, false);
    }
  } else {
    CStringW name = WithDefaultExtension(moduleName);
    Program();
    found = LoadedByFileName(name);
    if (!found) found = LoadedByFileName(moduleName);  // the program's own name has no extension
  }
  if (!found) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return found->Handle();
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  CStringW path;
  {
    std::lock_guard<std::recursive_mutex> g(L().lock);
    ModuleRecord* rec = RecordOrProgram(module);
    if (!rec || rec->dataFile) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = rec->path;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD len = static_cast<DWORD>(path.GetLength());
  if (len < size) {
    std::char_traits<char16_t>::copy(fileName, path.GetString(), len + 1);
    return len;
  }
  std::char_traits<char16_t>::copy(fileName, path.GetString(), size - 1);
  fileName[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

const QvResourceBlob* QvModuleResources(HMODULE module, DWORD* err) {
  std::lock_guard<std::recursive_mutex> g(L().lock);
  ModuleRecord* rec = RecordOrProgram(module);
  if (!rec) {
    *err = ERROR_RESOURCE_DATA_NOT_FOUND;
    return nullptr;
  }
  return &rec->resources;
}

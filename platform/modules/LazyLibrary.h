// Shared libraries that only a few functions of the layer need (finding and measuring fonts,
// reading and writing PNG files), opened by their versioned file names the first time one of
// those functions runs, instead of being linked: a process that never draws TrueType text or
// writes a picture does not map them, nor what they link in turn. The functions are called
// through a table of typed pointers, one per function, looked up once. A library once opened
// stays open for the life of the process, so that what it keeps (caches, configurations) is
// never unmapped under its users.
//
//   #define QV_FOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//   struct SFooFunctions { QV_FOO_FUNCTIONS(QV_LAZY_MEMBER) };
//   const SFooFunctions* Foo() {
//     static QvLazyTable<SFooFunctions> table("libfoo.so.1", [](QvLazyLibrary& library, SFooFunctions& t) {
//       return true QV_FOO_FUNCTIONS(QV_LAZY_BIND);
//     });
//     return table.Get();
//   }
#pragma once

#include <mutex>
#include <type_traits>

class QvLazyLibrary {
 public:
  explicit QvLazyLibrary(const char* soname) : m_soname(soname) {}
  QvLazyLibrary(const QvLazyLibrary&) = delete;
  QvLazyLibrary& operator=(const QvLazyLibrary&) = delete;

  // The library's handle, opened on the first call from any thread; null when it cannot be
  // loaded (then every later call answers null too, without trying again).
  void* Handle();
  // The address of one of its functions; null when the library or the function is missing.
  void* Symbol(const char* name);
  // Sets a typed function pointer to the named function; false (and the pointer null) when it
  // is missing.
  template <class F>
  bool Bind(F& slot, const char* name) {
    static_assert(std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>,
                  "a library function is bound to a function pointer");
    slot = reinterpret_cast<F>(Symbol(name));
    return slot != nullptr;
  }
  const char* Name() const { return m_soname; }

 private:
  const char* m_soname;
  std::once_flag m_once;
  void* m_handle = nullptr;
};

// A table of a library's functions (a struct of typed pointers), filled once, on the first Get
// from any thread. The filler binds every pointer and answers whether all were found.
template <class Table>
class QvLazyTable {
 public:
  using Filler = bool (*)(QvLazyLibrary& library, Table& table);
  QvLazyTable(const char* soname, Filler fill) : m_library(soname), m_fill(fill) {}

  // The table; null when the library cannot be loaded or one of its functions is missing, so
  // that a caller never meets a half-filled table.
  const Table* Get() {
    std::call_once(m_once, [this] { m_ok = m_library.Handle() != nullptr && m_fill(m_library, m_table); });
    return m_ok ? &m_table : nullptr;
  }

 private:
  QvLazyLibrary m_library;
  Filler m_fill;
  std::once_flag m_once;
  Table m_table{};
  bool m_ok = false;
};

// A table member for the library function of that name, with the function's own type.
#define QV_LAZY_MEMBER(fn) decltype(&::fn) fn = nullptr;
// One more function bound in a filler: `return true QV_LIST(QV_LAZY_BIND);` over a list of
// QV_LAZY_MEMBER names, with the library and table parameters named `library` and `t`.
#define QV_LAZY_BIND(fn) &&library.Bind(t.fn, #fn)

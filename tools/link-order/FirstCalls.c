/* Records the first call of every function of the module it is linked into, in call order, for
 * the link order of release builds (make-link-order.sh). Linked into each binary of an
 * instrumented build (-finstrument-functions-after-inlining); hidden, so each module keeps its
 * own record. At exit the module writes the functions' offsets from its base to
 * $QV_ORDER_OUT/<pid>-<module>.txt, one per line. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define QV_HIDDEN __attribute__((visibility("hidden"), no_instrument_function))
#define QV_SLOTS (1u << 16)

static void* g_seen[QV_SLOTS]; /* open addressing on the function's address */
static void* g_order[QV_SLOTS];
static unsigned g_count;

QV_HIDDEN void __cyg_profile_func_enter(void* fn, void* caller) {
  (void)caller;
  const uintptr_t h = ((uintptr_t)fn >> 4) * 2654435761u;
  for (unsigned i = 0; i < QV_SLOTS; ++i) {
    void** slot = &g_seen[(unsigned)(h + i) & (QV_SLOTS - 1)];
    if (*slot == fn) return;
    if (!*slot) {
      *slot = fn;
      if (g_count < QV_SLOTS) g_order[g_count++] = fn;
      return;
    }
  }
}

QV_HIDDEN void __cyg_profile_func_exit(void* fn, void* caller) {
  (void)fn;
  (void)caller;
}

__attribute__((destructor, no_instrument_function)) static void QvWriteFirstCalls(void) {
  const char* dir = getenv("QV_ORDER_OUT");
  Dl_info info;
  if (!dir || !g_count || !dladdr((void*)&QvWriteFirstCalls, &info) || !info.dli_fname) return;
  const char* name = strrchr(info.dli_fname, '/');
  name = name ? name + 1 : info.dli_fname;
  char path[4096];
  snprintf(path, sizeof path, "%s/%d-%s.txt", dir, (int)getpid(), name);
  FILE* f = fopen(path, "w");
  if (!f) return;
  for (unsigned i = 0; i < g_count; ++i)
    fprintf(f, "%lx\n", (unsigned long)((uintptr_t)g_order[i] - (uintptr_t)info.dli_fbase));
  fclose(f);
}

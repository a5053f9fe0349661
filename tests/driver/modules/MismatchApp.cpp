// A build of the module whose application-side version stamp differs from its common part,
// to check that such a module refuses to load.
#include <cstring>

#include "driver/App.h"

namespace {

class CMismatchApp : public CQvPD__App {
 public:
  const SVersionStamp& GetVersionStamp() override {
    static const SVersionStamp stamp = [] {
      SVersionStamp s = GetApplicationVersionStamp();
      s.szVariant[0] = u'X';  // another build's variant word
      return s;
    }();
    return stamp;
  }
};

}  // namespace

__attribute__((init_priority(101))) CMismatchApp theApp;

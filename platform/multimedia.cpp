#include "platform/multimedia.h"

#include <string_view>

#include "platform/backends.h"
#include "platform/multimedia_backend.h"

#ifdef _WIN32
// Every call's name is redirected to the seam's: a line of the list that the build did not read
// would otherwise define the system's own function.
#define QUENBREL_SPELLING(text) #text
#define QUENBREL_EXPANDED_SPELLING(text) QUENBREL_SPELLING(text)
#define QUENBREL_CHECK_REDIRECTED(result, name, method, failure, parameters, arguments) \
  static_assert(std::string_view(QUENBREL_EXPANDED_SPELLING(name)) == "quenbrel_" #name);
QUENBREL_MULTIMEDIA_CALLS(QUENBREL_CHECK_REDIRECTED)
#undef QUENBREL_CHECK_REDIRECTED
#undef QUENBREL_EXPANDED_SPELLING
#undef QUENBREL_SPELLING
#endif

// Without an installed backend there is no device: counts are 0 and every call fails.
namespace {
quenbrel::platform::Multimedia* Backend() { return quenbrel::platform::Installed().multimedia; }
}  // namespace

#define QUENBREL_DISPATCH_MULTIMEDIA_CALL(result, name, method, failure, parameters, arguments) \
  result name parameters {                                                                      \
    quenbrel::platform::Multimedia* backend = Backend();                                        \
    return backend != nullptr ? backend->method arguments : failure;                            \
  }
QUENBREL_MULTIMEDIA_CALLS(QUENBREL_DISPATCH_MULTIMEDIA_CALL)
#undef QUENBREL_DISPATCH_MULTIMEDIA_CALL

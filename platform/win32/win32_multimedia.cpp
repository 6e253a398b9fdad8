#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // this file is the one that calls winmm itself
#include "platform/win32/win32_multimedia.h"

#include "platform/multimedia_backend.h"
#include "platform/multimedia_calls.h"

namespace quenbrel::platform {
namespace {

// Every call goes to winmm as it is: the records, handles and results are the system's own.
class Win32Multimedia : public Multimedia {
 public:
#define QUENBREL_FORWARD_TO_WINMM(result, name, method, failure, parameters, arguments) \
  result method parameters override { return ::name arguments; }
  QUENBREL_MULTIMEDIA_CALLS(QUENBREL_FORWARD_TO_WINMM)
#undef QUENBREL_FORWARD_TO_WINMM
};

}  // namespace

std::unique_ptr<Multimedia> CreateWin32Multimedia() { return std::make_unique<Win32Multimedia>(); }

}  // namespace quenbrel::platform

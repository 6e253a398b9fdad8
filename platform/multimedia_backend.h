// What a multimedia backend implements: one virtual per call of platform/multimedia_calls.h, with
// the same arguments and meaning. The free functions dispatch here (on Windows too, where the
// win32 backend forwards to winmm and the tests install the simulated one).
#pragma once

#include "platform/multimedia.h"
#include "platform/multimedia_calls.h"

namespace quenbrel::platform {

class Multimedia {
 public:
  virtual ~Multimedia() = default;

#define QUENBREL_MULTIMEDIA_METHOD(result, name, method, failure, parameters, arguments) \
  virtual result method parameters = 0;
  QUENBREL_MULTIMEDIA_CALLS(QUENBREL_MULTIMEDIA_METHOD)
#undef QUENBREL_MULTIMEDIA_METHOD
};

}  // namespace quenbrel::platform

/*
 * Fills the pair from the two Win32 factories, in the struct's member order.
 */
#include "platform/win32/win32_multimedia.h"
#include "platform/win32/win32_windowing.h"
#include "tools/wave/wave_backends.h"

namespace quenbrel::tools {

WaveBackends CreateWaveBackends() {
  return {platform::CreateWin32Windowing(), platform::CreateWin32Multimedia()};
}

}  // namespace quenbrel::tools

#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // this file is the one that calls winmm itself
#include "platform/win32/win32_multimedia.h"

#include "platform/multimedia_backend.h"
#include "platform/multimedia_calls.h"

// After the system headers that it builds on: DRVM_MAPPER_PREFERRED_GET.
#include <mmddk.h>

namespace quenbrel::platform {
namespace {

// Every call goes to winmm as it is: the records, handles and results are the system's own.
class WinmmForwarding : public Multimedia {
 public:
#define QUENBREL_FORWARD_TO_WINMM(result, name, method, failure, parameters, arguments) \
  result method parameters override { return ::name arguments; }
  QUENBREL_MULTIMEDIA_CALLS(QUENBREL_FORWARD_TO_WINMM)
#undef QUENBREL_FORWARD_TO_WINMM
};

// As winmm, but for mixerGetID where winmm refuses the wave mapper: some winmm versions (Wine's)
// take only device numbers there, so the wave mapper is asked for the preferred device's number,
// then that device for its mixer.
class Win32Multimedia : public WinmmForwarding {
 public:
  MMRESULT MixerGetID(HMIXEROBJ mixer, UINT* id, DWORD flags) override {
    const MMRESULT direct = ::mixerGetID(mixer, id, flags);
    const bool preferredDevice =
        flags == MIXER_OBJECTF_WAVEOUT &&
        static_cast<UINT>(reinterpret_cast<UINT_PTR>(mixer)) == WAVE_MAPPER;
    if (direct == MMSYSERR_NOERROR || !preferredDevice) return direct;
    DWORD preferred = 0;
    DWORD status = 0;
    if (::waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER)),
                         DRVM_MAPPER_PREFERRED_GET, reinterpret_cast<DWORD_PTR>(&preferred),
                         reinterpret_cast<DWORD_PTR>(&status)) != MMSYSERR_NOERROR) {
      return direct;
    }
    return ::mixerGetID(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(preferred)), id, flags);
  }
};

}  // namespace

std::unique_ptr<Multimedia> CreateWin32Multimedia() { return std::make_unique<Win32Multimedia>(); }

}  // namespace quenbrel::platform

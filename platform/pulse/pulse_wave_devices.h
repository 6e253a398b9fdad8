// Wave-in and wave-out devices over a PulseAudio server's streams, with their own connection
// and main-loop thread (the mixer's connection is left to the mixer). A wave-out device is a
// playback stream, a wave-in device a record stream; the caller names the sink or source, or
// none for the server's default.
//
// Headers behave as with a wave driver: a queued header belongs to the device until it comes
// back with WHDR_DONE set (for input with dwBytesRecorded filled in), announced by MM_WOM_DONE or
// MM_WIM_DATA posted to the callback window, in the order the headers were queued. Open and close
// are announced by MM_WxM_OPEN and MM_WxM_CLOSE. A stream that fails (the server gone, the
// stream killed) gives its queued headers back and refuses further ones with MMSYSERR_NODRIVER. The
// stream thread only fills, finishes and posts; it never waits on the GUI thread. A playback block
// counts as done once the server has taken all of it, so blocks finish up to the stream's buffer (a
// tenth of a second) ahead of the sound; closing the device lets what the server holds play out
// before MM_WOM_CLOSE.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/multimedia.h"

struct pa_threaded_mainloop;
struct pa_context;

namespace quenbrel::platform::pulse {

struct WaveDeviceOptions {
  std::string server;  // empty: the client library's own lookup
  std::string clientName = "quenbrel";
  std::chrono::milliseconds timeout{2000};  // connecting, and a stream getting ready
};

class PulseWaveDevices {
 public:
  explicit PulseWaveDevices(WaveDeviceOptions options);
  ~PulseWaveDevices();
  PulseWaveDevices(const PulseWaveDevices&) = delete;
  PulseWaveDevices& operator=(const PulseWaveDevices&) = delete;

  // Opens a stream to `device` (nullopt: the default) in the PCM format, waiting at most the
  // timeout for it. callback must be a window (CALLBACK_WINDOW) or none (CALLBACK_NULL).
  MMRESULT Open(bool input, std::uintptr_t* handle, const std::optional<std::string>& device,
                const WAVEFORMATEX* format, DWORD_PTR callback, DWORD flags);
  MMRESULT Prepare(bool input, std::uintptr_t handle, WAVEHDR* header, UINT headerSize);
  MMRESULT Unprepare(bool input, std::uintptr_t handle, WAVEHDR* header, UINT headerSize);
  // waveInAddBuffer and waveOutWrite.
  MMRESULT Queue(bool input, std::uintptr_t handle, WAVEHDR* header, UINT headerSize);
  // Input only: recording begins (before it, what the source gives is not kept).
  MMRESULT Start(std::uintptr_t handle);
  // Stops the device and gives back every queued header, each marked done.
  MMRESULT Reset(bool input, std::uintptr_t handle);
  // Fails with WAVERR_STILLPLAYING while headers are queued.
  MMRESULT Close(bool input, std::uintptr_t handle);

  // The description of a result code; MMSYSERR_BADERRNUM, with an empty text, for a code that
  // has none.
  static MMRESULT ErrorText(MMRESULT error, char* text, UINT textSize);

 private:
  struct Device;

  bool Connect();  // with the lock held; true once the context is ready
  Device* Find(bool input, std::uintptr_t handle);
  // With the lock held, for the stream thread and the GUI thread alike.
  void Write(Device& device, std::size_t bytes);
  void Read(Device& device);
  void Finish(Device& device, WAVEHDR* header);
  void FinishAll(Device& device);
  void OnStreamState(Device& device);
  void EndClose(Device* device);
  void Release(Device& device);
  bool WaitFor(const std::function<bool()>& done);

  const WaveDeviceOptions options_;
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  std::uintptr_t nextHandle_ = 1;
  std::map<std::uintptr_t, std::unique_ptr<Device>> open_;  // by handle
  std::map<Device*, std::unique_ptr<Device>> closing_;      // closed, playing out
};

}  // namespace quenbrel::platform::pulse

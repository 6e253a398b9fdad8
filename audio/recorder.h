// TRecorder: the recording side. Its device notifications come to the component's NotifyWindow;
// its own RecorderWindow takes the request to hand the next buffer back to the device.
#pragma once

#include <cstdint>

#include "audio/audio_settings.h"
#include "platform/multimedia.h"
#include "platform/win_types.h"

namespace quenbrel {

class TRecorder : public TAudioSettings {
 public:
  HWAVEIN DeviceHandle = nullptr;
  bool Paused = false;
  // Stored only while the recorder is stereo; otherwise false is stored.
  bool SplitChannels() const { return splitChannels_; }
  void SetSplitChannels(bool value);
  std::uint16_t TrigLevel() const { return trigLevel_; }
  void SetTrigLevel(std::uint16_t value) { trigLevel_ = value; }
  bool Triggered = false;
  bool RecordToStream = false;
  HWND RecorderWindow = nullptr;

  using TAudioSettings::SetNoSamples;

  // Ends recording; true when the device is closed (an idle recorder counts as closed).
  bool Stop();
  bool CloseDevice();
  bool AddNextBuffer();
  // MM_WIM_DATA at the component's NotifyWindow.
  void RecordingCompletion();

  LRESULT RecorderWndProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  bool splitChannels_ = false;
  std::uint16_t trigLevel_ = 0;
};

}  // namespace quenbrel

// TAudio: the audio component. It bundles a recording side (Recorder), a playing side (Player)
// and a mixer side (Mixer) with hidden utility windows that receive the devices' notifications
// and the component's own deferred requests. A form owns it (as am1) and applies its stored
// properties through the setters after construction. Every failure is reported by a fixed text
// in ErrorText; nothing is raised to the caller.
//
// Construction opens mixer device `MixerDeviceID` (0) and builds its line table, then gives the
// recorder and the player their buffers as far as wave devices exist. Destruction stops both
// sides, closes the mixer, and releases the buffers and windows. On WM_QUERYENDSESSION the
// component frees itself; its owner is told first, so the owner's reference can read empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/allocation.h"
#include "audio/audio_events.h"
#include "audio/mixer_settings.h"
#include "audio/player.h"
#include "audio/recorder.h"
#include "framework/component.h"
#include "framework/stored_properties.h"
#include "platform/win_types.h"

namespace quenbrel {

class TAudio : public TComponent, public PropertyPublisher {
 public:
  static constexpr const char* kVersion = "4.1 (32bit)";

  // The memory of the wave buffers comes from `memory` (a test's), or from the free store.
  explicit TAudio(AudioMemory* memory = nullptr);
  ~TAudio() override;

  const std::string& Version() const { return version_; }
  // Whatever is given, the version stays kVersion.
  void SetVersion(const std::string& value);
  // The wave device of both sides; -1 is the wave mapper, and a value above 9 is stored as -1.
  std::int32_t AudioDeviceID() const { return audioDeviceID_; }
  void SetAudioDeviceID(std::int32_t value);
  // false: a format change on either side reaches both sides.
  bool SeparateCtrls = false;
  TNotifyAudioRecordEvent OnRecord;
  TRecorder& Recorder() { return *recorder_; }
  const TRecorder& Recorder() const { return *recorder_; }
  TNotifyBufferPlayedEvent OnBufferPlayed;
  TNotifyPlayedEvent OnPlayed;
  TPlayer& Player() { return *player_; }
  const TPlayer& Player() const { return *player_; }
  HWND NotifyWindow = nullptr;
  // The bytes of each side's wave format record: a WAVEFORMATEX without extra bytes.
  std::int32_t FormatSize() const { return formatSize_; }
  std::int32_t MixerDeviceID() const { return mixerDeviceID_; }
  // Reopens the mixer side on another device (nothing happens for the present value). Until
  // this is called with a new value, the mixer side follows the preferred playback device.
  void SetMixerDeviceID(std::int32_t value);
  TNotifyMixerChange OnMixerChange;
  TMixerSettings& Mixer() { return *mixer_; }
  const TMixerSettings& Mixer() const { return *mixer_; }
  std::string ErrorText;

  AudioMemory& Memory() { return *memory_; }

  // Expires when the component is gone. An event's handler may free the component; whoever
  // raises one checks this afterwards and touches nothing of the component once it expired.
  std::weak_ptr<const int> Lifetime() const { return lifetime_; }

  // The stored properties, by their stored names (Player.Channels, Recorder.TrigLevel...).
  std::vector<PublishedProperty> PublishedProperties() override;

 private:
  LRESULT NotifyWndProc(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateRecorder();
  void CreatePlayer();
  void CreateMixer();
  void DestroyMixer();
  void DestroyRecorder();
  void DestroyPlayer();

  AudioMemory freeStore_;
  AudioMemory* memory_;
  std::string version_;
  std::int32_t audioDeviceID_ = -1;
  std::int32_t formatSize_ = 0;
  std::int32_t mixerDeviceID_ = 0;
  std::unique_ptr<TRecorder> recorder_;
  std::unique_ptr<TPlayer> player_;
  std::unique_ptr<TMixerSettings> mixer_;
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace quenbrel

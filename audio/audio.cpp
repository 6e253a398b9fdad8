#include "audio/audio.h"

#include <limits>

#include "framework/message_loop.h"

namespace quenbrel {
namespace {

constexpr std::int32_t kHighestAudioDeviceID = 9;
static_assert(sizeof(WAVEFORMATEX) == 18);

}  // namespace

TAudio::TAudio(AudioMemory* memory) : memory_(memory != nullptr ? memory : &freeStore_) {
  audioDeviceID_ = -1;
  SeparateCtrls = false;
  version_ = kVersion;
  CreateRecorder();
  CreatePlayer();
  NotifyWindow = AllocateHWnd([this](UINT message, WPARAM wParam, LPARAM lParam) {
    return NotifyWndProc(message, wParam, lParam);
  });
  formatSize_ = sizeof(WAVEFORMATEX);
  CreateMixer();
  recorder_->RecordToStream = false;
  ErrorText.clear();

  // The player gets its buffers only after the recorder got its own.
  if (waveInGetNumDevs() >= 1 && recorder_->AllocateBuffers() && waveOutGetNumDevs() >= 1) {
    player_->AllocateBuffers();
  }
}

void TAudio::CreateRecorder() {
  recorder_ = std::make_unique<TRecorder>();
  TRecorder& recorder = *recorder_;
  recorder.Owner = this;
  recorder.DeviceOpen = false;
  recorder.bitsPerSample_ = TBPS::_8;
  recorder.noSamples_ = 8192;
  recorder.channels_ = TChannels::Mono;
  recorder.sampleRate_ = 11025;
  recorder.RecorderWindow =
      AllocateHWnd([side = &recorder](UINT message, WPARAM wParam, LPARAM lParam) {
        return side->RecorderWndProc(message, wParam, lParam);
      });
}

void TAudio::CreatePlayer() {
  player_ = std::make_unique<TPlayer>();
  TPlayer& player = *player_;
  player.Owner = this;
  player.DeviceOpen = false;
  player.bitsPerSample_ = TBPS::_8;
  player.noSamples_ = 8192;
  player.channels_ = TChannels::Mono;
  player.sampleRate_ = 11025;
  player.RestoreFormat = false;
  player.QueuedCount = 0;
  player.FeedWindow = AllocateHWnd([side = &player](UINT message, WPARAM wParam, LPARAM lParam) {
    return side->FeedWndProc(message, wParam, lParam);
  });
  player.CloseWindow = AllocateHWnd([side = &player](UINT message, WPARAM wParam, LPARAM lParam) {
    return side->CloseWndProc(message, wParam, lParam);
  });
}

void TAudio::CreateMixer() {
  mixer_ = std::make_unique<TMixerSettings>();
  TMixerSettings& mixer = *mixer_;
  mixer.Ready = false;
  mixer.Owner = this;
  mixerDeviceID_ = 0;
  mixer.Strings = std::make_unique<TStringList>();
  mixer.LineTable.reset();
  // mixerOpen names this window, so it exists before the open.
  mixer.MixerWindow = AllocateHWnd([side = &mixer](UINT message, WPARAM wParam, LPARAM lParam) {
    return side->MixerWndProc(message, wParam, lParam);
  });
  // MixerDeviceID reads 0, and the device opened is the preferred playback device's mixer
  // (device 0 where the system names none), as a user expects of a master volume.
  mixer.FollowsPreferredDevice = true;
  mixer.OpenDeviceID = TMixerSettings::PreferredDevice().value_or(mixerDeviceID_);
  if (mixer.OpenMixer(mixer.OpenDeviceID)) mixer.Ready = true;
}

TAudio::~TAudio() {
  player_->Stop();
  recorder_->Stop();
  DestroyMixer();
  DestroyRecorder();
  DestroyPlayer();
  if (NotifyWindow != nullptr) DeallocateHWnd(NotifyWindow);
  NotifyWindow = nullptr;
}

void TAudio::DestroyMixer() {
  TMixerSettings& mixer = *mixer_;
  mixer.Strings.reset();
  mixer.ReleaseMixer();
  if (mixer.MixerWindow != nullptr) DeallocateHWnd(mixer.MixerWindow);
  mixer_.reset();
}

void TAudio::DestroyRecorder() {
  recorder_->FreeBuffers();
  if (recorder_->RecorderWindow != nullptr) DeallocateHWnd(recorder_->RecorderWindow);
  recorder_.reset();
}

void TAudio::DestroyPlayer() {
  player_->FreeBuffers();
  if (player_->FeedWindow != nullptr) DeallocateHWnd(player_->FeedWindow);
  if (player_->CloseWindow != nullptr) DeallocateHWnd(player_->CloseWindow);
  player_.reset();
}

void TAudio::SetVersion(const std::string&) { version_ = kVersion; }

void TAudio::SetAudioDeviceID(std::int32_t value) {
  if (value == audioDeviceID_) return;
  audioDeviceID_ = value > kHighestAudioDeviceID ? -1 : value;
  // Both sides are rebuilt, even when the stored value did not change (15 while it is -1).
  recorder_->RebuildBuffers();
  player_->RebuildBuffers();
}

void TAudio::SetMixerDeviceID(std::int32_t value) {
  if (value == mixerDeviceID_) return;
  mixerDeviceID_ = value;
  mixer_->FollowsPreferredDevice = false;  // the program's choice stands from now on
  mixer_->Reopen(value);
}

LRESULT TAudio::NotifyWndProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_QUERYENDSESSION:
      Free();
      // This object is gone: nothing of it may be touched here. TRUE lets the session end (0
      // would refuse it, and the user could not log off while the slider runs).
      return TRUE;
    case MM_WOM_OPEN:
      player_->DeviceOpen = true;
      break;
    case MM_WOM_CLOSE:
      // A device may announce its close after the next one has opened (it plays out first):
      // only the open device's close counts.
      if (wParam == reinterpret_cast<WPARAM>(player_->DeviceHandle)) player_->DeviceOpen = false;
      break;
    case MM_WOM_DONE:
      player_->PlaybackCompletion();
      break;
    // A start that failed after its open leaves that device's notifications queued behind it;
    // they belong to no recording, so only the open device's count.
    case MM_WIM_OPEN:
      if (wParam == reinterpret_cast<WPARAM>(recorder_->DeviceHandle)) {
        recorder_->DeviceOpen = true;
      }
      break;
    case MM_WIM_CLOSE:
      if (wParam == reinterpret_cast<WPARAM>(recorder_->DeviceHandle)) {
        recorder_->DeviceOpen = false;
      }
      break;
    case MM_WIM_DATA:
      if (wParam == reinterpret_cast<WPARAM>(recorder_->DeviceHandle)) {
        recorder_->RecordingCompletion();
      }
      break;
    default:
      break;
  }
  return 0;
}

std::vector<PublishedProperty> TAudio::PublishedProperties() {
  constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kWordMax = std::numeric_limits<std::uint16_t>::max();
  auto word = [](std::int64_t value) { return static_cast<std::uint16_t>(value); };

  std::vector<PublishedProperty> properties = {
      IntegerProperty("AudioDeviceID", kInt32Min, kInt32Max,
                      [this](std::int64_t v) { SetAudioDeviceID(static_cast<std::int32_t>(v)); }),
      IntegerProperty("MixerDeviceID", kInt32Min, kInt32Max,
                      [this](std::int64_t v) { SetMixerDeviceID(static_cast<std::int32_t>(v)); }),
      BooleanProperty("SeparateCtrls", [this](bool v) { SeparateCtrls = v; }),
      StringProperty("Version", [this](const std::string& v) { SetVersion(v); }),
      IntegerProperty("Recorder.NoSamples", 0, kWordMax,
                      [this, word](std::int64_t v) { Recorder().SetNoSamples(word(v)); }),
      BooleanProperty("Recorder.SplitChannels", [this](bool v) { Recorder().SetSplitChannels(v); }),
      IntegerProperty("Recorder.TrigLevel", 0, kWordMax,
                      [this, word](std::int64_t v) { Recorder().SetTrigLevel(word(v)); }),
      BooleanProperty("Recorder.Triggered", [this](bool v) { Recorder().Triggered = v; }),
  };
  for (TAudioSettings* side : {static_cast<TAudioSettings*>(player_.get()),
                               static_cast<TAudioSettings*>(recorder_.get())}) {
    std::string prefix = side == player_.get() ? "Player." : "Recorder.";
    properties.push_back(EnumProperty(prefix + "Channels", {"Mono", "Stereo"}, [side](int v) {
      side->SetChannels(static_cast<TChannels>(v));
    }));
    properties.push_back(EnumProperty(prefix + "BitsPerSample", {"_8", "_16"}, [side](int v) {
      side->SetBitsPerSample(static_cast<TBPS>(v));
    }));
    properties.push_back(
        IntegerProperty(prefix + "SampleRate", 0, kWordMax,
                        [side, word](std::int64_t v) { side->SetSampleRate(word(v)); }));
  }
  return properties;
}

}  // namespace quenbrel

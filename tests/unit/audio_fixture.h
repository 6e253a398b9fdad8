// What the audio component's tests share: a simulated desktop and multimedia backend installed
// for the test, a message loop, an allocation seam that can refuse the n-th allocation, and one
// event log in which window destruction, memory traffic and the chosen multimedia calls appear
// in the order they happened.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "framework/message_loop.h"
#include "platform/backends.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_multimedia.h"

namespace quenbrel::testing {

using EventLog = std::vector<std::string>;

// Counts allocations from 1; the one numbered failAt is refused.
class TestMemory : public AudioMemory {
 public:
  explicit TestMemory(EventLog& log) : log_(log) {}
  int failAt = 0;
  int allocations = 0;
  std::map<void*, std::size_t> live;
  std::vector<void*> granted;
  std::vector<void*> released;

  void* Allocate(std::size_t bytes) override {
    ++allocations;
    if (allocations == failAt) {
      log_.push_back("refuse " + std::to_string(bytes));
      return nullptr;
    }
    void* block = AudioMemory::Allocate(bytes);
    live[block] = bytes;
    granted.push_back(block);
    log_.push_back("alloc " + std::to_string(bytes));
    return block;
  }
  void Release(void* block, std::size_t bytes) noexcept override {
    auto found = live.find(block);
    log_.push_back("release " + std::to_string(found == live.end() ? 0 : found->second));
    if (found != live.end()) {
      EXPECT_EQ(bytes, found->second) << "a block given back with another size than it was asked for";
      live.erase(found);
    }
    released.push_back(block);
    AudioMemory::Release(block, bytes);
  }

 private:
  EventLog& log_;
};

// The simulated devices, logging the calls whose place among the other events matters.
class LoggingMultimedia : public platform::SimMultimedia {
 public:
  explicit LoggingMultimedia(EventLog& log) : log_(log) {}
  MMRESULT MixerOpen(HMIXER* mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) override {
    log_.push_back("mixerOpen");
    return SimMultimedia::MixerOpen(mixer, deviceId, callback, instance, flags);
  }
  MMRESULT MixerClose(HMIXER mixer) override {
    log_.push_back("mixerClose");
    return SimMultimedia::MixerClose(mixer);
  }
  UINT WaveInGetNumDevs() override {
    log_.push_back("waveInGetNumDevs");
    return SimMultimedia::WaveInGetNumDevs();
  }
  UINT WaveOutGetNumDevs() override {
    log_.push_back("waveOutGetNumDevs");
    return SimMultimedia::WaveOutGetNumDevs();
  }

 private:
  EventLog& log_;
};

// The simulated desktop, logging the creation and destruction of windows by handle.
class LoggingDesktop : public platform::SimDesktop {
 public:
  explicit LoggingDesktop(EventLog& log) : log_(log) {}
  HWND Create(const platform::WindowSpec& request) override {
    HWND window = SimDesktop::Create(request);
    log_.push_back("create " + Name(window));
    return window;
  }
  void Destroy(HWND window) override {
    log_.push_back("destroy " + Name(window));
    SimDesktop::Destroy(window);
  }
  // Names windows in the log once the test knows which is which.
  std::map<HWND, std::string> names;

 private:
  std::string Name(HWND window) const {
    auto found = names.find(window);
    return found != names.end() ? found->second
                                : std::to_string(reinterpret_cast<std::uintptr_t>(window));
  }
  EventLog& log_;
};

// A destination, source or control, briefly.
inline platform::SimMixerControl Control(DWORD id, DWORD type, std::vector<DWORD> values) {
  return {id, type, std::move(values), ""};
}
inline platform::SimMixerControl Volume(DWORD id, std::vector<DWORD> values) {
  return Control(id, MIXERCONTROL_CONTROLTYPE_VOLUME, std::move(values));
}
inline platform::SimMixerControl Mute(DWORD id, DWORD value) {
  return Control(id, MIXERCONTROL_CONTROLTYPE_MUTE, {value});
}
inline platform::SimMixerControl PeakMeter(DWORD id, std::vector<DWORD> values) {
  return Control(id, MIXERCONTROL_CONTROLTYPE_PEAKMETER, std::move(values));
}

// Two destinations, the first with three source connections and the second with two:
//   (0,0) two channels: volume 1, mutes 2 (on) and 3 (off), peak meter 4, a bass control 5
//   (0,1) two channels: volume 10, no mute                             -> LineFlags 128
//   (0,2) one channel: volume 20, mute 21, peak meter 22               -> 64
//   (0,3) one channel: volume 30, no mute                              -> 192
//   (1,0) no controls                                                  -> 128
//   (1,1) two channels: volumes 40 and then 41, no mute                -> 128, 41 kept
//   (1,2) six channels: volume 50, peak meter 51, mute 52              -> 0
inline platform::SimMixerDevice ExampleMixer() {
  using platform::SimMixerLine;
  SimMixerLine master{"Master Volume",
                      MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                      2,
                      {Volume(1, {40000, 30000}), Mute(2, 1), Mute(3, 0), PeakMeter(4, {0, 0}),
                       Control(5, 0x50030002, {7, 7})},
                      {}};
  master.sources = {
      {"Wave", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 2, {Volume(10, {100, 200})}, {}},
      {"Microphone", 0x1003, 1, {Volume(20, {500}), Mute(21, 0), PeakMeter(22, {9})}, {}},
      {"Line In", 0x1002, 1, {Volume(30, {600})}, {}},
  };
  SimMixerLine recording{"Recording Control", MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 2, {}, {}};
  recording.sources = {
      {"Mic In", 0x1003, 2, {Volume(40, {1, 2}), Volume(41, {3, 4})}, {}},
      {"Surround",
       0x1002,
       6,
       {Volume(50, {11, 12, 13, 14, 15, 16}), PeakMeter(51, {1, 2, 3, 4, 5, 6}), Mute(52, 1)},
       {}},
  };
  return {"Sim Audio Mixer", {master, recording}};
}

// The desktop, the devices and the loop of one test; the component is created by the test.
struct AudioTest : ::testing::Test {
  EventLog log;
  LoggingDesktop desktop{log};
  LoggingMultimedia devices{log};
  platform::ScopedBackends backends{{&desktop, &devices}};
  MessageLoop loop;
  TestMemory memory{log};
  TComponent form;  // the owner, as the plug-in's form is

  TAudio& CreateAudio() { return CreateComponent<TAudio>(form, &memory); }

  std::vector<platform::MmCallRecord> Calls(platform::MmCall call) const {
    return devices.CallsOf(call);
  }
};

}  // namespace quenbrel::testing

// TMixerSettings: the mixer side of the audio component. It opens one mixer device with its
// MixerWindow as callback window, lists the device and every destination and source line with
// their volume, mute and peak-meter controls in the line table, reads and sets a line's volume
// and mute by its (Destination, Source) numbers, and reports control changes through the
// owner's OnMixerChange. Failures go to the owner's ErrorText as fixed texts; nothing is raised.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audio/mixer_details.h"
#include "framework/component.h"
#include "framework/string_list.h"
#include "platform/multimedia.h"
#include "platform/win_types.h"

namespace quenbrel {

class TAudio;

// AddDetail's kinds.
enum : std::uint16_t {
  kDetailDevice = 0,
  kDetailLine = 1,
  kDetailMute = 2,
  kDetailVolume = 3,
  kDetailPeakMeter = 4,
};

class TMixerSettings : public TPersistent {
 public:
  TAudio* Owner = nullptr;
  HMIXER MixerHandle = nullptr;            // open exactly while LineTable is not empty
  std::unique_ptr<TMixDetails> LineTable;  // the device entry, then the lines
  bool Ready = false;                      // set once an OpenMixer succeeded; never cleared
  HWND MixerWindow = nullptr;
  std::unique_ptr<TStringList> Strings;
  // Until a program chooses a device (MixerDeviceID), the mixer side stands for the mixer of
  // the preferred playback device, which need not be device 0, and follows it when it changes.
  bool FollowsPreferredDevice = true;
  std::int32_t OpenDeviceID = 0;  // the device that OpenMixer was last called for

  // The preferred playback device's mixer; nullopt when the system names none.
  static std::optional<std::int32_t> PreferredDevice();
  // Releases the present mixer and opens `deviceId`: Ready is set when that succeeds and keeps
  // its value otherwise.
  void Reopen(std::int32_t deviceId);
  // While following the preferred device: opens its mixer when it is not the one open (a check
  // at each volume read, as the devices may change without a word), or whenever the system
  // says that its devices changed (the same number may name another device then).
  void FollowPreferredDevice(bool devicesChanged);

  // Opens the device and builds the line table; false when it stops early, with what was built
  // and the open mixer kept. Leaves Ready and ErrorText alone.
  bool OpenMixer(std::int32_t deviceId);
  // Appends the line's entry and records its controls; false when its controls could not be
  // listed (the entry stays, without controls).
  bool AddLine(TMixDetails*& current, const MIXERLINEA& line, bool speakers);
  // Creates an entry (kinds 0 and 1) or records a control on Current (kinds 2 to 4).
  void AddDetail(std::uint16_t kind, TMixDetails*& Current, std::uint16_t Destination,
                 const std::string& Name, DWORD ControlID, DWORD Value1, DWORD Value2,
                 bool SingleChannel, bool Speakers);
  // A details record for `channels` 32-bit values at `values`.
  static void FillControlDetails(MIXERCONTROLDETAILS& details, DWORD controlId, DWORD channels,
                                 DWORD* values);
  // Closes the open mixer, if the table is not empty, and releases the table.
  void ReleaseMixer();

  // Reads the line's volume (Left, then Right) and mute, and its LineFlags' low byte into Flags.
  bool GetVolume(std::uint16_t Destination, std::uint16_t Source, std::uint16_t& Left,
                 std::uint16_t& Right, bool& Mute, std::uint8_t& Flags);
  // Sets the line's volume, then its mute.
  bool SetVolume(std::uint16_t Destination, std::uint16_t Source, std::uint16_t Left,
                 std::uint16_t Right, bool Mute);

  // MixerWindow's procedure: MM_MIXM_CONTROL_CHANGE raises OnMixerChange; WM_DEVICECHANGE
  // follows the preferred device.
  LRESULT MixerWndProc(UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace quenbrel

// The mixer calls over a sound-server connection: one device (the server), the open mixer
// handles with their line numbering (MixerLayout) and the last volume each control was set
// to, the control reads and writes on the server model, and the change messages posted to each
// handle's callback window when the server reports a change.
//
// Locking: a call from the GUI thread takes the connection's lock, then the handle table's
// mutex; the connection's thread, which already holds its lock when it reports a change, takes
// the mutex. The order is the same, so the two never wait on each other in a cycle.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/multimedia.h"
#include "platform/pulse/mixer_layout.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/volume_mapping.h"

namespace quenbrel::platform::pulse {

class PulseMixer : public ConnectionListener {
 public:
  // The connection that calls use from now on, or none. Handles opened on an earlier
  // connection fail from then on (with MMSYSERR_NODRIVER) until they are closed. Detach before
  // the connection ends and attach the next one once it is open.
  void Attach(PulseConnection* connection);
  void Detach();

  MMRESULT GetDevCaps(UINT_PTR deviceId, MIXERCAPSA* caps, UINT capsSize);
  MMRESULT Open(HMIXER* mixer, UINT deviceId, DWORD_PTR callback, DWORD flags);
  MMRESULT GetLineInfo(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
  MMRESULT GetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
  MMRESULT GetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
  MMRESULT SetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
  MMRESULT Close(HMIXER mixer);

  // ConnectionListener: on the connection's thread.
  void ControlsChanged(const ServerObject& object, bool volumeChanged, bool muteChanged) override;
  void ObjectAdded(const ServerObject& object) override;
  void ObjectRemoved(const ServerObject& object) override;

 private:
  struct OpenMixer {
    std::uint64_t generation = 0;
    HWND window = nullptr;  // the callback window; none for CALLBACK_NULL
    MixerLayout layout;
    std::map<std::size_t, VolumeWrite> lastWrites;  // by line
  };
  struct Access;  // a handle found on a live connection, with both locks held

  template <typename Body>
  MMRESULT WithHandle(HMIXEROBJ mixer, Body&& body);
  static void PostToLines(std::uintptr_t handle, const OpenMixer& mixer, ObjectKind kind,
                          std::uint32_t index, UINT message, std::optional<ControlKind> control);

  std::mutex mutex_;  // guards everything below
  PulseConnection* connection_ = nullptr;
  std::uint64_t generation_ = 1;  // of the attached connection; handles carry theirs
  std::uintptr_t nextHandle_ = 1;
  std::map<std::uintptr_t, OpenMixer> handles_;
};

}  // namespace quenbrel::platform::pulse

// The mixer calls over a sound-server connection: one device (the server), the open mixer
// handles with their line numbering (MixerLayout) and the last volume each control was set
// to, the control reads and writes on the server model, and the change messages posted to each
// handle's callback window when the server reports a change.
//
// Handles outlive a lost server, and one may be opened while there is none: while the connection
// is down, control reads and writes fail at once (MMSYSERR_NODRIVER) and the lines keep their
// descriptions, except that a handle opened before any server reads its controls as a silent
// line (0, not muted) until the first server comes; once it is up again their lines are bound to
// the new server's objects and each re-attached control is announced with MM_MIXM_CONTROL_CHANGE.
//
// Locking: a call from the GUI thread takes the connection's lock, then the handle table's
// mutex; the connection's thread, which already holds its lock when it reports a change, takes
// the mutex. The order is the same, so the two never wait on each other in a cycle. A change's
// messages go into the connection's outbox, which the connection posts once it has let go of
// both locks: the window's thread, woken by one, reads the control without waiting on either.
#pragma once

#include <cstdint>
#include <map>

#include <mutex>
#include <set>

#include "platform/multimedia.h"
#include "platform/pulse/mixer_layout.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/volume_mapping.h"

namespace quenbrel::platform::pulse {

class PulseMixer : public ConnectionListener {
 public:
  // The connection that calls use from now on, or none. Detach before the connection ends.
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
  void Connected(Outbox& outbox, const ServerModel& model) override;
  void ControlsChanged(Outbox& outbox, const ServerModel& model, const ServerObject& object,
                       bool volumeChanged, bool muteChanged) override;
  void ObjectAdded(Outbox& outbox, const ServerModel& model, const ServerObject& object) override;
  void ObjectRemoved(Outbox& outbox, const ServerModel& model, const ServerObject& object) override;
  void DefaultSinkChanged(Outbox& outbox, const ServerModel& model) override;

 private:
  // A volume as last written through a line, with the object it went to: a line that follows
  // the default sink may stand for another one by the time it is read.
  struct LastWrite {
    ObjectKind kind;
    std::uint32_t index;
    VolumeWrite write;
  };
  struct OpenMixer {
    HWND window = nullptr;  // the callback window; none for CALLBACK_NULL
    MixerLayout layout;
    std::map<std::size_t, LastWrite> lastWrites;  // by line
    bool awaitingFirstServer = false;             // opened without a server, none came yet
    std::set<DWORD> readSilently;                 // the controls that gave their one silent read
  };
  struct Access;  // a handle found on a live connection, with both locks held
  struct ResolvedControl;
  static MMRESULT Resolve(const Access& access, const MIXERCONTROLDETAILS& details,
                          ResolvedControl& out);

  // Runs body on the open mixer with both locks held; while no server is connected it fails
  // with MMSYSERR_NODRIVER where the call needs one, and otherwise runs on the empty model.
  enum class Needs { kServer, kLayoutOnly };
  template <typename Body>
  MMRESULT WithHandle(HMIXEROBJ mixer, Needs needs, Body&& body);
  static void PostToLines(Outbox& outbox, std::uintptr_t handle, const OpenMixer& mixer,
                          const ServerModel& model, ObjectKind kind, std::uint32_t index,
                          UINT message, std::optional<ControlKind> control);
  static void PostLine(Outbox& outbox, std::uintptr_t handle, const OpenMixer& mixer,
                       std::size_t line, UINT message, std::optional<ControlKind> control);

  std::mutex mutex_;  // guards everything below
  PulseConnection* connection_ = nullptr;
  std::uintptr_t nextHandle_ = 1;
  std::map<std::uintptr_t, OpenMixer> handles_;
};

}  // namespace quenbrel::platform::pulse

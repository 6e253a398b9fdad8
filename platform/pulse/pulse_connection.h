// One connection to a sound server speaking the PulseAudio protocol: a threaded main loop with
// its context, subscribed to the server's sink, stream, source and server events, keeping a
// ServerModel up to date in the main loop's thread. Readers take the connection's lock and read
// the model; writes update the model at once and go to the server without waiting for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "platform/pulse/server_model.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_sink_info;
struct pa_sink_input_info;
struct pa_source_info;
struct pa_server_info;
struct pa_operation;

namespace quenbrel::platform::pulse {

struct ConnectionOptions {
  std::string server;  // empty: the client library's own lookup (PULSE_SERVER, client.conf, ...)
  std::string clientName = "quenbrel";
  std::chrono::milliseconds timeout{2000};  // for connecting and the first full state
};

// Told of changes in the model. Called on the connection's thread with its lock held, so an
// implementation must not block and must not take the connection's lock itself.
class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  // The volume or mute state of a known object changed on the server (not by our own write).
  virtual void ControlsChanged(const ServerObject& object, bool volumeChanged,
                               bool muteChanged) = 0;
  virtual void ObjectAdded(const ServerObject& object) = 0;
  virtual void ObjectRemoved(const ServerObject& object) = 0;  // still in the model
};

class PulseConnection {
 public:
  // Connects and waits, at most options.timeout, for the server's full state; nullptr, with
  // the reason in *error, when no server answered in time. The listener must outlive the
  // connection.
  static std::unique_ptr<PulseConnection> Open(const ConnectionOptions& options,
                                               ConnectionListener* listener, std::string* error);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // The connection's lock; everything below takes one as proof that it is held.
  class Lock {
   public:
    explicit Lock(PulseConnection& connection);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* mainloop_;
  };

  // False once the server has gone away (or closed the connection); FailureText says why.
  bool Alive(const Lock&) const { return ready_ && !failed_; }
  std::string FailureText(const Lock&) const { return FailureText(); }
  const ServerModel& Model(const Lock&) const { return model_; }

  // Send a new volume (one value per channel) or mute state for an object. The model takes the
  // new state at once and keeps it until the server has answered every write in flight for that
  // object; then the object is read back from the server. False when the object is unknown,
  // has no settable volume, the channel count differs, or the request could not be sent.
  bool SetVolume(const Lock&, ObjectKind kind, std::uint32_t index,
                 std::span<const std::uint32_t> volumes);
  bool SetMute(const Lock&, ObjectKind kind, std::uint32_t index, bool muted);

 private:
  struct ObjectKey {
    ObjectKind kind;
    std::uint32_t index;
    auto operator<=>(const ObjectKey&) const = default;
  };
  struct WritesInFlight {
    int volume = 0;
    int mute = 0;
  };
  struct PendingWrite {
    PulseConnection* connection;
    ObjectKey key;
    bool volume;
  };
  struct MainloopDeleter {
    void operator()(pa_threaded_mainloop* mainloop) const;
  };
  struct ContextDeleter {
    void operator()(pa_context* context) const;
  };

  explicit PulseConnection(ConnectionListener* listener);
  bool Start(const ConnectionOptions& options, std::string* error);
  std::string FailureText() const;

  void OnStateChanged();
  void OnSubscriptionEvent(unsigned type, std::uint32_t index);
  void OnServerInfo(const pa_server_info* info);
  void OnSinkInfo(const pa_sink_info* info, int eol);
  void OnSinkInputInfo(const pa_sink_input_info* info, int eol);
  void OnSourceInfo(const pa_source_info* info, int eol);
  void OnInitialListDone();
  void OnWriteDone(PendingWrite* write);

  void RequestServerInfo(bool initial);
  void RequestObject(ObjectKey key);
  void Apply(ServerObject fresh);
  void Remove(ObjectKey key);
  bool Track(pa_operation* operation, ObjectKey key, bool volume);

  std::unique_ptr<pa_threaded_mainloop, MainloopDeleter> mainloop_;
  std::unique_ptr<pa_context, ContextDeleter> context_;
  ConnectionListener* listener_;

  // Everything below is shared with the main loop's thread and guarded by its lock.
  ServerModel model_;
  std::map<ObjectKey, WritesInFlight> inFlight_;
  std::list<PendingWrite> pendingWrites_;
  int initialRequestsLeft_ = 0;
  bool ready_ = false;     // connected and the first full state received
  bool failed_ = false;    // the connection failed or ended
  bool timedOut_ = false;  // the wait for the first state ran out
};

}  // namespace quenbrel::platform::pulse

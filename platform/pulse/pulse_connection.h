// One connection to a sound server speaking the PulseAudio protocol: a main loop on a thread of
// its own with its context, subscribed to the server's sink, stream, source and server events,
// keeping a ServerModel up to date in the main loop's thread. Readers take the connection's lock
// and read the model; writes update the model at once and go to the server without waiting for
// it. The thread holds the lock except while it waits in poll; the notices its listener queues
// are posted just before that wait, once the lock is released, so that a thread woken by one
// finds the lock free.
//
// Hosted, the connection has no thread: its main loop (a HostedMainLoop, not the library's)
// runs where Wait is called (the window system's thread, whose descriptors it watches along with
// its own), and Open runs it on the caller's thread until the first attempt has ended. Then every
// call to the connection must come from that thread.
//
// The object outlives the server: when no server is connected (none answered, or it went away)
// the main loop's thread tries again by itself, one attempt at most every retryInterval, each
// given up after the timeout. Nothing waits for those attempts; meanwhile the connection is
// simply not alive and the model is empty.
#pragma once

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pulse/hosted_main_loop.h"
#include "platform/pulse/pulse_multimedia.h"
#include "platform/pulse/server_model.h"
#include "platform/shared_wait.h"

struct pa_mainloop;
struct pa_context;
struct pa_sink_info;
struct pa_sink_input_info;
struct pa_source_info;
struct pa_server_info;
struct pa_operation;
struct pa_time_event;
struct pa_mainloop_api;
struct timeval;

namespace quenbrel::platform::pulse {

struct ConnectionOptions {
  std::string server;  // empty: the client library's own lookup (PULSE_SERVER, client.conf, ...)
  std::string clientName = "quenbrel";
  std::chrono::milliseconds timeout{2000};  // for one attempt: connecting and the first full state
  std::chrono::milliseconds retryInterval{1000};  // at least this between two attempts' starts
  // Told of each attempt's start and end and of a lost connection, on the main loop's thread.
  std::function<void(PulseConnectionEvent)> onEvent = nullptr;
  bool hosted = false;  // no thread of its own: the main loop runs in Wait
};

// A message for a window, posted by the connection's thread once it holds no lock.
struct Notice {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
using Outbox = std::vector<Notice>;

// Told of the model's changes. Called on the connection's thread with its lock held, so an
// implementation must not block and must not take the connection's lock itself; the model it
// is given is the connection's, current and consistent for the length of the call. What the
// listener has to tell a window goes into the outbox, which is posted after the lock is let go.
class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  // A connection is up and its full state is in the model: the first one, or one made again
  // after a loss (whose server numbers its objects anew).
  virtual void Connected(Outbox& outbox, const ServerModel& model) = 0;
  // The volume or mute state of a known object changed on the server (not by our own write).
  virtual void ControlsChanged(Outbox& outbox, const ServerModel& model, const ServerObject& object,
                               bool volumeChanged, bool muteChanged) = 0;
  virtual void ObjectAdded(Outbox& outbox, const ServerModel& model,
                           const ServerObject& object) = 0;
  virtual void ObjectRemoved(Outbox& outbox, const ServerModel& model,
                             const ServerObject& object) = 0;  // still in the model
  // model.DefaultSink() is another sink now, or none.
  virtual void DefaultSinkChanged(Outbox& outbox, const ServerModel& model) = 0;
};

class PulseConnection {
 public:
  // Starts the main loop's thread and the first attempt, and waits at most options.timeout
  // for the server's full state; the connection comes back whether or not a server answered
  // (Alive says which). nullptr, with the reason in *error, only when the client library could
  // not be set up. The listener must outlive the connection.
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
    friend class PulseConnection;
    std::unique_lock<std::mutex> held_;
  };

  // Hosted: one round of the main loop on the calling thread, watching `watched` too (see
  // SharedWait::Wait); the notices of the round are posted once the lock is let go.
  int Wait(std::span<WaitDescriptor> watched, int timeoutMs);

  // True while a server is connected and its state is in the model; FailureText says why not.
  bool Alive(const Lock&) const { return ready_; }
  const std::string& FailureText(const Lock&) const { return failure_; }
  const ServerModel& Model(const Lock&) const { return model_; }

  // Send a new volume (one value per channel) or mute state for an object. The model takes the
  // new state at once and keeps it until the server has answered every write in flight for that
  // object; then the object is read back from the server where an answer was held back meanwhile.
  // While writes to an object follow each other (a drag), the server's change events for it are
  // not read one by one: it is read once our writes to it have paused for kEchoQuiet.
  // A mute state that the model already has is not sent again, unless the model may be stale
  // (a change event for the object still to be read, or its read on its way). False when the
  // object is unknown, has no settable volume, the channel count differs, or the request could
  // not be sent.
  bool SetVolume(const Lock&, ObjectKind kind, std::uint32_t index,
                 std::span<const std::uint32_t> volumes);
  bool SetMute(const Lock&, ObjectKind kind, std::uint32_t index, bool muted);

  // How long our writes to an object must pause before a change event for it is read: longer
  // than the gap between two drag steps, short enough for a change made elsewhere meanwhile to
  // show long before the next tick.
  static constexpr std::chrono::milliseconds kEchoQuiet{100};

 private:
  struct ObjectKey {
    ObjectKind kind;
    std::uint32_t index;
    auto operator<=>(const ObjectKey&) const = default;
  };
  struct WritesInFlight {
    int volume = 0;
    int mute = 0;
    // A read answered meanwhile differed from what we sent and was held back: once the writes
    // are answered the object is read again. Otherwise the server's change event for our own
    // write is the read-back.
    bool heldBack = false;
  };
  struct PendingWrite {
    PulseConnection* connection;
    ObjectKey key;
    bool volume;
  };
  // The user data of one object's info request: which object it reads.
  struct PendingRead {
    PulseConnection* connection;
    ObjectKey key;
  };
  struct MainloopDeleter {
    void operator()(pa_mainloop* mainloop) const;
  };
  struct ContextDeleter {
    void operator()(pa_context* context) const;
  };

  PulseConnection(const ConnectionOptions& options, ConnectionListener* listener);

  // The main loop's thread: runs the loop with the lock held until the connection ends.
  void Run();
  // The main loop's wait: posts the outbox and polls, without the lock.
  static int Poll(struct pollfd* fds, unsigned long count, int timeoutMs, void* self);
  void Signal() { stateChanged_.notify_all(); }
  static void PostAll(const Outbox& notices);

  void BeginAttempt();
  void Tell(PulseConnectionEvent event) const {
    if (options_.onEvent) options_.onEvent(event);
  }
  void Silence();
  void Failed(std::string reason);
  void OnAttemptDeadline();
  void OnRetryTime();
  using TimerCallback = void (*)(pa_mainloop_api*, pa_time_event*, const struct timeval*, void*);
  pa_time_event* NewTimer(std::uint64_t atUs, TimerCallback fire);
  void FreeTimer(pa_time_event*& timer);
  void CheckDefaultSink();

  void OnStateChanged();
  void OnSubscriptionEvent(unsigned type, std::uint32_t index);
  void OnServerInfo(const pa_server_info* info);
  void OnSinkInfo(const pa_sink_info* info, int eol);
  void OnSinkInputInfo(const pa_sink_input_info* info, int eol);
  void OnSourceInfo(const pa_source_info* info, int eol);
  void OnInitialListDone();
  void OnWriteDone(PendingWrite* write);
  // The echo timer: reads the objects whose writes have paused, and waits on for the others.
  void OnEchoQuiet();
  bool ArmEchoTimer(std::uint64_t atUs);  // false when no timer could be made

  void RequestServerInfo(bool initial);
  // Reads an object from the server. Events that come while its read is on its way are folded
  // into one more read when that one is answered: a burst costs two reads, not one per event.
  void RequestObject(ObjectKey key);
  void OnObjectRead(PendingRead* read);
  // Takes `fresh` into the model; it is left holding what it replaced, or nothing.
  void Apply(ServerObject& fresh);
  void Remove(ObjectKey key);
  bool Track(pa_operation* operation, ObjectKey key, bool volume);
  // A change of the object on the server may not be in the model yet: an event for it waits to
  // be read, or a read of it is on its way.
  bool MayBeStale(ObjectKey key) const;

  const ConnectionOptions options_;
  ConnectionListener* listener_;
  // Hosted, the loop that runs in Wait; otherwise the library's own, on the thread.
  std::unique_ptr<HostedMainLoop> hostedLoop_;
  std::unique_ptr<pa_mainloop, MainloopDeleter> mainloop_;
  pa_mainloop_api* api_ = nullptr;  // the API of whichever of the two runs the connection
  std::mutex mutex_;                      // the connection's lock
  std::condition_variable stateChanged_;  // an attempt ended or the connection came up
  std::thread thread_;
  std::unique_lock<std::mutex>* threadLock_ = nullptr;  // the thread's hold, seen only there
  // The notices being posted, swapped with the outbox under the lock and posted after it, on
  // the thread that runs the main loop; the two keep their room from round to round.
  Outbox posting_;

  // Everything below is shared with the main loop's thread and guarded by its lock.
  bool quit_ = false;
  Outbox outbox_;
  std::unique_ptr<pa_context, ContextDeleter> context_;  // of the present (or last) attempt
  ServerModel model_;
  ServerObject fresh_;  // the object of the reply being read (see Apply)
  std::map<ObjectKey, WritesInFlight> inFlight_;
  std::list<PendingWrite> pendingWrites_;     // the user data of the context's write requests
  std::list<PendingRead> pendingReads_;       // the user data of the context's object reads
  std::set<ObjectKey> readAgain_;             // changed again while their read was on its way
  std::map<ObjectKey, std::uint64_t> lastWriteUs_;  // when our last write to each was sent
  std::set<ObjectKey> readWhenQuiet_;  // changed while we were writing to them: read at the pause
  pa_time_event* echoTimer_ = nullptr;
  std::optional<std::uint32_t> defaultSink_;  // the index DefaultSinkChanged last reported
  int initialRequestsLeft_ = 0;
  bool ready_ = false;  // connected and the first full state received
  std::uint64_t attemptsEnded_ = 0;
  std::uint64_t attemptStartUs_ = 0;  // on the client library's monotonic clock
  pa_time_event* attemptDeadline_ = nullptr;
  pa_time_event* retryTimer_ = nullptr;
  std::string failure_;  // why the last attempt or connection ended
  bool everReady_ = false;
  bool toldDown_ = false;  // the present lack of a server has been told on stderr
};

}  // namespace quenbrel::platform::pulse

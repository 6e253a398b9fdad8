#include "platform/pulse/pulse_connection.h"

#include <poll.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace quenbrel::platform::pulse {
namespace {

ChannelSide SideOf(pa_channel_position_t position) {
  switch (position) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
    case PA_CHANNEL_POSITION_REAR_LEFT:
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_LEFT:
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
      return ChannelSide::kLeft;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_REAR_RIGHT:
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
      return ChannelSide::kRight;
    default:
      return ChannelSide::kMiddle;  // mono, centres, LFE, auxiliary channels
  }
}

// Where a channel stands in a mixer line's channel order: the order of the speaker positions
// in a multi-channel wave format (front left, front right, front centre, low frequency, back
// left, back right, front left and right of centre, back centre, side left, side right, then
// the top positions), so that channels 0 and 1 are the front pair whatever the server's map.
// Positions without a speaker there (mono, auxiliary channels) come last.
int SpeakerRank(pa_channel_position_t position) {
  switch (position) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
      return 0;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
      return 1;
    case PA_CHANNEL_POSITION_FRONT_CENTER:
      return 2;
    case PA_CHANNEL_POSITION_LFE:
      return 3;
    case PA_CHANNEL_POSITION_REAR_LEFT:
      return 4;
    case PA_CHANNEL_POSITION_REAR_RIGHT:
      return 5;
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
      return 6;
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
      return 7;
    case PA_CHANNEL_POSITION_REAR_CENTER:
      return 8;
    case PA_CHANNEL_POSITION_SIDE_LEFT:
      return 9;
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
      return 10;
    case PA_CHANNEL_POSITION_TOP_CENTER:
      return 11;
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
      return 12;
    case PA_CHANNEL_POSITION_TOP_FRONT_CENTER:
      return 13;
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
      return 14;
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
      return 15;
    case PA_CHANNEL_POSITION_TOP_REAR_CENTER:
      return 16;
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
      return 17;
    default:
      return 18;
  }
}

// The channel layout and volumes of an object, in the mixer's channel order; a volume whose
// channel count disagrees with the map (which the server does not send) leaves the object
// without channels.
void SetChannels(ServerObject& object, const pa_channel_map& map, const pa_cvolume& volume) {
  object.sides.clear();
  object.volumes.clear();
  object.serverChannels.clear();
  if (map.channels != volume.channels) return;
  // A stable insertion sort: a few channels, and no buffer to allocate per reply.
  std::vector<std::size_t>& order = object.serverChannels;
  for (std::size_t channel = 0; channel < map.channels; ++channel) {
    const int rank = SpeakerRank(map.map[channel]);
    std::size_t at = order.size();
    order.push_back(channel);
    for (; at > 0 && SpeakerRank(map.map[order[at - 1]]) > rank; --at) order[at] = order[at - 1];
    order[at] = channel;
  }
  for (std::size_t channel : object.serverChannels) {
    object.sides.push_back(SideOf(map.map[channel]));
    object.volumes.push_back(volume.values[channel]);
  }
}

// Into the kept string's own buffer: a reply for a known object allocates nothing.
void AssignTextOr(std::string& into, const char* text, const char* fallback) {
  if (text != nullptr && *text != '\0')
    into.assign(text);
  else
    into.assign(fallback != nullptr ? fallback : "");
}

// The reply's object, in a record whose buffers (strings, channel lists) are those of the
// object it last replaced.
ServerObject& Refill(ServerObject& object, ObjectKind kind, std::uint32_t index) {
  object.kind = kind;
  object.index = index;
  object.muted = false;
  object.hasVolume = true;
  object.volumeWritable = true;
  object.sink = 0;
  object.monitor = false;
  return object;
}

pa_subscription_mask_t SubscriptionMask() {
  return static_cast<pa_subscription_mask_t>(
      PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE |
      PA_SUBSCRIPTION_MASK_SERVER);
}

std::uint64_t EchoQuietUs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(PulseConnection::kEchoQuiet).count());
}

// The library's callbacks carry the connection as their user data.
PulseConnection* Self(void* userdata) { return static_cast<PulseConnection*>(userdata); }

// Lets go of a request's handle (its callback still runs); false when the request could not
// be made.
bool Release(pa_operation* operation) {
  if (operation == nullptr) return false;
  pa_operation_unref(operation);
  return true;
}

}  // namespace

void PulseConnection::MainloopDeleter::operator()(pa_mainloop* mainloop) const {
  pa_mainloop_free(mainloop);
}

void PulseConnection::ContextDeleter::operator()(pa_context* context) const {
  pa_context_unref(context);
}

PulseConnection::Lock::Lock(PulseConnection& connection) : held_(connection.mutex_) {}

PulseConnection::Lock::~Lock() = default;

PulseConnection::PulseConnection(const ConnectionOptions& options, ConnectionListener* listener)
    : options_(options), listener_(listener) {}

std::unique_ptr<PulseConnection> PulseConnection::Open(const ConnectionOptions& options,
                                                       ConnectionListener* listener,
                                                       std::string* error) {
  std::unique_ptr<PulseConnection> connection(new PulseConnection(options, listener));
  if (options.hosted) {
    connection->hostedLoop_ = std::make_unique<HostedMainLoop>();
    connection->api_ = connection->hostedLoop_->Api();
  } else {
    connection->mainloop_.reset(pa_mainloop_new());
    if (!connection->mainloop_) {
      *error = "the client library's main loop could not be made";
      return nullptr;
    }
    pa_mainloop_set_poll_func(connection->mainloop_.get(), &PulseConnection::Poll,
                              connection.get());
    connection->api_ = pa_mainloop_get_api(connection->mainloop_.get());
    try {
      connection->thread_ = std::thread([raw = connection.get()] { raw->Run(); });
    } catch (const std::system_error&) {
      *error = "the client library's thread could not be started";
      return nullptr;
    }
  }
  Outbox notices;
  {
    Lock lock(*connection);
    connection->BeginAttempt();
    // Each attempt ends by itself (ready, failed or past its deadline).
    const auto ended = [&] { return connection->ready_ || connection->attemptsEnded_ != 0; };
    if (options.hosted) {
      while (!ended()) {
        if (connection->hostedLoop_->Iterate({}, -1) < 0 && errno != EINTR) break;
      }
      notices.swap(connection->outbox_);
    } else {
      connection->stateChanged_.wait(lock.held_, ended);
    }
  }
  PostAll(notices);
  return connection;
}

void PulseConnection::PostAll(const Outbox& notices) {
  for (const Notice& notice : notices) {
    PostMessageA(notice.window, notice.message, notice.wParam, notice.lParam);
  }
}

int PulseConnection::Wait(std::span<WaitDescriptor> watched, int timeoutMs) {
  int ready = 0;
  {
    Lock lock(*this);
    ready = hostedLoop_->Iterate(watched, timeoutMs);
    posting_.swap(outbox_);
  }
  PostAll(posting_);
  posting_.clear();
  return ready;
}

void PulseConnection::Run() {
  std::unique_lock hold(mutex_);
  threadLock_ = &hold;
  while (!quit_) {
    if (pa_mainloop_iterate(mainloop_.get(), 1, nullptr) < 0) break;
  }
  threadLock_ = nullptr;
}

int PulseConnection::Poll(struct pollfd* fds, unsigned long count, int timeoutMs, void* self) {
  PulseConnection* connection = Self(self);
  connection->posting_.swap(connection->outbox_);
  connection->threadLock_->unlock();
  PostAll(connection->posting_);
  connection->posting_.clear();
  const int ready = poll(fds, static_cast<nfds_t>(count), timeoutMs);
  const int pollError = errno;
  connection->threadLock_->lock();
  errno = pollError;  // the main loop tells an interrupted wait by it
  return ready;
}

PulseConnection::~PulseConnection() {
  // The thread ends first, so no callback runs while the rest is taken down.
  if (thread_.joinable()) {
    {
      std::lock_guard guard(mutex_);
      quit_ = true;
      pa_mainloop_quit(mainloop_.get(), 0);  // wakes the thread's poll
    }
    thread_.join();
  }
  FreeTimer(attemptDeadline_);
  FreeTimer(retryTimer_);
  FreeTimer(echoTimer_);
  Silence();
  context_.reset();
  hostedLoop_.reset();
  mainloop_.reset();
}

// A timer on the client library's monotonic clock (wall-clock jumps do not move it), calling
// `fire` with this connection in the main loop's thread. The clock's flavour is a context's:
// the present one, which may have failed, or one made for the purpose where there is none.
pa_time_event* PulseConnection::NewTimer(std::uint64_t atUs, TimerCallback fire) {
  std::unique_ptr<pa_context, ContextDeleter> spare;
  pa_context* clock = context_.get();
  if (clock == nullptr) {
    spare.reset(pa_context_new(api_, options_.clientName.c_str()));
    clock = spare.get();
  }
  return clock == nullptr ? nullptr : pa_context_rttime_new(clock, atUs, fire, this);
}

void PulseConnection::FreeTimer(pa_time_event*& timer) {
  if (timer == nullptr) return;
  api_->time_free(timer);
  timer = nullptr;
}

// Lets go of the present context: no callback of it runs from here on, and its requests,
// with the write records they carry, are dropped.
void PulseConnection::Silence() {
  if (!context_) return;
  pa_context_set_state_callback(context_.get(), nullptr, nullptr);
  pa_context_set_subscribe_callback(context_.get(), nullptr, nullptr);
  pa_context_disconnect(context_.get());
}

void PulseConnection::BeginAttempt() {
  Silence();
  context_.reset();
  pendingWrites_.clear();  // their requests went with the context
  pendingReads_.clear();
  readAgain_.clear();
  attemptStartUs_ = pa_rtclock_now();
  Tell(PulseConnectionEvent::kAttemptStarted);
  context_.reset(pa_context_new(api_, options_.clientName.c_str()));
  if (!context_) {
    Failed("the client library could not make a context");
    return;
  }
  pa_context_set_state_callback(
      context_.get(), [](pa_context*, void* self) { Self(self)->OnStateChanged(); }, this);
  pa_context_set_subscribe_callback(
      context_.get(),
      [](pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
        Self(self)->OnSubscriptionEvent(type, index);
      },
      this);
  // Never start a server of our own: a desktop without one simply has no mixer.
  const std::uint64_t endedBefore = attemptsEnded_;
  if (pa_context_connect(context_.get(),
                         options_.server.empty() ? nullptr : options_.server.c_str(),
                         PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    // The state callback may have told the failure already.
    if (attemptsEnded_ == endedBefore) Failed(pa_strerror(pa_context_errno(context_.get())));
    return;
  }
  const auto timeoutUs = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(options_.timeout).count());
  attemptDeadline_ = NewTimer(attemptStartUs_ + timeoutUs,
                              [](pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                 void* self) { Self(self)->OnAttemptDeadline(); });
  if (attemptDeadline_ == nullptr) {
    Silence();  // an attempt without a deadline could hang forever
    Failed("the client library could not make a timer");
  }
}

void PulseConnection::OnAttemptDeadline() {
  FreeTimer(attemptDeadline_);
  if (ready_) return;
  Silence();
  Failed("no answer within " + std::to_string(options_.timeout.count()) + " ms");
}

void PulseConnection::OnRetryTime() {
  FreeTimer(retryTimer_);
  BeginAttempt();
}

// The present attempt failed or the connection ended (possibly inside the context's own
// callback, so the context is let go of at the next attempt, not here): the model empties,
// the failure is told once, and the next attempt is due one interval after this one began.
void PulseConnection::Failed(std::string reason) {
  const bool wasReady = ready_;
  ready_ = false;
  initialRequestsLeft_ = 0;
  model_ = ServerModel{};
  inFlight_.clear();
  lastWriteUs_.clear();  // the next server numbers its objects anew
  readWhenQuiet_.clear();
  FreeTimer(echoTimer_);
  defaultSink_.reset();
  failure_ = std::move(reason);
  ++attemptsEnded_;
  Tell(wasReady ? PulseConnectionEvent::kLost : PulseConnectionEvent::kAttemptFailed);
  FreeTimer(attemptDeadline_);
  if (wasReady) {
    std::fprintf(stderr, "quenbrel: the sound server connection ended: %s\n", failure_.c_str());
    toldDown_ = true;
  } else if (!toldDown_) {
    std::fprintf(stderr, "quenbrel: no sound server: %s\n", failure_.c_str());
    toldDown_ = true;
  }
  const auto intervalUs = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(options_.retryInterval).count());
  FreeTimer(retryTimer_);
  retryTimer_ = NewTimer(std::max<std::uint64_t>(attemptStartUs_ + intervalUs, pa_rtclock_now()),
                         [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
                           Self(self)->OnRetryTime();
                         });
  Signal();
}

void PulseConnection::OnStateChanged() {
  switch (pa_context_get_state(context_.get())) {
    case PA_CONTEXT_READY: {
      Release(pa_context_subscribe(context_.get(), SubscriptionMask(), nullptr, nullptr));
      initialRequestsLeft_ = 4;
      RequestServerInfo(true);
      if (!Release(pa_context_get_sink_info_list(
              context_.get(),
              [](pa_context*, const pa_sink_info* info, int eol, void* self) {
                Self(self)->OnSinkInfo(info, eol);
                if (eol != 0) Self(self)->OnInitialListDone();
              },
              this))) {
        OnInitialListDone();
      }
      if (!Release(pa_context_get_sink_input_info_list(
              context_.get(),
              [](pa_context*, const pa_sink_input_info* info, int eol, void* self) {
                Self(self)->OnSinkInputInfo(info, eol);
                if (eol != 0) Self(self)->OnInitialListDone();
              },
              this))) {
        OnInitialListDone();
      }
      if (!Release(pa_context_get_source_info_list(
              context_.get(),
              [](pa_context*, const pa_source_info* info, int eol, void* self) {
                Self(self)->OnSourceInfo(info, eol);
                if (eol != 0) Self(self)->OnInitialListDone();
              },
              this))) {
        OnInitialListDone();
      }
      break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      Failed(pa_strerror(pa_context_errno(context_.get())));
      break;
    default:
      break;
  }
}

void PulseConnection::OnInitialListDone() {
  if (initialRequestsLeft_ > 0 && --initialRequestsLeft_ == 0) {
    ready_ = true;
    FreeTimer(attemptDeadline_);
    const ServerObject* defaultSink = model_.DefaultSink();
    defaultSink_ = defaultSink != nullptr ? std::optional(defaultSink->index) : std::nullopt;
    if (everReady_ && toldDown_) std::fprintf(stderr, "quenbrel: the sound server is back\n");
    everReady_ = true;
    toldDown_ = false;
    Tell(PulseConnectionEvent::kConnected);
    listener_->Connected(outbox_, model_);
    Signal();
  }
}

// Tells the listener when the default sink is another one than last told: the server named
// another, or the named one came or went.
void PulseConnection::CheckDefaultSink() {
  if (!ready_) return;
  const ServerObject* defaultSink = model_.DefaultSink();
  const std::optional<std::uint32_t> now =
      defaultSink != nullptr ? std::optional(defaultSink->index) : std::nullopt;
  if (now == defaultSink_) return;
  defaultSink_ = now;
  listener_->DefaultSinkChanged(outbox_, model_);
}

void PulseConnection::RequestServerInfo(bool initial) {
  const pa_server_info_cb_t first = [](pa_context*, const pa_server_info* info, void* self) {
    Self(self)->OnServerInfo(info);
    Self(self)->OnInitialListDone();
  };
  const pa_server_info_cb_t later = [](pa_context*, const pa_server_info* info, void* self) {
    Self(self)->OnServerInfo(info);
  };
  if (!Release(pa_context_get_server_info(context_.get(), initial ? first : later, this)) &&
      initial) {
    OnInitialListDone();
  }
}

void PulseConnection::OnServerInfo(const pa_server_info* info) {
  if (info == nullptr) return;
  AssignTextOr(model_.serverName, info->server_name, "");
  AssignTextOr(model_.serverVersion, info->server_version, "");
  AssignTextOr(model_.defaultSinkName, info->default_sink_name, "");
  CheckDefaultSink();
}

void PulseConnection::OnSubscriptionEvent(unsigned type, std::uint32_t index) {
  const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  const unsigned what = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
    RequestServerInfo(false);
    return;
  }
  ObjectKey key{ObjectKind::kSink, index};
  switch (facility) {
    case PA_SUBSCRIPTION_EVENT_SINK:
      key.kind = ObjectKind::kSink;
      break;
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
      key.kind = ObjectKind::kSinkInput;
      break;
    case PA_SUBSCRIPTION_EVENT_SOURCE:
      key.kind = ObjectKind::kSource;
      break;
    default:
      return;
  }
  if (what == PA_SUBSCRIPTION_EVENT_REMOVE) {
    Remove(key);
    return;
  }
  // A sink's monitor stands for no line, and a change of its sink's volume reports a change of
  // the monitor too: reading it would cost a reply and a wake-up for nothing.
  if (what == PA_SUBSCRIPTION_EVENT_CHANGE && key.kind == ObjectKind::kSource) {
    const ServerObject* known = model_.Find(key.kind, key.index);
    if (known != nullptr && known->monitor) return;
  }
  // The echo of our own writes while they follow each other (a drag step each): one read once
  // they pause, rather than a request and a reply per step.
  if (what == PA_SUBSCRIPTION_EVENT_CHANGE) {
    auto written = lastWriteUs_.find(key);
    if (written != lastWriteUs_.end() && pa_rtclock_now() < written->second + EchoQuietUs()) {
      readWhenQuiet_.insert(key);
      if (echoTimer_ != nullptr || ArmEchoTimer(written->second + EchoQuietUs())) return;
      readWhenQuiet_.erase(key);
    }
  }
  RequestObject(key);
}

bool PulseConnection::ArmEchoTimer(std::uint64_t atUs) {
  echoTimer_ = NewTimer(atUs, [](pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                 void* self) { Self(self)->OnEchoQuiet(); });
  return echoTimer_ != nullptr;
}

void PulseConnection::OnEchoQuiet() {
  FreeTimer(echoTimer_);
  const std::uint64_t now = pa_rtclock_now();
  std::uint64_t next = UINT64_MAX;
  std::vector<ObjectKey> quiet;
  for (const ObjectKey& key : readWhenQuiet_) {
    const auto written = lastWriteUs_.find(key);
    const std::uint64_t quietAt =
        written != lastWriteUs_.end() ? written->second + EchoQuietUs() : now;
    if (quietAt <= now)
      quiet.push_back(key);
    else
      next = std::min(next, quietAt);
  }
  std::erase_if(lastWriteUs_,
                [now](const auto& entry) { return entry.second + EchoQuietUs() <= now; });
  if (next != UINT64_MAX && !ArmEchoTimer(next)) next = UINT64_MAX;
  if (next == UINT64_MAX) {
    quiet.assign(readWhenQuiet_.begin(), readWhenQuiet_.end());  // no timer: all of them now
  }
  for (const ObjectKey& key : quiet) {
    readWhenQuiet_.erase(key);
    RequestObject(key);
  }
}

void PulseConnection::RequestObject(ObjectKey key) {
  for (const PendingRead& pending : pendingReads_) {
    if (pending.key == key) {
      readAgain_.insert(key);
      return;
    }
  }
  pendingReads_.push_back({this, key});
  PendingRead* read = &pendingReads_.back();
  pa_operation* operation = nullptr;
  switch (key.kind) {
    case ObjectKind::kSink:
      operation = pa_context_get_sink_info_by_index(
          context_.get(), key.index,
          [](pa_context*, const pa_sink_info* info, int eol, void* pending) {
            auto* read = static_cast<PendingRead*>(pending);
            if (eol == 0)
              read->connection->OnSinkInfo(info, eol);
            else
              read->connection->OnObjectRead(read);
          },
          read);
      break;
    case ObjectKind::kSinkInput:
      operation = pa_context_get_sink_input_info(
          context_.get(), key.index,
          [](pa_context*, const pa_sink_input_info* info, int eol, void* pending) {
            auto* read = static_cast<PendingRead*>(pending);
            if (eol == 0)
              read->connection->OnSinkInputInfo(info, eol);
            else
              read->connection->OnObjectRead(read);
          },
          read);
      break;
    case ObjectKind::kSource:
      operation = pa_context_get_source_info_by_index(
          context_.get(), key.index,
          [](pa_context*, const pa_source_info* info, int eol, void* pending) {
            auto* read = static_cast<PendingRead*>(pending);
            if (eol == 0)
              read->connection->OnSourceInfo(info, eol);
            else
              read->connection->OnObjectRead(read);
          },
          read);
      break;
  }
  if (!Release(operation)) pendingReads_.pop_back();
}

// The end of an object's read (its answer, or the error of a read of an object that went).
void PulseConnection::OnObjectRead(PendingRead* read) {
  const ObjectKey key = read->key;
  pendingReads_.remove_if([read](const PendingRead& pending) { return &pending == read; });
  if (readAgain_.erase(key) != 0) RequestObject(key);
}

void PulseConnection::OnSinkInfo(const pa_sink_info* info, int eol) {
  if (eol != 0 || info == nullptr) return;
  ServerObject& object = Refill(fresh_, ObjectKind::kSink, info->index);
  AssignTextOr(object.name, info->name, "");
  AssignTextOr(object.label, info->description, info->name);
  SetChannels(object, info->channel_map, info->volume);
  object.muted = info->mute != 0;
  Apply(object);
}

void PulseConnection::OnSinkInputInfo(const pa_sink_input_info* info, int eol) {
  if (eol != 0 || info == nullptr) return;
  ServerObject& object = Refill(fresh_, ObjectKind::kSinkInput, info->index);
  AssignTextOr(object.name, info->name, "");
  AssignTextOr(object.label, pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_NAME),
               info->name);
  SetChannels(object, info->channel_map, info->volume);
  object.muted = info->mute != 0;
  object.hasVolume = info->has_volume != 0;
  object.volumeWritable = info->volume_writable != 0;
  object.sink = info->sink;
  Apply(object);
}

void PulseConnection::OnSourceInfo(const pa_source_info* info, int eol) {
  if (eol != 0 || info == nullptr) return;
  ServerObject& object = Refill(fresh_, ObjectKind::kSource, info->index);
  AssignTextOr(object.name, info->name, "");
  AssignTextOr(object.label, info->description, info->name);
  SetChannels(object, info->channel_map, info->volume);
  object.muted = info->mute != 0;
  object.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
  Apply(object);
}

void PulseConnection::Apply(ServerObject& fresh) {
  auto& objects = model_.Objects(fresh.kind);
  auto it = objects.find(fresh.index);
  if (it == objects.end()) {
    const ServerObject& added = objects.emplace(fresh.index, std::move(fresh)).first->second;
    if (ready_) listener_->ObjectAdded(outbox_, model_, added);
    if (added.kind == ObjectKind::kSink) CheckDefaultSink();
    return;
  }
  ServerObject& known = it->second;
  // While our own writes are in flight the server's answers may predate them: keep what we
  // sent until the last one is answered and the object is read again.
  auto writes = inFlight_.find({fresh.kind, fresh.index});
  if (writes != inFlight_.end()) {
    if (writes->second.volume > 0 && fresh.volumes.size() == known.volumes.size()) {
      if (fresh.volumes != known.volumes) writes->second.heldBack = true;
      fresh.volumes = known.volumes;
    }
    if (writes->second.mute > 0) {
      if (fresh.muted != known.muted) writes->second.heldBack = true;
      fresh.muted = known.muted;
    }
  }
  const bool volumeChanged = fresh.volumes != known.volumes || fresh.sides != known.sides;
  const bool muteChanged = fresh.muted != known.muted;
  std::swap(known, fresh);  // the replaced object's buffers serve the next reply
  if (volumeChanged || muteChanged) {
    listener_->ControlsChanged(outbox_, model_, known, volumeChanged, muteChanged);
  }
}

void PulseConnection::Remove(ObjectKey key) {
  auto& objects = model_.Objects(key.kind);
  auto it = objects.find(key.index);
  if (it == objects.end()) return;
  listener_->ObjectRemoved(outbox_, model_, it->second);
  objects.erase(it);
  lastWriteUs_.erase(key);
  readWhenQuiet_.erase(key);
  if (key.kind == ObjectKind::kSink) CheckDefaultSink();
}

bool PulseConnection::SetVolume(const Lock&, ObjectKind kind, std::uint32_t index,
                                std::span<const std::uint32_t> volumes) {
  if (!ready_) return false;
  auto& objects = model_.Objects(kind);
  auto it = objects.find(index);
  if (it == objects.end()) return false;
  ServerObject& object = it->second;
  if (!object.hasVolume || !object.volumeWritable || volumes.empty() ||
      volumes.size() != object.volumes.size() || volumes.size() != object.serverChannels.size() ||
      volumes.size() > PA_CHANNELS_MAX) {
    return false;
  }
  pa_cvolume volume{};
  volume.channels = static_cast<std::uint8_t>(volumes.size());
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    volume.values[object.serverChannels[i]] = std::min<std::uint32_t>(volumes[i], PA_VOLUME_MAX);
  }
  pendingWrites_.push_back({this, {kind, index}, true});
  PendingWrite* write = &pendingWrites_.back();
  auto done = [](pa_context*, int, void* pending) {
    PendingWrite* finished = static_cast<PendingWrite*>(pending);
    finished->connection->OnWriteDone(finished);
  };
  pa_operation* operation = nullptr;
  switch (kind) {
    case ObjectKind::kSink:
      operation = pa_context_set_sink_volume_by_index(context_.get(), index, &volume, done, write);
      break;
    case ObjectKind::kSinkInput:
      operation = pa_context_set_sink_input_volume(context_.get(), index, &volume, done, write);
      break;
    case ObjectKind::kSource:
      operation =
          pa_context_set_source_volume_by_index(context_.get(), index, &volume, done, write);
      break;
  }
  if (!Track(operation, {kind, index}, true)) return false;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    object.volumes[i] = volume.values[object.serverChannels[i]];
  }
  return true;
}

bool PulseConnection::MayBeStale(ObjectKey key) const {
  if (readWhenQuiet_.contains(key)) return true;
  return std::ranges::any_of(pendingReads_,
                             [key](const PendingRead& read) { return read.key == key; });
}

bool PulseConnection::SetMute(const Lock&, ObjectKind kind, std::uint32_t index, bool muted) {
  if (!ready_) return false;
  auto& objects = model_.Objects(kind);
  auto it = objects.find(index);
  if (it == objects.end()) return false;
  // A drag step's write-back of the state read is not sent again, unless the model's state may
  // be stale: a change event for the object waits for its read (see OnSubscriptionEvent), or a
  // read of it is on its way.
  if (it->second.muted == muted && !MayBeStale({kind, index})) return true;
  pendingWrites_.push_back({this, {kind, index}, false});
  PendingWrite* write = &pendingWrites_.back();
  auto done = [](pa_context*, int, void* pending) {
    PendingWrite* finished = static_cast<PendingWrite*>(pending);
    finished->connection->OnWriteDone(finished);
  };
  const int mute = muted ? 1 : 0;
  pa_operation* operation = nullptr;
  switch (kind) {
    case ObjectKind::kSink:
      operation = pa_context_set_sink_mute_by_index(context_.get(), index, mute, done, write);
      break;
    case ObjectKind::kSinkInput:
      operation = pa_context_set_sink_input_mute(context_.get(), index, mute, done, write);
      break;
    case ObjectKind::kSource:
      operation = pa_context_set_source_mute_by_index(context_.get(), index, mute, done, write);
      break;
  }
  if (!Track(operation, {kind, index}, false)) return false;
  it->second.muted = muted;
  return true;
}

// Counts a write in flight once its request is on its way; a request that could not be made
// is forgotten again (its pending record is the last one added).
bool PulseConnection::Track(pa_operation* operation, ObjectKey key, bool volume) {
  if (!Release(operation)) {
    pendingWrites_.pop_back();
    return false;
  }
  WritesInFlight& writes = inFlight_[key];
  ++(volume ? writes.volume : writes.mute);
  lastWriteUs_[key] = pa_rtclock_now();
  return true;
}

void PulseConnection::OnWriteDone(PendingWrite* write) {
  const ObjectKey key = write->key;
  const bool volume = write->volume;
  pendingWrites_.remove_if([write](const PendingWrite& pending) { return &pending == write; });
  auto writes = inFlight_.find(key);
  if (writes == inFlight_.end()) return;
  int& count = volume ? writes->second.volume : writes->second.mute;
  if (count > 0) --count;
  if (writes->second.volume == 0 && writes->second.mute == 0) {
    const bool heldBack = writes->second.heldBack;
    inFlight_.erase(writes);
    if (heldBack) RequestObject(key);  // what the server holds now, after all
  }
}

}  // namespace quenbrel::platform::pulse

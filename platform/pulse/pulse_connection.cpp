#include "platform/pulse/pulse_connection.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <string>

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

// The channel layout and volumes of an object; a volume whose channel count disagrees with
// the map (which the server does not send) leaves the object without channels.
void SetChannels(ServerObject& object, const pa_channel_map& map, const pa_cvolume& volume) {
  object.sides.clear();
  object.volumes.clear();
  if (map.channels != volume.channels) return;
  for (unsigned i = 0; i < map.channels; ++i) {
    object.sides.push_back(SideOf(map.map[i]));
    object.volumes.push_back(volume.values[i]);
  }
}

std::string TextOr(const char* text, const char* fallback) {
  if (text != nullptr && *text != '\0') return text;
  return fallback != nullptr ? fallback : "";
}

pa_subscription_mask_t SubscriptionMask() {
  return static_cast<pa_subscription_mask_t>(
      PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE |
      PA_SUBSCRIPTION_MASK_SERVER);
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

void PulseConnection::MainloopDeleter::operator()(pa_threaded_mainloop* mainloop) const {
  pa_threaded_mainloop_free(mainloop);
}

void PulseConnection::ContextDeleter::operator()(pa_context* context) const {
  pa_context_unref(context);
}

PulseConnection::Lock::Lock(PulseConnection& connection) : mainloop_(connection.mainloop_.get()) {
  pa_threaded_mainloop_lock(mainloop_);
}

PulseConnection::Lock::~Lock() { pa_threaded_mainloop_unlock(mainloop_); }

PulseConnection::PulseConnection(ConnectionListener* listener) : listener_(listener) {}

std::unique_ptr<PulseConnection> PulseConnection::Open(const ConnectionOptions& options,
                                                       ConnectionListener* listener,
                                                       std::string* error) {
  std::unique_ptr<PulseConnection> connection(new PulseConnection(listener));
  if (!connection->Start(options, error)) return nullptr;
  return connection;
}

std::string PulseConnection::FailureText() const {
  if (!context_) return "the client library could not be set up";
  return pa_strerror(pa_context_errno(context_.get()));
}

bool PulseConnection::Start(const ConnectionOptions& options, std::string* error) {
  mainloop_.reset(pa_threaded_mainloop_new());
  if (!mainloop_) {
    *error = "the client library's main loop could not be made";
    return false;
  }
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_.get());
  context_.reset(pa_context_new(api, options.clientName.c_str()));
  if (!context_) {
    *error = FailureText();
    return false;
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
  if (pa_context_connect(context_.get(), options.server.empty() ? nullptr : options.server.c_str(),
                         PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    *error = FailureText();
    return false;
  }
  if (pa_threaded_mainloop_start(mainloop_.get()) < 0) {
    *error = "the client library's thread could not be started";
    return false;
  }

  Lock lock(*this);
  const auto timeoutUs = static_cast<pa_usec_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(options.timeout).count());
  pa_time_event* deadline = pa_context_rttime_new(
      context_.get(), pa_rtclock_now() + timeoutUs,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        Self(self)->timedOut_ = true;
        pa_threaded_mainloop_signal(Self(self)->mainloop_.get(), 0);
      },
      this);
  if (deadline == nullptr) {
    *error = FailureText();
    return false;
  }
  while (!ready_ && !failed_ && !timedOut_) pa_threaded_mainloop_wait(mainloop_.get());
  api->time_free(deadline);
  if (ready_ && !failed_) return true;
  *error = failed_ ? FailureText()
                   : "no answer within " + std::to_string(options.timeout.count()) + " ms";
  return false;
}

PulseConnection::~PulseConnection() {
  // The thread ends first, so no callback runs while the rest is taken down.
  if (mainloop_) pa_threaded_mainloop_stop(mainloop_.get());
  if (context_) {
    pa_context_set_state_callback(context_.get(), nullptr, nullptr);
    pa_context_set_subscribe_callback(context_.get(), nullptr, nullptr);
    pa_context_disconnect(context_.get());
  }
  context_.reset();
  mainloop_.reset();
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
      failed_ = true;
      pa_threaded_mainloop_signal(mainloop_.get(), 0);
      break;
    default:
      break;
  }
}

void PulseConnection::OnInitialListDone() {
  if (initialRequestsLeft_ > 0 && --initialRequestsLeft_ == 0) {
    ready_ = true;
    pa_threaded_mainloop_signal(mainloop_.get(), 0);
  }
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
  model_.serverName = TextOr(info->server_name, "");
  model_.serverVersion = TextOr(info->server_version, "");
  model_.defaultSinkName = TextOr(info->default_sink_name, "");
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
  } else {
    RequestObject(key);
  }
}

void PulseConnection::RequestObject(ObjectKey key) {
  pa_operation* operation = nullptr;
  switch (key.kind) {
    case ObjectKind::kSink:
      operation = pa_context_get_sink_info_by_index(
          context_.get(), key.index,
          [](pa_context*, const pa_sink_info* info, int eol, void* self) {
            Self(self)->OnSinkInfo(info, eol);
          },
          this);
      break;
    case ObjectKind::kSinkInput:
      operation = pa_context_get_sink_input_info(
          context_.get(), key.index,
          [](pa_context*, const pa_sink_input_info* info, int eol, void* self) {
            Self(self)->OnSinkInputInfo(info, eol);
          },
          this);
      break;
    case ObjectKind::kSource:
      operation = pa_context_get_source_info_by_index(
          context_.get(), key.index,
          [](pa_context*, const pa_source_info* info, int eol, void* self) {
            Self(self)->OnSourceInfo(info, eol);
          },
          this);
      break;
  }
  Release(operation);
}

void PulseConnection::OnSinkInfo(const pa_sink_info* info, int eol) {
  if (eol != 0 || info == nullptr) return;
  ServerObject object;
  object.kind = ObjectKind::kSink;
  object.index = info->index;
  object.name = TextOr(info->name, "");
  object.label = TextOr(info->description, info->name);
  SetChannels(object, info->channel_map, info->volume);
  object.muted = info->mute != 0;
  Apply(std::move(object));
}

void PulseConnection::OnSinkInputInfo(const pa_sink_input_info* info, int eol) {
  if (eol != 0 || info == nullptr) return;
  ServerObject object;
  object.kind = ObjectKind::kSinkInput;
  object.index = info->index;
  object.name = TextOr(info->name, "");
  object.label = TextOr(pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_NAME), info->name);
  SetChannels(object, info->channel_map, info->volume);
  object.muted = info->mute != 0;
  object.hasVolume = info->has_volume != 0;
  object.volumeWritable = info->volume_writable != 0;
  object.sink = info->sink;
  Apply(std::move(object));
}

void PulseConnection::OnSourceInfo(const pa_source_info* info, int eol) {
  if (eol != 0 || info == nullptr) return;
  ServerObject object;
  object.kind = ObjectKind::kSource;
  object.index = info->index;
  object.name = TextOr(info->name, "");
  object.label = TextOr(info->description, info->name);
  SetChannels(object, info->channel_map, info->volume);
  object.muted = info->mute != 0;
  object.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
  Apply(std::move(object));
}

void PulseConnection::Apply(ServerObject fresh) {
  auto& objects = model_.Objects(fresh.kind);
  auto it = objects.find(fresh.index);
  if (it == objects.end()) {
    const ServerObject& added = objects.emplace(fresh.index, std::move(fresh)).first->second;
    if (ready_) listener_->ObjectAdded(added);
    return;
  }
  ServerObject& known = it->second;
  // While our own writes are in flight the server's answers may predate them: keep what we
  // sent until the last one is answered and the object is read again.
  auto writes = inFlight_.find({fresh.kind, fresh.index});
  if (writes != inFlight_.end()) {
    if (writes->second.volume > 0 && fresh.volumes.size() == known.volumes.size()) {
      fresh.volumes = known.volumes;
    }
    if (writes->second.mute > 0) fresh.muted = known.muted;
  }
  const bool volumeChanged = fresh.volumes != known.volumes || fresh.sides != known.sides;
  const bool muteChanged = fresh.muted != known.muted;
  known = std::move(fresh);
  if (volumeChanged || muteChanged) listener_->ControlsChanged(known, volumeChanged, muteChanged);
}

void PulseConnection::Remove(ObjectKey key) {
  auto& objects = model_.Objects(key.kind);
  auto it = objects.find(key.index);
  if (it == objects.end()) return;
  listener_->ObjectRemoved(it->second);
  objects.erase(it);
}

bool PulseConnection::SetVolume(const Lock&, ObjectKind kind, std::uint32_t index,
                                std::span<const std::uint32_t> volumes) {
  if (!ready_ || failed_) return false;
  auto& objects = model_.Objects(kind);
  auto it = objects.find(index);
  if (it == objects.end()) return false;
  ServerObject& object = it->second;
  if (!object.hasVolume || !object.volumeWritable || volumes.empty() ||
      volumes.size() != object.volumes.size() || volumes.size() > PA_CHANNELS_MAX) {
    return false;
  }
  pa_cvolume volume{};
  volume.channels = static_cast<std::uint8_t>(volumes.size());
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    volume.values[i] = std::min<std::uint32_t>(volumes[i], PA_VOLUME_MAX);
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
  object.volumes.assign(volume.values, volume.values + volume.channels);
  return true;
}

bool PulseConnection::SetMute(const Lock&, ObjectKind kind, std::uint32_t index, bool muted) {
  if (!ready_ || failed_) return false;
  auto& objects = model_.Objects(kind);
  auto it = objects.find(index);
  if (it == objects.end()) return false;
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
    inFlight_.erase(writes);
    RequestObject(key);  // whatever the server made of our writes, and anything since
  }
}

}  // namespace quenbrel::platform::pulse

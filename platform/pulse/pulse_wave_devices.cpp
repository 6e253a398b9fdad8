#include "platform/pulse/pulse_wave_devices.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace quenbrel::platform::pulse {
namespace {

// Handles carry a distinctive high part, so that one is not taken for another kind of handle.
constexpr std::uintptr_t kHandleBase = 0x5A7E0000;
// The playback stream's buffer and the record stream's fragments.
constexpr pa_usec_t kPlaybackBufferUs = 100000;
// As long as the stream's buffer: what a sink takes back when the stream leaves is silence.
constexpr pa_usec_t kTailSilenceUs = kPlaybackBufferUs;
constexpr pa_usec_t kRecordFragmentUs = 50000;

class ScopedLock {
 public:
  explicit ScopedLock(pa_threaded_mainloop* mainloop) : mainloop_(mainloop) {
    pa_threaded_mainloop_lock(mainloop_);
  }
  ~ScopedLock() { pa_threaded_mainloop_unlock(mainloop_); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  pa_threaded_mainloop* mainloop_;
};

void Drop(pa_operation* operation) {
  if (operation != nullptr) pa_operation_unref(operation);
}

// The library's record of a stream's sample format.
using StreamFormat = pa_sample_spec;

// The PCM formats a stream takes: 8-bit unsigned or 16-bit signed little-endian, one or two
// channels, at a rate the server takes, with the record's sizes agreeing with each other.
bool StreamFormatOf(const WAVEFORMATEX& format, StreamFormat& stream) {
  if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (format.nChannels != 1 && format.nChannels != 2) return false;
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
  const unsigned align = format.nChannels * format.wBitsPerSample / 8u;
  if (format.nBlockAlign != align) return false;
  if (format.nSamplesPerSec == 0 || format.nSamplesPerSec > PA_RATE_MAX) return false;
  stream.format = format.wBitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  stream.channels = static_cast<std::uint8_t>(format.nChannels);
  stream.rate = format.nSamplesPerSec;
  return true;
}

// The bytes of whole frames that a stream plays or records in `duration`.
std::size_t BytesFor(pa_usec_t duration, std::uint32_t rate, std::size_t frameBytes) {
  return static_cast<std::size_t>(duration * rate / PA_USEC_PER_SEC) * frameBytes;
}

}  // namespace

struct PulseWaveDevices::Device {
  PulseWaveDevices* owner = nullptr;
  bool input = false;
  std::uintptr_t handle = 0;
  HWND callback = nullptr;
  pa_stream* stream = nullptr;
  std::size_t frameBytes = 1;
  std::uint32_t rate = 1;
  std::uint8_t silence = 0;  // a sample of silence: 128 for 8-bit, 0 for 16-bit
  std::deque<WAVEHDR*> queue;
  std::size_t offset = 0;  // bytes of the first queued header written or filled so far
  bool started = false;    // input: recording has begun
  bool wrote = false;      // output: something was written since the last reset
  bool failed = false;     // the stream failed: headers come back at once
  bool closing = false;

  void Post(UINT message, LPARAM lParam = 0) const {
    if (callback != nullptr) PostMessageA(callback, message, static_cast<WPARAM>(handle), lParam);
  }
};

PulseWaveDevices::PulseWaveDevices(WaveDeviceOptions options) : options_(std::move(options)) {}

PulseWaveDevices::~PulseWaveDevices() {
  if (mainloop_ == nullptr) return;
  // The thread ends first, so no callback runs while the streams and the context go.
  pa_threaded_mainloop_stop(mainloop_);
  for (auto& [handle, device] : open_) Release(*device);
  for (auto& [raw, device] : closing_) Release(*device);
  open_.clear();
  closing_.clear();
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  pa_threaded_mainloop_free(mainloop_);
}

void PulseWaveDevices::Release(Device& device) {
  if (device.stream == nullptr) return;
  pa_stream_set_state_callback(device.stream, nullptr, nullptr);
  pa_stream_set_write_callback(device.stream, nullptr, nullptr);
  pa_stream_set_read_callback(device.stream, nullptr, nullptr);
  pa_stream_disconnect(device.stream);
  pa_stream_unref(device.stream);
  device.stream = nullptr;
}

// Waits on the main loop until `done` holds or the timeout has passed.
bool PulseWaveDevices::WaitFor(const std::function<bool()>& done) {
  struct Deadline {
    pa_threaded_mainloop* mainloop;
    bool passed = false;
  } deadline{mainloop_};
  const auto timeoutUs = static_cast<pa_usec_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(options_.timeout).count());
  pa_time_event* timer = pa_context_rttime_new(
      context_, pa_rtclock_now() + timeoutUs,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
        auto* d = static_cast<Deadline*>(data);
        d->passed = true;
        pa_threaded_mainloop_signal(d->mainloop, 0);
      },
      &deadline);
  if (timer == nullptr) return done();
  while (!done() && !deadline.passed) pa_threaded_mainloop_wait(mainloop_);
  pa_threaded_mainloop_get_api(mainloop_)->time_free(timer);
  return done();
}

bool PulseWaveDevices::Connect() {
  if (context_ != nullptr) {
    pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) return true;
    if (PA_CONTEXT_IS_GOOD(state)) return false;  // still connecting after a timeout
    // Failed or ended: a fresh context for this attempt.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), options_.clientName.c_str());
  if (context_ == nullptr) return false;
  pa_context_set_state_callback(
      context_,
      [](pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseWaveDevices*>(self)->mainloop_, 0);
      },
      this);
  if (pa_context_connect(context_, options_.server.empty() ? nullptr : options_.server.c_str(),
                         PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return false;
  }
  return WaitFor([this] {
           pa_context_state_t state = pa_context_get_state(context_);
           return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
         }) &&
         pa_context_get_state(context_) == PA_CONTEXT_READY;
}

MMRESULT PulseWaveDevices::Open(bool input, std::uintptr_t* handle,
                                const std::optional<std::string>& deviceName,
                                const WAVEFORMATEX* format, DWORD_PTR callback, DWORD flags) {
  if (handle == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  if (flags != CALLBACK_NULL && flags != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
  StreamFormat streamFormat{};
  if (!StreamFormatOf(*format, streamFormat)) return WAVERR_BADFORMAT;

  if (mainloop_ == nullptr) {
    mainloop_ = pa_threaded_mainloop_new();
    if (mainloop_ == nullptr) return MMSYSERR_NOMEM;
    if (pa_threaded_mainloop_start(mainloop_) < 0) {
      pa_threaded_mainloop_free(mainloop_);
      mainloop_ = nullptr;
      return MMSYSERR_ERROR;
    }
  }
  ScopedLock lock(mainloop_);
  if (!Connect()) return MMSYSERR_NODRIVER;

  auto device = std::make_unique<Device>();
  device->owner = this;
  device->input = input;
  device->handle = kHandleBase + nextHandle_++;
  device->callback = flags == CALLBACK_WINDOW ? reinterpret_cast<HWND>(callback) : nullptr;
  device->frameBytes = format->nBlockAlign;
  device->rate = format->nSamplesPerSec;
  device->silence = format->wBitsPerSample == 8 ? 128 : 0;
  device->stream = pa_stream_new(context_, input ? "quenbrel recorder" : "quenbrel player",
                                 &streamFormat, nullptr);
  if (device->stream == nullptr) return MMSYSERR_NOMEM;
  Device* raw = device.get();
  pa_stream_set_state_callback(
      raw->stream,
      [](pa_stream*, void* d) {
        auto* dev = static_cast<Device*>(d);
        dev->owner->OnStreamState(*dev);
      },
      raw);
  const char* name = deviceName ? deviceName->c_str() : nullptr;
  int connected = -1;
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  if (input) {
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.fragsize =
        static_cast<std::uint32_t>(BytesFor(kRecordFragmentUs, raw->rate, raw->frameBytes));
    pa_stream_set_read_callback(
        raw->stream,
        [](pa_stream*, std::size_t, void* d) {
          auto* dev = static_cast<Device*>(d);
          dev->owner->Read(*dev);
        },
        raw);
    connected = pa_stream_connect_record(
        raw->stream, name, &attr,
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY));
  } else {
    attr.tlength =
        static_cast<std::uint32_t>(BytesFor(kPlaybackBufferUs, raw->rate, raw->frameBytes));
    attr.fragsize = static_cast<std::uint32_t>(-1);
    pa_stream_set_write_callback(
        raw->stream,
        [](pa_stream*, std::size_t bytes, void* d) {
          auto* dev = static_cast<Device*>(d);
          dev->owner->Write(*dev, bytes);
        },
        raw);
    connected = pa_stream_connect_playback(raw->stream, name, &attr, PA_STREAM_ADJUST_LATENCY,
                                           nullptr, nullptr);
  }
  const bool ready = connected == 0 && WaitFor([raw] {
                       pa_stream_state_t state = pa_stream_get_state(raw->stream);
                       return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                     }) &&
                     pa_stream_get_state(raw->stream) == PA_STREAM_READY;
  if (!ready) {
    // A name the server does not know fails the connection; so does a lost server.
    const bool noSuchEntity = pa_context_errno(context_) == PA_ERR_NOENTITY;
    Release(*raw);
    return noSuchEntity ? MMSYSERR_BADDEVICEID : MMSYSERR_NODRIVER;
  }
  *handle = raw->handle;
  raw->Post(input ? MM_WIM_OPEN : MM_WOM_OPEN);
  open_[raw->handle] = std::move(device);
  return MMSYSERR_NOERROR;
}

PulseWaveDevices::Device* PulseWaveDevices::Find(bool input, std::uintptr_t handle) {
  auto found = open_.find(handle);
  return found == open_.end() || found->second->input != input ? nullptr : found->second.get();
}

MMRESULT PulseWaveDevices::Prepare(bool input, std::uintptr_t handle, WAVEHDR* header,
                                   UINT headerSize) {
  if (mainloop_ == nullptr) return MMSYSERR_INVALHANDLE;
  ScopedLock lock(mainloop_);
  if (Find(input, handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveDevices::Unprepare(bool input, std::uintptr_t handle, WAVEHDR* header,
                                     UINT headerSize) {
  if (mainloop_ == nullptr) return MMSYSERR_INVALHANDLE;
  ScopedLock lock(mainloop_);
  if (Find(input, handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveDevices::Queue(bool input, std::uintptr_t handle, WAVEHDR* header,
                                 UINT headerSize) {
  if (mainloop_ == nullptr) return MMSYSERR_INVALHANDLE;
  ScopedLock lock(mainloop_);
  Device* device = Find(input, handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR) || header->lpData == nullptr) {
    return MMSYSERR_INVALPARAM;
  }
  if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  // A lost stream takes no more blocks: the caller learns of the failure here, instead of
  // getting each block straight back as if it had been played or recorded empty.
  if (device->failed) return MMSYSERR_NODRIVER;
  header->dwFlags = (header->dwFlags | WHDR_INQUEUE) & ~WHDR_DONE;
  if (input) header->dwBytesRecorded = 0;
  device->queue.push_back(header);
  if (!input) {
    // The server asks for data only when it has room; whatever room it has now is filled now.
    const std::size_t room = pa_stream_writable_size(device->stream);
    if (room != static_cast<std::size_t>(-1) && room > 0) Write(*device, room);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveDevices::Start(std::uintptr_t handle) {
  if (mainloop_ == nullptr) return MMSYSERR_INVALHANDLE;
  ScopedLock lock(mainloop_);
  Device* device = Find(true, handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (device->failed) return MMSYSERR_NODRIVER;
  if (device->started) return MMSYSERR_NOERROR;
  device->started = true;
  Drop(pa_stream_cork(device->stream, 0, nullptr, nullptr));
  return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveDevices::Reset(bool input, std::uintptr_t handle) {
  if (mainloop_ == nullptr) return MMSYSERR_INVALHANDLE;
  ScopedLock lock(mainloop_);
  Device* device = Find(input, handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (!device->failed) {
    if (input) {
      device->started = false;
      Drop(pa_stream_cork(device->stream, 1, nullptr, nullptr));
    } else {
      Drop(pa_stream_flush(device->stream, nullptr, nullptr));
      device->wrote = false;
    }
  }
  FinishAll(*device);
  return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveDevices::Close(bool input, std::uintptr_t handle) {
  if (mainloop_ == nullptr) return MMSYSERR_INVALHANDLE;
  ScopedLock lock(mainloop_);
  auto found = open_.find(handle);
  if (found == open_.end() || found->second->input != input) return MMSYSERR_INVALHANDLE;
  Device& device = *found->second;
  if (!device.queue.empty()) return WAVERR_STILLPLAYING;
  std::unique_ptr<Device> closed = std::move(found->second);
  open_.erase(found);
  if (input || device.failed || !device.wrote) {
    EndClose(closed.get());
    return MMSYSERR_NOERROR;
  }
  // What the server holds plays out first; the close is announced when it has.
  device.closing = true;
  Device* raw = closed.get();
  closing_[raw] = std::move(closed);
  // A sink renders ahead of what is heard and takes that back when a stream leaves: silence
  // after the last block keeps the sound's tail out of what is taken back.
  const std::vector<std::uint8_t> silence(BytesFor(kTailSilenceUs, raw->rate, raw->frameBytes),
                                          raw->silence);
  if (!silence.empty()) {
    pa_stream_write(raw->stream, silence.data(), silence.size(), nullptr, 0, PA_SEEK_RELATIVE);
  }
  Drop(pa_stream_trigger(raw->stream, nullptr, nullptr));
  pa_operation* drain = pa_stream_drain(
      raw->stream,
      [](pa_stream*, int, void* d) {
        auto* dev = static_cast<Device*>(d);
        dev->owner->EndClose(dev);
      },
      raw);
  if (drain == nullptr) {
    EndClose(raw);
  } else {
    pa_operation_unref(drain);
  }
  return MMSYSERR_NOERROR;
}

// The device is gone for good: its stream ends and the close is announced.
void PulseWaveDevices::EndClose(Device* device) {
  Release(*device);
  device->Post(device->input ? MM_WIM_CLOSE : MM_WOM_CLOSE);
  closing_.erase(device);  // deletes a device that was playing out; others belong to the caller
}

void PulseWaveDevices::OnStreamState(Device& device) {
  pa_threaded_mainloop_signal(mainloop_, 0);
  if (device.stream == nullptr || PA_STREAM_IS_GOOD(pa_stream_get_state(device.stream))) return;
  // The server went away or dropped the stream: every block comes back (a block partly
  // recorded with what it holds), and each one queued from now on is refused.
  device.failed = true;
  FinishAll(device);
  if (device.closing) EndClose(&device);
}

void PulseWaveDevices::Finish(Device& device, WAVEHDR* header) {
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  device.Post(device.input ? MM_WIM_DATA : MM_WOM_DONE, reinterpret_cast<LPARAM>(header));
}

void PulseWaveDevices::FinishAll(Device& device) {
  while (!device.queue.empty()) {
    WAVEHDR* header = device.queue.front();
    device.queue.pop_front();
    // A block partly recorded keeps what it holds; the ones after it hold nothing.
    if (device.input) header->dwBytesRecorded = static_cast<DWORD>(device.offset);
    device.offset = 0;
    Finish(device, header);
  }
  device.offset = 0;
}

void PulseWaveDevices::Write(Device& device, std::size_t bytes) {
  if (device.stream == nullptr || device.failed) return;
  while (bytes >= device.frameBytes && !device.queue.empty()) {
    WAVEHDR* header = device.queue.front();
    const std::size_t left =
        header->dwBufferLength - std::min<std::size_t>(device.offset, header->dwBufferLength);
    std::size_t n = std::min(left, bytes);
    n -= n % device.frameBytes;  // the server takes whole frames; a partial last one is left out
    if (n > 0) {
      if (pa_stream_write(device.stream, header->lpData + device.offset, n, nullptr, 0,
                          PA_SEEK_RELATIVE) < 0) {
        return;  // the stream is failing; its state callback gives the blocks back
      }
      device.wrote = true;
      device.offset += n;
      bytes -= n;
    }
    if (header->dwBufferLength - device.offset < device.frameBytes) {
      device.queue.pop_front();
      device.offset = 0;
      Finish(device, header);
    }
  }
}

void PulseWaveDevices::Read(Device& device) {
  if (device.stream == nullptr) return;
  const void* data = nullptr;
  std::size_t bytes = 0;
  while (pa_stream_readable_size(device.stream) > 0 &&
         pa_stream_peek(device.stream, &data, &bytes) == 0 && (data != nullptr || bytes > 0)) {
    std::size_t used = 0;
    // Before the start, and with no buffer queued, what the source gives is not kept.
    while (device.started && used < bytes && !device.queue.empty()) {
      WAVEHDR* header = device.queue.front();
      const std::size_t n =
          std::min<std::size_t>(bytes - used, header->dwBufferLength - device.offset);
      if (data != nullptr) {
        std::memcpy(header->lpData + device.offset, static_cast<const char*>(data) + used, n);
      } else {
        std::memset(header->lpData + device.offset, device.silence, n);  // a hole in the stream
      }
      device.offset += n;
      used += n;
      if (device.offset == header->dwBufferLength) {
        header->dwBytesRecorded = header->dwBufferLength;
        device.queue.pop_front();
        device.offset = 0;
        Finish(device, header);
      }
    }
    pa_stream_drop(device.stream);
  }
}

MMRESULT PulseWaveDevices::ErrorText(MMRESULT error, char* text, UINT textSize) {
  if (text == nullptr || textSize == 0) return MMSYSERR_INVALPARAM;
  const char* description = nullptr;
  switch (error) {
    case MMSYSERR_NOERROR:
      description = "no error";
      break;
    case MMSYSERR_ERROR:
      description = "the sound server reported an error";
      break;
    case MMSYSERR_BADDEVICEID:
      description = "there is no such device";
      break;
    case MMSYSERR_NOTENABLED:
      description = "the device is not enabled";
      break;
    case MMSYSERR_ALLOCATED:
      description = "the device is in use";
      break;
    case MMSYSERR_INVALHANDLE:
      description = "the device handle is not open";
      break;
    case MMSYSERR_NODRIVER:
      description = "no sound server answered, or it went away";
      break;
    case MMSYSERR_NOMEM:
      description = "out of memory";
      break;
    case MMSYSERR_NOTSUPPORTED:
      description = "the device cannot do that";
      break;
    case MMSYSERR_INVALFLAG:
      description = "a flag is not valid";
      break;
    case MMSYSERR_INVALPARAM:
      description = "an argument is not valid";
      break;
    case WAVERR_BADFORMAT:
      description = "the sound format is not supported";
      break;
    case WAVERR_STILLPLAYING:
      description = "blocks are still queued on the device";
      break;
    case WAVERR_UNPREPARED:
      description = "the block was not prepared";
      break;
    default:
      break;
  }
  if (description == nullptr) {
    text[0] = '\0';
    return MMSYSERR_BADERRNUM;
  }
  const std::size_t length = std::min<std::size_t>(std::strlen(description), textSize - 1u);
  std::memcpy(text, description, length);
  text[length] = '\0';
  return MMSYSERR_NOERROR;
}

}  // namespace quenbrel::platform::pulse

#include "audio/player.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "audio/audio.h"
#include "audio/wave_error_text.h"
#include "audio/wave_file.h"
#include "audio/wave_format.h"
#include "framework/limits.h"
#include "framework/message_loop.h"

namespace quenbrel {
namespace {

TChannels ChannelsOf(const WAVEFORMATEX& format) {
  return format.nChannels == 2 ? TChannels::Stereo : TChannels::Mono;
}

TBPS BitsOf(const WAVEFORMATEX& format) {
  return format.wBitsPerSample == 16 ? TBPS::_16 : TBPS::_8;
}

}  // namespace

bool TPlayer::StartFile(const std::string& path, std::uint16_t loopCount) {
  if (DeviceActive) {
    Owner->ErrorText = "Player already open";
    return false;
  }
  std::string error;
  std::unique_ptr<TStream> file = TFileStream::Open(path, TFileStream::Mode::kRead, &error);
  if (!file) {
    Owner->ErrorText = "Error opening the file to play: " + error;
    return false;
  }
  const auto fileSize = static_cast<std::uint64_t>(file->Size());
  std::vector<std::uint8_t> head(
      static_cast<std::size_t>(std::min(fileSize, limits::kMaxWaveHeaderBytes)));
  if (file->Read(head.data(), static_cast<std::int64_t>(head.size())) !=
      static_cast<std::int64_t>(head.size())) {
    Owner->ErrorText = "Error reading the file to play: " + file->ErrorText();
    return false;
  }
  const WaveFileLayout layout = ReadWaveHeader(head, fileSize);
  if (!layout.ok) {
    Owner->ErrorText = "Cannot play " + path + ": " + layout.errorText;
    return false;
  }
  // ReadPosition is a signed 32-bit position.
  if (layout.dataBytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    Owner->ErrorText = "Cannot play " + path + ": its data is longer than 2 GiB";
    return false;
  }

  // The file's format goes in through the setters (which rebuild the buffers) before the open.
  SavedChannels = Channels();
  SavedBitsPerSample = BitsPerSample();
  SavedSampleRate = SampleRate();
  RestoreFormat = true;
  SetChannels(ChannelsOf(layout.format));
  SetBitsPerSample(BitsOf(layout.format));
  SetSampleRate(static_cast<std::uint16_t>(layout.format.nSamplesPerSec));

  // The player's stream is the data chunk alone: a rewind for LoopCount starts at the first
  // sample, and nothing of the header is ever played.
  return Start(std::make_unique<TStreamSection>(std::move(file),
                                                static_cast<std::int64_t>(layout.dataOffset),
                                                static_cast<std::int64_t>(layout.dataBytes)),
               loopCount);
}

bool TPlayer::Start(std::unique_ptr<TStream> stream, std::uint16_t loopCount) {
  if (DeviceActive) {
    Owner->ErrorText = "Player already open";
    return false;
  }
  if (!stream) {
    Owner->ErrorText = "Nothing to play";
    RestoreSavedFormat();
    return false;
  }
  PlayStream = std::move(stream);
  if (!OpenDevice()) {
    PlayStream.reset();
    RestoreSavedFormat();
    return false;
  }
  ReadPosition = 0;
  LoopCount = loopCount;
  SubmitIndex = 0;
  DoneIndex = 0;
  QueuedCount = 0;
  CloseRequested = false;
  closePosted_ = false;
  droppedBlocks_ = 0;
  DeviceActive = true;
  for (int i = 0; i < kMaxQueued && PlayStream && DeviceActive; ++i) FeedNextBlock();
  if (QueuedCount == 0 && droppedBlocks_ > 0) {
    // Nothing could be queued: no completion will ever come, so the device closes here.
    const std::string reason = "Error writing to the output device:" + Owner->ErrorText;
    if (ReleaseDevice()) Owner->ErrorText = reason;
    return false;
  }
  return true;
}

bool TPlayer::OpenDevice() {
  bool buffers = WaveFormat && BufferLength > 0;
  for (const auto& header : Headers) buffers = buffers && header;
  if (!buffers) {
    Owner->ErrorText = "Player has no buffers for its format";
    return false;
  }
  MMRESULT r =
      waveOutOpen(&DeviceHandle, static_cast<UINT>(Owner->AudioDeviceID()), WaveFormat.get(),
                  reinterpret_cast<DWORD_PTR>(Owner->NotifyWindow), 0, CALLBACK_WINDOW);
  if (r != MMSYSERR_NOERROR) {
    SetWaveOutError(r, "Error opening output device:");
    return false;
  }
  for (std::size_t i = 0; i < Headers.size(); ++i) {
    WAVEHDR& header = *Headers[i];
    ResetWaveHeader(header, BufferLength);
    r = waveOutPrepareHeader(DeviceHandle, &header, sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
      for (std::size_t j = 0; j < i; ++j) {
        waveOutUnprepareHeader(DeviceHandle, Headers[j].get(), sizeof(WAVEHDR));
      }
      waveOutClose(DeviceHandle);
      SetWaveOutError(r, "Error preparing output header:");
      return false;
    }
  }
  return true;
}

void TPlayer::RestoreSavedFormat() {
  if (!RestoreFormat) return;
  SetChannels(SavedChannels);
  SetSampleRate(SavedSampleRate);
  SetBitsPerSample(SavedBitsPerSample);
  RestoreFormat = false;
}

void TPlayer::Stop() {
  if (!DeviceActive) {
    Owner->ErrorText = "Player already closed";
    return;
  }
  if (PlayStream) {
    PlayStream.reset();
    SubmitIndex = DoneIndex;  // the ring reads as drained
    Owner->ErrorText.clear();
  }
  if (!CloseRequested) {
    if (waveOutReset(DeviceHandle) != MMSYSERR_NOERROR) {
      Owner->ErrorText = "Error in waveOutReset";
      return;
    }
    // With nothing queued the reset returns no block, and no completion would ask for the
    // close.
    if (QueuedCount <= 0) PostCloseRequest();
  } else if (!closePosted_) {
    PostCloseRequest();  // the close was tried and failed: once more
  }
  WaitForClose();
}

void TPlayer::WaitForClose() {
  MessageLoop* loop = CurrentMessageLoop();
  if (loop == nullptr) return;
  platform::Windowing& windowing = loop->Windowing();
  const std::weak_ptr<const int> alive = Owner->Lifetime();
  TAudio& owner = *Owner;
  const HWND own[] = {owner.NotifyWindow, FeedWindow, CloseWindow, owner.Recorder().RecorderWindow,
                      owner.Mixer().MixerWindow};
  std::vector<platform::Message> held;
  // After a quit only what is queued already is looked at: the program is ending.
  bool quitting = false;
  while (DeviceActive || DeviceOpen) {
    if (DeviceActive && CloseRequested && !closePosted_) break;  // the close failed
    platform::Message message;
    if (!quitting) {
      message = windowing.Next();
    } else if (!windowing.Peek(message)) {
      break;
    }
    if (message.message == WM_QUIT) {
      held.push_back(message);
      quitting = true;
      continue;
    }
    if (std::find(std::begin(own), std::end(own), message.window) == std::end(own)) {
      held.push_back(message);
      continue;
    }
    loop->Dispatch(message);
    if (alive.expired()) break;  // a handler freed the component: nothing of it is left
  }
  for (const platform::Message& message : held) windowing.Post(message);
}

void TPlayer::PostCloseRequest() {
  CloseRequested = true;
  closePosted_ = true;
  PostMessageA(CloseWindow, MM_WOM_CLOSE, 0, 0);
}

void TPlayer::RequestCloseIfDrained() {
  if (DeviceActive && !PlayStream && QueuedCount <= 0 && !CloseRequested) PostCloseRequest();
}

void TPlayer::CloseDevice() {
  if (!DeviceActive) {
    Owner->ErrorText = "Player already closed";
    return;
  }
  if (!ReleaseDevice()) return;
  if (TNotifyPlayedEvent handler = Owner->OnPlayed) handler(this);
}

bool TPlayer::ReleaseDevice() {
  for (auto& header : Headers) {
    MMRESULT r = waveOutUnprepareHeader(DeviceHandle, header.get(), sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
      SetWaveOutError(r, "Error unpreparing header for playing: ");
      return false;
    }
  }
  MMRESULT r = waveOutClose(DeviceHandle);
  if (r != MMSYSERR_NOERROR) {
    SetWaveOutError(r, "Error closing output device: ");
    return false;
  }
  DeviceActive = false;
  PlayStream.reset();  // what was left of it belonged to this play
  RestoreSavedFormat();
  return true;
}

std::int32_t TPlayer::FeedNextBlock() {
  if (!PlayStream) return 0;
  CloseRequested = false;

  const auto slot = static_cast<std::size_t>(SubmitIndex);
  TStream& stream = *PlayStream;
  const std::int64_t remembered = stream.Position();
  std::int64_t n = stream.Seek(ReadPosition) ? stream.Read(Buffers[slot].get(), BufferLength) : 0;
  if (n == 0 && LoopCount > 0) {
    --LoopCount;
    n = stream.Seek(0) ? stream.Read(Buffers[slot].get(), BufferLength) : 0;
  }
  ReadPosition = static_cast<std::int32_t>(stream.Position());
  stream.Seek(remembered);

  if (n <= 0) {
    PlayStream.reset();
    // The blocks already queued play out; with none left the device closes now.
    RequestCloseIfDrained();
    return static_cast<std::int32_t>(n);
  }
  WAVEHDR& header = *Headers[slot];
  header.dwBufferLength = static_cast<DWORD>(n);
  header.dwFlags = 0;
  header.dwLoops = 0;
  MMRESULT r = waveOutPrepareHeader(DeviceHandle, &header, sizeof(WAVEHDR));
  if (r == MMSYSERR_NOERROR) r = waveOutWrite(DeviceHandle, &header, sizeof(WAVEHDR));
  if (r != MMSYSERR_NOERROR) {
    DropBlock(r);
    return static_cast<std::int32_t>(n);
  }
  SubmitIndex = (SubmitIndex + 1) % kSlots;
  ++QueuedCount;
  return static_cast<std::int32_t>(n);
}

void TPlayer::DropBlock(MMRESULT result) {
  SetWaveOutError(result, "");
  ++droppedBlocks_;
  // The close itself is asked for by whoever fed: Start, or the feed request's handler.
  if (QueuedCount <= 0) PlayStream.reset();
}

void TPlayer::SetWaveOutError(MMRESULT Code, const std::string& Prefix) {
  Owner->ErrorText = WaveErrorMessage(
      Prefix, [Code](char* text, UINT size) { waveOutGetErrorTextA(Code, text, size); });
}

void TPlayer::PlaybackCompletion() {
  if (!DeviceOpen) return;
  if (SubmitIndex != DoneIndex) {
    // The block counts as finished before the handler runs: a handler that stops the player
    // (or frees the component, which stops it) must not wait for it again.
    DoneIndex = (DoneIndex + 1) % kSlots;
    --QueuedCount;
    if (TNotifyBufferPlayedEvent handler = Owner->OnBufferPlayed) {
      const std::weak_ptr<const int> alive = Owner->Lifetime();
      handler(Owner);
      if (alive.expired()) return;  // the handler freed the component
    }
    PostMessageA(FeedWindow, MM_WOM_DONE, 0, 0);
    RequestCloseIfDrained();
  } else if (!CloseRequested) {
    PostCloseRequest();
  }
}

LRESULT TPlayer::FeedWndProc(UINT message, WPARAM, LPARAM) {
  if (message == MM_WOM_DONE && DeviceActive) {
    FeedNextBlock();
    RequestCloseIfDrained();  // a stream that could no longer be fed has ended
  }
  return 0;
}

LRESULT TPlayer::CloseWndProc(UINT message, WPARAM, LPARAM) {
  if (message == MM_WOM_CLOSE) {
    closePosted_ = false;
    CloseDevice();
  }
  return 0;
}

}  // namespace quenbrel

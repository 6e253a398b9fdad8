#include "audio/recorder.h"

#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "audio/wave_error_text.h"
#include "audio/wave_file.h"
#include "audio/wave_format.h"

namespace quenbrel {
namespace {

// The largest recording whose RIFF size still fits its 32-bit field.
constexpr std::int64_t kMaxRecordingBytes = 0xFFFFFFFFll;

bool WriteU32At(TStream& stream, std::int64_t position, std::uint32_t value) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value & 0xFFu), static_cast<std::uint8_t>((value >> 8) & 0xFFu),
      static_cast<std::uint8_t>((value >> 16) & 0xFFu), static_cast<std::uint8_t>(value >> 24)};
  return stream.Seek(position) && stream.Write(bytes, 4) == 4;
}

}  // namespace

void TRecorder::SetSplitChannels(bool value) {
  splitChannels_ = Channels() == TChannels::Stereo ? value : false;
}

bool TRecorder::StartFile(const std::string& path, bool triggered, TFileStream::Mode mode) {
  // The device first: a start that fails there has touched no file.
  if (!CanStart() || !StartDevice(triggered)) return false;
  std::string error;
  std::unique_ptr<TStream> file = TFileStream::Open(path, mode, &error);
  if (!file) {
    Stop();
    Owner->ErrorText = "Error creating the recording file: " + error;
    return false;
  }
  if (AttachRecordStream(std::move(file))) return true;
  std::remove(path.c_str());  // the file is this start's own, and nothing was recorded into it
  return false;
}

bool TRecorder::CanStart() {
  if (DeviceActive) {
    Owner->ErrorText = "Recorder already open";
    return false;
  }
  // Without buffers, or with buffers that hold no byte (16-bit stereo of 16384 frames),
  // nothing could ever be recorded.
  bool buffers = WaveFormat && BufferLength > 0;
  for (const auto& header : Headers) buffers = buffers && header;
  if (!buffers) Owner->ErrorText = "Recorder has no buffers for its format";
  return buffers;
}

bool TRecorder::Start(std::unique_ptr<TStream> stream, bool triggered) {
  if (!CanStart() || !StartDevice(triggered)) return false;
  return !stream || AttachRecordStream(std::move(stream));
}

bool TRecorder::StartDevice(bool triggered) {
  MMRESULT r =
      waveInOpen(&DeviceHandle, static_cast<UINT>(Owner->AudioDeviceID()), WaveFormat.get(),
                 reinterpret_cast<DWORD_PTR>(Owner->NotifyWindow), 0, CALLBACK_WINDOW);
  if (r != MMSYSERR_NOERROR) {
    SetWaveInError(r, "Error opening input device");
    return false;
  }
  for (int i = 0; i < kSlots; ++i) {
    WAVEHDR& header = *Headers[static_cast<std::size_t>(i)];
    ResetWaveHeader(header, BufferLength);
    r = waveInPrepareHeader(DeviceHandle, &header, sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
      AbandonOpenDevice(i);
      SetWaveInError(r, "Error preparing input header");
      return false;
    }
  }

  SubmitIndex = 0;
  DoneIndex = 0;
  Triggered = triggered;
  RecordStream.reset();
  RecordToStream = false;
  DeviceActive = true;
  // A failed hand-over stops the recorder itself and leaves its message.
  for (int i = 0; i < kSlots; ++i) {
    if (!AddNextBuffer()) return false;
  }
  r = waveInStart(DeviceHandle);
  if (r != MMSYSERR_NOERROR) {
    Stop();
    SetWaveInError(r, "Error starting input device");
    return false;
  }
  return true;
}

// Nothing recorded has been handled yet: the device's notifications wait in the queue until
// the caller returns to the message loop.
bool TRecorder::AttachRecordStream(std::unique_ptr<TStream> stream) {
  const auto header = MakeWaveHeader(*WaveFormat);
  if (!stream->Seek(0) || stream->Write(header.data(), static_cast<std::int64_t>(header.size())) !=
                              static_cast<std::int64_t>(header.size())) {
    Stop();
    Owner->ErrorText = "Error writing the recording file";
    return false;
  }
  RecordStream = std::move(stream);
  RecordToStream = true;
  return true;
}

void TRecorder::AbandonOpenDevice(int preparedSlots) {
  for (int i = 0; i < preparedSlots; ++i) {
    waveInUnprepareHeader(DeviceHandle, Headers[static_cast<std::size_t>(i)].get(),
                          sizeof(WAVEHDR));
  }
  waveInClose(DeviceHandle);
}

bool TRecorder::Stop() {
  DeviceOpen = false;  // from here on, completions are ignored
  bool ok = CloseDevice();
  if (RecordToStream) {
    // The reset has given every block back; what they hold was recorded and is kept.
    if (!KeepReturnedBlocks()) {
      Owner->ErrorText = "Error writing the recording file";
      ok = false;
    }
    if (!FinishRecordStream()) {
      Owner->ErrorText = "Error completing the recording file";
      ok = false;
    }
  }
  return ok;
}

bool TRecorder::KeepReturnedBlocks() {
  for (int i = 0; i < kSlots; ++i) {
    const auto slot = static_cast<std::size_t>(DoneIndex);
    if ((Headers[slot]->dwFlags & WHDR_DONE) == 0) break;
    const char* data = Buffers[slot].get();
    const std::uint16_t count = TakeReturnedBlock();
    if (Paused || count == 0 || !CheckTrigger(data, count)) continue;
    if (!WriteRecordedBlock(data, count)) return false;
  }
  return true;
}

std::uint16_t TRecorder::TakeReturnedBlock() {
  WAVEHDR& header = *Headers[static_cast<std::size_t>(DoneIndex)];
  header.dwFlags &= ~WHDR_DONE;
  DoneIndex = (DoneIndex + 1) % kSlots;
  return static_cast<std::uint16_t>(header.dwBytesRecorded & 0xFFFFu);
}

bool TRecorder::WriteRecordedBlock(const char* data, std::uint16_t count) {
  // A file cannot say more than 4 GiB in its RIFF size: the recording ends there.
  return RecordStream->Size() + count <= kMaxRecordingBytes &&
         RecordStream->Write(data, count) == count;
}

bool TRecorder::FinishRecordStream() {
  bool written = false;
  if (RecordStream) {
    const std::int64_t size = RecordStream->Size();
    // A stream shorter than its header (it could not even take that) gets no sizes.
    if (size >= static_cast<std::int64_t>(kWaveHeaderSize)) {
      written = WriteU32At(*RecordStream, kRiffSizeOffset, static_cast<std::uint32_t>(size - 8)) &&
                WriteU32At(*RecordStream, kDataSizeOffset, static_cast<std::uint32_t>(size - 44)) &&
                RecordStream->Flush();
    }
  }
  RecordStream.reset();
  RecordToStream = false;
  return written;
}

bool TRecorder::CloseDevice() {
  if (!DeviceActive) {
    Owner->ErrorText = "Recorder already closed";
    return true;
  }
  if (waveInReset(DeviceHandle) != MMSYSERR_NOERROR) {
    Owner->ErrorText = "Error in waveInReset";
    return false;
  }
  for (auto& header : Headers) {
    MMRESULT r = waveInUnprepareHeader(DeviceHandle, header.get(), sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
      SetWaveInError(r, "Error in waveInUnprepareHeader");
      return false;
    }
  }
  if (waveInClose(DeviceHandle) != MMSYSERR_NOERROR) {
    Owner->ErrorText = "Error closing input device";
    return false;
  }
  DeviceActive = false;
  return true;
}

bool TRecorder::AddNextBuffer() {
  MMRESULT r = waveInAddBuffer(DeviceHandle, Headers[static_cast<std::size_t>(SubmitIndex)].get(),
                               sizeof(WAVEHDR));
  if (r != MMSYSERR_NOERROR) {
    Stop();
    SetWaveInError(r, "Error adding input buffer");
    return false;
  }
  SubmitIndex = (SubmitIndex + 1) % kSlots;
  return true;
}

void TRecorder::SetWaveInError(MMRESULT Code, const std::string& Prefix) {
  Owner->ErrorText = WaveErrorMessage(
      Prefix, [Code](char* text, UINT size) { waveInGetErrorTextA(Code, text, size); });
}

bool TRecorder::CheckTrigger(const void* Data, std::uint16_t Count) {
  if (Triggered) return true;
  if (Count == 0) return false;
  const auto level = static_cast<std::int16_t>(trigLevel_);
  const auto* bytes = static_cast<const std::uint8_t*>(Data);
  bool found = false;
  if (BitsPerSample() == TBPS::_8) {
    for (std::uint16_t i = 0; i < Count && !found; ++i) found = bytes[i] >= level;
  } else {
    for (std::uint16_t i = 0; i + 1u < Count && !found; i = static_cast<std::uint16_t>(i + 2)) {
      const auto sample = static_cast<std::int16_t>(
          static_cast<std::uint16_t>(bytes[i] | static_cast<std::uint16_t>(bytes[i + 1] << 8)));
      found = sample >= level;
    }
  }
  Triggered = found;
  return found;
}

void TRecorder::SplitStereo(void* LP, void* RP, std::uint16_t& Count) {
  if (Count == 0) return;
  Count = static_cast<std::uint16_t>(Count / 2u);
  auto* left = static_cast<std::uint8_t*>(LP);
  auto* right = static_cast<std::uint8_t*>(RP);
  if (BitsPerSample() == TBPS::_8) {
    for (std::uint16_t k = 0; k < Count; ++k) {
      left[k] = left[2u * k];
      right[k] = left[2u * k + 1u];
    }
  } else {
    // Words are moved as two bytes each: the buffers carry no alignment promise.
    for (std::uint16_t k = 0; k < Count / 2u; ++k) {
      std::memmove(left + 2u * k, left + 4u * k, 2);
      std::memcpy(right + 2u * k, left + 4u * k + 2u, 2);
    }
  }
}

void TRecorder::RecordingCompletion() {
  if (!DeviceOpen) return;
  const auto slot = static_cast<std::size_t>(DoneIndex);
  char* data = Buffers[slot].get();
  char* right = RightBuffers[slot].get();
  // Taken before anything runs: a handler that stops the recorder does not write it again.
  auto count = TakeReturnedBlock();

  // An empty block (the device had nothing) carries nothing to write or deliver.
  if (!Paused && count > 0 && CheckTrigger(data, count)) {
    if (RecordToStream && !WriteRecordedBlock(data, count)) {
      Stop();
      Owner->ErrorText = "Error writing the recording file";
      return;
    }
    if (TNotifyAudioRecordEvent handler = Owner->OnRecord) {
      const std::weak_ptr<const int> alive = Owner->Lifetime();
      if (SplitChannels()) {
        SplitStereo(data, right, count);
        handler(Owner, data, right, count);
      } else {
        handler(Owner, data, nullptr, count);
      }
      if (alive.expired()) return;  // the handler freed the component
    }
  }
  // Every block goes back to the device, an empty one too, so the ring keeps its four slots; a
  // device that has failed refuses it, and that stops the recorder.
  PostMessageA(RecorderWindow, MM_WIM_DATA, 0, 0);
}

LRESULT TRecorder::RecorderWndProc(UINT message, WPARAM, LPARAM) {
  if (message == MM_WIM_DATA && DeviceActive) AddNextBuffer();
  return 0;
}

}  // namespace quenbrel

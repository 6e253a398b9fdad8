// TRecorder: the recording side. Its device notifications come to the component's NotifyWindow;
// its own RecorderWindow takes the request to hand the next buffer back to the device.
//
// Recording runs in the ring of four slots: every recorded block that comes back is tested
// against the trigger level, written to the recording stream, split into its two channels if
// asked, delivered through OnRecord and handed back to the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/audio_settings.h"
#include "framework/stream.h"
#include "platform/multimedia.h"
#include "platform/win_types.h"

namespace quenbrel {

class TRecorder : public TAudioSettings {
 public:
  HWAVEIN DeviceHandle = nullptr;
  // While set, recorded blocks are handed back untouched: nothing is tested, written or
  // delivered.
  bool Paused = false;
  // Stored only while the recorder is stereo; otherwise false is stored.
  bool SplitChannels() const { return splitChannels_; }
  void SetSplitChannels(bool value);
  std::uint16_t TrigLevel() const { return trigLevel_; }
  void SetTrigLevel(std::uint16_t value) { trigLevel_ = value; }
  bool Triggered = false;
  std::unique_ptr<TStream> RecordStream;
  bool RecordToStream = false;
  HWND RecorderWindow = nullptr;

  using TAudioSettings::SetNoSamples;

  // Opens the wave-in device AudioDeviceID in the recorder's format and starts recording: to
  // `stream` (which gets the 44-byte header first, then every recorded block; it may be nullptr
  // for OnRecord alone). `triggered` false waits for a sample at TrigLevel. False, with the
  // reason in ErrorText, when recording could not start; the stream is then released.
  bool Start(std::unique_ptr<TStream> stream, bool triggered);
  // Start to a file at `path`, made as `mode` says (kCreate replaces one that exists, kCreateNew
  // refuses it). The file is made only once the device has started, so a start that fails
  // leaves whatever had that name as it was.
  bool StartFile(const std::string& path, bool triggered,
                 TFileStream::Mode mode = TFileStream::Mode::kCreate);

  // Ends recording and completes the recording file's sizes; true when the device is closed
  // (an idle recorder counts as closed). What the device had recorded and not yet handed over,
  // the partial block in flight included, is written to the file first.
  bool Stop();
  bool CloseDevice();
  bool AddNextBuffer();
  void SetWaveInError(MMRESULT Code, const std::string& Prefix);
  // True once the recorder has been triggered; Data holds Count bytes.
  bool CheckTrigger(const void* Data, std::uint16_t Count);
  // Splits an interleaved stereo block: the left channel stays at the front of LP, the right
  // goes to RP; Count comes back as the byte count of one channel.
  void SplitStereo(void* LP, void* RP, std::uint16_t& Count);
  // MM_WIM_DATA at the component's NotifyWindow.
  void RecordingCompletion();

  LRESULT RecorderWndProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // False, with the reason in ErrorText, when the recorder is open or has no buffers.
  bool CanStart();
  // Opens, prepares, hands over the four slots and starts the device, with no stream yet.
  bool StartDevice(bool triggered);
  // Writes the header to `stream` and records into it from now on; on failure the device is
  // stopped again.
  bool AttachRecordStream(std::unique_ptr<TStream> stream);
  // The block in slot DoneIndex, given back by the device: its byte count. The slot counts as
  // taken from here on (its WHDR_DONE cleared, DoneIndex past it), so nothing takes it twice.
  std::uint16_t TakeReturnedBlock();
  // Appends a block to the recording stream; false when the stream cannot take it.
  bool WriteRecordedBlock(const char* data, std::uint16_t count);
  // At the stop: writes the blocks the device has given back and nobody has taken yet, in
  // their order. False when the stream cannot take them.
  bool KeepReturnedBlocks();
  // Writes the RIFF and data sizes from the stream's size and lets the stream go.
  bool FinishRecordStream();
  // Undoes a start that failed after the device opened: unprepares and closes.
  void AbandonOpenDevice(int preparedSlots);

  bool splitChannels_ = false;
  std::uint16_t trigLevel_ = 0;
};

}  // namespace quenbrel

// TPlayer: the playing side. Its device notifications come to the component's NotifyWindow; its
// FeedWindow takes the request to play the next block and its CloseWindow the request to close
// the output device.
//
// At most three blocks are queued at a time: a completion that finds the ring drained
// (SubmitIndex equal to DoneIndex) closes the device. When the play stream runs out, the device
// closes by itself once its last block has played, and OnPlayed fires once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/audio_settings.h"
#include "framework/stream.h"
#include "platform/multimedia.h"
#include "platform/win_types.h"

namespace quenbrel {

class TPlayer : public TAudioSettings {
 public:
  static constexpr int kMaxQueued = 3;

  HWAVEOUT DeviceHandle = nullptr;
  std::uint16_t LoopCount = 0;
  std::int32_t ReadPosition = 0;
  std::unique_ptr<TStream> PlayStream;
  bool RestoreFormat = false;
  TChannels SavedChannels = TChannels::Mono;
  TBPS SavedBitsPerSample = TBPS::_8;
  std::uint16_t SavedSampleRate = 0;
  bool CloseRequested = false;
  HWND FeedWindow = nullptr;
  HWND CloseWindow = nullptr;

  // Opens the wave-out device AudioDeviceID in the player's format and plays `stream` (raw
  // samples in that format) from its beginning, LoopCount + 1 times. False, with the reason in
  // ErrorText, when playing could not start (the device refused every block, too); the stream
  // is then released and the device closed.
  bool Start(std::unique_ptr<TStream> stream, std::uint16_t loopCount);
  // Plays the samples of a PCM WAV file in the file's own format; the player's format comes
  // back when the device closes. A file that is not one, or whose header lies, is refused.
  bool StartFile(const std::string& path, std::uint16_t loopCount);

  // Ends playing and returns once the device has closed; on an idle player only reports
  // "Player already closed".
  void Stop();
  void CloseDevice();
  // Reads and writes the next block; the number of bytes read, 0 without a play stream. A block
  // the device refuses is dropped; with nothing queued no completion would ask for the next
  // one, so the stream can no longer be fed and ends there, and the device closes as at the
  // natural end.
  std::int32_t FeedNextBlock();
  // The blocks of the current or last play that the device refused: 0 after a whole play.
  int DroppedBlocks() const { return droppedBlocks_; }
  void SetWaveOutError(MMRESULT Code, const std::string& Prefix);
  // MM_WOM_DONE at the component's NotifyWindow.
  void PlaybackCompletion();

  LRESULT FeedWndProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT CloseWndProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  bool OpenDevice();
  // Unprepares the headers and closes the device, then lets the stream go and puts the format
  // back; false, with the reason in ErrorText and the device still active, when a step fails.
  bool ReleaseDevice();
  void DropBlock(MMRESULT result);
  // Posts the close request, once, when the stream has run out and nothing is queued.
  void RequestCloseIfDrained();
  void PostCloseRequest();
  // Puts the format back that StartFile replaced, when it has not been already.
  void RestoreSavedFormat();
  // Handles the component's own messages until the device has closed, or its close failed;
  // every other message waits in the queue, in its order, and a quit is kept.
  void WaitForClose();

  bool closePosted_ = false;  // a close request is in the queue
  int droppedBlocks_ = 0;
};

}  // namespace quenbrel

// TPlayer: the playing side. Its device notifications come to the component's NotifyWindow; its
// FeedWindow takes the request to play the next block and its CloseWindow the request to close
// the output device.
#pragma once

#include <cstdint>

#include "audio/audio_settings.h"
#include "platform/multimedia.h"
#include "platform/win_types.h"

namespace quenbrel {

class TPlayer : public TAudioSettings {
 public:
  HWAVEOUT DeviceHandle = nullptr;
  std::uint16_t LoopCount = 0;
  std::int32_t ReadPosition = 0;
  bool RestoreFormat = false;
  TChannels SavedChannels = TChannels::Mono;
  TBPS SavedBitsPerSample = TBPS::_8;
  std::uint16_t SavedSampleRate = 0;
  bool CloseRequested = false;
  HWND FeedWindow = nullptr;
  HWND CloseWindow = nullptr;

  // Ends playing; on an idle player only reports "Player already closed".
  void Stop();
  void CloseDevice();
  // Reads and writes the next block; the number of bytes read, 0 without a play stream.
  std::int32_t FeedNextBlock();
  // MM_WOM_DONE at the component's NotifyWindow.
  void PlaybackCompletion();

  LRESULT FeedWndProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT CloseWndProc(UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace quenbrel

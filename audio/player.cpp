#include "audio/player.h"

#include "audio/audio.h"

namespace quenbrel {

void TPlayer::Stop() {
  if (!DeviceActive) {
    Owner->ErrorText = "Player already closed";
    return;
  }
}

void TPlayer::CloseDevice() {
  if (!DeviceActive) {
    Owner->ErrorText = "Player already closed";
    return;
  }
}

std::int32_t TPlayer::FeedNextBlock() { return 0; }

void TPlayer::PlaybackCompletion() {
  if (!DeviceOpen) return;
}

LRESULT TPlayer::FeedWndProc(UINT message, WPARAM, LPARAM) {
  if (message == MM_WOM_DONE && DeviceActive) FeedNextBlock();
  return 0;
}

LRESULT TPlayer::CloseWndProc(UINT message, WPARAM, LPARAM) {
  if (message == MM_WOM_CLOSE) CloseDevice();
  return 0;
}

}  // namespace quenbrel

#include "audio/recorder.h"

#include "audio/audio.h"

namespace quenbrel {

void TRecorder::SetSplitChannels(bool value) {
  splitChannels_ = Channels() == TChannels::Stereo ? value : false;
}

bool TRecorder::Stop() {
  DeviceOpen = false;  // from here on, completions are ignored
  return CloseDevice();
}

bool TRecorder::CloseDevice() {
  if (!DeviceActive) {
    Owner->ErrorText = "Recorder already closed";
    return true;
  }
  return false;
}

bool TRecorder::AddNextBuffer() { return false; }

void TRecorder::RecordingCompletion() {
  if (!DeviceOpen) return;
}

LRESULT TRecorder::RecorderWndProc(UINT message, WPARAM, LPARAM) {
  if (message == MM_WIM_DATA && DeviceActive) AddNextBuffer();
  return 0;
}

}  // namespace quenbrel

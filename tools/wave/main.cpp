// quenbrel-wave: plays a WAV file, records one, or lists the wave devices, through the audio
// component's player and recorder alone. The program is one message loop on a display-less
// window system; the sound server's thread posts the devices' notifications into it.
//
// Exit codes: 0 done, 1 the sound server or a file failed or the run was told to end, 2 a wrong
// command line.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "framework/message_loop.h"
#include "platform/backends.h"
#include "tools/wave/wave_backends.h"
#include "tools/wave/wave_command.h"

namespace quenbrel::tools {
namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) { interrupted = true; }

constexpr UINT kProgressMs = 100;
constexpr int kProgressTicksPerLine = 5;  // a progress line every half second

// Block length for recording: short against the recording (Recorder.Stop drops a partial
// block), between 5 ms (shorter ones only cost messages) and a tenth of a second.
std::uint16_t FramesPerBlock(const WaveCommand& command) {
  const double seconds = std::clamp(command.seconds / 50.0, 0.005, 0.1);
  return static_cast<std::uint16_t>(std::clamp(std::lround(command.rate * seconds), 1l, 16384l));
}

// Runs the loop, calling `tick` every kProgressMs, until `done` says so. An interrupt
// (Ctrl-C, SIGTERM, SIGHUP) makes `interrupt` run once.
template <class Done, class Tick, class Interrupt>
void RunUntil(MessageLoop& loop, Done done, Tick tick, Interrupt interrupt) {
  HWND ticker = AllocateHWnd([&](UINT message, WPARAM, LPARAM) {
    if (message == WM_TIMER) tick();
    return LRESULT{0};
  });
  loop.Windowing().SetTimer(ticker, 1, kProgressMs);
  bool interruptHandled = false;
  while (!done() && loop.HandleMessage()) {
    if (interrupted && !interruptHandled) {
      interruptHandled = true;
      interrupt();
    }
  }
  loop.Windowing().KillTimer(ticker, 1);
  DeallocateHWnd(ticker);
}

int Play(TAudio& audio, MessageLoop& loop, const WaveCommand& command) {
  bool finished = false;
  int blocks = 0;
  audio.OnPlayed = [&](TPersistent*) { finished = true; };
  audio.OnBufferPlayed = [&](TPersistent*) { ++blocks; };
  if (!audio.Player().StartFile(command.file, command.loops)) {
    std::fprintf(stderr, "quenbrel-wave: %s\n", audio.ErrorText.c_str());
    return 1;
  }
  const WAVEFORMATEX format = *audio.Player().WaveFormat;
  const double blockSeconds =
      static_cast<double>(audio.Player().BufferLength) / std::max<DWORD>(format.nAvgBytesPerSec, 1);
  int ticks = 0;
  RunUntil(
      // The device's close notification comes once what the server holds has been heard.
      loop, [&] { return finished && !audio.Player().DeviceOpen; },
      [&] {
        // The progress begins with the first block played.
        if (blocks > 0 && ++ticks % kProgressTicksPerLine == 0) {
          std::fprintf(stderr, "playing %s: %.1f s\n", command.file.c_str(), blocks * blockSeconds);
        }
      },
      [&] { audio.Player().Stop(); });
  std::fprintf(stderr, "played %s: %d blocks\n", command.file.c_str(), blocks);
  if (interrupted) return 1;
  // The device refused blocks (a lost server refuses all from then on): not a whole play.
  if (const int dropped = audio.Player().DroppedBlocks(); dropped > 0) {
    std::fprintf(stderr,
                 "quenbrel-wave: playing %s stopped after %.1f s: the output device refused "
                 "a block:%s\n",
                 command.file.c_str(), blocks * blockSeconds, audio.ErrorText.c_str());
    return 1;
  }
  return 0;
}

// The bytes of samples in the recording file, as its length says.
double RecordedSeconds(const std::string& path, double bytesPerSecond) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error || size < 44 ? 0.0 : static_cast<double>(size - 44) / bytesPerSecond;
}

// A name that is taken is refused, unless --force says to replace a regular file there; nothing
// else (a link, a folder, a device) is ever replaced. False, saying why, when it is refused.
bool MayRecordInto(const WaveCommand& command) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(command.file, error);
  if (status.type() == fs::file_type::not_found) return true;
  if (!command.force) {
    std::fprintf(stderr, "quenbrel-wave: %s exists already: give --force to replace it\n",
                 command.file.c_str());
    return false;
  }
  if (status.type() != fs::file_type::regular) {
    std::fprintf(stderr, "quenbrel-wave: %s is not a regular file: --force replaces only one\n",
                 command.file.c_str());
    return false;
  }
  return true;
}

int Record(TAudio& audio, MessageLoop& loop, const WaveCommand& command) {
  TRecorder& recorder = audio.Recorder();
  recorder.SetChannels(command.channels);
  recorder.SetBitsPerSample(command.bits);
  recorder.SetSampleRate(command.rate);
  recorder.SetNoSamples(FramesPerBlock(command));
  recorder.SetTrigLevel(command.trigger.value_or(0));
  if (!recorder.WaveFormat) {
    std::fprintf(stderr, "quenbrel-wave: %s\n", audio.ErrorText.c_str());
    return 1;
  }
  const double bytesPerSecond = recorder.WaveFormat->nAvgBytesPerSec;
  const auto wanted = static_cast<std::int64_t>(std::llround(command.seconds * bytesPerSecond));
  std::int64_t recorded = 0;
  bool failed = false;
  audio.OnRecord = [&](TPersistent*, void*, void*, std::uint16_t bytes) {
    recorded += bytes;
    if (recorded >= wanted && recorder.DeviceActive && !recorder.Stop()) failed = true;
  };
  if (!MayRecordInto(command)) return 1;
  // The file is made exclusively, never through a link; with --force a regular file there
  // is removed first, once the device has started.
  if (!recorder.StartFile(
          command.file, !command.trigger.has_value(),
          command.force ? TFileStream::Mode::kReplaceRegular : TFileStream::Mode::kCreateNew)) {
    std::fprintf(stderr, "quenbrel-wave: %s\n", audio.ErrorText.c_str());
    return 1;
  }
  int ticks = 0;
  RunUntil(
      loop, [&] { return !recorder.DeviceActive; },
      [&] {
        if (++ticks % kProgressTicksPerLine == 0) {
          std::fprintf(stderr, "recording %s: %.1f of %.1f s%s\n", command.file.c_str(),
                       recorded / bytesPerSecond, command.seconds,
                       recorder.Triggered ? "" : " (waiting for the trigger level)");
        }
      },
      [&] {
        if (!recorder.Stop()) failed = true;
      });
  const double seconds = RecordedSeconds(command.file, bytesPerSecond);
  // A failed hand-back (a device that has failed refuses it) stops the recorder by itself and
  // says why; the file is completed with what was recorded.
  if (failed || (recorded < wanted && !interrupted)) {
    std::fprintf(stderr, "quenbrel-wave: recording %s stopped after %.2f of %.1f s: %s\n",
                 command.file.c_str(), seconds, command.seconds, audio.ErrorText.c_str());
    return 1;
  }
  std::fprintf(stderr, "recorded %s: %.2f s%s\n", command.file.c_str(), seconds,
               interrupted ? " (told to end: the file is completed)" : "");
  return interrupted ? 1 : 0;
}

int Devices(TAudio& audio) {
  std::printf("wave-in devices: %u\nwave-out devices: %u\n", waveInGetNumDevs(),
              waveOutGetNumDevs());
  for (const TMixDetails* line = audio.Mixer().LineTable.get(); line != nullptr;
       line = line->Next.get()) {
    if (line->Destination != kDeviceEntryNumber && line->Source == 0) {
      std::printf("mixer destination %u: %s\n", line->Destination, line->Name.c_str());
    }
  }
  return 0;
}

int Run(const WaveCommand& command) {
  WaveBackends backendsMade = CreateWaveBackends();
  platform::Windowing& windowing = *backendsMade.windowing;
  std::unique_ptr<platform::Multimedia>& multimedia = backendsMade.multimedia;
  int status = 1;
  {
    platform::ScopedBackends backends{{&windowing, multimedia.get()}};
    MessageLoop loop;
    {
      TComponent owner;
      TAudio& audio = CreateComponent<TAudio>(owner);
      audio.SetAudioDeviceID(command.device);
      switch (command.action) {
        case WaveCommand::Action::kPlay:
          status = Play(audio, loop, command);
          break;
        case WaveCommand::Action::kRecord:
          status = Record(audio, loop, command);
          break;
        case WaveCommand::Action::kDevices:
          status = Devices(audio);
          break;
        case WaveCommand::Action::kHelp:
          break;
      }
    }  // the component stops both sides and completes a recording file here
    // The sound server's thread posts through the installed backends: it ends first.
    multimedia.reset();
  }
  return status;
}

}  // namespace
}  // namespace quenbrel::tools

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  std::optional<quenbrel::tools::WaveCommand> command =
      quenbrel::tools::ParseWaveCommand(arguments, &error);
  if (!command) {
    std::fprintf(stderr, "quenbrel-wave: %s\n%s", error.c_str(), quenbrel::tools::kWaveUsage);
    return 2;
  }
  if (command->action == quenbrel::tools::WaveCommand::Action::kHelp) {
    std::fputs(quenbrel::tools::kWaveUsage, stdout);
    return 0;
  }
  // A closed terminal (SIGHUP, where the system has one) ends a run as Ctrl-C does: a recording
  // is completed.
#ifdef SIGHUP
  const int endSignals[] = {SIGINT, SIGTERM, SIGHUP};
#else
  const int endSignals[] = {SIGINT, SIGTERM};
#endif
  for (int signal : endSignals) std::signal(signal, quenbrel::tools::OnInterrupt);
  return quenbrel::tools::Run(*command);
}

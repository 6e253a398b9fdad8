// quenbrel: the skinned volume slider for a Linux desktop (X11, and the PulseAudio or PipeWire
// sound server). Start reading at RunPlugin (app/program.cpp): the application creates the form
// TForm1 (app/plugin_window.cpp), whose handlers do the slider's whole job; the backends
// installed here are the only part that knows which desktop it runs on.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/process_exit.h"
#include "app/program.h"
#include "app/settings_folder.h"
#include "platform/backends.h"
#include "platform/pulse/pulse_multimedia.h"
#include "platform/x11/x11_windowing.h"

int main(int argc, char** argv) {
  quenbrel::PluginOptions options;
  if (std::optional<int> answered = quenbrel::AnswerCommandLine(argc, argv, options))
    return *answered;
  std::string error;
  std::unique_ptr<quenbrel::platform::Windowing> windowing =
      quenbrel::platform::CreateX11Windowing(&error);
  if (!windowing) {
    std::fprintf(stderr, "quenbrel: %s\n", error.c_str());
    return 1;
  }
  // Without a sound server the mixer's reads fail until one comes; the slider then follows it.
  // The mixer's connection runs in the window system's wait, on the one thread that draws.
  quenbrel::platform::HostedPulse pulse = quenbrel::platform::CreateHostedPulseMultimedia();
  std::unique_ptr<quenbrel::platform::Multimedia> multimedia = std::move(pulse.multimedia);
  windowing->ShareWait(pulse.wait);
  quenbrel::PrepareProcessForSaves();
  int status = 1;
  {
    quenbrel::platform::ScopedBackends backends{{windowing.get(), multimedia.get()}};
    try {
      status = quenbrel::RunPlugin([] { return quenbrel::SettingsFolder(); }, options);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "quenbrel: %s\n", failure.what());
    }
    // The wave devices' thread posts through the installed backends: it ends first.
    windowing->ShareWait(nullptr);
    multimedia.reset();
  }
  return status;
}

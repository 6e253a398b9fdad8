// The plug-in's program entry, on whatever window system and mixer the caller installed.
#pragma once

#include <functional>
#include <string>

namespace quenbrel {

// How the plug-in runs, as its command line asks.
struct PluginOptions {
  // Stand free from the start: no search for the host's window and no box about it, as where
  // no host can be; the taskbar entry stays, as without a host.
  bool standFree = false;
};

// Initialises the application, titles it "quenbrel", creates the plug-in window and runs the
// message loop until the application ends; then destroys the window, which saves its place.
// executableFolder names the folder of the settings file and the skins. Returns the process's
// exit status (ExitStatusFor): non-zero when the exit save failed or the display was lost.
int RunPlugin(std::function<std::string()> executableFolder, PluginOptions options = {});

}  // namespace quenbrel

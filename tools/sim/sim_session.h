// One run of the real plug-in on the simulated desktop: the folder is prepared as the script's
// set-up says, the program entry runs, and the script's steps act as the user whenever the
// program waits for input. After each step the session reports what a user would observe.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_multimedia.h"
#include "tools/sim/sim_script.h"

namespace quenbrel::sim {

struct BoxObservation {
  int id = 0;
  std::string text;
  std::string caption;
  bool errorIcon = false;
  bool open = false;
};

struct Observation {
  std::string step;  // the step's line, or "start"
  bool windowExists = false;
  Rect window;  // in its parent's coordinates
  bool docked = false;
  bool visible = false;
  bool taskbarEntry = false;
  bool knobExists = false;
  Rect knob;             // in client coordinates
  std::string knobHalf;  // "idle", "pressed", "none" (no slider) or "other"
  bool mixer = false;
  std::uint32_t left = 0, right = 0;
  std::vector<std::uint32_t> furtherChannels;  // a line of more than two channels: the rest
  bool mute = false;
  std::vector<BoxObservation> boxes;  // every box shown so far
  std::optional<std::string> tip;     // the tip's text while one is shown
};

std::string FormatObservation(const Observation& observation);

class Session {
 public:
  // The folder gets the script's settings lines and skin files; it must exist.
  Session(Script script, std::string folder);
  ~Session();

  // Runs the program entry to its end. observe is called once the program has handled each step.
  void Run(const std::function<void(const Observation&)>& observe);

  platform::SimDesktop& Desktop() { return desktop_; }
  platform::SimMultimedia& Multimedia() { return multimedia_; }
  // The folder the plug-in was told it runs from.
  const std::string& PluginFolder() const { return pluginFolder_; }
  // The program's exit status (RunPlugin's result) once Run has returned.
  int ExitStatus() const { return exitStatus_; }
  // The settings file after the run; empty when it does not exist.
  std::string SettingsFileText() const;
  bool SettingsFileExists() const;

  // The line (0, 0) controls of the simulated mixer.
  static constexpr DWORD kVolumeControl = 1;
  static constexpr DWORD kMuteControl = 2;

 private:
  bool OnIdle(const std::function<void(const Observation&)>& observe);
  void StartStep(const Step& step);
  Observation Observe(const std::string& step);

  Script script_;
  std::string folder_;
  std::string pluginFolder_;
  platform::SimDesktop desktop_;
  platform::SimMultimedia multimedia_;
  std::size_t next_ = 0;
  bool stepOpen_ = false;
  bool waiting_ = false;
  std::uint64_t waitUntil_ = 0;
  bool started_ = false;
  bool closeSent_ = false;
  int exitStatus_ = -1;
};

struct RunOptions {
  // Keep the temporary folder (its path is printed) instead of removing it at the end.
  bool keepFolder = false;
};

// Runs a script file's session in a fresh temporary folder under $TMPDIR (else /tmp), printing
// each observation and at the end the program's exit status and the settings file (its path when
// the folder is kept, else its name); the folder is removed at the end unless options keep it. Returns 0, or 1 with a message on err for a script
// it cannot run.
int RunScriptFile(const std::string& scriptPath, std::ostream& out, std::ostream& err,
                  const RunOptions& options = {});

}  // namespace quenbrel::sim

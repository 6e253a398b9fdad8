// The plug-in's own form, run on the simulated desktop to show what it draws for a folder's
// settings and skins: its creation and first show, then its first timer tick. The preview tool,
// the tests and the benchmarks read the window from here, so it cannot drift from the program.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/plugin_window.h"
#include "platform/framebuffer.h"
#include "platform/geometry.h"

namespace quenbrel {

struct PreviewSetup {
  std::string folder;        // holds quenbrel.ini and the skin files; ends in a separator
  std::uint16_t volume = 0;  // the master volume the first tick reads
  Size screen{1024, 768};
};

// The plug-in reported an error in a message box (a damaged skin): what() is the box's text.
class PreviewReported : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs the plug-in's program entry on a simulated desktop of the setup's screen size, docked in
// a host window that fills it, on a copy of the folder's settings file and skins (so the save at
// its end writes nothing to the folder), and calls atFirstTick with the form once its first tick
// is done. A message box the plug-in shows (a damaged skin's report) is answered and the text of
// the first is returned; atFirstTick is then not called. Empty when no box came up. Throws
// std::runtime_error when the folder's files cannot be copied.
std::string RunToFirstTick(const PreviewSetup& setup,
                           const std::function<void(TForm1& form)>& atFirstTick);

struct PreviewFace {
  Framebuffer face;  // the window's composed face
  Rect window;       // in its parent's coordinates
  Rect knob;         // in the window's client coordinates
};

// The form's face after its first tick, with the knob pressed (as a press on it shows it) when
// pressed is set. Throws PreviewReported when the plug-in reported an error.
PreviewFace RenderPreview(const PreviewSetup& setup, bool pressed = false);

}  // namespace quenbrel

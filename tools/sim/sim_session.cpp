/*
 * Plays a script against the plug-in on a simulated desktop and mixer, and turns what a user could
 * see after each step into text. The Session constructor lays out the folder and the devices; Run
 * then installs them as backends and enters RunPlugin. From there the script advances in OnIdle,
 * which first reports the step begun on an earlier call and then starts the next one. next_,
 * stepOpen_ and waiting_ hold the place in the script between those calls. RunScriptFile puts a
 * temporary folder around one session and prints its observations.
 */
#include "tools/sim/sim_session.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/plugin_window.h"
#include "app/program.h"
#include "platform/backends.h"
#include "platform/files.h"

namespace quenbrel::sim {
namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // One test after the write also covers a failed open, because a stream that did not open stays
  // failed through the insertion.
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A missing file and an empty one both give an empty string; callers that must tell them apart
// pass exists.
std::string ReadFile(const std::string& path, bool* exists = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (exists != nullptr) *exists = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Which half of the knob skin the knob surface shows.
std::string KnobHalf(const TForm1& form) {
  const Settings& settings = form.PluginSettings();
  if (settings.orientation != 0 && settings.orientation != 1) return "none";
  const TBitmap& slider = form.Skins().SliderBitmap;
  const TBitmap& surface = form.img2->Canvas();
  // Orientation 0 has the halves side by side, 1 has them stacked. A 40 by 20 skin gives two 20 by
  // 20 halves at x 0 and x 20 for orientation 0, and two 40 by 10 halves at y 0 and y 10 for
  // orientation 1.
  const bool horizontal = settings.orientation == 0;
  const int halfWidth = horizontal ? slider.Width() / 2 : slider.Width();
  const int halfHeight = horizontal ? slider.Height() : slider.Height() / 2;
  auto shows = [&](int sx, int sy) {
    // Without this test an empty surface would count as a match, since the loops would compare no
    // pixel at all.
    if (surface.Width() == 0 || surface.Height() == 0) return false;
    // A knob control larger than the half (before the first layout) shows the half at its top left.
    for (int y = 0; y < std::min(surface.Height(), halfHeight); ++y) {
      for (int x = 0; x < std::min(surface.Width(), halfWidth); ++x) {
        if (surface.Pixel(x, y) != slider.Pixel(sx + x, sy + y)) return false;
      }
    }
    return true;
  };
  // The idle half is the left one when horizontal but the lower one when vertical; pressed is the
  // opposite half. Idle is tried first, so a skin with two equal halves reads as idle.
  if (horizontal ? shows(0, 0) : shows(0, slider.Height() / 2)) return "idle";
  if (horizontal ? shows(slider.Width() / 2, 0) : shows(0, 0)) return "pressed";
  return "other";
}

// The master line's channel values for a LEFT RIGHT pair: one channel takes Left; on a line of
// more than two, the further channels take the louder of the two.
std::vector<DWORD> MasterChannelValues(const Script& script, DWORD left, DWORD right) {
  if (script.mixerChannels == 1) return {left};
  // Four channels with left 100 and right 300 give 100, 300, 300, 300. The two assignments below
  // need at least two elements, which is why a single channel returns earlier.
  std::vector<DWORD> values(script.mixerChannels, std::max(left, right));
  values[0] = left;
  values[1] = right;
  return values;
}

platform::SimMixerDevice MasterMixer(const Script& script) {
  platform::SimMixerLine master;
  master.name = "Master Volume";
  master.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  master.channels = script.mixerChannels;
  std::vector<DWORD> volume = MasterChannelValues(script, script.mixerLeft, script.mixerRight);
  master.controls = {
      {Session::kVolumeControl, MIXERCONTROL_CONTROLTYPE_VOLUME, volume, "Master Volume"},
      {Session::kMuteControl, MIXERCONTROL_CONTROLTYPE_MUTE, {script.mixerMute ? 1u : 0u}, "Mute"}};
  platform::SimMixerLine wave;
  wave.name = "Wave";
  wave.componentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
  // Id 3 keeps this control apart from kVolumeControl (1) and kMuteControl (2), which steps and
  // observations look up by id.
  wave.controls = {{3, MIXERCONTROL_CONTROLTYPE_VOLUME, {65535, 65535}, "Wave Volume"}};
  master.sources.push_back(wave);
  return {"Simulated Mixer", {master}};
}

}  // namespace

Session::Session(Script script, std::string folder)
    : script_(std::move(script)), folder_(std::move(folder)) {
  // File names are joined to the folder by plain concatenation, so it must end in a slash.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  desktop_.SetScreenSize(script_.screen);
  if (script_.mixer) {
    multimedia_.AddMixer(MasterMixer(script_));
    multimedia_.SetWaveDevices(1, 1);
  }
  // The settings and skins go into folder_ even for an unwritable folder; the program is then
  // pointed at a subfolder that lacks them. Without settings lines no file is written, so the run
  // starts with none.
  if (!script_.iniLines.empty()) {
    std::string ini;
    for (const std::string& line : script_.iniLines) ini += line + "\n";
    WriteFile(folder_ + "quenbrel.ini", ini);
  }
  for (const SkinFile& skin : script_.skins) {
    WriteFile(folder_ + (skin.which == "back" ? "quenbrel_back.bmp" : "quenbrel_slider.bmp"),
              ReadFile(skin.path));
  }
  // A folder that does not exist: nothing can be read from it or written to it, whoever runs.
  pluginFolder_ = script_.unwritableFolder ? folder_ + "missing-folder/" : folder_;
}

Session::~Session() = default;

std::string Session::SettingsFileText() const { return ReadFile(pluginFolder_ + "quenbrel.ini"); }

bool Session::SettingsFileExists() const {
  bool exists = false;
  ReadFile(pluginFolder_ + "quenbrel.ini", &exists);
  return exists;
}

void Session::Run(const std::function<void(const Observation&)>& observe) {
  // The backends stay installed until Run returns, so they cover the whole of RunPlugin and the
  // observations made after it.
  platform::ScopedBackends backends{{&desktop_, &multimedia_}};
  if (script_.host) {
    // The host window has to be there before RunPlugin starts, so that it exists from the
    // program's first look at the desktop.
    HWND host = desktop_.AddForeignWindow("TForm1", script_.hostTitle, *script_.host);
    if (script_.hostRefusesChildren) desktop_.RefuseChildren(host);
  }
  desktop_.SetIdleHook([this, &observe] { return OnIdle(observe); });
  exitStatus_ = RunPlugin([this] { return pluginFolder_; }, {script_.standFree});
  // The hook holds a reference to observe, which is valid only during this call, so it must not
  // stay behind.
  desktop_.SetIdleHook(nullptr);
  // A step the program ended on (a close) has not been reported at an idle moment.
  if (stepOpen_) {
    stepOpen_ = false;
    observe(Observe(script_.steps[next_ - 1].text));
  }
  observe(Observe("end"));
}

// Returns true after acting, so that the program gets to handle the result, and false once nothing
// is left to do. With steps A and B, the first call reports "start" and begins A, the next reports
// A and begins B, and the one after reports B and asks for the close.
bool Session::OnIdle(const std::function<void(const Observation&)>& observe) {
  if (waiting_) {
    // A wait moves the clock one timer at a time and returns in between, so the program handles
    // each timer before time goes on. When no timer is left before waitUntil_, control falls
    // through and the wait step is reported.
    if (desktop_.AdvanceToNextTimer(waitUntil_)) return true;
    waiting_ = false;
  }
  if (!started_) {
    started_ = true;
    observe(Observe("start"));
  } else if (stepOpen_) {
    stepOpen_ = false;
    // next_ was already moved past the running step when it began, so the step to report is at
    // next_ - 1.
    observe(Observe(script_.steps[next_ - 1].text));
  }
  if (next_ < script_.steps.size()) {
    StartStep(script_.steps[next_++]);
    stepOpen_ = true;
    return true;
  }
  // The script is done: the user closes the window, unless that happened already.
  if (!closeSent_ && Form1 != nullptr && Form1->HandleAllocated()) {
    closeSent_ = true;
    desktop_.RequestClose(Form1->Handle());
    return true;
  }
  return false;
}

void Session::StartStep(const Step& step) {
  using Button = platform::SimDesktop::Button;
  // A button other than left or right counts as the middle one.
  auto button = [&] {
    return step.button == PointerButton::kLeft    ? Button::kLeft
           : step.button == PointerButton::kRight ? Button::kRight
                                                  : Button::kMiddle;
  };
  switch (step.kind) {
    case StepKind::kWait:
      waiting_ = true;
      // Only the end of the wait is set here, for example 1000 + 250 = 1250; OnIdle moves the
      // clock.
      waitUntil_ = desktop_.Now() + step.milliseconds;
      break;
    case StepKind::kPress:
      desktop_.PressButton(button(), step.at);
      break;
    case StepKind::kMove:
      desktop_.MovePointer(step.at);
      break;
    case StepKind::kRelease:
      desktop_.ReleaseButton(button(), step.at);
      break;
    case StepKind::kClick:
      desktop_.PressButton(Button::kLeft, step.at);
      desktop_.ReleaseButton(Button::kLeft, step.at);
      break;
    case StepKind::kWheel:
      // One message per notch, as a wheel reports each click.
      for (std::uint32_t i = 0; i < step.notches; ++i)
        desktop_.TurnWheel(step.horizontalWheel, step.wheelDelta, step.at);
      break;
    case StepKind::kVolume: {
      multimedia_.ChangeControl(0, kVolumeControl,
                                MasterChannelValues(script_, step.left, step.right), !step.quietly);
      break;
    }
    case StepKind::kMute:
      multimedia_.ChangeControl(0, kMuteControl, {step.mute ? 1u : 0u});
      break;
    case StepKind::kAnswer:
      // Answers the first box still open and leaves the others; with no open box the step does
      // nothing.
      for (const auto& box : desktop_.MessageBoxes()) {
        if (box.open) {
          desktop_.AnswerMessageBox(box.id);
          break;
        }
      }
      break;
    case StepKind::kClose:
      if (Form1 != nullptr && Form1->HandleAllocated()) {
        // Marks the close as sent, so OnIdle does not ask for a second one when the script runs
        // out.
        closeSent_ = true;
        desktop_.RequestClose(Form1->Handle());
      }
      break;
    case StepKind::kSignal:
      desktop_.SignalTermination();
      break;
    case StepKind::kDisplayLost:
      desktop_.LoseDisplay();
      break;
    case StepKind::kWindowManagerMove:
      // The window manager moves the window and tells the program so.
      if (Form1 != nullptr && Form1->HandleAllocated()) {
        if (const auto* window = desktop_.Info(Form1->Handle())) {
          // Only the position changes; the size is carried over. The bounds are set before WM_MOVE
          // is posted, so the program finds the new position when it handles the message.
          desktop_.SetBounds(Form1->Handle(),
                             {step.at.x, step.at.y, window->bounds.width, window->bounds.height});
          desktop_.Post({Form1->Handle(), WM_MOVE, 0, MakePointLParam(step.at.x, step.at.y)});
        }
      }
      break;
    case StepKind::kCaptureLost:
      desktop_.LoseCapture();
      break;
    case StepKind::kServerLost:
      // Every read and write of a control fails from now on, as over a connection that broke.
      multimedia_.InjectFailure(platform::MmFailure::Call(platform::MmCall::kMixerGetControlDetails));
      multimedia_.InjectFailure(platform::MmFailure::Call(platform::MmCall::kMixerSetControlDetails));
      break;
    case StepKind::kQueryEndSession:
      desktop_.QueryEndSession();
      break;
    case StepKind::kEndSession:
      desktop_.EndSession(!step.cancelled);
      break;
  }
}

Observation Session::Observe(const std::string& step) {
  Observation seen;
  seen.step = step;
  // The form may not exist yet or may have lost its handle; the window fields then keep their "no
  // window" defaults.
  if (Form1 != nullptr && Form1->HandleAllocated()) {
    if (const auto* window = desktop_.Info(Form1->Handle())) {
      seen.windowExists = true;
      seen.window = window->bounds;
      seen.docked = window->parent != nullptr;
      seen.visible = window->visible;
    }
  }
  seen.taskbarEntry = desktop_.TaskbarEntryVisible();
  if (Form1 != nullptr && Form1->img2 != nullptr) {
    seen.knobExists = true;
    seen.knob = Form1->img2->BoundsRect();
    seen.knobHalf = KnobHalf(*Form1);
  }
  if (script_.mixer) {
    seen.mixer = true;
    std::vector<DWORD> volume = multimedia_.ControlValues(0, kVolumeControl);
    std::vector<DWORD> mute = multimedia_.ControlValues(0, kMuteControl);
    seen.left = volume.empty() ? 0 : volume[0];
    // A single channel is reported as both sides: {500} gives left 500 and right 500. With {100,
    // 300, 300, 300} the last two values go to furtherChannels.
    seen.right = volume.size() > 1 ? volume[1] : seen.left;
    if (volume.size() > 2) seen.furtherChannels.assign(volume.begin() + 2, volume.end());
    seen.mute = !mute.empty() && mute[0] != 0;
  }
  if (const auto& tip = desktop_.ShownTip()) seen.tip = tip->text;
  for (const auto& box : desktop_.MessageBoxes()) {
    seen.boxes.push_back(
        {box.id, box.text, box.caption, box.icon == platform::MessageBoxIcon::kError, box.open});
  }
  return seen;
}

std::string FormatObservation(const Observation& seen) {
  std::ostringstream out;
  auto rect = [&](const Rect& r) {
    out << r.left << ' ' << r.top << ' ' << r.width << ' ' << r.height;
  };
  out << "> " << seen.step << '\n';
  out << "  window ";
  if (seen.windowExists) {
    rect(seen.window);
    out << " parent " << (seen.docked ? "host" : "desktop")
        << (seen.visible ? " visible" : " hidden");
  } else {
    out << "none";
  }
  // The taskbar state ends the window line whether or not a window exists. A missing knob below
  // drops its whole line, while a missing mixer is spelled out.
  out << " taskbar " << (seen.taskbarEntry ? "yes" : "no") << '\n';
  if (seen.knobExists) {
    out << "  knob ";
    rect(seen.knob);
    out << ' ' << seen.knobHalf << '\n';
  }
  if (seen.mixer) {
    out << "  mixer " << seen.left << ' ' << seen.right;
    for (std::uint32_t value : seen.furtherChannels) out << ' ' << value;
    out << " mute " << (seen.mute ? "on" : "off") << '\n';
  } else {
    out << "  mixer none\n";
  }
  for (const BoxObservation& box : seen.boxes) {
    out << "  box " << box.id << " \"" << box.text << "\" caption \"" << box.caption << "\""
        << (box.errorIcon ? " error-icon" : "") << (box.open ? " open" : " answered") << '\n';
  }
  if (seen.tip) out << "  tip \"" << *seen.tip << "\"\n";
  return out.str();
}

int RunScriptFile(const std::string& scriptPath, std::ostream& out, std::ostream& err,
                  const RunOptions& options) {
  bool exists = false;
  std::string text = ReadFile(scriptPath, &exists);
  if (!exists) {
    err << "quenbrel-sim: cannot read " << scriptPath << '\n';
    return 1;
  }
  const std::string folder = files::MakeTemporaryFolder("quenbrel-sim");
  if (folder.empty()) {
    err << "quenbrel-sim: cannot make a temporary folder\n";
    return 1;
  }
  int result = 0;
  try {
    // The session lives inside the try block, so it is destroyed before the folder is removed. An
    // exception from parsing, set-up or the run becomes a message and result 1, and the clean-up
    // below still happens.
    Session session(ParseScript(text, files::FolderOfPath(scriptPath)), folder);
    session.Run([&](const Observation& seen) { out << FormatObservation(seen); });
    out << "exit status " << session.ExitStatus() << '\n';
    // The folder is named only when it is kept: without --keep it is gone once this is read.
    out << "settings file " << (options.keepFolder ? session.PluginFolder() : std::string())
        << "quenbrel.ini:\n";
    if (session.SettingsFileExists()) {
      out << session.SettingsFileText();
    } else {
      out << "(none)\n";
    }
  } catch (const std::exception& error) {
    err << "quenbrel-sim: " << error.what() << '\n';
    result = 1;
  }
  if (options.keepFolder) {
    err << "quenbrel-sim: kept " << folder << '\n';
  } else {
    // The error_code overload keeps a failed removal from throwing, so it does not change the
    // result.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return result;
}

}  // namespace quenbrel::sim

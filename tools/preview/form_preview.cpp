#include "tools/preview/form_preview.h"

#include <filesystem>
#include <system_error>

#include "app/settings.h"
#include "app/skins.h"
#include "platform/files.h"
#include "tools/sim/sim_session.h"

namespace quenbrel {
namespace {

namespace fs = std::filesystem;

// A private folder that goes with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() : path_(files::MakeTemporaryFolder("quenbrel-preview")) {
    if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string Path() const { return path_ + "/"; }

 private:
  std::string path_;
};

// The files the plug-in reads, where they exist as files (a folder of that name is none).
void CopyPlugInFiles(const std::string& from, const std::string& to) {
  for (const char* name : {kSettingsFileName, kBackSkinFileName, kSliderSkinFileName}) {
    std::error_code error;
    const fs::file_status status = fs::status(from + name, error);
    if (error || !fs::exists(status) || fs::is_directory(status)) continue;
    // A signal that comes during the copy (a timer's, a child's end) interrupts it; the copy is
    // made again rather than the preview failing.
    bool copied = false;
    for (int attempt = 0; attempt < 10 && !copied; ++attempt) {
      copied = fs::copy_file(from + name, to + name, fs::copy_options::overwrite_existing, error);
      if (!copied && error != std::errc::interrupted) break;
    }
    if (!copied) throw std::runtime_error("cannot read " + from + name + ": " + error.message());
  }
}

}  // namespace

std::string RunToFirstTick(const PreviewSetup& setup,
                           const std::function<void(TForm1& form)>& atFirstTick) {
  ScratchFolder folder;
  CopyPlugInFiles(setup.folder, folder.Path());

  sim::Script script;
  script.screen = setup.screen;
  script.host = Rect{0, 0, setup.screen.width, setup.screen.height};
  script.mixerLeft = setup.volume;
  script.mixerRight = setup.volume;
  sim::Step firstTick;  // the timer starts at the first show with an interval of one second
  firstTick.kind = sim::StepKind::kWait;
  firstTick.milliseconds = 1000;
  firstTick.text = "wait 1000";
  script.steps.push_back(firstTick);

  std::string reported;
  sim::Session session(script, folder.Path());
  session.Run([&](const sim::Observation& seen) {
    for (const sim::BoxObservation& box : seen.boxes) {
      if (!box.open) continue;
      if (reported.empty()) reported = box.text;
      session.Desktop().AnswerMessageBox(box.id);
    }
    if (seen.step == firstTick.text && reported.empty() && Form1 != nullptr) atFirstTick(*Form1);
  });
  return reported;
}

PreviewFace RenderPreview(const PreviewSetup& setup, bool pressed) {
  PreviewFace preview;
  const std::string reported = RunToFirstTick(setup, [&](TForm1& form) {
    if (pressed) form.img2MouseDown(*form.img2, TMouseButton::mbLeft, {}, 0, 0);
    preview.face = form.ComposeFace();
    preview.window = form.BoundsRect();
    preview.knob = form.img2->BoundsRect();
  });
  if (!reported.empty()) throw PreviewReported(reported);
  return preview;
}

}  // namespace quenbrel

// The whole skin path as the preview tool runs it: a folder with a settings file and the two skin
// files, the plug-in's form run on the simulated desktop through its creation, first show and
// first tick, and the face it presented then, which is the face the preview writes (the encoding
// of that face into a file takes no outside input and is left out).
// Whatever the files hold, it ends in the damaged-skin report or in a face of the window's size
// within the limits, and the heap never holds more than those pictures need.
//
// Input: the settings file, then optionally the separator line and the track skin's bytes, then
// the separator again and the knob skin's bytes. A part that is not there is a missing file (the
// built-in skin takes its place); an empty part is an empty file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "app/skins.h"
#include "framework/limits.h"
#include "fuzz/fuzz_support.h"
#include "platform/backends.h"
#include "platform/sim/sim_desktop.h"
#include "tools/preview/form_preview.h"

namespace {

using quenbrel::fuzz::PropertyBroken;
namespace limits = quenbrel::limits;

constexpr std::string_view kSeparator = "\n%%quenbrel-skin%%\n";
// Small, so that the full-width and full-height codes stay cheap to compose; still larger than
// the built-in skin.
constexpr quenbrel::Size kScreen{240, 160};

// What one run may hold at once, in proportion to the pictures it handles: per skin pixel its
// decoded 32-bit value, its 24-bit copy, the 24-bit temporary of the quarter turn and the
// decoder's working memory (12 bytes in all); per face pixel the form's composed face (32 bits)
// and the simulated desktop's presented copy of it (32 bits), the background surface (24 bits)
// and the preview's encoded file (24 bits); the input files, and room for the small things (the
// audio component's buffers among them). The limits keep each of those bounded.
constexpr std::uint64_t kBytesPerSkinPixel = 12;
constexpr std::uint64_t kBytesPerFacePixel = 14;
constexpr std::uint64_t kSmallThings = std::uint64_t{16} << 20;

std::uint64_t Pixels(int width, int height) {
  return width > 0 && height > 0 ? std::uint64_t(width) * std::uint64_t(height) : 0;
}

// A volume that changes with the input, so that the layout sees the whole track.
std::uint16_t VolumeOf(std::string_view input) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : input) hash = (hash ^ c) * 16777619u;
  return static_cast<std::uint16_t>(hash >> 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenbrel::fuzz;
  const std::string_view input = AsText({data, size});
  const std::vector<std::string_view> parts = SplitInput(input, kSeparator, 3);

  EmptyScratchFolder();
  const std::string& folder = ScratchFolder();
  WriteWholeFile(folder + quenbrel::kSettingsFileName, parts[0]);
  if (parts.size() > 1) WriteWholeFile(folder + quenbrel::kBackSkinFileName, parts[1]);
  if (parts.size() > 2) WriteWholeFile(folder + quenbrel::kSliderSkinFileName, parts[2]);

  ResetHeapPeak();
  std::uint64_t heapBound = 0;
  const std::string reported =
      quenbrel::RunToFirstTick({folder, VolumeOf(input), kScreen}, [&](quenbrel::TForm1& form) {
        // The face the form presented at its first tick's paint, as the desktop holds it.
        const auto* desktop = dynamic_cast<quenbrel::platform::SimDesktop*>(
            quenbrel::platform::Installed().windowing);
        const quenbrel::platform::SimDesktop::Window* shown =
            desktop != nullptr ? desktop->Info(form.Handle()) : nullptr;
        if (shown == nullptr) PropertyBroken("the form's window is not on the desktop");
        const quenbrel::Framebuffer& face = shown->face;
        const quenbrel::Rect window = form.BoundsRect();
        const int expectedWidth = window.width > 0 ? window.width : 0;
        const int expectedHeight = window.height > 0 ? window.height : 0;
        if (face.width != expectedWidth || face.height != expectedHeight) {
          PropertyBroken("the face is not the window's size");
        }
        const quenbrel::SkinBitmaps& skins = form.Skins();
        heapBound =
            kBytesPerSkinPixel * (Pixels(skins.BackBitmap.Width(), skins.BackBitmap.Height()) +
                                  Pixels(skins.SliderBitmap.Width(), skins.SliderBitmap.Height())) +
            kBytesPerFacePixel * Pixels(face.width, face.height) + 4 * std::uint64_t{size} +
            kSmallThings;
        if (LimitPropertiesOn() &&
            (face.width > limits::kMaxFaceSide || face.height > limits::kMaxFaceSide ||
             face.pixels.size() > limits::kMaxFacePixels)) {
          PropertyBroken("a face of " + std::to_string(face.width) + "x" +
                         std::to_string(face.height) + " was composed, beyond the limits");
        }
      });
  if (heapBound == 0) {
    if (reported.empty()) PropertyBroken("neither a first tick nor an error report");
    return 0;
  }
  if (LimitPropertiesOn() && HeapPeakKnown() && HeapPeakBytes() > heapBound) {
    PropertyBroken("the heap held " + std::to_string(HeapPeakBytes()) + " bytes, more than the " +
                   std::to_string(heapBound) + " its pictures need");
  }
  return 0;
}

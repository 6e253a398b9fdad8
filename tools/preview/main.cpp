// quenbrel-preview: shows what the plug-in's window looks like for a folder's settings and skins,
// without a desktop. It runs the plug-in's form on the simulated desktop up to its first timer
// tick for the volume given (form_preview.h), and writes the window's composed face as a 24-bit
// bitmap file. It prints the anchored window bounds and the knob's bounds (in the window's
// client coordinates).
//
//   quenbrel-preview [--dir DIR] [--volume V] [--pressed] [--screen WxH] OUT.bmp
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/settings_folder.h"
#include "framework/binary_output.h"
#include "framework/bmp_encoder.h"
#include "tools/preview/form_preview.h"

namespace quenbrel {
namespace {

constexpr int kBadArguments = 2;
constexpr int kFailed = 1;

constexpr std::string_view kUsage =
    "usage: quenbrel-preview [--dir DIR] [--volume V] [--pressed] [--screen WxH] OUT.bmp\n"
    "  --dir DIR      folder with quenbrel.ini and the skin files (default: the slider's own)\n"
    "  --volume V     volume 0 to 65535 the knob is laid out for (default 0)\n"
    "  --pressed      show the pressed knob instead of the idle one\n"
    "  --screen WxH   screen size for the anchoring (default 1024x768)\n";

struct Options {
  std::optional<std::string> dir;
  std::uint16_t volume = 0;
  bool pressed = false;
  Size screen{1024, 768};
  std::string out;
};

template <class Int>
std::optional<Int> ParseWhole(std::string_view text) {
  Int value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

std::optional<Size> ParseScreen(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = ParseWhole<std::int32_t>(text.substr(0, x));
  const auto height = ParseWhole<std::int32_t>(text.substr(x + 1));
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  return Size{*width, *height};
}

// Whether the name ends in ".bmp", in any letter case.
bool HasBmpExtension(std::string_view name) {
  constexpr std::string_view kExtension = ".bmp";
  if (name.size() < kExtension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  for (std::size_t i = 0; i < kExtension.size(); ++i) {
    const char c = tail[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kExtension[i])
      return false;
  }
  return true;
}

// nullopt (after saying why on stderr) for arguments that do not make sense.
std::optional<Options> ParseArguments(int argc, char** argv) {
  Options options;
  bool haveOut = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool takesValue = arg == "--dir" || arg == "--volume" || arg == "--screen";
    if (takesValue && i + 1 >= argc) {
      std::fprintf(stderr, "quenbrel-preview: %s needs a value\n", argv[i]);
      return std::nullopt;
    }
    if (arg == "--dir") {
      options.dir = argv[++i];
    } else if (arg == "--volume") {
      const auto volume = ParseWhole<std::uint16_t>(argv[++i]);
      if (!volume) {
        std::fprintf(stderr, "quenbrel-preview: --volume takes a whole number 0 to 65535\n");
        return std::nullopt;
      }
      options.volume = *volume;
    } else if (arg == "--screen") {
      const auto screen = ParseScreen(argv[++i]);
      if (!screen) {
        std::fprintf(stderr, "quenbrel-preview: --screen takes WIDTHxHEIGHT, both above 0\n");
        return std::nullopt;
      }
      options.screen = *screen;
    } else if (arg == "--pressed") {
      options.pressed = true;
    } else if (arg.starts_with("-") || haveOut) {
      std::fprintf(stderr, "quenbrel-preview: unexpected argument '%s'\n", argv[i]);
      return std::nullopt;
    } else {
      options.out = arg;
      haveOut = true;
    }
  }
  if (!haveOut) {
    std::fprintf(stderr, "quenbrel-preview: no output file given\n");
    return std::nullopt;
  }
  // The picture is a bitmap file whatever its name: a name that promises another format is
  // refused rather than given a file of the wrong kind.
  if (!HasBmpExtension(options.out)) {
    std::fprintf(stderr,
                 "quenbrel-preview: '%s' does not end in .bmp (the picture is a BMP file)\n",
                 options.out.c_str());
    return std::nullopt;
  }
  return options;
}

std::string FolderWithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

int Run(const Options& options) {
  PreviewFace preview;
  try {
    preview = RenderPreview({options.dir ? FolderWithSeparator(*options.dir) : SettingsFolder(),
                             options.volume, options.screen},
                            options.pressed);
  } catch (const PreviewReported& reported) {
    // As the plug-in's error report shows it.
    std::fprintf(stderr, "%s\n", reported.what());
    return kFailed;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quenbrel-preview: %s\n", error.what());
    return kFailed;
  }

  try {
    SaveBmpFile(options.out, preview.face);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quenbrel-preview: %s\n", error.what());
    return kFailed;
  }
  const Rect& window = preview.window;
  const Rect& knob = preview.knob;
  std::printf("window %d %d %d %d knob %d %d %d %d\n", window.left, window.top, window.width,
              window.height, knob.left, knob.top, knob.width, knob.height);
  return 0;
}

}  // namespace
}  // namespace quenbrel

int main(int argc, char** argv) {
  quenbrel::UseBinaryStandardOutput();  // the printed bounds are data for scripts
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(quenbrel::kUsage.data(), stdout);
      return 0;
    }
  }
  const auto options = quenbrel::ParseArguments(argc, argv);
  if (!options) {
    std::fputs(quenbrel::kUsage.data(), stderr);
    return quenbrel::kBadArguments;
  }
  if (options->dir) {
    std::error_code error;
    if (!std::filesystem::is_directory(*options->dir, error)) {
      std::fprintf(stderr, "quenbrel-preview: --dir %s: no such folder\n", options->dir->c_str());
      std::fputs(quenbrel::kUsage.data(), stderr);
      return quenbrel::kBadArguments;
    }
  }
  return quenbrel::Run(*options);
}

// quenbrel-demo-host: a window of class "TForm1" titled "Orvandel", as the host shell's main
// window is, with a plain coloured surface that a plug-in can dock into. It ends on a close
// request, SIGTERM or SIGINT.
//
//   quenbrel-demo-host [--size WIDTHxHEIGHT] [--at X,Y]
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/framebuffer.h"
#include "platform/geometry.h"
#include "platform/windowing.h"
#include "platform/x11/x11_windowing.h"

namespace {

using quenbrel::Framebuffer;
using quenbrel::Rect;

constexpr char kUsage[] = "usage: quenbrel-demo-host [--size WIDTHxHEIGHT] [--at X,Y]\n";
// Upper limit for each side given to --size. Positions from --at are not held to it, and they may
// be negative.
constexpr std::int32_t kMaxSide = 32767;

// The whole text has to be one number. std::from_chars skips no blanks and takes no plus sign, and
// stopping short of the end means something was left over, so "640px" gives nullopt, as do empty
// text and a number beyond 32 bits.
std::optional<std::int32_t> ParseInt(std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

// "AxB" or "A,B" into two numbers.
std::optional<std::pair<std::int32_t, std::int32_t>> ParsePair(std::string_view text,
                                                               char separator) {
  // The first separator splits the text. A second one stays in the right-hand part, where ParseInt
  // refuses it: "1x2x3" fails on "2x3".
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  std::optional<std::int32_t> first = ParseInt(text.substr(0, at));
  std::optional<std::int32_t> second = ParseInt(text.substr(at + 1));
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

// A dark slate surface with a lighter band along the top, like a desktop panel.
Framebuffer HostFace(int width, int height) {
  Framebuffer face(width, height);
  for (int y = 0; y < height; ++y) {
    // Runs from 0x30 in the top row to 0x50 in the bottom one; a height of 1 divides by 1 instead
    // of 0. In the last row of 160 the shade is 0x50, so red is 0x28, green 0x3C and the color
    // 0x283C50.
    const std::uint32_t shade =
        static_cast<std::uint32_t>(0x30 + (0x20 * y) / (height > 1 ? height - 1 : 1));
    const std::uint32_t color = y < 4 ? 0x5A7FA8 : (shade / 2) << 16 | (shade * 3 / 4) << 8 | shade;
    for (int x = 0; x < width; ++x) face.At(x, y) = color;
  }
  return face;
}

}  // namespace

int main(int argc, char** argv) {
  Rect bounds{0, 0, 640, 160};
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((option != "--size" && option != "--at") || i + 1 >= argc) {
      std::fprintf(stderr, "quenbrel-demo-host: unknown option or missing value: %s\n%s", argv[i],
                   kUsage);
      return 2;
    }
    // The value is used up here, so the loop's own ++i lands on the next option. The check above
    // has made sure that the value exists.
    const std::string_view value = argv[++i];
    if (option == "--size") {
      auto size = ParsePair(value, 'x');
      if (!size || size->first < 1 || size->second < 1 || size->first > kMaxSide ||
          size->second > kMaxSide) {
        std::fprintf(stderr,
                     "quenbrel-demo-host: --size wants WIDTHxHEIGHT, 1 to %d each, not \"%s\"\n",
                     kMaxSide, argv[i]);
        return 2;
      }
      bounds.width = size->first;
      bounds.height = size->second;
    } else {
      auto at = ParsePair(value, ',');
      if (!at) {
        std::fprintf(stderr, "quenbrel-demo-host: --at wants X,Y, not \"%s\"\n", argv[i]);
        return 2;
      }
      bounds.left = at->first;
      bounds.top = at->second;
    }
  }

  std::string error;
  std::unique_ptr<quenbrel::platform::Windowing> windowing =
      quenbrel::platform::CreateX11Windowing(&error);
  if (windowing == nullptr) {
    std::fprintf(stderr, "quenbrel-demo-host: %s\n", error.c_str());
    return 1;
  }
  HWND window =
      windowing->Create({quenbrel::platform::WindowKind::kTopLevel, "TForm1", "Orvandel", bounds});
  // The face is drawn once, at the size the window was created with; the loop below draws nothing
  // more.
  windowing->Present(window, HostFace(bounds.width, bounds.height));
  windowing->Show(window, true);
  for (;;) {
    const quenbrel::platform::Message message = windowing->Next();
    // WM_QUIT ends the loop whatever window it names, WM_CLOSE only when it is for this one. Other
    // messages are dropped.
    if (message.message == WM_QUIT || (message.message == WM_CLOSE && message.window == window))
      break;
  }
  windowing->Destroy(window);
  return 0;
}

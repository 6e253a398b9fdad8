#include "resources/builtin_skins.h"

#include <array>
#include <string>
#include <string_view>

#include "framework/exception.h"

#ifdef _WIN32
#include <vector>

#include "platform/win_types.h"
#endif

namespace quenbrel {

namespace {

// The colour table shared by both skins, in the order of the letters that draw them below.
constexpr std::string_view kColorLetters = "WLMSTDBF";
constexpr std::array<std::uint32_t, 8> kColorTable = {
    0xFFFFFF,  // W white
    0xD2D2D2,  // L light grey
    0x9D9D9D,  // M mid grey
    0x65DDFF,  // S sky blue
    0x4BA1B9,  // T steel blue
    0x535353,  // D dark grey
    0x001EFF,  // B blue
    0xFF00FF,  // F fuchsia, shown transparent in the knob
};

constexpr std::uint8_t ColorIndex(char letter) {
  return static_cast<std::uint8_t>(kColorLetters.find(letter));
}

// The track, row by row. Every row is alike along its middle, so a row is given by seven
// columns: x 0, 1, 2, the run 3 to 96, and 97, 98, 99. Rows 0 to 13 are the empty track half (a
// raised frame around a sunken light-grey groove), rows 14 to 27 the filled track half (the same
// frame around a raised sky-blue bar).
constexpr int kTrackWidth = 100;
constexpr int kTrackHeight = 28;
constexpr std::array<std::string_view, kTrackHeight> kTrackRows = {
    "WWWWWWM", "WLLLLLM", "WLWMWLM", "WLWLWLM", "WLWLWLM", "WLWLWLM", "WLWLWLM",
    "WLWLWLM", "WLWLWLM", "WLWLWLM", "WLWLWLM", "WLWWWLM", "WLLLLLM", "WMMMMMM",
    "WWWWWWM", "WLLLLLM", "WLWWTLM", "WLWSTLM", "WLWSTLM", "WLWSTLM", "WLWSTLM",
    "WLWSTLM", "WLWSTLM", "WLWSTLM", "WLWSTLM", "WLWTTLM", "WLLLLLM", "WMMMMMM",
};

constexpr std::uint8_t TrackPixel(int x, int y) {
  const int column = x < 3 ? x : x <= 96 ? 3 : x - 93;
  return ColorIndex(kTrackRows[static_cast<std::size_t>(y)][static_cast<std::size_t>(column)]);
}

// The knob, the idle half (dark-grey base) left of the pressed half (blue base).
constexpr int kKnobWidth = 10;
constexpr int kKnobHeight = 11;
constexpr std::array<std::string_view, kKnobHeight> kKnobRows = {
    "WWTFFWWTFF", "SSTFFSSTFF", "SSTFFSSTFF", "SSTFFSSTFF", "SSTFFSSTFF", "SSTFFSSTFF",
    "SSTFFSSTFF", "SSTFFSSTFF", "SSDFFSSBFF", "TDDDFTBBBF", "DDDDDBBBBB",
};

constexpr std::uint8_t KnobPixel(int x, int y) {
  return ColorIndex(kKnobRows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
}

// An 8-bit bitmap file: file header, 40-byte info header, colour table, rows bottom-up, each
// padded to a multiple of four bytes.
constexpr std::size_t kHeadersSize = 14 + 40;
constexpr std::size_t kColorTableSize = kColorTable.size() * 4;

constexpr std::size_t RowStride(int width) { return (static_cast<std::size_t>(width) + 3) / 4 * 4; }

constexpr std::size_t BmpFileSize(int width, int height) {
  return kHeadersSize + kColorTableSize + RowStride(width) * static_cast<std::size_t>(height);
}

template <std::size_t N>
constexpr void Put16(std::array<std::uint8_t, N>& file, std::size_t at, std::uint32_t value) {
  file[at] = static_cast<std::uint8_t>(value & 0xFF);
  file[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

template <std::size_t N>
constexpr void Put32(std::array<std::uint8_t, N>& file, std::size_t at, std::uint32_t value) {
  Put16(file, at, value & 0xFFFF);
  Put16(file, at + 2, value >> 16);
}

template <int Width, int Height, class PixelIndex>
constexpr std::array<std::uint8_t, BmpFileSize(Width, Height)> BuildBmp(PixelIndex pixelIndex) {
  constexpr std::size_t size = BmpFileSize(Width, Height);
  constexpr std::size_t pixelOffset = kHeadersSize + kColorTableSize;
  std::array<std::uint8_t, size> file{};
  file[0] = 'B';
  file[1] = 'M';
  Put32(file, 2, static_cast<std::uint32_t>(size));  // bfSize
  Put32(file, 10, pixelOffset);                      // bfOffBits
  Put32(file, 14, 40);                               // biSize
  Put32(file, 18, Width);                            // biWidth
  Put32(file, 22, Height);                           // biHeight > 0: rows bottom-up
  Put16(file, 26, 1);                                // biPlanes
  Put16(file, 28, 8);                                // biBitCount
  Put32(file, 30, 0);                                // biCompression: BI_RGB
  Put32(file, 34, static_cast<std::uint32_t>(RowStride(Width) * Height));  // biSizeImage
  Put32(file, 46, kColorTable.size());                                     // biClrUsed
  for (std::size_t i = 0; i < kColorTable.size(); ++i) {
    const std::size_t at = kHeadersSize + i * 4;  // blue, green, red, reserved
    file[at] = static_cast<std::uint8_t>(kColorTable[i] & 0xFF);
    file[at + 1] = static_cast<std::uint8_t>((kColorTable[i] >> 8) & 0xFF);
    file[at + 2] = static_cast<std::uint8_t>((kColorTable[i] >> 16) & 0xFF);
  }
  for (int y = 0; y < Height; ++y) {
    const std::size_t row =
        pixelOffset + RowStride(Width) * static_cast<std::size_t>(Height - 1 - y);
    for (int x = 0; x < Width; ++x) file[row + static_cast<std::size_t>(x)] = pixelIndex(x, y);
  }
  return file;
}

template <std::size_t Rows>
constexpr bool DrawnWithKnownColors(const std::array<std::string_view, Rows>& rows,
                                    std::size_t width) {
  for (std::string_view row : rows) {
    if (row.size() != width) return false;
    for (char letter : row) {
      if (kColorLetters.find(letter) == std::string_view::npos) return false;
    }
  }
  return true;
}
static_assert(DrawnWithKnownColors(kTrackRows, 7));
static_assert(DrawnWithKnownColors(kKnobRows, kKnobWidth));

constexpr auto kTrackBmp = BuildBmp<kTrackWidth, kTrackHeight>(TrackPixel);
constexpr auto kKnobBmp = BuildBmp<kKnobWidth, kKnobHeight>(KnobPixel);

#ifdef _WIN32
// The executable's BITMAP resource as a bitmap file: the resource holds the info header, the
// colour table and the pixels; the file header in front says where the pixels begin. Empty when
// the executable has no such resource (the test programs and tools link none).
std::vector<std::uint8_t> ExecutableBitmapFile(int resource) {
  HRSRC found =
      FindResourceA(nullptr, MAKEINTRESOURCEA(resource), MAKEINTRESOURCEA(2));  // RT_BITMAP
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const DWORD size = SizeofResource(nullptr, found);
  const auto* dib = static_cast<const std::uint8_t*>(LockResource(loaded));
  if (dib == nullptr || size < 40) return {};
  auto read32 = [dib](std::size_t at) {
    return static_cast<std::uint32_t>(dib[at]) | static_cast<std::uint32_t>(dib[at + 1]) << 8 |
           static_cast<std::uint32_t>(dib[at + 2]) << 16 |
           static_cast<std::uint32_t>(dib[at + 3]) << 24;
  };
  const std::uint32_t headerSize = read32(0);
  const std::uint32_t bitCount =
      static_cast<std::uint32_t>(dib[14]) | static_cast<std::uint32_t>(dib[15]) << 8;
  const std::uint32_t compression = read32(16);
  std::uint32_t colors = read32(32);
  if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
  const std::uint32_t masks = headerSize == 40 && compression == 3 ? 12 : 0;  // BI_BITFIELDS
  const std::uint32_t pixelsAt = 14 + headerSize + masks + colors * 4;
  const std::uint32_t fileSize = 14 + size;
  std::vector<std::uint8_t> file = {'B', 'M'};
  for (std::uint32_t value : {fileSize, 0u, pixelsAt}) {
    for (int shift = 0; shift < 32; shift += 8)
      file.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  file.insert(file.end(), dib, dib + size);
  return file;
}
#endif

}  // namespace

std::span<const std::uint8_t> BuiltinSkinBmp(int resource) {
#ifdef _WIN32
  // The executable's own bitmap resources come first, as on Windows they are the built-in skins.
  static const std::vector<std::uint8_t> track = ExecutableBitmapFile(kTrackSkinResource);
  static const std::vector<std::uint8_t> knob = ExecutableBitmapFile(kKnobSkinResource);
  if (resource == kTrackSkinResource && !track.empty()) return track;
  if (resource == kKnobSkinResource && !knob.empty()) return knob;
#endif
  return CompiledInSkinBmp(resource);
}

std::span<const std::uint8_t> CompiledInSkinBmp(int resource) {
  switch (resource) {
    case kTrackSkinResource:
      return kTrackBmp;
    case kKnobSkinResource:
      return kKnobBmp;
    default:
      throw Exception("Resource " + std::to_string(resource) + " not found");
  }
}

}  // namespace quenbrel

// Decoding a skin file, per pixel layout, on a 4096x4096 picture and on the built-in track's
// size (100x28), side by side with what bounds it:
//   quenbrel_decode  DecodeBmp, rows from the top as 32-bit 0xAARRGGBB
//   quenbrel_load    TBitmap::LoadFromBytes, the loader's 24-bit rows (what the plug-in runs)
//   stb_rgba/stb_rgb stb_image on the same bytes, 4 and 3 channels (where it reads the layout,
//                    and where the header was found at build time)
//   memcpy           a copy of the file's bytes into memory already allocated
//   malloc_memcpy    the same copy into a fresh allocation, freed again
// Bytes processed are the file's bytes, so the rates compare directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/bitmap.h"
#include "framework/bmp_decoder.h"

#if QUENBREL_HAVE_STB_IMAGE
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#endif

namespace quenbrel {
namespace {

enum class Layout { kPal1, kPal4, kPal8, kRle4, kRle8, kRgb565, kRgb24, kRgb32 };

struct LayoutInfo {
  Layout layout;
  const char* name;
  unsigned bitsPerPixel;
  std::uint32_t compression;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  bool stbReads;
};

constexpr LayoutInfo kLayouts[] = {
    {Layout::kPal1, "pal1", 1, 0, true},    {Layout::kPal4, "pal4", 4, 0, true},
    {Layout::kPal8, "pal8", 8, 0, true},    {Layout::kRle4, "rle4", 4, 2, false},
    {Layout::kRle8, "rle8", 8, 1, false},   {Layout::kRgb565, "rgb565", 16, 3, true},
    {Layout::kRgb24, "rgb24", 24, 0, true}, {Layout::kRgb32, "rgb32", 32, 0, true},
};

class ByteWriter {
 public:
  void U8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A fixed pseudo-random sequence, so every run decodes the same pictures.
class Random {
 public:
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state_ >> 33);
  }

 private:
  std::uint64_t state_ = 0x5EED;
};

// Flat areas broken into horizontal runs of 1 to 64 pixels, as drawn skins are: the indices an
// RLE stream codes, and also the colours of the other layouts.
std::vector<std::uint8_t> RunIndices(int width, int height, unsigned colours, Random& random) {
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const int run = 1 + static_cast<int>(random.Next() % 64);
      const auto index = static_cast<std::uint8_t>(random.Next() % colours);
      for (int i = 0; i < run && x < width; ++i, ++x) {
        indices[static_cast<std::size_t>(y) * width + x] = index;
      }
    }
  }
  return indices;
}

// Runs of three or more become run codes, the pixels between them literal groups (at least
// three long, else runs of one or two).
void EncodeRleRow(ByteWriter& out, const std::uint8_t* row, int width, bool rle4) {
  int x = 0;
  auto emitRun = [&](int count, std::uint8_t index) {
    out.U8(static_cast<std::uint32_t>(count));
    out.U8(rle4 ? (index << 4 | index) : index);
  };
  auto emitLiteral = [&](int start, int count) {
    if (count < 3) {
      for (int i = 0; i < count; ++i) emitRun(1, row[start + i]);
      return;
    }
    out.U8(0);
    out.U8(static_cast<std::uint32_t>(count));
    int bytes = 0;
    for (int i = 0; i < count; i += rle4 ? 2 : 1, ++bytes) {
      const std::uint32_t high = row[start + i];
      out.U8(rle4 ? (high << 4 | (i + 1 < count ? row[start + i + 1] : 0)) : high);
    }
    if (bytes % 2 != 0) out.U8(0);
  };
  int literalStart = 0;
  while (x < width) {
    int run = 1;
    while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
    if (run >= 3) {
      for (int start = literalStart; start < x; start += 255) {
        emitLiteral(start, std::min(255, x - start));
      }
      emitRun(run, row[x]);
      literalStart = x + run;
    }
    x += run;
  }
  for (int start = literalStart; start < width; start += 255) {
    emitLiteral(start, std::min(255, width - start));
  }
}

std::vector<std::uint8_t> MakeFile(const LayoutInfo& info, int width, int height) {
  Random random;
  const unsigned colours = info.bitsPerPixel <= 8 ? 1u << info.bitsPerPixel : 256;
  const std::vector<std::uint8_t> indices = RunIndices(width, height, colours, random);
  std::vector<std::uint32_t> palette(256);
  for (std::uint32_t& colour : palette) colour = random.Next() & 0xFFFFFF;

  ByteWriter pixels;
  const std::uint64_t stride =
      (static_cast<std::uint64_t>(width) * info.bitsPerPixel + 31) / 32 * 4;
  for (int row = height - 1; row >= 0; --row) {  // bottom-up
    const std::uint8_t* line = indices.data() + static_cast<std::size_t>(row) * width;
    if (info.compression == 1 || info.compression == 2) {
      EncodeRleRow(pixels, line, width, info.compression == 2);
      pixels.U8(0);
      pixels.U8(row == 0 ? 1 : 0);  // end of line, or of the bitmap
      continue;
    }
    const std::size_t start = pixels.bytes().size();
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = palette[line[x]];
      switch (info.bitsPerPixel) {
        case 1:
        case 4: {
          const unsigned perByte = 8 / info.bitsPerPixel;
          if (x % perByte == 0) pixels.U8(0);
          const unsigned shift = 8 - info.bitsPerPixel * (x % perByte + 1);
          pixels.bytes().back() |= static_cast<std::uint8_t>(line[x] << shift);
          break;
        }
        case 8:
          pixels.U8(line[x]);
          break;
        case 16:
          pixels.U16((rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F));
          break;
        case 24:
          pixels.U8(rgb);
          pixels.U8(rgb >> 8);
          pixels.U8(rgb >> 16);
          break;
        default:
          pixels.U32(rgb);
          break;
      }
    }
    while (pixels.bytes().size() - start < stride) pixels.U8(0);
  }

  const std::uint32_t tableBytes = info.bitsPerPixel <= 8 ? 4u << info.bitsPerPixel : 0;
  const std::uint32_t maskBytes = info.compression == 3 ? 12 : 0;
  const std::uint32_t offset = 14 + 40 + maskBytes + tableBytes;
  ByteWriter file;
  file.U8('B');
  file.U8('M');
  file.U32(offset + static_cast<std::uint32_t>(pixels.bytes().size()));
  file.U32(0);
  file.U32(offset);
  file.U32(40);
  file.U32(static_cast<std::uint32_t>(width));
  file.U32(static_cast<std::uint32_t>(height));
  file.U16(1);
  file.U16(info.bitsPerPixel);
  file.U32(info.compression);
  file.U32(static_cast<std::uint32_t>(pixels.bytes().size()));
  file.U32(2835);
  file.U32(2835);
  file.U32(0);
  file.U32(0);
  if (maskBytes != 0) {
    file.U32(0xF800);
    file.U32(0x07E0);
    file.U32(0x001F);
  }
  for (std::uint32_t i = 0; i < tableBytes / 4; ++i) file.U32(palette[i]);
  file.bytes().insert(file.bytes().end(), pixels.bytes().begin(), pixels.bytes().end());
  return std::move(file.bytes());
}

// The file of the last layout and size asked for: the cases of one file run one after the
// other, so each picture is made once and only one is held at a time.
const std::vector<std::uint8_t>& SampleFile(const LayoutInfo& info, int width, int height) {
  static std::tuple<Layout, int, int> key{Layout::kPal1, 0, 0};
  static std::vector<std::uint8_t> file;
  if (key != std::tuple{info.layout, width, height}) {
    file = MakeFile(info, width, height);
    key = {info.layout, width, height};
  }
  return file;
}

void Finish(benchmark::State& state, const std::vector<std::uint8_t>& file) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void QuenbrelDecode(benchmark::State& state, LayoutInfo info, int width, int height) {
  const std::vector<std::uint8_t>& file = SampleFile(info, width, height);
  for (auto _ : state) {
    DecodedBmp decoded = DecodeBmp(file);
    benchmark::DoNotOptimize(decoded.pixels.data());
  }
  Finish(state, file);
}

void QuenbrelLoad(benchmark::State& state, LayoutInfo info, int width, int height) {
  const std::vector<std::uint8_t>& file = SampleFile(info, width, height);
  for (auto _ : state) {
    TBitmap bitmap;
    bitmap.LoadFromBytes(file);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
  Finish(state, file);
}

#if QUENBREL_HAVE_STB_IMAGE
void StbLoad(benchmark::State& state, LayoutInfo info, int width, int height, int channels) {
  const std::vector<std::uint8_t>& file = SampleFile(info, width, height);
  for (auto _ : state) {
    int w = 0;
    int h = 0;
    int n = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, channels);
    if (pixels == nullptr) {
      state.SkipWithError(stbi_failure_reason());
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  Finish(state, file);
}
#endif

void Memcpy(benchmark::State& state, LayoutInfo info, int width, int height) {
  const std::vector<std::uint8_t>& file = SampleFile(info, width, height);
  std::vector<std::uint8_t> copy(file.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), file.data(), file.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  Finish(state, file);
}

void MallocMemcpy(benchmark::State& state, LayoutInfo info, int width, int height) {
  const std::vector<std::uint8_t>& file = SampleFile(info, width, height);
  for (auto _ : state) {
    auto* copy = static_cast<std::uint8_t*>(std::malloc(file.size()));
    std::memcpy(copy, file.data(), file.size());
    benchmark::DoNotOptimize(copy);
    benchmark::ClobberMemory();
    std::free(copy);
  }
  Finish(state, file);
}

const bool kRegistered = [] {
  const std::pair<int, int> sizes[] = {{4096, 4096}, {100, 28}};
  for (const auto& size : sizes) {
    const int width = size.first;  // named, not bound: lambdas below capture them
    const int height = size.second;
    for (const LayoutInfo& info : kLayouts) {
      const std::string prefix = "BmpDecode/" + std::string(info.name) + "/" +
                                 std::to_string(width) + "x" + std::to_string(height) + "/";
      auto add = [&](const char* what, auto function, auto... extra) {
        auto* b = benchmark::RegisterBenchmark((prefix + what).c_str(), function, info, width,
                                               height, extra...);
        b->Unit(width > 1000 ? benchmark::kMillisecond : benchmark::kMicrosecond);
        if (width > 1000) b->MinTime(0.5);
      };
      add("quenbrel_decode", QuenbrelDecode);
      add("quenbrel_load", QuenbrelLoad);
#if QUENBREL_HAVE_STB_IMAGE
      if (info.stbReads) {
        add("stb_rgba", StbLoad, 4);
        add("stb_rgb", StbLoad, 3);
      }
#endif
      add("memcpy", Memcpy);
      add("malloc_memcpy", MallocMemcpy);
    }
  }
  return true;
}();

}  // namespace
}  // namespace quenbrel

#include "framework/row_bands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace quenbrel {

namespace {

// Past four the faults of one picture no longer come in faster, and the program shares the
// machine with its desktop.
constexpr unsigned kMaxBands = 4;

}  // namespace

unsigned RowBandCount(std::uint64_t rows, std::uint64_t pictureBytes) {
  if (pictureBytes < kBandedPictureBytes || rows < 2) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::uint64_t>({kMaxBands, cores, rows}));
}

void ForEachRowBand(std::uint64_t rows, std::uint64_t pictureBytes,
                    const std::function<void(std::uint64_t begin, std::uint64_t end)>& work) {
  const unsigned bands = RowBandCount(rows, pictureBytes);
  const auto bandStart = [&](unsigned band) { return rows * band / bands; };
  std::vector<std::thread> helpers;
  helpers.reserve(bands - 1);
  // Band 0 is the calling thread's, done after the others are started.
  for (unsigned band = 1; band < bands; ++band) {
    const std::uint64_t begin = bandStart(band);
    const std::uint64_t end = bandStart(band + 1);
    try {
      helpers.emplace_back([&work, begin, end] { work(begin, end); });
    } catch (const std::system_error&) {
      work(begin, end);
    }
  }
  work(0, bandStart(1));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace quenbrel

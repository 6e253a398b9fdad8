#include "framework/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace quenbrel {
namespace {

struct BandCase {
  std::uint64_t rows;
  std::uint64_t pictureBytes;
};

// Every row is handed out exactly once, whether the picture is split or not, and however the
// rows divide among the bands.
TEST(RowBands, EveryRowOnce) {
  const BandCase cases[] = {
      {0, 0},
      {1, kBandedPictureBytes * 4},
      {3, kBandedPictureBytes},
      {4097, kBandedPictureBytes},
      {4097, kBandedPictureBytes - 1},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " rows of " << c.pictureBytes << " bytes");
    const auto seen = std::make_unique<std::atomic<int>[]>(c.rows);
    std::atomic<unsigned> bands{0};
    ForEachRowBand(c.rows, c.pictureBytes, [&](std::uint64_t begin, std::uint64_t end) {
      ++bands;
      EXPECT_LE(begin, end);
      for (std::uint64_t y = begin; y < end && y < c.rows; ++y) ++seen[y];
    });
    for (std::uint64_t y = 0; y < c.rows; ++y) ASSERT_EQ(seen[y].load(), 1) << "row " << y;
    EXPECT_EQ(bands.load(), RowBandCount(c.rows, c.pictureBytes));
    EXPECT_LE(RowBandCount(c.rows, c.pictureBytes), std::max<std::uint64_t>(c.rows, 1));
  }
}

// A small picture stays on the calling thread; a large one is shared out where the machine
// has the cores for it.
TEST(RowBands, OnlyLargePicturesLeaveTheCallingThread) {
  const auto threadsFor = [](std::uint64_t bytes) {
    std::mutex lock;
    std::set<std::thread::id> threads;
    ForEachRowBand(64, bytes, [&](std::uint64_t, std::uint64_t) {
      const std::lock_guard<std::mutex> held(lock);
      threads.insert(std::this_thread::get_id());
    });
    return threads;
  };
  EXPECT_EQ(threadsFor(kBandedPictureBytes - 1), std::set{std::this_thread::get_id()});
  const std::set<std::thread::id> large = threadsFor(kBandedPictureBytes);
  EXPECT_EQ(large.count(std::this_thread::get_id()), 1u);
  EXPECT_EQ(large.size(), RowBandCount(64, kBandedPictureBytes));
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_GT(large.size(), 1u);
  }
}

}  // namespace
}  // namespace quenbrel

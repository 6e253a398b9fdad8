// The pure rules between the mixer's 16-bit volume values and the sound server's per-channel
// volumes: the linear scale (65535 is the server's 100 %, louder reads as 65535), how one, two or
// one-per-channel mixer values spread over a line's channels and are gathered back, and the
// memory of the last write that makes a value set read back unchanged. No server call lives
// here, so the rules are tested without one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quenbrel::platform::pulse {

// Where a channel sits as seen by a two-value (left, right) mixer request.
enum class ChannelSide { kLeft, kRight, kMiddle };

// The server's 100 % (its "normal" volume) and the mixer's full scale.
inline constexpr std::uint32_t kServerVolumeNorm = 0x10000;
inline constexpr std::uint32_t kMixerVolumeMax = 65535;

// value * norm / 65535 to the nearest integer. The divisor is odd, so no exact half arises.
constexpr std::uint32_t ServerVolumeFromMixer(std::uint16_t value) {
  return static_cast<std::uint32_t>(
      (std::uint64_t{value} * kServerVolumeNorm + kMixerVolumeMax / 2) / kMixerVolumeMax);
}

// volume * 65535 / norm to the nearest integer, an exact half to the even neighbour; anything
// at or above the norm is full scale.
constexpr std::uint16_t MixerVolumeFromServer(std::uint32_t volume) {
  if (volume >= kServerVolumeNorm) return static_cast<std::uint16_t>(kMixerVolumeMax);
  const std::uint64_t scaled = std::uint64_t{volume} * kMixerVolumeMax;
  std::uint64_t quotient = scaled / kServerVolumeNorm;
  const std::uint64_t remainder = scaled % kServerVolumeNorm;
  const std::uint64_t half = kServerVolumeNorm / 2;
  if (remainder > half || (remainder == half && (quotient & 1U) != 0)) ++quotient;
  return static_cast<std::uint16_t>(quotient);
}

namespace detail {
// The loudest of the values on one side; where the line has no channel on that side, the
// loudest of all.
inline std::uint16_t LoudestOnSide(std::span<const std::uint16_t> channelValues,
                                   std::span<const ChannelSide> sides, ChannelSide side) {
  std::optional<std::uint16_t> loudest;
  for (std::size_t i = 0; i < channelValues.size(); ++i) {
    if (sides[i] == side) loudest = std::max<std::uint16_t>(loudest.value_or(0), channelValues[i]);
  }
  if (loudest) return *loudest;
  return channelValues.empty() ? 0 : *std::max_element(channelValues.begin(), channelValues.end());
}
}  // namespace detail

// The value of every channel for a write of `values` on a line whose channels lie on `sides`:
// one value sets every channel; two values set the left-side channels to the first, the
// right-side ones to the second and the others to the larger of the two; on a line of more
// than two channels, one value per channel sets each in the server's channel order. Any other
// count is refused (nullopt).
inline std::optional<std::vector<std::uint16_t>> ChannelValuesForWrite(
    std::span<const std::uint16_t> values, std::span<const ChannelSide> sides) {
  const std::size_t channels = sides.size();
  if (channels == 0) return std::nullopt;
  if (values.size() == 1) return std::vector<std::uint16_t>(channels, values[0]);
  if (values.size() == 2 && channels >= 2) {
    std::vector<std::uint16_t> result(channels);
    for (std::size_t i = 0; i < channels; ++i) {
      switch (sides[i]) {
        case ChannelSide::kLeft:
          result[i] = values[0];
          break;
        case ChannelSide::kRight:
          result[i] = values[1];
          break;
        case ChannelSide::kMiddle:
          result[i] = std::max(values[0], values[1]);
          break;
      }
    }
    return result;
  }
  if (channels > 2 && values.size() == channels) {
    return std::vector<std::uint16_t>(values.begin(), values.end());
  }
  return std::nullopt;
}

// The `count` mixer values that a read gives for these channel values: one value is the
// loudest channel; two are the loudest left-side and the loudest right-side channel (a side
// without channels takes the loudest of all); on a line of more than two channels, one per
// channel gives each. Any other count is refused (nullopt).
inline std::optional<std::vector<std::uint16_t>> MixerValuesForRead(
    std::span<const std::uint16_t> channelValues, std::span<const ChannelSide> sides,
    std::size_t count) {
  const std::size_t channels = sides.size();
  if (channels == 0 || channelValues.size() != channels) return std::nullopt;
  if (count == 1) {
    return std::vector<std::uint16_t>{
        *std::max_element(channelValues.begin(), channelValues.end())};
  }
  if (count == 2 && channels >= 2) {
    return std::vector<std::uint16_t>{
        detail::LoudestOnSide(channelValues, sides, ChannelSide::kLeft),
        detail::LoudestOnSide(channelValues, sides, ChannelSide::kRight)};
  }
  if (channels > 2 && count == channels)
    return std::vector<std::uint16_t>(channelValues.begin(), channelValues.end());
  return std::nullopt;
}

// A volume write as the mixer asked for it and as it went to the server.
struct VolumeWrite {
  std::vector<std::uint16_t> values;         // the mixer values as given (1, 2 or per channel)
  std::vector<std::uint16_t> channelValues;  // spread over the channels
  std::vector<std::uint32_t> serverVolumes;  // what the server was asked to set
};

// The most channels a server object has (the server's own limit).
inline constexpr std::size_t kMaxServerChannels = 32;

// A line whose channel count can change under a caller that learned it earlier (destination 0,
// which follows the default sink) also serves the counts that other sinks had: any count of two
// or more that is not one of the line's own shapes is taken as its first two values, Left and
// Right. A write sets the line from them as a two-value write does (a mono line to the louder),
// and a read gives the two-value read (a mono line's value twice) with the louder of the pair
// for every further value. So a caller of a stereo or surround line keeps working when the
// default sink becomes a mono, stereo or surround one.
enum class LearnedCounts { kRefused, kServed };

namespace detail {
inline bool IsOwnShape(std::size_t count, std::size_t channels) {
  return count == 1 || (count == 2 && channels >= 2) || (channels > 2 && count == channels);
}
inline bool IsLearnedShape(std::size_t count, std::span<const ChannelSide> sides,
                           LearnedCounts rule) {
  return rule == LearnedCounts::kServed && !sides.empty() && count >= 2 &&
         count <= kMaxServerChannels && !IsOwnShape(count, sides.size());
}
}  // namespace detail

// Plans a write of `values` on a line with these channel sides; nullopt for a refused count.
inline std::optional<VolumeWrite> PlanVolumeWrite(std::span<const std::uint16_t> values,
                                                  std::span<const ChannelSide> sides,
                                                  LearnedCounts rule = LearnedCounts::kRefused) {
  std::optional<std::vector<std::uint16_t>> channelValues;
  if (!detail::IsLearnedShape(values.size(), sides, rule)) {
    channelValues = ChannelValuesForWrite(values, sides);
  } else if (sides.size() == 1) {
    channelValues = std::vector<std::uint16_t>{std::max(values[0], values[1])};
  } else {
    channelValues = ChannelValuesForWrite(values.first(2), sides);
  }
  if (!channelValues) return std::nullopt;
  VolumeWrite write;
  write.values.assign(values.begin(), values.end());
  write.serverVolumes.reserve(channelValues->size());
  for (std::uint16_t value : *channelValues)
    write.serverVolumes.push_back(ServerVolumeFromMixer(value));
  write.channelValues = std::move(*channelValues);
  return write;
}

// The `count` mixer values of a line whose server volumes are `serverVolumes`. While the
// server still reports exactly what `lastWrite` asked for, the values written are given back
// (a read in the same shape gets them unchanged), so a knob does not jump after a drag even
// where the channel rules or the scale could not carry a value there and back.
inline std::optional<std::vector<std::uint16_t>> ReadVolume(
    std::span<const std::uint32_t> serverVolumes, std::span<const ChannelSide> sides,
    std::size_t count, const VolumeWrite* lastWrite, LearnedCounts rule = LearnedCounts::kRefused) {
  if (serverVolumes.size() != sides.size()) return std::nullopt;
  const bool kept =
      lastWrite != nullptr && std::ranges::equal(lastWrite->serverVolumes, serverVolumes);
  if (detail::IsLearnedShape(count, sides, rule)) {
    if (kept && lastWrite->values.size() == count) return lastWrite->values;
    const std::size_t own = sides.size() == 1 ? 1 : 2;
    std::optional<std::vector<std::uint16_t>> pair =
        ReadVolume(serverVolumes, sides, own, lastWrite);
    if (!pair) return std::nullopt;
    if (own == 1) pair->push_back((*pair)[0]);
    pair->resize(count, std::max((*pair)[0], (*pair)[1]));
    return pair;
  }
  if (kept) {
    if (count == lastWrite->values.size()) return lastWrite->values;
    return MixerValuesForRead(lastWrite->channelValues, sides, count);
  }
  std::vector<std::uint16_t> channelValues;
  channelValues.reserve(serverVolumes.size());
  for (std::uint32_t volume : serverVolumes) channelValues.push_back(MixerVolumeFromServer(volume));
  return MixerValuesForRead(channelValues, sides, count);
}

}  // namespace quenbrel::platform::pulse

#include "platform/whole_file_read.h"

#include <algorithm>

namespace quenbrel::files {

ReadResult ReadAllWithin(std::uint64_t sizeAtOpen, std::uint64_t maxBytes, const ReadSome& readSome,
                         std::string& content, std::string* reason) {
  const auto refuse = [&](ReadResult result, std::string text) {
    content.clear();
    if (reason != nullptr) *reason = std::move(text);
    return result;
  };
  const auto tooLarge = [&] {
    return refuse(ReadResult::kTooLarge, "is larger than " + std::to_string(maxBytes) + " bytes");
  };
  content.clear();
  if (sizeAtOpen > maxBytes) return tooLarge();
  // One byte more than the file had, so that its end is seen without growing the buffer.
  content.resize(static_cast<std::size_t>(sizeAtOpen) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) {
      // The file grew while it was read: room for more, up to one byte past the limit.
      const std::uint64_t room = std::min<std::uint64_t>(
          std::max<std::uint64_t>(content.size() * 2, 1 << 16), maxBytes + 1);
      content.resize(static_cast<std::size_t>(room));
    }
    std::string error;
    const std::int64_t count = readSome(content.data() + filled, content.size() - filled, &error);
    if (count < 0) return refuse(ReadResult::kFailed, error);
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
    if (filled > maxBytes) return tooLarge();
  }
  content.resize(filled);
  return ReadResult::kRead;
}

}  // namespace quenbrel::files

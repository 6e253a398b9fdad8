#include "platform/whole_file_read.h"

#include <algorithm>

namespace quenbrel::files {

ChunkedRead ReadAllWithin(std::uint64_t sizeAtOpen, std::uint64_t maxBytes,
                          const ReadSome& readSome, std::string& content) {
  content.clear();
  if (sizeAtOpen > maxBytes) return ChunkedRead::kTooLarge;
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
    const std::int64_t count = readSome(content.data() + filled, content.size() - filled);
    if (count < 0) {
      content.clear();
      return ChunkedRead::kFailed;
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
    if (filled > maxBytes) {
      content.clear();
      return ChunkedRead::kTooLarge;
    }
  }
  content.resize(filled);
  return ChunkedRead::kRead;
}

}  // namespace quenbrel::files

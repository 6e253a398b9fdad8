// The loop of a whole-file read with a size limit, the same on every system: the system's part
// is only how many bytes a file has when it is opened and how some more of it are read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/files.h"

namespace quenbrel::files {

// Some more bytes of the file into the buffer: how many (0 at its end), or -1 with the system's
// words for the error in *error.
using ReadSome = std::function<std::int64_t(char* buffer, std::size_t size, std::string* error)>;

// Reads the file into content, as ReadWholeFile does: sizeAtOpen sizes the buffer in one step, so
// that the bytes are read straight into it; a file larger than maxBytes (already at its opening,
// or grown while it is read) is refused as soon as that is known, with nothing of it kept.
ReadResult ReadAllWithin(std::uint64_t sizeAtOpen, std::uint64_t maxBytes, const ReadSome& readSome,
                         std::string& content, std::string* reason);

// A whole file read into memory, for OpenWholeFile.
class WholeFileInMemory final : public WholeFile {
 public:
  explicit WholeFileInMemory(std::string bytes) : bytes_(std::move(bytes)) {}
  std::span<const std::uint8_t> Bytes() const override {
    return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
  }

 private:
  std::string bytes_;
};

}  // namespace quenbrel::files

// Fresh memory for pictures. Writing a picture into fresh memory costs a page fault per page
// touched; for a 4096x4096 picture with small pages that is tens of thousands of faults, more
// time than the decoding itself. Where the system offers huge pages on request (Linux transparent
// huge pages) large pixel buffers ask for them; elsewhere the hint does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quenbrel {

// A hint about memory just allocated and not yet touched; the contents are not changed.
void AdviseLargePixelBuffer(void* data, std::size_t bytes);

// The bytes of a picture. A new buffer's bytes are left as the allocator gives them, since its
// rows are about to be written whole; nothing walks the buffer byte by byte to make or free it.
// The bytes start on a cache line (kAlignment), so rows whose length is a multiple of it can be
// streamed out in whole lines.
class PixelBuffer {
 public:
  static constexpr std::size_t kAlignment = 64;

  PixelBuffer() = default;
  explicit PixelBuffer(std::size_t bytes);

  PixelBuffer(const PixelBuffer& other);
  PixelBuffer& operator=(const PixelBuffer& other);
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;
  ~PixelBuffer() = default;

  std::size_t size() const { return size_; }
  // Null for an empty buffer.
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }

 private:
  struct Release {
    void operator()(std::uint8_t* bytes) const;
  };
  std::unique_ptr<std::uint8_t[], Release> bytes_;
  std::size_t size_ = 0;
};

}  // namespace quenbrel

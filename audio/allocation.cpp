/*
 * Serves audio blocks from whole pages or the heap, choosing by byte count alone.
 */
#include "audio/allocation.h"

#include "platform/page_memory.h"

namespace quenbrel {

void* AudioMemory::Allocate(std::size_t bytes) {
  if (bytes >= platform::kPageMemoryMinBytes) return platform::AllocatePages(bytes);
  return ::operator new(bytes, std::nothrow);
}

void AudioMemory::Release(void* block, std::size_t bytes) noexcept {
  // Must repeat Allocate's test on the same byte count, or heap memory could reach ReleasePages.
  if (bytes >= platform::kPageMemoryMinBytes) {
    platform::ReleasePages(block, bytes);
  } else {
    ::operator delete(block);
  }
}

AudioBlock<char[]> AllocateBytes(AudioMemory& memory, std::size_t count) {
  // The deleter keeps count for that.
  return AudioBlock<char[]>(static_cast<char*>(memory.Allocate(count)),
                            AudioMemoryRelease{&memory, count});
}

}  // namespace quenbrel

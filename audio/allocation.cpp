#include "audio/allocation.h"

namespace quenbrel {

void* AudioMemory::Allocate(std::size_t bytes) { return ::operator new(bytes, std::nothrow); }

void AudioMemory::Release(void* block) noexcept { ::operator delete(block); }

AudioBlock<char[]> AllocateBytes(AudioMemory& memory, std::size_t count) {
  return AudioBlock<char[]>(static_cast<char*>(memory.Allocate(count)),
                            AudioMemoryRelease{&memory});
}

}  // namespace quenbrel

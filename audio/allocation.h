// Where the audio component takes the memory of its wave format records, wave headers and data
// buffers from. The component asks through an AudioMemory, so that a test can refuse any single
// allocation and watch what was allocated and released; the default one uses the free store and
// answers a shortage with nullptr rather than an exception. Memory comes back uncleared.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace quenbrel {

class AudioMemory {
 public:
  virtual ~AudioMemory() = default;
  // `bytes` bytes of uncleared memory, or nullptr when they cannot be had.
  virtual void* Allocate(std::size_t bytes);
  virtual void Release(void* block) noexcept;
};

// Gives a block back to the AudioMemory it came from.
struct AudioMemoryRelease {
  AudioMemory* memory = nullptr;
  void operator()(void* block) const noexcept {
    if (block != nullptr) memory->Release(block);
  }
};

// One allocation of the audio component: a record, or (for char[]) a byte buffer.
template <class T>
using AudioBlock = std::unique_ptr<T, AudioMemoryRelease>;

// Storage for one T, its fields left unset; empty when the memory cannot be had.
template <class T>
AudioBlock<T> AllocateRecord(AudioMemory& memory) {
  static_assert(std::is_trivially_default_constructible_v<T> &&
                std::is_trivially_destructible_v<T>);
  void* storage = memory.Allocate(sizeof(T));
  if (storage == nullptr) return AudioBlock<T>(nullptr, AudioMemoryRelease{&memory});
  return AudioBlock<T>(new (storage) T, AudioMemoryRelease{&memory});
}

// A buffer of `count` bytes (a zero-byte buffer is a real, empty allocation); empty when the
// memory cannot be had.
AudioBlock<char[]> AllocateBytes(AudioMemory& memory, std::size_t count);

}  // namespace quenbrel

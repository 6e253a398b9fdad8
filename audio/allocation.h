// Where the audio component takes the memory of its wave format records, wave headers and data
// buffers from. The component asks through an AudioMemory, so that a test can refuse any single
// allocation and watch what was allocated and released; the default one takes blocks of a page
// or more in whole pages from the system (a wave buffer takes no memory until a sound is put in
// it) and smaller ones from the free store, and answers a shortage with nullptr rather than an
// exception. Memory comes back uncleared.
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
  // Gives back a block of Allocate, with the size it was asked for.
  virtual void Release(void* block, std::size_t bytes) noexcept;
};

// Gives a block back to the AudioMemory it came from.
struct AudioMemoryRelease {
  AudioMemory* memory = nullptr;
  std::size_t bytes = 0;
  void operator()(void* block) const noexcept {
    if (block != nullptr) memory->Release(block, bytes);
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
  const AudioMemoryRelease release{&memory, sizeof(T)};
  if (storage == nullptr) return AudioBlock<T>(nullptr, release);
  return AudioBlock<T>(new (storage) T, release);
}

// A buffer of `count` bytes (a zero-byte buffer is a real, empty allocation); empty when the
// memory cannot be had.
AudioBlock<char[]> AllocateBytes(AudioMemory& memory, std::size_t count);

}  // namespace quenbrel

/*
 * Takes blocks from mmap and returns them with munmap, or uses operator new and delete under
 * AddressSanitizer; both functions switch together, so a block goes back where it came from.
 */
#include <sys/mman.h>

#include <new>

#include "platform/address_sanitizer.h"
#include "platform/page_memory.h"

namespace quenbrel::platform {

#if defined(QUENBREL_ADDRESS_SANITIZER)

void* AllocatePages(std::size_t bytes) noexcept { return ::operator new(bytes, std::nothrow); }

void ReleasePages(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

void* AllocatePages(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // MAP_FAILED is not null, so it is translated here.
  return block == MAP_FAILED ? nullptr : block;
}

void ReleasePages(void* block, std::size_t bytes) noexcept {
  if (block != nullptr) (void)::munmap(block, bytes);
}

#endif

}  // namespace quenbrel::platform

/*
 * Takes whole pages straight from the system, zeroed and writable; null means zero bytes or
 * failure.
 */
#include <windows.h>

#include "platform/page_memory.h"

namespace quenbrel::platform {

void* AllocatePages(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void ReleasePages(void* block, std::size_t) noexcept {
  // MEM_RELEASE demands a size of 0.
  if (block != nullptr) (void)VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace quenbrel::platform

// Memory taken from the system in whole pages rather than from the free store. A page of it
// costs nothing until it is first written, and a released block goes back to the system at
// once, so buffers that are made early and filled late (the wave buffers, made when their
// format is set and filled only when a sound plays) take no memory while they wait. Built with
// AddressSanitizer, the blocks come from the free store, where overruns are caught.
#pragma once

#include <cstddef>

namespace quenbrel::platform {

// A block worth taking in pages: at least one whole page.
constexpr std::size_t kPageMemoryMinBytes = 4096;

// `bytes` bytes of uncleared memory, or nullptr when they cannot be had.
void* AllocatePages(std::size_t bytes) noexcept;
// Gives back a block of AllocatePages, with the size it was asked for.
void ReleasePages(void* block, std::size_t bytes) noexcept;

}  // namespace quenbrel::platform

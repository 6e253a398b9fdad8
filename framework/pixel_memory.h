// Fresh memory for large pictures. Writing a picture into fresh memory costs a page fault per
// page touched; for a 4096x4096 picture with small pages that is tens of thousands of faults,
// more time than the decoding itself. Where the system offers huge pages on request (Linux
// transparent huge pages) large pixel buffers ask for them; elsewhere this does nothing.
#pragma once

#include <cstddef>

namespace quenbrel {

// A hint about memory just allocated and not yet touched; the contents are not changed.
void AdviseLargePixelBuffer(void* data, std::size_t bytes);

}  // namespace quenbrel

#include "app/anchoring.h"

namespace quenbrel {

AnchoredBounds ComputeAnchoredBounds(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                     Size, std::int32_t) {
  return {x, y, h, w};
}

}  // namespace quenbrel

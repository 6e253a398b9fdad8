// The oracle of what the simulated screen shows: the part of a window's presented face that can
// be seen must equal a full composition there; what lies out of view may hold anything.
#pragma once

#include <gtest/gtest.h>

#include "platform/framebuffer.h"
#include "platform/sim/sim_desktop.h"
#include "platform/visible_part.h"

namespace quenbrel {

inline ::testing::AssertionResult SeenPartEquals(const Framebuffer& shown, Rect seen,
                                                 const Framebuffer& expected) {
  if (shown.width != expected.width || shown.height != expected.height) {
    return ::testing::AssertionFailure() << "a face of " << shown.width << "x" << shown.height
                                         << " shown, " << expected.width << "x" << expected.height
                                         << " expected";
  }
  const Rect area = IntersectionOf(seen, {0, 0, shown.width, shown.height});
  for (int y = area.top; y < area.top + area.height; ++y) {
    for (int x = area.left; x < area.left + area.width; ++x) {
      if (shown.At(x, y) != expected.At(x, y)) {
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " shows " << ::testing::PrintToString(shown.At(x, y))
               << ", composed " << ::testing::PrintToString(expected.At(x, y));
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The window's presented face where the desktop says it can be seen.
inline ::testing::AssertionResult SeenFaceEquals(platform::SimDesktop& desktop, HWND window,
                                                 const Framebuffer& expected) {
  const platform::SimDesktop::Window* info = desktop.Info(window);
  if (info == nullptr) return ::testing::AssertionFailure() << "no such window";
  return SeenPartEquals(info->face, desktop.VisibleRect(window), expected);
}

}  // namespace quenbrel

// Where the parts of a message box go: an optional icon at the top left, the text beside it and
// the OK button centred below. Pure arithmetic, so that the drawing and the tests (which click the
// button) agree on it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace quenbrel::platform {

inline constexpr int kMessageBoxMargin = 16;
inline constexpr int kMessageBoxIconSize = 32;
inline constexpr int kMessageBoxIconGap = 12;
inline constexpr int kMessageBoxMinWidth = 200;
inline constexpr int kMessageBoxMaxTextWidth = 480;
inline constexpr Size kOkButtonSize{80, 26};

struct MessageBoxLayout {
  Size window;
  Rect icon;  // zero-sized when there is no icon
  Rect text;  // the block of lines
  Rect button;
};

// textBlock: the widest line's width and the lines' total height.
MessageBoxLayout LayOutMessageBox(Size textBlock, bool withIcon);

// The OK button of a box of this size.
Rect OkButtonBounds(Size window);

// The text broken into lines: at each line feed, and between words wherever a line would be wider
// than maxWidth (a word wider than that on its own is broken between characters). Each line is
// measured with `width`.
std::vector<std::string> WrapText(std::string_view text, int maxWidth,
                                  const std::function<int(std::string_view)>& width);

}  // namespace quenbrel::platform

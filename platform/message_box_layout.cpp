/*
 * Wraps a message box's text and computes where its parts go. WrapText breaks the text by the
 * caller's measure; LayOutMessageBox takes the size of a text block, sizes the window round it and
 * places icon, text and button. OkButtonBounds needs only the window's size, so the button can be
 * found again without the text.
 */
#include "platform/message_box_layout.h"

#include <algorithm>

namespace quenbrel::platform {

Rect OkButtonBounds(Size window) {
  return {(window.width - kOkButtonSize.width) / 2,
          window.height - kMessageBoxMargin - kOkButtonSize.height, kOkButtonSize.width,
          kOkButtonSize.height};
}

MessageBoxLayout LayOutMessageBox(Size textBlock, bool withIcon) {
  const int iconSide = withIcon ? kMessageBoxIconSize : 0;
  const int textLeft =
      kMessageBoxMargin + (withIcon ? kMessageBoxIconSize + kMessageBoxIconGap : 0);
  const int bodyHeight = std::max(textBlock.height, iconSide);

  MessageBoxLayout layout;
  // The largest of three needs. With an icon and text 300 wide it is 16 + 32 + 12 + 300 + 16 =
  // 376; a short text gets the minimum of 200, as the button needs only 80 + 32 = 112.
  layout.window.width =
      std::max({textLeft + textBlock.width + kMessageBoxMargin,
                kOkButtonSize.width + 2 * kMessageBoxMargin, kMessageBoxMinWidth});
  layout.window.height =
      kMessageBoxMargin + bodyHeight + kMessageBoxMargin + kOkButtonSize.height + kMessageBoxMargin;
  layout.icon = {kMessageBoxMargin, kMessageBoxMargin, iconSide, iconSide};
  // A short text stands level with the icon's middle.
  layout.text = {textLeft, kMessageBoxMargin + (bodyHeight - textBlock.height) / 2, textBlock.width,
                 textBlock.height};
  layout.button = OkButtonBounds(layout.window);
  return layout;
}

std::vector<std::string> WrapText(std::string_view text, int maxWidth,
                                  const std::function<int(std::string_view)>& width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    std::string_view paragraph =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);

    std::string line;
    auto flush = [&] {
      lines.push_back(line);
      line.clear();
    };
    std::size_t pos = 0;
    while (pos < paragraph.size()) {
      const std::size_t wordEnd = std::min(paragraph.find(' ', pos), paragraph.size());
      std::string_view word = paragraph.substr(pos, wordEnd - pos);
      std::string candidate = line.empty() ? std::string(word) : line + ' ' + std::string(word);
      // An empty word comes from a space with no word before it. At the start of a line it adds
      // nothing, so leading spaces vanish, while "a  b" keeps both its spaces if it fits.
      if (width(candidate) <= maxWidth || (line.empty() && word.empty())) {
        line = std::move(candidate);
      } else if (!line.empty() && width(word) <= maxWidth) {
        flush();
        line = std::string(word);
      } else {
        // A word too wide for a line of its own: as many characters as fit on each line.
        if (!line.empty()) flush();
        for (char c : word) {
          // Without the test for an empty line, a character wider than maxWidth would put an empty
          // line ahead of itself.
          if (!line.empty() && width(line + c) > maxWidth) flush();
          line.push_back(c);
        }
      }
      pos = wordEnd + 1;
    }
    // Runs for an empty paragraph too, so blank lines are kept and an empty text gives one empty
    // line.
    flush();
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace quenbrel::platform

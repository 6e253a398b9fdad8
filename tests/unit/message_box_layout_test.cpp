/*
 * Checks how message box text is broken into lines that fit a pixel width, and how text, icon and
 * button are then placed in the window. SixEach takes the place of a real font, so a limit is a
 * character count times six. The layout checks relate the rectangles to each other and to the
 * margin instead of fixing coordinates.
 */
#include "platform/message_box_layout.h"

#include <gtest/gtest.h>

namespace quenbrel::platform {
namespace {

// A fixed-width font of 6 pixels a character.
int SixEach(std::string_view text) { return static_cast<int>(text.size()) * 6; }

TEST(MessageBoxLayoutTest, TextBreaksAtLineFeedsThenBetweenWordsThenInsideOverlongWords) {
  struct Case {
    const char* text;
    int maxChars;
    std::vector<std::string> lines;
  } cases[] = {
      {"Orvandel Desktop not found!", 40, {"Orvandel Desktop not found!"}},
      {"one two three", 7, {"one two", "three"}},
      {"first\nsecond\r\n\nlast", 40, {"first", "second", "", "last"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"ab abcdefghij", 4, {"ab", "abcd", "efgh", "ij"}},
      {"", 10, {""}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The limit is inclusive: "one two" measures 7 * 6 = 42 pixels, exactly the limit of case 1,
    // and stays whole.
    EXPECT_EQ(WrapText(cases[i].text, cases[i].maxChars * 6, SixEach), cases[i].lines)
        << "case " << i;
  }
}

TEST(MessageBoxLayoutTest, PartsDoNotOverlapAndTheButtonIsCentredAtTheBottom) {
  const Size blocks[] = {{0, 13}, {20, 13}, {480, 13}, {300, 130}};
  for (bool withIcon : {false, true}) {
    for (const Size& block : blocks) {
      SCOPED_TRACE(::testing::Message()
                   << "text " << block.width << "x" << block.height << " icon " << withIcon);
      const MessageBoxLayout layout = LayOutMessageBox(block, withIcon);
      const Rect& text = layout.text;
      const Rect& button = layout.button;
      EXPECT_GE(layout.window.width, text.left + text.width + kMessageBoxMargin);
      EXPECT_EQ(button, OkButtonBounds(layout.window));
      // Doubling the left edge avoids a division that would round, so even one pixel off centre
      // fails.
      EXPECT_EQ(button.left * 2 + button.width, layout.window.width) << "centred";
      EXPECT_EQ(button.top + button.height + kMessageBoxMargin, layout.window.height);
      EXPECT_GE(button.top, text.top + text.height + kMessageBoxMargin) << "below the text";
      if (withIcon) {
        EXPECT_GE(text.left, layout.icon.left + layout.icon.width) << "beside the icon";
        EXPECT_GE(button.top, layout.icon.top + layout.icon.height + kMessageBoxMargin)
            << "below the icon";
      }
    }
  }
}

}  // namespace
}  // namespace quenbrel::platform

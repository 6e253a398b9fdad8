// The small conversions of the backend: titles between UTF-8 and Latin-1, the title comparison
// of the window search, and colours as pixels of other TrueColor layouts.
#include <gtest/gtest.h>

#include "platform/x11/x11_face_image.h"
#include "platform/x11/x11_window_finder.h"
#include "platform/x11/x11_window_properties.h"

namespace quenbrel::platform {
namespace {

TEST(X11TitleTextTest, Latin1AndUtf8ConvertBothWaysWhereLatin1CanSayIt) {
  // The literals are split because a hex escape takes in every hex digit that follows: in one
  // piece, the e would become part of \x9F.
  EXPECT_EQ(Utf8ToLatin1("Gr\xC3\xBC\xC3\x9F"
                         "e"),
            "Gr\xFC\xDF"
            "e");
  EXPECT_EQ(Latin1ToUtf8("Gr\xFC\xDF"
                         "e"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(Utf8ToLatin1("quenbrel"), "quenbrel");
  EXPECT_FALSE(Utf8ToLatin1("\xE2\x82\xAC").has_value()) << "the euro sign is not Latin-1";
  EXPECT_FALSE(Utf8ToLatin1("ab\xC3").has_value()) << "cut short";
  EXPECT_FALSE(Utf8ToLatin1("\xC3(").has_value()) << "no continuation byte";
}

TEST(X11TitleTextTest, TitlesCompareLettersWithoutCaseAndAllElseExactly) {
  EXPECT_TRUE(EqualIgnoringCase("Orvandel", "oRVANDEL"));
  EXPECT_FALSE(EqualIgnoringCase("Orvandel", "Orvandel2"));
  EXPECT_FALSE(EqualIgnoringCase("Orvandel", "Orvande"));
  // These two differ by 0x20, just as a capital and its small letter do, so folding by that bit
  // alone would wrongly match them.
  EXPECT_FALSE(EqualIgnoringCase("[", "{")) << "only letters fold";
  EXPECT_FALSE(EqualIgnoringCase("\xC3\x9C", "\xC3\xBC")) << "bytes beyond ASCII compare exactly";
}

TEST(X11FaceImageTest, ColoursScaleToEachChannelsWidth) {
  const PixelLayout rgb888{0xFF0000, 0x00FF00, 0x0000FF};
  const PixelLayout rgb565{0xF800, 0x07E0, 0x001F};
  const PixelLayout bgr101010{0x3FF, 0xFFC00, 0x3FF00000};
  EXPECT_EQ(PixelForColor(0x123456, rgb888), 0x123456u);
  // Green has six bits and the others five: 0xFF becomes 31, 0x80 becomes 32 and 0x40 becomes 8.
  EXPECT_EQ(PixelForColor(0xFF8040, rgb565), (31u << 11) | (32u << 5) | 8u);
  // Widening to ten bits shifts left by two and leaves the low bits zero: 0xFF becomes 0x3FC, not
  // 0x3FF, and 1 becomes 4.
  EXPECT_EQ(PixelForColor(0xFF0001, bgr101010), 0x3FCu | (0x004u << 20));
}

}  // namespace
}  // namespace quenbrel::platform

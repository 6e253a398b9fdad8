// The win32 backend's tip on the real user32 (run under Wine): it comes up as a visible topmost
// window beside what it stands for, below it or above it at the screen's bottom, grows with its
// text, and goes when hidden.
#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // the test looks at the tip as the system sees it
#include <gtest/gtest.h>

#include <memory>

#include "platform/win32/win32_windowing.h"

namespace quenbrel::platform {
namespace {

RECT TipRect(HWND tip) {
  RECT r{0, 0, 0, 0};
  GetWindowRect(tip, &r);
  return r;
}

TEST(Win32Tip, ShowsBesideItsOwnerFollowsItsTextAndHides) {
  std::unique_ptr<Windowing> windowing = CreateWin32Windowing();
  HWND owner = windowing->Create({WindowKind::kTopLevel, "QuenbrelTipOwner", "quenbrel",
                                  {40, 40, 100, 14}});
  ASSERT_NE(owner, nullptr);
  windowing->Show(owner, true);
  EXPECT_EQ(FindWindowA("quenbrel-tip", nullptr), nullptr);  // made with the first tip

  windowing->ShowTip(owner, "quenbrel: 83 %", {60, 40, 80, 14});
  HWND tip = FindWindowA("quenbrel-tip", nullptr);
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_NE(GetWindowLongPtrA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  const RECT shown = TipRect(tip);
  EXPECT_EQ(shown.left, 60);
  EXPECT_EQ(shown.top, 40 + 14 + 2);
  EXPECT_GT(shown.right - shown.left, 20);

  windowing->ShowTip(owner, "quenbrel: muted (83 %)", {60, 40, 80, 14});
  EXPECT_EQ(FindWindowA("quenbrel-tip", nullptr), tip);  // one tip, its text replaced
  EXPECT_GT(TipRect(tip).right - TipRect(tip).left, shown.right - shown.left);

  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  windowing->ShowTip(owner, "quenbrel: 83 %", {60, screenHeight - 14, 80, 14});
  EXPECT_EQ(TipRect(tip).bottom, screenHeight - 14 - 2);  // no room below: above

  windowing->HideTip();
  EXPECT_FALSE(IsWindowVisible(tip));
  windowing->Destroy(owner);
}

}  // namespace
}  // namespace quenbrel::platform

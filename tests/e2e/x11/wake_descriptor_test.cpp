/*
 * Checks that a post made on another thread makes the descriptor readable for poll, and that
 * clearing it quiets the descriptor while the posted message still waits for Take.
 */
#include "platform/x11/wake_descriptor.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "platform/event_core.h"

namespace quenbrel::platform {
namespace {

const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{1});

TEST(WakeDescriptorTest, APostFromAnotherThreadWakesAPoll) {
  std::string error;
  std::unique_ptr<WakeDescriptor> descriptor = WakeDescriptor::Create(&error);
  ASSERT_NE(descriptor, nullptr) << error;
  EventCore events([&] { descriptor->Wake(); });
  pollfd wake{descriptor->Fd(), POLLIN, 0};
  ASSERT_EQ(poll(&wake, 1, 0), 0) << "nothing pushed yet";
  std::thread poster([&] { events.Post({kWindow, WM_USER, 1, 2}); });
  // The 5000 ms are only an upper bound: poll returns as soon as the post wakes the descriptor.
  EXPECT_EQ(poll(&wake, 1, 5000), 1);
  poster.join();
  descriptor->Clear();
  EXPECT_EQ(poll(&wake, 1, 0), 0) << "cleared";
  ASSERT_TRUE(events.Take(EventCore::Clock::now()).has_value());
}

}  // namespace
}  // namespace quenbrel::platform

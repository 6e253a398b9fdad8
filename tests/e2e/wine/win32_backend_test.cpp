// The win32 backend on the real user32 and winmm (run under Wine): windows found, docked, moved
// and painted as the framework expects, the queue, timers, message boxes, the end-of-session
// query, and the mixer through the audio component.
#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // the tests act as the system and as other programs
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "framework/component.h"
#include "framework/message_loop.h"
#include "platform/backends.h"
#include "platform/multimedia_backend.h"
#include "platform/win32/win32_multimedia.h"
#include "platform/win32/win32_windowing.h"

namespace quenbrel::platform {
namespace {

struct Win32Backend : ::testing::Test {
  std::unique_ptr<Windowing> windowing = CreateWin32Windowing();
  std::unique_ptr<Multimedia> multimedia = CreateWin32Multimedia();
  ScopedBackends backends{{windowing.get(), multimedia.get()}};

  HWND Form(const char* className, const char* title, Rect bounds) {
    return windowing->Create({WindowKind::kTopLevel, className, title, bounds});
  }
  // The next message for the program, skipping wake-ups; WM_QUIT when nothing comes in time.
  Message NextWithin(UINT ms) {
    const UINT_PTR guard = 0x7E57;
    HWND timerWindow = windowing->Create({WindowKind::kUtility, "QuenbrelTestGuard", "", {}});
    windowing->SetTimer(timerWindow, guard, ms);
    for (;;) {
      Message message = windowing->Next();
      if (message.message == WM_NULL) continue;
      if (message.window == timerWindow) {
        windowing->Destroy(timerWindow);
        return {nullptr, WM_QUIT, 0, 0};
      }
      windowing->KillTimer(timerWindow, guard);
      windowing->Destroy(timerWindow);
      return message;
    }
  }
};

TEST_F(Win32Backend, FindsTopLevelWindowsByClassAndTitleWithoutRegardToTitleCase) {
  HWND host = Form("QuenbrelTestHost", "Orvandel Test", {0, 0, 50, 50});
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(windowing->Find("QuenbrelTestHost", "Orvandel Test"), host);
  EXPECT_EQ(windowing->Find("QuenbrelTestHost", "ORVANDEL TEST"), host);
  EXPECT_EQ(windowing->Find("QuenbrelTestHost", "Orvandel Tes"), nullptr);
  EXPECT_EQ(windowing->Find("QuenbrelTestHost", "Orvandel Test "), nullptr);
}

TEST_F(Win32Backend, ADockedWindowsBoundsAreInItsParentsClientArea) {
  HWND host = Form("QuenbrelTestHost", "host", {100, 50, 300, 200});
  HWND slider = Form("QuenbrelTestSlider", "slider", {10, 20, 40, 30});
  windowing->Show(host, true);
  windowing->SetParent(slider, host);
  windowing->SetBounds(slider, {10, 20, 40, 30});
  windowing->Show(slider, true);
  EXPECT_EQ(GetAncestor(slider, GA_PARENT), host);
  EXPECT_EQ(windowing->ClientOrigin(slider), (Point{110, 70}));
  RECT place{};
  GetWindowRect(slider, &place);
  EXPECT_EQ(place.right - place.left, 40);
  EXPECT_EQ(place.bottom - place.top, 30);
}

TEST_F(Win32Backend, MovesByOthersArePostedAsWmMoveAndOurOwnAreNot) {
  HWND form = Form("QuenbrelTestForm", "form", {10, 10, 50, 20});
  windowing->Show(form, true);
  windowing->SetBounds(form, {60, 70, 50, 20});
  SetWindowPos(form, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const Message moved = NextWithin(2000);
  EXPECT_EQ(moved.window, form);
  EXPECT_EQ(moved.message, WM_MOVE);
  EXPECT_EQ(moved.lParam, MakePointLParam(30, 40));
  Message more;
  while (windowing->Peek(more)) EXPECT_NE(more.message, WM_MOVE);
}

TEST_F(Win32Backend, TimersAndPostsComeThroughTheQueueInOrder) {
  HWND window = windowing->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  windowing->Post({window, WM_USER + 5, 1, 2});
  windowing->Post({window, MM_WOM_DONE, 3, 4});
  Message first = NextWithin(2000), second = NextWithin(2000);
  EXPECT_EQ(first.message, WM_USER + 5u);
  EXPECT_EQ(first.lParam, 2);
  EXPECT_EQ(second.message, MM_WOM_DONE);
  windowing->SetTimer(window, 7, 10);
  const Message tick = NextWithin(2000);
  EXPECT_EQ(tick.window, window);
  EXPECT_EQ(tick.message, WM_TIMER);
  EXPECT_EQ(tick.wParam, 7u);
  windowing->KillTimer(window, 7);
  windowing->Post({nullptr, WM_QUIT, 0, 0});
  EXPECT_EQ(windowing->Next().message, WM_QUIT);
}

TEST_F(Win32Backend, AMessageBoxKeepsTheLoopRunningUntilItIsAnswered) {
  HWND window = windowing->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  windowing->SetTimer(window, 1, 20);
  const int box = windowing->OpenMessageBox("Orvandel Desktop not found!", "QuenbrelBoxTest",
                                            MessageBoxIcon::kNone);
  std::string seenText;
  std::thread user([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 250 && dialog == nullptr; ++i) {
      Sleep(20);
      dialog = FindWindowA("#32770", "QuenbrelBoxTest");
    }
    if (dialog == nullptr) return;
    Sleep(200);  // a few ticks while the box is open
    char text[256] = {};
    GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text);
    seenText = text;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  int ticks = 0;
  while (windowing->MessageBoxOpen(box) && ticks < 500) {
    if (windowing->Next().message == WM_TIMER) ++ticks;
  }
  user.join();
  EXPECT_FALSE(windowing->MessageBoxOpen(box));
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(seenText, "Orvandel Desktop not found!");
}

// The texts of a box are UTF-8, as every text inside the program: a path in a folder named run-Ω
// shows whole.
TEST_F(Win32Backend, AMessageBoxShowsItsUtf8TextWhole) {
  HWND window = windowing->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  windowing->SetTimer(window, 1, 20);
  const int box = windowing->OpenMessageBox("Unable to write to C:\\run-\u03A9\\quenbrel.ini.",
                                            "QuenbrelUnicodeBox", MessageBoxIcon::kError);
  std::wstring seenText;
  std::thread user([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 250 && dialog == nullptr; ++i) {
      Sleep(20);
      dialog = FindWindowA("#32770", "QuenbrelUnicodeBox");
    }
    if (dialog == nullptr) return;
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, 0xFFFF, text, 256);
    seenText = text;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  for (int ticks = 0; windowing->MessageBoxOpen(box) && ticks < 500;) {
    if (windowing->Next().message == WM_TIMER) ++ticks;
  }
  user.join();
  EXPECT_FALSE(windowing->MessageBoxOpen(box));
  EXPECT_EQ(seenText, L"Unable to write to C:\\run-\u03A9\\quenbrel.ini.");
}

TEST_F(Win32Backend, TheEndOfSessionQueryReachesTheProgramAtOnceAndIsAllowed) {
  std::vector<UINT> heard;
  windowing->SetSentMessageHandler([&](const Message& message) -> LRESULT {
    heard.push_back(message.message);
    return 0;  // even a window that says no does not refuse the end of the session
  });
  HWND window = windowing->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(heard, std::vector<UINT>{WM_QUERYENDSESSION});
  windowing->SetSentMessageHandler(nullptr);
}

// The mixer as the slider uses it, through the audio component on Wine's winmm. Wine keeps the
// volume per process and only for the first channel (the second reads 0 there).
TEST_F(Win32Backend, TheComponentSetsAndReadsBackTheMasterVolume) {
  if (mixerGetNumDevs() == 0) GTEST_SKIP() << "no mixer device (no sound server for Wine)";
  MessageLoop loop;
  TComponent form;
  TAudio& audio = CreateComponent<TAudio>(form);
  ASSERT_TRUE(audio.Mixer().Ready);
  for (std::uint16_t volume : {std::uint16_t{0}, std::uint16_t{30000}, std::uint16_t{65535}}) {
    EXPECT_TRUE(audio.Mixer().SetVolume(0, 0, volume, volume, false)) << audio.ErrorText;
    std::uint16_t left = 1, right = 1;
    bool mute = true;
    std::uint8_t flags = 0;
    ASSERT_TRUE(audio.Mixer().GetVolume(0, 0, left, right, mute, flags)) << audio.ErrorText;
    EXPECT_NEAR(left, volume, 1) << volume;
    EXPECT_FALSE(mute);
  }
}

// The master line is the preferred playback device's, and a device change (sent to every
// top-level window, the mixer side's among them) opens that device's mixer again.
TEST_F(Win32Backend, TheComponentOpensThePreferredDevicesMixerAndReopensOnADeviceChange) {
  if (mixerGetNumDevs() == 0) GTEST_SKIP() << "no mixer device (no sound server for Wine)";
  UINT preferred = 0;
  ASSERT_EQ(multimedia->MixerGetID(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(WAVE_MAPPER)),
                                   &preferred, MIXER_OBJECTF_WAVEOUT),
            MMSYSERR_NOERROR);
  MessageLoop loop;
  TComponent form;
  TAudio& audio = CreateComponent<TAudio>(form);
  TMixerSettings& mixer = audio.Mixer();
  ASSERT_TRUE(mixer.Ready);
  EXPECT_EQ(mixer.OpenDeviceID, static_cast<std::int32_t>(preferred));
  UINT opened = 99;
  ASSERT_EQ(
      mixerGetID(reinterpret_cast<HMIXEROBJ>(mixer.MixerHandle), &opened, MIXER_OBJECTF_HMIXER),
      MMSYSERR_NOERROR);
  EXPECT_EQ(opened, preferred);

  const HMIXER before = mixer.MixerHandle;
  constexpr WPARAM kDevNodesChanged = 0x0007;  // DBT_DEVNODES_CHANGED, as the system broadcasts
  EXPECT_EQ(SendMessageA(mixer.MixerWindow, WM_DEVICECHANGE, kDevNodesChanged, 0), TRUE);
  EXPECT_NE(mixer.MixerHandle, before);
  EXPECT_TRUE(mixer.Ready);
  EXPECT_TRUE(mixer.SetVolume(0, 0, 20000, 20000, false)) << audio.ErrorText;
  std::uint16_t left = 0, right = 0;
  bool mute = true;
  std::uint8_t flags = 0;
  ASSERT_TRUE(mixer.GetVolume(0, 0, left, right, mute, flags)) << audio.ErrorText;
  EXPECT_NEAR(left, 20000, 1);
}

}  // namespace
}  // namespace quenbrel::platform

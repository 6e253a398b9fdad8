// The win32 backend at the program's edges, on the real user32 (run under Wine): the application
// window that carries the taskbar entry, message boxes and their thread, the end of the session
// and its cancel, and a form's window taken down with the host's.
#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // the tests act as the system and as other programs
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends.h"
#include "platform/diagnostics.h"
#include "platform/win32/win32_windowing.h"

namespace quenbrel::platform {
namespace {

struct Win32Ending : ::testing::Test {
  std::unique_ptr<Windowing> windowing = CreateWin32Windowing();
  ScopedBackends backends{{windowing.get(), nullptr}};
  std::vector<Message> heard;

  void SetUp() override {
    windowing->SetSentMessageHandler([this](const Message& message) -> LRESULT {
      heard.push_back(message);
      return 0;
    });
  }
  void TearDown() override {
    if (windowing) windowing->SetSentMessageHandler(nullptr);
  }

  HWND Application() {
    return windowing->Create({WindowKind::kApplication, "TApplication", "", {}});
  }
  HWND Form() {
    return windowing->Create(
        {WindowKind::kTopLevel, "QuenbrelEndingForm", "form", {10, 10, 40, 20}});
  }
  // Handles what comes in (what other threads send included) for about ms milliseconds, or until
  // done() holds.
  template <typename Done>
  bool PumpUntil(int ms, Done done) {
    for (int waited = 0; waited < ms; waited += 10) {
      if (done()) return true;
      Message message;
      while (windowing->Peek(message)) {
      }
      Sleep(10);
    }
    return done();
  }
  std::vector<UINT> HeardFor(HWND window) const {
    std::vector<UINT> messages;
    for (const Message& m : heard) {
      if (m.window == window) messages.push_back(m.message);
    }
    return messages;
  }
};

TEST_F(Win32Ending, TheApplicationWindowIsHiddenUntilAFormIsShownAndHasItsTitle) {
  HWND application = Application();
  windowing->SetTitle(application, "quenbrel");
  char title[32] = {};
  GetWindowTextA(application, title, sizeof title);
  EXPECT_STREQ(title, "quenbrel");
  EXPECT_FALSE(IsWindowVisible(application));
  HWND form = Form();
  EXPECT_FALSE(IsWindowVisible(application));
  windowing->Show(form, true);
  EXPECT_TRUE(IsWindowVisible(application));
}

// The program's icon shows on its taskbar entry and in Alt+Tab, which ask the window first.
TEST_F(Win32Ending, TheApplicationWindowCarriesTheProgramsIcon) {
  HWND application = Application();
  EXPECT_NE(GetClassLongPtrA(application, GCLP_HICON), 0u);
  EXPECT_NE(GetClassLongPtrA(application, GCLP_HICONSM), 0u);
  EXPECT_NE(SendMessageA(application, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageA(application, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(Win32Ending, AnApplicationWindowHiddenBeforeTheFormIsShownStaysHidden) {
  HWND application = Application();
  HWND form = Form();
  windowing->Show(application, false);  // a docked form gives no taskbar entry
  windowing->Show(form, true);
  EXPECT_FALSE(IsWindowVisible(application));
}

// A box at logon must not sit unseen behind other windows, and one still open when the program
// ends is closed with its thread, not left writing the state of a backend that is gone.
TEST_F(Win32Ending, ABoxIsOwnedByTheApplicationWindowAndEndsWithTheBackend) {
  HWND application = Application();
  windowing->OpenMessageBox("text", "QuenbrelOwnedBox", MessageBoxIcon::kNone);
  HWND box = nullptr;
  ASSERT_TRUE(PumpUntil(5000, [&] {
    return (box = FindWindowA("#32770", "QuenbrelOwnedBox")) != nullptr && IsWindowVisible(box);
  }));
  // (Wine ignores MB_TOPMOST: the box's topmost place cannot be checked here.)
  EXPECT_EQ(GetWindow(box, GW_OWNER), application);

  windowing->SetSentMessageHandler(nullptr);
  windowing.reset();
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(FindWindowA("#32770", "QuenbrelOwnedBox"), nullptr);
}

TEST_F(Win32Ending, FromTheQueryOnTheProgramIsAskedToEndUntilTheEndIsCancelled) {
  Application();
  HWND utility = windowing->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  HWND other = windowing->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  HWND form = Form();
  EXPECT_EQ(windowing->EndRequested(), EndRequest::kNone);
  EXPECT_EQ(SendMessageA(utility, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(windowing->EndRequested(), EndRequest::kSessionEnd);
  // Every window that heard the query hears the cancel; the form is told once.
  SendMessageA(utility, WM_ENDSESSION, FALSE, 0);
  SendMessageA(other, WM_ENDSESSION, FALSE, 0);
  EXPECT_EQ(windowing->EndRequested(), EndRequest::kNone);
  EXPECT_EQ(HeardFor(form), std::vector<UINT>{WM_ENDSESSION});

  SendMessageA(utility, WM_QUERYENDSESSION, 0, 0);
  SendMessageA(utility, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(windowing->EndRequested(), EndRequest::kSessionEnd);
  EXPECT_EQ(HeardFor(form), (std::vector<UINT>{WM_ENDSESSION, WM_ENDSESSION}));
}

// A report nobody is there to answer reaches the debugger's output, which a monitor such as
// DebugView reads through the system's shared buffer.
TEST_F(Win32Ending, AnUnattendedReportGoesToTheDebuggersOutput) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "DBWinMutex");
  HANDLE buffer =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "DBWIN_BUFFER");
  HANDLE bufferReady = CreateEventA(nullptr, FALSE, TRUE, "DBWIN_BUFFER_READY");
  HANDLE dataReady = CreateEventA(nullptr, FALSE, FALSE, "DBWIN_DATA_READY");
  ASSERT_TRUE(mutex != nullptr && buffer != nullptr && bufferReady != nullptr &&
              dataReady != nullptr);
  const auto* shared = static_cast<const char*>(MapViewOfFile(buffer, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(shared, nullptr);
  diagnostics::WriteLine("quenbrel: Unable to write to C:\\quenbrel.ini.");
  ASSERT_EQ(WaitForSingleObject(dataReady, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(*reinterpret_cast<const DWORD*>(shared), GetCurrentProcessId());
  EXPECT_STREQ(shared + sizeof(DWORD), "quenbrel: Unable to write to C:\\quenbrel.ini.\n");
  UnmapViewOfFile(shared);
  for (HANDLE handle : {dataReady, bufferReady, buffer, mutex}) CloseHandle(handle);
}

// The host is another program: its window lives on another thread. When it goes, our docked
// window goes with it, and the form is told as for a close request.
TEST_F(Win32Ending, AFormWhoseWindowGoesWithTheHostsIsAskedToClose) {
  Application();
  HWND form = Form();
  std::atomic<HWND> host = nullptr;
  std::atomic<bool> destroy = false;
  std::thread shell([&] {
    host = CreateWindowExA(0, "STATIC", "QuenbrelEndingHost", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                           nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 500 && !destroy; ++i) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(10);
    }
    DestroyWindow(host);
  });
  ASSERT_TRUE(PumpUntil(5000, [&] { return host != nullptr; }));
  windowing->SetParent(form, host);
  windowing->Show(form, true);
  const bool docked = GetAncestor(form, GA_PARENT) == host;
  destroy = true;
  const bool told = PumpUntil(5000, [&] { return !HeardFor(form).empty(); });
  // The system takes the window down after telling it so.
  const bool gone = PumpUntil(5000, [&] { return !IsWindow(form); });
  shell.join();
  EXPECT_TRUE(docked);
  EXPECT_TRUE(told);
  EXPECT_TRUE(gone);
  EXPECT_EQ(HeardFor(form), std::vector<UINT>{WM_CLOSE});
  windowing->Destroy(form);  // the form's own end: nothing is left to take down
}

}  // namespace
}  // namespace quenbrel::platform

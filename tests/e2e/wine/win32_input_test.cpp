// The win32 backend's pointer and docking rules on the real user32 (run under Wine): a capture
// taken away is reported and our own release is not, and a form's drag then ends as its release
// would; the wheel sent to the focus window is heard only over the form; a docked window is a
// child that leaves the host's activation alone and is a popup again when undocked, a refused
// docking is reported, and other windows of the thread get their own messages.
#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // the tests act as the system and as other windows
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "framework/form.h"
#include "framework/image.h"
#include "framework/message_loop.h"
#include "platform/backends.h"
#include "platform/win32/win32_windowing.h"

namespace quenbrel::platform {
namespace {

// A window of the thread that is not the backend's, as the system or a library makes one; it
// keeps the messages its own procedure hears.
class ForeignWindow {
 public:
  ForeignWindow() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ForeignWindow::Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QuenbrelTestForeign";
    RegisterClassExA(&windowClass);  // fails harmlessly when a test before made it
    handle_ = CreateWindowExA(0, "QuenbrelTestForeign", "foreign", WS_POPUP, 0, 0, 10, 10, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ForeignWindow() {
    SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
  HWND Handle() const { return handle_; }
  const std::vector<UINT>& Heard() const { return heard_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto* self = reinterpret_cast<ForeignWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        self != nullptr && (message == WM_TIMER || message >= WM_USER))
      self->heard_.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
  }
  HWND handle_ = nullptr;
  std::vector<UINT> heard_;
};

struct Win32Input : ::testing::Test {
  std::unique_ptr<Windowing> windowing = CreateWin32Windowing();
  HWND application = windowing->Create({WindowKind::kApplication, "TApplication", "quenbrel", {}});

  HWND Form(const char* className, Rect bounds) {
    HWND form = windowing->Create({WindowKind::kTopLevel, className, className, bounds});
    windowing->Show(form, true);
    return form;
  }
  // The messages for the program within ms, wake-ups aside; the guard timer's window is our own.
  std::vector<Message> TakenWithin(UINT ms) {
    HWND guard = windowing->Create({WindowKind::kUtility, "QuenbrelTestGuard", "", {}});
    windowing->SetTimer(guard, 1, ms);
    std::vector<Message> taken;
    for (;;) {
      Message message = windowing->Next();
      if (message.window == guard && message.message == WM_TIMER) break;
      // A paint's notice that more may show is the backend's own, not what these tests send.
      if (message.message != WM_NULL && message.message != kVisiblePartChanged)
        taken.push_back(message);
    }
    windowing->KillTimer(guard, 1);
    windowing->Destroy(guard);
    return taken;
  }
  static std::vector<UINT> Numbers(const std::vector<Message>& messages, HWND window) {
    std::vector<UINT> numbers;
    for (const Message& message : messages) {
      if (message.window == window) numbers.push_back(message.message);
    }
    return numbers;
  }
};

// Alt+Tab, the Windows key or a prompt give the capture to another window with the button down.
TEST_F(Win32Input, ACaptureTakenAwayIsReportedToTheFormAndOurOwnReleaseIsNot) {
  HWND form = Form("QuenbrelTestForm", {10, 10, 50, 20});
  ForeignWindow other;
  windowing->SetCapture(form);
  SetCapture(other.Handle());
  EXPECT_EQ(Numbers(TakenWithin(300), form), std::vector<UINT>{WM_CAPTURECHANGED});

  windowing->SetCapture(form);
  windowing->ReleaseCapture();
  windowing->SetCapture(form);
  windowing->SetCapture(form);  // held again by the same window: nothing taken away
  EXPECT_EQ(Numbers(TakenWithin(300), form), std::vector<UINT>{});

  // The system cancels modes (a dialog comes up): reported, and the capture is given up.
  SendMessageA(form, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Numbers(TakenWithin(300), form), (std::vector<UINT>{WM_CANCELMODE, WM_CAPTURECHANGED}));
}

// A form with a control that a press holds, as the knob is.
struct HeldForm : TForm {
  HeldForm() {
    image.SetParent(this);
    image.SetBounds(0, 0, 100, 14);
    image.OnMouseDown = [this](TComponent&, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
      ++downs;
    };
    image.OnMouseUp = [this](TComponent&, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
      ++ups;
    };
    OnMouseWheel = [this](TComponent&, TShiftState, std::int32_t, Point) { ++wheels; };
  }
  TImage image;
  int downs = 0, ups = 0, wheels = 0;
};

struct Win32FormInput : Win32Input {
  ScopedBackends backends{{windowing.get(), nullptr}};
  MessageLoop loop;

  // Runs the loop until the condition holds, for at most two seconds.
  bool PumpUntil(const std::function<bool()>& condition) {
    const ULONGLONG deadline = GetTickCount64() + 2000;
    while (!condition()) {
      if (GetTickCount64() >= deadline) return false;
      loop.ProcessMessages();
      Sleep(10);
    }
    return true;
  }
  static void Mouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
  }
};

TEST_F(Win32FormInput, ADragWhoseCaptureAnotherWindowTakesEndsAsItsReleaseWould) {
  HeldForm form;
  form.SetBounds(200, 150, 100, 14);
  form.Show();
  SetCursorPos(250, 157);
  Mouse(MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(PumpUntil([&] { return form.downs == 1; }));
  EXPECT_EQ(GetCapture(), form.Handle());
  ForeignWindow other;
  SetCapture(other.Handle());  // as Alt+Tab or a prompt does, with the button still down
  EXPECT_TRUE(PumpUntil([&] { return form.ups == 1; }));
  ReleaseCapture();
  Mouse(MOUSEEVENTF_LEFTUP);
}

// Windows 7 and 8.1 send the wheel to the focus window, with the pointer's screen position.
TEST_F(Win32FormInput, TheWheelIsHeardOnlyWithItsPointOverTheForm) {
  HeldForm form;
  form.SetBounds(200, 150, 100, 14);
  form.Show();
  PostMessageA(form.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(900, 700));
  PostMessageA(form.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(250, 157));
  PumpUntil([&] { return form.wheels > 0; });
  loop.ProcessMessages();
  EXPECT_EQ(form.wheels, 1);
}

TEST_F(Win32Input, OtherWindowsOfTheThreadGetTheirOwnMessages) {
  HWND form = Form("QuenbrelTestForm", {10, 10, 50, 20});
  ForeignWindow other;
  PostMessageA(other.Handle(), WM_USER + 7, 0, 0);
  PostMessageA(other.Handle(), 0xBFFF, 0, 0);
  SetTimer(other.Handle(), 3, 10, nullptr);
  PostMessageA(form, WM_USER + 8, 0, 0);
  const std::vector<Message> taken = TakenWithin(300);
  KillTimer(other.Handle(), 3);
  EXPECT_EQ(Numbers(taken, other.Handle()), std::vector<UINT>{});
  EXPECT_EQ(Numbers(taken, form), std::vector<UINT>{WM_USER + 8});
  ASSERT_GE(other.Heard().size(), 3u);
  EXPECT_EQ(other.Heard()[0], WM_USER + 7u);
  EXPECT_EQ(other.Heard()[1], 0xBFFFu);
  EXPECT_EQ(other.Heard()[2], static_cast<UINT>(WM_TIMER));
}

TEST_F(Win32Input, ADockedWindowIsAChildThatLeavesActivationAloneAndAPopupAgainWhenUndocked) {
  HWND host = Form("QuenbrelTestHost", {100, 50, 300, 200});
  HWND slider = Form("QuenbrelTestSlider", {10, 20, 40, 30});
  auto style = [&] { return GetWindowLongPtrA(slider, GWL_STYLE); };
  const LRESULT unDockedAnswer =
      SendMessageA(slider, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(slider),
                   MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_NE(unDockedAnswer, MA_NOACTIVATE);

  ASSERT_TRUE(windowing->SetParent(slider, host));
  EXPECT_EQ(GetAncestor(slider, GA_PARENT), host);
  EXPECT_NE(style() & WS_CHILD, 0);
  EXPECT_EQ(style() & WS_POPUP, 0);
  EXPECT_EQ(SendMessageA(slider, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(host),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);

  ASSERT_TRUE(windowing->SetParent(slider, nullptr));
  EXPECT_EQ(GetAncestor(slider, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(style() & WS_CHILD, 0);
  EXPECT_NE(style() & WS_POPUP, 0);
  // Owned by the application window again, so it has no taskbar entry of its own.
  EXPECT_EQ(GetWindow(slider, GW_OWNER), application);
}

// The host refuses (an elevated shell); here its window is gone before the call.
TEST_F(Win32Input, ARefusedDockingIsReportedAndLeavesTheWindowAPopup) {
  HWND slider = Form("QuenbrelTestSlider", {10, 20, 40, 30});
  HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  DestroyWindow(gone);
  EXPECT_FALSE(windowing->SetParent(slider, gone));
  EXPECT_EQ(GetAncestor(slider, GA_PARENT), GetDesktopWindow());
  const LONG_PTR style = GetWindowLongPtrA(slider, GWL_STYLE);
  EXPECT_EQ(style & WS_CHILD, 0);
  EXPECT_NE(style & WS_POPUP, 0);
}

}  // namespace
}  // namespace quenbrel::platform

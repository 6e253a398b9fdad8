// The X11 backend on the X server that run-with-xvfb.sh starts: what the server and other programs
// see of its windows, and what the program gets back from the pointer, the timers, the message
// boxes and close requests.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// After gtest: Xlib's macros (None, Bool) would break its headers.
#include "platform/message_box_layout.h"
#include "platform/windowing.h"
#include "platform/x11/x11_message_box.h"
#include "platform/x11/x11_windowing.h"
#include "x_test_support.h"

// Also Xlib's: the class hints of the test's own windows.
#include <X11/Xutil.h>

namespace quenbrel::platform {
namespace {

using namespace std::chrono_literals;
namespace support = quenbrel::testing;

constexpr auto kWait = 5000ms;

// A face whose every pixel differs from its neighbours, of an odd width to catch row mistakes.
Framebuffer PatternFace(int width, int height, std::uint32_t seed) {
  Framebuffer face(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each channel is cut to eight bits. With seed 1 the pixel at (3, 2) has red 3 * 7 + 40 =
      // 61, green 2 * 11 + 1 = 23 and blue (3 ^ 2) * 5 + 3 = 8, so 0x3D1708. Another seed shifts
      // all three channels, which lets a test tell a new face from the one before it.
      face.At(x, y) = ((static_cast<std::uint32_t>(x) * 7 + seed * 40) & 0xFF) << 16 |
                      ((static_cast<std::uint32_t>(y) * 11 + seed) & 0xFF) << 8 |
                      ((static_cast<std::uint32_t>(x ^ y) * 5 + seed * 3) & 0xFF);
    }
  }
  return face;
}

// Counts the processor time of all threads of the process, so a helper thread that spins shows up
// too. The timer and post tests compare it with the time that passed to tell sleeping from
// polling.
std::chrono::nanoseconds ProcessCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The move and button messages have consecutive numbers and are tested as a range; the two wheel
// messages lie outside it and are named one by one.
bool IsPointerMessage(const Message& message) {
  return (message.message >= WM_MOUSEMOVE && message.message <= WM_MBUTTONUP) ||
         message.message == WM_MOUSEWHEEL || message.message == WM_MOUSEHWHEEL;
}

// Runs the backend and an inspector side by side on separate connections to one server. The server
// keeps the order of requests only within a connection, so a test that looks through the inspector
// first makes sure that the backend's requests have been carried out, by RoundTrip or by pumping
// until the result shows. Requests made through the inspector are followed by its Sync for the
// same reason.
class X11WindowingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr)
      GTEST_SKIP() << "needs an X server; ctest runs this through run-with-xvfb.sh";
    std::string error;
    windowing_ = CreateX11Windowing(&error);
    ASSERT_NE(windowing_, nullptr) << error;
    inspector_ = std::make_unique<support::XInspector>();
    ASSERT_NE(inspector_->XDisplay(), nullptr);
    waiter_ = std::make_unique<support::MessageWaiter>(*windowing_);
  }

  void TearDown() override {
    // The waiter refers to the backend, so it goes first.
    waiter_.reset();
    windowing_.reset();
    inspector_.reset();
  }

  HWND CreateForm(Rect bounds, const std::string& title = "quenbrel") {
    return windowing_->Create({WindowKind::kTopLevel, "TForm1", title, bounds});
  }

  // Find walks the server's window tree, a round trip: every earlier request of the backend
  // has been carried out when it returns.
  void RoundTrip() { windowing_->Find("quenbrel-round-trip", ""); }

  // Our window as the server has it.
  ::Window ServerWindow(const std::string& title = "quenbrel") {
    // Without this the inspector could look before the server has handled the backend's requests
    // to make or change the window.
    RoundTrip();
    return inspector_->FindWindow("TForm1", title);
  }

  bool ScreenShows(Rect area, const Framebuffer& face) {
    // Compares all pixels in one go, so the area must have the size of the face, and a single
    // wrong pixel makes it false.
    return inspector_->ScreenPixels(area) == face.pixels;
  }

  // Presents before showing, then pumps until the face is on the screen, since the backend may
  // have to read events before it can draw. A failed ASSERT here leaves only this helper, not the
  // test that called it.
  void ShowWithFace(HWND window, Rect onScreen, const Framebuffer& face) {
    windowing_->Present(window, face);
    windowing_->Show(window, true);
    ASSERT_TRUE(waiter_->PumpUntil(kWait, [&] { return ScreenShows(onScreen, face); }));
  }

  // Empties the queue without waiting for more, so that the next message a test waits for comes
  // from what it does next.
  void DrainMessages() {
    Message message;
    while (windowing_->Peek(message)) {
    }
  }

  void RequireXdotool() {
    if (!support::ToolInstalled("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  }

  // Static, so that the lambdas in the tables of cases can call it without capturing the fixture.
  static void Xdotool(const std::string& arguments) {
    ASSERT_EQ(support::RunCommand("xdotool " + arguments), 0) << arguments;
  }

  // Passes over messages that are not pointer input and hands them to skipped if the caller gives
  // a vector. Because no pointer message is passed over, successive calls also check the order in
  // which they come.
  std::optional<Message> NextPointerMessage(std::vector<Message>* skipped = nullptr) {
    return waiter_->WaitFor(kWait, IsPointerMessage, skipped);
  }

  // The demo host at the given bounds, once its window shows.
  std::unique_ptr<support::ChildProcess> StartDemoHost(Rect bounds, HWND* host) {
#ifdef QUENBREL_DEMO_HOST
    std::string error;
    auto process = support::ChildProcess::Spawn(
        {QUENBREL_DEMO_HOST, "--size",
         std::to_string(bounds.width) + "x" + std::to_string(bounds.height), "--at",
         std::to_string(bounds.left) + "," + std::to_string(bounds.top)},
        &error);
    EXPECT_NE(process, nullptr) << error;
    // A failed start has been recorded as a failure above. The caller gets the same nullptr as in
    // a build without the demo host and goes no further.
    if (process == nullptr) return nullptr;
    // Two conditions have to hold: the backend finds the window, and the server has it mapped. The
    // first can be true earlier, as Find also returns hidden windows.
    const bool shown = waiter_->PumpUntil(kWait, [&] {
      *host = windowing_->Find("TForm1", "Orvandel");
      ::Window window = inspector_->FindWindow("TForm1", "Orvandel");
      return *host != nullptr && window != 0 && inspector_->Viewable(window);
    });
    EXPECT_TRUE(shown) << "the demo host's window did not show";
    return process;
#else
    (void)bounds;
    *host = nullptr;
    // No demo host was built in; callers take nullptr as the reason to skip.
    return nullptr;
#endif
  }

  std::unique_ptr<Windowing> windowing_;
  std::unique_ptr<support::XInspector> inspector_;
  std::unique_ptr<support::MessageWaiter> waiter_;
};

TEST_F(X11WindowingTest, TopLevelWindowIsMadeHiddenWithClassTitleBoundsAndNoDecorations) {
  const HWND form = CreateForm({30, 40, 114, 33});
  ASSERT_NE(form, nullptr);
  const ::Window window = ServerWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(inspector_->Parent(window), inspector_->Root());
  // Creating a window does not map it; that is left to Show.
  EXPECT_FALSE(inspector_->Viewable(window));
  EXPECT_EQ(inspector_->ScreenBounds(window), (Rect{30, 40, 114, 33}));
  // WM_CLASS holds two strings, the instance and the class, each with its own null. The length is
  // given because the literal would otherwise end at the first null: 18 + 1 + 6 + 1 = 26.
  EXPECT_EQ(inspector_->TextProperty(window, "WM_CLASS"),
            std::string("quenbrel_x11_tests\0TForm1\0", 26));
  EXPECT_EQ(inspector_->TextProperty(window, "WM_NAME"), "quenbrel");
  EXPECT_EQ(inspector_->TextProperty(window, "_NET_WM_NAME"), "quenbrel");
  EXPECT_EQ(inspector_->PropertyType(window, "_NET_WM_NAME"), "UTF8_STRING");
  // In the Motif hints the flag 2 says that the decorations field counts, and that field, the
  // third, is 0: no border and no title bar.
  EXPECT_EQ(inspector_->LongProperty(window, "_MOTIF_WM_HINTS"),
            (std::vector<long>{2, 0, 0, 0, 0}));
  std::vector<Atom> protocols = inspector_->AtomProperty(window, "WM_PROTOCOLS");
  // Only this entry is looked for, so the window may list other protocols beside it.
  EXPECT_NE(std::find(protocols.begin(), protocols.end(), inspector_->Intern("WM_DELETE_WINDOW")),
            protocols.end());

  EXPECT_EQ(inspector_->TextProperty(window, "WM_CLIENT_MACHINE"), support::HostName());
  EXPECT_EQ(inspector_->AtomProperty(window, "_NET_WM_WINDOW_TYPE"),
            (std::vector<Atom>{inspector_->Intern("_NET_WM_WINDOW_TYPE_UTILITY")}));
  EXPECT_EQ(inspector_->FixedSize(window), (Size{114, 33}));

  windowing_->SetBounds(form, {100, 120, 60, 20});
  // SetBounds only sends requests; the round trip makes sure the server has acted on them before
  // the inspector reads.
  RoundTrip();
  EXPECT_EQ(inspector_->ScreenBounds(window), (Rect{100, 120, 60, 20}))
      << "moved and sized at once";
  EXPECT_EQ(inspector_->FixedSize(window), (Size{60, 20})) << "the size hints follow the size";
}

TEST_F(X11WindowingTest, TitleBeyondAsciiIsUtf8InTheNetNameAndLatin1InTheOldOne) {
  CreateForm({0, 0, 10, 10},
             "Gr\xC3\xBC\xC3\x9F"
             "e");
  const ::Window window = ServerWindow(
      "Gr\xFC\xDF"
      "e");
  ASSERT_NE(window, 0u);
  // Under the ICCCM the type STRING means Latin-1, so the type tells other programs how to read
  // the bytes.
  EXPECT_EQ(inspector_->PropertyType(window, "WM_NAME"), "STRING");
  EXPECT_EQ(inspector_->TextProperty(window, "_NET_WM_NAME"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
}

TEST_F(X11WindowingTest, PresentedFaceIsOnTheScreenAndRedrawnWhenUncovered) {
  const Rect bounds{10, 10, 37, 23};
  const HWND form = CreateForm(bounds);
  const Framebuffer face = PatternFace(bounds.width, bounds.height, 1);
  ShowWithFace(form, bounds, face);

  // The server keeps no copy of what a cover hides; it asks the window for it again.
  Display* display = inspector_->XDisplay();
  XSetWindowAttributes attributes{};
  // Override-redirect keeps a window manager from placing or framing the cover. The server paints
  // the background pixel itself, so the cover needs no drawing, and its 100 by 100 pixels from the
  // corner hide the whole face, which ends at (47, 33).
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  ::Window cover =
      XCreateWindow(display, inspector_->Root(), 0, 0, 100, 100, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  inspector_->Sync();
  // Without this check the test would pass even if the cover had never hidden anything.
  ASSERT_FALSE(ScreenShows(bounds, face)) << "the cover hides the face";
  XDestroyWindow(display, cover);
  inspector_->Sync();
  // Drawing again after an exposure is the work of the loop, so this needs pumping, while the new
  // faces below show after a mere round trip.
  EXPECT_TRUE(waiter_->PumpUntil(kWait, [&] { return ScreenShows(bounds, face); }));

  const Framebuffer second = PatternFace(bounds.width, bounds.height, 2);
  windowing_->Present(form, second);
  RoundTrip();
  EXPECT_TRUE(ScreenShows(bounds, second)) << "a new face shows at once";

  // A partial presentation sends only the changed rectangle; the face kept for exposures takes
  // it too, so an uncovered window shows the new pixels and the old ones around them.
  Framebuffer third = second;
  // The loops change columns 20 to 29 and rows 5 to 8, exactly the rectangle {20, 5, 10, 4} given
  // to PresentRect. A pixel changed outside it would not be sent, and the comparison would fail.
  for (int y = 5; y < 9; ++y) {
    for (int x = 20; x < 30; ++x) third.At(x, y) = 0x00FF00;
  }
  windowing_->PresentRect(form, third, {20, 5, 10, 4});
  RoundTrip();
  EXPECT_TRUE(ScreenShows(bounds, third)) << "the changed rectangle shows at once";
  cover = XCreateWindow(display, inspector_->Root(), 0, 0, 100, 100, 0, CopyFromParent, InputOutput,
                        CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  inspector_->Sync();
  XDestroyWindow(display, cover);
  inspector_->Sync();
  // The comparison takes in the whole window, so it fails if the kept face missed the partial
  // change or lost the pixels around it.
  EXPECT_TRUE(waiter_->PumpUntil(kWait, [&] { return ScreenShows(bounds, third); }));
}

TEST_F(X11WindowingTest, FindMatchesTheClassExactlyAndTheTitleWithoutCase) {
  // The cases vary the class and the title one at a time: the class must match in case and length,
  // the title in length only, so neither a prefix nor a longer title finds the window.
  const HWND own = CreateForm({0, 0, 10, 10});  // hidden, as when the plug-in looks for itself
  const struct {
    const char* className;
    const char* title;
    bool found;
  } cases[] = {
      {"TForm1", "quenbrel", true},  {"TForm1", "QUENBREL", true}, {"TForm1", "QuenBrel", true},
      {"tform1", "quenbrel", false}, {"TForm", "quenbrel", false}, {"TForm1", "quenbrel2", false},
      {"TForm1", "quenbre", false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(windowing_->Find(cases[i].className, cases[i].title), cases[i].found ? own : nullptr)
        << "case " << i;
  }
}

TEST_F(X11WindowingTest, FindReachesAForeignWindowAndAClientInsideAFrame) {
  HWND host = nullptr;
  const Rect hostBounds{200, 150, 160, 50};
  std::unique_ptr<support::ChildProcess> hostProcess = StartDemoHost(hostBounds, &host);
  if (hostProcess == nullptr) GTEST_SKIP() << "no demo host";
  ASSERT_NE(host, nullptr);
  // Find was already called with another spelling when the host started; the same window must give
  // the same handle again, not a new one.
  EXPECT_EQ(windowing_->Find("TForm1", "ORVANDEL"), host) << "one handle for one window";
  EXPECT_EQ(windowing_->Find("TForm1", "Orvandel2"), nullptr);
  EXPECT_EQ(windowing_->ClientOrigin(host), (Point{200, 150}));

  // A window manager's frame around a client, as a reparenting manager makes it.
  Display* display = inspector_->XDisplay();
  ::Window frame = XCreateSimpleWindow(display, inspector_->Root(), 300, 400, 100, 60, 0, 0, 0);
  ::Window client = XCreateSimpleWindow(display, frame, 5, 20, 80, 30, 0, 0, 0);
  XClassHint hint{const_cast<char*>("framed"), const_cast<char*>("Framed")};
  XSetClassHint(display, client, &hint);
  XStoreName(display, client, "Inside Window");
  // A window manager marks the clients it manages with WM_STATE; 1 is NormalState and 0 means no
  // icon window. The values are longs because Xlib takes data of format 32 as an array of long,
  // even where a long has 64 bits.
  const long normalState[] = {1, 0};
  const Atom wmState = inspector_->Intern("WM_STATE");
  XChangeProperty(display, client, wmState, wmState, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(normalState), 2);
  // The client is mapped before its frame, so both become viewable together when the frame is
  // mapped.
  XMapWindow(display, client);
  XMapWindow(display, frame);
  inspector_->Sync();
  const HWND framed = windowing_->Find("Framed", "inside window");
  EXPECT_NE(framed, nullptr);
  // The frame's place plus the client's offset in it, with no border to add: 300 + 5 and 400 + 20.
  EXPECT_EQ(windowing_->ClientOrigin(framed), (Point{305, 420}));
  // Destroying the frame destroys the client inside it as well.
  XDestroyWindow(display, frame);
  inspector_->Sync();
}

TEST_F(X11WindowingTest, AForeignWindowsClientSizeFollowsItsResizesUntilItGoes) {
  Display* display = inspector_->XDisplay();
  ::Window other = XCreateSimpleWindow(display, inspector_->Root(), 10, 10, 120, 40, 0, 0, 0);
  XClassHint hint{const_cast<char*>("other"), const_cast<char*>("OtherHost")};
  XSetClassHint(display, other, &hint);
  XStoreName(display, other, "Other Host");
  XMapWindow(display, other);
  inspector_->Sync();
  const HWND found = windowing_->Find("OtherHost", "other host");
  ASSERT_NE(found, nullptr);
  // The size is right straight after Find, without any pumping.
  EXPECT_EQ(windowing_->ClientSize(found), (Size{120, 40}));

  // Resized twice by its owner: the size the backend gives is the last one.
  XResizeWindow(display, other, 300, 50);
  XResizeWindow(display, other, 310, 60);
  inspector_->Sync();
  // The other program's resizes reach the backend as events, so ClientSize changes only once the
  // loop has read them.
  EXPECT_TRUE(waiter_->PumpUntil(kWait, [&] {
    return windowing_->ClientSize(found) == Size{310, 60};
  })) << "the size stayed " << windowing_->ClientSize(found).width << "x"
      << windowing_->ClientSize(found).height;

  XDestroyWindow(display, other);
  inspector_->Sync();
  // An empty Size is 0 by 0, which a caller can tell from the size of a living window.
  EXPECT_TRUE(waiter_->PumpUntil(kWait, [&] { return windowing_->ClientSize(found) == Size{}; }))
      << "a window that went has no size";
}

TEST_F(X11WindowingTest, DockedWindowShowsOnTheHostAtItsBoundsAndClosesWithIt) {
  HWND host = nullptr;
  std::unique_ptr<support::ChildProcess> hostProcess = StartDemoHost({50, 60, 300, 120}, &host);
  if (hostProcess == nullptr) GTEST_SKIP() << "no demo host";
  ASSERT_NE(host, nullptr);

  const HWND form = CreateForm({20, 30, 40, 16});
  const Framebuffer face = PatternFace(40, 16, 3);
  // The face is given while the window is still hidden and without a host; it has to survive the
  // change of parent and appear with Show.
  windowing_->Present(form, face);
  windowing_->SetParent(form, host);
  windowing_->Show(form, true);
  // Once docked, the bounds count from the host's client area: 50 + 20 = 70 across and 60 + 30 =
  // 90 down.
  ASSERT_TRUE(waiter_->PumpUntil(kWait, [&] { return ScreenShows({70, 90, 40, 16}, face); }));

  const ::Window window = ServerWindow();
  const ::Window hostWindow = inspector_->FindWindow("TForm1", "Orvandel");
  EXPECT_EQ(inspector_->Parent(window), hostWindow);
  EXPECT_EQ(windowing_->ClientOrigin(form), (Point{70, 90}));
  // A second opinion from a tool outside the test, taken only where it is installed.
  if (support::ToolInstalled("xwininfo")) {
    const std::string tree =
        support::CommandOutput("xwininfo -tree -id " + std::to_string(hostWindow));
    EXPECT_NE(tree.find("\"quenbrel\""), std::string::npos) << tree;
  }
  EXPECT_EQ(windowing_->Find("TForm1", "quenbrel"), nullptr)
      << "a child window is not a top-level one";

  // The host ends on SIGTERM; its window takes ours with it, and the program is told to close.
  hostProcess->Signal(SIGTERM);
  std::optional<int> status = hostProcess->WaitForExit(kWait);
  ASSERT_TRUE(status.has_value()) << "the demo host did not end on SIGTERM";
  // The host must have ended by itself with status 0; death by the signal would fail WIFEXITED.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  std::optional<Message> close =
      waiter_->WaitFor(kWait, [](const Message& m) { return m.message == WM_CLOSE; });
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(close->window, form);
}

TEST_F(X11WindowingTest, ButtonsAndMovesBecomeMessagesInClientCoordinates) {
  RequireXdotool();
  const Rect bounds{100, 100, 200, 100};
  const HWND form = CreateForm(bounds);
  ShowWithFace(form, bounds, PatternFace(bounds.width, bounds.height, 4));

  // Given in screen coordinates. The window starts at (100, 100), so the message must carry (50,
  // 30).
  Xdotool("mousemove 150 130");
  std::optional<Message> move = NextPointerMessage();
  ASSERT_TRUE(move.has_value());
  EXPECT_EQ(move->window, form);
  EXPECT_EQ(move->message, WM_MOUSEMOVE);
  EXPECT_EQ(move->wParam, 0u);
  EXPECT_EQ(PointLParamX(move->lParam), 50);
  EXPECT_EQ(PointLParamY(move->lParam), 30);

  const struct {
    int button;
    UINT down;
    UINT up;
    WPARAM held;
  } buttons[] = {{1, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                 {2, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
                 {3, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON}};
  for (const auto& button : buttons) {
    SCOPED_TRACE(::testing::Message() << "button " << button.button);
    Xdotool("click " + std::to_string(button.button));
    std::optional<Message> down = NextPointerMessage();
    std::optional<Message> up = NextPointerMessage();
    ASSERT_TRUE(down.has_value() && up.has_value());
    EXPECT_EQ(down->message, button.down);
    // The state in wParam is the one after the event: the press includes its own button, and the
    // release no longer does.
    EXPECT_EQ(down->wParam, button.held);
    EXPECT_EQ(down->lParam, MakePointLParam(50, 30));
    EXPECT_EQ(up->message, button.up);
    EXPECT_EQ(up->wParam, 0u);
    EXPECT_EQ(up->lParam, MakePointLParam(50, 30));
  }

  // A move with the button held carries it in wParam.
  Xdotool("mousedown 1 mousemove 160 140 mouseup 1");
  // Waiting for the three messages one after another checks their order too, with exactly one move
  // between press and release.
  std::optional<Message> down = NextPointerMessage();
  std::optional<Message> drag = NextPointerMessage();
  std::optional<Message> up = NextPointerMessage();
  ASSERT_TRUE(down.has_value() && drag.has_value() && up.has_value());
  EXPECT_EQ(down->message, WM_LBUTTONDOWN);
  EXPECT_EQ(drag->message, WM_MOUSEMOVE);
  EXPECT_EQ(drag->wParam, MK_LBUTTON);
  EXPECT_EQ(drag->lParam, MakePointLParam(60, 40));
  EXPECT_EQ(up->message, WM_LBUTTONUP);

  // Each of the wheel's clicks is one notch, with the pointer's screen position; its release
  // gives nothing, so the next message is the left click's.
  Xdotool("click 4 click 5 click 6 click 7 click 1");
  const struct {
    UINT message;
    int delta;
  } notches[] = {
      {WM_MOUSEWHEEL, 120}, {WM_MOUSEWHEEL, -120}, {WM_MOUSEHWHEEL, -120}, {WM_MOUSEHWHEEL, 120}};
  for (const auto& notch : notches) {
    std::optional<Message> wheel = NextPointerMessage();
    ASSERT_TRUE(wheel.has_value());
    EXPECT_EQ(wheel->window, form);
    EXPECT_EQ(wheel->message, notch.message);
    EXPECT_EQ(wheel->wParam, MakeWheelWParam(notch.delta, 0));
    EXPECT_EQ(wheel->lParam, MakePointLParam(160, 140));  // where the drag left the pointer
  }
  std::optional<Message> afterWheel = NextPointerMessage();
  ASSERT_TRUE(afterWheel.has_value());
  EXPECT_EQ(afterWheel->message, WM_LBUTTONDOWN);

  // Without capture, moves outside the window do not reach it.
  DrainMessages();
  // The first point lies outside the window and the second inside. If the outside move were
  // delivered, it would come first and carry (-80, -80) instead of (50, 30).
  Xdotool("mousemove 20 20 mousemove 150 130");
  std::optional<Message> back = NextPointerMessage();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->message, WM_MOUSEMOVE);
  EXPECT_EQ(back->lParam, MakePointLParam(50, 30));
}

TEST_F(X11WindowingTest, CaptureKeepsDeliveringPointerInputFromOutsideTheWindow) {
  RequireXdotool();
  const Rect bounds{100, 100, 200, 100};
  const HWND form = CreateForm(bounds);
  ShowWithFace(form, bounds, PatternFace(bounds.width, bounds.height, 5));
  Xdotool("mousemove 150 130");
  // Takes the move into the window off the queue, so that the next pointer message is the one made
  // under capture.
  ASSERT_TRUE(NextPointerMessage().has_value());

  windowing_->SetCapture(form);
  Xdotool("mousemove 20 30");
  std::optional<Message> outside = NextPointerMessage();
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ(outside->window, form);
  EXPECT_EQ(outside->message, WM_MOUSEMOVE);
  // Client coordinates go negative to the left of and above the window: 20 - 100 = -80 and 30 -
  // 100 = -70.
  EXPECT_EQ(outside->lParam, MakePointLParam(-80, -70));
  Xdotool("click 3");
  std::optional<Message> down = NextPointerMessage();
  std::optional<Message> up = NextPointerMessage();
  ASSERT_TRUE(down.has_value() && up.has_value());
  EXPECT_EQ(down->message, WM_RBUTTONDOWN);
  EXPECT_EQ(down->lParam, MakePointLParam(-80, -70));
  EXPECT_EQ(up->message, WM_RBUTTONUP);
  // CursorPos gives the screen position, unlike the messages, which count from the window's
  // corner.
  EXPECT_EQ(windowing_->CursorPos(), (Point{20, 30}));

  windowing_->ReleaseCapture();
  DrainMessages();
  Xdotool("mousemove 25 35 mousemove 150 130");
  // The first message must already be the move back inside; one at (-75, -65) would show that the
  // grab was still in force.
  std::optional<Message> inside = NextPointerMessage();
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(inside->lParam, MakePointLParam(50, 30)) << "released: the move outside went elsewhere";
}

// The window goes from the screen in the middle of a drag (its host is hidden, say): the server
// ends the grab, and the program hears that the capture went, as on Windows; its own release
// makes no such report.
TEST_F(X11WindowingTest, AGrabEndedByTheServerIsReportedAndOurOwnReleaseIsNot) {
  RequireXdotool();
  const Rect bounds{100, 100, 200, 100};
  const HWND form = CreateForm(bounds);
  ShowWithFace(form, bounds, PatternFace(bounds.width, bounds.height, 6));
  auto isLoss = [](const Message& m) { return m.message == WM_CAPTURECHANGED; };
  // Starts a drag as a program would: press inside the window, take the capture on the press, then
  // move out. The wait for the move at (-80, -70) proves that the grab is in force, because
  // without it the window would get no such move.
  auto dragOutside = [&] {
    Xdotool("mousemove 150 130 mousedown 1");
    ASSERT_TRUE(
        waiter_->WaitFor(kWait, [](const Message& m) { return m.message == WM_LBUTTONDOWN; }));
    windowing_->SetCapture(form);
    Xdotool("mousemove 20 30");
    ASSERT_TRUE(waiter_->WaitFor(kWait, [](const Message& m) {
      return m.message == WM_MOUSEMOVE && m.lParam == MakePointLParam(-80, -70);
    }));
  };

  dragOutside();
  // The unmap comes from the inspector's connection, so the backend has not asked for it. X ends a
  // pointer grab when the grab's window is no longer viewable.
  XUnmapWindow(inspector_->XDisplay(), ServerWindow());
  inspector_->Sync();
  std::optional<Message> lost = waiter_->WaitFor(kWait, isLoss);
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->window, form);
  // Lets go of the button, or the next drag would begin with it still held down.
  Xdotool("mouseup 1");

  // The window was unmapped behind the backend's back. It is hidden through the backend as well
  // before it is shown again, so the second drag starts with the window on the screen.
  windowing_->Show(form, false);
  ShowWithFace(form, bounds, PatternFace(bounds.width, bounds.height, 7));
  dragOutside();
  windowing_->ReleaseCapture();
  // The move back inside serves as an end mark: a report caused by the release would come before
  // it and so be among the skipped messages.
  Xdotool("mouseup 1 mousemove 150 130");
  std::vector<Message> skipped;
  ASSERT_TRUE(waiter_->WaitFor(
      kWait,
      [](const Message& m) {
        return m.message == WM_MOUSEMOVE && m.lParam == MakePointLParam(50, 30);
      },
      &skipped));
  EXPECT_TRUE(std::none_of(skipped.begin(), skipped.end(), isLoss));
}

// The pointer is where the last pointer event put it, as far as the program can know: asking
// makes no round trip, so a move that sends the program no event is not seen.
TEST_F(X11WindowingTest, ThePointerAndTheClientOriginComeFromTheLastPointerEvent) {
  RequireXdotool();
  const Rect bounds{100, 100, 200, 100};
  const HWND form = CreateForm(bounds);
  ShowWithFace(form, bounds, PatternFace(bounds.width, bounds.height, 5));
  Xdotool("mousemove 150 130");
  std::optional<Message> inside = NextPointerMessage();
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(inside->lParam, MakePointLParam(50, 30));
  EXPECT_EQ(windowing_->CursorPos(), (Point{150, 130}));
  EXPECT_EQ(windowing_->ClientOrigin(form), (Point{100, 100}));

  Xdotool("mousemove 400 300");  // off the window: no event reaches the program
  // The round trip and the drain make sure that anything the server had for the program has been
  // read, so the old position below is not merely a late event.
  RoundTrip();
  DrainMessages();
  EXPECT_EQ(windowing_->CursorPos(), (Point{150, 130}));

  // No pointer event follows this move, so the origin cannot come from one; the backend has to
  // answer with the bounds it has just set.
  windowing_->SetBounds(form, {120, 110, 200, 100});
  EXPECT_EQ(windowing_->ClientOrigin(form), (Point{120, 110})) << "a move is not answered stale";
}

TEST_F(X11WindowingTest, TimerTicksAtItsIntervalWithoutBusyWaiting) {
  const HWND target = windowing_->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  // The timer's number comes back in the wParam of each tick.
  windowing_->SetTimer(target, 7, 100);
  const auto start = std::chrono::steady_clock::now();
  const auto cpuStart = ProcessCpuTime();
  for (int tick = 0; tick < 5; ++tick) {
    std::optional<Message> message = waiter_->WaitFor(
        kWait, [&](const Message& m) { return m.window == target && m.message == WM_TIMER; });
    ASSERT_TRUE(message.has_value()) << "tick " << tick;
    EXPECT_EQ(message->wParam, 7u);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto cpu = ProcessCpuTime() - cpuStart;
  // Five intervals of 100 ms make 500 ms. The clock is read just after the timer was set, so a
  // little less may be measured, and the bound leaves 5 ms for that.
  EXPECT_GE(elapsed, 495ms);
  EXPECT_LT(elapsed, 1500ms);
  // A loop that spins would use about as much processor time as the time that passes; a quarter
  // leaves room for a slow machine.
  EXPECT_LT(cpu, elapsed / 4) << "waiting must sleep, not spin";
  windowing_->KillTimer(target, 7);
}

TEST_F(X11WindowingTest, ATimerHasAtMostOneTickPendingAndKillTakesItBack) {
  const HWND target = windowing_->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  windowing_->SetTimer(target, 8, 50);
  std::this_thread::sleep_for(500ms);  // ten intervals pass without the loop running
  int ticks = 0;
  Message message;
  // Counts while emptying the queue: the comparison adds 1 for a tick and 0 for any other message.
  while (windowing_->Peek(message))
    ticks += message.window == target && message.message == WM_TIMER;
  EXPECT_EQ(ticks, 1);

  // A tick queued behind another message, then the timer stopped: the tick goes too.
  windowing_->Post({target, WM_USER, 0, 0});
  // More than two intervals pass, so a tick is due by the time the queue is read, with the posted
  // message ahead of it.
  std::this_thread::sleep_for(120ms);
  ASSERT_TRUE(windowing_->Peek(message));
  EXPECT_EQ(message.message, WM_USER);
  windowing_->KillTimer(target, 8);
  // KillTimer must also take back a tick that is already due. Otherwise a program would get a
  // WM_TIMER for a timer it has stopped.
  EXPECT_FALSE(windowing_->Peek(message)) << "message " << message.message;
}

TEST_F(X11WindowingTest, PostFromAnotherThreadWakesAWaitingNext) {
  const HWND target = windowing_->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  const auto start = std::chrono::steady_clock::now();
  const auto cpuStart = ProcessCpuTime();
  std::thread poster([&] {
    // The delay gives the main thread time to be asleep in Next, so the post has to wake it and is
    // not simply found in the queue.
    std::this_thread::sleep_for(150ms);
    windowing_->Post({target, WM_USER + 7, 42, 43});
  });
  std::optional<Message> message = waiter_->Next(kWait);
  poster.join();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->window, target);
  EXPECT_EQ(message->message, WM_USER + 7);
  EXPECT_EQ(message->wParam, 42u);
  EXPECT_EQ(message->lParam, 43);
  // The lower bound shows that Next really waited; it lies 10 ms under the poster's delay because
  // the clock is read before the thread starts.
  EXPECT_GE(elapsed, 140ms);
  EXPECT_LT(elapsed, 2000ms) << "woken by the post, not by the watchdog";
  // Half of the poster's delay: a loop that spun for those 150 ms would go over it.
  EXPECT_LT(ProcessCpuTime() - cpuStart, 75ms) << "waiting must sleep, not spin";
}

TEST_F(X11WindowingTest, MessageBoxShowsCentredTitledAndClosesOnItsAnswers) {
  RequireXdotool();
  // Its timer runs while each box is open and shows that the box does not stop the loop.
  const HWND ticking = windowing_->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
  const struct {
    const char* name;
    std::function<void(Rect)> answer;
  } answers[] = {
      {"Return", [](Rect) { Xdotool("key Return"); }},
      {"Escape", [](Rect) { Xdotool("key Escape"); }},
      {"click on OK",
       [](Rect box) {
         // The layout gives the button's place inside a box of this size. Adding the box's place
         // on the screen and half the button's size gives the point to click.
         const Rect ok = OkButtonBounds({box.width, box.height});
         Xdotool("mousemove " + std::to_string(box.left + ok.left + ok.width / 2) + " " +
                 std::to_string(box.top + ok.top + ok.height / 2) + " click 1");
       }},
  };
  const Size screen = windowing_->ScreenSize();
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.name);
    windowing_->SetTimer(ticking, 3, 50);
    const int id = windowing_->OpenMessageBox("Orvandel Desktop not found!", "quenbrel",
                                              MessageBoxIcon::kError);
    EXPECT_TRUE(windowing_->MessageBoxOpen(id));
    ::Window box = 0;
    ASSERT_TRUE(waiter_->PumpUntil(kWait, [&] {
      // The focus is part of the condition because xdotool sends its keys to the focused window; a
      // key sent too early would miss the box.
      box = inspector_->FindWindow(kMessageBoxClass);
      return box != 0 && inspector_->Viewable(box) && inspector_->Focus() == box;
    })) << "the box did not show with the keyboard focus";

    std::optional<Rect> bounds = inspector_->ScreenBounds(box);
    ASSERT_TRUE(bounds.has_value());
    // Halving an odd width or height loses half a pixel, hence the tolerance of 1.
    EXPECT_NEAR(bounds->left + bounds->width / 2, screen.width / 2, 1);
    EXPECT_NEAR(bounds->top + bounds->height / 2, screen.height / 2, 1);
    EXPECT_EQ(inspector_->TextProperty(box, "WM_NAME"), "quenbrel");
    EXPECT_EQ(inspector_->TextProperty(box, "_NET_WM_NAME"), "quenbrel");
    EXPECT_EQ(inspector_->AtomProperty(box, "_NET_WM_WINDOW_TYPE"),
              std::vector<Atom>{inspector_->Intern("_NET_WM_WINDOW_TYPE_DIALOG")});
    ::Window owner = 0;
    // Checks only that the hint is set, not which window it names.
    EXPECT_NE(XGetTransientForHint(inspector_->XDisplay(), box, &owner), 0);

    // The loop runs on under the box.
    std::optional<Message> tick = waiter_->WaitFor(
        kWait, [&](const Message& m) { return m.window == ticking && m.message == WM_TIMER; });
    EXPECT_TRUE(tick.has_value());
    EXPECT_TRUE(windowing_->MessageBoxOpen(id));

    answer.answer(*bounds);
    // The answer itself brings no result message. A WM_NULL without a window wakes the loop, which
    // then sees through MessageBoxOpen that the box has closed.
    std::optional<Message> wake = waiter_->WaitFor(
        kWait, [](const Message& m) { return m.window == nullptr && m.message == WM_NULL; });
    EXPECT_TRUE(wake.has_value());
    EXPECT_FALSE(windowing_->MessageBoxOpen(id));
    // The backend's request to destroy the box has to reach the server before the inspector looks
    // for it.
    RoundTrip();
    EXPECT_EQ(inspector_->FindWindow(kMessageBoxClass), 0u) << "the box is gone";
    windowing_->KillTimer(ticking, 3);
  }
}

TEST_F(X11WindowingTest, AnOpenMessageBoxHoldsOffPointerInputToTheProgramsWindows) {
  RequireXdotool();
  const Rect bounds{0, 0, 120, 60};  // clear of the centred box
  const HWND form = CreateForm(bounds);
  ShowWithFace(form, bounds, PatternFace(bounds.width, bounds.height, 8));
  const int id = windowing_->OpenMessageBox("modal", "quenbrel", MessageBoxIcon::kNone);
  // Waiting for the focus makes sure that the box is up before the click, and that the Return key
  // goes to it.
  ASSERT_TRUE(waiter_->PumpUntil(kWait, [&] {
    ::Window box = inspector_->FindWindow(kMessageBoxClass);
    return box != 0 && inspector_->Focus() == box;
  }));
  // The point lies on the form, which starts at the screen's corner, so without the box the form
  // would get a move and a click here.
  Xdotool("mousemove 30 20 click 1");
  Xdotool("key Return");
  std::vector<Message> before;  // what came while the box was open, and after it
  ASSERT_TRUE(waiter_
                  ->WaitFor(
                      kWait, [](const Message& m) { return m.message == WM_NULL; }, &before)
                  .has_value());
  ASSERT_FALSE(windowing_->MessageBoxOpen(id));
  // The right button is used so that this click cannot be mistaken for the left click made under
  // the box.
  Xdotool("click 3");
  std::optional<Message> click = waiter_->WaitFor(
      kWait, [](const Message& m) { return m.message == WM_RBUTTONDOWN; }, &before);
  ASSERT_TRUE(click.has_value()) << "input flows again once the box is answered";
  EXPECT_EQ(click->lParam, MakePointLParam(30, 20));
  // Both waits were given the same vector, so it covers everything from before the answer up to
  // the right press, which is the first pointer input allowed through.
  EXPECT_TRUE(std::none_of(before.begin(), before.end(), IsPointerMessage))
      << "nothing reached the form under the box";
}

// The box keeps the release from the program, so the hold it interrupts ends when it opens.
TEST_F(X11WindowingTest, AMessageBoxThatOpensMidDragReportsTheCaptureTakenAway) {
  RequireXdotool();
  const Rect bounds{0, 0, 120, 60};
  const HWND form = CreateForm(bounds);
  ShowWithFace(form, bounds, PatternFace(bounds.width, bounds.height, 9));
  Xdotool("mousemove 30 20 mousedown 1");
  ASSERT_TRUE(
      waiter_->WaitFor(kWait, [](const Message& m) { return m.message == WM_LBUTTONDOWN; }));
  // The capture is held when the box opens, and the program never releases it itself, so the
  // report below can only come from the box taking it.
  windowing_->SetCapture(form);
  const int id = windowing_->OpenMessageBox("modal", "quenbrel", MessageBoxIcon::kNone);
  std::optional<Message> lost =
      waiter_->WaitFor(kWait, [](const Message& m) { return m.message == WM_CAPTURECHANGED; });
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->window, form);
  // Released only after the report has come, which shows that the report does not depend on the
  // button going up.
  Xdotool("mouseup 1");
  ASSERT_TRUE(waiter_->PumpUntil(kWait, [&] {
    ::Window box = inspector_->FindWindow(kMessageBoxClass);
    return box != 0 && inspector_->Focus() == box;
  }));
  Xdotool("key Return");
  EXPECT_TRUE(waiter_->PumpUntil(kWait, [&] { return !windowing_->MessageBoxOpen(id); }));
}

TEST_F(X11WindowingTest, AMessageBoxEndsWithTheLoopThatRunsIt) {
  const int id = windowing_->OpenMessageBox("closing", "quenbrel", MessageBoxIcon::kNone);
  ASSERT_TRUE(windowing_->MessageBoxOpen(id));
  // No one answers the box. WM_QUIT ends the loop that would have handled its input, so the box
  // has to close along with it.
  windowing_->Post({nullptr, WM_QUIT, 0, 0});
  std::optional<Message> quit =
      waiter_->WaitFor(kWait, [](const Message& m) { return m.message == WM_QUIT; });
  ASSERT_TRUE(quit.has_value());
  EXPECT_FALSE(windowing_->MessageBoxOpen(id));
  RoundTrip();
  EXPECT_EQ(inspector_->FindWindow(kMessageBoxClass), 0u);
}

// Without a window manager another client's move is a real ConfigureNotify on the root.
TEST_F(X11WindowingTest, MovesMadeByOthersBecomeWmMoveAndTheProgramsOwnDoNot) {
  const Rect bounds{40, 40, 30, 20};
  const HWND form = CreateForm(bounds);
  ShowWithFace(form, bounds, PatternFace(bounds.width, bounds.height, 5));
  const ::Window window = ServerWindow();
  auto isMove = [](const Message& m) { return m.message == WM_MOVE; };

  // The second place has a negative coordinate, which must keep its sign when packed into lParam
  // and when returned by ClientOrigin.
  for (const Point other : {Point{200, 150}, Point{-10, 300}}) {
    // The program's own moves come first: the first WM_MOVE must be the other client's.
    windowing_->SetBounds(form, {60, 70, 30, 20});
    windowing_->SetBounds(form, {80, 90, 40, 20});
    windowing_->CursorPos();  // a round trip: the server has carried both out
    XMoveWindow(inspector_->XDisplay(), window, other.x, other.y);
    inspector_->Sync();
    // Takes the first WM_MOVE of any kind: one made from the program's own changes would carry
    // (60, 70) or (80, 90) and fail the comparison.
    std::optional<Message> moved = waiter_->WaitFor(kWait, isMove);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->window, form);
    EXPECT_EQ(moved->lParam, MakePointLParam(other.x, other.y));
    EXPECT_EQ(windowing_->ClientOrigin(form), other);
  }
}

// A stand-in for a reparenting manager with decorations: our window goes into a frame at an
// offset, and the manager reports the frame's moves by synthetic ConfigureNotify events that
// carry the window's own root position. WM_MOVE then names the frame's place.
TEST_F(X11WindowingTest, InAManagersFrameWmMoveNamesTheFramesPlace) {
  const Rect bounds{40, 40, 30, 20};
  const HWND form = CreateForm(bounds);
  ShowWithFace(form, bounds, PatternFace(bounds.width, bounds.height, 8));
  const ::Window window = ServerWindow();
  ::Display* display = inspector_->XDisplay();
  const Point offset{4, 22};  // a border and a title bar
  // The frame leaves 4 pixels at the left, right and bottom and 22 at the top: 4 + 4 = 8 more in
  // width and 22 + 4 = 26 more in height.
  const ::Window frame = XCreateSimpleWindow(display, inspector_->Root(), bounds.left, bounds.top,
                                             static_cast<unsigned>(bounds.width + 8),
                                             static_cast<unsigned>(bounds.height + 26), 0, 0, 0);
  XReparentWindow(display, window, frame, offset.x, offset.y);
  XMapWindow(display, frame);
  // Moves the frame for real and then tells the window about it as a manager does, with the
  // window's own place on the root. For a frame at (250, 120) the event says (254, 142), and the
  // backend has to take the offset off again.
  auto report = [&](Point framePlace) {
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = framePlace.x + offset.x;
    event.xconfigure.y = framePlace.y + offset.y;
    event.xconfigure.width = bounds.width;
    event.xconfigure.height = bounds.height;
    XMoveWindow(display, frame, framePlace.x, framePlace.y);
    XSendEvent(display, window, False, StructureNotifyMask, &event);
    inspector_->Sync();
  };
  auto isMove = [](const Message& m) { return m.message == WM_MOVE; };

  report({40, 40});  // where the program put it: no move of the user's
  report({250, 120});
  std::optional<Message> moved = waiter_->WaitFor(kWait, isMove);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->lParam, MakePointLParam(250, 120));
  report({-30, 500});
  moved = waiter_->WaitFor(kWait, isMove);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->lParam, MakePointLParam(-30, 500));
  // The form goes before its frame, because destroying the frame would destroy the window inside
  // it from outside the backend.
  windowing_->Destroy(form);
  XDestroyWindow(display, frame);
  inspector_->Sync();
}

TEST_F(X11WindowingTest, CloseRequestsBecomeWmClose) {
  const struct {
    const char* name;
    std::function<void(support::XInspector&, ::Window)> request;
    bool needsXdotool;
  } requests[] = {
      {"WM_DELETE_WINDOW",
       [](support::XInspector& inspector, ::Window w) { inspector.SendDeleteWindow(w); }, false},
      {"xdotool windowclose",
       [](support::XInspector&, ::Window w) { Xdotool("windowclose " + std::to_string(w)); }, true},
  };
  for (const auto& request : requests) {
    SCOPED_TRACE(request.name);
    // Only this request needs the tool; the other is still tested without it.
    if (request.needsXdotool && !support::ToolInstalled("xdotool")) continue;
    const Rect bounds{40, 40, 30, 20};
    const HWND form = CreateForm(bounds);
    ShowWithFace(form, bounds, PatternFace(bounds.width, bounds.height, 6));
    request.request(*inspector_, ServerWindow());
    std::optional<Message> close =
        waiter_->WaitFor(kWait, [](const Message& m) { return m.message == WM_CLOSE; });
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(close->window, form);
    // WM_CLOSE is only a request, so the program destroys the window itself. After windowclose the
    // server no longer has it, and Destroy must cope with that.
    windowing_->Destroy(form);
  }
}

TEST_F(X11WindowingTest, TerminationSignalsBecomeWmCloseToEveryTopLevelWindow) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP");
    const HWND first = CreateForm({0, 0, 10, 10}, "first");
    const HWND second = CreateForm({0, 0, 10, 10}, "second");
    const HWND utility = windowing_->Create({WindowKind::kUtility, "TPUtilWindow", "", {}});
    // raise returns only after the signal's handler has run. The process survives because the
    // signal is handled; by default each of these three would end it.
    std::raise(signal);
    std::vector<HWND> closed;
    while (closed.size() < 2) {
      std::optional<Message> close =
          waiter_->WaitFor(kWait, [](const Message& m) { return m.message == WM_CLOSE; });
      ASSERT_TRUE(close.has_value()) << closed.size() << " of 2 windows told to close";
      closed.push_back(close->window);
    }
    // The test does not depend on which window is told first, so both lists are sorted before they
    // are compared.
    std::sort(closed.begin(), closed.end());
    std::vector<HWND> expected{first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(closed, expected);
    Message message;
    while (windowing_->Peek(message))
      EXPECT_NE(message.window, utility) << "a utility window is not closed";
    // Nothing may be left over: the next signal would close these windows as well, and the check
    // after the loop needs a program without any.
    windowing_->Destroy(first);
    windowing_->Destroy(second);
    windowing_->Destroy(utility);
  }
  // With no window to close, the loop is asked to end.
  std::raise(SIGTERM);
  EXPECT_TRUE(
      waiter_->WaitFor(kWait, [](const Message& m) { return m.message == WM_QUIT; }).has_value());
}

TEST_F(X11WindowingTest, HiddenApplicationWindowTakesTheTaskbarEntriesAway) {
  const Atom skipTaskbar = inspector_->Intern("_NET_WM_STATE_SKIP_TASKBAR");
  const Atom skipPager = inspector_->Intern("_NET_WM_STATE_SKIP_PAGER");
  // The pager is skipped in any case; the taskbar only while the application window is hidden.
  auto skipped = [&](::Window window) {
    std::vector<Atom> states = inspector_->AtomProperty(window, "_NET_WM_STATE");
    EXPECT_EQ(std::count(states.begin(), states.end(), skipPager), 1);
    // Counting to exactly one also catches an entry that was added twice.
    return std::count(states.begin(), states.end(), skipTaskbar) == 1;
  };
  const HWND application = windowing_->Create({WindowKind::kApplication, "TApplication", "", {}});
  CreateForm({0, 0, 10, 10}, "first");
  const ::Window first = ServerWindow("first");
  EXPECT_FALSE(skipped(first));

  windowing_->Show(application, false);
  // ServerWindow makes a round trip first, so the change made by Show has reached the server when
  // the property is read.
  EXPECT_TRUE(skipped(ServerWindow("first")));
  const HWND later = CreateForm({20, 0, 10, 10}, "later");
  const ::Window second = ServerWindow("later");
  EXPECT_TRUE(skipped(second)) << "windows made afterwards too";
  ShowWithFace(later, {20, 0, 10, 10}, PatternFace(10, 10, 7));
  EXPECT_TRUE(skipped(second)) << "and once mapped";

  windowing_->Show(application, true);
  // The window ids are used again below without a call to ServerWindow, so the round trip has to
  // be made here.
  RoundTrip();
  EXPECT_FALSE(skipped(first));
  EXPECT_FALSE(skipped(second));
}

TEST_F(X11WindowingTest, ScreenSizeIsThePrimaryScreens) {
  const char* size = std::getenv("QUENBREL_TEST_SCREEN");
  if (size == nullptr)
    GTEST_SKIP() << "QUENBREL_TEST_SCREEN (set by run-with-xvfb.sh) names the screen's size";
  const Size screen = windowing_->ScreenSize();
  // The variable holds width and height joined by an x, so the size is written the same way and
  // compared as text.
  EXPECT_EQ(std::to_string(screen.width) + "x" + std::to_string(screen.height), size);
}

}  // namespace
}  // namespace quenbrel::platform

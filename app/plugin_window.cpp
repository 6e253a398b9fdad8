#include "app/plugin_window.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/slider_geometry.h"
#include "app/wheel_step.h"
#include "audio/audio.h"
#include "app/settings_folder.h"
#include "framework/application.h"
#include "framework/dialogs.h"
#include "framework/exception.h"
#include "framework/form_loader.h"
#include "framework/message_loop.h"
#include "framework/screen.h"
#include "framework/stored_properties.h"
#include "framework/window_system.h"
#include "resources/form_tform1.h"

namespace quenbrel {

TForm1* Form1 = nullptr;

namespace {

// Line (0, 0): the first destination line of the first mixer, the master volume.
constexpr std::uint16_t kMasterDestination = 0;
constexpr std::uint16_t kMasterSource = 0;

// The classes of the form resource that the framework does not know.
TComponent* CreatePluginComponent(std::string_view className, TForm& form) {
  if (className == "TAudio") return &CreateComponent<TAudio>(form);
  return nullptr;
}

}  // namespace

TForm1::TForm1(std::function<std::string()> executableFolder, bool standFree)
    : executableFolder_(std::move(executableFolder)), standFree_(standFree) {
  using std::placeholders::_1;
  using std::placeholders::_2;
  using std::placeholders::_3;
  using std::placeholders::_4;
  using std::placeholders::_5;
  FormMethods methods;
  methods.notify = {{"FormCreate", std::bind(&TForm1::FormCreate, this, _1)},
                    {"FormShow", std::bind(&TForm1::FormShow, this, _1)},
                    {"FormDestroy", std::bind(&TForm1::FormDestroy, this, _1)},
                    {"tmr1Timer", std::bind(&TForm1::tmr1Timer, this, _1)}};
  methods.mouse = {{"img1MouseDown", std::bind(&TForm1::img1MouseDown, this, _1, _2, _3, _4, _5)},
                   {"img2MouseDown", std::bind(&TForm1::img2MouseDown, this, _1, _2, _3, _4, _5)},
                   {"img2MouseUp", std::bind(&TForm1::img2MouseUp, this, _1, _2, _3, _4, _5)}};
  methods.mouseMove = {{"img2MouseMove", std::bind(&TForm1::img2MouseMove, this, _1, _2, _3, _4)}};

  LoadForm(*this, ParseFormResource(FormResourceTForm1()), CreatePluginComponent, methods,
           SetPublishedProperty);
  img1 = dynamic_cast<TImage*>(FindComponent(*this, "img1"));
  img2 = dynamic_cast<TImage*>(FindComponent(*this, "img2"));
  tmr1 = dynamic_cast<TTimer*>(FindComponent(*this, "tmr1"));
  am1 = dynamic_cast<TAudio*>(FindComponent(*this, "am1"));
  if (img1 == nullptr || img2 == nullptr || tmr1 == nullptr || am1 == nullptr)
    throw Exception("The form resource TFORM1 lacks a component of TForm1");
  OnMouseWheel = std::bind(&TForm1::FormMouseWheel, this, _1, _2, _3, _4);
  OnMouseWheelHorz = OnMouseWheel;
  FollowAudioComponent();
}

void TForm1::FollowAudioComponent() {
  am1->OnMixerChange = [this](TPersistent*, std::uint16_t destination, std::uint16_t source) {
    MixerChanged(destination, source);
  };
}

void TForm1::SessionGoesOn() {
  if (am1 != nullptr) return;
  // The component freed itself when the system asked whether the session may end; it is made
  // again as the form resource describes it, and the next tick reads the volume through it.
  const StoredObject form = ParseFormResource(FormResourceTForm1());
  for (const StoredObject& stored : form.children) {
    if (stored.name != "am1") continue;
    am1 = dynamic_cast<TAudio*>(
        &LoadComponent(*this, stored, CreatePluginComponent, {}, SetPublishedProperty));
    if (am1 != nullptr) FollowAudioComponent();
    return;
  }
}

TForm1::~TForm1() {
  // am1 may pump messages while it ends: none of its notifications may reach a form that is
  // going, and no follow-up of one may run afterwards.
  if (am1 != nullptr) am1->OnMixerChange = nullptr;
  if (MessageLoop* loop = CurrentMessageLoop()) loop->CancelIdleWork(&mixerChangeFollowed_);
  // The components go while the form is still whole: a handler that runs while one of them is
  // destroyed (a component that waits on the message loop) finds the form as it was.
  while (ComponentCount() > 0) Components(ComponentCount() - 1)->Free();
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == am1) am1 = nullptr;
}

SliderView TForm1::View() { return {settings_, skins_, *this, *img1, *img2}; }

SliderMetrics TForm1::Metrics() const { return MetricsOf(settings_, skins_); }

void TForm1::FormCreate(TComponent&) {
  folder_ = executableFolder_();
  LoadSettings(folder_, settings_, skins_, *this, [](const std::exception& damaged) {
    if (Application != nullptr) Application->ShowException(damaged);
  });
  offsets_ = {settings_.xf, settings_.yf};
  settingsRead_ = true;
  // Said once, now: the save at the end is then not tried, so nothing claims it failed.
  if (const std::optional<std::string> notice = SettingsFileLeftAsItIs(folder_)) {
    settingsFileKept_ = true;
    ShowNotice(*notice);
  }
  if (Application != nullptr) {
    for (const std::string& notice : SettingsNotices(settings_)) Application->ReportLine(notice);
  }
}

void TForm1::FormShow(TComponent&) {
  tmr1->SetInterval(1000);
  tmr1->SetEnabled(true);
  DrawKnob(View(), true);
  img2->SetTransparentColor(clFuchsia);
  img2->SetTransparent(true);
  img2->Repaint();

  // Told to stand free: the window stays as it is where no host was found, box aside.
  if (standFree_) return;
  if (WindowSystem() == nullptr) return;
  HWND host = FindTopLevelWindow("TForm1", "Orvandel");
  if (host == nullptr) {
    ShowMessage("Orvandel Desktop not found!");
    return;
  }
  HWND own = FindTopLevelWindow("TForm1", "quenbrel");
  // Refused (a host of higher privilege): the slider stands free with its taskbar entry, as
  // without a host but with no box, since the host is there; the backend notes why.
  if (own != nullptr && !SetWindowParent(own, host)) return;
  if (own != nullptr) dockedInto_ = host;
  if (Application != nullptr) SetWindowVisible(Application->Handle(), false);
}

void TForm1::FormDestroy(TComponent&) {
  // No tick may run from here on: the save's error report waits on the message loop, and the
  // components are destroyed after this.
  tmr1->SetEnabled(false);
  if (!settingsRead_ || settingsFileKept_) return;
  PrepareSettingsFolder(folder_);
  SaveSettings(folder_, offsets_);
}

void TForm1::MovedByUser() {
  offsets_ = OffsetsForWindowPlace(settings_.alignf, BoundsRect(), ScreenSize());
}

void TForm1::tmr1Timer(TComponent&) {
  // One variable for both channels: the knob shows the right channel, which is written last.
  std::uint16_t volume = lastVolume_;
  std::uint8_t flags = 0;
  const bool read =
      am1 != nullptr &&
      am1->Mixer().GetVolume(kMasterDestination, kMasterSource, volume, volume, lastMute_, flags);
  lastVolume_ = volume;
  knobVolume_ = volume;
  // A line without a mute control (its flags say so, and they are written only for a line
  // found on an open mixer) fails the read at the mute, after its volume; any other failure
  // leaves nothing known.
  lineKnown_ = read                                  ? MasterLineKnown::kVolumeAndMute
               : am1 != nullptr && (flags & 128) != 0 ? MasterLineKnown::kVolume
                                                      : MasterLineKnown::kNoServer;
  ShowLineStateInHint();

  const SliderMetrics metrics = Metrics();
  if (metrics.HasSlider()) {
    const std::int32_t edge = LeadingEdgeForTrackOffset(metrics, SliderHeight(metrics),
                                                        KnobOffsetForVolume(metrics, volume));
    const std::int32_t knobEdge = metrics.Horizontal() ? img2->Left() : img2->Top();
    // The first tick lays the slider out in any case, so that a press on the track before it
    // cannot leave the window at its designed size.
    if (laidOut_ && knobEdge == edge) return;
    if (laidOut_ && LayoutStands(metrics)) {
      // Only the knob moves: the track is redrawn and presented between its old and new place,
      // so a change costs the same whatever the skin's width.
      PlaceKnob(edge);
      DrawKnob(View(), false);
      InvalidateRect(img2->BoundsRect());
    } else {
      LayOutSlider(View(), volume);
      laidOut_ = true;
    }
  }
  PlaceTrackOnScreen();
}

Rect TForm1::ReachableArea() const {
  const Size screen = ScreenSize();
  if (dockedInto_ == nullptr || WindowSystem() == nullptr) return {0, 0, screen.width, screen.height};
  // Docked, the window's place is in the host's client area, and only that part shows.
  const Size client = WindowClientSize(dockedInto_);
  return {0, 0, client.width, client.height};
}

void TForm1::PlaceTrackOnScreen() {
  const Point held = offsets_;
  if (!PlaceAnchored(offsets_, settings_.alignf, *this, ScreenSize(), VisibleTrack(Metrics()),
                     ReachableArea()))
    return;
  // The place that shows the track is held from now on, and saved at the end.
  offsets_ = OffsetsForWindowPlace(settings_.alignf, BoundsRect(), ScreenSize());
  if (offScreenReported_ || Application == nullptr) return;
  offScreenReported_ = true;
  Application->ReportLine(
      "xf=" + std::to_string(held.x) + ", yf=" + std::to_string(held.y) +
      " put the slider's track where it cannot be seen; the window was moved to " +
      std::to_string(Left()) + "," + std::to_string(Top()) + " (xf=" + std::to_string(offsets_.x) +
      ", yf=" + std::to_string(offsets_.y) + ")");
}

void TForm1::InvalidateTrackBetween(Rect before, Rect after, bool horizontal) {
  const std::int64_t from =
      horizontal ? std::min(before.left, after.left) : std::min(before.top, after.top);
  const std::int64_t to = horizontal ? std::max(std::int64_t{before.left} + before.width,
                                                std::int64_t{after.left} + after.width)
                                     : std::max(std::int64_t{before.top} + before.height,
                                                std::int64_t{after.top} + after.height);
  const auto start = static_cast<std::int32_t>(from);
  const auto span = static_cast<std::int32_t>(std::min<std::int64_t>(to - from, INT32_MAX));
  InvalidateRect(horizontal ? Rect{start, 0, span, Height()} : Rect{0, start, Width(), span});
}

bool TForm1::LayoutStands(const SliderMetrics& metrics) const {
  const Size window = metrics.WindowSize();
  const Size knob = metrics.KnobSize();
  const std::int32_t across = metrics.Horizontal() ? img2->Top() : img2->Left();
  return Size{Width(), Height()} == window && Size{img1->Width(), img1->Height()} == window &&
         Size{img2->Width(), img2->Height()} == knob && across == metrics.sy;
}

void TForm1::PlaceKnob(std::int32_t edge) {
  const bool horizontal = Metrics().Horizontal();
  const Rect before = img2->BoundsRect();
  if (horizontal) {
    img2->SetLeft(edge);
  } else {
    img2->SetTop(edge);
  }
  // Once the slider is laid out, the track shows the knob's old place, so it changes only
  // between the old and the new place (the knob's own rectangles are redrawn with its move):
  // the rest of a wide face is neither drawn nor composed again.
  if (!laidOut_) {
    DrawTrack(View(), edge);
    img1->Repaint();
  } else {
    DrawTrackChange(View(), horizontal ? before.left : before.top, edge);
    InvalidateTrackBetween(before, img2->BoundsRect(), horizontal);
  }
}

void TForm1::ShowLineStateInHint() {
  SetHint(VolumeTipText(Caption(), {lineKnown_, knobVolume_, lastMute_}));
}

bool TForm1::SetMasterVolume(std::uint16_t volume) {
  // Without the component (after the shutdown query) nothing is set, and nothing fails.
  if (am1 != nullptr &&
      !am1->Mixer().SetVolume(kMasterDestination, kMasterSource, volume, volume, lastMute_)) {
    return false;
  }
  knobVolume_ = volume;
  ShowLineStateInHint();
  return true;
}

void TForm1::MoveKnobTo(std::int32_t edge, std::int32_t offset) {
  std::optional<std::uint16_t> volume = VolumeForKnobOffset(Metrics(), offset);
  // A set that fails (no sound server) leaves the knob where the last read put it; a track of
  // zero length gives no volume to set.
  if (!volume || SetMasterVolume(*volume)) PlaceKnob(edge);
}

void TForm1::FormMouseWheel(TComponent&, TShiftState, std::int32_t WheelDelta, Point) {
  const SliderMetrics metrics = Metrics();
  // While the knob is held it stays under the pointer; without a slider there is no knob.
  if (dragging_ || !metrics.HasSlider() || WheelDelta == 0) return;
  const std::uint16_t volume = VolumeAfterWheel(knobVolume_, WheelDelta);
  if (!SetMasterVolume(volume)) return;
  PlaceKnob(LeadingEdgeForTrackOffset(metrics, SliderHeight(metrics),
                                      KnobOffsetForVolume(metrics, volume)));
}

void TForm1::img2MouseDown(TComponent&, TMouseButton, TShiftState, std::int32_t X, std::int32_t Y) {
  dragging_ = true;
  tmr1->SetEnabled(false);
  if (Metrics().HasSlider()) {
    DrawKnob(View(), true);
    img2->Repaint();
  }
  grab_ = {X, Y};
}

void TForm1::img2MouseMove(TComponent&, TShiftState, std::int32_t, std::int32_t) {
  const Point p = CursorClientPos();
  if (!dragging_) return;
  const SliderMetrics metrics = Metrics();
  if (!metrics.HasSlider()) return;
  const std::int64_t proposed =
      metrics.Horizontal() ? std::int64_t{p.x} - grab_.x : std::int64_t{p.y} - grab_.y;
  // A leading edge outside the 32-bit range is off every track.
  if (proposed < INT32_MIN || proposed > INT32_MAX) return;
  const auto edge = static_cast<std::int32_t>(proposed);
  const std::int32_t offset = TrackOffsetForLeadingEdge(metrics, SliderHeight(metrics), edge);
  if (offset < settings_.sx1 || offset > settings_.sx2) return;  // refused whole, not clamped
  MoveKnobTo(edge, offset);
}

void TForm1::img2MouseUp(TComponent&, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
  dragging_ = false;
  if (Metrics().HasSlider()) {
    DrawKnob(View(), false);
    img2->Repaint();
  }
  tmr1->SetEnabled(true);
}

void TForm1::img1MouseDown(TComponent&, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
  const Point p = CursorClientPos();
  const SliderMetrics metrics = Metrics();
  if (!metrics.HasSlider() || !IsOnTrack(metrics, SliderHeight(metrics), p)) return;
  const std::int32_t edge = metrics.Horizontal() ? p.x : p.y;
  MoveKnobTo(edge, TrackOffsetForLeadingEdge(metrics, SliderHeight(metrics), edge));
}

LRESULT TForm1::WMNCHitTest(Point screen) {
  LRESULT answer = DefaultHitTest(screen);
  if (answer != HTCLIENT) return answer;
  const Point client = ScreenToClient(screen);
  const SliderMetrics metrics = Metrics();
  const bool onKnob = img2->Visible() && img2->BoundsRect().Contains(client);
  // Presses on the track and on the knob reach the controls; the rest of the face moves the
  // window.
  if (onKnob || (metrics.HasSlider() && IsOnTrack(metrics, SliderHeight(metrics), client)))
    return HTCLIENT;
  return HTCAPTION;
}

// An outside change of the master line's volume or mute is shown at once, by the steps of a
// tick: a burst of notifications costs one read and one layout, made when the message loop has
// handled every message queued (idle work, queued once however many notifications come).
void TForm1::MixerChanged(std::uint16_t destination, std::uint16_t source) {
  if (destination != kMasterDestination || source != kMasterSource) return;
  if (MessageLoop* loop = CurrentMessageLoop())
    loop->QueueIdleWork(&mixerChangeFollowed_, [this] { FollowMixerChange(); });
}

void TForm1::FollowMixerChange() {
  // Only while the timer runs (not before the first show, nor while the knob is held) and once
  // the first tick has shown the slider.
  if (!tmr1->Enabled() || !laidOut_) return;
  tmr1Timer(*tmr1);
}

LRESULT TForm1::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCHITTEST) return WMNCHitTest({PointLParamX(lParam), PointLParamY(lParam)});
  if (message == WM_ENDSESSION && wParam == FALSE) SessionGoesOn();
  return TForm::WndProc(message, wParam, lParam);
}

}  // namespace quenbrel

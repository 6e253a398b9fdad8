// TForm1, the plug-in's one window: a borderless form showing the slider (img1, the track; img2,
// the knob) that follows the master volume through its audio component am1, docks itself into
// the host shell's window when shown, and saves its place when it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/anchoring.h"
#include "app/settings.h"
#include "app/skins.h"
#include "app/slider_drawing.h"
#include "app/volume_tip.h"
#include "framework/form.h"
#include "framework/image.h"
#include "framework/timer.h"

namespace quenbrel {

class TAudio;

class TForm1 : public TForm {
 public:
  // executableFolder names the folder that holds the settings file and the skins; standFree
  // leaves out the search for the host's window when shown (and the box about its absence).
  explicit TForm1(std::function<std::string()> executableFolder, bool standFree = false);
  ~TForm1() override;

  // Components, as the form resource names them. am1 reads empty once the component has freed
  // itself (at the system's shutdown query), until the session goes on after all.
  TImage* img1 = nullptr;
  TImage* img2 = nullptr;
  TTimer* tmr1 = nullptr;
  TAudio* am1 = nullptr;

  void FormCreate(TComponent& Sender);
  void FormShow(TComponent& Sender);
  void FormDestroy(TComponent& Sender);
  void tmr1Timer(TComponent& Sender);
  void img2MouseDown(TComponent& Sender, TMouseButton Button, TShiftState Shift, std::int32_t X,
                     std::int32_t Y);
  void img2MouseMove(TComponent& Sender, TShiftState Shift, std::int32_t X, std::int32_t Y);
  void img2MouseUp(TComponent& Sender, TMouseButton Button, TShiftState Shift, std::int32_t X,
                   std::int32_t Y);
  void img1MouseDown(TComponent& Sender, TMouseButton Button, TShiftState Shift, std::int32_t X,
                     std::int32_t Y);
  // The wheel over the window, either wheel: the volume steps from where the knob stands.
  void FormMouseWheel(TComponent& Sender, TShiftState Shift, std::int32_t WheelDelta,
                      Point MousePos);

  const Settings& PluginSettings() const { return settings_; }
  // The offsets the window is placed from: xf and yf as read, until the user moves the window.
  Point Offsets() const { return offsets_; }
  const SkinBitmaps& Skins() const { return skins_; }
  bool Dragging() const { return dragging_; }
  bool LastMute() const { return lastMute_; }

 protected:
  std::string_view WindowClassName() const override { return "TForm1"; }
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Notification(TComponent* component, TOperation operation) override;
  // The new place becomes the offsets the later layouts and the save use.
  void MovedByUser() override;

 private:
  SliderView View();
  SliderMetrics Metrics() const;
  // The place the pointer hit test gives: the window moves where the press is neither on the
  // track rectangle nor on the knob.
  LRESULT WMNCHitTest(Point screen);
  // A press on the track or a drag step: the knob's leading edge to edge, the track redrawn
  // there, and the volume of that track offset set with the mute state last read.
  void MoveKnobTo(std::int32_t edge, std::int32_t offset);
  // The knob's leading edge to edge and the track redrawn there, at once.
  void PlaceKnob(std::int32_t edge);
  // Whether the window and both controls still have the sizes and the knob its place across the
  // slider that a layout gives them, so that a new volume only moves the knob.
  bool LayoutStands(const SliderMetrics& metrics) const;
  // The anchored place of the offsets held; where that would leave the track not wholly in the
  // reachable area, the nearest place that shows it, whose offsets are then held (said once on
  // stderr).
  void PlaceTrackOnScreen();
  // Where the track must lie to be seen: the screen, or docked the host's client area.
  Rect ReachableArea() const;
  // Both channels of the master line to volume, with the mute state last read; false when the
  // mixer refused it.
  bool SetMasterVolume(std::uint16_t volume);
  // Marks the strip of the track that a knob's move from `before` to `after` redraws.
  void InvalidateTrackBetween(Rect before, Rect after, bool horizontal);
  // The hint tells the master line's state as the knob shows it.
  void ShowLineStateInHint();
  // am1's OnMixerChange, and the follow-up it queues for the loop's idle moment.
  void MixerChanged(std::uint16_t destination, std::uint16_t source);
  void FollowMixerChange();
  // Hooks am1's change notification to the form.
  void FollowAudioComponent();
  // The end of the session was cancelled (WM_ENDSESSION with FALSE): am1 is made again.
  void SessionGoesOn();

  std::function<std::string()> executableFolder_;
  bool standFree_ = false;
  std::string folder_;
  Settings settings_;
  // Whether FormCreate got as far as reading the settings: only then is there a place to save.
  bool settingsRead_ = false;
  // Whether the settings file is one that no save replaces (too large, not a regular file).
  bool settingsFileKept_ = false;
  Point offsets_;
  SkinBitmaps skins_;
  bool dragging_ = false;
  Point grab_;
  bool lastMute_ = false;
  // The last volume a tick read; a tick whose read fails keeps the knob at its place.
  std::uint16_t lastVolume_ = 0;
  // The volume the knob stands for: the last read, or the last set by the user.
  std::uint16_t knobVolume_ = 0;
  // What the last tick learnt of the master line, for the hint.
  MasterLineKnown lineKnown_ = MasterLineKnown::kNothingYet;
  bool laidOut_ = false;
  bool offScreenReported_ = false;
  // The host's window once the form is docked into it.
  HWND dockedInto_ = nullptr;
  // The key of the queued follow-up of a change notification (an address of this form's own).
  char mixerChangeFollowed_ = 0;
};

// The plug-in's one window, while it exists.
extern TForm1* Form1;

}  // namespace quenbrel

// The plug-in window without a window system: the designed window of the form resource with
// its two image controls, and the steps of the first timer tick, so that a skin can be rendered
// exactly as the plug-in shows it (the preview tool, the tests).
#pragma once

#include <cstdint>
#include <string>

#include "app/anchoring.h"
#include "app/settings.h"
#include "app/skins.h"
#include "app/slider_drawing.h"
#include "framework/control.h"
#include "framework/image.h"
#include "platform/framebuffer.h"

namespace quenbrel {

// The window as the form resource designs it: 114 by 33 at 192, 107; img1 filling it; img2 at
// 500, 500, 17 by 17, outside it.
struct DesignedWindow {
  TControl window;
  TImage& img1;
  TImage& img2;
  Settings settings;
  SkinBitmaps skins;

  DesignedWindow();
  SliderView View() { return {settings, skins, window, img1, img2}; }

  // The window's creation and first show: the settings and skins of folder (errors propagate,
  // leaving the partial state), then the pressed knob half and the knob's transparency.
  void CreateAndShow(const std::string& folder);
  // The first timer tick for a volume: the layout (for orientation 0 or 1), then the anchoring.
  void FirstTick(std::uint16_t volume, Size screen);
  Framebuffer Face() const;
};

}  // namespace quenbrel

/*
 * Builds the slider window at its design bounds, loads a skin into it, then sizes and places it;
 * CreateAndShow fills the settings and skins that FirstTick reads.
 */
#include "app/slider_preview.h"

#include "framework/face.h"

namespace quenbrel {

// window is declared before both references, so it already exists when the images are created from
// it.
DesignedWindow::DesignedWindow()
    : img1(CreateComponent<TImage>(window)), img2(CreateComponent<TImage>(window)) {
  window.SetBounds(192, 107, 114, 33);
  img1.SetName("img1");
  img1.SetParent(&window);
  img1.SetBounds(0, 0, 114, 33);
  img1.SetAlign(TAlign::alClient);
  img1.SetAutoSize(true);
  img2.SetName("img2");
  img2.SetParent(&window);
  img2.SetBounds(500, 500, 17, 17);
}

void DesignedWindow::CreateAndShow(const std::string& folder) {
  LoadSettings(folder, settings, skins, window);
  DrawKnob(View(), true);
  img2.SetTransparentColor(clFuchsia);
  img2.SetTransparent(true);
}

void DesignedWindow::FirstTick(std::uint16_t volume, Size screen) {
  // Without a slider the layout is skipped, but the window is still anchored.
  if (MetricsOf(settings, skins).HasSlider()) LayOutSlider(View(), volume);
  PlaceAnchored({settings.xf, settings.yf}, settings.alignf, window, screen);
}

Framebuffer DesignedWindow::Face() const { return ComposeFace(window, clBtnFace); }

}  // namespace quenbrel

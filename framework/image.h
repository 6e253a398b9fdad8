// TImage: a control that shows a bitmap, its drawing surface. An image starts without a picture
// and shows nothing; the first drawing through Canvas() gives it a surface of the control's size.
// From then on the surface always has the control's size: resizing the control resizes the
// surface, keeping the pixels that stay inside; new ones take the colour of the face beneath (the
// form's colour), as the face shows around a picture that does not cover it. With Transparent on,
// the surface's pixels of TransparentColor are not painted, so whatever lies below shows through.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/bitmap.h"
#include "framework/colors.h"
#include "framework/control.h"

namespace quenbrel {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// Pointer events; X and Y are in the control's own coordinates.
using TMouseEvent = std::function<void(TComponent& Sender, TMouseButton Button, TShiftState Shift,
                                       std::int32_t X, std::int32_t Y)>;
using TMouseMoveEvent =
    std::function<void(TComponent& Sender, TShiftState Shift, std::int32_t X, std::int32_t Y)>;

class TImage : public TControl {
 public:
  TImage() = default;

  // The drawing surface (Picture.Bitmap, drawn on through Canvas); creates it on first use.
  TBitmap& Canvas();
  // The surface as it stands: 0 by 0 while the image has no picture.
  const TBitmap& Canvas() const { return surface_; }
  bool HasPicture() const { return hasPicture_; }

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent) { transparent_ = transparent; }
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor color) { transparentColor_ = color; }

  // Stored only: the control's size is set by whoever lays it out.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align) { align_ = align; }

  // Assigned by the form; the window system's pointer input is routed to them.
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

 protected:
  void BoundsChanged() override;

 private:
  TBitmap surface_;
  bool hasPicture_ = false;
  bool transparent_ = false;
  TColor transparentColor_ = clBlack;
  bool autoSize_ = false;
  TAlign align_ = TAlign::alNone;
};

}  // namespace quenbrel

// A form's hint: a line of text shown beside the form once the pointer has rested over it for
// kHintPause milliseconds. While shown it follows its text; it goes when the pointer leaves the
// form, when a button is pressed, when the form is hidden or moves, and when its text is emptied.
// After a press it comes back only once the pointer has rested again with no button held.
// The form drives it with its pointer events; the tip itself is the window system's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/geometry.h"

namespace quenbrel {

class TForm;
class TTimer;

class HoverHint {
 public:
  static constexpr std::uint32_t kHintPause = 500;

  explicit HoverHint(const TForm& form);
  ~HoverHint();
  HoverHint(const HoverHint&) = delete;
  HoverHint& operator=(const HoverHint&) = delete;

  const std::string& Text() const { return text_; }
  // While shown, the tip shows the new text at once; an empty text hides it.
  void SetText(std::string text);
  bool Shown() const { return shown_; }

  // The pointer moved over the form (screen position), with or without a button held.
  void PointerMoved(Point screen, bool buttonHeld);
  // A button went down over the form.
  void PointerPressed() { Cancel(); }
  // The pointer left the form.
  void PointerLeft() { Cancel(); }
  // Hidden, and no countdown running: the form went out of view or moved.
  void Cancel();

 private:
  void Rested();
  void ShowTip();

  const TForm& form_;
  std::unique_ptr<TTimer> timer_;
  std::string text_;
  bool shown_ = false;
  Point restedAt_;  // where the pointer rested when the tip came up
};

}  // namespace quenbrel

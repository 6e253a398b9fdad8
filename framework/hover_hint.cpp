#include "framework/hover_hint.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "framework/form.h"
#include "framework/message_loop.h"
#include "framework/timer.h"

namespace quenbrel {
namespace {

platform::Windowing* WindowSystem() {
  MessageLoop* loop = CurrentMessageLoop();
  return loop != nullptr ? &loop->Windowing() : nullptr;
}

}  // namespace

HoverHint::HoverHint(const TForm& form) : form_(form), timer_(std::make_unique<TTimer>()) {
  timer_->SetEnabled(false);
  timer_->SetInterval(kHintPause);
  timer_->SetOnTimer([this](TComponent&) { Rested(); });
}

HoverHint::~HoverHint() { Cancel(); }

void HoverHint::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  if (!shown_) return;
  if (text_.empty()) {
    Cancel();
  } else {
    ShowTip();
  }
}

void HoverHint::PointerMoved(Point screen, bool buttonHeld) {
  if (buttonHeld) {
    Cancel();
    return;
  }
  restedAt_ = screen;
  if (shown_) return;  // a shown tip stays where it came up while the pointer stays over the form
  // Each move starts the pause again: the tip comes once the pointer rests.
  timer_->SetEnabled(false);
  timer_->SetEnabled(true);
}

void HoverHint::Cancel() {
  timer_->SetEnabled(false);
  if (!shown_) return;
  shown_ = false;
  if (platform::Windowing* windowing = WindowSystem()) windowing->HideTip();
}

void HoverHint::Rested() {
  timer_->SetEnabled(false);
  platform::Windowing* windowing = WindowSystem();
  if (windowing == nullptr || text_.empty() || !form_.Showing() || !form_.HandleAllocated())
    return;
  // A window system that tells of the pointer's leaving only while a tip is shown may have let
  // it go unnoticed during the pause.
  const Point origin = form_.ClientOrigin();
  if (!Rect{origin.x, origin.y, form_.Width(), form_.Height()}.Contains(windowing->CursorPos()))
    return;
  shown_ = true;
  ShowTip();
}

void HoverHint::ShowTip() {
  platform::Windowing* windowing = WindowSystem();
  if (windowing == nullptr) return;
  // Beside the part of the form from the pointer on, so that on a wide form the tip stands by
  // the pointer.
  const Point origin = form_.ClientOrigin();
  const std::int64_t from = std::max<std::int64_t>(restedAt_.x, origin.x);
  const std::int64_t right = std::int64_t{origin.x} + form_.Width();
  const Rect beside{WrapTo32(from), origin.y, WrapTo32(std::max<std::int64_t>(right - from, 1)),
                    form_.Height()};
  windowing->ShowTip(form_.Handle(), text_, beside);
}

}  // namespace quenbrel

/*
 * Asks the current message loop's windowing backend afresh on each call.
 */
#include "framework/screen.h"

#include "framework/message_loop.h"

namespace quenbrel {

Size ScreenSize() {
  MessageLoop* loop = CurrentMessageLoop();
  return loop != nullptr ? loop->Windowing().ScreenSize() : Size{};
}

}  // namespace quenbrel

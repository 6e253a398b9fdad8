#include "framework/dialogs.h"

#include <string>

#include "framework/application.h"
#include "platform/diagnostics.h"

namespace quenbrel {

void ShowMessage(std::string_view text) {
  RunMessageBox(text, Application != nullptr ? Application->Title() : "",
                platform::MessageBoxIcon::kNone);
}

void ShowNotice(std::string_view text) {
  const std::string title = Application != nullptr ? Application->Title() : "";
  diagnostics::WriteLine(title + ": " + std::string(text));
  if (!diagnostics::SeenByUser()) ShowMessage(text);
}

void RunMessageBox(std::string_view text, std::string_view caption, platform::MessageBoxIcon icon) {
  MessageLoop* loop = CurrentMessageLoop();
  if (loop == nullptr) return;
  platform::Windowing& windowing = loop->Windowing();
  // Once the program was asked to end for any reason but a user's (a termination signal, the
  // end of the session, the display gone), nobody may be there to answer a box, and a box could
  // hold up the end: the report is written where such reports go instead.
  if (windowing.EndRequested() != platform::EndRequest::kNone) {
    diagnostics::WriteLine(std::string(caption) + ": " + std::string(text));
    return;
  }
  int box = windowing.OpenMessageBox(text, caption, icon);
  // Also at the program's end (an error report from the exit work): the box is still answered.
  while (windowing.MessageBoxOpen(box)) {
    if (!loop->HandleMessage()) break;  // told to end while the box is open
  }
}

}  // namespace quenbrel

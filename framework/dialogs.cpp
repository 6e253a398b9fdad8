#include "framework/dialogs.h"

#include "framework/application.h"

namespace quenbrel {

void ShowMessage(std::string_view text) {
  RunMessageBox(text, Application != nullptr ? Application->Title() : "", platform::MessageBoxIcon::kNone);
}

void RunMessageBox(std::string_view text, std::string_view caption, platform::MessageBoxIcon icon) {
  MessageLoop* loop = CurrentMessageLoop();
  if (loop == nullptr) return;
  platform::Windowing& windowing = loop->Windowing();
  int box = windowing.OpenMessageBox(text, caption, icon);
  while (windowing.MessageBoxOpen(box) && !loop->Terminated()) {
    if (!loop->HandleMessage()) break;  // the program ends while the box is open
  }
}

}  // namespace quenbrel

#include "framework/application.h"

#include "framework/dialogs.h"
#include "framework/error_report.h"

namespace quenbrel {

TApplication* Application = nullptr;

TApplication::TApplication(platform::Windowing& windowing)
    : loop_(windowing), previous_(Application) {
  Application = this;
  handle_ = windowing.Create({platform::WindowKind::kApplication, "TApplication", "", {}});
  loop_.SetExceptionHandler([this](const std::exception& error) { ShowException(error); });
}

TApplication::~TApplication() {
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    if (auto* form = dynamic_cast<TForm*>(Components(i))) form->BeforeDestruction();
  }
  // The forms themselves go with the components, while the loop still exists.
  while (ComponentCount() > 0) Components(ComponentCount() - 1)->Free();
  Windowing().Destroy(handle_);
  Application = previous_;
}

void TApplication::Run() {
  if (mainForm_ != nullptr) mainForm_->Show();
  while (!loop_.Terminated()) loop_.HandleMessage();
}

void TApplication::Terminate() { Windowing().Post({nullptr, WM_QUIT, 0, 0}); }

void TApplication::ShowException(const std::exception& error) {
  RunMessageBox(ErrorReportText(error), title_, platform::MessageBoxIcon::kError);
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component == mainForm_) mainForm_ = nullptr;
}

}  // namespace quenbrel

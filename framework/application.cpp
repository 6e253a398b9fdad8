#include "framework/application.h"

#include <cstdio>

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
  DestroyForms();
  Windowing().Destroy(handle_);
  Application = previous_;
}

bool TApplication::DestroyForms() {
  if (formsDestroyed_) return errorWhileDestroying_;
  formsDestroyed_ = true;
  destroyingForms_ = true;
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    if (auto* form = dynamic_cast<TForm*>(Components(i))) form->BeforeDestruction();
  }
  // The forms themselves go with the components, while the loop still exists.
  while (ComponentCount() > 0) Components(ComponentCount() - 1)->Free();
  destroyingForms_ = false;
  return errorWhileDestroying_;
}

void TApplication::Run() {
  if (mainForm_ != nullptr) mainForm_->Show();
  while (!loop_.Terminated()) loop_.HandleMessage();
}

void TApplication::Terminate() { Windowing().Post({nullptr, WM_QUIT, 0, 0}); }

void TApplication::ShowException(const std::exception& error) {
  if (destroyingForms_) errorWhileDestroying_ = true;
  const std::string text = ErrorReportText(error);
  if (Windowing().EndRequested() != platform::EndRequest::kNone) {
    ReportLine(text);
    return;
  }
  RunMessageBox(text, title_, platform::MessageBoxIcon::kError);
}

void TApplication::ReportLine(std::string_view text) const {
  std::fprintf(stderr, "%s: %.*s\n", title_.c_str(), static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component == mainForm_) mainForm_ = nullptr;
}

}  // namespace quenbrel
